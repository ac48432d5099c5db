// Nail groups and nail lines fitted to the plank: nails too near an edge of a side
// or a groove are left out, the machining shrinks to its usable part and further
// usable parts become machinings of their own (pieces, added to the list in the
// same save and not fitted again).
//
// How near a nail may come to the edge of the usable region of a side is the CNC
// limit of the plank's kind (boards have their own), less 0.0001.
//
// Nail counts come from stored rows and pasted text: a count that is not a whole
// number from 0 up, or a group of more than kMaxNails nails, does not fit (logged),
// so that no stored number can make the fit loop without end.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Core/PlankFace.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/McList.hpp"
#include "McKindRules.hpp"
#include "SpText/IntervalSet.hpp"

using namespace mcrules;

namespace {

// The largest nail group the fit walks through.
constexpr double kMaxNails = 10000;
// The outline or line widened by this must overlap the plank's length.
constexpr double kMargin = 0.001;
// The limit is kept with this to spare.
constexpr double kLimitSpare = 0.0001;
// Parts of a nail line inside a region are found with this polygon tolerance.
constexpr double kLineClip = 0.0001;
// A nail line shorter than this is a single nail.
constexpr double kSingleNail = 0.001;
// Plank handlers with this flag keep nail lines only when both ends lie on the side.
constexpr UInt32 kElemFlagNailEndsOnSide = kElemFlagSkipDryRun;

const API_Guid* PlankGuid(const CFramePlankBody& body) { return body.plank != nullptr ? &body.plank->Guid() : nullptr; }

// The smallest distance a nail keeps from the edge of a side's usable region.
double NailLimit(const CFramePlankBody& body) {
  static const CFrameCncLimits kDefaults;
  const CFrameCncLimits* limits = &kDefaults;
  if (CFrameOpEnv* env = CFrameOpEnv::Newest()) limits = &env->GetOutermost().GetCncLimits();
  const bool board = body.plank != nullptr && body.plank->kindMask == kElemKindBoard;
  return (board ? limits->nailMinDistBoard : limits->nailMinDistPlank) - kLimitSpare;
}

// The x extent [xMin, xMax] overlaps the plank's length by the margin.
bool OverlapsLength(double xMin, double xMax, const CFramePlankBody& body) {
  return !(xMax < kMargin || xMin + kMargin > Length(body));
}

// Inside some polygon of the region (the boundary counting as asked) and farther
// than the limit from its edges.
bool NailClear(const CklgeoPolyList& region, double x, double y, bool boundaryCounts, double limit) {
  for (const CklgeoPoly& poly : region)
    if (poly.IsPointInside(x, y, boundaryCounts) && poly.DistToPoint(x, y, true) > limit) return true;
  return false;
}

// A count of nails: a whole number from 0 up.
bool IsCount(double value) { return std::isfinite(value) && value >= 0 && value == std::floor(value); }

// The positions t (along the line from a, unit direction u) where the line passes
// closer than r to the segment e: the line's chord through the segment's capsule,
// which is convex, so one interval; false when it misses.
bool CapsuleChord(double ax, double ay, double ux, double uy, const Seg2D& e, double r, double& lo, double& hi) {
  lo = 1e100;
  hi = -1e100;
  const auto circle = [&](double cx, double cy) {
    const double wx = ax - cx, wy = ay - cy;
    const double b = wx * ux + wy * uy, c = wx * wx + wy * wy - r * r;
    const double disc = b * b - c;
    if (disc <= 0) return;
    const double root = std::sqrt(disc);
    lo = std::min(lo, -b - root);
    hi = std::max(hi, -b + root);
  };
  circle(e.x1, e.y1);
  circle(e.x2, e.y2);
  const double ex = e.x2 - e.x1, ey = e.y2 - e.y1, length = std::hypot(ex, ey);
  if (length > 1e-12) {
    const double dx = ex / length, dy = ey / length;
    // Along the segment from 0 to its length, across it within r.
    double from = -1e100, to = 1e100;
    const auto within = [&](double start, double rate, double min, double max) {
      if (std::fabs(rate) < 1e-12) {
        if (start < min || start > max) from = 1e100;
        return;
      }
      double t1 = (min - start) / rate, t2 = (max - start) / rate;
      if (t1 > t2) std::swap(t1, t2);
      from = std::max(from, t1);
      to = std::min(to, t2);
    };
    within((ax - e.x1) * dx + (ay - e.y1) * dy, ux * dx + uy * dy, 0, length);
    within((ax - e.x1) * -dy + (ay - e.y1) * dx, ux * -dy + uy * dx, -r, r);
    if (from < to) {
      lo = std::min(lo, from);
      hi = std::max(hi, to);
    }
  }
  return lo < hi;
}

}  // namespace

