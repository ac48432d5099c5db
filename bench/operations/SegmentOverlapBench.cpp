// SegmentBoxList::FindOverlaps over the saw lines of board panels: 2,500, 5,000,
// 10,000 and 20,000 lines, every tenth lying on the line of another and
// overlapping it, the rest in rows apart. The box broad phase keeps the cost
// growing with the number of lines, not with the pairs.
#include <benchmark/benchmark.h>

#include <set>
#include <vector>

#include "Operations/MarkingPlace.hpp"

namespace {

// Rows of saw lines 1.2 long along x, 0.05 apart across; every tenth line runs on
// from its neighbour's line, overlapping it by 0.3.
void FillLines(SegmentBoxList& list, std::vector<int>& owners, int count) {
  owners.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    const int row = i / 100, col = i % 100;
    double x = col * 1.5, y = row * 0.05;
    if (i % 10 == 9) {
      x = (col - 1) * 1.5 + 0.9;  // overlaps the line before it by 0.3
    }
    CLine2D line;
    line.Set(x, y, x + 1.2, y);
    list.Add(line, &owners[static_cast<std::size_t>(i)], 0, 0.1);
  }
}

void BM_FindOverlaps(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<int> owners;
  SegmentBoxList list;
  FillLines(list, owners, count);
  std::size_t found = 0;
  for (auto _ : state) {
    std::set<const void*> overlapping;
    list.FindOverlaps(overlapping);
    found = overlapping.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["lines"] = count;
  state.counters["reported"] = static_cast<double>(found);
  state.SetComplexityN(count);
}
BENCHMARK(BM_FindOverlaps)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// Adding the lines: one box each in the collision world.
void BM_AddLines(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<int> owners;
  for (auto _ : state) {
    SegmentBoxList list;
    FillLines(list, owners, count);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_AddLines)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// A run as the add-on makes one: a new list, every line added, the overlaps found
// once. Printed as the time per line (linear growth
// keeps it even; target within 1.5 from 2,500 to 20,000 lines).
void BM_AddAndFindOnce(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<int> owners;
  std::size_t found = 0;
  for (auto _ : state) {
    SegmentBoxList list;
    FillLines(list, owners, count);
    std::set<const void*> overlapping;
    list.FindOverlaps(overlapping);
    found = overlapping.size();
    benchmark::DoNotOptimize(found);
  }
  if (found != static_cast<std::size_t>(count / 10)) state.SkipWithError("wrong number of overlaps");
  state.counters["reported"] = static_cast<double>(found);
  state.counters["us_per_line"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.SetComplexityN(count);
}
BENCHMARK(BM_AddAndFindOnce)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
