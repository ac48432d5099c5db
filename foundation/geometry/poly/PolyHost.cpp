// The polygon's side of the contract with the host geometry library: the
// descriptor, finishing and regularisation, and the edge callbacks.
#include <cmath>
#include <cstring>
#include <new>

#include "HostAPI/ErrorCodes.hpp"
#include "KlgeoPoly/Poly.hpp"

namespace {
// The empty box that the first point widens.
constexpr double kBoxStart = 1e35;

// The sentinel ends the vertex array but is no edge, so the edge count and the box stop before it.
bool IsSentinel(const CklgeoVertex& v) { return (v.status & PGEdgeSentinel) != 0; }
}  // namespace

// Must run again after the vertices change, since the host reads the edge count and box from here.
// Without vertices it leaves no edges and a zero box, but already sets the owner and callbacks a
// new host polygon needs.
void CklgeoPoly::UpdateDescriptor(bool withVertices) {
  std::memset(&desc, 0, sizeof desc);
  Int32 count = 0;
  if (withVertices) {
    desc.xMin = desc.yMin = kBoxStart;
    desc.xMax = desc.yMax = -kBoxStart;
    for (const CklgeoVertex& v : vertices) {
      if (IsSentinel(v)) break;
      ++count;
      double x0 = v.x, y0 = v.y, x1 = v.x, y1 = v.y;
      if (v.status & PGEdgeArc) {
        const bool cw = (v.status & PGEdgeClockwise) != 0;
        double ax0, ay0, ax1, ay1;
        // A clockwise arc from fi1 to fi2 covers the same points as a counterclockwise one from
        // fi2 to fi1, hence the exchange. The vertices alone would not do: a half circle from
        // (1,0) to (-1,0) reaches y = 1.
        PGCircleArcBoundsExt(v.cx, v.cy, v.r, cw ? v.fi2 : v.fi1, cw ? v.fi1 : v.fi2, &ax0, &ay0, &ax1, &ay1);
        x0 = std::fmin(x0, ax0);
        y0 = std::fmin(y0, ay0);
        x1 = std::fmax(x1, ax1);
        y1 = std::fmax(y1, ay1);
      }
      desc.xMin = std::fmin(desc.xMin, x0);
      desc.yMin = std::fmin(desc.yMin, y0);
      desc.xMax = std::fmax(desc.xMax, x1);
      desc.yMax = std::fmax(desc.yMax, y1);
    }
  }
  desc.nEdges = count;
  desc.eps = gKlgeoTolerance;
  desc.eps10 = gKlgeoTolerance / 10;
  desc.epsArea = gKlgeoTolerance;
  desc.constant8 = 8;
  desc.owner = this;
  desc.getEdge = &CklgeoPoly::HostGetEdge;
  desc.addEdge = &CklgeoPoly::HostAddEdge;
}

// An earlier error is kept and stops the work. A rectangle's 4 vertices become 5 with the
// sentinel, while nEdges stays 4; a repeated call finds the sentinel and adds none.
bool CklgeoPoly::Finish(CklgeoPolyResultList* list) {
  if (err != 0) return false;
  if (vertices.empty()) {
    err = KLGEO_ERR_NOVERTICES;
    return false;
  }
  if (!IsSentinel(vertices.back())) {
    vertices.back().status |= PGEdgeContourEnd;
    contourMark = Int32(vertices.size());
    CklgeoVertex end;
    std::memset(&end, 0, sizeof end);
    end.status = PGEdgeSentinel;
    end.invlen = -1.0;
    vertices.push_back(end);
  }
  UpdateDescriptor();
  return MakeRegular(list, true);
}

