// Nail rows along a line: the free stretches of a row on the face under work and
// the nails placed in them, as one even row per stretch where one fits and one by
// one where none does. See Boards/NailRows.hpp for what a row guarantees.
#include "Boards/NailRows.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "Boards/BoardOwner.hpp"
#include "Core/Tolerances.hpp"
#include "NailRowGeom.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// A stretch shorter than this (or than mindistnails) gets one nail in its middle.
constexpr double kShortStretch = 0.002;
// Gaps below this count as none; a row is this much longer than its gaps to be a row.
constexpr double kMinGap = 0.0001;
constexpr double kRowSlack = 0.001;
// Positions this close to a range's end count as on it.
constexpr double kPosEps = 0.00001;
// A single nail's line is made this long, so the made line has a direction.
constexpr double kSingleNailLine = 0.001;
// A layer normal with a squared length above this is given.
constexpr double kNormalGiven = 0.9;
// Parts of a row inside a polygon shorter than this are nothing.
constexpr double kClipTolerance = 0.0001;
// The fit keeps nails this much less than the CNC limit from an edge.
constexpr double kCncLimitSpare = 0.0001;
// A pass of the one-by-one walk that places no nail steps back by this much.
constexpr double kBackStep = 0.0005;
// A single nail splits a range around a blocked spot at most this deep.
constexpr int kMaxSplitDepth = 64;

bool Inside(const CIntervalSet& set, double x, Interval1D& found) {
  const int k = set.Find(x, false);
  if (k < 0) return false;
  found = set[k];
  return true;
}

// The nails the save's fit of the target's machinings leaves out: those not inside
// the face's outline pieces by more than the CNC limit of the target's kind (the
// limit less 0.0001, as the fit keeps it).
int CountNearEdge(const SFrameNailRowJob& job, const SFrameNailFace& face,
                  const std::vector<SFrameNailCreatedLine::SNail>& nails) {
  if (face.target == nullptr || face.target->handler == nullptr || face.outline.pieces.empty()) return 0;
  const CFrameCncLimits defaults;
  const CFrameCncLimits& limits = job.limits != nullptr ? *job.limits : defaults;
  const bool board = face.target->handler->kindMask == kElemKindBoard;
  const double limit = (board ? limits.nailMinDistBoard : limits.nailMinDistPlank) - kCncLimitSpare;
  int near = 0;
  for (const SFrameNailCreatedLine::SNail& nail : nails) {
    bool clear = false;
    for (const CklgeoPoly& poly : face.outline.pieces)
      clear = clear || (poly.IsPointInside(nail.x, nail.y, true) && poly.DistToPoint(nail.x, nail.y, true) > limit);
    if (!clear) ++near;
  }
  return near;
}

const API_Guid* GuidOf(const SFrameNailFace& face) {
  return face.target != nullptr && face.target->handler != nullptr ? &face.target->handler->Guid() : nullptr;
}
std::string TargetId(const SFrameNailFace& face) {
  return face.target != nullptr ? face.target->IdText() : std::string();
}

void PlaceSingle(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget* plank, double x,
                 double y, double spacing, std::optional<PlankFace> side, const double* startGap, const double* endGap,
                 int depth) {
  const bool hasStart = startGap != nullptr && *startGap >= kMinGap;
  const bool hasEnd = endGap != nullptr && *endGap >= kMinGap;
  const double gs = hasStart ? *startGap : 0, ge = hasEnd ? *endGap : 0;
  const double p = (x + gs + y - ge) / 2;
  Interval1D k{};
  if (!Inside(face.checker.blocked, p, k)) {
    CreateNailLine(job, face, plank, p, p + kSingleNailLine, spacing, kNailRowFirstOnly, side);
    return;
  }
  if (k.from < x - kPosEps && k.to > y + kPosEps) {
    double px, py;
    nailrow::PointAt(face.checker.line, p, px, py);
    job.services.LogF(GuidOf(face),
                      "Nail target %s: Skipped nailing point at %.0f, %.0f because of overlap and no space",
                      TargetId(face).c_str(), px * 1000, py * 1000);
    return;
  }
  if (depth >= kMaxSplitDepth) return;
  const bool startFree = !hasStart || k.to < x + gs;
  const bool endFree = !hasEnd || k.from > y - ge;
  if ((((k.to - p > p - k.from) || !startFree || k.to > y + kPosEps) && k.from > x - kPosEps && endFree) ||
      (k.to < y + kPosEps && startFree)) {
    PlaceSingle(job, face, plank, k.from, k.from, spacing, side, nullptr, nullptr, depth + 1);
    return;
  }
  PlaceSingle(job, face, plank, x, k.from, spacing, side, hasStart ? &gs : nullptr, nullptr, depth + 1);
  const double restGap = x + gs - k.to;
  const bool restGiven = hasStart && x + gs > k.to;
  PlaceSingle(job, face, plank, k.to, y, spacing, side, restGiven ? &restGap : nullptr, hasEnd ? &ge : nullptr,
              depth + 1);
}

