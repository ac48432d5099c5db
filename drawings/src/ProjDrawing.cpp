// The drawing machinery of an element's elevation (Drawings/ProjDrawing.hpp).
#include "Drawings/ProjDrawing.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardAppearance.hpp"
#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardProjection.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/Tolerances.hpp"
#include "ElemTypes/ElemSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "GSRoot/RealMath.hpp"
#include "Elements/Elem.hpp"
#include "Drawings/ElemDrawChildren.hpp"
#include "Drawings/ProjGroupScript.hpp"
#include "Drawings/ViewDims.hpp"
#include "Elements/ElemParent.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ElemVisit.hpp"
#include "KlHost/LibParts.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"
#include "DrawingObjects.hpp"

namespace {

// Degrees of the free view's angles.
constexpr double kRadPerDegree = GS::Pi / 180.0;

// A copy whose position differs by less than this sits where the layout puts it.
constexpr double kPlaceTolerance = 1e-6;

// A box lies in another when it is inside it with this tolerance on every side.
constexpr double kNestTolerance = 0.001;
// A maximum row width at or below this means one row.
constexpr double kNoRowWidth = 1e-5;

constexpr const char* kErrDrawingStory = "The drawing story's objects cannot be listed";

// The materials file's settings of new print frames.
constexpr const char* kPrintFrameSettings = "settings/misc/printframe";

// The host's drawing order of a sheet's copy behind the framing: one below the
// order the host gives objects (5), so the studs' copies cover it.
constexpr UInt8 kOrderBehindFraming = 4;

// The print frame object: saved by whoever changed it, never registered in an
// environment's container.
class CFramePrintFrameObject : public CFrameElemBase {
 protected:
  bool PrepareSave(bool, bool) override { return true; }
  void AfterSave(int) override {}
  int UpdateBeforeSave() override { return kSaveNothing; }
};

// The print frame part's index; 0 when it is not loaded.
Int32 PrintFramePart() {
  return kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kPrintFramePart));
}

bool IsPrintFrame(const HostElementRecord& record, Int32 part) {
  return part > 0 && record.header.typeID == HostElemType::Object && record.object.libInd == part;
}

KlgeoBox FrameBoxOf(const HostElementRecord& record) {
  return KlgeoBox{record.object.pos.x, record.object.pos.y, record.object.pos.x + record.object.xRatio,
                  record.object.pos.y + record.object.yRatio};
}

// The view axes of a free view whose camera looks along d with a and b across it.
void ViewAxesOf(const CFrameCamVectors& camera, FrameVec& x, FrameVec& y, FrameVec& d) {
  double turn = 0, tilt = 0, roll = 0;
  CalcProjCamAngles(camera, turn, tilt, roll);
  FreeViewAxes(turn / kRadPerDegree, roll / kRadPerDegree, tilt / kRadPerDegree, x, y, d);
}

// The master plank a projection copy shows (its 2000 relation); null GUID when none.
API_Guid MasterOf(CFrameElemBase& copy) {
  for (const auto& [key, relation] : copy.GetRelations().Relations())
    if (relation.type == kRelMaster) return relation.guid;
  return API_Guid{};
}

// Two zooms draw alike when they differ by less than this.
constexpr double kZoomTolerance = 1e-9;

bool DrawnAt(double copyZoom, double zoom) { return std::fabs(copyZoom - zoom) < kZoomTolerance; }

// Moves a reused projection copy to where the layout now puts it and saves it;
// false where it already sits there.
bool MoveCopyTo(CFrameElemBase& copy, const API_Coord& wanted) {
  HostObjectPart& object = copy.Elem().object;
  if (!(std::fabs(object.pos.x - wanted.x) > kPlaceTolerance || std::fabs(object.pos.y - wanted.y) > kPlaceTolerance))
    return false;
  TakeElemField(copy, object.pos, wanted);
  copy.SaveElem(true, false);
  return true;
}

// Places a new projection copy (on the host layer where there is one), ties it to
// the drawing layer, saves it and records it as a kept item of projection number.
// The master's relation to its copy (1002) and the copy's to the layer (2002) carry
// the projection id, so that each drawing of a layer knows its own copies.
void PlaceNewCopy(CFrameElemBase& copy, CFrameRelationSet& masterRelations, const API_Coord& wanted, Int32 hostLayer,
                  CFrameElem& layer, CFrameProjEnv& env, int number) {
  TakeElemField(copy, copy.Elem().object.pos, wanted);
  if (hostLayer > 0) TakeElemField(copy, copy.Elem().header.layer, hostLayer);
  copy.GetRelations().Add(kRelInDrawing, layer.GetGuid(), UInt8(number));
  copy.SaveElem(true, false);
  masterRelations.Add(kRelDrawingCopy, copy.Guid(), UInt8(number));
  CFrameRelation relation;
  relation.type = kRelFrameProjItem;
  relation.guid = copy.Guid();
  relation.flag1 = UInt8(number);
  env.items.push_back(CFrameProjItem{relation, true});
}

}  // namespace


// --- the print order ------------------------------------------------------------------