// Without a list, the polygon itself takes the regular form, which works only for a single piece.
// With a list, this polygon keeps its vertices and the pieces go there.
bool CklgeoPoly::MakeRegular(CklgeoPolyResultList* list, bool clearList) {
  if (err != 0) return false;
  CklgeoPolyResultList local;
  CklgeoPolyResultList& out = list != nullptr ? *list : local;
  if (list != nullptr && clearList) list->Clear();
  const size_t before = out.size();
  PGRESPOLYEXT rec = out.ResultRecord();
  const Int16 e = PGPolyMakeRegularExt(&desc, &rec);
  if (e != 0) {
    // An error already set by HostGetEdge during the call is kept over the host's general code.
    if (err == 0) err = e;
    return false;
  }
  // Success without a new polygon means that this one can stay as it is.
  if (out.size() == before) {
    if (list != nullptr && !list->AppendCopy(*this)) {
      hostErr = APIERR_MEMFULL;
      return false;
    }
    return true;
  }
  if (list != nullptr) {
    // The host fills pieces through HostAddEdge, which does not update the descriptor.
    for (size_t i = 0; i < list->size(); ++i) (*list)[i].UpdateDescriptor();
    return true;
  }
  if (local.size() - before == 1) {
    Assign(local[0]);
    UpdateDescriptor();
    return true;
  }
  // The vertices are still intact here, so FinishAll can clear the error and repeat the call with
  // a list.
  err = KLGEO_ERR_SPLIT;
  return false;
}

Int32 CklgeoPoly::HostGetEdge(const PGPOLYEXT* d, PGEDGEEXT* edge, Int32 index) {
  auto* poly = static_cast<CklgeoPoly*>(d->owner);
  std::memset(edge, 0, sizeof *edge);
  // Indices start at 1, and the last valid one reaches the sentinel, one past nEdges.
  if (index < 1 || size_t(index) > poly->vertices.size()) {
    poly->err = KLGEO_ERR_EDGEINDEX;
    return 1;
  }
  std::memcpy(edge, &poly->vertices[size_t(index) - 1], sizeof *edge);
  return 0;
}

bool CklgeoPoly::IsStraightContinuation(const CklgeoVertex& a, const CklgeoVertex& b, const CklgeoVertex& c) {
  const double eps = gKlgeoTolerance;
  const double l1 = std::hypot(b.x - a.x, b.y - a.y), l2 = std::hypot(c.x - b.x, c.y - b.y);
  if (l1 < eps || l2 < eps) return false;
  // Compares unit directions, so doubling back fails: (0,0), (5,0), (9,0) passes, but (0,0),
  // (5,0), (2,0) gives 1 against -1.
  return std::fabs((b.x - a.x) / l1 - (c.x - b.x) / l2) < eps &&
         std::fabs((b.y - a.y) / l1 - (c.y - b.y) / l2) < eps;
}

// Drops vertices in the middle of straight runs as edges arrive: after (0,0) and (5,0), a new
// (9,0) overwrites (5,0). The run across the contour's seam can be judged only once its last
// vertex is in.
void CklgeoPoly::HostAddEdge(PGPOLYEXT* d, const PGEDGEEXT* edge) {
  auto* poly = static_cast<CklgeoPoly*>(d->owner);
  auto& vs = poly->vertices;
  const CklgeoVertex& n = *edge;
  constexpr UInt8 kArcOrEnd = PGEdgeArc | PGEdgeContourEnd;
  const size_t cnt = vs.size();
  if (cnt >= 2 && !(n.status & (PGEdgeHoleBegin | PGEdgeSentinel)) && !(vs[cnt - 2].status & kArcOrEnd) &&
      !(vs[cnt - 1].status & kArcOrEnd) && IsStraightContinuation(vs[cnt - 2], vs[cnt - 1], n))
    vs.back() = n;
  else
    vs.push_back(n);
  if (!(n.status & PGEdgeContourEnd) || (n.status & PGEdgeSentinel) || vs.size() <= 2) return;
  size_t f = vs.size() - 1;
  while (f > 0 && !(vs[f].status & PGEdgeHoleBegin)) --f;
  // a. the closing vertex continues the straight run before it.
  size_t last = vs.size() - 1;
  if (last >= 1 && last - 1 > f) {
    CklgeoVertex& p = vs[last - 1];
    const CklgeoVertex& l = vs[last];
    if (!(p.status & kArcOrEnd) && !(l.status & PGEdgeArc) && IsStraightContinuation(p, l, vs[f])) {
      // The end flag must move to the remaining vertex before the last one is removed, or the
      // contour would lose its end.
      p.status = l.status;
      vs.pop_back();
      last = vs.size() - 1;
    }
  }
  // b. the contour's first vertex lies inside the straight run closing into it.
  if (f < last && f + 1 <= last) {
    const CklgeoVertex& l2 = vs[last];
    CklgeoVertex& s = vs[f + 1];
    if (!(l2.status & PGEdgeArc) && !(vs[f].status & kArcOrEnd) && !(s.status & kArcOrEnd) &&
        IsStraightContinuation(l2, vs[f], s)) {
      // The new first vertex inherits the hole flag. A contour (5,0), (10,0), (10,5), (0,5), (0,0)
      // loses (5,0) and then starts at (10,0).
      s.status = vs[f].status;
      vs.erase(vs.begin() + long(f));
    }
  }
}

