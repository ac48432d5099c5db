// One layer of an element: opening, loading and saving (Elem.hpp).
#include "Elements/Elem.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Elements/ElemParent.hpp"
#include "ElemDamageLinks.hpp"
#include "Elements/ElemRelationMap.hpp"
#include "Elements/ElemWeight.hpp"
#include "Elements/LayerBoarding.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// The element layer part's main GUID.
constexpr const char* kElementLayerGuid = "{62E4BE5A-8A8D-4332-BCEF-576D35CFDF77}";
// Main string 23: the library part is not among the loaded libraries.
constexpr Int32 kStrLibPartMissing = 23;
// Texts of the parameters read here are at most this long (with the terminator).
constexpr std::size_t kParamTextSize = 256;
// A tilt that moved less than this keeps its stored "iTiltAngle".
constexpr double kTiltTolerance = 1e-5;

// Serialises the node with its length, so the text is copied by count rather than up to a
// terminator. The buffer from ToText belongs to this function and is released with free. An empty
// node gives an empty string, which lets CopyElemTypeFrom compare two type nodes even when one is
// unset.
std::string XmlText(const XMLItem& node) {
  if (node.IsEmpty()) return std::string();
  Int32 length = 0;
  char* text = XMLItem::ToText(node, false, &length);
  std::string s(text != nullptr ? text : "", text != nullptr ? std::size_t(length) : 0);
  std::free(text);
  return s;
}

// The buffer starts zeroed, so a parameter that writes nothing into it reads as an empty string.
std::string GetText(kl::CParamHandler& p, const char* name) {
  char buffer[kParamTextSize] = {};
  p.GetStr(name, buffer, sizeof buffer);
  return buffer;
}

// Sets every byte of one field in the mask, so that the host takes that field from the record. The
// field must be a member of the same mask object, because its offset is the distance between the
// two addresses; a field of the element record would give a meaningless offset.
template <class T>
void MarkField(HostElementMask& mask, const T& field) {
  const auto offset = reinterpret_cast<const unsigned char*>(&field) - reinterpret_cast<const unsigned char*>(&mask);
  std::memset(mask.bytes + offset, 0xFF, sizeof(T));
}

}  // namespace

// --- planks -----------------------------------------------------------------------------

Int32 GetPlankLockMask(double elemLocked) {
  // NaN, infinite and out-of-range values count as unlocked; converting them to Int32 would be
  // undefined.
  if (!std::isfinite(elemLocked) || std::fabs(elemLocked) > 0x7FFFFFFF) return 0;
  const Int32 v = Int32(elemLocked);
  // A value carrying bit 0x1000 passes through unchanged, with its other bits: 0x1005 returns
  // 0x1005 and skips the translation below.
  if ((v & 0x1000) != 0) return v;
  // Plain values are translated into bits: 1 becomes 15 (both ways, 5 | 10), 2 becomes 5
  // (forwards) and 3 becomes 10 (backwards). Anything else is unlocked.
  switch (v) {
    case 1:
      return 15;
    case 2:
      return 5;
    case 3:
      return 10;
    default:
      return 0;
  }
}

// Each record has its own allocation, so the returned reference and pointers to other records stay
// valid while the list grows. The handler is counted once the record is in its final place.
CFrameElemPlanks::CPlank& CFrameElemPlanks::CList::push_back(CPlank record) {
  items_.push_back(std::make_unique<CPlank>(std::move(record)));
  owner_.Listed(*items_.back());
  return *items_.back();
}

// Looks the record up by address, not by content; the list's size means it is not there.
std::size_t CFrameElemPlanks::CList::IndexOf(const CPlank* record) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == record) return i;
  return items_.size();
}

// Compacts the list in one pass and keeps the order: removing B from A B C D moves C to slot 1 and
// D to slot 2, then cuts the size to 3. During the pass some slots are null, so neither the
// predicate nor a watcher may walk the list.
std::size_t CFrameElemPlanks::CList::RemoveIf(const std::function<bool(const CPlank&)>& pred) {
  std::size_t kept = 0, removed = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (pred(*items_[i])) {
      // Must come before the reset, since the watchers are handed the record and need it alive.
      owner_.Forget(*items_[i]);
      items_[i].reset();
      ++removed;
      continue;
    }
    if (kept != i) items_[kept] = std::move(items_[i]);
    ++kept;
  }
  items_.resize(kept);
  return removed;
}