void CFrameDrawingRow::CollectStory(Int16 story) {
  const auto clear = [this] {
    occupied_.clear();
    occupiedFrames_.clear();
    haveOthers_ = false;
    othersLowest_ = 0;
  };
  story_ = story;
  clear();
  const Int32 part = PrintFramePart();
  const auto see = [&](const HostElementRecord& record) {
    if (record.header.floorInd != story) return;
    if (IsPrintFrame(record, part)) {
      occupied_.push_back(FrameBoxOf(record));
      occupiedFrames_.push_back(record.header.guid);
    } else {
      othersLowest_ = haveOthers_ ? std::min(othersLowest_, record.object.pos.y) : record.object.pos.y;
      haveOthers_ = true;
    }
  };
  // A story the host does not list fails the run: drawings placed as if it were
  // empty would land on the frames already there. Each object is read once.
  if (const GSErrCode err = kl::VisitElems(HostElemType::Object, 0, see); err != NoError) {
    clear();
    kl::ThrowAcadException(err, "%s", kErrDrawingStory);
  }
}

bool CFrameDrawingRow::PlaceDrawing(const API_Guid& layer, KlgeoBox& box) const {
  auto it = boxes_.find(layer);
  if (it == boxes_.end()) return false;
  box = it->second;
  return true;
}

KlgeoBox FindFreePlaceAmong(const std::vector<KlgeoBox>& boxes, double maxWidth, double gap, double width,
                            double height, const KlgeoBox& empty) {
  double x = empty.xMin, y = empty.yMax + gap;
  if (!boxes.empty()) {
    KlgeoBox row = boxes.front();
    double x0 = row.xMin;
    for (const KlgeoBox& box : boxes) {
      if (box.yMax > row.yMax) row = box;
      x0 = std::min(x0, box.xMin);
    }
    const auto inside = [&](const KlgeoBox& b) {
      return b.xMin >= row.xMin - kNestTolerance && b.xMax <= row.xMax + kNestTolerance &&
             b.yMin >= row.yMin - kNestTolerance && b.yMax <= row.yMax + kNestTolerance;
    };
    for (bool merged = true; merged;) {
      merged = false;
      for (const KlgeoBox& b : boxes) {
        if (!(row.yMax > b.yMin && row.yMin < b.yMax) || inside(b)) continue;
        row = KlgeoBox{std::min(row.xMin, b.xMin), std::min(row.yMin, b.yMin), std::max(row.xMax, b.xMax),
                       std::max(row.yMax, b.yMax)};
        merged = true;
        break;
      }
    }
    if (maxWidth > kNoRowWidth && maxWidth < (row.xMax - row.xMin) + width + gap) {
      x = x0;
      y = row.yMax + gap;
    } else {
      x = row.xMax + gap;
      y = row.yMin;
    }
  }
  return KlgeoBox{x, y, x + width, y + height};
}

void CFrameDrawingRow::FindFreePlace(double width, double height, double& x, double& y) const {
  std::vector<KlgeoBox> all = occupied_;
  for (const auto& [layer, box] : boxes_) all.push_back(box);
  if (!all.empty()) {
    const KlgeoBox place = FindFreePlaceAmong(all, maxRowWidth_, kDrawingGap, width, height, KlgeoBox{});
    x = place.xMin;
    y = place.yMin;
    return;
  }
  // The first drawing of the story starts the row at x 0, below what the story
  // already holds.
  x = 0;
  y = haveOthers_ ? std::min(0.0, othersLowest_ - 2 * kDrawingGap - height) : 0.0;
}

void CFrameDrawingRow::Record(const API_Guid& layer, const KlgeoBox& box, const API_Guid& frame) {
  boxes_[layer] = box;
  if (IsNullGuid(frame))
    recordedWithoutFrame_ = true;
  else if (std::find(recordedFrames_.begin(), recordedFrames_.end(), frame) == recordedFrames_.end())
    recordedFrames_.push_back(frame);
}

bool CFrameDrawingRow::FoldRecorded() {
  bool sound = !recordedWithoutFrame_;
  for (const API_Guid& frame : recordedFrames_) {
    KlgeoBox box{};
    Int16 story = 0;
    const bool here = GetFrameBox(frame, box, &story) && story == story_;
    const auto at = std::find(occupiedFrames_.begin(), occupiedFrames_.end(), frame);
    const std::size_t i = std::size_t(at - occupiedFrames_.begin());
    if (here && at != occupiedFrames_.end()) {
      occupied_[i] = box;
    } else if (here) {
      occupied_.push_back(box);
      occupiedFrames_.push_back(frame);
    } else if (at != occupiedFrames_.end()) {
      occupied_.erase(occupied_.begin() + std::ptrdiff_t(i));
      occupiedFrames_.erase(at);
    }
  }
  boxes_.clear();
  recordedFrames_.clear();
  recordedWithoutFrame_ = false;
  return sound && !occupied_.empty();
}

