// The stud positions of a spacing rule: rows stepped between fixed studs, on a grid,
// by framing rule, stacked and taken over from another layer (see StudSpacing.hpp).
#include "Elements/StudSpacing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "Core/Tolerances.hpp"
#include "KlHost/AcadException.hpp"

namespace {

// Two fixed studs are parallel to the axis when their unit directions differ by less
// than this in summed components (either way round).
constexpr double kParallelTolerance = 0.001;
// A stud at a fixed stud's position leaves out that stud's extent when their lines
// run the same way within this summed difference of unit directions.
constexpr double kSameDirection = 2e-5;
// A stud may stick out of the area's box across by this much (drawing tolerance).
constexpr double kAreaBoxSlack = 5e-4;
// Slack on the end test so that a stud exactly kStudEndClearance before the end is
// still made although the sum of the steps carries rounding.
constexpr double kEndRounding = 1e-9;
// Distinct positions across when ordering studs and staggering rows.
constexpr double kSamePosition = 0.001;
// Grid steps: a grid step is usable when it is a multiple of the spacing within this.
constexpr double kGridMultiple = 5e-4;
// Grid steps back from the snapped start towards the area's minimum.
constexpr int kMaxGridStepsBack = 102;
// Covered positions and stud pieces along the line.
constexpr double kIntervalTolerance = 1e-5;
// Opening marks: the area is probed this far beyond a fixed stud's side; it runs on
// beside the stud when it holds the probe along the stud's whole run but this, and
// is missing there when it holds no more than this of it.
constexpr double kStretchProbe = 0.005;
constexpr double kStretchRunSlack = 0.001;

bool UnitDirection(const Seg2D& s, double& ux, double& uy) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double len = std::hypot(dx, dy);
  if (!(len > 1e-12)) return false;
  ux = dx / len;
  uy = dy / len;
  return true;
}

}  // namespace

int StudLockMask(int locked) {
  if ((locked & 0x1000) != 0) return locked;
  switch (locked) {
    case 1: return 15;
    case 2: return 5;
    case 3: return 10;
    default: return 0;
  }
}

CFrameStudSpacing::CFrameStudSpacing(SStudSpacingSetup setup)
    : setup_(std::move(setup)), covered_(kIntervalTolerance) {
  const double len = std::hypot(setup_.axisDx, setup_.axisDy);
  if (len > 1e-12) {
    ux_ = setup_.axisDx / len;
    uy_ = setup_.axisDy / len;
  }
  // Across is measured on the right of the axis: negative on its left.
  nx_ = uy_;
  ny_ = -ux_;
  std::vector<Seg2D> edges;
  setup_.area.GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
  minAcross_ = 1e100;
  maxAcross_ = -1e100;
  minAlong_ = 1e100;
  maxAlong_ = -1e100;
  for (const Seg2D& e : edges) {
    for (int k = 0; k < 2; ++k) {
      const double x = k == 0 ? e.x1 : e.x2, y = k == 0 ? e.y1 : e.y2;
      minAcross_ = std::min(minAcross_, Across(x, y));
      maxAcross_ = std::max(maxAcross_, Across(x, y));
      minAlong_ = std::min(minAlong_, Along(x, y));
      maxAlong_ = std::max(maxAlong_, Along(x, y));
    }
  }
  if (edges.empty()) minAcross_ = maxAcross_ = minAlong_ = maxAlong_ = 0;
}

double CFrameStudSpacing::Across(double x, double y) const {
  return (x - setup_.axisX) * nx_ + (y - setup_.axisY) * ny_;
}

double CFrameStudSpacing::Along(double x, double y) const {
  return (x - setup_.axisX) * ux_ + (y - setup_.axisY) * uy_;
}

void CFrameStudSpacing::CheckSpacing(double spacing) const {
  if (std::isfinite(spacing) && spacing >= kMinSpacing) return;
  char value[64];
  std::snprintf(value, sizeof value, "%g", spacing);
  throw kl::CAcadException(std::string("Spacing ") + value + " of rule \"" + setup_.ruleName + "\" in layer \"" +
                           setup_.layerName + "\" is not a length of at least 0.001");
}

int CFrameStudSpacing::MaxRows(double spacing) const {
  const double rows = (maxAcross_ - minAcross_) / spacing + 2.0;
  return rows > 1e6 ? 1000000 : int(rows);
}

