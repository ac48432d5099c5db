// The nail checker: the nails recorded near the current row (of the nailed
// neighbours and of this run), the positions they block, and the fit of an even row
// between them.
//
// Every walk here is bounded: a row check visits at most kNailRowMaxNails nails, a
// neighbour's nail line as many, and the spacing steps end after as many tries.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Boards/NailRows.hpp"
#include "Core/Tolerances.hpp"
#include "Operations/PlankBroadPhase.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/McList.hpp"
#include "NailRowGeom.hpp"

namespace {

// A recorded nail this much closer than mindistnails conflicts; the blocked circle
// is a little wider, so a nail placed at its border passes the check.
constexpr double kConflictEps = 0.00001;
constexpr double kBlockEps = 0.00002;
// A row shorter than this is not fitted; checks run this far past the row's end.
constexpr double kMinRowLength = 0.001;
constexpr double kRowEndSlack = 0.0005;
// Spacings are cut to whole multiples of this.
constexpr double kSpacingStep = 0.0001;
// The spacing adjustment needs at least this spacing.
constexpr double kMinAdjustSpacing = 0.0005;
// A nail line of this length or less is one nail.
constexpr double kSingleNailLength = 0.001;
// Each spacing step asks for 2 % less.
constexpr double kSpacingShrink = 0.98;

// Multiples of a spacing closer than this to a whole number are whole.
constexpr double kWholeEps = 1e-9;

double CutToStep(double v) { return std::floor(v / kSpacingStep + 1e-9) * kSpacingStep; }

bool SameGuid(const API_Guid& a, const API_Guid& b) { return a == b; }

}  // namespace

CFrameNailChecker::CFrameNailChecker() = default;
CFrameNailChecker::~CFrameNailChecker() { delete broadPhase_; }

void CFrameNailChecker::LoadElemPlanks(std::vector<SFrameNailTarget> planks) {
  elemPlanks = std::move(planks);
  neighbours.clear();
  delete broadPhase_;
  broadPhase_ = new CFramePlankBroadPhase(0);
  for (std::size_t i = 0; i < elemPlanks.size(); ++i) broadPhase_->Put(i, elemPlanks[i].body.GetBoundBox());
}

void CFrameNailChecker::FindNailedNeighbours(const SFrameNailTarget& target, const Vec3D& layerNormal,
                                             const SFrameNailRowSettings& settings) {
  neighbours.clear();
  if (elemPlanks.empty() || broadPhase_ == nullptr) return;
  // Grown across the face pair the layer normal runs along (the board's thickness,
  // faces 1 and 3, without a layer normal) and at both ends.
  const CFramePlankFrame& f = target.body.frame;
  const double along0 = std::fabs(layerNormal.x * f.Z.x + layerNormal.y * f.Z.y + layerNormal.z * f.Z.z);
  const double along1 = std::fabs(layerNormal.x * f.Y.x + layerNormal.y * f.Y.y + layerNormal.z * f.Y.z);
  CFramePlankBodyOffsets offsets;
  const double d = settings.distchecknails, m = settings.mindistnails;
  if (along0 > along1) {
    offsets.top = offsets.bottom = d;
  } else {
    offsets.left = offsets.right = d;
  }
  offsets.beginExtension = offsets.endExtension = m;
  CFramePlankBody grown;
  if (!grown.BuildFaces(f, offsets)) return;
  for (std::size_t key : broadPhase_->Near(grown.GetBoundBox())) {
    const SFrameNailTarget& plank = elemPlanks[key];
    if (SameGuid(plank.owner, target.owner)) continue;
    if (target.handler != nullptr && plank.handler == target.handler) continue;
    const CFrameMcList* mcs = plank.ReadMachinings();
    if (mcs == nullptr) continue;
    bool hasNails = false;
    for (std::size_t i = 0; i < mcs->Count() && !hasNails; ++i) hasNails = mcs->At(i).Is(McCode::NailLine);
    if (!hasNails) continue;
    CFrameBodyIntersection one, two;
    Intersect(grown, plank.body, one);
    if (one.touching == 0) continue;
    Intersect(plank.body, grown, two);
    if (two.touching == 0) continue;
    neighbours.push_back(&plank);
  }
}