bool CFrameDrawingRow::Overlaps(const API_Guid& frame, const API_Guid& layer, const KlgeoBox& box) const {
  const auto overlap = [&](const KlgeoBox& other) {
    return std::min(box.xMax, other.xMax) - std::max(box.xMin, other.xMin) > kDrawingOverlap &&
           std::min(box.yMax, other.yMax) - std::max(box.yMin, other.yMin) > kDrawingOverlap;
  };
  for (std::size_t i = 0; i < occupied_.size(); ++i)
    if (occupiedFrames_[i] != frame && overlap(occupied_[i])) return true;
  for (const auto& [other, recorded] : boxes_)
    if (other != layer && overlap(recorded)) return true;
  return false;
}

// --- projection groups ----------------------------------------------------------------

namespace {

// v turned by the angle about the unit axis n (v at right angles to n).
FrameVec TurnAbout(const FrameVec& v, const FrameVec& n, double angle) {
  const FrameVec across = n.Cross(v);
  return v * std::cos(angle) + across * std::sin(angle);
}

}  // namespace

void CFrameProjGroup::Init(CFrameElem& master, int kindOfView, const XMLItem& groupNode, const FrameVec& r,
                           const FrameVec& u, const FrameVec& n, double turn, int projectionId, std::size_t items) {
  node = groupNode;
  this->master = &master;
  number = projectionId;
  viewKind = kindOfView;
  rotation = turn;
  const char* text = node.IsEmpty() ? nullptr : node.GetAttr("id");
  id = text != nullptr ? text : "";
  const char* extra = node.IsEmpty() ? nullptr : node.GetAttr("extrawidth");
  extraWidth = extra != nullptr ? std::atof(extra) : 0;
  planks.reserve(items);
  if (!node.IsEmpty() && node.GetAttr("zoom") != nullptr) zoom = ZoomOf(node);

  const FrameVec right = TurnAbout(r, n, turn), up = TurnAbout(u, n, turn);
  // The view looks against N with R across and U up. Of the ways of handing the
  // camera its vectors, the one whose view axes come out as R and U is taken.
  const FrameVec d = FrameVec{0, 0, 0} - n;
  const CFrameCamVectors cameras[2] = {{d, right, up}, {right, up, d}};
  camera = cameras[0];
  for (const CFrameCamVectors& c : cameras) {
    FrameVec x, y, dd;
    ViewAxesOf(c, x, y, dd);
    if (x.Dot(right) > 0.999 && y.Dot(up) > 0.999) {
      camera = c;
      break;
    }
  }
  axisX = right;
  axisY = up;
  axisN = n;

  // The box: the outline's corners on both faces of the layer seen in the view.
  const CFrameElemGeo& geo = master.GetElemCoordGeo();
  double thickness = 0;
  if (!master.Params().GetNum("iThickness", thickness) || !std::isfinite(thickness)) thickness = 0;
  bool first = true;
  box = KlgeoBox{};
  depthMid = (geo.ToModel(0, 0) + geo.normal * (thickness / 2)).Dot(axisN);
  for (const CklgeoPoly& poly : geo.outline)
    for (const CklgeoVertex& v : poly.vertices)
      for (const double depth : {0.0, thickness}) {
        const FrameVec p = geo.ToModel(v.x, v.y) + geo.normal * depth;
        const double vx = ViewX(p), vy = ViewY(p);
        if (first) box = KlgeoBox{vx, vy, vx, vy};
        box.xMin = std::min(box.xMin, vx);
        box.yMin = std::min(box.yMin, vy);
        box.xMax = std::max(box.xMax, vx);
        box.yMax = std::max(box.yMax, vy);
        first = false;
      }
  posX = box.xMin;
  posY = box.yMin;
}

void CFrameProjGroup::Init(CFrameElem& layer, const XMLItem& groupNode, int projectionId) {
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  Init(layer, 1, groupNode, geo.xAxis, geo.yAxis, geo.normal, 0, projectionId);
  if (CFrameElemPlanks* list = layer.Planks())
    for (CFrameElemPlanks::CPlank& record : list->Planks())
      if (record.handler != nullptr) AddPlank(*record.handler, &layer, 0);
}

void CFrameProjGroup::AddPlank(IFramePlankHandler& plank, CFrameElem* layer, UInt8 plankFlags) {
  planks.push_back(CFrameProjPlank{&plank, layer, plankFlags});
  if (layer != nullptr) AddRefPoint(*layer);
}

void CFrameProjGroup::CreateDimLines(const CFrameCmdContext* ctx) {
  dimLines = node.IsEmpty() ? XMLItem{} : node.GetChildByName("dimlines");
  dimLinesCreated = true;
  if (ctx != nullptr && master != nullptr && !dimLines.IsEmpty()) MeasureViewDimRoom(*this, *master, *ctx, settings);
}

double CFrameProjGroup::ZoomOf(const XMLItem& viewNode) {
  const char* text = viewNode.IsEmpty() ? nullptr : viewNode.GetAttr("zoom");
  if (text == nullptr) return 1.0;
  const double value = std::strtod(text, nullptr);
  return std::isfinite(value) && value >= 0.001 ? value : 1.0;
}

