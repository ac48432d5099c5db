// The command's caches: each value read once, on its first use.
#include "Plank/OpEnvCaches.hpp"

#include <cmath>
#include <cstdio>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Plank/LibObjIndex.hpp"
#include "SpXml/XMLItem.hpp"

// Answers lookups against the host, the settings and library parts, and keeps the results in
// members so that repeated calls skip the reading. A null pointer, a zero, a flag or an absent map
// key marks what has not been read yet. Failures take two routes: the object list, the temp layer
// and the pen table throw and store nothing, while element ids, column counts and cut heights
// store an empty or zero result that later calls get back. The only method here that discards
// stored results is the one for library indexes, so changes made in the host after a first read go
// unseen.
CFrameElemOpEnvData& CFrameOpEnvCaches::ElemOpData() {
  if (elemOpData_ == nullptr) elemOpData_ = std::make_unique<CFrameElemOpEnvData>();
  return *elemOpData_;
}

const kl::CElemListHolder& CFrameOpEnvCaches::AllObjects() {
  if (allObjects_ == nullptr) {
    auto all = std::make_unique<kl::CElemListHolderNoDup>();
    // Stays in scope until the list is filled, because the listing needs the floor plan to be
    // current.
    kl::CAcadDatabaseKeeper floorPlan(true);
    // A listing the host refused is no empty project: the command fails instead of
    // working on what it could not see (nothing is kept, the next use tries again).
    if (floorPlan.Error() != NoError)
      kl::ThrowAcadException(floorPlan.Error(), "The objects cannot be listed: the floor plan cannot be made current");
    if (const GSErrCode listed = all->Fill(HostElemType::Object, 0, true); listed != NoError)
      kl::ThrowAcadException(listed, "The objects cannot be listed");
    // Stored only after a successful fill, so a throw above leaves the member null.
    allObjects_ = std::move(all);
  }
  return *allObjects_;
}

CFrameOpEnvCaches::CFrameOpEnvCaches() = default;
CFrameOpEnvCaches::~CFrameOpEnvCaches() = default;

// Destroys the indexes, so references handed out earlier by LibObjIndex must not be used after
// this call.
void CFrameOpEnvCaches::DropLibObjIndexes() { libObjIndexes_.clear(); }

const CFrameLibObjIndex& CFrameOpEnvCaches::LibObjIndex(Int32 libInd) {
  // The lookup inserts an empty slot for a new libInd; if Build throws, the slot stays null and
  // counts as not built.
  std::unique_ptr<CFrameLibObjIndex>& index = libObjIndexes_[libInd];
  if (index == nullptr) {
    kl::CAcadWaitCursor wait;
    auto built = std::make_unique<CFrameLibObjIndex>();
    built->Build(libInd);  // a refused listing keeps nothing: the next use tries again
    index = std::move(built);
  }
  return *index;
}

Int32 CFrameOpEnvCaches::TempLayer() {
  // Zero means not resolved yet.
  if (tempLayer_ != 0) return tempLayer_;
  const char* name = EnvOwn().LangRecord().tempLayerName;
  HostAttributeRecord rec{};
  rec.header.typeID = HostAttrType::Layer;
  std::snprintf(rec.header.name, sizeof rec.header.name, "%s", name);
  // Any search error, not just a missing name, leads to the create branch.
  if (HostAttributeSearch(&rec) != NoError) {
    // The record is set up afresh so that nothing left from the search goes into the new layer.
    rec = HostAttributeRecord{};
    rec.header.typeID = HostAttrType::Layer;
    std::snprintf(rec.header.name, sizeof rec.header.name, "%s", name);
    const GSErrCode err = HostAttributeCreate(&rec, nullptr);
    if (err != NoError) kl::ThrowAcadException(err, "Creating temp layer %s failed", name);
  } else if ((rec.header.flags & HostLayerFlag::Hidden) != 0 || rec.layer.setting != 0) {
    // Only the hidden bit is cleared; the layer's other flags keep their values.
    rec.header.flags = Int16(rec.header.flags & ~HostLayerFlag::Hidden);
    rec.layer.setting = 0;
    const GSErrCode err = HostAttributeModify(&rec, nullptr);
    if (err != NoError) kl::ThrowAcadException(err, "Editing temp layer %s failed", name);
  }
  // Reached only once the layer was found usable, created or modified, so a failed attempt is
  // repeated on the next call.
  tempLayer_ = rec.header.index;
  return tempLayer_;
}