// The face of the target the nail lines go on.
std::optional<PlankFace> NailSide(const SFrameNailFace& face, const SFrameNailTarget* plank) {
  if (plank == nullptr || face.target == nullptr) return face.side;
  const CFramePlankBody& body = face.target->body;
  const Vec3D start = plank->body.frame.S;
  if (face.layerNormal.Dot(face.layerNormal) > kNormalGiven) return GetFarSide(body, face.layerNormal, start);
  const double d3 = std::fabs(body.faces[3].plane.SignedDistance(start));
  const double d1 = std::fabs(body.faces[1].plane.SignedDistance(start));
  return d3 > d1 ? PlankFace::Back : PlankFace::Front;
}

// Removes from the free set where the row, seen in plan, lies inside a fill.
void RemoveFills(const SFrameNailRowJob& job, const SFrameNailFace& face, const CLine2D& row, CIntervalSet& free) {
  if (job.fills.empty()) return;
  const Vec3D a = face.toWorld.TransformPoint(Vec3D{row.x1, row.y1, 0});
  const Vec3D b = face.toWorld.TransformPoint(Vec3D{row.x2, row.y2, 0});
  CLine2D plan;
  const bool hasPlan = plan.Set(a.x, a.y, b.x, b.y);
  CIntervalSet inside(free.GetTolerance());
  std::vector<Seg2D> parts;
  for (const CklgeoPoly& fill : job.fills) {
    if (!fill.IsFinished()) continue;
    if (!hasPlan) {
      // The row stands upright over one plan point: all of it or nothing.
      if (fill.IsPointInside(a.x, a.y, true)) inside.Add(0, row.length);
      continue;
    }
    fill.ClipLine(a.x, a.y, b.x, b.y, parts, false, true, true, kClipTolerance);
    const double scale = row.length / plan.length;
    for (const Seg2D& s : parts)
      inside.Add(nailrow::PositionOf(plan, s.x1, s.y1) * scale, nailrow::PositionOf(plan, s.x2, s.y2) * scale);
  }
  if (inside.GetCount() > 0) free.Subtract(inside);
}

// The face of the plank behind (index 0..3) that faces the nailed target face, or
// -1 (also without a target or a long face).
int FacingFace(const SFrameNailFace& face, const SFrameNailTarget& plank, std::optional<PlankFace> side) {
  if (face.target == nullptr || !side || !IsLongFace(*side)) return -1;
  const Vec3D targetNormal = face.target->body.faces[IndexOf(*side)].Normal();
  for (int f = 0; f < 4; ++f)
    if (plank.body.faces[f].Normal().Dot(targetNormal) > kCosOneDegree) return f;
  return -1;
}

// Keeps nails off the grooves of the plank behind on its face w: a groove the row
// crosses over half a spacing or more is cut out of the free stretch, a shorter
// one blocks its stretch for the checker.
void AvoidGrooves(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget& plank, int w,
                  const CLine2D& row, double spacing, const CFrameMcList& mcs, CIntervalSet& free) {
  const double margin = job.settings.mindistmc;
  std::vector<Seg2D> parts;
  for (std::size_t i = 0; i < mcs.Count(); ++i) {
    const CFrameMcBase& mc = mcs.At(i);
    if (!mc.Is(McCode::Groove) || McInt(mc.par[8]) != w + 1) continue;
    CklgeoPoly rect;
    if (!CFrameMcGroove::SParams::Of(mc).GetPolygon(rect)) continue;
    CklgeoPoly mapped;
    for (const CklgeoVertex& v : rect.vertices) {
      if (v.status & 0x10) break;
      const Vec3D q = face.toFace.TransformPoint(plank.body.faces[w].PlaneToWorld(v.x, v.y));
      mapped.AddPoint(q.x, q.y);
    }
    mapped.CloseContour();
    if (!mapped.Finish()) continue;
    mapped.ClipLine(row.x1, row.y1, row.x2, row.y2, parts, false, true, true, kClipTolerance);
    if (parts.empty()) continue;
    double p1 = row.length, p2 = 0;
    for (const Seg2D& s : parts) {
      for (double t : {nailrow::PositionOf(row, s.x1, s.y1), nailrow::PositionOf(row, s.x2, s.y2)}) {
        p1 = std::min(p1, t);
        p2 = std::max(p2, t);
      }
    }
    p1 -= margin;
    p2 += margin;
    if (p2 - p1 >= spacing / 2) {
      CIntervalSet cut(free.GetTolerance());
      cut.Set(p1, p2);
      free.Subtract(cut);
    } else {
      face.checker.blocked.Add(p1, p2);
    }
  }
}

