// The element relation map and the relations of one element (see
// Elements/ElemRelationMap.hpp).
#include "Elements/ElemRelationMap.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "Elements/ElemParent.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlgeoSpace/Acad3DCollision.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {

// How far inside both ends the middle of a contact must lie to count as a junction.
constexpr double kInsideEnds = 0.001;

bool GuidBefore(const API_Guid& a, const API_Guid& b) { return kl::GuidLess()(a, b); }
// Two GUIDs count as equal when neither sorts before the other, so equality here agrees with the
// order used for sorting and for choosing keys.
bool SameGuid(const API_Guid& a, const API_Guid& b) { return !GuidBefore(a, b) && !GuidBefore(b, a); }

double LayerThickness(CFrameElem& layer) {
  double t = 0;
  // A missing, non-finite or negative thickness becomes 0, so such a layer is treated as a flat
  // sheet and later sums stay finite.
  if (!layer.Params().GetNum("iThickness", t) || !std::isfinite(t) || t < 0) t = 0;
  return t;
}

// Centre, axes and half sizes of a box.
struct Obb {
  // The axes must be unit vectors, and e[i] belongs to u[i]: length with X, width with Y, height
  // with Z. ElemBoxesTouch pairs them by index.
  FrameVec c;
  FrameVec u[3];
  double e[3];
};

Obb ToObb(const CFrameElemBox& box) {
  const CFramePlankFrame& f = box.frame;
  return {box.Centre(), {f.X, f.Y, f.Z}, {f.L / 2, f.W / 2, f.H / 2}};
}

}  // namespace

// S lies at the start of the box, at the bottom and in the middle of its width, so only X and Z
// need a half step to reach the centre.
FrameVec CFrameElemBox::Centre() const { return frame.S + frame.X * (frame.L / 2) + frame.Z * (frame.H / 2); }

void CFrameElemBox::Corners(FrameVec out[8]) const {
  const CFramePlankFrame& f = frame;
  // Corners 0 to 3 lie at the start and 4 to 7 at the far end. The far end comes from L, not from
  // E.
  for (int end = 0; end < 2; ++end) {
    const FrameVec p = f.S + f.X * (end == 0 ? 0.0 : f.L);
    for (int n = 0; n < 4; ++n) f.CornerPoint(p, n, out[end * 4 + n]);
  }
}

// Gives the box aligned with the world axes around all eight corners, then grown by margin on
// every side. For a rotated frame this is larger than the box itself, so it suits only a first,
// coarse search.
void CFrameElemBox::Bounds(double margin, double lo[3], double hi[3]) const {
  FrameVec c[8];
  Corners(c);
  for (int i = 0; i < 3; ++i) {
    lo[i] = 1e300;
    hi[i] = -1e300;
  }
  for (const FrameVec& p : c) {
    const double v[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], v[i]);
      hi[i] = std::max(hi[i], v[i]);
    }
  }
  for (int i = 0; i < 3; ++i) {
    lo[i] -= margin;
    hi[i] += margin;
  }
}

