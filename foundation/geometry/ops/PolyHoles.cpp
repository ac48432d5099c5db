// Hole contours taken out of a polygon, dropped or counted.
#include <new>

#include "KlgeoOps/PolyOffset.hpp"

namespace klgeo {

// Skips vertices until the outer contour's end flag or the first hole flag, then gathers one
// polygon up to each contour end. On false, holes appended earlier stay in the list.
bool HolesToPolys(const CklgeoPoly& poly, CklgeoPolyResultList& list) {
  CklgeoPoly* hole = nullptr;
  auto finishHole = [&]() {
    const bool ok = hole->Finish();
    // Appended even when Finish fails, so the list can end with that polygon.
    list.Append(hole);
    hole = nullptr;
    return ok;
  };
  bool inOuter = true;
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    if (v.status & PGEdgeHoleBegin) inOuter = false;
    if (inOuter) {
      if (v.status & PGEdgeContourEnd) inOuter = false;
      continue;
    }
    if (hole == nullptr) {
      hole = new (std::nothrow) CklgeoPoly;
      if (hole == nullptr) return false;
    }
    CklgeoVertex copy = v;
    // The hole becomes its own polygon's outer contour; with the flag kept, CountHoles would count
    // it as a hole.
    copy.status &= UInt8(~PGEdgeHoleBegin);
    hole->vertices.push_back(copy);
    if ((v.status & PGEdgeContourEnd) && !finishHole()) return false;
  }
  // A last hole without an end flag is still finished.
  if (hole != nullptr && !hole->vertices.empty()) return finishHole();
  delete hole;
  return true;
}

// Truncates at the first hole flag: 4 outer vertices, 4 hole vertices and a sentinel become 5
// entries. Without holes the polygon stays untouched and the result is false.
bool RemoveHoles(CklgeoPoly& poly) {
  for (size_t i = 0; i < poly.vertices.size(); ++i) {
    const CklgeoVertex& v = poly.vertices[i];
    if (v.status & PGEdgeSentinel) return false;
    if (v.status & PGEdgeHoleBegin) {
      CklgeoVertex sentinel{};
      sentinel.status = PGEdgeSentinel;
      sentinel.invlen = -1.0;
      poly.vertices.resize(i);
      poly.vertices.push_back(sentinel);
      return true;
    }
  }
  return false;
}

int CountHoles(const CklgeoPoly& poly) {
  int n = 0;
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    if (v.status & PGEdgeHoleBegin) ++n;
  }
  return n;
}

bool HasHoles(const CklgeoPoly& poly) { return CountHoles(poly) > 0; }

}  // namespace klgeo
