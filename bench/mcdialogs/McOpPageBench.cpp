// The operation pages' edit of the operations selected in the list, the host's
// time subtracted (Host::HostTimeNs): pairs of crossing planks lapped, every lap
// operation (master and partner) selected.
//   - ApplyEdit: the lap's A written into 250, 500 and 1,000 selected operations by
//     ApplyEditDataToOpRows; target within 1.2× of Reapply at 500, flat per
//     operation from 1× to 4×.
//   - Reapply: the same operations applied again directly, one undo step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "BenchTimberHost.hpp"
#include "McDialogs/McOpPage.hpp"
#include "McDialogs/McRows.hpp"
#include "Operations/Install.hpp"
#include "Operations/LapJoint.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpHost/Host.hpp"

namespace {

struct LapYard {
  SpTest::TestHost test;
  SMcRows rows;
  std::vector<const SMcRow*> selected;

  explicit LapYard(int operations) {
    benchhost::StartWithTimberPart(test, 0.195, "<sparvik><materials/></sparvik>");
    InstallOperations();
    CFrameLapSettings settings;
    settings.cutSide = 3;
    settings.autoUpdate = 1;
    CFrameOpEnv env;
    std::vector<API_Guid> made;
    const auto plank = [&](FrameVec begin, FrameVec end) -> IFramePlankHandler& {
      auto* p = dynamic_cast<CFramePlankHandlerPlank*>(env.GetContainer().NewPlank());
      p->InitNewPlank(0, 1, nullptr);
      p->SetBegEnd(begin, end, {0, 0, 1}, false);
      p->SetWidth(0.045);
      p->SetHeight(0.195);
      return *p;
    };
    std::vector<IFramePlankHandler*> all;
    for (int i = 0; i < operations / 2; ++i) {
      const double y = 3.0 * i;
      IFramePlankHandler& female = plank({0, y, 0}, {2, y, 0});
      IFramePlankHandler& male = plank({1, y - 0.7, 0}, {1, y + 0.7, 0});
      if (!LapJoint(male, female, settings, 0, 0, false, true)) throw std::runtime_error("not lapped");
      all.push_back(&female);
      all.push_back(&male);
    }
    if (!env.Close()) throw std::runtime_error("the planks were not made");
    kl::GuidSet guids;
    for (IFramePlankHandler* p : all) guids.insert(p->Guid());
    CFrameOpEnv read;
    rows = BuildMcRows(guids, nullptr, true);
    for (SMcRow& row : rows.rows) row.selected = row.kind == EMcRowKind::Operation;
    selected = SelectedMcRows(rows, EMcRowOrder::Plank);
    if (selected.size() != std::size_t(operations)) throw std::runtime_error("not every lap listed");
  }
};

// The processor time of this thread, in seconds.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// "cpu_us_per_op": processor time per selected operation, host included.
void Time(benchmark::State& state, LapYard& yard, const std::function<void()>& work) {
  double cpu = 0;
  for (auto _ : state) {
    yard.test.Host().ResetHostTime();
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += ThreadCpuSeconds() - cpuStart;
    state.SetIterationTime(seconds - 1e-9 * double(yard.test.Host().HostTimeNs()));
  }
  if (state.iterations() > 0)
    state.counters["cpu_us_per_op"] = 1e6 * cpu / double(state.iterations()) / double(yard.selected.size());
}

void Counters(benchmark::State& state, std::size_t operations) {
  state.counters["per_op"] = benchmark::Counter(
      double(operations), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ApplyEdit(benchmark::State& state) {
  LapYard yard(int(state.range(0)));
  CFrameOpLap::CEditData edit;
  MarkMaskDouble(edit.mask, offsetof(CFrameLapSettings, offset));
  double a = 0.01;
  Time(state, yard, [&] {
    std::memcpy(edit.values + offsetof(CFrameLapSettings, offset), &a, sizeof a);
    a = a == 0.01 ? 0.02 : 0.01;
    if (ApplyEditDataToOpRows(yard.selected, edit) != NoError) throw std::runtime_error("edit failed");
  });
  Counters(state, yard.selected.size());
}
BENCHMARK(BM_ApplyEdit)->Arg(250)->Arg(500)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Reapply(benchmark::State& state) {
  LapYard yard(int(state.range(0)));
  Time(state, yard, [&] {
    CFrameOpEnv env;
    CFrameOpApplyCtx ctx;
    RunOpPageCommand(env, [&] {
      for (const SMcRow* row : yard.selected) {
        IFramePlankHandler* plank = GetPlankX(row->plank, true);
        if (plank == nullptr) continue;
        ctx.plank = plank;
        plank->GetOps().At(row->index).Apply(ctx);
      }
      return int(kOpPageDone);
    });
  });
  Counters(state, yard.selected.size());
}
BENCHMARK(BM_Reapply)->Arg(250)->Arg(500)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