// Two convex boxes are apart exactly when some axis shows a gap between their projections. Here a
// gap only counts when it exceeds the tolerance: with half sizes 1 and 1 and centres 2.05 apart, a
// tolerance of 0.1 still gives a touch, since 2.05 is not above 2.1.
bool ElemBoxesTouch(const CFrameElemBox& boxA, const CFrameElemBox& boxB, double tolerance) {
  // Separating axes: the three axes of each box and their nine cross products.
  const Obb a = ToObb(boxA), b = ToObb(boxB);
  const FrameVec d = b.c - a.c;
  auto separated = [&](const FrameVec& axis) {
    const double len = axis.Length();
    if (len < 1e-9) return false;  // parallel edges: covered by the face axes
    // Cross products of unit vectors are shorter than 1 unless the edges are perpendicular;
    // without scaling to unit length the tolerance would not be a true distance.
    const FrameVec l = axis * (1 / len);
    double ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += a.e[i] * std::fabs(a.u[i].Dot(l));
      rb += b.e[i] * std::fabs(b.u[i].Dot(l));
    }
    return std::fabs(d.Dot(l)) > ra + rb + tolerance;
  };
  for (int i = 0; i < 3; ++i)
    if (separated(a.u[i]) || separated(b.u[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separated(a.u[i].Cross(b.u[j]))) return false;
  return true;
}

// Fits a frame around the bounding rectangle of the layer's outline, so the outline's actual shape
// is not kept. Returns false for empty geometry or a rectangle without length or height; zero
// thickness is accepted. In the latter failure the frame has already been overwritten.
bool GetElemFrame(CFrameElem& layer, CFramePlankFrame& frame) {
  const CFrameElemGeo& geo = layer.ModelGeo();
  if (geo.Empty()) return false;
  const KlgeoBox box = geo.Bounds();
  const double t = LayerThickness(layer);
  frame = CFramePlankFrame{};
  frame.X = geo.xAxis;
  frame.Z = geo.yAxis;
  frame.Y = frame.Z.Cross(frame.X);
  frame.L = box.xMax - box.xMin;
  frame.H = box.yMax - box.yMin;
  frame.W = t;
  // The outline lies on one face of the layer and the thickness runs along the normal, so half of
  // it moves S to the middle of the width, where Centre and CalcRelationSide expect it.
  frame.S = geo.ToModel(box.xMin, box.yMin) + geo.normal * (t / 2);
  frame.E = frame.S + frame.X * frame.L;
  return frame.L > 0 && frame.H > 0;
}

bool GetElemBody(CFrameElem& layer, CFramePlankBody& body) {
  CFramePlankFrame frame;
  if (!GetElemFrame(layer, frame)) return false;
  body = CFramePlankBody(frame);
  return true;
}

// Summarises an opened element for the map: a key, its type texts and the two outer planes around
// all its layers, measured along the master layer's normal. Fails without a master layer that has
// geometry.
bool GetMapElement(CFrameElemParent& element, CFrameElemMapElement& out) {
  CFrameElem* master = element.GetMasterElem();
  if (master == nullptr || master->ModelGeo().Empty()) return false;
  out = CFrameElemMapElement{};
  bool haveKey = false;
  const FrameVec n = master->ModelGeo().normal;
  const FrameVec o = master->ModelGeo().origin;
  double lo = 0, hi = 0;
  bool first = true;
  for (auto& layer : element.layers) {
    const API_Guid& g = layer->GetGuid();
    // The key is the smallest non-null layer GUID, so it does not depend on the order of the
    // layers. If no layer has a GUID yet, the key stays at its default.
    if (!GS::Guid(g).IsNull() && (!haveKey || GuidBefore(g, out.key))) {
      out.key = g;
      haveKey = true;
    }
    const CFrameElemGeo& geo = layer->ModelGeo();
    if (geo.Empty()) continue;
    const double d0 = n.Dot(geo.origin - o);
    // Each layer spans from its outline plane to that plane plus its thickness along its own
    // normal. A layer facing against the master has d1 below d0, which is why both values go into
    // both the minimum and the maximum.
    const double d1 = n.Dot(geo.origin + geo.normal * LayerThickness(*layer) - o);
    if (first) lo = hi = d0;
    first = false;
    lo = std::min({lo, d0, d1});
    hi = std::max({hi, d0, d1});
  }
  const auto kept = [](const std::string& text) {
    return text.substr(0, Utf8CutLength(text, kMapElementTextMax));
  };
  out.typeId = kept(master->GetElemTypeId());
  out.typeName = element.typeId;
  out.layerType = kept(master->Data().settings.layerType);
  const FrameVec pLo = o + n * lo, pHi = o + n * hi;
  // Both planes face outwards, so a point inside the element has no positive signed distance to
  // either. The within-faces test in CalcRelationSide depends on this.
  out.faces[0] = {-n.x, -n.y, -n.z, n.Dot(pLo)};
  out.faces[1] = {n.x, n.y, n.z, -n.Dot(pHi)};
  out.thickness = hi - lo;
  return true;
}

// Widens a layer's frame across Y to the full thickness of its element, leaving its length and
// height alone. With element faces at -100 and 50 along the normal, a layer centred at 6 and Y
// opposite to the normal, t is 106 and -44; S moves 31 along Y to -25 and W becomes 150.
bool ToElementBox(CFramePlankFrame& frame, const CFrameElemMapElement& element) {
  double t[2];
  for (int i = 0; i < 2; ++i) {
    const PlaneEq& f = element.faces[i];
    const double across = f.Normal().Dot(frame.Y);
    // A face that runs along Y is never met by a line in that direction, and the division below
    // would blow up. The frame is still unchanged at this point.
    if (std::fabs(across) < 1e-9) return false;
    t[i] = -f.SignedDistance(frame.S) / across;
  }
  frame.S = frame.S + frame.Y * ((t[0] + t[1]) / 2);
  frame.E = frame.S + frame.X * frame.L;
  frame.W = std::fabs(t[1] - t[0]);
  return true;
}

// --- the map ------------------------------------------------------------------------

CFrameElemRelationMap::CFrameElemRelationMap()
    : world_(std::make_unique<CklgeoAcad3DCollision>(CklgeoAcad3DCollision::kDefaultGap)) {}

// The world frees its boxes with itself (removing them one by one would cost the
// square of their number).
CFrameElemRelationMap::~CFrameElemRelationMap() = default;

void CFrameElemRelationMap::Build(const CFrameCmdContext& ctx) {
  const kl::CElemListHolder& all = ctx.Scope().Caches().AllObjects();
  kl::GuidSet done;
  for (std::size_t i = 0; i < all.Count(); ++i) {
    const kl::CElemListHolder::CElem* entry = all.GetItem(i);
    if (entry == nullptr || !ctx.Services().Kinds().IsLibPartOf(entry->libInd, FramePart::Element)) continue;
    // Opening one layer brings in its whole element, and the layers are all marked as done below,
    // so an element with three layers is opened and added once rather than three times.
    if (kl::GuidSetContains(done, entry->guid)) continue;
    CFrameElemParent element;
    try {
      if (!element.Open(ctx, entry->guid, true)) continue;
    } catch (const kl::CAcadException& e) {
      // The host failing (out of memory, a general error) is no layer that does not
      // read: a map without the element would answer wrongly, so the command fails.
      if (e.errorCode == APIERR_MEMFULL || e.errorCode == APIERR_GENERAL) throw;
      continue;
    } catch (const std::exception&) {
      continue;  // a layer that does not read has no place in the map
    }
    for (auto& layer : element.layers) kl::InsertGuid(done, layer->GetGuid());
    AddElement(element);
  }
}

void CFrameElemRelationMap::AddItem(const API_Guid& guid, const CFrameElemBox& box,
                                    std::shared_ptr<const CFrameElemMapElement> element) {
  // An earlier entry for the same GUID must go first, or its old box would stay in the collision
  // world without an item that could remove it.
  Remove(guid);
  CFrameElemMapItem& item = items_[guid];
  item.guid = guid;
  item.box = box;
  item.element = std::move(element);
  double lo[3], hi[3];
  box.Bounds(0, lo, hi);
  // The world keeps the item's address and hands it back in CollectContact, so the entry must not
  // move or be erased while its box is in the world. Only the axis-aligned bounds go in;
  // Candidates does the exact test afterwards.
  item.object = world_->AddBox({lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]}, &item);
}