// Matches by address, so another record with the same handler stays. False when the record is not
// in the list.
bool CFrameElemPlanks::CList::Remove(const CPlank* record) {
  return RemoveIf([record](const CPlank& p) { return &p == record; }) != 0;
}

// Goes through RemoveIf so that the watchers hear of each record before it is destroyed.
void CFrameElemPlanks::CList::clear() { RemoveIf([](const CPlank&) { return true; }); }

// Counts records per handler, which lets Lists answer without a search. Records without a handler
// are not counted.
void CFrameElemPlanks::Listed(const CPlank& record) {
  if (record.handler != nullptr) ++seen_[record.handler];
}

// Undoes Listed. The entry goes when its count reaches zero, because Lists tests only for
// presence. A watcher must not call Watch or Unwatch from ForgetPlank: that would change the
// container being walked here.
void CFrameElemPlanks::Forget(const CPlank& record) {
  for (IWatcher* watcher : watchers_) watcher->ForgetPlank(record);
  const auto it = seen_.find(record.handler);
  if (it != seen_.end() && --it->second <= 0) seen_.erase(it);
}

bool CFrameElemPlanks::Lists(const IFramePlankHandler* handler) const { return seen_.count(handler) != 0; }

void CFrameElemPlanks::Watch(IWatcher* watcher) {
  // Null and repeated registrations are ignored, so a watcher gets one call per forgotten record
  // and a single Unwatch is enough.
  if (watcher != nullptr && std::find(watchers_.begin(), watchers_.end(), watcher) == watchers_.end())
    watchers_.push_back(watcher);
}

void CFrameElemPlanks::Unwatch(IWatcher* watcher) {
  watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), watcher), watchers_.end());
}

void CFrameElemPlanks::Clear() {
  planks_.clear();
  seen_.clear();
}

// Rebuilds the list from the layer's plank relations. Left out are planks whose handler is missing
// or of another kind, planks marked deleted, planks belonging to another element, and a handler
// that is listed already.
void CFrameElemPlanks::Open(CFrameElem& layer, bool editing, bool skipFlagged) {
  Clear();
  forEditing = editing;
  for (const auto& [key, relation] : layer.Relations().Relations()) {
    if (relation.type != kRelLayerPlank) continue;
    // Either of the two low bits of flag2 is enough to leave the plank out.
    if (skipFlagged && (relation.flag2 & 0x3) != 0) continue;
    IFramePlankHandler* handler = layer.Ctx().GetPlank(relation.guid, true);
    // The cast also yields null for a null handler, so the next test covers a plank that did not
    // open.
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(handler);
    if (timber == nullptr || timber->DeleteState() != kDeleteNone) continue;
    if (layer.ForeignMembers().count(relation.guid) != 0) continue;  // another element's
    if (Lists(handler)) {
      layer.Ctx().LogF(&relation.guid,
                      "Plank ID=%s was already in the plank list - skipped. Probably the element type is not "
                      "available in the data-folder.",
                      handler->GetId().c_str());
      continue;
    }
    CPlank plank;
    plank.handler = handler;
    plank.owner = &layer;
    plank.relation = relation;
    plank.group = GetText(handler->GetParams(), "iElemGroup");
    double locked = 0;
    handler->GetParams().GetNum("iElemLocked", locked);
    plank.lockMask = GetPlankLockMask(locked);
    planks_.push_back(std::move(plank));
  }
}

// Lists a plank that is already open, without going through Open's filters. Returns null when its
// handler is listed already; otherwise the pointer stays valid until the record is removed.
CFrameElemPlanks::CPlank* CFrameElemPlanks::AddPlank(CFrameElem& layer, IFramePlankHandler& handler) {
  if (Lists(&handler)) {
    layer.Ctx().LogF(&handler.Guid(),
                    "Plank ID=%s was already in the plank list - skipped. Probably the element type is not "
                    "available in the data-folder.",
                    handler.GetId().c_str());
    return nullptr;
  }
  CPlank plank;
  plank.handler = &handler;
  plank.owner = &layer;
  // A provisional relation of type and GUID only; the loop below replaces it with the layer's own
  // one when the layer already relates to this plank.
  plank.relation.type = kRelLayerPlank;
  plank.relation.guid = handler.Guid();
  for (const auto& [key, relation] : layer.Relations().Relations())
    if (relation.type == kRelLayerPlank && relation.guid == handler.Guid()) plank.relation = relation;
  plank.group = GetText(handler.GetParams(), "iElemGroup");
  double locked = 0;
  handler.GetParams().GetNum("iElemLocked", locked);
  plank.lockMask = GetPlankLockMask(locked);
  return &planks_.push_back(std::move(plank));
}

