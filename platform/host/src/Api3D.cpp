// The 3D model: an element's bodies and their components.
//
// The model covers the floor plan's live elements in creation order; an element's
// bodies are contiguous and numbered from 1 across the whole model. A column or
// beam has one body per segment, and each segment (an element of its own) names
// its one body. Bodies are kept per element and built again only for an element
// whose revision in the element store moved on (any change of it, undo and redo
// included) or one of whose windows and doors changed, found through the store's
// change log (or, where the log no longer reaches back that far, through every
// element's revision); the numbering follows from the body counts. Another element
// store (a loaded project) or a change of the stories or the library
// (DerivedSetup.hpp) rebuilds all.
#include <algorithm>
#include <cstring>
#include <map>

#include "Api.hpp"
#include "Bodies3D.hpp"
#include "Bounds.hpp"
#include "DerivedSetup.hpp"
#include "ElementIndexes.hpp"
#include "ElementRules.hpp"

namespace SpHost {

// Body counts by position with their sums (a Fenwick tree): an element's first
// body and the element of a body number in O(log n), a changed count in O(log n).
class BodyNumbers {
 public:
  size_t Size() const { return counts_.size(); }
  void Resize(size_t n) {
    if (n < counts_.size()) {
      for (size_t p = n; p < counts_.size(); ++p) Set(p, 0);
      counts_.resize(n);
      return;
    }
    counts_.resize(n, 0);
    if (n + 1 > tree_.size()) {
      tree_.assign(std::max(n + 1, 2 * tree_.size()), 0);
      for (size_t i = 1; i < tree_.size(); ++i) {
        tree_[i] += i - 1 < counts_.size() ? counts_[i - 1] : 0;
        const size_t up = i + (i & (~i + 1));
        if (up < tree_.size()) tree_[up] += tree_[i];
      }
    }
  }
  void Set(size_t p, Int32 count) {
    const Int32 delta = count - counts_[p];
    counts_[p] = count;
    total_ += delta;
    for (size_t i = p + 1; i < tree_.size() && delta != 0; i += i & (~i + 1)) tree_[i] += delta;
  }
  Int32 Total() const { return total_; }
  // The number of bodies before a position.
  Int32 Before(size_t p) const {
    Int32 sum = 0;
    for (size_t i = p; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }
  // The position holding body `index` (1-based, within Total()) and the body's place there.
  size_t Holder(Int32 index, Int32& within) const {
    size_t pos = 0;
    size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2)
      if (pos + step < tree_.size() && tree_[pos + step] < index) {
        pos += step;
        index -= tree_[pos];
      }
    within = index - 1;
    return pos;
  }

 private:
  std::vector<Int32> counts_;
  std::vector<Int32> tree_;  // 1-based partial sums
  Int32 total_ = 0;
};

struct Model3DCache {
  struct Entry {
    UInt64 revision = 0;  // the element's revision the bodies were built from; 0: never
    GS::Guid openingOwner;  // the wall a window or door was cut into when built
    std::vector<Body3D> bodies;
    std::vector<API_Guid> segments;  // per body: its segment's GUID (columns and beams)
  };
  bool built = false;
  UInt64 store = 0;       // the element store's identity,
  UInt64 revision = 0;    // its revision when brought up to date
  UInt64 changeMark = 0;  // and its change mark
  DerivedSetup setup;
  std::vector<Entry> entries;  // by position in creation order
  BodyNumbers numbers;

