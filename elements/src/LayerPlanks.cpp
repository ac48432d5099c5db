// The plank maker of a layer (Elements/LayerPlanks.hpp).
#include "Elements/LayerPlanks.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/FrameSettings.hpp"
#include "Core/PlankFace.hpp"
#include "ElemTypes/ElemSettings.hpp"
#include "Elements/ElemParent.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/McList.hpp"
#include "Plank/McBase.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Propagation.hpp"
#include "Plank/RelationWalks.hpp"
#include "Plank/Relations.hpp"
#include "KlgeoPoly/Angles.hpp"
#include "PolyArea.hpp"

namespace {

// A line shorter than the minimum length by no more than this still gets a plank.
constexpr double kMinLengthSlack = 0.0001;
// A line counts as inside the zones when it runs inside one for more than this.
constexpr double kZoneMinRun = 0.001;
// ... and inside the avoid polygons when it runs inside one for more than this.
constexpr double kAvoidMinRun = 0.01;
// Overlaps below this in depth are planks touching, not overlapping.
constexpr double kTouchDepth = 0.0001;
// The fraction of area and volume from which planks collide.
constexpr double kCollisionShare = 0.1;
// A single piece outside the clip polygon that spans this share of the plank's
// length rejects the plank.
constexpr double kClipRejectShare = 0.9;
// A "duplicate_zoff" up to this is none.
constexpr double kDuplicateZoffMin = 0.00001;
// The stud clearance applies from this on, to lines within this of vertical.
constexpr double kStudMinDistMin = 0.0001;
constexpr double kVerticalSlope = 0.001;
constexpr double kStudRangeMargin = 0.001;
// The ID text and group of a plank are at most this long.
constexpr std::size_t kGroupTextSize = 128;

// The depth range of a plank's body along the layer normal.
void DepthRange(IFramePlankHandler* handler, const CFrameElemGeo& geo, double& lo, double& hi) {
  const CFramePlankBody body(handler);
  body.GetPlaneDistRange(geo.plane, lo, hi);
}

// The extent of a polygon's vertices along the unit direction (ux, uy).
double ExtentAlong(const CklgeoPoly& poly, double ux, double uy) {
  std::vector<Seg2D> segs;
  poly.GetEdgeSegments(segs, true, true, nullptr, nullptr, false);
  if (segs.empty()) return 0;
  double lo = 1e300, hi = -1e300;
  for (const Seg2D& s : segs) {
    for (const double t : {s.x1 * ux + s.y1 * uy, s.x2 * ux + s.y2 * uy}) {
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
  }
  return hi - lo;
}

std::string ParamText(IFramePlankHandler& handler, const char* name) {
  char buffer[kGroupTextSize] = {};
  handler.GetParams().GetStr(name, buffer, sizeof buffer);
  return buffer;
}

// The rectangle of a box as a finished polygon.
CklgeoPoly BoxPoly(const KlgeoBox& box) {
  CklgeoPoly p;
  p.SetRect(box.xMin, box.yMin, box.xMax, box.yMax);
  return p;
}

// v turned about the unit axis by angle (radians).
FrameVec Rotate(const FrameVec& v, const FrameVec& axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const FrameVec cross{axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x};
  const double dot = axis.x * v.x + axis.y * v.y + axis.z * v.z;
  return v * c + cross * s + axis * (dot * (1 - c));
}

// How far a joint's centre may lie outside the body of the plank whose end made it.
constexpr double kJointUnderEnd = 0.001;

// A generated plank that gives way to a forced one takes with it the mortises its
// tenons made in the planks it stood on (a stud's in the plates): the layer's joint
// rules ran before and tie no operation to them, so each joint to side of another
// listed plank whose middle lies within the plank's body goes. Left, they would be
// empty mortises where no stud stands.
void GiveWay(CFrameElemPlanks& planks, IFramePlankHandler& plank) {
  plank.MarkDeleted(false);
  const CFramePlankBody gone(&plank);
  const CFramePlankFrame& f = gone.frame;
  if (f.L <= 0) return;
  const auto under = [&](const FrameVec& p) {
    const FrameVec d = p - f.S;
    const double x = d.Dot(f.X), y = d.Dot(f.Y), z = d.Dot(f.Z);
    return x > -kJointUnderEnd && x < f.L + kJointUnderEnd && std::fabs(y) < f.W / 2 + kJointUnderEnd &&
           z > -kJointUnderEnd && z < f.H + kJointUnderEnd;
  };
  for (CFrameElemPlanks::CPlank& other : planks.Planks()) {
    IFramePlankHandler* handler = other.handler;
    if (handler == nullptr || handler == &plank || handler->DeleteState() != kDeleteNone) continue;
    // Read, not edited: only a plank that loses a mortise has its list written back.
    const CFrameMcList& list = handler->ReadMcList();
    if (list.Count() == 0) continue;
    const CFramePlankBody body(handler);
    for (std::size_t i = list.Count(); i-- > 0;) {
      const CFrameMcBase& mc = list.At(i);
      if (!mc.Is(McCode::TenonSide)) continue;
      const int face = SideToIndex(McInt(mc.par[9]));
      CklgeoPoly outline;
      if (face < 0 || face > 5 || !static_cast<const CFrameMcTenonSide&>(mc).GetOutline(body, face, outline)) continue;
      KlgeoBox box;
      outline.GetVertexBounds(box);
      const Vec3D middle = body.faces[face].PlaneToWorld((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
      if (under(middle)) handler->GetMcList().RemoveAt(i, true);
    }
  }
}

}  // namespace

CFramePlankBoxIndex::CFramePlankBoxIndex(double cell) : cell_(cell > 0 ? cell : kCell) {}

void CFramePlankBoxIndex::Reset() {
  records_.clear();
  cells_.clear();
}

void CFramePlankBoxIndex::Unlink(std::size_t position) {
  const Entry& e = records_[position];
  if (!e.boxed) return;
  for (long long i = Cell(e.box.xMin); i <= Cell(e.box.xMax); ++i)
    for (long long j = Cell(e.box.yMin); j <= Cell(e.box.yMax); ++j) {
      auto it = cells_.find(Key(i, j));
      if (it == cells_.end()) continue;
      std::vector<std::size_t>& v = it->second;
      v.erase(std::remove(v.begin(), v.end(), position), v.end());
      if (v.empty()) cells_.erase(it);
    }
}

void CFramePlankBoxIndex::Link(std::size_t position, CFrameElemPlanks::CPlank& record, const CFrameElemGeo& geo) {
  Entry& e = records_[position];
  e = Entry{};
  e.record = &record;
  if (record.handler == nullptr || !(record.hasOutline || record.UpdateFromBody(geo)) || !record.outline.IsFinished())
    return;
  e.x1 = record.x1, e.y1 = record.y1, e.x2 = record.x2, e.y2 = record.y2;
  record.outline.GetVertexBounds(e.box);
  e.boxed = true;
  for (long long i = Cell(e.box.xMin); i <= Cell(e.box.xMax); ++i)
    for (long long j = Cell(e.box.yMin); j <= Cell(e.box.yMax); ++j) cells_[Key(i, j)].push_back(position);
}

void CFramePlankBoxIndex::Sync(CFrameElemPlanks& planks, std::size_t count, const CFrameElemGeo& geo) {
  CFrameElemPlanks::CList& list = planks.Planks();
  count = std::min(count, list.size());
  // Keep the prefix whose records are unchanged; a record that moved is put anew.
  std::size_t keep = 0;
  for (; keep < records_.size() && keep < count && records_[keep].record == &list[keep]; ++keep) {
    const Entry& e = records_[keep];
    const CFrameElemPlanks::CPlank& r = list[keep];
    if (e.boxed == r.hasOutline && e.x1 == r.x1 && e.y1 == r.y1 && e.x2 == r.x2 && e.y2 == r.y2) continue;
    Unlink(keep);
    Link(keep, list[keep], geo);
  }
  for (std::size_t p = records_.size(); p > keep; --p) Unlink(p - 1);
  records_.resize(keep);
  for (std::size_t p = keep; p < count; ++p) {
    records_.emplace_back();
    Link(p, list[p], geo);
  }
}

std::vector<std::size_t> CFramePlankBoxIndex::Near(const KlgeoBox& box, double grow) const {
  std::vector<std::size_t> out;
  const double x0 = box.xMin - grow, x1 = box.xMax + grow, y0 = box.yMin - grow, y1 = box.yMax + grow;
  for (long long i = Cell(x0); i <= Cell(x1); ++i)
    for (long long j = Cell(y0); j <= Cell(y1); ++j) {
      const auto it = cells_.find(Key(i, j));
      if (it == cells_.end()) continue;
      for (const std::size_t p : it->second) {
        const KlgeoBox& b = records_[p].box;
        if (b.xMin > x1 || b.xMax < x0 || b.yMin > y1 || b.yMax < y0) continue;
        out.push_back(p);
      }
    }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

CFrameLayerPlanks::CFrameLayerPlanks(CFrameElem& layer)
    : layer_(layer), planks_(layer.Planks() != nullptr ? *layer.Planks() : layer.OpenPlanks(true, false)) {}

bool LineInPolys(double x1, double y1, double x2, double y2, const std::vector<CklgeoPoly>& polys, double minRun) {
  for (const CklgeoPoly& poly : polys) {
    if (!poly.IsFinished()) continue;
    std::vector<Seg2D> pieces;
    poly.ClipLine(x1, y1, x2, y2, pieces, false, true, true, 0);
    double run = 0;
    for (const Seg2D& s : pieces) run += std::hypot(s.x2 - s.x1, s.y2 - s.y1);
    if (run > minRun) return true;
  }
  return false;
}

bool CFrameLayerPlanks::DropLast() {
  CFrameElemPlanks::CList& list = planks_.Planks();
  if (list.empty()) return false;
  IFramePlankHandler* handler = list.back().handler;
  list.Remove(&list.back());
  if (handler == nullptr || !IsNullGuid(handler->Guid())) return false;
  layer_.Ctx().Container().Delete(handler);
  return true;
}

CFrameElemPlanks::CPlank* CFrameLayerPlanks::CreatePlank(double x1, double y1, double x2, double y2,
                                                         const std::string& group, int side, SPlankRequest& request) {
  request.discarded = false;
  request.colliding = nullptr;
  if (zones != nullptr && !LineInPolys(x1, y1, x2, y2, *zones, kZoneMinRun)) return nullptr;
  const double length = std::hypot(x2 - x1, y2 - y1);
  if (!request.keep && ElemPlankMiscSettings(layer_.Ctx()).minLength > length + kMinLengthSlack)
    return nullptr;

  const CFrameElemGeo& geo = layer_.GetElemCoordGeo();
  CFrameContainerBase& container = layer_.Ctx().Container();
  const Int16 story = layer_.Elem().header.floorInd;
  const Int32 hostLayer = layer_.Elem().header.layer;

  // The handler: made from the node, taken as it is, copied, or new.
  IFramePlankHandler* handler = nullptr;
  if (!request.materialNode.IsEmpty()) {
    std::unique_ptr<IFramePlankHandler> fresh = container.NewPlankOwned();
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(fresh.get());
    if (timber == nullptr) return nullptr;
    InitSegmentPlank(*timber, Seg2D{x1, y1, x2, y2}, request.materialNode, request.zOffset, side);
    handler = timber;
    container.Add(std::move(fresh));
  } else if (request.existing != nullptr) {
    handler = request.existing;
  } else {
    std::unique_ptr<CFramePlankHandlerPlank> made;
    if (auto* source = dynamic_cast<CFramePlankHandlerPlank*>(request.settingsPlank)) {
      made = source->Duplicate(0);
      made->GetMcList().Clear();
      if (request.material != nullptr) request.material->ApplyToPlank(*made);
    } else {
      std::unique_ptr<IFramePlankHandler> fresh = container.NewPlankOwned();
      made.reset(dynamic_cast<CFramePlankHandlerPlank*>(fresh.get()));
      if (made == nullptr) return nullptr;
      fresh.release();
      made->InitNewPlank(story, hostLayer, request.material.get());
    }
    made->ClearId();
    const FrameVec begin = geo.ToModel(x1, y1) + geo.normal * request.zOffset;
    const FrameVec end = geo.ToModel(x2, y2) + geo.normal * request.zOffset;
    FrameVec up = geo.normal;
    if (request.up != nullptr) up = FrameVec{request.up[0], request.up[1], request.up[2]};
    if (request.rotation != 0 && length > 0) {
      const FrameVec d = (end - begin) * (1 / length);
      up = Rotate(up, d, request.rotation);
    }
    made->SetBegEnd(begin, end, up, false);
    handler = made.get();
    container.Add(std::move(made));
  }

  CFrameElemPlanks::CList& list = planks_.Planks();
  CFrameElemPlanks::CPlank record;
  record.group = group;
  record.handler = handler;
  record.owner = &layer_;
  record.relation.type = kRelLayerPlank;
  record.relation.guid = handler->Guid();
  if (request.existing != nullptr) {
    for (const auto& [key, relation] : layer_.Relations().Relations())
      if (relation.type == kRelLayerPlank && relation.guid == handler->Guid()) record.relation = relation;
    double locked = 0;
    handler->GetParams().GetNum("iElemLocked", locked);
    record.lockMask = GetPlankLockMask(locked);
  }
  CFrameElemPlanks::CPlank& plank = list.push_back(std::move(record));
  handler->GetParams().SetStr("iElemGroup", group.c_str());
  if (markNew && request.existing == nullptr) handler->flags |= kPlankFlagNew;

  const auto reject = [&]() -> CFrameElemPlanks::CPlank* {
    if (request.keep) return &list.back();
    // A plank taken in leaves the list only: it is the caller's (a user's plank).
    if (request.existing != nullptr) {
      list.Remove(&list.back());
      return nullptr;
    }
    if (DropLast()) request.discarded = true;
    return nullptr;
  };
  if (!plank.UpdateFromBody(geo)) return reject();
  const double area = polyarea::Abs(plank.outline);

  // Stud clearance: the stud moves across, the plank with it.
  if (request.forcing == 0 && (handler->flags & kPlankFlagNoStudMinDist) == 0) {
    double a = plank.x1, b = plank.y1, c = plank.x2, d = plank.y2;
    if (KeepStudMinDist(a, b, c, d, plank.outline, &plank)) {
      const double dx = a - plank.x1, dy = b - plank.y1;
      MovePlankInPlane(geo.frame, *handler, dx, dy, 0);
      plank.x1 = a, plank.y1 = b, plank.x2 = c, plank.y2 = d;
    }
  }

  const double px = plank.x2 - plank.x1, py = plank.y2 - plank.y1;
  const double plankLength = std::hypot(px, py);

  // Clip: a plank lying mostly outside the clip polygon is not made.
  if (request.clip != nullptr && request.clip->IsFinished() && request.forcing < 2 && plankLength > 0) {
    CklgeoPolyResultList outside;
    Int16 error = 0;
    if (CklgeoPoly::Overlaps(plank.outline, *request.clip))
      CklgeoPoly::Difference(plank.outline, *request.clip, outside, error, nullptr, true);
    else
      outside.AppendCopy(plank.outline);
    if (outside.size() > 1) return reject();
    if (outside.size() == 1 &&
        ExtentAlong(outside[0], px / plankLength, py / plankLength) >= kClipRejectShare * plankLength)
      return reject();
  }

  // Collision with the planks listed before, in list order. A kept plank at forcing
  // 3 neither yields nor takes the place of another: nothing to look for.
  if (plankLength > 0 && area > 0 && !(request.keep && request.forcing == 3)) {
    double lo = 0, hi = 0;
    DepthRange(handler, geo, lo, hi);
    const double volume = area * (hi - lo);
    KlgeoBox box;
    plank.outline.GetVertexBounds(box);
    // Only planks whose boxes meet this one's can share area with it.
    index_.Sync(planks_, list.size() - 1, geo);
    for (const std::size_t i : index_.Near(box, 0)) {
      CFrameElemPlanks::CPlank& other = list[i];
      if (other.handler == nullptr || other.handler->DeleteState() != kDeleteNone || other.IsExternal()) continue;
      if (!other.hasOutline) continue;
      const double ox = other.x2 - other.x1, oy = other.y2 - other.y1;
      const double otherLength = std::hypot(ox, oy);
      if (otherLength <= 0 || std::fabs(px * ox + py * oy) / (plankLength * otherLength) <= kCosOneDegree) continue;
      const double shared = polyarea::Common(plank.outline, other.outline);
      if (shared < kCollisionShare * area) continue;
      double olo = 0, ohi = 0;
      DepthRange(other.handler, geo, olo, ohi);
      const double depth = std::min(hi, ohi) - std::max(lo, olo) - kTouchDepth;
      if (depth <= 0) continue;
      const double overlap = shared * depth;
      const double otherVolume = polyarea::Abs(other.outline) * (ohi - olo);
      if (overlap < kCollisionShare * volume && overlap < kCollisionShare * otherVolume) continue;
      const bool lockedOther = other.lockMask != 0 && !IsNullGuid(other.handler->Guid());
      if (lockedOther || request.forcing == 0) {
        request.colliding = &other;
        return reject();
      }
      if (overlap >= kCollisionShare * otherVolume && request.forcing != 3) GiveWay(planks_, *other.handler);
    }
  }

  // A kept plank: the relation flags of a copy, the group of the layer's planks,
  // the operations of its source.
  if (request.settingsPlank != nullptr) {
    for (const auto& [key, relation] : layer_.Relations().Relations())
      if (relation.type == kRelLayerPlank && relation.guid == request.settingsPlank->Guid())
        list.back().relation.flag2 = relation.flag2;
  }
  if (IsNullGuid(handler->Guid())) {
    AdoptGroupGuid();
    handler->Elem().header.groupGuid = groupGuid;
  }
  // The settings plank's operations name the copy by its GUID: it is created first.
  if (request.copyOperations && request.settingsPlank != nullptr && request.materialNode.IsEmpty() &&
      request.existing == nullptr && handler != request.settingsPlank) {
    handler->CopyOpsFrom(*request.settingsPlank);
    plank.relation.guid = handler->Guid();
  }
  return &plank;
}

CFrameElemPlanks::CPlank* CFrameLayerPlanks::CreateMaterialPlank(double x1, double y1, double x2, double y2,
                                                                 const XMLItem& node, double zOffset,
                                                                 const std::string& group, int side, int forcing,
                                                                 const std::vector<CklgeoPoly>* avoid,
                                                                 const CklgeoPoly* clip,
                                                                 CFrameElemPlanks::CPlank** colliding, int flags) {
  if (colliding != nullptr) *colliding = nullptr;
  if (avoid != nullptr && LineInPolys(x1, y1, x2, y2, *avoid, kAvoidMinRun)) return nullptr;
  double depth = 0;
  bool found = false;
  if (flags != 0) {
    const char* id = node.GetAttr("id");
    const CFrameMaterialRef material = id != nullptr ? Blocks().FindMaterial(id) : nullptr;
    found = material != nullptr;
    const double height = found && material->height != 0 ? material->height : node.GetAttrDouble("height", 0);
    const double thickness =
        found && material->thickness != 0 ? material->thickness : node.GetAttrDouble("thickness", 0);
    const char* rot = node.GetAttr("rotangle");
    depth = rot != nullptr && std::strcmp(rot, "90") == 0 ? thickness : height;
  }
  double layerThickness = 0;
  layer_.Params().GetNum("iThickness", layerThickness);
  const double given = zOffset;
  if ((flags & kMaterialPlankFarFace) != 0) zOffset = layerThickness - depth;

  SPlankRequest request;
  request.materialNode = node;
  request.zOffset = zOffset;
  request.forcing = forcing;
  request.clip = clip;
  CFrameElemPlanks::CPlank* first = CreatePlank(x1, y1, x2, y2, group, side, request);

  const double duplicate = node.GetAttrDouble("duplicate_zoff", 0);
  SPlankRequest second;
  second.materialNode = node;
  second.forcing = forcing;
  second.clip = clip;
  bool again = false;
  if (node.GetAttr("duplicate_zoff") != nullptr && std::fabs(duplicate) > kDuplicateZoffMin) {
    second.zOffset = given + duplicate;
    again = true;
  } else if ((flags & kMaterialPlankBothFaces) != 0 && found &&
             layerThickness - 2 * depth - given > -kDuplicateZoffMin) {
    second.zOffset = layerThickness - depth;
    again = true;
  }
  if (again) CreatePlank(x1, y1, x2, y2, group, side, second);
  if (colliding != nullptr) *colliding = request.colliding;
  return first;
}

CFrameElemPlanks::CPlank* CFrameLayerPlanks::AddExistingPlank(IFramePlankHandler& handler, bool keep,
                                                              bool generated, int forcing) {
  for (const CFrameElemPlanks::CPlank& plank : planks_.Planks()) {
    if (plank.handler != &handler) continue;
    layer_.Ctx().LogF(nullptr,
                      "Plank ID=%s was already in the plank list - skipped. Probably the element type is not "
                      "available in the data-folder.",
                      handler.GetId().c_str());
    return nullptr;
  }
  if (dynamic_cast<CFramePlankHandlerPlank*>(&handler) == nullptr) return nullptr;
  const std::string group = ParamText(handler, "iElemGroup");
  CFramePlankFrame bottom;
  handler.GetBottomLine3D(bottom);
  const CFrameElemGeo& geo = layer_.GetElemCoordGeo();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  geo.frame.WorldToPlane(bottom.S, &x1, &y1);
  geo.frame.WorldToPlane(bottom.E, &x2, &y2);
  SPlankRequest request;
  request.existing = &handler;
  request.keep = keep;
  request.forcing = forcing;
  CFrameElemPlanks::CPlank* plank = CreatePlank(x1, y1, x2, y2, group, 0, request);
  if (plank == nullptr && !request.discarded && generated) handler.MarkDeleted(false);
  return plank;
}

double CFrameLayerPlanks::GetStudMinDist() {
  if (studMinDistRead_) return studMinDist_;
  studMinDistRead_ = true;
  const CFrameElemTypeLayer def = layer_.GetLayerDef();
  const XMLItem& node = def.DefiningNode();
  const char* value = node.IsEmpty() ? nullptr : node.GetAttr("studmindist");
  if (value == nullptr && node.IsEmpty() && !layer_.typeNode.IsEmpty()) value = layer_.typeNode.GetAttr("studmindist");
  studMinDist_ = value != nullptr ? std::atof(value) : 0;
  if (!std::isfinite(studMinDist_)) studMinDist_ = 0;
  return studMinDist_;
}

bool CFrameLayerPlanks::KeepStudMinDist(double& x1, double& y1, double& x2, double& y2, CklgeoPoly& outline,
                                        const CFrameElemPlanks::CPlank* self) {
  const double clearance = GetStudMinDist();
  if (clearance < kStudMinDistMin) return false;
  const double length = std::hypot(x2 - x1, y2 - y1);
  if (length <= 0 || std::fabs(x2 - x1) / length > kVerticalSlope) return false;
  KlgeoBox box;
  outline.GetVertexBounds(box);
  double shift = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // The stud's footprint is its box (a vertical stud's outline is a rectangle),
    // grown by the clearance.
    const double sx0 = box.xMin + shift, sx1 = box.xMax + shift;
    const double gx0 = sx0 - clearance, gx1 = sx1 + clearance;
    const double gy0 = box.yMin - clearance, gy1 = box.yMax + clearance;
    const CFrameElemPlanks::CPlank* conflict = nullptr;
    double ox0 = 0, ox1 = 0;
    const std::size_t self_at = planks_.Planks().IndexOf(self);
    index_.Sync(planks_, self_at < planks_.Planks().size() ? self_at : planks_.Planks().size(),
                layer_.GetElemCoordGeo());
    KlgeoBox grown{gx0, gy0, gx1, gy1};
    // Planks listed after the stud (when it is not the last) have no index entry yet.
    std::vector<std::size_t> near = index_.Near(grown, 0);
    for (std::size_t p = index_.Size(); p < planks_.Planks().size(); ++p) near.push_back(p);
    for (const std::size_t at : near) {
      const CFrameElemPlanks::CPlank& other = planks_.Planks()[at];
      if (&other == self || !other.hasOutline || other.handler == nullptr) continue;
      if (other.handler->DeleteState() != kDeleteNone || other.IsExternal()) continue;
      const double ol = std::hypot(other.x2 - other.x1, other.y2 - other.y1);
      if (ol <= 0 || std::fabs(other.y2 - other.y1) / ol <= kCosOneDegree) continue;
      KlgeoBox ob;
      other.outline.GetVertexBounds(ob);
      const double overlapX = std::min(gx1, ob.xMax) - std::max(gx0, ob.xMin);
      const double overlapY = std::min(gy1, ob.yMax) - std::max(gy0, ob.yMin);
      if (overlapX <= kStudRangeMargin || overlapY <= kStudRangeMargin) continue;
      // A stud within the other's range across is the collision's business.
      if (sx0 >= ob.xMin - kStudRangeMargin && sx1 <= ob.xMax + kStudRangeMargin) continue;
      conflict = &other;
      ox0 = ob.xMin, ox1 = ob.xMax;
      break;
    }
    if (conflict == nullptr) break;
    if (pass == 1) return false;
    // Away from the other plank by the width of the overlap.
    const double overlap = std::min(gx1, ox1) - std::max(gx0, ox0);
    const double otherMiddle = (ox0 + ox1) / 2, studMiddle = (sx0 + sx1) / 2;
    shift += otherMiddle > studMiddle ? -overlap : overlap;
  }
  if (shift == 0) return false;
  x1 += shift, x2 += shift;
  box.xMin += shift, box.xMax += shift;
  // Moved as a rigid body: the outline shifted by the same offset.
  std::vector<Seg2D> segs;
  outline.GetEdgeSegments(segs, true, true, nullptr, nullptr, false);
  CklgeoPoly moved;
  for (const Seg2D& s : segs) moved.AddPoint(s.x1 + shift, s.y1);
  moved.CloseContour();
  if (moved.Finish()) outline = std::move(moved);
  else outline = BoxPoly(box);
  return true;
}

void CFrameLayerPlanks::AdoptGroupGuid() {
  if (!IsNullGuid(groupGuid)) return;
  CFrameElemPlanks::CList& list = planks_.Planks();
  // The records before groupScanned_ gave no group when looked at; planks made
  // since take their group from groupGuid, so only records added later are new
  // candidates, unless a removal shifted the list (its last scanned record moved).
  if (groupScanned_ > list.size() || (groupScanned_ > 0 && &list[groupScanned_ - 1] != groupScannedLast_))
    groupScanned_ = 0;
  for (std::size_t i = groupScanned_; i < list.size(); ++i) {
    const CFrameElemPlanks::CPlank& plank = list[i];
    if (plank.handler == nullptr || IsNullGuid(plank.handler->Guid()) || plank.IsExternal()) continue;
    const API_Guid& group = plank.handler->Elem().header.groupGuid;
    if (IsNullGuid(group)) continue;
    groupGuid = group;
    return;
  }
  groupScanned_ = list.size();
  groupScannedLast_ = groupScanned_ > 0 ? &list[groupScanned_ - 1] : nullptr;
}

void CFrameLayerPlanks::Refresh(bool recalculate) {
  CFrameElemPlanks::CList& list = planks_.Planks();
  list.RemoveIf([](const CFrameElemPlanks::CPlank& p) {
    return p.handler == nullptr || p.handler->DeleteState() != kDeleteNone;
  });
  if (!recalculate) return;
  index_.Reset();
  const CFrameElemGeo& geo = layer_.GetElemCoordGeo();
  for (CFrameElemPlanks::CPlank& plank : list) plank.UpdateFromBody(geo);
}

CFrameEdgeListsWatch::CFrameEdgeListsWatch(CFrameElemPlanks& planks, SEdgeList& outer, SEdgeHoleLists& holes)
    : planks_(planks), outer_(outer), holes_(holes) {
  planks_.Watch(this);
}

CFrameEdgeListsWatch::~CFrameEdgeListsWatch() { planks_.Unwatch(this); }

void CFrameEdgeListsWatch::ForgetPlank(const CFrameElemPlanks::CPlank& record) {
  for (SEdge& edge : outer_)
    if (edge.plank == &record) edge.plank = nullptr;
  for (SEdgeList& list : holes_)
    for (SEdge& edge : list)
      if (edge.plank == &record) edge.plank = nullptr;
}

namespace {

// The drawing copies (relations 1002, followed on) of a plank that belong to the
// layer: their element's relation 2002 names it.
void CollectLayerCopies(IFramePlankHandler& plank, const API_Guid& layer, kl::GuidSet& out) {
  CFrameRelation self;
  self.type = kRelLayerPlank;
  self.guid = plank.Guid();
  CFrameRelationSet tree;
  std::vector<Int32> stop{kRelProjCopy, kRelDrawingCopyLink};
  for (Int32 t = kRelDrawingItemFirst; t <= kRelDrawingItemLast; ++t) stop.push_back(t);
  CollectRelationTree(plank.GetRelations(), self, false, tree, &layer, stop);
  for (const auto& [key, relation] : tree.Relations())
    if (relation.type == kRelDrawingCopy) out.insert(relation.guid);
}

bool LineInZones(CFrameElem& layer, CFrameElemPlanks::CPlank& plank, const std::vector<CklgeoPoly>* zones) {
  if (zones == nullptr) return true;
  if (!plank.hasOutline) plank.UpdateFromBody(layer.GetElemCoordGeo());
  return LineInPolys(plank.x1, plank.y1, plank.x2, plank.y2, *zones, kZoneMinRun);
}

}  // namespace

std::vector<API_Guid> ClearForUpdate(CFrameElem& layer, const std::vector<CklgeoPoly>* zones,
                                     IFrameElemPlankMap* plankMap) {
  std::vector<API_Guid> deleted;
  CFrameElemPlanks* planks = layer.Planks();
  if (planks == nullptr) return deleted;
  CFrameRelation owner;
  owner.type = kRelMemberOf;
  owner.guid = layer.GetGuid();
  std::vector<IFramePlankHandler*> going;
  kl::GuidSet dependents;  // elements that go with the planks (drawing copies, projections)
  kl::GuidSet zonePlanks;  // the planks that go, for the operations of their partners
  for (CFrameElemPlanks::CPlank& plank : planks->Planks()) {
    if (plank.handler == nullptr || plank.handler->DeleteState() != kDeleteNone) continue;
    if (plank.relation.type != kRelLayerPlank || layer.Relations().Count(plank.relation) == 0) continue;
    if (!LineInZones(layer, plank, zones)) continue;
    // Attached from another layer: it stays, the copies this layer made of it go.
    if ((plank.relation.flag2 & 0x1) != 0) {
      CollectLayerCopies(*plank.handler, layer.GetGuid(), dependents);
      continue;
    }
    if (plank.IsExternal() || plank.lockMask != 0) continue;
    // Only the owner deletes: another layer's plank listed here, or the source's
    // plank a copy still lists, has its relation 1003 elsewhere; its drawings follow it.
    if (plank.handler->GetRelations().Find(owner) == nullptr) {
      plank.handler->PrepareProjUpdate(nullptr, false);
      continue;
    }
    zonePlanks.insert(plank.handler->Guid());
    CollectRelated(*plank.handler, dependents);
    going.push_back(plank.handler);
  }
  kl::GuidSet removed = dependents;
  for (IFramePlankHandler* handler : going) removed.insert(handler->Guid());
  if (plankMap != nullptr && !removed.empty()) plankMap->EraseGuids(removed);

  // The records leave the plank lists of every layer of the element before the
  // elements go.
  const auto gone = [&](const CFrameElemPlanks::CPlank& p) {
    return p.handler != nullptr && (std::find(going.begin(), going.end(), p.handler) != going.end() ||
                                    dependents.count(p.handler->Guid()) != 0);
  };
  std::vector<CFrameElem*> layers{&layer};
  if (layer.owner != nullptr)
    for (auto& other : layer.owner->layers)
      if (other.get() != &layer) layers.push_back(other.get());
  for (CFrameElem* each : layers)
    if (each->Planks() != nullptr) each->Planks()->Planks().RemoveIf(gone);

  CFrameOpEnv& env = layer.Ctx().Scope();
  for (IFramePlankHandler* handler : going) {
    deleted.push_back(handler->Guid());
    handler->MarkDeleted(false);
  }
  for (const API_Guid& guid : dependents) {
    if (CFrameElemBase* handler = env.GetContainer().Find(guid)) handler->MarkDeleted(false);
    env.DeleteElem(guid);
  }
  if (!zonePlanks.empty()) UpdateDependentOps(zonePlanks, nullptr);
  for (IFramePlankHandler* handler : going) layer.Relations().RemoveGuid(handler->Guid());
  for (const API_Guid& guid : dependents) layer.Relations().RemoveGuid(guid);
  return deleted;
}

std::size_t DropLayerDrawingCopies(CFrameElem& layer) {
  CFrameOpEnv& env = layer.Ctx().Scope();
  std::vector<IFramePlankHandler*> handlers;
  if (CFrameElemPlanks* planks = layer.Planks())
    for (const CFrameElemPlanks::CPlank& plank : planks->Planks())
      if (plank.handler != nullptr && plank.handler->DeleteState() == kDeleteNone) handlers.push_back(plank.handler);
  for (const API_Guid& board : layer.Boards())
    if (CFrameElemBase* handler = layer.Ctx().GetElem(board, kElemKindBoard))
      if (IFramePlankHandler* p = handler->ToPlank()) handlers.push_back(p);
  std::size_t dropped = 0;
  for (IFramePlankHandler* handler : handlers) {
    kl::GuidSet copies;
    CollectLayerCopies(*handler, layer.GetGuid(), copies);
    for (const API_Guid& copy : copies) {
      if (CFrameElemBase* open = env.GetContainer().Find(copy)) open->MarkDeleted(false);
      env.DeleteElem(copy);
      handler->GetRelations().RemoveGuid(copy);
      ++dropped;
    }
  }
  return dropped;
}