// --- layer ------------------------------------------------------------------------------

CFrameElem::CFrameElem(CFrameElemParent* parent) : owner(parent) {}
CFrameElem::~CFrameElem() = default;

bool CFrameElem::IsNew() const { return IsNullGuid(object_.Guid()); }

// Drops what was derived from the layer held before. The context, the stored data and the type
// node are not touched here; Open and New set them afterwards.
void CFrameElem::Reset() {
  object_.OpenElem(nullptr);
  refused_.clear();
  foreign_.clear();
  planks_.reset();
  boards_.clear();
  boarding_.reset();
  modelGeo_.Clear();
  elemGeo_.Clear();
}

const CFrameCmdContext& CFrameElem::Ctx() const {
  if (ctx_ == nullptr) kl::ThrowAcadExceptionGuid(kFrameError, GetGuid(), "CFrameElem: the layer was never opened");
  return *ctx_;
}

void CFrameElem::ThrowIfNotLayerPart(const HostElementRecord& element) const {
  if (!Ctx().Services().Kinds().IsLibPartOf(element.object.libInd, FramePart::Element))
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, element.header.guid, "CFrameElem::Open, bad object type");
}

void CFrameElem::Open(const CFrameCmdContext& ctx, const API_Guid& guid) {
  Reset();
  // Set before the part check, which reaches the library part kinds through Ctx() and would throw
  // without a context.
  ctx_ = &ctx;
  HostElementRecord element{};
  kl::GetElemByGuidX(HostElemType::Object, guid, element);
  ThrowIfNotLayerPart(element);
  object_.OpenElem(&element);
  Load(ctx);
}

// Reads everything derived from the object just opened. The order matters: the model geometry must
// exist before the mirroring is taken out of it, and the element-coordinate copy is built only
// after that.
void CFrameElem::Load(const CFrameCmdContext& ctx) {
  ctx_ = &ctx;
  // Starts with nothing marked, so only the fields passed to MarkField from here on are flagged
  // for writing.
  object_.Mask() = HostElementMask{};
  const std::string typeId = GetElemTypeId();
  typeNode = ElemTypes().GetElemType(typeId.c_str(), nullptr, true);
  modelGeo_.ReadFromObject(Elem(), kl::GetStoryLevel(Elem().header.floorInd), Params());
  Relations();
  LoadElemData();
  KeepDanglingLayerLinks(*this);
  if (Elem().object.reflected != 0) {
    // The layer is written un-mirrored, with its outline where it lies.
    Elem().object.reflected = 0;
    // Without the mark the cleared flag would not be among the fields to write, while the geometry
    // below already accounts for it.
    MarkField(object_.Mask(), object_.Mask().object.reflected);
    modelGeo_.xAxis = -modelGeo_.xAxis;
    modelGeo_.Flip(false, 0);
  }
  // Both caches may describe the layer as it was before this load, so they are dropped and built
  // again on demand.
  elemGeo_.Clear();
  boarding_.reset();
  RefreshBoards();
  // Keeps the geometry each layer had when first loaded in this operation environment. Later loads
  // find the entry and leave it, so it still shows the state before any edits made in between. A
  // layer without a GUID gets no entry.
  auto& first = ctx.Scope().GetElemOpEnvData().firstGeometry;
  if (!IsNullGuid(GetGuid()) && first.count(GetGuid()) == 0)
    first[GetGuid()] = std::make_shared<const CFrameElemGeo>(GetElemCoordGeo());
  object_.ObjData().StoreOriginal();
}

