// The 3D model: an element's bodies and their components.
//
// The model covers the floor plan's live elements in creation order; an element's
// bodies are contiguous and numbered from 1 across the whole model. A column or
// beam has one body per segment, and each segment (an element of its own) names
// its one body. It is built on
// first use and kept until the model changes: the cache remembers every floor-plan
// element's GUID, modification stamp and deleted flag, the story levels, the
// library's size and the newest undo step, and is rebuilt when any of them differs
// (the undo step tells a change made after an undo apart from the undone one even
// when their stamps agree).
#include <algorithm>
#include <cstring>
#include <map>

#include "Api.hpp"
#include "Bodies3D.hpp"
#include "Bounds.hpp"

namespace SpHost {

struct Model3DCache {
  struct ElemKey {
    API_Guid guid{};
    UInt64 stamp = 0;
    bool deleted = false;
    bool operator==(const ElemKey& o) const { return guid == o.guid && stamp == o.stamp && deleted == o.deleted; }
  };
  std::vector<ElemKey> elems;
  std::vector<double> storyLevels;
  size_t libraryParts = 0;
  const void* undoTop = nullptr;
  size_t undoDepth = 0;

  std::vector<Body3D> bodies;
  // Element or column/beam segment -> (first, last) body; a column's or beam's
  // range covers all its segments' bodies.
  std::map<GS::Guid, std::pair<Int32, Int32>> ranges;
};

namespace {

bool InFloorPlan(const Element& e) { return IsNullGuid(e.database); }

// The cache's key for the model as it is now.
Model3DCache KeyOf(const HostImpl& h) {
  Model3DCache k;
  for (const Element& e : h.model.Elements())
    if (InFloorPlan(e)) k.elems.push_back({e.rec.header.guid, e.rec.header.modiStamp, e.deleted});
  for (const Story& s : h.model.stories) k.storyLevels.push_back(s.level);
  k.libraryParts = h.model.library.size();
  k.undoTop = h.undo.empty() ? nullptr : h.undo.back().state.get();
  k.undoDepth = h.undo.size();
  return k;
}

bool SameKey(const Model3DCache& a, const Model3DCache& b) {
  return a.elems == b.elems && a.storyLevels == b.storyLevels && a.libraryParts == b.libraryParts &&
         a.undoTop == b.undoTop && a.undoDepth == b.undoDepth;
}

const Model3DCache& Current(HostImpl& h) {
  Model3DCache key = KeyOf(h);
  if (h.model3D != nullptr && SameKey(*h.model3D, key)) return *h.model3D;

  auto built = std::make_shared<Model3DCache>(std::move(key));
  std::map<GS::Guid, std::vector<const Element*>> openings;
  for (const Element& e : h.model.Elements())
    if (!e.deleted && (e.Type() == HostElemType::Window || e.Type() == HostElemType::Door))
      openings[GS::Guid(e.rec.opening.owner)].push_back(&e);
  static const std::vector<const Element*> kNone;
  for (const Element& e : h.model.Elements()) {
    if (e.deleted || !InFloorPlan(e)) continue;
    auto it = openings.find(e.Guid());
    const Int32 first = Int32(built->bodies.size() + 1);
    std::vector<API_Guid> segments;
    ElementBodies(h.model, e, it == openings.end() ? kNone : it->second, built->bodies, &segments);
    const Int32 last = Int32(built->bodies.size());
    if (last >= first) built->ranges[e.Guid()] = {first, last};
    for (size_t k = 0; k < segments.size(); ++k)
      if (!IsNullGuid(segments[k])) built->ranges[GS::Guid(segments[k])] = {first + Int32(k), first + Int32(k)};
  }
  h.model3D = std::move(built);
  return *h.model3D;
}

template <class T>
const T* At(const std::vector<T>& v, Int32 index) {
  return index >= 1 && size_t(index) <= v.size() ? &v[size_t(index) - 1] : nullptr;
}

// A segment's body range and the box of that body; APIERR_GENERAL for a segment
// without a body (degenerate, or of an element outside the floor plan).
GSErrCode SegmentInfo(HostImpl& h, const Element& owner, const API_Guid& guid, HostElem3DInfo& info) {
  if (!InFloorPlan(owner)) return APIERR_GENERAL;
  const Model3DCache& model = Current(h);
  auto it = model.ranges.find(GS::Guid(guid));
  if (it == model.ranges.end()) return APIERR_GENERAL;
  HostElem3DInfo out{};
  out.fbody = it->second.first;
  out.lbody = it->second.second;
  API_Box3D& box = out.bounds;
  box = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (Int32 b = out.fbody; b <= out.lbody; ++b) {
    const Body3D& body = model.bodies[size_t(b) - 1];
    const auto& t = body.tranmat;
    for (const Point3& v : body.verts) {
      const double x = t[0][0] * v.x + t[0][1] * v.y + t[0][2] * v.z + t[0][3];
      const double y = t[1][0] * v.x + t[1][1] * v.y + t[1][2] * v.z + t[1][3];
      const double z = t[2][0] * v.x + t[2][1] * v.y + t[2][2] * v.z + t[2][3];
      box.xMin = std::min(box.xMin, x), box.yMin = std::min(box.yMin, y), box.zMin = std::min(box.zMin, z);
      box.xMax = std::max(box.xMax, x), box.yMax = std::max(box.yMax, y), box.zMax = std::max(box.zMax, z);
    }
  }
  info = out;
  return NoError;
}

}  // namespace

// The element's bodies and its 3D box (as 'CABO' answers it), for an element of the current database.
// A segment of a column or beam answers its own body and that body's box.
GSErrCode Impl_HostElementGet3DInfo(AddOn& a, const API_Guid* guid, HostElem3DInfo* info) {
  if (guid == nullptr || info == nullptr) return APIERR_BADPARS;
  GSErrCode err = NoError;
  const Element* e = Lookup(*a.host, *guid, err);
  if (err == APIERR_BADID) {
    size_t index = 0;
    const Element* owner = FindSegmentOwner(a.host->model, *guid, index);
    if (owner == nullptr) return err;
    if (owner->database != a.host->model.CurrentElementDatabase()) return APIERR_BADDATABASE;
    if (owner->deleted) return APIERR_DELETED;
    return SegmentInfo(*a.host, *owner, *guid, *info);
  }
  if (err != NoError) return err;
  HostElem3DInfo out{};
  out.fbody = 1;
  out.lbody = 0;
  if (!ElementBounds(a.host->model, *e, out.bounds)) return APIERR_GENERAL;
  if (InFloorPlan(*e)) {
    const Model3DCache& model = Current(*a.host);
    auto it = model.ranges.find(e->Guid());
    if (it != model.ranges.end()) {
      out.fbody = it->second.first;
      out.lbody = it->second.second;
    }
  }
  *info = out;
  return NoError;
}

GSErrCode Impl_Host3DGetComponent(AddOn& a, Host3DComponent* component) {
  if (component == nullptr) return APIERR_BADPARS;
  const Int32 type = component->header.typeID, index = component->header.index;
  if (type < Host3DKind::Body || type > Host3DKind::Vector) return APIERR_BADPARS;
  const Model3DCache& model = Current(*a.host);
  const Int32 bodyIndex = type == Host3DKind::Body ? index : component->header.bodyIndex;
  const Body3D* body = At(model.bodies, bodyIndex);
  if (body == nullptr) return APIERR_BADINDEX;

  Host3DComponent out;
  std::memset(&out, 0, sizeof out);
  out.header.typeID = type;
  out.header.index = index;
  out.header.bodyIndex = bodyIndex;
  switch (type) {
    case Host3DKind::Body: {
      Host3DBody& b = out.body;
      b.nPgon = Int32(body->faces.size());
      b.nPedg = Int32(body->pedgs.size());
      b.nEdge = Int32(body->edges.size());
      b.nVert = Int32(body->verts.size());
      b.nVect = Int32(body->vects.size());
      b.elemGuid = body->elem;
      std::memcpy(b.tranmat, body->tranmat, sizeof b.tranmat);
      break;
    }
    case Host3DKind::Polygon: {
      const Body3D::Face* f = At(body->faces, index);
      if (f == nullptr) return APIERR_BADINDEX;
      out.pgon.ivect = f->ivect;
      out.pgon.fpedg = f->fpedg;
      out.pgon.lpedg = f->lpedg;
      break;
    }
    case Host3DKind::PolyEdge: {
      const Int32* p = At(body->pedgs, index);
      if (p == nullptr) return APIERR_BADINDEX;
      out.pedg.pedg = *p;
      break;
    }
    case Host3DKind::Edge: {
      const Body3D::Edge* e = At(body->edges, index);
      if (e == nullptr) return APIERR_BADINDEX;
      out.edge.vert1 = e->vert1;
      out.edge.vert2 = e->vert2;
      out.edge.pgon1 = e->pgon1;
      out.edge.pgon2 = e->pgon2;
      break;
    }
    case Host3DKind::Vertex:
    case Host3DKind::Vector: {
      const Point3* p = At(type == Host3DKind::Vertex ? body->verts : body->vects, index);
      if (p == nullptr) return APIERR_BADINDEX;
      // Vertex and vector share their layout: x, y, z after the header.
      out.vert.x = p->x;
      out.vert.y = p->y;
      out.vert.z = p->z;
      break;
    }
  }
  *component = out;
  return NoError;
}

}  // namespace SpHost
