// The board layout search over one area polygon of a boarding layer.
//
// The enumerating strategy completes and rates every combination of the regions'
// edge columns (or, past kExactRegions, each region's in turn). The plain
// completion, the greedy layout with no edge column chosen, is rated first as one
// more candidate, by the same rating (IsBetterLayout): the search never answers a
// layout that this rating puts below the greedy one, and a tie keeps the greedy
// layout. Without enumeration (the other strategy, or joints of a
// neighbour to follow) the plain completion is the layout.
//
// Every column a layout places is charged for its two joints (JointCharge, half of
// each, as a joint borders two columns): the enumerated edge columns and the
// completion's alike, so that the plain completion is rated on the same terms. The
// completion takes, of the studs within a board's reach, the one whose joint costs
// least, the farthest of those: a sheet's edge goes on a king stud rather than on
// the jack beside it that stops under the header, on a stud clear of an opening's
// side where one is in reach, and off the stud where a plate's pieces are butted
// where another in reach costs less.
//
// The candidates share most of their columns: a column's cut (the booleans of its
// rectangle against the uncovered polygons it meets, the pieces it lays and what
// they add to the rating) is worked out once per search and replayed wherever the
// same polygons meet the same rectangle (LayoutMemo.hpp). The rating adds up piece
// by piece in the same order either way, so the memo changes only the cost.
#include "Boards/BoardLayout.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <tuple>

#include "Core/Program.hpp"
#include "Core/Tolerances.hpp"
#include "LayoutMemo.hpp"

const char* const kLayoutTimeoutWarning =
    "Warning: Time-out when finding best boarding - result may not be optimal. Consider using boarding strategy 2.";

namespace {

using boards_layout::CLayoutCut;
using boards_layout::CLayoutKey;
using boards_layout::CLayoutPiece;
using boards_layout::PolyRef;

constexpr double kSortQuantum = 0.0005;
// Up to this many regions every combination of their edge columns is tried; beyond
// it the regions are searched in turn.
constexpr size_t kExactRegions = 4;
// A region searched in turn rates its candidates over the studs this many board
// widths either side of it.
constexpr double kLocalReach = 2.5;
// Slab width of a long area, in board widths.
constexpr double kSlabBoards = 3;

class CSteadyClock : public IFrameLayoutClock {
 public:
  std::uint64_t NowMs() override {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
  }
};

// Remaining areas (m2) closer than this cover alike.
constexpr double kCoverTolerance = 1e-6;
// A key that equal values within the sort quantum mostly share; as an integer it
// orders strictly, unlike a comparison with a tolerance.
long long Quantise(double v) { return std::llround(v / kSortQuantum); }

KlgeoBox PolyBox(const CklgeoPoly& p) { return {p.desc.xMin, p.desc.yMin, p.desc.xMax, p.desc.yMax}; }

bool BoxesOverlap(const KlgeoBox& a, const KlgeoBox& b, double margin) {
  return a.xMax + margin >= b.xMin && a.xMin - margin <= b.xMax && a.yMax + margin >= b.yMin &&
         a.yMin - margin <= b.yMax;
}

double PolyArea(const CklgeoPoly& p) {
  double a = 0;
  return p.GetArea(a) ? std::fabs(a) : 0;
}

using Spans = std::vector<std::pair<double, double>>;

// The intervals sorted, those that overlap or touch joined.
Spans Merged(Spans s) {
  std::sort(s.begin(), s.end());
  Spans out;
  for (const auto& p : s) {
    if (!out.empty() && p.first <= out.back().second) out.back().second = std::max(out.back().second, p.second);
    else out.push_back(p);
  }
  return out;
}

// Where the vertical line at x from y1 to y2 lies inside the polygons (boundary
// counting), as merged y intervals.
Spans SpansAt(const CklgeoPolyList& polys, double x, double y1, double y2) {
  Spans spans;
  std::vector<Seg2D> parts;
  const KlgeoBox lineBox{x, y1, x, y2};
  for (const CklgeoPoly& p : polys) {
    if (!BoxesOverlap(PolyBox(p), lineBox, 0.0001)) continue;
    parts.clear();
    p.ClipLine(x, y1, x, y2, parts, false, true, true, 0.0001);
    for (const Seg2D& seg : parts) {
      const double a = std::max(std::min(seg.y1, seg.y2), y1), b = std::min(std::max(seg.y1, seg.y2), y2);
      if (b > a) spans.emplace_back(a, b);
    }
  }
  return Merged(spans);
}

// The parts of a that b holds too (both merged).
Spans Common(const Spans& a, const Spans& b) {
  Spans out;
  for (const auto& p : a)
    for (const auto& q : b) {
      const double lo = std::max(p.first, q.first), hi = std::min(p.second, q.second);
      if (hi > lo) out.emplace_back(lo, hi);
    }
  return out;
}

// The parts of a that the cut does not hold (the cut merged).
Spans Without(const Spans& a, const Spans& cut) {
  Spans out;
  for (auto p : a) {
    for (const auto& q : cut) {
      if (q.second <= p.first || q.first >= p.second) continue;
      if (q.first > p.first) out.emplace_back(p.first, q.first);
      p.first = std::max(p.first, q.second);
      if (p.first >= p.second) break;
    }
    if (p.second > p.first) out.push_back(p);
  }
  return out;
}

// The summed length of the intervals within [lo, hi].
double LengthWithin(const Spans& s, double lo, double hi) {
  double sum = 0;
  for (const auto& p : s) sum += std::max(0.0, std::min(p.second, hi) - std::max(p.first, lo));
  return sum;
}

// The length of the parts of the line inside the polygons (boundary counting).
const CklgeoPoly& Deref(const CklgeoPoly& p) { return p; }
const CklgeoPoly& Deref(const std::shared_ptr<const CklgeoPoly>& p) { return *p; }

template <typename List>
double LengthInside(const List& polys, const CLine2D& line, bool* any) {
  std::vector<std::pair<double, double>> spans;
  std::vector<Seg2D> parts;
  const KlgeoBox lineBox{line.minX, line.minY, line.maxX, line.maxY};
  for (const auto& item : polys) {
    const CklgeoPoly& p = Deref(item);
    if (!BoxesOverlap(PolyBox(p), lineBox, 0.0001)) continue;
    p.ClipLine(line.x1, line.y1, line.x2, line.y2, parts, false, true, true, 0.0001);
    for (const Seg2D& s : parts) {
      double a = 0, b = 0;
      line.Project(s.x1, s.y1, false, &a);
      line.Project(s.x2, s.y2, false, &b);
      if (a > b) std::swap(a, b);
      a = std::max(a, 0.0);
      b = std::min(b, line.length);
      if (b > a) spans.emplace_back(a, b);
    }
  }
  if (any != nullptr) *any = !spans.empty();
  std::sort(spans.begin(), spans.end());
  double total = 0, reach = -1e300;
  for (const auto& s : spans) {
    const double from = std::max(s.first, reach);
    if (s.second > from) total += s.second - from;
    reach = std::max(reach, s.second);
  }
  return total;
}

// The placed pieces as a list shared between states: a state's copy (taken at
// every candidate) costs nothing for the pieces it shares with its origin.
struct PlacedNode {
  PolyRef poly;
  std::shared_ptr<const PlacedNode> prev;
};

struct SearchState {
  size_t regionCursor = 0;
  std::vector<PolyRef> uncovered;
  std::shared_ptr<const PlacedNode> placed;  // the last piece placed
  int placedCount = 0;
  CFrameLayoutRating rating;