// Keeps nails off the drillings of the plank behind that are drilled from the faces
// beside its face w and come within the check distance of the target face.
void AvoidDrillings(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget& plank, PlankFace side,
                    int w, const CLine2D& row, const CFrameMcList& mcs, CIntervalSet& free) {
  const CPlanePoly& targetFace = face.target->body.faces[IndexOf(side)];
  const double margin = job.settings.mindistmc;
  for (std::size_t i = 0; i < mcs.Count(); ++i) {
    const CFrameMcBase& mc = mcs.At(i);
    if (!mc.Is(McCode::Drill)) continue;
    const std::optional<PlankFace> drilled = FaceIfSide(McInt(mc.par[5]));
    const PlankFace beside = NextLongFace(FaceAtIndex(w));
    if (drilled != beside && drilled != Opposite(beside)) continue;
    const Vec3D centre = plank.body.faces[IndexOf(*drilled)].PlaneToWorld(mc.par[1], mc.par[2]);
    const double delta = std::fabs(targetFace.plane.SignedDistance(centre));
    const double r = mc.par[3] / 2 + margin;
    if (!std::isfinite(delta) || !std::isfinite(r) || !(delta - r <= job.settings.distchecknails)) continue;
    const Vec3D q = face.toFace.TransformPoint(centre);
    const double x = nailrow::PositionOf(row, q.x, q.y);
    double mx, my;
    nailrow::PointAt(row, x, mx, my);
    const double shift = delta - job.settings.distchecknails;  // to the left of the row
    mx += -row.Uy() * shift;
    my += row.Ux() * shift;
    double t0 = x - r, t1 = x + r;
    nailrow::CircleCut(row, mx, my, r, t0, t1);
    CIntervalSet cut(free.GetTolerance());
    cut.Set(t0, t1);
    free.Subtract(cut);
  }
}

// Keeps nails off the grooves and drillings of the plank behind.
void AvoidMachinings(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget& plank,
                     std::optional<PlankFace> side, const CLine2D& row, double spacing, CIntervalSet& free) {
  const int w = FacingFace(face, plank, side);
  if (w < 0) return;
  const CFrameMcList* mcs = plank.ReadMachinings();
  if (mcs == nullptr) return;
  AvoidGrooves(job, face, plank, w, row, spacing, *mcs, free);
  AvoidDrillings(job, face, plank, *side, w, row, *mcs, free);
}

// Nails placed one by one over [o, t]: each as far along as the blocked positions
// and mindistnails allow, at most a spacing apart. Nails lie at least mindistnails
// apart, so a sound walk places no more than length / mindistnails + 2 of them;
// between two nails a pass either steps back by at least kBackStep or passes a
// blocked interval. Blocked intervals can send the walk back and forth, so it
// ends, with the spacing warning, when it would place more nails or make more
// passes than that allows.
void WalkSingleNails(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget* plank, double o,
                     double t, double gs, double ge, double c, std::optional<PlankFace> side) {
  const double m = job.settings.mindistnails;
  const CIntervalSet& blocked = face.checker.blocked;
  const double length = face.checker.line.length;
  const double maxNails = length / std::max(m, kNailMinSpacing) + 2;
  const double maxPasses = maxNails * (length / kBackStep + blocked.GetCount() + 2);
  const auto exceeded = [&] {
    job.services.LogF(GuidOf(face), "WARNING: Spacing rule exceeded. Target ID=%s", TargetId(face).c_str());
  };
  double g = o + gs;
  double nails = 0;
  Interval1D k{};
  for (double pass = 0;; ++pass) {
    if (pass > maxPasses) return exceeded();
    if (Inside(blocked, g, k)) {
      if (k.from < o) {
        g = k.to;
        o = std::max(k.to, o);
      } else {
        g = k.from;
      }
      if (t < g) return exceeded();
    }
    const double h = g + c;
    double i = std::min(t, h);
    if (Inside(blocked, i, k)) {
      if (g > k.from - std::max(kMinGap, m)) {
        if (k.to <= t)
          i = k.to;
        else
          i = g > k.from ? h : k.from;
      } else {
        i = k.from;
      }
    }
    if (m < i - g + kPosEps || i - g < kRowSlack || i - m - kRowSlack < o || m < kRowSlack) {
      if (++nails > maxNails) return exceeded();
      PlaceSingle(job, face, plank, g, g, c, side, nullptr, nullptr, 0);
      if (g + kPosEps > t - ge || i - g < kMinGap) return;
      o = g + m;
      if (o >= t - ge) return;
      g = std::max(o, i);
    } else {
      g = i - m - kBackStep;
    }
  }
}

}  // namespace