void CFrameElem::SaveElemData() {
  // A refused block stays as stored: what the command changed in it is not saved.
  for (const SFrameElemRefusal& r : data_.refused)
    LogElemRefusalOnce(Ctx(), GetGuid(), "save/" + r.block,
                       "Element layer " + GetIdText() + ": block \"" + r.block +
                           "\" is kept as stored: changes to it are not saved");
  data_.Save(object_.GetOwnData().store);
}

// Loads the layer's data blocks from the object's store, giving the reader a way to ask what kind
// of element a source GUID names and a way to report refused blocks.
void CFrameElem::LoadElemData() {
  const API_Guid guid = GetGuid();
  const std::string id = GetIdText();
  // A host read that fails is the host failing, not the source: noted here (the
  // block reader must not take it for a fault of the block) and thrown after.
  GSErrCode hostError = NoError;
  API_Guid failed{};
  // Tells the block reader what a GUID stands for. Elements that are filtered out, unknown or
  // deleted are Missing; walls, slabs, roofs and columns are Source; the rest are Other.
  auto source = [&hostError, &failed](const API_Guid& g) {
    if (HostElementFilter(&g, 0, 0, nullptr) == 0) return ElemSourceKind::Missing;
    HostElementRecord element{};
    const GSErrCode err = kl::GetElemByGuid(0, g, element);
    if (err == APIERR_BADID || err == APIERR_DELETED) return ElemSourceKind::Missing;
    if (err != NoError) {
      // Only the first failure is kept, together with its GUID, so the exception below names the
      // element that failed first. Answering Source lets the reader finish without refusing the
      // block.
      if (hostError == NoError) hostError = err, failed = g;
      return ElemSourceKind::Source;
    }
    switch (element.header.typeID) {
      case HostElemType::Wall:
      case HostElemType::Slab:
      case HostElemType::Roof:
      case HostElemType::Column:
        return ElemSourceKind::Source;
      default:
        return ElemSourceKind::Other;
    }
  };
  const CFrameCmdContext& ctx = Ctx();
  data_.Load(object_.GetOwnData().store, source, [&ctx, &guid, &id](const std::string& line) {
    LogElemRefusalOnce(ctx, guid, line, "Element layer " + id + ": " + line);
  });
  if (hostError != NoError) kl::ThrowAcadExceptionGuid(hostError, failed, "CFrameElem::Load: a source");
  // Only when the settings hold no stored cut plane choice does a non-zero "iUseCutPlane2D" switch
  // it on; a stored choice wins over the parameter.
  if (data_.settings.cutPlane2D.stored == 0) {
    double use = 0;
    if (Params().GetNum("iUseCutPlane2D", use) && use != 0) data_.settings.cutPlane2D.use = 1;
  }
}

// Rebuilt from the relations each time, leaving out boards that belong to another element, as Open
// does for planks.
void CFrameElem::RefreshBoards() {
  boards_.clear();
  for (const auto& [key, relation] : Relations().Relations())
    if (relation.type == kRelLayerBoard && foreign_.count(relation.guid) == 0) boards_.push_back(relation.guid);
}

// Built on first use and kept until Reset or Load drops it. A layer not yet in the model has no
// boards to collect and gets an empty boarding.
CFrameLayerBoarding& CFrameElem::Boarding() {
  if (boarding_ == nullptr) {
    boarding_ = std::make_unique<CFrameLayerBoarding>();
    if (!IsNew()) boarding_->CollectBoards(*this);
  }
  return *boarding_;
}

std::string CFrameElem::GetElemTypeId() {
  if (!object_.HasParams()) return std::string();
  return GetText(Params(), "iElemTypeId");
}

double CFrameElem::GetTiltAngle() const { return modelGeo_.TiltAngle(); }

// Clears the element-coordinate copy, because the caller is about to change what it was made from.
// Ask again for each round of edits: once GetElemCoordGeo has run, changes through an old
// reference leave its copy outdated.
CFrameElemGeo& CFrameElem::ModelGeoForEdit() {
  elemGeo_.Clear();
  return modelGeo_;
}

// Makes the element-coordinate copy on demand from the model geometry, turned by "iRotY" (0 when
// the parameter is absent). With no model geometry the result is empty.
const CFrameElemGeo& CFrameElem::GetElemCoordGeo() {
  if (elemGeo_.Empty() && !modelGeo_.Empty()) {
    elemGeo_.Assign(modelGeo_);
    double rotY = 0;
    if (object_.HasParams()) Params().GetNum("iRotY", rotY);
    elemGeo_.ToElemCoords(rotY);
  }
  return elemGeo_;
}