namespace {

// Applies the settings node's children to the copy; true when its record or
// parameters changed. Every byte of the record the node changed is marked, so a
// reused copy saves what changed and an unchanged one writes nothing.
bool ApplyCopySettings(CFrameElemBase& copy, const XMLItem& settingsNode) {
  static const char* const kSkipped[] = {"luasettings", "framelines", nullptr};
  kl::CAcadXmlToElem compare;
  compare.Init(&copy.Elem(), &copy.GetParams());
  compare.SetCompareMode(true);
  compare.ParseChildren(settingsNode, false, kSkipped);
  if (compare.Finish() == 0) return false;
  const HostElementRecord before = copy.Elem();
  kl::CAcadXmlToElem converter;
  converter.Init(&copy.Elem(), &copy.GetParams());
  converter.ParseChildren(settingsNode, false, kSkipped);
  converter.Finish();
  const unsigned char* was = before.bytes;
  const unsigned char* now = copy.Elem().bytes;
  for (std::size_t i = 0; i < sizeof before.bytes; ++i)
    if (was[i] != now[i]) copy.Mask().bytes[i] = 0xFF;
  return true;
}

}  // namespace

bool CFrameProjGroup::ApplyProjSettings(const CFrameCmdContext& ctx) {
  if (node.IsEmpty()) return false;
  bool changed = false;
  XMLItem child;
  for (XMLItemIter it(node); it.Get(child); it.Next()) {
    const char* name = child.GetName();
    if (name == nullptr || std::strcmp(name, "projplanksettings") != 0) continue;
    const char* type = child.GetAttr("type");
    if (type == nullptr) continue;
    const char* objtype = child.GetAttr("objtype");
    const UInt32 kinds = objtype != nullptr ? UInt32(std::atoi(objtype)) : ~UInt32(0);
    const auto matches = [&](CFrameElem* layer) {
      const std::string layerType = layer != nullptr ? LayerTypeOf(*layer) : std::string();
      return WildcardMatch(type, layerType.c_str());
    };
    for (CFrameProjPlank& plank : planks) {
      const auto* master = dynamic_cast<const CFrameElemBase*>(plank.handler);
      if (plank.copy == nullptr || master == nullptr || (plank.flags & kProjPlankKeepSettings) != 0) continue;
      if ((master->kindMask & kinds) == 0 || !matches(plank.layer)) continue;
      changed = ApplyCopySettings(*plank.copy, child) || changed;
    }
    if ((kElemKindBoard & kinds) != 0)
      for (CBoardCopy& board : boardCopies)
        if (board.copy != nullptr && matches(board.layer)) changed = ApplyCopySettings(*board.copy, child) || changed;
  }
  const XMLItem script = node.GetChildByName("projplankscript");
  if (!script.IsEmpty()) changed = RunProjPlankScript(ctx, *this, script) || changed;
  return changed;
}

Int32 CFrameProjGroup::LookupSymbol(const char* name, double& value) {
  if (name == nullptr || strcasecmp(name, "projid") != 0) return kl::kEvalSymUnknown;
  value = number;
  return kl::kEvalSymFound;
}

void CFrameProjGroup::SetPos(double x, double y, double, double, bool honourManual) {
  if (honourManual && IsManual()) return;
  posX = x + dimLeft + ownOffset;
  posY = y - dimTop - (box.yMax - box.yMin);
}

void CFrameProjGroup::GetPos(double& x, double& y) const {
  x = posX - dimLeft - ownOffset;
  y = posY + (box.yMax - box.yMin) + dimTop;
}

void CFrameProjGroup::GetSize(double& width, double& height) const {
  width = box.xMax - box.xMin + extraWidth + dimLeft + dimRight + ownOffset;
  height = box.yMax - box.yMin + dimTop + dimBottom;
}

bool CFrameProjGroup::LooksAlong(const CFrameProjGroup& other) const {
  return axisN.Dot(other.axisN) > kCosOneDegree;
}

bool CFrameProjGroup::FindNearestLine(const CFrameProjGroup& other, double& x, FrameVec& point) const {
  if (refPoints.empty() || !LooksAlong(other)) return false;
  const SRefPoint* best = nullptr;
  for (const SRefPoint& ref : refPoints)
    if (best == nullptr || ref.at.Dot(other.axisX) < best->at.Dot(other.axisX)) best = &ref;
  x = best->at.Dot(other.axisX);
  point = best->at;
  return true;
}

double CFrameProjGroup::ReachFrom(const FrameVec& point) const {
  return box.xMin - dimLeft - ViewX(point);
}

void CFrameProjGroup::AlignToNearestLine(const FrameVec& point, double reach) {
  if ((planks.empty() && boardPanels.empty()) || manual != 0) return;
  ownOffset = std::max(0.0, ReachFrom(point) - reach);
}