void CFrameStudSpacing::AddExisting(const SFixedStud& stud) { fixed_.push_back(stud); }

CFrameStudSpacing::Beside CFrameStudSpacing::AreaBeside(const SFixedStud& stud, int side) const {
  const Seg2D& s = stud.line;
  const double length = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
  if (length < kMinStudPiece || !setup_.area.IsFinished()) return Beside::kNone;
  const double off = side * (stud.width / 2 + kStretchProbe);
  std::vector<Seg2D> pieces;
  setup_.area.ClipLine(s.x1 + nx_ * off, s.y1 + ny_ * off, s.x2 + nx_ * off, s.y2 + ny_ * off, pieces, false, true,
                       true, 0.0001);
  double run = 0;
  for (const Seg2D& p : pieces) run += std::hypot(p.x2 - p.x1, p.y2 - p.y1);
  if (run >= length - kStretchRunSlack) return Beside::kWhole;
  return run > kStretchRunSlack ? Beside::kPart : Beside::kNone;
}

void CFrameStudSpacing::MarkStretchEnds() {
  for (SFixedStud& stud : fixed_) {
    if (stud.kind != 0) continue;
    double fx = 0, fy = 0;
    if (!UnitDirection(stud.line, fx, fy) || std::fabs(fx * ux_ + fy * uy_) < kCosOneDegree) continue;
    const Beside ahead = AreaBeside(stud, 1), behind = AreaBeside(stud, -1);
    if (behind == Beside::kWhole && ahead == Beside::kPart) stud.kind = 2;
    if (ahead == Beside::kWhole && behind == Beside::kPart) stud.kind = 3;
  }
}

