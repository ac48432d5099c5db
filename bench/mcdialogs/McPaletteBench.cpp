// The machining palette's work on large selections, the host's time subtracted
// (Host::HostTimeNs). Planks of 2.4 m, each with 5 machinings (drillings, grooves,
// markings); the operations of a plank are not made here.
//   - Rows, all: the rows of 200, 400 and 800 planks (Alt held: no limit); target
//     under 5 µs per row, flat per row from 1× to 4×.
//   - Rows, limited: 20 and 2,000 selected planks without Alt; the list stops past
//     100 rows, so 2,000 planks cost within 2× of the 20 that make 100 rows.
//   - Paste: 10 machinings onto 100, 200 and 400 planks; target under 20 µs per
//     machining, flat. Every round pastes onto the planks as they were made (the
//     paste is taken back outside the timing): a paste onto planks that hold the
//     machinings already merges them and costs a fraction of the first, and the
//     rounds' mix of the two would differ from size to size.
//   - Edit: the drilling's X written into 250, 500 and 1,000 selected machinings;
//     target under 20 µs per machining, flat. Every round edits the machinings as
//     they were made (the edit is taken back outside the timing), one untimed
//     round and then thirty at every size: rounds that kept their undo steps read
//     slower or faster with how many had run before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "BenchTimberHost.hpp"
#include "McDialogs/McRows.hpp"
#include "Plank/McCopyText.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpHost/Host.hpp"

namespace {

constexpr int kMachiningsPerPlank = 5;

struct Yard {
  SpTest::TestHost test;
  std::vector<API_Guid> planks;

  explicit Yard(int count) {
    benchhost::StartWithTimberPart(test, 0.195, "<sparvik><materials/></sparvik>");
    CFrameOpEnv env;
    std::vector<CFramePlankHandlerPlank*> made;
    for (int i = 0; i < count; ++i) {
      auto* p = dynamic_cast<CFramePlankHandlerPlank*>(env.GetContainer().NewPlank());
      p->InitNewPlank(0, 1, nullptr);
      p->SetBegEnd({0, 0.3 * i, 0}, {2.4, 0.3 * i, 0}, {0, 0, 1}, false);
      p->SetWidth(0.045);
      p->SetHeight(0.195);
      CFrameMcList& list = p->GetMcList();
      for (int m = 0; m < kMachiningsPerPlank; ++m) {
        const int codes[] = {302, 301, 303};
        std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(codes[m % 3]);
        mc->par[1] = 0.2 + 0.4 * m;
        mc->par[2] = 0.02;
        mc->par[3] = mc->Is(McCode::Drill) ? 0.016 : mc->par[1] + 0.05;
        mc->par[4] = 0.03;
        mc->par[5] = 2;
        mc->par[6] = 0.02;
        mc->par[8] = 2;
        list.Add(std::move(mc), kMcStateNew);
      }
      made.push_back(p);
    }
    if (!env.Close()) throw std::runtime_error("the planks were not made");
    for (CFramePlankHandlerPlank* p : made) planks.push_back(p->Guid());
  }
  std::vector<API_Guid> First(std::size_t n) const { return {planks.begin(), planks.begin() + std::ptrdiff_t(n)}; }
};

// The processor time of this thread, in seconds.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Runs work once per iteration; the add-on's time, host time subtracted, in seconds.
// "cpu_us_per" is the processor time per unit (host included: the host's own time
// is measured on the wall clock only), which a loaded machine inflates far less.
// "after" runs untimed after every round.
void Time(benchmark::State& state, Yard& yard, const std::function<void()>& work, double units = 1,
          const std::function<void()>& after = nullptr) {
  double cpu = 0;
  for (auto _ : state) {
    yard.test.Host().ResetHostTime();
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += ThreadCpuSeconds() - cpuStart;
    state.SetIterationTime(seconds - 1e-9 * double(yard.test.Host().HostTimeNs()));
    if (after) after();
  }
  if (state.iterations() > 0) state.counters["cpu_us_per"] = 1e6 * cpu / double(state.iterations()) / units;
}

void BM_RowsAll(benchmark::State& state) {
  Yard yard(int(state.range(0)));
  const kl::GuidSet guids(yard.planks.begin(), yard.planks.end());
  std::size_t rows = 0;
  Time(
      state, yard,
      [&] {
        CFrameOpEnv env;
        rows = BuildRows(env.Context(), guids, nullptr, true).rows.size();
      },
      double(yard.planks.size() * kMachiningsPerPlank));
  state.counters["rows"] = double(rows);
  state.counters["per_row"] =
      benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["target_us"] = 5.0;
}
BENCHMARK(BM_RowsAll)->Arg(200)->Arg(400)->Arg(800)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RowsLimited(benchmark::State& state) {
  Yard yard(int(state.range(0)));
  const kl::GuidSet guids(yard.planks.begin(), yard.planks.end());
  std::size_t rows = 0;
  Time(state, yard, [&] {
    CFrameOpEnv env;
    rows = BuildRows(env.Context(), guids, nullptr, false).rows.size();
  });
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RowsLimited)->Arg(20)->Arg(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Paste(benchmark::State& state) {
  Yard yard(int(state.range(0)));
  std::vector<const CFrameMcBase*> copied;
  std::vector<std::unique_ptr<CFrameMcBase>> keep;
  for (int i = 0; i < 10; ++i) {
    keep.push_back(CFrameMcBase::CreateByType(302));
    keep.back()->par[1] = 0.1 + 0.2 * i;
    keep.back()->par[3] = 0.01;
    keep.back()->par[5] = 1 + i % 4;
    copied.push_back(keep.back().get());
  }
  const std::string text = McWriteClipText(copied);
  yard.test.Host().UserSelect(yard.planks);
  int changed = 0;
  const double machinings = 10.0 * double(yard.planks.size());
  Time(
      state, yard,
      [&] {
        if (PasteClipText(Settings().Services(), text, changed) != NoError || changed != int(yard.planks.size()))
          throw std::runtime_error("the paste changed not every plank");
      },
      machinings,
      [&] {
        if (yard.test.Host().Undo() != NoError) throw std::runtime_error("the paste was not taken back");
      });
  state.counters["per_mc"] =
      benchmark::Counter(machinings, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["target_us"] = 20.0;
}
BENCHMARK(BM_Paste)->Arg(100)->Arg(200)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Edit(benchmark::State& state) {
  const int machinings = int(state.range(0));
  Yard yard(machinings / kMachiningsPerPlank);
  SMcRows rows;
  {
    CFrameOpEnv env;
    rows = BuildRows(env.Context(), kl::GuidSet(yard.planks.begin(), yard.planks.end()), nullptr, true);
  }
  for (SMcRow& row : rows.rows) row.selected = true;
  const std::vector<const SMcRow*> selected = SelectedMcRows(rows, EMcRowOrder::Plank);
  std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(302);
  CFrameMcMask mask;
  mask.entry[2] = 1;  // Y of every machining
  mc->par[2] = 0.03;  // the yard's are 0.02
  const auto edit = [&] { EditMcRows(Settings().Services(), selected, *mc, mask, nullptr); };
  const auto undo = [&] {
    if (yard.test.Host().Undo() != NoError) throw std::runtime_error("the edit was not taken back");
  };
  edit();
  undo();
  Time(state, yard, edit, double(selected.size()), undo);
  state.counters["per_mc"] = benchmark::Counter(
      double(selected.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["target_us"] = 20.0;
}
BENCHMARK(BM_Edit)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