void CFrameNailChecker::Init(const SFrameNailFace& face, const CLine2D& row, const SFrameNailRowSettings& settings) {
  line = row;
  points.clear();
  const double m = settings.mindistnails;
  const Vec3D normal = face.toWorld.RotateVector(Vec3D{0, 0, 1});
  for (const SFrameNailTarget* neighbour : neighbours) {
    const CFrameMcList* mcs = neighbour->ReadMachinings();
    if (mcs == nullptr) continue;
    for (std::size_t i = 0; i < mcs->Count(); ++i) {
      const CFrameMcBase& mc = mcs->At(i);
      if (!mc.Is(McCode::NailLine)) continue;
      const int sideFace = McInt(mc.par[7]) - 1;
      if (sideFace < 0 || sideFace > 5) continue;
      const CPlanePoly& side = neighbour->body.faces[sideFace];
      const Vec3D n = side.Normal();
      if (std::fabs(n.x * normal.x + n.y * normal.y + n.z * normal.z) < kCosOneDegree) continue;
      const double x1 = mc.par[1], y1 = mc.par[2], x2 = mc.par[3], y2 = mc.par[4], s = mc.par[5];
      const double len = std::hypot(x2 - x1, y2 - y1);
      if (!std::isfinite(len) || !std::isfinite(s)) continue;
      int count = 0;
      if (len <= kSingleNailLength) {
        count = 1;
      } else if (s > kNailMinSpacing) {
        const double n0 = std::floor((len + kSingleNailLength) / s);
        count = n0 + 1 > kNailRowMaxNails ? kNailRowMaxNails : int(n0) + 1;
      }
      for (int k = 0; k < count; ++k) {
        const double step = k * s;
        if (k > 0 && !(step < len + kSingleNailLength)) break;
        const double t = len > 0 ? step / len : 0;
        const Vec3D p = side.PlaneToWorld(x1 + t * (x2 - x1), y1 + t * (y2 - y1));
        const Vec3D q = face.toFace.TransformPoint(p);
        if (std::fabs(q.z) > settings.distchecknails + kConflictEps) continue;
        if (nailrow::SegmentDistance(row, q.x, q.y) < m + kConflictEps) points.push_back({q.x, q.y, neighbour});
      }
    }
  }
  for (const SFrameNailCreatedLine& made : face.created)
    for (const SFrameNailCreatedLine::SNail& nail : made.nails)
      if (nailrow::SegmentDistance(row, nail.x, nail.y) < m + kConflictEps) points.push_back({nail.x, nail.y, made.plank});
  BlockNails(row, 0, row.length, blocked, settings);
}

void CFrameNailChecker::BlockNails(const CLine2D& row, double from, double to, CIntervalSet& set,
                                   const SFrameNailRowSettings& settings) const {
  set.Clear();
  const double m = settings.mindistnails;
  if (!(m >= kNailMinSpacing)) return;
  CLine2D part;
  double ax, ay, bx, by;
  nailrow::PointAt(row, from, ax, ay);
  nailrow::PointAt(row, to, bx, by);
  const bool hasPart = part.Set(ax, ay, bx, by);
  for (const SPoint& p : points) {
    const double dist = hasPart ? nailrow::SegmentDistance(part, p.x, p.y) : std::hypot(p.x - ax, p.y - ay);
    if (!(dist < m + kConflictEps)) continue;
    double t0, t1;
    if (nailrow::CircleCut(row, p.x, p.y, m + kBlockEps, t0, t1)) set.Add(t0, t1);
  }
}

void CFrameNailChecker::AddNail(double x, double y, const SFrameNailTarget* element,
                                const SFrameNailRowSettings& settings) {
  points.push_back({x, y, element});
  const double m = settings.mindistnails;
  if (std::fabs(m) > kConflictEps) {
    const double f = nailrow::PositionOf(line, x, y);
    blocked.Add(f - m, f + m);
  }
}