SFrameNailTarget SFrameNailTarget::FromHandler(IFramePlankHandler& handler, bool withBody) {
  SFrameNailTarget t;
  if (withBody) t.body.SetPlank(&handler);
  t.handler = &handler;
  if (!FindOwnerRelation(handler.GetRelations(), t.owner)) t.owner = API_Guid{};
  return t;
}

const CFrameMcList* SFrameNailTarget::ReadMachinings() const {
  if (machinings != nullptr) return machinings;
  return handler != nullptr ? &handler->ReadMcList() : nullptr;
}

std::string SFrameNailTarget::IdText() const { return handler != nullptr ? handler->GetId() : std::string(); }

void NailAlongLine(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget* plank,
                   const CLine2D& rowIn, double a, double b, double c, int flags, double e) {
  if (!(c >= kNailMinSpacing) || !std::isfinite(c)) return;
  CLine2D row = rowIn;
  if (flags & kNailRowOrient) {
    const double ux = row.Ux(), uy = row.Uy();
    const double dominant = std::fabs(ux) < std::fabs(uy) ? uy : ux;
    if (dominant < 0) {
      row.Set(rowIn.x2, rowIn.y2, rowIn.x1, rowIn.y1);
      const int first = flags & kNailRowFirstOnly, last = flags & kNailRowLastOnly;
      flags = (flags & ~(kNailRowFirstOnly | kNailRowLastOnly)) | (first ? kNailRowLastOnly : 0) |
              (last ? kNailRowFirstOnly : 0);
      std::swap(a, b);
    }
  }
  const SFrameNailRowSettings& set = job.settings;
  const double m = set.mindistnails;
  CIntervalSet free;
  face.GetFreeIntervals(row, free, e, 0, 0);
  face.ClipByCreatedLines(row, plank, free, m, m, false);
  RemoveFills(job, face, row, free);
  face.checker.Init(face, row, set);
  const std::optional<PlankFace> side = NailSide(face, plank);
  if (plank != nullptr) AvoidMachinings(job, face, *plank, side, row, c, free);

  const std::vector<Interval1D> stretches = free.Intervals();
  const double n = row.length;
  const bool single = (flags & (kNailRowFirstOnly | kNailRowLastOnly)) != 0;
  for (std::size_t idx = 0; idx < stretches.size(); ++idx) {
    const bool first = idx == 0, last = idx + 1 == stretches.size();
    double o = stretches[idx].from, t = stretches[idx].to;
    if (t - o < std::max(m, kShortStretch)) {
      if (!single) PlaceSingle(job, face, plank, o, t, c, side, nullptr, nullptr, 0);
      if ((flags & kNailRowFirstOnly) && first) PlaceSingle(job, face, plank, o, o, c, side, nullptr, nullptr, 0);
      if ((flags & kNailRowLastOnly) && last) PlaceSingle(job, face, plank, t, t, c, side, nullptr, nullptr, 0);
      continue;
    }
    double gs = o < a ? std::min(a - o, t - o) : 0;
    double ge = n - t < b ? std::min(b - (n - t), t - o) : 0;
    if (set.nofirstlast) {
      if (2 * c + kRowSlack <= t - o) {
        o += c / 2;
        t -= c / 2;
        gs = std::max(gs, c / 2);
        ge = std::max(ge, c / 2);
      } else {
        o = t = (o + t) / 2;
      }
    }
    if (gs + ge + kRowSlack > t - o) {
      PlaceSingle(job, face, plank, o, t, c, side, &gs, &ge, 0);
      continue;
    }
    if (single) {
      if ((flags & kNailRowFirstOnly) && first) PlaceSingle(job, face, plank, o, o, c, side, &gs, &ge, 0);
      if ((flags & kNailRowLastOnly) && last) PlaceSingle(job, face, plank, t, t, c, side, &gs, &ge, 0);
      continue;
    }
    Interval1D k{};
    if (Inside(face.checker.blocked, o, k) && c > m && gs < k.to - o + kRowSlack && k.to < t) {
      o = k.to;
      gs = 0;
    }
    if (Inside(face.checker.blocked, t, k) && c > m && ge < t - k.from + kRowSlack && o < k.from) {
      t = k.from;
      ge = 0;
    }
    // A stretch shortened to a blocked spot may leave too little for its gaps: one
    // nail, as for any stretch too short for them (a row there would run backwards).
    if (gs + ge + kRowSlack > t - o) {
      PlaceSingle(job, face, plank, o, t, c, side, &gs, &ge, 0);
      continue;
    }
    CFrameNailChecker::SRow fit;
    fit.start = o;
    fit.end = t;
    fit.spacing = c;
    fit.requested = c;
    if (face.checker.FitRow(fit, gs, ge, set, 3)) {
      CreateNailLine(job, face, plank, fit.start, fit.end, fit.spacing, 0, side);
      continue;
    }
    WalkSingleNails(job, face, plank, o, t, gs, ge, c, side);
  }
}