  void Place(const PolyRef& p) {
    placed = std::make_shared<const PlacedNode>(PlacedNode{p, placed});
    ++placedCount;
  }
  std::vector<CklgeoPoly> Pieces() const {
    std::vector<CklgeoPoly> out;
    out.resize(size_t(placedCount));
    size_t i = out.size();
    for (const PlacedNode* n = placed.get(); n != nullptr; n = n->prev.get()) out[--i] = *n->poly;
    return out;
  }
};

class CLayoutSearch {
 public:
  explicit CLayoutSearch(const CFrameLayoutRequest& req) : req_(req) {
    clock_ = req.clock != nullptr ? req.clock : &SteadyLayoutClock();
    studs_ = req.studs;
    KlgeoBox areaBox{};
    if (req.areaPolygon.IsFinished()) areaBox = PolyBox(req.areaPolygon);
    else req.toCover.GetBounds(areaBox);
    AddEdgeStuds(studs_, areaBox);
    regions_ = req.areaPolygon.IsFinished() ? MakeLayoutRegions(req.areaPolygon) : std::vector<KlgeoBox>{};
    w_ = req.types.front().width;
    strategyByte_ = req.strategy & 0xFF;
    hasNeighbourJoints_ = req.avoidJoints && ((req.before.hasBoards && !req.before.joints.empty()) ||
                                              (req.after.hasBoards && !req.after.joints.empty()));
    meets_.assign(studs_.size(), -1);
    charge_.reserve(studs_.size());
    const std::vector<CFrameRailButt> butts = RailButts(req.rails);
    for (size_t i = 0; i < studs_.size(); ++i)
      charge_.push_back(JointCharge(X(i), req.toCover, regions_, studs_, req.rails, butts, w_));
  }

  CFrameLayoutResult Run() {
    for (const CklgeoPoly& p : req_.toCover) state_.uncovered.push_back(memo_.Intern(p));
    req_.toCover.GetBounds(bounds_);
    for (const CklgeoPoly& p : req_.toCover) state_.rating.remainingArea += PolyArea(p);
    const SearchState initial = state_;
    timerStart_ = clock_->NowMs();
    timerSet_ = true;
    sequential_ = Enumerating() && regions_.size() > kExactRegions;
    if (sequential_) SplitIntoSlabs();
    if (sequential_) SearchRegionsInTurn();
    else Step();
    if (Enumerating() && !sequential_ && hasBest_ && !TimerOver()) {
      // The plain completion is a candidate too, so the enumeration is never worse
      // than the greedy layout; it must beat the greedy layout to be kept (a tie
      // keeps the greedy one).
      const SearchState enumerated = best_;
      hasBest_ = false;
      state_ = initial;
      Complete(nullptr);
      if (!hasBest_ || IsBetterLayout(enumerated.rating, best_.rating)) best_ = enumerated;
      hasBest_ = true;
    }
    CFrameLayoutResult result;
    if (hasBest_) state_ = best_;
    timerSet_ = false;
    result.complete = hasBest_;
    result.timedOut = timedOut_;
    result.rating = state_.rating;
    result.rating.count = state_.placedCount;
    result.pieces = state_.Pieces();
    return result;
  }

 private:
  // The neighbouring layers have joints this layout must keep off ("overlap").
  bool HasNeighbourJoints() const { return hasNeighbourJoints_; }
  double X(size_t i) const { return studs_[i].X(); }
  int N() const { return int(studs_.size()); }

  // The state cannot become better than the best: its neighbour overlap, else its
  // edge penalty, is already larger (both only grow). With neither smaller by more
  // than the tolerance, more pieces than the best has lose on the rating's last
  // rung whatever follows, so such a state is abandoned too.
  bool IsWorse() const {
    if (!hasBest_) return false;
    const CFrameLayoutRating& s = state_.rating;
    const CFrameLayoutRating& b = best_.rating;
    double d = s.neighbourOverlap - b.neighbourOverlap;
    if (std::fabs(d) <= 0.001) {
      d = s.edgePenalty - b.edgePenalty;
      if (std::fabs(d) <= 0.001) return state_.placedCount > b.count;
    }
    return d > 0;
  }