// A definition already set on the layer wins. Otherwise the catalogue is asked for the type and
// its first layer is returned, without being stored in layerDef. Throws when the type parameter is
// absent or the type has no layers.
CFrameElemTypeLayer CFrameElem::GetLayerDef() {
  if (!layerDef.node.IsEmpty()) return layerDef;
  const std::string id = GetText(Params(), "iElemTypeId");
  if (Params().FindParam("iElemTypeId") == nullptr) Params().GetNumX("iElemTypeId");  // the handler's exception
  CFrameElemTypeDef def;
  const XMLItem node = ElemTypes().GetElemType(id.c_str(), &def, true);
  if (def.layers.empty()) XMLException::Throw(node, "Element type definition for \"%s\" is missing", id.c_str());
  return def.layers.front();
}

// Returns 0 for anything but a "boarding" node, 1 for boarding, and 2 when its "board" child has a
// "panelingref" attribute. The node examined is the definition's reference node, then its own
// node, then the first layer of the type; `used` receives it even when it is empty.
int CFrameElem::GetLayerKind(XMLItem* used) const {
  XMLItem node = !layerDef.refNode.IsEmpty() ? layerDef.refNode : layerDef.node;
  if (node.IsEmpty() && !typeNode.IsEmpty()) {
    const XMLItem list = typeNode.GetChildByName("layers");
    if (!list.IsEmpty() && list.GetChildCount() > 0) node = list.GetChild(0);
  }
  if (used != nullptr) *used = node;
  const char* name = node.GetName();
  if (name == nullptr || std::strcmp(name, "boarding") != 0) return 0;
  const XMLItem board = node.GetChildByName("board");
  return !board.IsEmpty() && board.GetAttr("panelingref") != nullptr ? 2 : 1;
}

// With compareOnly, nothing changes and true means the two types differ. Otherwise the type is
// copied and the result is false, so it says nothing about whether anything changed.
bool CFrameElem::CopyElemTypeFrom(CFrameElem& other, bool compareOnly) {
  CFrameElemSettings& mine = data_.settings;
  const CFrameElemSettings& theirs = other.data_.settings;
  kl::CParamHandler& p = Params();
  kl::CParamHandler& q = other.Params();
  if (compareOnly) {
    // A missing "iShowElemType" compares as 0, so absent and switched off count as equal.
    double a = 0, b = 0;
    p.GetNum("iShowElemType", a);
    q.GetNum("iShowElemType", b);
    return std::strcmp(mine.typeId, theirs.typeId) != 0 || std::strcmp(mine.compositeId, theirs.compositeId) != 0 ||
           std::strcmp(mine.layerType, theirs.layerType) != 0 || XmlText(typeNode) != XmlText(other.typeNode) ||
           GetText(p, "iElemTypeId") != GetText(q, "iElemTypeId") ||
           GetText(p, "iElemTypeIdShow") != GetText(q, "iElemTypeIdShow") || a != b;
  }
  typeNode = other.typeNode;
  std::memcpy(mine.typeId, theirs.typeId, sizeof mine.typeId);
  std::memcpy(mine.compositeId, theirs.compositeId, sizeof mine.compositeId);
  std::memcpy(mine.layerType, theirs.layerType, sizeof mine.layerType);
  // The definition's own type takes precedence over the copied layerType. Comparing one character
  // less than the field size makes a type too long for the field equal to its cut copy, so it is
  // not rewritten.
  if (const char* type = other.layerDef.node.IsEmpty() ? nullptr : other.layerDef.GetAttr("type", false))
    if (std::strncmp(type, mine.layerType, sizeof mine.layerType - 1) != 0)
      CopyToField(mine.layerType, sizeof mine.layerType, type);
  layerDef = other.layerDef;
  p.SetStrIfChanged("iElemTypeId", GetText(q, "iElemTypeId").c_str());
  p.SetStrIfChanged("iElemTypeIdShow", GetText(q, "iElemTypeIdShow").c_str());
  double show = 0;
  if (q.GetNum("iShowElemType", show)) p.SetNumIfChanged("iShowElemType", show);
  return false;
}