void CFrameStudSpacing::AddExistingOrdered(const std::vector<SFixedStud>& studs) {
  std::vector<size_t> order(studs.size());
  std::vector<std::pair<long long, long long>> key(studs.size());
  for (size_t i = 0; i < studs.size(); ++i) {
    order[i] = i;
    const Seg2D& s = studs[i].line;
    const double mx = (s.x1 + s.x2) / 2, my = (s.y1 + s.y2) / 2;
    key[i] = {std::llround(Across(mx, my) / kSamePosition), std::llround(Along(mx, my) / kSamePosition)};
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
  for (size_t i : order) fixed_.push_back(studs[i]);
}

double CFrameStudSpacing::FixedAcross(int index) const {
  const Seg2D& s = fixed_[size_t(index)].line;
  return Across(s.x1, s.y1);
}

bool CFrameStudSpacing::IsCovered(double position) const { return covered_.Find(position, false) >= 0; }

void CFrameStudSpacing::AddPiece(const Seg2D& piece, std::vector<Seg2D>* out, bool record, int code,
                                 double& total) {
  if (out != nullptr) out->push_back(piece);
  if (record) results_.push_back(SStudRecord{piece, code, -1, keepFace_});
  total += std::hypot(piece.x2 - piece.x1, piece.y2 - piece.y1);
}

double CFrameStudSpacing::AddStudAt(double position, std::vector<Seg2D>* out, bool record, double tolerance,
                                    bool noFit, int code) {
  if (!std::isfinite(position) || IsCovered(position)) return 0.0;
  // A stud that would stick out of the area's box across is not made.
  if (setup_.studWidth > 0 && (position - setup_.studWidth / 2 < minAcross_ - kAreaBoxSlack ||
                               position + setup_.studWidth / 2 > maxAcross_ + kAreaBoxSlack))
    return 0.0;
  const double bx = setup_.axisX + nx_ * position, by = setup_.axisY + ny_ * position;
  const double t0 = minAlong_ - 1.0, t1 = maxAlong_ + 1.0;
  std::vector<Seg2D> clipped;
  setup_.area.ClipLine(bx + ux_ * t0, by + uy_ * t0, bx + ux_ * t1, by + uy_ * t1, clipped, false, true, true, 0.0);
  CIntervalSet pieces(kIntervalTolerance);
  for (const Seg2D& c : clipped) pieces.Add(Along(c.x1, c.y1), Along(c.x2, c.y2));

  CIntervalSet remove(kIntervalTolerance);
  for (const SFixedStud& f : fixed_) {
    const double a1 = Across(f.line.x1, f.line.y1), a2 = Across(f.line.x2, f.line.y2);
    double fx = 0, fy = 0;
    if (!UnitDirection(f.line, fx, fy)) continue;
    const bool sameWay = std::fabs(fx - ux_) + std::fabs(fy - uy_) < kSameDirection ||
                         std::fabs(fx + ux_) + std::fabs(fy + uy_) < kSameDirection;
    const bool atPosition = std::fabs(a1 - position) <= tolerance;
    // A parallel fixed stud also covers every line within its own width (and the
    // tolerance) of its centre.
    const bool covers = std::fabs(fx - ux_) + std::fabs(fy - uy_) < kParallelTolerance ||
                        std::fabs(fx + ux_) + std::fabs(fy + uy_) < kParallelTolerance;
    const double half = f.width / 2 + tolerance;
    if ((atPosition && sameWay) || (covers && std::fabs((a1 + a2) / 2 - position) <= half))
      remove.Add(Along(f.line.x1, f.line.y1), Along(f.line.x2, f.line.y2));
  }
  for (const CklgeoPoly& forced : setup_.forced) {
    std::vector<Seg2D> inside;
    forced.ClipLine(bx + ux_ * t0, by + uy_ * t0, bx + ux_ * t1, by + uy_ * t1, inside, false, true, true, 0.0);
    for (const Seg2D& c : inside) remove.Add(Along(c.x1, c.y1), Along(c.x2, c.y2));
  }
  pieces.Subtract(remove);

  double total = 0.0;
  for (const Interval1D& iv : pieces.Intervals()) {
    if (iv.to - iv.from <= kMinStudPiece) continue;
    Seg2D piece{bx + ux_ * iv.from, by + uy_ * iv.from, bx + ux_ * iv.to, by + uy_ * iv.to};
    if (noFit) {
      AddPiece(piece, out, record, code, total);
      continue;
    }
    if (fit_ ? !fit_(piece) : !FitBesideStuds(piece)) continue;
    // A moved stud is clipped to the area again.
    std::vector<Seg2D> moved;
    setup_.area.ClipLine(piece.x1, piece.y1, piece.x2, piece.y2, moved, false, true, true, 0.0);
    for (const Seg2D& m : moved)
      if (std::hypot(m.x2 - m.x1, m.y2 - m.y1) > kMinStudPiece) AddPiece(m, out, record, code, total);
  }
  return total;
}

bool CFrameStudSpacing::RunsAlongPlank(const Seg2D& plank, const Seg2D& stud, double clearance) const {
  const double c = (Across(plank.x1, plank.y1) + Across(plank.x2, plank.y2)) / 2;
  return std::fabs(Across(stud.x1, stud.y1) - c) < clearance + 1e-4;
}

bool CFrameStudSpacing::FitBesideStuds(Seg2D& piece) const {
  const double pos = Across(piece.x1, piece.y1);
  const double p1 = std::min(Along(piece.x1, piece.y1), Along(piece.x2, piece.y2));
  const double p2 = std::max(Along(piece.x1, piece.y1), Along(piece.x2, piece.y2));
  const auto beside = [&](const Seg2D& line, double width, double& shift) {
    const double a1 = Across(line.x1, line.y1), a2 = Across(line.x2, line.y2);
    if (std::fabs(a1 - a2) > kSamePosition) return 0;
    const double q1 = std::min(Along(line.x1, line.y1), Along(line.x2, line.y2));
    const double q2 = std::max(Along(line.x1, line.y1), Along(line.x2, line.y2));
    if (q2 <= p1 + kMinStudPiece || q1 >= p2 - kMinStudPiece) return 0;
    const double c = (a1 + a2) / 2;
    const double reach = (width + setup_.studWidth) / 2;
    if (std::fabs(pos - c) >= reach - kIntervalTolerance) return 0;
    if (RunsAlongPlank(line, piece, clearance_)) return -1;
    shift = (pos < c ? c - reach : c + reach) - pos;
    return 1;
  };
  double shift = 0.0;
  int found = 0;
  for (const SFixedStud& f : fixed_)
    if ((found = beside(f.line, f.width, shift)) != 0) break;
  if (found == 0)
    for (const SStudRecord& r : results_)
      if ((found = beside(r.seg, setup_.studWidth, shift)) != 0) break;
  if (found < 0) return false;
  if (found == 0) return true;
  const double moved = pos + shift;
  if (moved - setup_.studWidth / 2 < minAcross_ - kAreaBoxSlack ||
      moved + setup_.studWidth / 2 > maxAcross_ + kAreaBoxSlack)
    return false;
  piece.x1 += nx_ * shift;
  piece.y1 += ny_ * shift;
  piece.x2 += nx_ * shift;
  piece.y2 += ny_ * shift;
  return true;
}

void CFrameStudSpacing::FillFrom(double start, int direction, double firstStep, double spacing, double tolerance,
                                 int endFixed, const double* endPosition, std::vector<Seg2D>* out, bool noFit,
                                 int templateFixed) {
  CheckSpacing(spacing);
  const int dir = direction < 0 ? -1 : 1;
  double end = dir > 0 ? maxAcross_ : minAcross_;
  if (endFixed >= 0 && endFixed < int(fixed_.size()))
    end = FixedAcross(endFixed);
  else if (endPosition != nullptr)
    end = *endPosition;
  // With zstagger a row continues the alternation of the plank it starts from.
  bool far = false;
  const bool templated = setup_.zstagger != 0 && templateFixed >= 0 && templateFixed < int(fixed_.size());
  if (templated) far = !fixed_[size_t(templateFixed)].farFace;
  const bool keptBefore = keepFace_;
  keepFace_ = templated;
  // Studs already made in this row's stretch stay; the stretch is marked covered only
  // after the row so that the row itself is not refused.
  double position = start;
  double step = std::isfinite(firstStep) ? firstStep : spacing;
  const int maxRows = MaxRows(spacing);
  for (int row = 0; row < maxRows; ++row) {
    position += dir * step;
    step = spacing;
    if (dir > 0 ? end < position + kStudEndClearance - kEndRounding
                : end > position - kStudEndClearance + kEndRounding)
      break;
    AddStudAt(position, out, out == nullptr, tolerance, noFit, far ? kStudFarFace : 0);
    if (setup_.zstagger != 0) far = !far;
  }
  keepFace_ = keptBefore;
  covered_.Add(std::min(start, end), std::max(start, end));
}

double CFrameStudSpacing::FillFromIndex(int index, double spacing, double tolerance, std::vector<Seg2D>& out,
                                        double startPosition) {
  CheckSpacing(spacing);
  out.clear();
  double start = startPosition;
  if (!(startPosition > -1e9)) {
    if (fixed_.empty() || index < 0 || index >= int(fixed_.size())) {
      start = spacing;
    } else {
      // The grid through the fixed stud's centre line.
      const SFixedStud& f = fixed_[size_t(index)];
      const double o = (Across(f.line.x1, f.line.y1) + Across(f.line.x2, f.line.y2)) / 2;
      double rem = std::fmod(o, spacing);
      if (rem < 0) rem += spacing;
      start = std::floor(minAcross_ / spacing) * spacing + rem;
    }
  }
  double total = 0.0;
  const int maxRows = MaxRows(spacing);
  for (int row = 0; row < maxRows; ++row) {
    const double position = start + row * spacing;
    if (!(position < maxAcross_ - kStudEndClearance + kEndRounding)) break;
    total += AddStudAt(position, &out, false, tolerance, false, 0);
  }
  return total;
}

bool CFrameStudSpacing::FillByRule(int rule, double spacing, double tolerance) {
  CheckSpacing(spacing);
  const bool halfStep = rule == 1 || rule == 2;
  const bool alwaysStep = rule == 1 || rule == 3;
  double lo = minAcross_;
  const double hi = maxAcross_;
  bool any = false;
  // A position on the grid of the row that reaches the stretch's opening stud: the
  // studs stepped backwards from it for the first stretch, those stepped on from the
  // stretch before for the others (their own backward rows are already covered).
  bool rowBefore = false;
  double grid = 0.0;
  const int n = int(fixed_.size());
  for (int i = 0; i < n; ++i) {
    if (fixed_[size_t(i)].kind != 2) continue;
    any = true;
    const double pos = FixedAcross(i);
    const double width = fixed_[size_t(i)].width;
    double first = spacing;
    if (2 * spacing < pos - lo - kStudEndClearance && halfStep) first = spacing - width / 2;
    FillFrom(pos, -1, first, spacing, tolerance, -1, &lo, nullptr, false, i);
    if (!rowBefore) grid = pos - first;
    int close = -1;
    for (int k = i + 1; k < n; ++k)
      if (fixed_[size_t(k)].kind == 3) {
        close = k;
        break;
      }
    lo = close >= 0 ? FixedAcross(close) : hi;
    const double free = lo - pos - kStudEndClearance;
    if (2 * spacing < free || alwaysStep) {
      // The cripples over and under the opening keep the layout of the studs before
      // it, so that sheet joints on that layout find a stud over the opening too: the
      // first grid position clear of the opening stud, not a spacing from its centre.
      const double steps = std::ceil((pos + kStudEndClearance - grid) / spacing - kEndRounding);
      const double firstOnGrid = grid + steps * spacing - pos;
      FillFrom(pos, 1, firstOnGrid, spacing, tolerance, -1, &lo, nullptr, false, i);
    } else if (spacing < free)
      AddStudAt((lo + pos) / 2, nullptr, true, tolerance, false, 0);
    if (close < 0) break;
    int next = -1;
    for (int k = close + 1; k < n; ++k)
      if (fixed_[size_t(k)].kind == 2) {
        next = k;
        break;
      }
    const double bound = next >= 0 ? FixedAcross(next) : hi;
    const double closePos = FixedAcross(close);
    first = spacing;
    if (2 * spacing < bound - closePos - kStudEndClearance && halfStep) first = spacing - fixed_[size_t(close)].width / 2;
    FillFrom(closePos, 1, first, spacing, tolerance, -1, &bound, nullptr, false, close);
    grid = closePos + first;
    rowBefore = true;
    i = close;
  }
  return any;
}

bool CFrameStudSpacing::FillByRuleEnds(int rule, double spacing, double tolerance) {
  CheckSpacing(spacing);
  const int dir = (rule == 6 || rule == 8) ? -1 : 1;
  int best = -1;
  for (int i = 0; i < int(fixed_.size()); ++i) {
    double fx = 0, fy = 0;
    if (!UnitDirection(fixed_[size_t(i)].line, fx, fy)) continue;
    if (std::fabs(fx * ux_ + fy * uy_) < kCosOneDegree) continue;
    if (best < 0 || (dir > 0 ? FixedAcross(i) < FixedAcross(best) : FixedAcross(i) > FixedAcross(best))) best = i;
  }
  if (best < 0) return false;
  double first = spacing;
  if (rule == 5 || rule == 6) first = spacing - fixed_[size_t(best)].width / 2;
  FillFrom(FixedAcross(best), dir, first, spacing, tolerance, -1, nullptr, nullptr, false, best);
  return true;
}

void CFrameStudSpacing::Fill(double spacing, double tolerance, int framingRule, const GridSnapFn& snap) {
  CheckSpacing(spacing);
  const int n = int(fixed_.size());
  const auto forwards = [&](int i) {
    const int m = fixed_[size_t(i)].lockMask;
    return (m & 5) != 0 && (m & 10) == 0;
  };
  const auto backwards = [&](int i) {
    const int m = fixed_[size_t(i)].lockMask;
    return (m & 10) != 0 && (m & 5) == 0;
  };
  // Rows between locked studs, forwards then backwards.
  for (int i = 0; i < n;) {
    if (!forwards(i)) {
      ++i;
      continue;
    }
    int j = i + 1;
    while (j < n && !forwards(j)) ++j;
    FillFrom(FixedAcross(i), 1, spacing, spacing, tolerance, j < n ? j : -1, nullptr, nullptr, false, i);
    // The stud that ended the row starts none of its own: the walk goes on after it.
    i = j + 1;
  }
  for (int i = n - 1; i >= 0;) {
    if (!backwards(i)) {
      --i;
      continue;
    }
    int j = i - 1;
    while (j >= 0 && !backwards(j)) --j;
    FillFrom(FixedAcross(i), -1, spacing, spacing, tolerance, j >= 0 ? j : -1, nullptr, nullptr, false, i);
    i = j - 1;
  }

  bool done = false;
  if (snap) {
    double w = minAcross_, g = 0.0;
    const int snapped = snap(w, g);
    const double rem = g > 0 ? std::fmod(g, spacing) : 0.0;
    if (snapped == 2 && g >= spacing - kSamePosition && (rem <= kGridMultiple || spacing - rem <= kGridMultiple)) {
      for (int k = 0; k < kMaxGridStepsBack && w > minAcross_ + kIntervalTolerance; ++k) w -= g;
      std::vector<Seg2D> row;
      FillFromIndex(0, spacing, tolerance, row, w);
      for (const Seg2D& s : row) results_.push_back(SStudRecord{s, 0, -1});
      gridUsed_ = true;
      done = true;
    }
  }
  if (!done && framingRule >= 1 && framingRule <= 4) done = FillByRule(framingRule, spacing, tolerance);
  if (!done && framingRule >= 5 && framingRule <= 8) done = FillByRuleEnds(framingRule, spacing, tolerance);
  if (!done) {
    std::vector<Seg2D> best, row;
    bool have = false;
    for (int k = 0; k < std::max(1, n); ++k) {
      FillFromIndex(k, spacing, tolerance, row, kNoStartPosition);
      if (!have || row.size() < best.size()) {
        best = row;
        have = true;
      }
    }
    for (const Seg2D& s : best) results_.push_back(SStudRecord{s, 0, -1});
  }
  if (setup_.zstagger != 0) ApplyStagger();
}

void CFrameStudSpacing::ApplyStagger() {
  // Order the pieces across (then along) on quantised positions, so that pieces of one
  // stud line stay together; the sort sees exact keys only.
  std::vector<size_t> order(results_.size());
  std::vector<std::pair<long long, long long>> key(results_.size());
  for (size_t i = 0; i < results_.size(); ++i) {
    order[i] = i;
    const Seg2D& s = results_[i].seg;
    key[i] = {std::llround(Across((s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2) / kSamePosition),
              std::llround(Along((s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2) / kSamePosition)};
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
  bool far = false;
  bool havePrevious = false;
  double previous = 0.0;
  for (size_t i : order) {
    SStudRecord& r = results_[i];
    const double across = Across(r.seg.x1, r.seg.y1);
    const bool newLine = !havePrevious || std::fabs(across - previous) > kSamePosition;
    if (newLine) {
      // A stud of a row stepped from a fixed stud keeps its face; the next lines
      // alternate from it.
      if (r.faceKept)
        far = (r.code & kStudFarFace) != 0;
      else if (havePrevious)
        far = !far;
      previous = across;
    }
    havePrevious = true;
    r.code = far ? (r.code | kStudFarFace) : (r.code & ~kStudFarFace);
  }
}

void CFrameStudSpacing::FillStacked(double spacing, double stackingOffset, double tolerance) {
  CheckSpacing(spacing);
  if (!std::isfinite(stackingOffset))
    throw kl::CAcadException("Stacking offset of rule \"" + setup_.ruleName + "\" in layer \"" + setup_.layerName +
                             "\" is not a number");
  const int s = stackingOffset < 0 ? -1 : 1;
  const double start = s > 0 ? minAcross_ + stackingOffset - spacing : maxAcross_ + stackingOffset + spacing;
  FillFrom(start, s, spacing, spacing, tolerance, -1, nullptr, nullptr, false, -1);
}

void CFrameStudSpacing::CopyReferenced(const std::vector<Seg2D>& studs, bool followStagger) {
  std::vector<Seg2D> kept;
  for (const Seg2D& s : studs) {
    double fx = 0, fy = 0;
    if (!UnitDirection(s, fx, fy) || std::fabs(fx * ux_ + fy * uy_) < kCosOneDegree) continue;
    kept.push_back(s);
  }
  std::vector<Seg2D> used;
  if (!followStagger) {
    used = kept;
  } else {
    std::vector<size_t> order(kept.size());
    std::vector<long long> key(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      order[i] = i;
      key[i] = std::llround(Across(kept[i].x1, kept[i].y1) / kSamePosition);
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
    bool have = false;
    double previous = 0.0;
    for (size_t i : order) {
      const double across = Across(kept[i].x1, kept[i].y1);
      if (have && std::fabs(across - previous) > kSamePosition) {
        // Halfway back towards the previous distinct position.
        const double shift = (previous - across) / 2;
        Seg2D m = kept[i];
        m.x1 += nx_ * shift;
        m.y1 += ny_ * shift;
        m.x2 += nx_ * shift;
        m.y2 += ny_ * shift;
        used.push_back(m);
      }
      if (!have || std::fabs(across - previous) > kSamePosition) previous = across;
      have = true;
    }
  }
  for (const Seg2D& u : used) {
    std::vector<Seg2D> pieces;
    setup_.area.ClipLine(u.x1, u.y1, u.x2, u.y2, pieces, false, true, true, 0.0);
    for (const Seg2D& p : pieces)
      if (std::hypot(p.x2 - p.x1, p.y2 - p.y1) > kMinStudPiece) results_.push_back(SStudRecord{p, 0, -1});
  }
}