void CFrameProjGroup::AddRefPoint(CFrameElem& layer) {
  const API_Guid guid = layer.GetGuid();
  for (const SRefPoint& ref : refPoints)
    if (ref.layer == guid) return;
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  if (geo.outline.empty()) return;
  const SRefPoint* best = nullptr;
  SRefPoint found;
  for (const CklgeoVertex& v : geo.outline.front().vertices) {
    const FrameVec p = geo.ToModel(v.x, v.y);
    if (best == nullptr || p.Dot(axisX) < found.at.Dot(axisX)) {
      found = SRefPoint{guid, p};
      best = &found;
    }
  }
  if (best != nullptr) refPoints.push_back(found);
}

void AlignParallelViews(std::vector<std::unique_ptr<CFrameProjGroup>>& groups) {
  for (auto& group : groups) group->aligned = 0;
  for (auto& first : groups) {
    if (first->aligned != 0) continue;
    // The set looking along the first one's direction, and the reference point
    // leftmost in its plane over all of them.
    std::vector<CFrameProjGroup*> set;
    bool found = false;
    double leftmost = 0;
    FrameVec common;
    for (auto& other : groups) {
      if (other->aligned != 0 || !other->LooksAlong(*first)) continue;
      other->aligned = 1;
      set.push_back(other.get());
      double x = 0;
      FrameVec point;
      if (other->FindNearestLine(*first, x, point) && (!found || x < leftmost)) {
        leftmost = x;
        common = point;
        found = true;
      }
    }
    if (!found) continue;
    // The common reach: the left edge that lies furthest left of the point.
    bool any = false;
    double reach = 0;
    for (CFrameProjGroup* group : set) {
      if ((group->planks.empty() && group->boardPanels.empty()) || group->manual != 0) continue;
      reach = any ? std::min(reach, group->ReachFrom(common)) : group->ReachFrom(common);
      any = true;
    }
    for (CFrameProjGroup* group : set) group->AlignToNearestLine(common, reach);
  }
}

bool CFrameProjGroup::FindPlankRef(const CFrameCmdContext& ctx, const CFramePlankMap& map) {
  for (const CFrameProjPlank& record : planks) {
    auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(record.handler);
    if (plank == nullptr || IsNullGuid(plank->Guid())) continue;
    const auto entry = map.Entries().find(plank->Guid());
    if (entry == map.Entries().end()) continue;
    for (const API_Guid& related : entry->second.related) {
      CFrameElemBase* copy = ctx.GetElem(related, kElemKindPlank);
      if (copy == nullptr || copy->DeleteState() != kDeleteNone) continue;
      const CFrameRelation* drawn = copy->GetRelations().FirstOfType(kRelInDrawing);
      if (drawn == nullptr || drawn->flag1 != UInt8(number)) continue;
      // The copy stands at its plank's start seen in the view, moved by the
      // group's place (CreateProjCopy): the place follows from it.
      CFramePlankFrame line;
      plank->GetBottomLine3D(line);
      const API_Coord at = copy->Elem().object.pos;
      posX = at.x - ViewX(line.S) + box.xMin;
      posY = at.y - ViewY(line.S) + box.yMin;
      manual = 1;
      return true;
    }
  }
  return false;
}

bool CFrameProjGroup::CreateProjElems(CFrameElem& layer, CFrameProjEnv& env, CFramePlankMap& map,
                                      const API_Guid& frame, Int16 story, Int32 hostLayer) {
  // The copies the drawing holds, by the plank they show.
  CopyIndex copyOf;
  for (std::size_t i = 0; i < env.items.size(); ++i) {
    if (env.items[i].relation.type != kRelFrameProjItem || env.items[i].relation.flag1 != UInt8(number)) continue;
    CFrameElemBase* copy = env.ctx.GetElem(env.items[i].relation.guid, kElemKindPlank);
    if (copy == nullptr || copy->DeleteState() != kDeleteNone) continue;
    const API_Guid master = MasterOf(*copy);
    if (!IsNullGuid(master)) copyOf.emplace(master, i);
  }
  bool changed = false;
  for (CFrameProjPlank& plank : planks) {
    plank.copy = nullptr;
    changed = CreateProjCopy(plank, layer, env, map, copyOf, story, hostLayer) || changed;
  }
  // The boards the layer owns, as its planks.
  if (CreateBoardProjElems(layer, env, story, hostLayer, posX - box.xMin, posY - box.yMin)) changed = true;
  (void)frame;
  return changed;
}

namespace {

bool IsWool(CFrameBoardPanel& board) { return board.GetBoardKind() == kBoardKindInsulation; }

}  // namespace