  // The timer has run out or was emptied (no log).
  bool TimerOver() {
    return !timerSet_ || clock_->NowMs() - timerStart_ > kLayoutTimeoutMs - 1;
  }
  bool TimedOut() {
    if (!timerSet_) return true;
    if (clock_->NowMs() - timerStart_ < kLayoutTimeoutMs) return false;
    if (!timedOut_ && req_.log) req_.log(kLayoutTimeoutWarning);
    timedOut_ = true;
    timerSet_ = false;
    return true;
  }

  // A column between studs a and b pays half of each of its joints.
  double ColumnCharge(int a, int b) const { return 0.5 * (charge_[size_t(a)] + charge_[size_t(b)]); }

  double NeighbourOverlap(const CklgeoPoly& piece) const {
    if (!HasNeighbourJoints()) return 0;
    std::vector<Seg2D> edges;
    piece.GetEdgeSegments(edges, true, true, nullptr, nullptr, true);
    double sum = 0;
    std::vector<CLine2D> free;
    for (const Seg2D& e : edges) {
      CLine2D l;
      l.Set(e.x1, e.y1, e.x2, e.y2);
      if (!(std::fabs(l.dx) * l.invLength < 0.001)) continue;
      free.clear();
      FreeEdgeParts(l, req_.outlineLines, free);
      for (const CLine2D& part : free) sum += NeighbourSum(part);
    }
    return sum;
  }
  double NeighbourSum(const CLine2D& line) const {
    double sum = 0;
    if (req_.before.hasBoards) sum += SumOverlap(req_.before.joints, line);
    if (req_.after.hasBoards) sum += SumOverlap(req_.after.joints, line);
    return sum;
  }

