// Joining arc pieces of the same circle into single arc vertices.
//
// Each contour is compacted in place of a fresh vector: a written arc vertex
// absorbs the following vertex while that one continues the same circle in the
// same direction from where the written arc ends. When the contour's last arc
// continues into its first, the merged arc takes the first slot (keeping that
// slot's contour flags) and the vertex before it closes the contour.
#include <cmath>

#include "GSRoot/RealMath.hpp"
#include "KlgeoOps/PolyShape.hpp"

namespace klgeo {

namespace {

constexpr double kTwoPi = GS::TwoPi;
// Centres and radii within this are the same circle.
constexpr double kSameCircleEps = 1e-4;
// End and start angles within 0.1 degree continue each other.
constexpr double kAngleEps = 0.0017453292519943296;
// An angle this close below 2 pi counts as 0.
constexpr double kFullTurnEps = 1e-5;

double Normalise(double a) { return GS::ReduceAngle(a, kFullTurnEps); }

bool IsArc(const CklgeoVertex& v) { return (v.status & PGEdgeArc) && !(v.status & PGEdgeSentinel); }

// `next` continues the arc `cur`.
bool Continues(const CklgeoVertex& cur, const CklgeoVertex& next) {
  if (!IsArc(cur) || !IsArc(next)) return false;
  if (std::fabs(cur.cx - next.cx) > kSameCircleEps || std::fabs(cur.cy - next.cy) > kSameCircleEps ||
      std::fabs(cur.r - next.r) > kSameCircleEps)
    return false;
  if ((cur.status & PGEdgeClockwise) != (next.status & PGEdgeClockwise)) return false;
  const double gap = std::fabs(Normalise(next.fi1) - Normalise(cur.fi2));
  return std::fmin(gap, kTwoPi - gap) <= kAngleEps;
}

// cur's arc now ends where fi2 says, running the same way round.
void ExtendTo(CklgeoVertex& cur, double fi2) {
  cur.fi2 = fi2;
  const bool cw = (cur.status & PGEdgeClockwise) != 0;
  if (!cw && cur.fi2 < cur.fi1) cur.fi2 += kTwoPi;
  if (cw && cur.fi1 < cur.fi2) cur.fi2 -= kTwoPi;
}

constexpr UInt8 kEndBits = PGEdgeContourEnd | PGEdgeSentinel;

}  // namespace

void MergeArcs(CklgeoPoly& poly) {
  std::vector<CklgeoVertex> out;
  out.reserve(poly.vertices.size());
  size_t i = 0;
  const size_t n = poly.vertices.size();
  while (i < n && !(poly.vertices[i].status & PGEdgeSentinel)) {
    const size_t first = out.size();
    for (; i < n && !(poly.vertices[i].status & PGEdgeSentinel); ++i) {
      const CklgeoVertex& v = poly.vertices[i];
      if (out.size() > first && Continues(out.back(), v)) {
        ExtendTo(out.back(), v.fi2);
        out.back().status |= UInt8(v.status & kEndBits);
      } else {
        out.push_back(v);
      }
      if (v.status & PGEdgeContourEnd) {
        ++i;
        break;
      }
    }
    const size_t last = out.size() - 1;
    if (last > first && Continues(out[last], out[first])) {
      CklgeoVertex merged = out[last];
      ExtendTo(merged, out[first].fi2);
      CklgeoVertex& slot = out[first];
      slot.x = merged.x;
      slot.y = merged.y;
      slot.fi1 = merged.fi1;
      slot.fi2 = merged.fi2;
      slot.invlen = -1.0;
      out[last - 1].status |= UInt8(out[last].status & kEndBits);
      out.pop_back();
    }
  }
  for (; i < n; ++i) out.push_back(poly.vertices[i]);  // the sentinel
  poly.vertices.swap(out);
}

}  // namespace klgeo