// All layers of the element share one summary object, which Refresh also uses to tell which items
// belong together. Layers without a GUID or a usable frame are left out, so true does not mean
// that a particular layer was added.
bool CFrameElemRelationMap::AddElement(CFrameElemParent& element) {
  auto data = std::make_shared<CFrameElemMapElement>();
  if (!GetMapElement(element, *data)) return false;
  std::shared_ptr<const CFrameElemMapElement> shared = data;
  for (auto& layer : element.layers) {
    CFrameElemBox box;
    if (GS::Guid(layer->GetGuid()).IsNull() || !GetElemFrame(*layer, box.frame)) continue;
    if (!ToElementBox(box.frame, *data)) continue;
    AddItem(layer->GetGuid(), box, shared);
  }
  return true;
}

bool CFrameElemRelationMap::AddLayerObject(const CFrameCmdContext& ctx, const API_Guid& layer) {
  CFrameElemParent element;
  try {
    if (!element.Open(ctx, layer, true)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // AddElement can succeed while skipping this very layer, hence the lookup.
  return AddElement(element) && Find(layer) != nullptr;
}

void CFrameElemRelationMap::Remove(const API_Guid& layer) {
  auto it = items_.find(layer);
  if (it == items_.end()) return;
  // The box leaves the world before the item is erased, because the world still refers to the item
  // by address.
  if (it->second.object != nullptr) world_->RemoveObject(it->second.object);
  items_.erase(it);
}

void CFrameElemRelationMap::Refresh(const CFrameCmdContext& ctx) {
  if (stale_.empty()) return;
  // The set is taken over before any work, so the loop runs on its own copy while the map changes.
  const kl::GuidSet stale = std::move(stale_);
  stale_.clear();
  for (const API_Guid& guid : stale) {
    // The element's layers may have changed: its old items go with it.
    if (const CFrameElemMapItem* item = Find(guid)) {
      const CFrameElemMapElement* element = item->element.get();
      std::vector<API_Guid> drop;
      // GUIDs are copied out first, since Remove erases from items_ and would disturb this loop.
      // The element pointer serves only for comparison and is not followed once the items are
      // gone.
      for (const auto& [g, other] : items_)
        if (other.element.get() == element) drop.push_back(g);
      for (const API_Guid& g : drop) Remove(g);
    }
    AddLayerObject(ctx, guid);
  }
}

const CFrameElemMapItem* CFrameElemRelationMap::Find(const API_Guid& layer) const {
  auto it = items_.find(layer);
  return it == items_.end() ? nullptr : &it->second;
}

namespace {
int CollectContact(void* user, void*, void* data) {
  // Both casts must match what was passed in: the item address given to AddBox and the vector
  // given to ContactTest. The compiler cannot check this through void pointers.
  static_cast<std::vector<const CFrameElemMapItem*>*>(data)->push_back(static_cast<const CFrameElemMapItem*>(user));
  return 0;
}
}  // namespace

void CFrameElemRelationMap::Candidates(const CFrameElemBox& box, double tolerance,
                                       std::vector<const CFrameElemMapItem*>& out) const {
  out.clear();
  // The world reports boxes that interpenetrate by its gap; grown by the tolerance
  // and twice the gap, the query also meets the boxes that only touch.
  double lo[3], hi[3];
  box.Bounds(tolerance + 2 * world_->Gap() + 1e-6, lo, hi);
  world_->ContactTest({lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]}, &CollectContact, &out);
  // Sorting by GUID makes the result independent of the order in which the world reports contacts,
  // and brings repeated reports of one item together so that unique can drop them.
  std::sort(out.begin(), out.end(), [](const CFrameElemMapItem* a, const CFrameElemMapItem* b) {
    return GuidBefore(a->guid, b->guid);
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  out.erase(std::remove_if(out.begin(), out.end(),
                           [&](const CFrameElemMapItem* item) { return !ElemBoxesTouch(box, item->box, tolerance); }),
            out.end());
}

CFrameElemRelationMap& GetElemRelationMap(const CFrameCmdContext& ctx) {
  CFrameElemOpEnvData& data = ctx.Scope().GetElemOpEnvData();
  if (data.relationMap == nullptr) {
    auto map = std::make_shared<CFrameElemRelationMap>();
    map->Build(ctx);
    // The map is stored only after Build has finished; if Build throws, nothing half filled
    // remains and the next call starts over.
    data.relationMap = std::move(map);
  }
  return *data.relationMap;
}

void NoteElemLayerChanged(const CFrameCmdContext& ctx, const API_Guid& layer) {
  CFrameElemOpEnvData* data = ctx.Scope().Caches().ElemOpDataIfMade();
  // Without a map there is nothing to mark, as a map built later reads the elements afresh. The
  // marking itself is cheap; the re-reading waits for Refresh.
  if (data != nullptr && data->relationMap != nullptr) data->relationMap->MarkStale(layer);
}

// --- relations ----------------------------------------------------------------------

void CalcRelationSide(const CFramePlankFrame& frame, const CFrameElemBox& farBox, const PlaneEq farFaces[2],
                      double tolerance, CFrameElemRelationSide& side) {
  FrameVec corners[8];
  farBox.Corners(corners);
  side.x1 = side.x1off = 1e300;
  side.x2 = side.x2off = -1e300;
  for (const FrameVec& c : corners) {
    const double along = (c - frame.S).Dot(frame.X);
    // Depth is counted from the +Y face of the frame: 0 there, W/2 at the middle and W at the
    // opposite face.
    const double depth = frame.W / 2 - (c - frame.S).Dot(frame.Y);
    side.x1 = std::min(side.x1, along);
    side.x2 = std::max(side.x2, along);
    side.x1off = std::min(side.x1off, depth);
    side.x2off = std::max(side.x2off, depth);
  }
  side.middle = (side.x1 + side.x2) / 2;
  auto withinFaces = [&](const FrameVec& p) {
    return farFaces[0].SignedDistance(p) < tolerance && farFaces[1].SignedDistance(p) < tolerance;
  };
  // The start is tested first, so it wins if both ends lie between the far faces. With L = 3, a
  // far element covering 1.0 to 1.2 along X has its middle at 1.1 and gives 3; one whose faces
  // enclose the start gives 1. A type of 0 means no junction.
  if (withinFaces(frame.S))
    side.relType = 1;
  else if (withinFaces(frame.S + frame.X * frame.L))
    side.relType = 2;
  else if (side.middle > kInsideEnds && side.middle < frame.L - kInsideEnds)
    side.relType = 3;
  else
    side.relType = 0;
  // Rounding can push the product of two unit vectors slightly past 1, for which acos returns no
  // number. The angle lies between 0 and pi and turns negative when the far centre is on the -Y
  // side of S.
  const double cosine = std::clamp(frame.X.Dot(farBox.frame.X), -1.0, 1.0);
  side.angle = std::acos(cosine);
  if ((farBox.Centre() - frame.S).Dot(frame.Y) < 0) side.angle = -side.angle;
}

std::size_t CollectElemRelations(const CFrameElemRelationMap& map, const API_Guid& layerGuid,
                                 const CFramePlankFrame& layerFrame, const CFrameElemMapElement& element,
                                 const std::string& ownTypeId, std::vector<CFrameElemRelation>& out, bool sortMerge,
                                 double tolerance) {
  out.clear();
  // The layer's box lengthened at both ends, so that an element meeting it at a
  // corner from beyond its end is found.
  CFrameElemBox reach;
  reach.frame = layerFrame;
  // With an element thickness of 0.2, a layer running from 0 to 3 is searched from -0.201 to
  // 3.201. Only the search uses this reach; the relation is measured with the true frame.
  const double extension = 0.001 + element.thickness;
  reach.frame.S = layerFrame.S - layerFrame.X * extension;
  reach.frame.L = layerFrame.L + 2 * extension;
  reach.frame.E = reach.frame.S + reach.frame.X * reach.frame.L;
  CFrameElemBox own;
  own.frame = layerFrame;

  std::vector<const CFrameElemMapItem*> candidates;
  map.Candidates(reach, kElemTouchTolerance, candidates);
  for (const CFrameElemMapItem* item : candidates) {
    const CFramePlankFrame& far = item->box.frame;
    // Only layers whose height axes agree within one degree are related; one standing upside down
    // is dropped as well.
    if (far.Z.Dot(layerFrame.Z) < kCosOneDegree) continue;
    if (SameGuid(item->guid, layerGuid)) continue;
    if (item->element == nullptr || SameGuid(item->element->key, element.key)) continue;
    // Runs that are parallel within one degree, in the same or the opposite direction, form no
    // junction here.
    if (std::fabs(far.X.Dot(layerFrame.X)) > kCosOneDegree) continue;
    CFrameElemRelation relation;
    CalcRelationSide(layerFrame, item->box, item->element->faces, tolerance, relation.self);
    if (relation.self.relType == 0) continue;
    relation.self.guid = item->guid;
    relation.self.key = item->element->key;
    relation.self.typeId = item->element->typeId;
    // The same contact seen from the neighbour, with the roles of the two frames and face pairs
    // swapped. Only the type on the layer's own side decides whether the pair is kept.
    CalcRelationSide(far, own, element.faces, tolerance, relation.other);
    relation.other.guid = layerGuid;
    relation.other.key = element.key;
    out.push_back(std::move(relation));
  }
  if (sortMerge && !out.empty()) {
    auto ownType = [&](const CFrameElemRelation& r) { return r.self.typeId == ownTypeId; };
    std::sort(out.begin(), out.end(), [&](const CFrameElemRelation& a, const CFrameElemRelation& b) {
      // Sorting by key first puts all pairs of one neighbour next to each other, which the merge
      // below needs as it looks only at following entries.
      if (!SameGuid(a.self.key, b.self.key)) return GuidBefore(a.self.key, b.self.key);
      if (ownType(a) != ownType(b)) return ownType(a);
      return GuidBefore(a.self.guid, b.self.guid);
    });
    // Of a neighbour of the layer's own type only its first pair remains.
    std::vector<CFrameElemRelation> merged;
    merged.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      merged.push_back(std::move(out[i]));
      const CFrameElemRelation& kept = merged.back();
      // Neighbours of another type keep all their pairs, and a null key identifies no element, so
      // those are not merged either. Three pairs with one neighbour of the own type shrink to the
      // first.
      if (GS::Guid(kept.self.key).IsNull() || !ownType(kept)) continue;
      while (i + 1 < out.size() && SameGuid(out[i + 1].self.key, kept.self.key)) ++i;
    }
    out = std::move(merged);
  }
  return out.size();
}

std::size_t CollectElemRelations(CFrameElemRelationMap& map, CFrameElemParent& element, CFrameElem& layer,
                                 std::vector<CFrameElemRelation>& out, bool sortMerge, double tolerance) {
  out.clear();
  // Changed layers must be re-read before Find, since Refresh removes and rebuilds items and would
  // invalidate a pointer taken earlier.
  map.Refresh(element.Ctx());
  CFramePlankFrame frame;
  if (!GetElemFrame(layer, frame)) return 0;
  const CFrameElemMapItem* own = map.Find(layer.GetGuid());
  // A layer the map does not hold yet (made or first saved in this command) is read
  // with its element's layers, else taken from the opened element.
  if (own == nullptr && !GS::Guid(layer.GetGuid()).IsNull() && map.AddLayerObject(element.Ctx(), layer.GetGuid()))
    own = map.Find(layer.GetGuid());
  if (own == nullptr && map.AddElement(element)) own = map.Find(layer.GetGuid());
  if (own == nullptr || own->element == nullptr)
    throw std::runtime_error("m_mapItems.find(refElem.GetUnid()) NOT FOUND");
  // The own layer gets the same full-element width as the boxes in the map, so that both sides of
  // a relation are measured alike.
  if (!ToElementBox(frame, *own->element)) return 0;
  return CollectElemRelations(map, layer.GetGuid(), frame, *own->element, layer.GetElemTypeId(), out, sortMerge,
                              tolerance);
}