const CFrameCncLimits& CFrameOpEnvCaches::CncLimits() {
  if (cnc_.loaded) return cnc_;
  cnc_ = CFrameCncLimits{};
  // Set after the reset, which would overwrite it, and before the early return, so a missing
  // settings node also counts as read and leaves the defaults.
  cnc_.loaded = true;
  const XMLItem node = Blocks().GetSetting("cnclimits", false, nullptr, nullptr);
  if (node.IsEmpty()) return cnc_;
  cnc_.grooveMaxDepth = node.GetAttrDouble("gromaxdepth", cnc_.grooveMaxDepth);
  // A nail keeps its distance from the edge: a negative or non-finite limit (a
  // broken materials file) would let nails out over the edge. It is refused, the
  // default kept, and logged once, when the limits are read.
  for (const auto& limit : {std::make_pair("nailmindistplank", &cnc_.nailMinDistPlank),
                            std::make_pair("nailmindistboard", &cnc_.nailMinDistBoard)}) {
    const double value = node.GetAttrDouble(limit.first, *limit.second);
    // NaN fails the first test and positive infinity the second; zero is accepted.
    if (value >= 0 && std::isfinite(value)) {
      *limit.second = value;
      continue;
    }
    Settings().LogF(nullptr, "Materials file: settings/cnclimits %s=%g refused (not a distance); %g used", limit.first,
                    value, *limit.second);
  }
  // Without the attribute the default stays. With it, 0 becomes 1, 2 stays 2 and another number,
  // such as 1 or 5, becomes 0.
  if (node.GetAttr("elemgeo") != nullptr) {
    const Int32 mode = node.GetAttrInt("elemgeo", 0);
    cnc_.elemGeo = mode == 0 ? 1 : mode == 2 ? 2 : 0;
  }
  return cnc_;
}

double CFrameOpEnvCaches::FloorCutPlaneHeight(Int16 floor) {
  const auto it = cutPlanes_.find(floor);
  if (it != cutPlanes_.end()) return it->second;
  HostPrefs prefs{};
  Int32 kind = HostPrefsKind::FloorPlanCut;
  const double height =
      HostEnvironment(HostSel("GPRF"), &prefs, &kind, nullptr) == NoError ? prefs.floorPlanCut.cutPlaneHeight : 0.0;
  cutPlanes_[floor] = height;
  return height;
}

std::string CFrameOpEnvCaches::ElemId(const API_Guid& guid) {
  const auto it = idCache_.find(guid);
  if (it != idCache_.end()) return it->second;
  std::string text;
  HostElementRecord rec{};
  HostElementMemo memo{};
  if (kl::GetElemByGuid(0, guid, rec) == NoError &&
      HostElementGetMemo(&rec.header.guid, &memo, HostMemoMask::ElemInfoString) == NoError)
    kl::GetElemIdText(rec.header, memo, text);
  // Runs on the failure paths too; the memo starts zeroed, so it can be disposed of even when
  // nothing was read.
  kl::DisposeElemMemo(memo);
  idCache_[guid] = text;
  return text;
}

Int32 CFrameOpEnvCaches::PartArrayColumns(Int32 libInd, const char* name) {
  const auto key = std::make_pair(libInd, std::string(name));
  const auto it = partColumns_.find(key);
  if (it != partColumns_.end()) return it->second;
  kl::CParamHandler part(true);
  kl::CParamArrayRef array;
  // The array is asked for only once the part has opened; if either step fails the count is 0.
  const Int32 columns = part.OpenLibPart(libInd) && part.GetArrayParam(name, array) ? array.Columns() : 0;
  partColumns_[key] = columns;
  return columns;
}

const std::vector<CFramePenColor>& CFrameOpEnvCaches::PenTable() {
  if (penTable_ == nullptr) {
    auto table = std::make_unique<std::vector<CFramePenColor>>();
    // A pen the host did not answer would colour boards by another pen than the
    // clean run: the command fails instead (nothing is kept, the next use tries again).
    Int32 count = 0;
    if (const GSErrCode err = HostAttributeGetCount(HostAttrType::Pen, &count); err != NoError)
      kl::ThrowAcadException(err, "The pens cannot be counted");
    // Host pens are numbered from 1, so pen i ends up at position i - 1 of the table.
    for (Int32 i = 1; i <= count; ++i) {
      HostAttributeRecord attr{};
      attr.header.typeID = HostAttrType::Pen;
      attr.header.index = i;
      if (const GSErrCode err = HostAttributeGet(&attr); err != NoError)
        kl::ThrowAcadException(err, "Pen %d cannot be read", static_cast<int>(i));
      // Scales 0..1 to 0..255 and truncates: 0.5 gives 127, 1.0 gives 255. Non-finite values
      // become 0, as converting them to int is undefined.
      const auto component = [](double v) { return std::isfinite(v) ? static_cast<int>(v * 255.0) : 0; };
      table->push_back({component(attr.pen.red), component(attr.pen.green), component(attr.pen.blue), i});
    }
    penTable_ = std::move(table);
  }
  return *penTable_;
}