  // The element's (first, last) body; false when it has none.
  bool Range(size_t position, Int32& first, Int32& last) const {
    if (position >= entries.size() || entries[position].bodies.empty()) return false;
    first = numbers.Before(position) + 1;
    last = first + Int32(entries[position].bodies.size()) - 1;
    return true;
  }
  // The body of a 1-based number; null when there is none.
  const Body3D* Body(Int32 index) const {
    if (index < 1 || index > numbers.Total()) return nullptr;
    Int32 within = 0;
    const size_t p = numbers.Holder(index, within);
    return &entries[p].bodies[size_t(within)];
  }
};

namespace {

bool InFloorPlan(const Element& e) { return IsNullGuid(e.database); }

bool IsOpening(const Element& e) { return e.Type() == HostElemType::Window || e.Type() == HostElemType::Door; }

// The live windows and doors of a wall, in creation order.
std::vector<const Element*> OpeningsInOrder(const ElementStore& store, const Element& wall) {
  std::vector<std::pair<size_t, const Element*>> found;
  for (const API_Guid& g : store.OpeningsOf(wall.rec.header().guid)) {
    size_t p = 0;
    if (store.PositionOf(g, p)) found.emplace_back(p, store.Find(g));
  }
  std::sort(found.begin(), found.end());
  std::vector<const Element*> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

const Model3DCache& Current(HostImpl& h) {
  if (h.model3D == nullptr) h.model3D = std::make_shared<Model3DCache>();
  Model3DCache& c = *h.model3D;
  const ElementStore& store = h.model.Store();
  DerivedSetup setup = DerivedSetup::Of(h.model);
  const bool sameSetup = c.built && c.store == store.Identity() && setup == c.setup;
  if (sameSetup && c.revision == store.Revision()) return c;

  // The positions to look at: those changed since the last time, or all of them.
  // Only another setup drops what was built: when the store's change log no longer
  // reaches back to the last time (many changes without a 3D read in between),
  // every position is looked at, and the slot revisions below still keep the
  // bodies of the elements that did not change.
  std::vector<size_t> changed;
  const bool known = sameSetup && store.ChangesSince(c.changeMark, changed);
  if (!sameSetup) c = Model3DCache();
  if (!known) {
    changed.resize(store.Size());
    for (size_t p = 0; p < changed.size(); ++p) changed[p] = p;
  }
  c.built = true;
  c.store = store.Identity();
  c.setup = std::move(setup);
  c.entries.resize(store.Size());
  c.numbers.Resize(store.Size());

  // What to build again: elements that changed, the walls of windows and doors that
  // changed (the wall they are in now and the one they were cut into), and the
  // windows and doors of walls that changed.
  const ElementList elements = store.All();
  std::vector<size_t> stale;
  auto mark = [&](const GS::Guid& wall) {
    size_t p = 0;
    if (!wall.IsNull() && store.PositionOf(wall, p)) stale.push_back(p);
  };
  for (size_t p : changed) {
    if (p >= elements.size() || c.entries[p].revision == store.SlotRevision(p)) continue;
    stale.push_back(p);
    mark(c.entries[p].openingOwner);
    if (IsOpening(elements[p])) mark(GS::Guid(elements[p].rec.opening().owner));
    if (elements[p].Type() == HostElemType::Wall)
      for (const API_Guid& g : store.OpeningsOf(elements[p].rec.header().guid)) mark(GS::Guid(g));
  }
  std::sort(stale.begin(), stale.end());
  stale.erase(std::unique(stale.begin(), stale.end()), stale.end());
  for (size_t p : stale) {
    const Element& e = elements[p];
    Model3DCache::Entry& entry = c.entries[p];
    entry = Model3DCache::Entry();
    entry.revision = store.SlotRevision(p);
    if (IsOpening(e)) entry.openingOwner = GS::Guid(e.rec.opening().owner);
    if (!e.deleted && InFloorPlan(e))
      ElementBodies(h.model, e, OpeningsInOrder(store, e), entry.bodies, &entry.segments);
    c.numbers.Set(p, Int32(entry.bodies.size()));
  }
  c.revision = store.Revision();
  c.changeMark = store.ChangeMark();
  return c;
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
  size_t position = 0;
  Int32 first = 0, last = 0;
  if (!h.model.Store().PositionOf(owner.rec.header().guid, position) || !model.Range(position, first, last))
    return APIERR_GENERAL;
  const std::vector<API_Guid>& segments = model.entries[position].segments;
  auto at = std::find(segments.begin(), segments.end(), guid);
  if (at == segments.end()) return APIERR_GENERAL;
  const Int32 body = first + Int32(at - segments.begin());
  HostElem3DInfo out{};
  out.fbody = body;
  out.lbody = body;
  API_Box3D& box = out.bounds;
  box = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (Int32 b = out.fbody; b <= out.lbody; ++b) {
    const Body3D& body = *model.Body(b);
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

// The volume a closed body encloses, by the divergence theorem: cones from the
// origin over every loop of every face, in model coordinates. Holes run against
// their face's outline, so they take their part away.
double BodyVolume(const Body3D& body) {
  const auto& t = body.tranmat;
  auto place = [&t](const Point3& v) {
    return Point3{t[0][0] * v.x + t[0][1] * v.y + t[0][2] * v.z + t[0][3],
                  t[1][0] * v.x + t[1][1] * v.y + t[1][2] * v.z + t[1][3],
                  t[2][0] * v.x + t[2][1] * v.y + t[2][2] * v.z + t[2][3]};
  };
  double sum = 0;
  for (const Body3D::Face& f : body.faces) {
    std::vector<Point3> loop;
    auto close = [&] {
      for (size_t i = 1; i + 1 < loop.size(); ++i) {
        const Point3 &a = loop[0], &b = loop[i], &c = loop[i + 1];
        sum += a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x);
      }
      loop.clear();
    };
    for (Int32 k = f.fpedg; k <= f.lpedg; ++k) {
      const Int32 pe = body.pedgs[size_t(k) - 1];
      if (pe == 0) {
        close();
        continue;
      }
      const Body3D::Edge& e = body.edges[size_t(pe > 0 ? pe : -pe) - 1];
      loop.push_back(place(body.verts[size_t(pe > 0 ? e.vert1 : e.vert2) - 1]));
    }
    close();
  }
  return sum / 6;
}

}  // namespace

GSErrCode Impl_HostDatabase_GetElementVolume(AddOn& a, const API_Guid* guid, double* volume) {
  if (guid == nullptr || volume == nullptr) return APIERR_BADPARS;
  GSErrCode err = NoError;
  const Element* e = Lookup(*a.host, *guid, err);
  if (err != NoError) return err;
  const Int32 type = e->Type();
  if (type != HostElemType::Wall && type != HostElemType::Slab && type != HostElemType::Column &&
      type != HostElemType::Beam)
    return APIERR_BADPARS;
  if (!InFloorPlan(*e)) return APIERR_GENERAL;
  const Model3DCache& model = Current(*a.host);
  size_t position = 0;
  if (!a.host->model.Store().PositionOf(*guid, position)) return APIERR_GENERAL;
  double sum = 0;
  for (const Body3D& b : model.entries[position].bodies) sum += BodyVolume(b);
  *volume = sum;
  return NoError;
}

// The element's bodies and its 3D box (as 'CABO' answers it), for an element of the current database.
// A segment of a column or beam answers its own body and that body's box.
GSErrCode Impl_HostElementGet3DInfo(AddOn& a, const API_Guid* guid, HostElem3DInfo* info) {
  if (guid == nullptr || info == nullptr) return APIERR_BADPARS;
  GSErrCode err = NoError;
  const Element* e = Lookup(*a.host, *guid, err);
  if (err == APIERR_BADID) {
    size_t index = 0;
    const Element* owner = a.host->model.Store().SegmentOwner(*guid, index);
    if (owner == nullptr) return err;
    if (owner->database != a.host->model.CurrentElementDatabase()) return APIERR_BADDATABASE;
    if (owner->deleted) return APIERR_DELETED;
    return SegmentInfo(*a.host, *owner, *guid, *info);
  }
  if (err != NoError) return err;
  // A marker or another drawing-only object has no 3D model.
  if (IsDrawingOnly(a.host->model, *e)) return APIERR_GENERAL;
  HostElem3DInfo out{};
  out.fbody = 1;
  out.lbody = 0;
  if (!a.host->model.Indexes().bounds.BoundsOf(a.host->model, *e, out.bounds)) return APIERR_GENERAL;
  if (InFloorPlan(*e)) {
    const Model3DCache& model = Current(*a.host);
    size_t position = 0;
    Int32 first = 0, last = 0;
    if (a.host->model.Store().PositionOf(*guid, position) && model.Range(position, first, last)) {
      out.fbody = first;
      out.lbody = last;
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
  const Body3D* body = model.Body(bodyIndex);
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