bool CFrameNailChecker::CheckRow(double from, double to, double spacing, SRow& row, double& conflictFrom,
                                 double& conflictTo, const SFrameNailRowSettings& settings) const {
  const double m = settings.mindistnails;
  const bool single = !(spacing > kNailMinSpacing);
  for (int k = 0; k < kNailRowMaxNails; ++k) {
    const double pos = from + k * spacing;
    if (k > 0 && (single || !(pos < to + kRowEndSlack))) return true;
    // A blocked position (a narrow groove, a nail's reach) takes no nail.
    const int b = blocked.Find(pos, false);
    if (b >= 0) {
      conflictFrom = blocked[b].from - from;
      conflictTo = blocked[b].to - from;
      return false;
    }
    double x, y;
    nailrow::PointAt(line, pos, x, y);
    for (const SPoint& p : points) {
      const double d = std::hypot(p.x - x, p.y - y);
      row.nearest = std::min(row.nearest, d);
      if (d < m + kConflictEps) {
        double t0 = pos, t1 = pos;
        nailrow::CircleCut(line, p.x, p.y, m + kBlockEps, t0, t1);
        conflictFrom = t0 - from;
        conflictTo = t1 - from;
        return false;
      }
    }
  }
  // More nails than a row may hold: the row does not check.
  conflictFrom = conflictTo = 0;
  return false;
}

namespace {

struct FitStep {
  const CFrameNailChecker& checker;
  const SFrameNailRowSettings& settings;

  bool Check(double from, double to, double g, CFrameNailChecker::SRow& row) const {
    double c0 = 0, c1 = 0;
    return checker.CheckRow(from, to, g, row, c0, c1, settings);
  }

  // One spacing: the gaps (given up in proportion, then shortened), then the
  // spacing evened out over the free length.
  bool Fit(CFrameNailChecker::SRow& row, double gs, double ge, int level) const {
    // Gaps that leave less than nothing would make a row run backwards.
    if (row.end - row.start < kMinRowLength || row.start + gs > row.end - ge) return false;
    row.nearest = 1e10;
    const double g = row.spacing;
    // What the free length lacks to be a whole number of spacings (none when it is
    // whole but for rounding). Gaps that cannot give it up leave the row to the
    // spacing adjustment below, which spans the whole free length: a row ending at
    // its last whole spacing would leave the rest of the stretch unnailed.
    const double free = row.end - row.start - (gs + ge);
    double d = g - std::fmod(free, g);
    if (d >= g - kWholeEps) d = 0;
    if (gs + ge > kMinRowLength && gs + ge > d) {
      const double s1 = row.start + gs - gs * d / (gs + ge);
      const double e1 = row.end - (ge - ge * d / (gs + ge));
      if (Check(s1, e1, g, row)) {
        row.start = s1;
        row.end = e1;
        return true;
      }
      if (level < 1) return false;
      bool found = false;
      CFrameNailChecker::SRow best;
      for (int i = 0; i < 3; ++i) {
        for (int k = 9; k >= 0; --k) {
          const double q = k / 10.0;
          CFrameNailChecker::SRow variant = row;
          const double vs = i == 1 ? gs : gs * q, ve = i == 0 ? ge : ge * q;
          if (!Fit(variant, vs, ve, 0)) continue;
          if (!found || variant.nearest > best.nearest) best = variant;
          found = true;
        }
      }
      if (found) {
        row = best;
        return true;
      }
    }
    const double h = row.start + gs, k = row.end - ge;
    if (g >= kMinAdjustSpacing) {
      const double n = std::floor((k - h - kMinRowLength) / g) + 2;
      if (n >= 2 && n <= kNailRowMaxNails) {
        const double g1 = CutToStep((k - h) / (n - 1));
        if (g1 >= kNailMinSpacing) {
          const double rest = (k - h) - (n - 1) * g1;
          const double s1 = h + rest / 2, e1 = k - rest / 2;
          if (Check(s1, e1, g1, row)) {
            row.start = s1;
            row.end = e1;
            row.spacing = g1;
            return true;
          }
        }
      }
    }
    return false;
  }
};

}  // namespace

bool CFrameNailChecker::FitRow(SRow& row, double gs, double ge, const SFrameNailRowSettings& settings,
                               int level) const {
  const FitStep step{*this, settings};
  SRow tryRow = row;
  if (step.Fit(tryRow, gs, ge, level)) {
    row = tryRow;
    return true;
  }
  if (level <= 1) return false;
  // Spacings 2 % smaller, down to just above half the requested one.
  SRow smaller = row;
  for (int i = 0; i < kNailRowMaxNails; ++i) {
    if (!(smaller.spacing > smaller.requested / 2)) return false;
    const double g = CutToStep(smaller.spacing * kSpacingShrink);
    if (!(g >= kNailMinSpacing) || !(g < smaller.spacing)) return false;
    smaller.spacing = g;
    tryRow = smaller;
    if (step.Fit(tryRow, gs, ge, 3)) {
      row = tryRow;
      return true;
    }
  }
  return false;
}
