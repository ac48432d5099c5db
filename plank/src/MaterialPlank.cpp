// Materials on planks: a material's sizes, shape and profiles written into a
// timber plank, and the materials file's observer called for a plank.
#include "Plank/MaterialPlank.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlLua/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/PlankTimber.hpp"

namespace {

// Fixed lengths below this, negative ones included, are written as 0.
constexpr double kMinFixedLength = 1e-4;

// The "point" children's "xym" triples into a number array, cell after cell in row
// order; a point with fewer than three numbers is skipped. The array keeps the
// rows the values fill, at least one.
void WriteProfile(kl::CParamHandler& params, const char* name, const XMLItem& profile) {
  kl::CParamArrayRef table;
  if (!params.GetArrayParam(name, table)) return;
  std::vector<double> values;
  for (Int32 i = 0; i < profile.GetChildCount(); ++i) {
    const XMLItem point = profile.GetChild(i);
    if (point.GetName() == nullptr || std::strcmp(point.GetName(), "point") != 0) continue;
    const char* xym = point.GetAttr("xym");
    double x = 0, y = 0, m = 0;
    if (xym == nullptr || std::sscanf(xym, "%lf %lf %lf", &x, &y, &m) != 3) continue;
    values.insert(values.end(), {x, y, m});
  }
  // At least one column, as the row count below is divided by it.
  const Int32 columns = std::max<Int32>(1, table.Columns());
  // Rounded up to keep a partly filled last row: two points are six values, which take two rows of
  // four columns with the last two cells 0. Without points one row of zeros remains, which clears
  // an earlier profile.
  const Int32 rows = std::max<Int32>(1, static_cast<Int32>((values.size() + columns - 1) / columns));
  if (!table.Resize(rows)) return;
  for (std::size_t k = 0; k < std::size_t(rows) * std::size_t(columns); ++k)
    table.SetNumIfChanged(static_cast<Int32>(k / columns), static_cast<Int32>(k % columns),
                          k < values.size() ? values[k] : 0.0);
}

}  // namespace

void ApplyMaterialToPlank(const CFrameMaterial& material, CFramePlankHandlerPlank& plank) {
  const CFrameMaterial& m = material;
  kl::CParamHandler& p = plank.GetParams();
  p.SetStrIfChanged("iMatId", m.id.c_str());
  p.SetStrIfChanged("iMatIdBase", "");
  p.SetNumIfChanged("iMatShape", m.shape);
  // A zero thickness or height leaves the plank's own size in place, while the shape and the
  // longest length are written even when zero.
  if (m.thickness != 0) plank.SetWidth(m.thickness);
  if (m.height != 0) plank.SetHeight(m.height);
  p.SetNumIfChanged("iMaxLen", m.maxLength);
  plank.SetFixLen(m.fixedLength < kMinFixedLength ? 0.0 : m.fixedLength);
  // Written without a test, so a profile without points resets this table; the lengthwise tables
  // below are touched just for the parts the material has.
  WriteProfile(p, "iMatProfileTbl", m.node.GetChildByPath("profile"));
  const struct {
    const char* path;
    const char* param;
  } lengthwise[] = {{"profile_xz/beg", "iMatProfileXzBeg"},
                    {"profile_xz/mid", "iMatProfileXzMid"},
                    {"profile_xz/end", "iMatProfileXzEnd"}};
  for (const auto& l : lengthwise) {
    const XMLItem profile = m.node.GetChildByPath(l.path);
    if (!profile.IsEmpty()) WriteProfile(p, l.param, profile);
  }
}

// Returns the observer's answer, or 0 when there is none: the observer is not idle, there is no
// operation environment, the plank's kPropProjOnly is set or the run failed. The caller cannot
// tell these cases from an answer of 0.
int CallBlocksObserver(CFrameBlocksXml& blocks, CFrameElemBase& element, int reason) {
  CFrameOpEnv* env = CFrameOpEnv::Newest();
  if (!blocks.ObserverIdle() || env == nullptr) return 0;
  if (IFramePlankHandler* plank = element.ToPlank()) {
    double projOnly = 0;
    // A plank that cannot give the property goes on to the observer, as do elements that are not
    // planks.
    if (plank->GetProp(kPropProjOnly, projOnly) && projOnly != 0) return 0;
  }
  const std::string ref = MakePlankRef(element);
  Int32 answer = 0;
  std::string error;
  if (blocks.RunObserver(ref.c_str(), reason, answer, error)) return answer;
  // The failure is logged when SetWarned returns true; the caller gets 0 either way.
  if (env->SetWarned())
    Settings().LogF(nullptr, "Calling SparvikBlocks.xml/observer/OnPreSave() failed: %s", error.c_str());
  return 0;
}
