// Joining cut segments into polygons, uniting the pieces and nesting holes.
//
// The segments are taken as undirected: each can be walked forwards or, through
// its reversed twin, backwards, and walking either uses up both. A chain starts
// at the smallest segment's start and always turns by the smallest
// counter-clockwise angle from the direction it came in; on equal angles the
// forward segments, in their order, win over the reversed ones.
#include <algorithm>
#include <cmath>

#include "Geometry3D/Geometry3D.hpp"
#include "KlgeoOps/PolyShape.hpp"
#include "SectionsInternal.hpp"

namespace kl::sections {

namespace {

bool Near(double a, double b) { return std::fabs(a - b) < kSecEps; }

bool KeyLess(const Seg& a, const Seg& b) {
  if (a.su != b.su) return a.su < b.su;
  if (a.sv != b.sv) return a.sv < b.sv;
  if (a.eu != b.eu) return a.eu < b.eu;
  return a.ev < b.ev;
}

// The first contour of a finished polygon, as straight points.
void AddFirstContour(const CklgeoPoly& from, CklgeoPoly& to) {
  for (const CklgeoVertex& v : from.vertices) {
    if (v.status & PGEdgeSentinel) break;
    to.AddPoint(v.x, v.y);
    if (v.status & PGEdgeContourEnd) break;
  }
  to.CloseContour();
}

int PolyError(const CklgeoPoly& p) { return p.err != 0 ? p.err : (p.hostErr != 0 ? p.hostErr : APIERR_BADPOLY); }

}  // namespace

int JoinSegments(const SegmentSet& segs, CklgeoPolyList& out) {
  std::vector<Seg> forward = segs.Items();
  std::stable_sort(forward.begin(), forward.end(), KeyLess);
  std::vector<Seg> twins;
  for (const Seg& s : forward) twins.push_back({s.eu, s.ev, s.su, s.sv});
  std::vector<bool> alive(forward.size(), true);
  size_t left = forward.size();

  while (left >= 3) {
    size_t first = 0;
    while (!alive[first]) ++first;
    double pu = forward[first].su, pv = forward[first].sv;
    double du = 1, dv = 0;
    CklgeoPoly poly;
    for (;;) {
      const Seg* best = nullptr;
      size_t bestIndex = 0;
      double bestAngle = 0;
      for (const std::vector<Seg>* set : {&forward, &twins})
        for (size_t i = 0; i < set->size(); ++i) {
          const Seg& s = (*set)[i];
          if (!alive[i] || !Near(s.su, pu) || !Near(s.sv, pv)) continue;
          const double angle = Geometry::GetVectorsRelAngle(du, dv, s.eu - s.su, s.ev - s.sv);
          if (best == nullptr || angle < bestAngle) {
            best = &s;
            bestIndex = i;
            bestAngle = angle;
          }
        }
      if (best == nullptr) break;
      poly.AddPoint(best->su, best->sv);
      du = best->eu - best->su;
      dv = best->ev - best->sv;
      pu = best->eu;
      pv = best->ev;
      alive[bestIndex] = false;
      --left;
    }
    poly.CloseContour();
    CklgeoPolyResultList pieces;
    if (!poly.Finish(&pieces)) return APIERR_BADPOLY;
    out.AppendCopies(pieces);
  }
  return 0;
}

void CleanUp(CklgeoPolyList& out, int mode) {
  out.erase(std::remove_if(out.begin(), out.end(), [](const CklgeoPoly& p) { return klgeo::IsCollinear(p); }),
            out.end());
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t j = 0; j < out.size();) {
      if (j == i) {
        ++j;
        continue;
      }
      const bool unite = mode == SectionMode::Projection || (!out[i].Contains(out[j]) && !out[j].Contains(out[i]));
      if (unite && out[i].ApplyOp(out[j], &CklgeoPoly::Union)) {
        out.erase(out.begin() + std::ptrdiff_t(j));
        if (j < i) --i;
        continue;
      }
      ++j;
    }
}

int NestHoles(CklgeoPolyList& out) {
  std::vector<std::pair<double, size_t>> byArea;
  for (size_t i = 0; i < out.size(); ++i) {
    double area = 0;
    out[i].GetArea(area);
    byArea.push_back({std::fabs(area), i});
  }
  std::stable_sort(byArea.begin(), byArea.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<bool> absorbed(out.size(), false);
  CklgeoPolyList nested;
  for (size_t k = 0; k < byArea.size(); ++k) {
    const size_t p = byArea[k].second;
    if (absorbed[p]) continue;
    CklgeoPoly piece;
    AddFirstContour(out[p], piece);
    for (size_t l = k + 1; l < byArea.size(); ++l) {
      const size_t q = byArea[l].second;
      if (absorbed[q] || !out[p].Contains(out[q])) continue;
      AddFirstContour(out[q], piece);
      absorbed[q] = true;
    }
    CklgeoPolyResultList pieces;
    if (!piece.Finish(&pieces)) return PolyError(piece);
    nested.AppendCopies(pieces);
  }
  if (nested.size() != out.size()) out = std::move(nested);
  return 0;
}

}  // namespace kl::sections