bool CFrameProjGroup::CreateBoardProjElems(CFrameElem& layer, CFrameProjEnv& env, Int16 story, Int32 hostLayer,
                                           double dx, double dy) {
  // One copy per board, reused while it is there: the boards the layer owns, as its
  // planks, then those of the layers "boardpanels" names (the sheathing seen in the
  // core's elevation), each board once. The wool in the bays is not drawn: a wall's
  // view shows its framing and sheets (the cut list still counts the wool).
  boardCopies.clear();
  std::map<API_Guid, std::size_t, kl::GuidLess> copyOf;
  for (std::size_t i = 0; i < env.items.size(); ++i) {
    if (env.items[i].relation.type != kRelFrameProjItem || env.items[i].relation.flag1 != UInt8(number)) continue;
    CFrameElemBase* copy = env.ctx.GetElem(env.items[i].relation.guid, kElemKindBoard);
    if (copy == nullptr || copy->DeleteState() != kDeleteNone) continue;
    const API_Guid master = MasterOf(*copy);
    if (!IsNullGuid(master)) copyOf.emplace(master, i);
  }
  std::vector<std::pair<CFrameBoardPanel*, CFrameElem*>> shown;
  kl::GuidSet taken;
  if (!onlyListedBoards)
    for (CFrameBoardPanel* board : CollectLayerBoards(env.ctx, layer.GetGuid(), layer.Relations()))
      if (!IsNullGuid(board->Guid()) && !IsBoardProjCopy(*board) && !IsWool(*board) &&
          kl::InsertGuid(taken, board->Guid()))
        shown.emplace_back(board, &layer);
  // The named layers' boards, layer by layer in the order named, each layer's in
  // its own order; only boards the layer owns.
  std::vector<std::pair<CFrameElem*, kl::GuidSet>> named;
  for (const CBoardPanel& panel : boardPanels) {
    if (panel.layer == nullptr || (panel.layer == &layer && !onlyListedBoards)) continue;
    auto at = std::find_if(named.begin(), named.end(), [&](const auto& n) { return n.first == panel.layer; });
    if (at == named.end()) at = named.insert(named.end(), {panel.layer, kl::GuidSet{}});
    at->second.insert(panel.guid);
  }
  for (auto& [other, wanted] : named)
    for (CFrameBoardPanel* board : CollectLayerBoards(env.ctx, other->GetGuid(), other->Relations()))
      if (wanted.count(board->Guid()) != 0 && !IsBoardProjCopy(*board) && !IsWool(*board) &&
          kl::InsertGuid(taken, board->Guid()))
        shown.emplace_back(board, other);
  bool changed = false;
  for (const auto& [board, owner] : shown) {
    const FrameVec o = GetBoardOrigin3D(*board);
    const API_Coord wanted{ViewX(o) + dx, ViewY(o) + dy};
    auto found = copyOf.find(board->Guid());
    auto* reused = found != copyOf.end() ? dynamic_cast<CFrameBoardPanel*>(env.ctx.GetElem(
                                                 env.items[found->second].relation.guid, kElemKindBoard))
                                           : nullptr;
    // A copy drawn at another zoom is made anew (the old one goes with the unkept items).
    if (reused != nullptr && DrawnAt(GetBoardProjZoom(*reused), zoom)) {
      env.items[found->second].keep = true;
      boardCopies.push_back(CBoardCopy{board, reused, owner});
      if (MoveCopyTo(*reused, wanted)) changed = true;
      continue;
    }
    ProjViewRecord view;
    view.kind = kBoardProjCode;
    view.camera = camera;
    view.scale = zoom;
    CFrameBoardPanel& copy = MakeBoardProjectionCopy(env.ctx, *board, view, story, true);
    // The copy's settings by the group's view kind: the data file's, then the board
    // layer's type's.
    const XMLItem& defining = owner->layerDef.DefiningNode();
    const XMLItem layerType = defining.IsEmpty() ? XMLItem() : defining.GetParent().GetParent();
    ApplyNewBoardProjSettings(ElemTypes().Services(), copy, ElemTypes().Root(),
                              layerType.IsEmpty() ? owner->typeNode : layerType, owner->typeNode, viewKind);
    // Another layer's sheets behind the framing (the outside sheathing in a view from
    // inside) are drawn behind the framing's copies; those in front keep their order.
    if (owner != &layer && o.Dot(axisN) < depthMid)
      TakeElemField(copy, copy.Elem().object.drwIndex, kOrderBehindFraming);
    PlaceNewCopy(copy, board->GetRelations(), wanted, hostLayer, layer, env, number);
    boardCopies.push_back(CBoardCopy{board, &copy, owner});
    changed = true;
  }
  return changed;
}