void PlaceSingleNail(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget* plank, double from,
                     double to, double spacing, std::optional<PlankFace> side, const double* startGap,
                     const double* endGap) {
  PlaceSingle(job, face, plank, from, to, spacing, side, startGap, endGap, 0);
}

void CreateNailLine(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget* plank, double from,
                    double to, double spacing, int flags, std::optional<PlankFace> side) {
  const CLine2D& row = face.checker.line;
  double ax, ay, bx, by;
  nailrow::PointAt(row, from, ax, ay);
  nailrow::PointAt(row, to, bx, by);
  CFrameMcList* list = face.machinings;
  if (list == nullptr && face.target != nullptr && face.target->handler != nullptr)
    list = &face.target->handler->GetMcList();
  const SFrameNailRowSettings& set = job.settings;
  const auto make = [&](double x1, double y1, double x2, double y2) {
    if (list == nullptr) return;
    std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(McCode::NailLine);
    mc->par[1] = x1;
    mc->par[2] = y1;
    mc->par[3] = x2;
    mc->par[4] = y2;
    mc->par[5] = spacing;
    mc->par[6] = kNailLineMadeFlags;
    mc->par[7] = side ? SideOf(*side) : 0;
    mc->par[8] = set.forcenail;
    list->AddOrMerge(std::move(mc), kMcMergeEither);
  };
  const bool atFrom = (flags & kNailRowFirstOnly) != 0, atTo = (flags & kNailRowLastOnly) != 0;
  if (atFrom) make(ax, ay, ax, ay);
  if (atTo) make(bx, by, bx, by);
  if (!atFrom && !atTo) make(ax, ay, bx, by);
  // The nails, for the spacing checks of the later nails of this row and of the
  // later rows on the face.
  SFrameNailCreatedLine made;
  made.line.Set(ax, ay, bx, by);
  made.plank = plank;
  if (atFrom) made.nails.push_back({ax, ay});
  if (atTo) made.nails.push_back({bx, by});
  if (!atFrom && !atTo) {
    const double len = std::hypot(bx - ax, by - ay);
    if (len <= kSingleNailLine / 2) {
      made.nails.push_back({ax, ay});
    } else if (spacing > kNailMinSpacing) {
      for (int k = 0; k < kNailRowMaxNails; ++k) {
        const double d = k * spacing;
        if (!(d < len + spacing / 2)) break;
        double x, y;
        nailrow::PointAt(row, from + d, x, y);
        made.nails.push_back({x, y});
      }
    }
  }
  for (const SFrameNailCreatedLine::SNail& nail : made.nails) face.checker.AddNail(nail.x, nail.y, plank, set);
  face.nearEdge += CountNearEdge(job, face, made.nails);
  face.created.push_back(std::move(made));
}

PlankFace GetFarSide(const CFramePlankBody& body, const Vec3D& direction, const Vec3D& point) {
  const double along0 = std::fabs(direction.Dot(body.faces[0].Normal()));
  const double along1 = std::fabs(direction.Dot(body.faces[1].Normal()));
  if (along1 > along0) {
    const double d1 = std::fabs(body.faces[1].plane.SignedDistance(point));
    const double d3 = std::fabs(body.faces[3].plane.SignedDistance(point));
    return d3 > d1 ? PlankFace::Back : PlankFace::Front;
  }
  const double d0 = std::fabs(body.faces[0].plane.SignedDistance(point));
  const double d2 = std::fabs(body.faces[2].plane.SignedDistance(point));
  return d2 > d0 ? PlankFace::Bottom : PlankFace::Top;
}