const CklgeoPolyList& CFrameMcFitContext::GetSideRegion(const CFramePlankBody& body, std::optional<PlankFace> face) {
  static const CklgeoPolyList kNone;
  if (sideRegions_.empty()) {
    std::vector<CFrameSideOutline> sides;
    body.GetSideOutlines(sides, true);
    sideRegions_.resize(4);
    for (std::size_t n = 0; n < sides.size() && n < 4; ++n) sideRegions_[n] = sides[n].pieces;
  }
  return face && IsLongFace(*face) ? sideRegions_[std::size_t(IndexOf(*face))] : kNone;
}

// --- nail group (306) ---------------------------------------------------------------------
bool CFrameMcNailGroup::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) {
  if (!IsCount(par[3]) || !IsCount(par[4]) || par[3] * par[4] > kMaxNails) {
    Settings().LogF(PlankGuid(body), "Nail group %d has %g columns and %g rows: not kept on the plank",
                    McInt(par[kMcIdPar]), par[3], par[4]);
    return false;
  }
  const std::optional<PlankFace> side = SideFace(*this, 10);
  if (IsEndFace(side)) return true;
  const double ux = std::cos(Rad(par[5])), uy = std::sin(Rad(par[5]));
  const double vx = std::cos(Rad(par[6])), vy = std::sin(Rad(par[6]));
  const double c = std::max(0.0, (par[3] - 1) * par[7]), r = std::max(0.0, (par[4] - 1) * par[8]);
  double xMin = 1e100, xMax = -1e100;
  for (const double a : {-kMargin, c + kMargin})
    for (const double b : {-kMargin, r + kMargin}) {
      const double x = par[1] + a * ux + b * vx;
      xMin = std::min(xMin, x);
      xMax = std::max(xMax, x);
    }
  if (!OverlapsLength(xMin, xMax, body)) return false;

  // Without a face no nail is clear, whatever the face across.
  const CklgeoPolyList* faces[2] = {&fit.GetSideRegion(body, side), nullptr};
  if ((IntPar(*this, 9) & 1) != 0 && side) faces[1] = &fit.GetSideRegion(body, Opposite(*side));
  const double limit = NailLimit(body);
  const int columns = int(par[3]), rows = int(par[4]);
  const auto at = [&](int t, int i, double& x, double& y) {
    x = par[1] + t * par[7] * ux + i * par[8] * vx;
    y = par[2] + t * par[7] * uy + i * par[8] * vy;
  };
  std::vector<char> accepted(std::size_t(columns) * std::size_t(rows));
  bool all = true;
  for (int t = 0; t < columns; ++t)
    for (int i = 0; i < rows; ++i) {
      double x, y;
      at(t, i, x, y);
      bool ok = true;
      for (const CklgeoPolyList* face : faces)
        if (face != nullptr && !NailClear(*face, x, y, false, limit)) ok = false;
      accepted[std::size_t(t) * std::size_t(rows) + std::size_t(i)] = ok;
      all = all && ok;
    }
  if (all) return true;

  // Each column's runs of accepted rows become groups of their own.
  for (int t = 0; t < columns; ++t)
    for (int i = 0; i < rows;) {
      if (!accepted[std::size_t(t) * std::size_t(rows) + std::size_t(i)]) {
        ++i;
        continue;
      }
      int end = i;
      while (end < rows && accepted[std::size_t(t) * std::size_t(rows) + std::size_t(end)]) ++end;
      std::unique_ptr<CFrameMcBase> piece = Clone();
      at(t, i, piece->par[1], piece->par[2]);
      piece->par[3] = 1;
      piece->par[4] = end - i;
      fit.AddPiece(std::move(piece));
      i = end;
    }
  return false;
}

