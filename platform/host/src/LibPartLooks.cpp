// The registry of library-part looks; see LibPartLooks.hpp.
#include "LibPartLooks.hpp"

#include <cstddef>
#include <map>
#include <mutex>

#include "BoardPanelLook.hpp"
#include "CutListLook.hpp"
#include "DetMarkerLook.hpp"
#include "ElementLayerLook.hpp"
#include "ElementMarkerLook.hpp"
#include "LiftingAnchorLook.hpp"
#include "ElementStampLook.hpp"
#include "GSRoot/CharConv.hpp"
#include "NailMarkerLook.hpp"
#include "PlankLook.hpp"
#include "PrintFrameLook.hpp"
#include "SawCutLook.hpp"
#include "SectionMarkerLook.hpp"
#include "SpHost/PrintFrames.hpp"
#include "TrussLook.hpp"
#include "WeightMarkerLook.hpp"

namespace SpHost {

namespace {

// The host's own looks are registered when the registry is first used.
struct LookRegistry {
  // Guards both maps. It is not recursive, so code that holds it must not call another function
  // here that takes it, or the thread would block on itself.
  std::mutex lock;
  // PrintFrameLook stands under two GUIDs, so replacing or removing one of these entries leaves
  // the other as it was.
  std::map<GS::Guid, LibPartLook> byGuid{{GS::Guid::Parse(kTimberPlankGuid), TimberPlankLook()},
                                         {GS::Guid::Parse(kElementLayerGuid), ElementLayerLook()},
                                         {GS::Guid::Parse(kBoardPanelGuid), BoardPanelLook()},
                                         {GS::Guid::Parse(kElementStampGuid), ElementStampLook()},
                                         {GS::Guid::Parse(kCutListGuid), CutListLook()},
                                         {GS::Guid::Parse(kSawCutGuid), SawCutLook()},
                                         {GS::Guid::Parse(kNailMarkerGuid), NailMarkerLook()},
                                         {GS::Guid::Parse(kWeightMarkerGuid), WeightMarkerLook()},
                                         {GS::Guid::Parse(kElementMarkerGuid), ElementMarkerLook()},
                                         {GS::Guid::Parse(kLiftingAnchorGuid), LiftingAnchorLook()},
                                         {GS::Guid::Parse(kSectionMarkerGuid), SectionMarkerLook()},
                                         {GS::Guid::Parse(kTrussGuid), TrussLook()},
                                         {GS::Guid::Parse(kPlacementLineGuid), PlacementLineLook()},
                                         {GS::Guid::Parse(kDetMarkerGuid), DetMarkerLook()},
                                         {GS::Guid::Parse(kPrintFrameGuid), PrintFrameLook()},
                                         {GS::Guid::Parse(kLogDrawingFrameGuid), PrintFrameLook()}};
  // Keyed by the part's name in UTF-8 and consulted only when byGuid has no entry for the part.
  std::map<std::string, LibPartLook> byName;
};

// The local static is built on the first call, which the language makes safe across threads, so a
// look can be registered even during another file's static initialization.
LookRegistry& Registry() {
  static LookRegistry r;
  return r;
}

}  // namespace

// Assignment replaces an existing entry, one of the host's own included; unregistering the GUID
// later does not bring the former look back.
void RegisterLibPartLook(const GS::Guid& mainGuid, const LibPartLook& look) {
  std::lock_guard<std::mutex> hold(Registry().lock);
  Registry().byGuid[mainGuid] = look;
}

// The name must equal the part's name exactly, upper and lower case included, unlike parameter
// names.
void RegisterLibPartLook(const std::string& name, const LibPartLook& look) {
  std::lock_guard<std::mutex> hold(Registry().lock);
  Registry().byName[name] = look;
}

// False means that the GUID had no entry.
bool UnregisterLibPartLook(const GS::Guid& mainGuid) {
  std::lock_guard<std::mutex> hold(Registry().lock);
  return Registry().byGuid.erase(mainGuid) != 0;
}

bool UnregisterLibPartLook(const std::string& name) {
  std::lock_guard<std::mutex> hold(Registry().lock);
  return Registry().byName.erase(name) != 0;
}

// The GUID wins over the name, and a default LibPartLook stands for no match. The look is returned
// by value, so the caller's copy outlives the lock and a later unregistration.
LibPartLook FindLibPartLook(const LibPart& part) {
  LookRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.byGuid.empty() && r.byName.empty()) return {};
  auto g = r.byGuid.find(part.Guid());
  if (g != r.byGuid.end()) return g->second;
  size_t n = 0;
  // The limit counts characters, not bytes, so a name that fills its field without a closing zero
  // is still read within bounds.
  const size_t max = sizeof part.rec.docu_UName / sizeof part.rec.docu_UName[0];
  while (n < max && part.rec.docu_UName[n] != 0) ++n;
  auto byName = r.byName.find(GS::FromUtf16(std::u16string_view(part.rec.docu_UName, n), CC_UTF8));
  return byName != r.byName.end() ? byName->second : LibPartLook{};
}

namespace {
// Parameter names match without regard to ASCII case. Looks ask for a part's
// parameters by name many times per element drawn, so the record's name field is
// compared where it lies, without a copy of it.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Taking the array by reference keeps its size known, so a field filled to the end needs no
// terminator.
bool SameParamName(const char (&field)[sizeof HostAddParType::name], const char* wanted) {
  std::size_t i = 0;
  for (; i < sizeof field && field[i] != '\0'; ++i)
    if (FoldAscii(field[i]) != FoldAscii(wanted[i])) return false;  // a shorter wanted ends on its '\0'
  // Rejects a longer wanted name: field "A" against "AB" leaves the loop at 1, where wanted still
  // holds 'B'.
  return wanted[i] == '\0';
}
}  // namespace

// The element's own parameters are searched before the part's, so its values override the
// defaults. The pointer goes into one of those lists and holds only until that list changes.
const Param* FindPartParam(const Element& e, const LibPart& part, const char* name) {
  for (const ParamList* list : {&e.memo().params, &part.params})
    for (const Param& p : *list)
      if (SameParamName(p.rec.name, name)) return &p;
  return nullptr;
}

double PartParamValue(const Element& e, const LibPart& part, const char* name, double fallback) {
  const Param* p = FindPartParam(e, part, name);
  // An array or text parameter found first on the element yields the fallback, even if the part
  // has a plain number of that name.
  return p != nullptr && !p->IsArray() && !p->IsText() ? p->rec.value.real : fallback;
}

// Draws the diagonals of an A by B rectangle centred on the object's position and returns the
// corner at plus half of each. With A 2, B 1 and position (5, 5) that is (6, 5.5).
API_Coord DrawPartCross(PlanBuilder& b, const LibPart& part) {
  const HostObjectPart& o = b.elem.rec.object();
  const double a = PartParamValue(b.elem, part, "A", o.xRatio) / 2;
  const double h = PartParamValue(b.elem, part, "B", o.yRatio) / 2;
  const API_Coord p = o.pos;
  // A drwIndex of 0 counts as unset and takes the model order.
  b.Style(1, 1, 0.0, o.drwIndex != 0 ? o.drwIndex : kOrderModel);
  b.Line({p.x - a, p.y - h}, {p.x + a, p.y + h});
  b.Line({p.x - a, p.y + h}, {p.x + a, p.y - h});
  return {p.x + a, p.y + h};
}

}  // namespace SpHost
