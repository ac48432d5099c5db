// The face under work: where on it a row may go (inside its outline, away from
// the nail lines already made on it).
#include <algorithm>
#include <cmath>

#include "Boards/NailRows.hpp"
#include "KlgeoOps/PolyShape.hpp"
#include "NailRowGeom.hpp"

namespace {

// Parts of a row inside an outline shorter than this are nothing.
constexpr double kRowClipTolerance = 0.0001;
// Bottom and top distances at or below this are not given.
constexpr double kNoDistance = 0.00001;

}  // namespace

std::vector<const CklgeoPoly*> SFrameNailFace::Polygons() const {
  std::vector<const CklgeoPoly*> out;
  for (const CklgeoPoly& p : outline.pieces)
    if (p.IsFinished()) out.push_back(&p);
  if (out.empty() && outline.face.outline.IsFinished()) out.push_back(&outline.face.outline);
  return out;
}

void SFrameNailFace::GetFreeIntervals(const CLine2D& row, CIntervalSet& set, double edge, double bottom,
                                      double top) const {
  std::vector<Seg2D> parts;
  for (const CklgeoPoly* poly : Polygons()) {
    poly->ClipLine(row.x1, row.y1, row.x2, row.y2, parts, false, true, true, kRowClipTolerance);
    for (const Seg2D& part : parts) {
      // Lower end first (in face y).
      double lx = part.x1, ly = part.y1, hx = part.x2, hy = part.y2;
      if (ly > hy) std::swap(lx, hx), std::swap(ly, hy);
      const double dy = hy - ly;
      if (bottom > kNoDistance) {
        const double limit = poly->desc.yMin + bottom;
        if (ly < limit) {
          if (!(dy > 0) || hy <= limit) continue;  // the whole part lies too low
          const double f = (limit - ly) / dy;
          lx += f * (hx - lx);
          ly = limit;
        }
      }
      if (top > kNoDistance) {
        const double limit = poly->desc.yMax - top;
        if (hy > limit) {
          if (!(hy - ly > 0) || ly >= limit) continue;  // the whole part lies too high
          const double f = (hy - limit) / (hy - ly);
          hx -= f * (hx - lx);
          hy = limit;
        }
      }
      CLine2D piece;
      if (!piece.Set(lx, ly, hx, hy)) continue;
      if (edge > 0 && !klgeo::ClearLineEnds(*poly, piece, edge, false, 1)) continue;
      set.Add(nailrow::PositionOf(row, piece.x1, piece.y1), nailrow::PositionOf(row, piece.x2, piece.y2));
    }
  }
}

void SFrameNailFace::ClipByCreatedLines(const CLine2D& row, const SFrameNailTarget* filter, CIntervalSet& set,
                                        double extension, double halfWidth, bool add) const {
  const double h = std::fmax(kRowClipTolerance, halfWidth);
  CIntervalSet near(set.GetTolerance());
  for (const SFrameNailCreatedLine& made : created) {
    if (filter != nullptr && made.plank != filter) continue;
    // The rectangle in the made line's own axes: along [-u, len + u], across [-h, h];
    // a line without length has no direction and stands for a square around its point.
    const double len = made.line.length;
    double ux = 1, uy = 0;
    if (len > CLine2D::kLenEps) ux = made.line.Ux(), uy = made.line.Uy();
    // The row in those axes: p(t) = p0 + t·d, t from 0 to the row's length.
    const double px = row.x1 - made.line.x1, py = row.y1 - made.line.y1;
    const double a0 = px * ux + py * uy, c0 = -px * uy + py * ux;
    const double da = row.Ux() * ux + row.Uy() * uy, dc = -row.Ux() * uy + row.Uy() * ux;
    double lo = 0, hi = row.length;
    const auto slab = [&](double start, double dir, double min, double max) {
      if (std::fabs(dir) < 1e-12) {
        if (start < min - kRowClipTolerance || start > max + kRowClipTolerance) hi = lo - 1;
        return;
      }
      double t0 = (min - start) / dir, t1 = (max - start) / dir;
      if (t0 > t1) std::swap(t0, t1);
      lo = std::fmax(lo, t0);
      hi = std::fmin(hi, t1);
    };
    const double lenAlong = len > CLine2D::kLenEps ? len : 0;
    slab(a0, da, -extension, lenAlong + extension);
    slab(c0, dc, -h, h);
    if (hi - lo > kRowClipTolerance) near.Add(lo, hi);
  }
  if (near.GetCount() == 0) return;
  if (add) {
    for (const Interval1D& i : near.Intervals()) set.Add(i.from, i.to);
  } else {
    set.Subtract(near);
  }
}