// --- nail line (307): par1..par4 line, par7 side ---------------------------------------------------
bool CFrameMcNailLine::GetLineRect(CklgeoPoly& poly, double h) const {
  poly.Clear();
  double ux, uy;
  UnitDir(par[3] - par[1], par[4] - par[2], ux, uy);
  const double nx = -uy * h, ny = ux * h;
  poly.AddPoint(par[1] + nx, par[2] + ny);
  poly.AddPoint(par[1] - nx, par[2] - ny);
  poly.AddPoint(par[3] - nx, par[4] - ny);
  poly.AddPoint(par[3] + nx, par[4] + ny);
  return poly.Finish();
}

bool CFrameMcNailLine::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext& fit) {
  const std::optional<PlankFace> side = SideFace(*this, 7);
  if (IsEndFace(side)) return true;
  const double x1 = par[1], y1 = par[2], x2 = par[3], y2 = par[4];
  double ux, uy;
  UnitDir(x2 - x1, y2 - y1, ux, uy);
  const double spread = kMargin * std::fabs(uy);  // the rectangle's half width along x
  if (!OverlapsLength(std::min(x1, x2) - spread, std::max(x1, x2) + spread, body)) return false;

  const CklgeoPolyList& region = fit.GetSideRegion(body, side);
  if (body.plank != nullptr && (body.plank->flags & kElemFlagNailEndsOnSide) != 0 &&
      (!region.IsPointInside(x1, y1, true) || !region.IsPointInside(x2, y2, true)))
    return false;
  const double limit = NailLimit(body);
  const double length = std::hypot(x2 - x1, y2 - y1);
  if (length < kSingleNail) return NailClear(region, x1, y1, true, limit);

  // The parts of the line inside each piece of the region that keep the limit from
  // its edges, as positions along the line.
  CIntervalSet usable;
  std::vector<Seg2D> inside, edges;
  for (const CklgeoPoly& poly : region) {
    {
      const CToleranceScope tolerance(kLineClip);
      poly.ClipLine(x1, y1, x2, y2, inside, false, true, true, 0);
    }
    if (inside.empty()) continue;
    CIntervalSet near;
    poly.GetEdgeSegments(edges, true, true, nullptr, nullptr, false);
    for (const Seg2D& edge : edges) {
      double lo, hi;
      if (CapsuleChord(x1, y1, ux, uy, edge, limit, lo, hi)) near.Add(lo, hi);
    }
    for (const Seg2D& part : inside) {
      CIntervalSet kept;
      kept.Set((part.x1 - x1) * ux + (part.y1 - y1) * uy, (part.x2 - x1) * ux + (part.y2 - y1) * uy);
      kept.Subtract(near);
      for (const Interval1D& span : kept.Intervals()) usable.Add(span.from, span.to);
    }
  }
  if (usable.GetCount() == 0) return false;

  const auto lineOf = [&](CFrameMcBase& mc, const Interval1D& span) {
    mc.par[1] = x1 + span.from * ux;
    mc.par[2] = y1 + span.from * uy;
    mc.par[3] = x1 + span.to * ux;
    mc.par[4] = y1 + span.to * uy;
  };
  for (int i = 1; i < usable.GetCount(); ++i) {
    std::unique_ptr<CFrameMcBase> piece = Clone();
    lineOf(*piece, usable[i]);
    fit.AddPiece(std::move(piece));
  }
  lineOf(*this, usable[0]);
  return true;
}