bool CFrameProjGroup::CreateProjCopy(CFrameProjPlank& record, CFrameElem& layer, CFrameProjEnv& env,
                                     CFramePlankMap& map, const CopyIndex& copies, Int16 story, Int32 hostLayer) {
  auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(record.handler);
  if (plank == nullptr || plank->DeleteState() != kDeleteNone || IsNullGuid(plank->Guid())) return false;
  const double dx = posX - box.xMin, dy = posY - box.yMin;
  CFramePlankFrame line;
  plank->GetBottomLine3D(line);
  const API_Coord wanted{ViewX(line.S) + dx, ViewY(line.S) + dy};

  auto found = copies.find(plank->Guid());
  if (found != copies.end()) {
    CFrameProjItem& item = env.items[found->second];
    auto* copy = dynamic_cast<CFramePlankHandlerPlank*>(env.ctx.GetElem(item.relation.guid, kElemKindPlank));
    // A copy drawn at another zoom is made anew (the old one goes with the unkept items).
    if (copy != nullptr && DrawnAt(copy->GetProjScale(), zoom)) {
      item.keep = true;
      map.Keep(plank->Guid());
      record.copy = copy;
      return MoveCopyTo(*copy, wanted);
    }
  }
  ProjViewRecord view;
  view.kind = kProjFree;
  view.camera = camera;
  view.scale = zoom;
  IFramePlankHandler& made = MakeProjectionCopy(*plank, view, story, true);
  // A new copy takes the plank defaults of its view kind (side or top), its layer's
  // and its material's own over the catalogue's; a plank shown in every case keeps
  // what its master gave it.
  if ((record.flags & kProjPlankAlways) == 0 && record.layer != nullptr) {
    std::string material;
    plank->GetTextProp(kTextPropMaterialId, material);
    kl::CAcadXmlToElem converter;
    converter.Init(&made.Elem(), &made.GetParams());
    const CFrameElemTypeLayer def = record.layer->layerDef.node.IsEmpty() && record.layer->layerDef.refNode.IsEmpty()
                                        ? record.layer->GetLayerDef()
                                        : record.layer->layerDef;
    ApplyPlankDefaults(def, material.c_str(),
                       viewKind == 2 ? NewElemKind::ProjectionTop : NewElemKind::ProjectionSide, converter);
    converter.Finish();
  }
  record.copy = &dynamic_cast<CFrameElemBase&>(made);
  PlaceNewCopy(*record.copy, plank->GetRelations(), wanted, hostLayer, layer, env, number);
  return true;
}

// --- the layout -----------------------------------------------------------------------

bool CFrameElemDrawing::ParseLayout(CFrameCmdContext& context, CFrameElem& layer, const XMLItem& definition,
                                      CFrameProjSettings* runSettings, CFrameProjEnv* runEnv, CFramePlankMap* runMap) {
  ctx = &context;
  groups.clear();
  cutLists.clear();
  projObjs.clear();
  stamps.clear();
  texts.clear();
  subFrames.clear();
  master = &layer;
  parent = layer.owner;
  settings = runSettings != nullptr ? runSettings : &ownSettings_;
  env = runEnv;
  map = runMap;
  drawingPlanks.clear();
  const auto take = [&](CFrameElem& from) {
    if (CFrameElemPlanks* list = from.Planks())
      for (CFrameElemPlanks::CPlank& record : list->Planks())
        if (record.handler != nullptr) drawingPlanks.push_back(CFrameProjPlank{record.handler, &from, 0});
  };
  if (parent != nullptr) {
    for (auto& each : parent->layers)
      if (each != nullptr) take(*each);
  } else {
    take(layer);
  }
  const XMLItem group = definition.GetChildByName("group");
  if (group.IsEmpty()) XMLException::Throw(definition, "Path %s is missing.", "group");
  layoutNodes.clear();
  CFrameLayoutHandler::SFactory factory;
  factory.nodes = &layoutNodes;
  factory.item = [this](const XMLItem& node) { return CreateDrawingChild(node, *this); };
  root = &CFrameLayoutHandler::ParseLayout(group, factory);
  return !groups.empty();
}

void CFrameElemDrawing::Size() {
  width = height = 0;
  if (root != nullptr) root->GetSize(width, height);
}

void CFrameElemDrawing::SetPos(double nx, double ny) {
  x = nx;
  y = ny;
  if (root != nullptr) root->SetPos(nx, ny + height, width, height, true);
}

void CFrameElemDrawing::ManualCorner(double& cx, double& cy) const {
  cx = cy = 0;
  if (root == nullptr) return;
  root->GetPos(cx, cy);
  cy -= height;
}

CFrameProjGroup* CFrameElemDrawing::FindGroup(const std::string& groupId) {
  for (auto& group : groups)
    if (group->id == groupId) return group.get();
  return nullptr;
}

bool CFrameElemDrawing::IsManual() const { return root != nullptr && root->IsManual(); }

// --- the frame ------------------------------------------------------------------------

API_Guid CreateFrame(const CFrameProjSettings& settings, double x, double y, double width, double height,
                     const std::string& id) {
  const Int32 part = CheckLibPartLoadedX(GS::Guid::Parse(kPrintFramePart));
  HostElementRecord e = kl::NewObjectFromDefaults(part);
  e.header.floorInd = settings.story;
  if (settings.layer > 0) e.header.layer = settings.layer;
  e.object.pos = API_Coord{x, y};
  e.object.angle = 0;
  e.object.xRatio = width;
  e.object.yRatio = height;
  CFramePrintFrameObject frame;
  frame.OpenElem(nullptr);
  frame.Elem() = e;
  kl::CParamHandler& p = frame.ObjData().Params();
  p.OpenLibPartX(part);
  p.SetNum("A", width);
  p.SetNum("B", height);
  p.SetNum("iFrameKind", kPrintFrameKind);
  p.SetStr("iFrameName", kPrintFrameName);
  if (p.FindParam("name") != nullptr) p.SetStr("name", kPrintFrameName);
  if (!id.empty()) p.SetIdText(id.c_str());
  // The materials file's frame settings go last: they may override the above.
  const XMLItem frameSettings = Blocks().Root().GetChildByPath(kPrintFrameSettings);
  if (!frameSettings.IsEmpty()) {
    kl::CAcadXmlToElem converter;
    converter.Init(&frame.Elem(), &p);
    converter.ParseChildren(frameSettings, false);
    converter.Finish();
  }
  frame.SaveElem(true, false);
  return frame.Guid();
}

