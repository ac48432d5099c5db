// The layout search on the sample house's longest wall: 10 x 2.8 m, studs every
// 0.6, two windows and a door, one layer, strategy 1; and the same wall two and
// four times as long with its openings repeated (time per metre should stay flat).
//
// The framed wall: the same openings framed as the wall generator frames them (a
// king stud and a jack under a header at each side, cripples over the headers and
// under the sills, plates spliced on studs as the framing's splice rule splices
// them, sills and a row of noggings as rails), 10, 20 and 40 m.
// Every joint is charged there and the completion weighs the studs in reach, so
// this is the case that shows what the search costs on a real wall.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Boards/BoardLayout.hpp"

namespace {

CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.SetRect(x1, y1, x2, y2);
  return p;
}

CFrameLayoutRequest LongWall(int repeats) {
  const double length = 10.0 * repeats, height = 2.8;
  CklgeoPoly area = Rect(0, 0, length, height);
  for (int k = 0; k < repeats; ++k) {
    const double o = 10.0 * k;
    area.ApplyOp(Rect(o + 1.3, 0.9, o + 2.5, 2.1), &CklgeoPoly::Difference);   // window
    area.ApplyOp(Rect(o + 4.1, 0.0, o + 5.0, 2.1), &CklgeoPoly::Difference);   // door
    area.ApplyOp(Rect(o + 6.7, 0.9, o + 8.5, 2.1), &CklgeoPoly::Difference);   // window
  }
  CFrameLayoutRequest r;
  CFrameBoardType osb;
  osb.width = 1.2;
  osb.height = 2.7;
  osb.cost = 1.2 * 2.7;
  CFrameBoardType half = osb;
  half.width = 0.6;
  half.cost = 0.6 * 2.7 * 0.9;
  r.types = {osb, half};
  r.strategy = kLayoutEnumerate;
  for (double x = 0; x <= length + 1e-9; x += 0.6) {
    CFrameBoardingStud s;
    s.line.Set(x, 0, x, height);
    s.hasPlank = true;
    r.studs.push_back(s);
  }
  r.areaPolygon = area;
  r.toCover.push_back(area);
  return r;
}