  // Edge length of the piece not lying on the column rectangle's border.
  static double FreeEdgeLength(const CklgeoPoly& piece, double x1, double y1, double x2, double y2) {
    const Seg2D rect[4] = {{x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    std::vector<Seg2D> edges;
    piece.GetEdgeSegments(edges, true, true, nullptr, nullptr, true);
    double sum = 0;
    for (const Seg2D& e : edges) {
      CLine2D l;
      if (!l.Set(e.x1, e.y1, e.x2, e.y2)) continue;
      double covered = 0;
      for (const Seg2D& r : rect) {
        CLine2D rl;
        if (!rl.Set(r.x1, r.y1, r.x2, r.y2)) continue;
        if (std::fabs(l.Ux() * rl.Ux() + l.Uy() * rl.Uy()) < kCosOneDegree) continue;
        double a = 0, b = 0;
        if (std::fabs(l.Project(r.x1, r.y1, false, &a)) > 0.001) continue;
        if (std::fabs(l.Project(r.x2, r.y2, false, &b)) > 0.001) continue;
        if (a > b) std::swap(a, b);
        a = std::max(a, 0.0);
        b = std::min(b, l.length);
        if (b > a) covered += b - a;
      }
      sum += std::max(0.0, l.length - covered);
    }
    return sum;
  }

  // 0 nothing, 1 done, 2 abandoned (worse than the best). A column that covers
  // something pays the charge of its joints. The cut of the column is worked out
  // once per search (CutColumn); here its pieces are placed and rated in order.
  int FillColumn(double x1, double x2, double y1, double y2, double charge) {
    if (IsWorse()) return 2;
    if (!(x2 - x1 >= 0.01) || !(y2 - y1 >= 0.01)) return 0;
    const KlgeoBox rectBox{x1, y1, x2, y2};
    boards_layout::MakeLayoutKey(state_.uncovered, rectBox, 0, key_, met_, keyAt_);
    if (met_.empty()) return 0;
    bool fresh = false;
    CLayoutCut& cut = memo_.Cut(key_, met_, fresh);
    if (fresh) CutColumn(cut.held, rectBox, cut);
    if (!cut.covers) return 0;
    state_.rating.edgePenalty += charge;
    CFrameLayoutRating& r = state_.rating;
    for (const CLayoutPiece& p : cut.pieces) {
      r.boardCost += p.cost;
      r.freeEdgeLength += p.freeEdge;
      r.neighbourOverlap += p.overlap;
      r.remainingArea -= p.area;
      state_.Place(p.poly);
      if (IsWorse()) return 2;
    }
    if (!cut.restDone) CutRest(cut.held, rectBox, cut);
    // What was covered leaves the uncovered area: each polygon the column met
    // gives way to what is left of it.
    std::vector<PolyRef> next;
    next.reserve(state_.uncovered.size() + cut.touched.size());
    size_t t = 0;
    for (size_t i = 0; i < state_.uncovered.size(); ++i) {
      if (t < cut.touched.size() && keyAt_[cut.touched[t]] == i) {
        for (const PolyRef& rest : cut.rest[t]) next.push_back(rest);
        ++t;
      } else {
        next.push_back(std::move(state_.uncovered[i]));
      }
    }
    state_.uncovered = std::move(next);
    return 1;
  }

  // The column's rectangle against the polygons its box meets: which of them it
  // covers part of, and the boards laid over that part, each piece with what it
  // adds to the rating.
  void CutColumn(const std::vector<PolyRef>& met, const KlgeoBox& box, CLayoutCut& cut) const {
    CklgeoPoly rect;
    if (!rect.SetRect(box.xMin, box.yMin, box.xMax, box.yMax)) return;
    CklgeoPolyResultList cover;
    for (size_t i = 0; i < met.size(); ++i) {
      const size_t before = cover.size();
      Int16 err = 0;
      CklgeoPoly::Intersection(*met[i], rect, cover, err, nullptr, false);
      if (cover.size() != before) cut.touched.push_back(i);
    }
    if (cover.empty()) return;
    cut.covers = true;
    if (slabbed_ && cover.size() > 1) {
      // The slabs' parts of one piece of the column join again, so the boards are
      // laid over the piece as a whole.
      CklgeoPolyList merged;
      for (size_t k = 0; k < cover.size(); ++k) merged.AddMerged(cover[k]);
      cover.Clear();
      for (const CklgeoPoly& m : merged) cover.AppendCopy(m);
    }
    for (size_t k = 0; k < cover.size(); ++k) {
      const CklgeoPoly& g = cover[k];
      const KlgeoBox gb = PolyBox(g);
      if (!(gb.xMax - gb.xMin > 0.01)) continue;
      double h = gb.xMin;
      const long capX = long((gb.xMax - gb.xMin) / 0.01) + 2;
      for (long nx = 0; nx < capX && gb.xMax > h + 0.01; ++nx) {
        const CFrameBoardType& t = FindBoardType(req_.types, gb.xMax - h, gb.yMax - gb.yMin);
        const long capY = long((gb.yMax - gb.yMin) / 0.01) + 2;
        double u = gb.yMin;
        for (long ny = 0; ny < capY && gb.yMax > u + 0.01; ++ny, u += t.height) {
          CklgeoPoly board;
          if (!board.SetRect(h, u, std::min(gb.xMax, h + t.width), u + t.height)) continue;
          CklgeoPolyResultList pieces;
          Int16 err = 0;
          CklgeoPoly::Intersection(g, board, pieces, err, nullptr, true);
          for (size_t m = 0; m < pieces.size(); ++m) {
            const CklgeoPoly& p = pieces[m];
            const KlgeoBox pb = PolyBox(p);
            CLayoutPiece piece;
            piece.cost = FindBoardType(req_.types, pb.xMax - pb.xMin, pb.yMax - pb.yMin).EffectiveCost();
            piece.freeEdge = FreeEdgeLength(p, box.xMin, box.yMin, box.xMax, box.yMax);
            piece.overlap = NeighbourOverlap(p);
            piece.area = PolyArea(p);
            piece.poly = std::make_shared<const CklgeoPoly>(p);
            cut.pieces.push_back(std::move(piece));
          }
        }
        h += t.width;
      }
    }
  }

  // What is left of each polygon the column covers part of: nothing where the
  // column covers it all, the polygon itself where the difference fails otherwise.
  void CutRest(const std::vector<PolyRef>& met, const KlgeoBox& box, CLayoutCut& cut) {
    CklgeoPoly rect;
    rect.SetRect(box.xMin, box.yMin, box.xMax, box.yMax);
    cut.rest.assign(cut.touched.size(), {});
    for (size_t t = 0; t < cut.touched.size(); ++t) {
      const PolyRef& u = met[cut.touched[t]];
      CklgeoPolyResultList rest;
      Int16 err = 0;
      if (CklgeoPoly::Difference(*u, rect, rest, err, nullptr, true))
        for (size_t m = 0; m < rest.size(); ++m) cut.rest[t].push_back(memo_.Intern(rest[m]));
      else if (err != KLGEO_ERR_NOTHINGLEFT)
        cut.rest[t].push_back(u);
    }
    cut.restDone = true;
  }

  // The length of a stud line inside the uncovered area.
  double InsideUncovered(const CLine2D& line) {
    boards_layout::MakeLayoutKey(state_.uncovered, {line.minX, line.minY, line.maxX, line.maxY}, 0.0001, key_, met_,
                                 keyAt_);
    if (const double* held = memo_.Inside(key_)) return *held;
    const double length = LengthInside(met_, line, nullptr);
    memo_.RememberInside(key_, met_, length);
    return length;
  }

  // Whether a stud line meets the area to cover at all, per stud.
  bool MeetsArea(size_t stud) {
    if (meets_[stud] < 0) {
      bool meets = false;
      LengthInside(req_.toCover, studs_[stud].line, &meets);
      meets_[stud] = meets ? 1 : 0;
    }
    return meets_[stud] == 1;
  }

  bool FillRun(int start, int dir, int count) {
    int b = 0;
    while (b < count) {
      const CFrameBoardingStud& s = studs_[size_t(start + dir * b)];
      const double inside = InsideUncovered(s.line);
      if (std::fabs(inside) <= 0.001) {
        if (s.hasPlank) {
          ++b;
          continue;
        }
        if (MeetsArea(size_t(start + dir * b))) {
          ++b;
          continue;
        }
      }
      // Of the studs in reach: one clear of the neighbours' joints first, then the
      // one whose joint costs least, the farthest of those.
      int h = b;
      bool hClear = false;
      double hCharge = 0;
      for (int i = b + 1; i < count; ++i) {
        const CFrameBoardingStud& m = studs_[size_t(start + dir * i)];
        if (i > b + 1 && std::fabs(m.X() - s.X()) > w_ + 0.002 + 0.0001) break;
        const bool clear = !HasNeighbourJoints() || NeighbourSum(m.line) < 0.001;
        const double charge = charge_[size_t(start + dir * i)];
        if (h == b || (clear && !hClear) || (clear == hClear && charge <= hCharge + 0.001)) {
          h = i;
          hClear = clear;
          hCharge = charge;
        }
      }
      if (h == b) {
        ++b;
        continue;
      }
      const double xs = s.X(), xh = X(size_t(start + dir * h));
      if (FillColumn(std::min(xs, xh), std::max(xs, xh), bounds_.yMin, bounds_.yMax,
                     ColumnCharge(start + dir * b, start + dir * h)) == 2)
        return false;
      b = h;
    }
    return true;
  }

  int NearestStud(double x, double y1, double y2, int dir) const {
    int best = -1;
    double bestDist = 0;
    for (int i = 0; i < N(); ++i) {
      const CLine2D& l = studs_[size_t(i)].line;
      if (std::fabs(l.x2 - l.x1) > 0.001) continue;
      if (l.maxY < y1 || l.minY > y2) continue;
      double d = l.Project(x, y1, false, nullptr);
      int sign = std::fabs(d) <= 0.00001 ? 0 : (d < 0 ? -1 : 1);
      if (sign != 0 && sign != -dir) continue;
      if (best < 0 || std::fabs(d) < bestDist) {
        best = i;
        bestDist = std::fabs(d);
      }
    }
    return best;
  }

  void FillRegionRuns() {
    std::vector<std::pair<int, int>> pairs;
    for (const KlgeoBox& r : regions_) {
      const int a = NearestStud(r.xMin, r.yMin, r.yMax, -1);
      const int b = NearestStud(r.xMax, r.yMin, r.yMax, +1);
      if (pairs.empty() || pairs.back().second < a) pairs.emplace_back(a, b);
      else pairs.back() = {std::min(a, pairs.back().first), std::max(b, pairs.back().second)};
    }
    const int n = N();
    const int k = int(pairs.size());
    if ((req_.strategy & kLayoutRegionsFromRight) == 0) {
      for (int i = 0; i < k; ++i) {
        const auto [a, b] = pairs[size_t(i)];
        if (i == 0 && a >= 0) FillRun(a, -1, a + 1);
        if (b < 0) continue;
        const int end = i + 1 < k ? pairs[size_t(i + 1)].first + 1 : n;
        FillRun(b, +1, end - b);
      }
    } else {
      for (int i = k - 1; i >= 0; --i) {
        const auto [a, b] = pairs[size_t(i)];
        if (i == k - 1 && b >= 0) FillRun(b, +1, n - b);
        if (a < 0) continue;
        FillRun(a, -1, i > 0 ? a + 1 - pairs[size_t(i - 1)].second : a + 1);
      }
    }
  }

  bool LockPasses() {
    std::vector<std::pair<int, int>> done;
    const int n = N();
    auto lockedRight = [&](int i) { return studs_[size_t(i)].hasPlank && (studs_[size_t(i)].lockBits & kStudLockRight); };
    auto lockedLeft = [&](int i) { return studs_[size_t(i)].hasPlank && (studs_[size_t(i)].lockBits & kStudLockLeft); };
    int i = 0;
    while (i < n) {
      if (!lockedRight(i)) {
        ++i;
        continue;
      }
      int j = i + 1;
      while (j < n && std::fabs(X(size_t(j)) - X(size_t(i))) <= 0.001) ++j;
      while (j < n && !lockedRight(j)) ++j;
      j = j < n ? j + 1 : n;
      if (!FillRun(i, +1, j - i)) return false;
      done.emplace_back(i, j - 1);
      i = j + 1;
    }
    int a = n;
    while (a > 0) {
      --a;
      for (const auto& d : done)
        if (a >= d.first && a <= d.second) {
          a = d.first;
          break;
        }
      if (!lockedLeft(a)) continue;
      int j = a - 1;
      while (j >= 0 && std::fabs(X(size_t(j)) - X(size_t(a))) <= 0.001) --j;
      while (j >= 0 && !lockedLeft(j)) --j;
      j = std::max(j, 0);
      if (!FillRun(a, -1, a - j + 1)) return false;
      done.emplace_back(j, a);
      a = j;
    }
    return true;
  }

  bool Enumerating() const { return !HasNeighbourJoints() && strategyByte_ == kLayoutEnumerate; }
  bool RegionNeedsBoards(size_t r) const {
    for (const PolyRef& u : state_.uncovered)
      if (BoxesOverlap(regions_[r], PolyBox(*u), 0.00001)) return true;
    return false;
  }

  // Moves to the next region that still needs boards and enumerates its edge
  // columns, or completes and rates the candidate. With more regions than
  // kExactRegions a leaf is a region's candidate, completed only to be rated.
  void Step() {
    if (Enumerating() && !sequential_) {
      while (state_.regionCursor < regions_.size()) {
        const size_t r = state_.regionCursor++;
        if (RegionNeedsBoards(r)) {
          Search(r, -1, 0);
          return;
        }
      }
    }
    if (sequential_ && inRegion_) {
      const SearchState columns = state_;
      CFrameLayoutRating leaf;
      if (CompleteLocally(&leaf) && (!hasRegionBest_ || IsBetterLayout(leaf, regionBest_))) {
        regionBest_ = leaf;
        regionColumns_ = columns;
        hasRegionBest_ = true;
      }
      state_ = columns;
      return;
    }
    Complete(nullptr);
  }

  // Regions searched one after another: each region's edge columns are chosen by
  // the best completion they lead to and kept while the next region is searched,
  // so the work grows with the number of regions, not with their product.
  void SearchRegionsInTurn() {
    // The plain completion first: its rating bounds every region's candidates
    // (IsWorse), as a candidate with a larger edge penalty can never win.
    const SearchState start = state_;
    Complete(nullptr);
    state_ = start;
    for (size_t r = 0; r < regions_.size() && !TimerOver(); ++r) {
      if (!RegionNeedsBoards(r)) continue;
      hasRegionBest_ = false;
      inRegion_ = true;
      currentRegion_ = r;
      const SearchState before = state_;
      Search(r, -1, 0);
      inRegion_ = false;
      state_ = hasRegionBest_ ? regionColumns_ : before;
    }
    Complete(nullptr);
  }

  // A long area is held as vertical slabs, so that a column's boolean operations
  // meet the few polygons near it rather than the whole wall's outline.
  void SplitIntoSlabs() {
    const double slab = kSlabBoards * w_;
    if (!(bounds_.xMax - bounds_.xMin > 2 * slab)) return;
    std::vector<PolyRef> split;
    for (const PolyRef& ref : state_.uncovered) {
      const CklgeoPoly& u = *ref;
      for (double x = bounds_.xMin; x < bounds_.xMax; x += slab) {
        CklgeoPoly strip;
        if (!strip.SetRect(x, bounds_.yMin - 1, std::min(x + slab, bounds_.xMax), bounds_.yMax + 1)) continue;
        CklgeoPolyResultList parts;
        Int16 err = 0;
        if (CklgeoPoly::Intersection(u, strip, parts, err, nullptr, true))
          for (size_t k = 0; k < parts.size(); ++k) split.push_back(memo_.Intern(parts[k]));
      }
    }
    state_.uncovered = std::move(split);
    slabbed_ = true;
  }

  // Marks the studs on the grid of board widths from stud i (below stud `end`):
  // their trials would repeat stud i's.
  void MarkGrid(int i, int end, std::vector<char>& skip) const {
    if (!(w_ > 0.001)) return;
    double f = X(size_t(i));
    for (int j = i + 1; j < end && f < bounds_.xMax + 0.001;) {
      if (std::fabs(X(size_t(j)) - f) < 0.001) {
        skip[size_t(j)] = 1;
        ++j;
      } else if (X(size_t(j)) < f) {
        ++j;
      } else {
        f += w_;
      }
    }
  }

  // A region's candidate rated by the greedy trials over the studs near the region
  // only (kLocalReach board widths either side): every candidate of the region is
  // rated over the same studs, and the cost of a candidate does not grow with the
  // wall. The best layout is not touched.
  bool CompleteLocally(CFrameLayoutRating* leafBest) {
    const KlgeoBox& reg = regions_[currentRegion_];
    const double lo = reg.xMin - kLocalReach * w_, hi = reg.xMax + kLocalReach * w_;
    int ia = 0, ib = N() - 1;
    while (ia < N() && X(size_t(ia)) < lo) ++ia;
    while (ib >= 0 && X(size_t(ib)) > hi) --ib;
    if (ia > ib) return false;
    const SearchState snapshot = state_;
    bool any = false;
    std::vector<char> skip(studs_.size(), 0);
    for (int i = ia; i <= ib; ++i) {
      if (skip[size_t(i)]) continue;
      MarkGrid(i, ib + 1, skip);
      state_ = snapshot;
      if (!FillRun(i, +1, ib - i + 1)) continue;
      if (i > ia && !FillRun(ia, +1, i - ia + 1)) continue;
      state_.rating.count = state_.placedCount;
      if (!any || IsBetterLayout(state_.rating, *leafBest)) *leafBest = state_.rating;
      any = true;
    }
    return any;
  }

  // The lock passes, the region runs and the trials of the start stud on the
  // current state; the best trial becomes the best layout when it is better.
  // Answers whether a trial succeeded, its rating into leafBest.
  bool Complete(CFrameLayoutRating* leafBest) {
    if (!HasNeighbourJoints() && !LockPasses()) return false;
    if (!HasNeighbourJoints() && strategyByte_ == kLayoutAroundRegions) FillRegionRuns();
    bool any = false;
    const SearchState snapshot = state_;
    std::vector<char> skip(studs_.size(), 0);
    const int n = N();
    for (int i = 0; i < n; ++i) {
      if (skip[size_t(i)]) continue;
      if (i > 0) state_ = snapshot;
      MarkGrid(i, n, skip);
      if (!FillRun(i, +1, n - i)) continue;
      if (i > 0 && !FillRun(0, +1, i + 1)) continue;
      state_.rating.count = state_.placedCount;
      if (leafBest != nullptr && (!any || IsBetterLayout(state_.rating, *leafBest))) *leafBest = state_.rating;
      any = true;
      if (!hasBest_ || IsBetterLayout(state_.rating, best_.rating)) {
        best_ = state_;
        hasBest_ = true;
      }
      if (strategyByte_ == kLayoutGreedy || TimedOut()) break;
    }
    return any;
  }

  int Search(size_t region, int mode, int start) {
    if (IsWorse()) return 2;
    const KlgeoBox reg = regions_[region];
    const SearchState saved = state_;
    int result = 0;
    const int n = N();
    if (mode == -1) {
      for (int i = 0; i < n; ++i) {
        const double c = X(size_t(i));
        if (c > reg.xMin) break;
        if (reg.xMin <= c + 0.8 * w_) {
          for (int j = n - 1; j > i; --j) {
            const double h = X(size_t(j));
            if (h > c + w_ + 0.002) continue;
            if (h < reg.xMin) break;
            state_ = saved;
            const int o = FillColumn(c, h, bounds_.yMin, bounds_.yMax, ColumnCharge(i, j));
            if (o == 2) continue;
            const int t = Search(region, 1, j);
            if (TimedOut()) break;
            if (t != 2 && (t == 1 || o == 1)) {
              result = 1;
              Step();
            }
          }
        }
        if (TimerOver()) break;
      }
    } else {
      for (int b = start; b < n; ++b) {
        const double d = X(size_t(b));
        if (d > reg.xMax) break;
        if (reg.xMax <= d + 0.8 * w_) {
          for (int i = b + 1; i < n; ++i) {
            const double g = X(size_t(i));
            if (g > d + w_ + 0.002) break;
            if (g < reg.xMax) continue;
            state_ = saved;
            const int m = FillColumn(d, g, bounds_.yMin, bounds_.yMax, ColumnCharge(b, i));
            if (TimedOut()) break;
            if (m == 1) {
              result = 1;
              Step();
            }
          }
          if (TimerOver()) break;
        }
      }
    }
    return result;
  }

  const CFrameLayoutRequest& req_;
  IFrameLayoutClock* clock_ = nullptr;
  std::vector<CFrameBoardingStud> studs_;
  std::vector<KlgeoBox> regions_;
  std::vector<double> charge_;  // JointCharge of each stud's x
  std::vector<signed char> meets_;  // MeetsArea of each stud, -1 not yet known
  boards_layout::CLayoutMemo memo_;
  // The working key of FillColumn and InsideUncovered: the polygons met and their
  // places in the uncovered area.
  CLayoutKey key_;
  std::vector<PolyRef> met_;
  std::vector<size_t> keyAt_;
  double w_ = 0;
  int strategyByte_ = 1;
  bool hasNeighbourJoints_ = false;
  KlgeoBox bounds_{};
  SearchState state_, best_;
  bool hasBest_ = false;
  // Searching regions in turn (more than kExactRegions): the region being searched
  // and the best candidate of its edge columns.
  bool sequential_ = false;
  bool inRegion_ = false;
  bool slabbed_ = false;
  size_t currentRegion_ = 0;
  bool hasRegionBest_ = false;
  CFrameLayoutRating regionBest_;
  SearchState regionColumns_;
  std::uint64_t timerStart_ = 0;
  bool timerSet_ = false;
  bool timedOut_ = false;
};

}  // namespace

IFrameLayoutClock& SteadyLayoutClock() { return Program().Get<CSteadyClock>(); }

double LayoutEdgePenalty(double x, double y1, double y2, const KlgeoBox& region, double boardWidth) {
  const double d = 0.2 * boardWidth;
  const double lo = std::max(y1, region.yMin), hi = std::min(y2, region.yMax);
  const double len = hi > lo ? hi - lo : 0;
  double sum = 0;
  for (double side : {region.xMin, region.xMax}) {
    const double g = std::fabs(x - side);
    if (g < d) sum += len * (g > 0.01 ? d / g : 100 * d);
  }
  return sum;
}

std::vector<CFrameRailButt> RailButts(const std::vector<CFrameBoardingRail>& rails) {
  std::vector<const KlgeoBox*> byStart;
  for (const CFrameBoardingRail& r : rails) byStart.push_back(&r.box);
  std::sort(byStart.begin(), byStart.end(), [](const KlgeoBox* a, const KlgeoBox* b) { return a->xMin < b->xMin; });
  std::vector<CFrameRailButt> butts;
  for (const CFrameBoardingRail& r : rails) {
    // The rails starting where this one ends.
    auto it = std::lower_bound(byStart.begin(), byStart.end(), r.box.xMax - kRailButtGap,
                               [](const KlgeoBox* b, double v) { return b->xMin < v; });
    for (; it != byStart.end() && (*it)->xMin <= r.box.xMax + kRailButtGap; ++it) {
      const KlgeoBox& next = **it;
      if (&next == &r.box) continue;
      const double lo = std::max(r.box.yMin, next.yMin), hi = std::min(r.box.yMax, next.yMax);
      if (hi - lo > 0.001) butts.push_back({0.5 * (r.box.xMax + next.xMin), lo, hi});
    }
  }
  return butts;
}

double JointCharge(double x, const CklgeoPolyList& area, const std::vector<KlgeoBox>& regions,
                   const std::vector<CFrameBoardingStud>& studs, const std::vector<CFrameBoardingRail>& rails,
                   double boardWidth) {
  return JointCharge(x, area, regions, studs, rails, RailButts(rails), boardWidth);
}

double JointCharge(double x, const CklgeoPolyList& area, const std::vector<KlgeoBox>& regions,
                   const std::vector<CFrameBoardingStud>& studs, const std::vector<CFrameBoardingRail>& rails,
                   const std::vector<CFrameRailButt>& butts, double boardWidth) {
  KlgeoBox box{};
  if (area.empty()) return 0;
  area.GetBounds(box);
  // The joint: where the area lies on both sides of x.
  constexpr double kSide = 0.0005;
  const Spans joint =
      Common(SpansAt(area, x - kSide, box.yMin, box.yMax), SpansAt(area, x + kSide, box.yMin, box.yMax));
  if (joint.empty()) return 0;
  const double d = 0.2 * boardWidth;
  double sum = 0;
  // The sides of the openings: a region's side at an end of the area is none.
  for (const KlgeoBox& r : regions)
    for (double side : {r.xMin, r.xMax}) {
      if (std::fabs(side - box.xMin) <= 0.001 || std::fabs(side - box.xMax) <= 0.001) continue;
      const double g = std::fabs(x - side);
      if (g < d) sum += LengthWithin(joint, r.yMin, r.yMax) * (g > 0.01 ? d / g : 100 * d);
    }
  Spans backed;
  for (const CFrameBoardingStud& s : studs)
    if (s.hasPlank && std::fabs(s.line.x1 - x) <= 0.001 && std::fabs(s.line.x2 - x) <= 0.001)
      backed.emplace_back(std::min(s.line.y1, s.line.y2), std::max(s.line.y1, s.line.y2));
  for (const CFrameBoardingRail& r : rails)
    if (r.box.xMin <= x - kJointBearing + 0.0001 && r.box.xMax >= x + kJointBearing - 0.0001)
      backed.emplace_back(r.box.yMin, r.box.yMax);
  // Over the butt of two rails (a plate spliced on a stud) the joint has a piece on
  // each side and neither reaching past it: the stud's tenon or end running into
  // the plate there is no face the sheets' edges are fixed to.
  Spans butted;
  for (const CFrameRailButt& b : butts)
    if (std::fabs(b.x - x) < kJointBearing) butted.emplace_back(b.yMin, b.yMax);
  // Slivers below a millimetre are the rounding of faces that meet.
  for (const auto& bare : Without(joint, Without(Merged(backed), Merged(butted))))
    if (bare.second - bare.first > 0.001) sum += (bare.second - bare.first) * 100 * d;
  return sum;
}

bool IsBetterLayout(const CFrameLayoutRating& c, const CFrameLayoutRating& b) {
  if (std::fabs(c.neighbourOverlap - b.neighbourOverlap) > 0.001) return c.neighbourOverlap < b.neighbourOverlap;
  if (std::fabs(c.edgePenalty - b.edgePenalty) > 0.001) return c.edgePenalty < b.edgePenalty;
  // A layout that leaves part of the area bare is no layout with one board fewer:
  // what it covers comes before how many boards it takes.
  if (std::fabs(c.remainingArea - b.remainingArea) > kCoverTolerance) return c.remainingArea < b.remainingArea;
  if (c.count == b.count) return c.Composite() < b.Composite() - 0.001;
  return c.count < b.count;
}

void SortStuds(std::vector<CFrameBoardingStud>& studs) {
  auto key = [](const CFrameBoardingStud& s) {
    return std::make_tuple(Quantise(s.line.x1), Quantise(s.line.y1), s.line.x1, s.line.y1, s.line.x2, s.line.y2,
                           s.hasPlank, s.lockBits);
  };
  std::sort(studs.begin(), studs.end(),
            [&](const CFrameBoardingStud& a, const CFrameBoardingStud& b) { return key(a) < key(b); });
}

void AddEdgeStuds(std::vector<CFrameBoardingStud>& studs, const KlgeoBox& area) {
  double minx = 1e100, maxx = -1e100;
  for (const CFrameBoardingStud& s : studs) {
    minx = std::min(minx, s.X());
    maxx = std::max(maxx, s.X());
  }
  auto edge = [&](double x) {
    CFrameBoardingStud s;
    s.line.Set(x, area.yMin, x, area.yMax);
    studs.push_back(s);
  };
  if (area.xMin < minx - 0.0001) edge(area.xMin);
  if (area.xMax > maxx + 0.0001) edge(area.xMax);
  SortStuds(studs);
}

std::vector<KlgeoBox> MakeLayoutRegions(const CklgeoPoly& area) {
  std::vector<KlgeoBox> regions;
  if (!area.IsFinished()) return regions;
  CklgeoPoly work(area);
  const KlgeoBox box = PolyBox(area);
  double shift = 0;
  auto unite = [&](double y1, double y2) {
    CklgeoPoly strip;
    if (!strip.SetRect(box.xMin, y1, box.xMax, y2)) return false;
    CklgeoPolyResultList out;
    Int16 err = 0;
    if (!CklgeoPoly::Union(work, strip, out, err, nullptr, true) || out.size() != 1) return false;
    work.Assign(out[0]);
    return true;
  };
  if (unite(box.yMin - 0.001, box.yMin)) shift = 0.001;
  unite(box.yMax, box.yMax + 0.001);
  std::vector<Seg2D> segs;
  std::vector<int> contours;
  work.GetEdgeSegments(segs, true, true, &contours, nullptr, false);
  for (size_t i = 0; i < segs.size(); ++i) {
    const size_t c = size_t(contours[i]);
    if (c >= regions.size()) regions.resize(c + 1, KlgeoBox{1e300, 1e300, -1e300, -1e300});
    KlgeoBox& r = regions[c];
    r.xMin = std::min({r.xMin, segs[i].x1, segs[i].x2});
    r.xMax = std::max({r.xMax, segs[i].x1, segs[i].x2});
    r.yMin = std::min({r.yMin, segs[i].y1, segs[i].y2});
    r.yMax = std::max({r.yMax, segs[i].y1, segs[i].y2});
  }
  regions.erase(std::remove_if(regions.begin(), regions.end(), [](const KlgeoBox& r) { return r.xMin > r.xMax; }),
                regions.end());
  for (KlgeoBox& r : regions) {
    r.yMin -= shift;
    r.yMax -= shift;
  }
  auto key = [](const KlgeoBox& r) {
    return std::make_tuple(Quantise(r.xMin), Quantise(r.yMin), r.xMin, r.yMin, r.xMax, r.yMax);
  };
  std::sort(regions.begin(), regions.end(), [&](const KlgeoBox& a, const KlgeoBox& b) { return key(a) < key(b); });
  return regions;
}

CFrameLayoutResult RunBoardLayout(const CFrameLayoutRequest& request) {
  CFrameLayoutResult empty;
  if (request.types.empty()) return empty;
  if (request.stagger > 0) return RunDeckLayout(request);
  CLayoutSearch search(request);
  return search.Run();
}

bool FreeEdgeParts(const CLine2D& segment, const std::vector<CLine2D>& lines, std::vector<CLine2D>& out) {
  std::vector<std::pair<double, double>> keep{{0, segment.length}};
  for (const CLine2D& l : lines) {
    if (std::fabs(l.Ux() * segment.Ux() + l.Uy() * segment.Uy()) < kCosOneDegree) continue;
    if (std::fabs(segment.Project(l.x1, l.y1, false, nullptr)) > 0.001) continue;
    double a = 0, b = 0;
    segment.Project(l.x1, l.y1, false, &a);
    segment.Project(l.x2, l.y2, false, &b);
    if (a > b) std::swap(a, b);
    if (b < 0 || a > segment.length) continue;
    std::vector<std::pair<double, double>> next;
    for (const auto& k : keep) {
      if (a > k.first) next.emplace_back(k.first, std::min(a, k.second));
      if (b < k.second) next.emplace_back(std::max(b, k.first), k.second);
    }
    keep.clear();
    for (const auto& k : next)
      if (k.second - k.first > 1e-9) keep.push_back(k);
  }
  bool any = false;
  for (const auto& k : keep) {
    double ax, ay, bx, by;
    segment.PointAt(k.first, ax, ay);
    segment.PointAt(k.second, bx, by);
    CLine2D part;
    part.Set(ax, ay, bx, by);
    out.push_back(part);
    any = true;
  }
  return any;
}

double SumOverlap(const std::vector<CLine2D>& lines, const CLine2D& line) {
  double sum = 0;
  for (const CLine2D& l : lines) {
    CLine2D probe = l;
    double overlap = 0;
    if (probe.CollinearOverlap(line, 0.001, &overlap, false) && overlap > 0) sum += overlap;
  }
  return sum;
}