// The arguments matter only on the call that creates the list. Later calls return the same list
// whatever they pass, until Reset drops it.
CFrameElemPlanks& CFrameElem::OpenPlanks(bool forEditing, bool skipFlagged) {
  if (planks_ == nullptr) {
    planks_ = std::make_unique<CFrameElemPlanks>();
    planks_->Open(*this, forEditing, skipFlagged);
  }
  return *planks_;
}

// Orders layers by GUID, which gives the same order on every run whatever order they were
// collected in.
int CFrameElem::Compare(IFrameRenumElem& other) {
  const HostElementRecord& b = other.GetElemRecord();
  return GS::Guid(GetGuid()).Compare(GS::Guid(b.header.guid));
}

void CFrameElem::GetRenumInfo(CFrameRenumInfo& info) {
  info.header = Elem().header;
  // The box in model space comes from the four corners of the outline's bounds, each taken through
  // the layer's plane. For a tilted or turned layer it can therefore be larger than the outline
  // itself needs.
  const KlgeoBox box = modelGeo_.Bounds();
  bool any = false;
  for (double x : {box.xMin, box.xMax})
    for (double y : {box.yMin, box.yMax}) {
      const Vec3D p = modelGeo_.ToModel(x, y);
      // The first corner seeds both ends of the box; starting from zeros would stretch it to the
      // model origin.
      if (!any) {
        info.box = {p.x, p.y, p.z, p.x, p.y, p.z};
        any = true;
      }
      info.box.xMin = std::min(info.box.xMin, p.x);
      info.box.yMin = std::min(info.box.yMin, p.y);
      info.box.zMin = std::min(info.box.zMin, p.z);
      info.box.xMax = std::max(info.box.xMax, p.x);
      info.box.yMax = std::max(info.box.yMax, p.y);
      info.box.zMax = std::max(info.box.zMax, p.z);
    }
}

// --- saving -----------------------------------------------------------------------------

void CFrameElem::Save() {
  const CFrameElemGeo& g = modelGeo_;
  // A layer is written with exactly one outline; none or several throw before any parameter or
  // field is touched.
  if (g.outline.size() != 1)
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, GetGuid(), "CFrameElem::Save, bad poly (%d)", int(g.outline.size()));
  kl::CParamHandler& p = Params();
  // A missing "iVersion" leaves 0 here and is treated like a stored 0 when the polygon table is
  // written.
  double version = 0;
  p.GetNum("iVersion", version);
  kl::CParamArrayRef table;
  p.GetArrayParamX("iPolygon", table);
  if (!PolyToParamTable(g.outline.front(), table, version == 0))
    kl::ThrowAcadExceptionGuid(APIERR_MEMFULL, GetGuid(), "CFrameElem::Save: iPolygon");

  HostElementRecord& e = Elem();
  HostElementMask& mask = object_.Mask();
  e.object.pos = {g.origin.x, g.origin.y};
  // The record stores the height relative to its story: an origin at 5.8 on a story at 3.0 gives a
  // level of 2.8.
  e.object.level = g.origin.z - kl::GetStoryLevel(e.header.floorInd);
  // The plan angle of the layer's x axis, in radians: an axis of (0, 1) gives about 1.5708.
  e.object.angle = std::atan2(g.xAxis.y, g.xAxis.x);
  MarkField(mask, mask.object.pos);
  MarkField(mask, mask.object.level);
  MarkField(mask, mask.object.angle);

  double stored = 0;
  const double tilt = g.TiltAngle();
  // Written when it is missing or has moved by at least the tolerance: 0.300004 against a stored
  // 0.3 leaves the parameter alone, so rounding does not count as a change.
  if (!p.GetNum("iTiltAngle", stored) || std::fabs(stored - tilt) >= kTiltTolerance) p.SetNum("iTiltAngle", tilt);
  const KlgeoBox box = g.Bounds();
  // The current and the "iPrev" bounds get the same values, so after a save the two sets agree.
  const std::pair<const char*, double> boxParams[] = {
      {"iXMin", box.xMin},     {"iXMax", box.xMax},     {"iYMin", box.yMin},     {"iYMax", box.yMax},
      {"iPrevXMin", box.xMin}, {"iPrevXMax", box.xMax}, {"iPrevYMin", box.yMin}, {"iPrevYMax", box.yMax}};
  for (const auto& [name, value] : boxParams) p.SetNum(name, value);
  double thickness = 0;
  const CFrameElemTypeLayer def = !layerDef.node.IsEmpty() ? layerDef : TryLayerDef();
  if (!def.node.IsEmpty()) {
    // A definition without a "thickness" attribute writes 0, replacing the stored value.
    if (const char* t = def.GetAttr("thickness", false)) thickness = std::atof(t);
    p.SetNum("iThickness", thickness);
  } else if (!p.GetNum("iThickness", thickness) || !std::isfinite(thickness)) {
    // Reached when there is no definition and the stored thickness is missing or not finite, so
    // there is nothing worth keeping.
    p.SetNum("iThickness", 0);
  } else {
    // A type the catalogue does not hold says nothing of the thickness: the stored
    // one stays.
    const std::string type = GetElemTypeId();
    LogElemRefusalOnce(Ctx(), GetGuid(), "type/" + type,
                       "Element layer " + GetIdText() + ": element type \"" + type +
                           "\" is not in the catalogue: its stored thickness is kept");
  }

  // Must run before the object is saved: it only moves the settings into the object's store, which
  // the save below then writes.
  SaveElemData();
  // The handler writes the object and its blocks (relations included) in one save:
  // it checks the layer, counts a refused save and throws on any refusal.
  object_.SaveElem(true, false);
  // The command's relation map reads the layer again before its next query.
  NoteElemLayerChanged(Ctx(), GetGuid());
}