void BM_LayoutLongWall(benchmark::State& state) {
  const CFrameLayoutRequest req = LongWall(int(state.range(0)));
  size_t pieces = 0;
  for (auto _ : state) {
    const CFrameLayoutResult r = RunBoardLayout(req);
    pieces = r.pieces.size();
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = double(pieces);
  state.counters["metres"] = 10.0 * double(state.range(0));
}
BENCHMARK(BM_LayoutLongWall)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Stud and plate sizes of the framed wall: 45 mm members, plates 45 mm high.
constexpr double kHalfStud = 0.0225;
constexpr double kPlate = 0.045;
// The plates' stock length, and the shortest piece the wall types' splice rule leaves.
constexpr double kStock = 6.0;
constexpr double kMinSplicePiece = 0.6;

// The framing's splice rule (elements/, FramingRulesSplice.cpp) lies above the
// boards library this bench links, so its choice is repeated here: as few joints as
// taking the farthest stud in reach each time gives, and within that number each
// joint on the best ranked stud in reach, the farthest of equals. Ranks: a full
// stud clear of openings, an opening's king (a full stud beside a short one), the
// full stud beside a king, last a jack or cripple.
enum StudRank { kClear = 1, kKing = 2, kBesideKing = 3, kShort = 4 };
struct Support {
  double at;
  int rank;
};
constexpr double kSlack = 1e-6;

// Studs along a plate (position from its start, full height) ranked.
std::vector<Support> RankStuds(std::vector<std::pair<double, bool>> studs) {
  std::sort(studs.begin(), studs.end());
  const std::size_t n = studs.size();
  std::vector<int> rank(n, kClear);
  for (std::size_t i = 0; i < n; ++i) {
    if (!studs[i].second)
      rank[i] = kShort;
    else if ((i > 0 && !studs[i - 1].second) || (i + 1 < n && !studs[i + 1].second))
      rank[i] = kKing;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (rank[i] == kClear && ((i > 0 && rank[i - 1] == kKing) || (i + 1 < n && rank[i + 1] == kKing)))
      rank[i] = kBesideKing;
  std::vector<Support> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({studs[i].first, rank[i]});
  return out;
}

// The joints along a plate of the length, from its start.
std::vector<double> SpliceJoints(double length, const std::vector<Support>& supports) {
  std::vector<double> joints;
  if (length <= kStock + kSlack) return joints;
  const auto inReach = [&](double from, double s) {
    return s >= from + kMinSplicePiece - kSlack && s <= from + kStock + kSlack && length - s >= kMinSplicePiece - kSlack;
  };
  const auto uncentred = [&](double from) {
    return std::max(from + kMinSplicePiece, std::min(from + kStock, length - kMinSplicePiece));
  };
  const auto farthest = [&](double from) {
    double joint = -1;
    for (const Support& s : supports)
      if (inReach(from, s.at)) joint = s.at;
    return joint < 0 ? uncentred(from) : joint;
  };
  const auto jointsFrom = [&](double from) {
    std::size_t n = 0;
    while (length - from > kStock + kSlack) {
      const double joint = farthest(from);
      if (joint <= from + kSlack) break;
      ++n;
      from = joint;
    }
    return n;
  };
  double from = 0;
  while (length - from > kStock + kSlack) {
    const std::size_t fewest = jointsFrom(from);
    double joint = -1;
    int rank = 0;
    for (const Support& s : supports)
      if (inReach(from, s.at) && (joint < 0 || s.rank <= rank) && jointsFrom(s.at) + 1 <= fewest) {
        joint = s.at;
        rank = s.rank;
      }
    if (joint < 0) joint = uncentred(from);
    if (joint <= from + kSlack) break;
    joints.push_back(joint);
    from = joint;
  }
  return joints;
}

struct Opening {
  double x1, x2, sill;  // sill 0: a door
};

CFrameLayoutRequest FramedWall(int repeats) {
  const double length = 10.0 * repeats, height = 2.7, head = 2.1, header = 0.195;
  std::vector<Opening> openings;
  for (int k = 0; k < repeats; ++k) {
    const double o = 10.0 * k;
    openings.push_back({o + 1.3, o + 2.5, 0.9});
    openings.push_back({o + 4.1, o + 5.0, 0});
    openings.push_back({o + 6.7, o + 8.5, 0.9});
  }
  CklgeoPoly area = Rect(0, 0, length, height);
  for (const Opening& op : openings)
    area.ApplyOp(Rect(op.x1, op.sill > 0 ? op.sill : -0.1, op.x2, head), &CklgeoPoly::Difference);
  CFrameLayoutRequest r;
  CFrameBoardType osb;
  osb.width = 1.2;
  osb.height = 2.7;
  osb.cost = 1.2 * 2.7;
  CFrameBoardType half = osb;
  half.width = 0.6;
  half.cost = 0.6 * 2.7 * 0.9;
  r.types = {osb, half};
  r.strategy = kLayoutEnumerate;
  const auto stud = [&](double x, double y1, double y2) {
    CFrameBoardingStud s;
    s.line.Set(x, y1, x, y2);
    s.hasPlank = true;
    r.studs.push_back(s);
  };
  const auto rail = [&](double x1, double y1, double x2, double y2) { r.rails.push_back({{x1, y1, x2, y2}}); };
  // The grid: studs every 0.6 and one at each end; where an opening's framing
  // stands, cripples over its header and under its sill.
  std::vector<double> grid;
  for (double x = kHalfStud; x < length - 0.1; x += 0.6) grid.push_back(x);
  grid.push_back(length - kHalfStud);
  for (double x : grid) {
    const Opening* in = nullptr;
    for (const Opening& op : openings)
      if (x > op.x1 - 4 * kHalfStud && x < op.x2 + 4 * kHalfStud) in = &op;
    if (in == nullptr) {
      stud(x, kPlate, height - kPlate);
      continue;
    }
    if (x <= in->x1 || x >= in->x2) continue;  // the king and jack stand there
    stud(x, head + header, height - kPlate);
    if (in->sill > 0) stud(x, kPlate, in->sill - kPlate);
  }
  for (const Opening& op : openings) {
    stud(op.x1 - 3 * kHalfStud, kPlate, height - kPlate);  // kings
    stud(op.x2 + 3 * kHalfStud, kPlate, height - kPlate);
    stud(op.x1 - kHalfStud, kPlate, head);  // jacks
    stud(op.x2 + kHalfStud, kPlate, head);
    rail(op.x1 - 2 * kHalfStud, head, op.x2 + 2 * kHalfStud, head + header);
    if (op.sill > 0) rail(op.x1, op.sill - kPlate, op.x2, op.sill);
  }
  // Plates (the bottom one stops at the doors) and a row of noggings at mid height.
  // A plate longer than its 6 m stock is spliced as the framing splices it, over the
  // studs standing on it (full: from plate to plate).
  const auto plate = [&](double x1, double x2, double y1, double y2) {
    std::vector<std::pair<double, bool>> studs;
    for (const CFrameBoardingStud& s : r.studs) {
      const double x = s.X();
      const bool on = std::fabs(s.line.minY - y2) < kSlack || std::fabs(s.line.maxY - y1) < kSlack;
      if (on && x > x1 && x < x2)
        studs.emplace_back(x - x1, s.line.minY < kPlate + kSlack && s.line.maxY > height - kPlate - kSlack);
    }
    double from = x1;
    for (const double joint : SpliceJoints(x2 - x1, RankStuds(studs))) {
      rail(from, y1, x1 + joint, y2);
      from = x1 + joint;
    }
    rail(from, y1, x2, y2);
  };
  double from = 0;
  for (const Opening& op : openings)
    if (op.sill == 0) {
      plate(from, op.x1, 0, kPlate);
      from = op.x2;
    }
  plate(from, length, 0, kPlate);
  plate(0, length, height - kPlate, height);
  std::vector<double> full;
  for (const CFrameBoardingStud& s : r.studs)
    if (s.line.maxY > 1.4 && s.line.minY < 1.2) full.push_back(s.X());
  std::sort(full.begin(), full.end());
  for (size_t i = 0; i + 1 < full.size(); ++i) {
    bool across = false;
    for (const Opening& op : openings) across = across || (op.x1 > full[i] && op.x1 < full[i + 1]);
    if (!across && full[i + 1] - full[i] > 0.1) rail(full[i] + kHalfStud, 1.2, full[i + 1] - kHalfStud, 1.245);
  }
  r.areaPolygon = area;
  r.toCover.push_back(area);
  return r;
}

void BM_LayoutFramedWall(benchmark::State& state) {
  const CFrameLayoutRequest req = FramedWall(int(state.range(0)));
  size_t pieces = 0;
  for (auto _ : state) {
    const CFrameLayoutResult r = RunBoardLayout(req);
    pieces = r.pieces.size();
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = double(pieces);
  state.counters["metres"] = 10.0 * double(state.range(0));
}
BENCHMARK(BM_LayoutFramedWall)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