namespace {

// Reads the frame's record: false when the frame is gone. A read the host refuses
// throws: the caller would take a frame that is there for one that is not, and
// build or leave its drawing wrong.
bool ReadFrameRecord(const API_Guid& frame, HostElementRecord& record) {
  const GSErrCode err = kl::GetElemByGuid(0, frame, record);
  if (err == NoError) return true;
  if (drawobj::Gone(err)) return false;
  kl::ThrowAcadExceptionGuid(err, frame, "The drawing's frame cannot be read");
}

}  // namespace

bool FrameKeepsSize(const API_Guid& frame) {
  HostElementRecord record{};
  if (!ReadFrameRecord(frame, record)) return false;
  kl::CParamHandler params;
  if (!params.OpenElem(record, false, false)) return false;
  double keep = 0;
  return params.GetNum("manual_resize", keep) && keep != 0;
}

bool SetFrameNameAndLayer(const API_Guid& frame, const char* name, Int32 layer) {
  HostElementRecord record{};
  if (!ReadFrameRecord(frame, record)) return false;
  CFramePrintFrameObject object;
  object.OpenElem(&record);
  if (layer > 0) TakeElemField(object, object.Elem().header.layer, layer);
  kl::CParamHandler& p = object.GetParams();
  if (name != nullptr && p.FindParam("name") != nullptr) p.SetStrIfChanged("name", name);
  return object.SaveElem(true, false) != kSaveNothing;
}

bool GetFrameBox(const API_Guid& frame, KlgeoBox& box, Int16* story) {
  HostElementRecord record{};
  if (IsNullGuid(frame) || !ReadFrameRecord(frame, record)) return false;
  box = FrameBoxOf(record);
  if (story != nullptr) *story = record.header.floorInd;
  return true;
}

bool SetFrameId(const API_Guid& frame, const std::string& id) {
  HostElementRecord record{};
  if (id.empty() || !ReadFrameRecord(frame, record)) return false;
  std::string now;
  kl::GetElemIdTextX(record.header, HostElementMemo{}, now);
  if (now == id) return false;
  CFramePrintFrameObject object;
  object.OpenElem(&record);
  object.GetParams().SetIdText(id.c_str());
  object.SaveElem(true, false);
  return true;
}

bool SetFrameBox(const API_Guid& frame, const KlgeoBox& box) {
  HostElementRecord record{};
  if (!ReadFrameRecord(frame, record)) return false;
  const KlgeoBox now = FrameBoxOf(record);
  if (std::fabs(now.xMin - box.xMin) <= kPlaceTolerance && std::fabs(now.yMin - box.yMin) <= kPlaceTolerance &&
      std::fabs(now.xMax - box.xMax) <= kPlaceTolerance && std::fabs(now.yMax - box.yMax) <= kPlaceTolerance)
    return false;
  CFramePrintFrameObject object;
  object.OpenElem(&record);
  TakeElemField(object, object.Elem().object.pos, API_Coord{box.xMin, box.yMin});
  TakeElemField(object, object.Elem().object.xRatio, box.xMax - box.xMin);
  TakeElemField(object, object.Elem().object.yRatio, box.yMax - box.yMin);
  object.GetParams().SetNumIfChanged("A", box.xMax - box.xMin);
  object.GetParams().SetNumIfChanged("B", box.yMax - box.yMin);
  object.SaveElem(true, false);
  return true;
}

bool DeleteUnflaggedProjItems(const CFrameCmdContext& ctx, std::vector<CFrameProjItem>& items, const API_Guid& layer,
                              const API_Guid& frame) {
  bool deleted = false;
  std::vector<CFrameProjItem> kept;
  for (const CFrameProjItem& item : items) {
    if (item.keep) {
      kept.push_back(item);
      continue;
    }
    // Only what leads back to this drawing goes: another drawing's item stays.
    CFrameElemRelations relations;
    relations.OpenGuid(item.relation.guid, false);
    // An item that is gone needs no deleting; one the host cannot read fails the run.
    if (relations.error != NoError && relations.error != APIERR_BADID && relations.error != APIERR_DELETED)
      kl::ThrowAcadExceptionGuid(relations.error, item.relation.guid, "The drawing's item cannot be read");
    bool ours = false;
    for (const auto& [key, relation] : relations.relations.Relations())
      ours = ours || (relation.type == kRelInDrawing && relation.guid == layer) ||
             (!IsNullGuid(frame) && relation.guid == frame);
    if (!ours || relations.error != NoError) continue;
    ctx.Scope().DeleteElem(item.relation.guid);
    deleted = true;
  }
  items = std::move(kept);
  return deleted;
}