// Turns a failed lookup into an empty definition, so Save can go on with a layer whose type is not
// in the catalogue instead of failing.
CFrameElemTypeLayer CFrameElem::TryLayerDef() {
  try {
    return GetLayerDef();
  } catch (const std::exception&) {
    return CFrameElemTypeLayer();
  }
}

// Prepares a layer in memory from the object tool's defaults and the given settings; nothing is
// created in the model until Save. The geometry is empty after Reset, and Save refuses a layer
// without an outline, so the caller must set one first.
void CFrameElem::New(const CFrameCmdContext& ctx, const char* typeId, const CFrameElemSettings& settings) {
  Reset();
  ctx_ = &ctx;
  data_.Clear();
  data_.settings = settings;
  const Int32 libInd = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kElementLayerGuid));
  if (libInd <= 0) {
    const std::string text = ctx.Format(kStrLibPartMissing, "FrameElement");
    kl::ThrowAcadException(APIERR_BADNAME, "%s", text.c_str());
  }
  // Without the object tool's defaults the layer would be made from other values
  // than the user set: the creation fails instead.
  GSErrCode defaultsErr = NoError;
  HostElementRecord e = kl::NewObjectFromDefaults(libInd, &defaultsErr);
  if (defaultsErr != NoError) kl::ThrowAcadException(defaultsErr, "CFrameElem::New: the object defaults cannot be read");
  e.object.angle = 0;
  e.header.floorInd = ctx.Scope().Stories().info.actStory;
  // The host layer the settings name, when the project has one of that name.
  char layerName[sizeof settings.objectLayer + 1] = {};
  // The buffer is one byte longer than the field and zeroed, so a name that fills the whole field
  // still ends in a terminator.
  std::memcpy(layerName, settings.objectLayer, sizeof settings.objectLayer);
  if (layerName[0] != '\0') {
    HostAttributeRecord layer{};
    // When no host layer has this name, the one from the tool's defaults stays.
    if (kl::GetLayerByName(layerName, layer)) e.header.layer = layer.header.index;
    kl::ResetAttribute(layer);
  }
  object_.OpenElem(nullptr);
  object_.Elem() = e;
  kl::CParamHandler& p = object_.ObjData().Params();
  p.OpenLibPartX(libInd);
  typeNode = ElemTypes().GetElemType(typeId, nullptr, true);
  p.SetStr("iElemTypeId", typeId);
  p.SetNum("iProjAsElem", 1);
  // The weight settings the layer starts with, stored (marked valid) in its record.
  CFrameElemWeightSettings weight;
  GetWeightSettings(weight);
  // Packed into the settings held in memory; the next Save carries them into the object's store.
  weight.ToBytes(data_.settings.weight);
}