// Result lists.

void CklgeoPolyResultList::Clear() {
  for (CklgeoPoly* p : polys_) delete p;
  polys_.clear();
}

bool CklgeoPolyResultList::AppendCopy(const CklgeoPoly& poly) {
  auto* copy = new (std::nothrow) CklgeoPoly();
  if (copy == nullptr) return false;
  try {
    copy->Assign(poly);
    polys_.push_back(copy);
  } catch (const std::bad_alloc&) {
    delete copy;
    return false;
  }
  return true;
}

// Ownership passes to the caller, and later entries move down by one.
CklgeoPoly* CklgeoPolyResultList::Release(size_t i) {
  CklgeoPoly* p = polys_[i];
  polys_.erase(polys_.begin() + long(i));
  return p;
}

void CklgeoPolyResultList::Replace(size_t i, CklgeoPoly* poly) {
  delete polys_[i];
  polys_[i] = poly;
}

Int32 CklgeoPolyResultList::HostNewPoly(PGRESPOLYEXT* res, PGPOLYEXT** d) {
  auto* list = static_cast<CklgeoPolyResultList*>(res->list);
  auto* poly = new (std::nothrow) CklgeoPoly();
  if (poly == nullptr) return PGErrMemFull;
  // The owner must be set before the host adds edges, because HostAddEdge finds the polygon
  // through it. The descriptor keeps its address when the list grows, as the list stores pointers.
  poly->UpdateDescriptor(false);
  *d = &poly->desc;
  list->polys_.push_back(poly);
  return 0;
}

// The record points at this list, which must stay in place while the host uses it.
PGRESPOLYEXT CklgeoPolyResultList::ResultRecord() {
  PGRESPOLYEXT rec;
  rec.list = this;
  rec.newPoly = &CklgeoPolyResultList::HostNewPoly;
  return rec;
}

bool CklgeoPolyResultList::FinishAll(Int16& error) {
  for (size_t i = 0; i < polys_.size(); ++i) {
    CklgeoPoly* p = polys_[i];
    p->UpdateDescriptor();
    if (p->MakeRegular(nullptr, false)) continue;
    if (p->err != KLGEO_ERR_SPLIT) {
      error = p->err;
      return false;
    }
    // MakeRegular returns at once while err is set.
    p->err = 0;
    CklgeoPolyResultList pieces;
    if (!p->MakeRegular(&pieces, true) || pieces.empty()) {
      error = p->err;
      return false;
    }
    // The first piece takes the split polygon's slot and the others go to the end, where this loop
    // still reaches them.
    Replace(i, pieces.Release(0));
    while (!pieces.empty()) polys_.push_back(pieces.Release(0));
  }
  return true;
}
