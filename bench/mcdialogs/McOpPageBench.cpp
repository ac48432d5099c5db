// The operation pages' edit of the operations selected in the list, pairs of
// crossing planks lapped, every lap operation (master and partner) selected.
//   - ApplyEdit: the lap's A written into 250, 500 and 1,000 selected operations by
//     ApplyEditDataToOpRows, one undo step; each edit round is paired with a round
//     applying the same operations again directly (Reapply), so the two figures
//     meet the same load. Printed us_per_op, reapply_us_per_op, ratio_to_reapply
//     and ratio_to_first (per operation against the smallest size).
//   - Reapply: the same change done directly, one undo step: A written into each
//     lap's record, then the selected operations applied again as they are;
//     printed us_per_op and ratio_to_first.
// The yard's planks are lapped after they are made (a lap names its partner by
// GUID); the first round checks that every lap took the new A, so neither figure
// times laps kept unapplied for want of a partner.
// Every round starts from the model as the yard made it: its step is undone after
// it, untimed, so no round meets the history or the values an earlier one left.
// Each size runs one untimed round and then the same number of timed rounds, so
// the figures do not depend on how long the run took. Times are this thread's
// processor time with the stand-in host's share taken out (the host counts wall
// time inside its function-table calls: that share of the round's wall time is
// taken off its processor time); the fastest round's figures (us_per_op_best,
// best_ratio_to_first) stay nearer a quiet machine's when the machine is loaded.
// Targets: ratio_to_reapply within 1.2 at 500; ratio_to_first within 1.2 at 2× and
// 4× (linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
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
    // The planks are made first and lapped in a command of their own: a lap
    // names its partner by GUID, which a plank not yet made has not.
    std::vector<API_Guid> made;
    {
      CFrameOpEnv env;
      std::vector<IFramePlankHandler*> planks;
      const auto plank = [&](FrameVec begin, FrameVec end) {
        auto* p = dynamic_cast<CFramePlankHandlerPlank*>(env.GetContainer().NewPlank());
        p->InitNewPlank(0, 1, nullptr);
        p->SetBegEnd(begin, end, {0, 0, 1}, false);
        p->SetWidth(0.045);
        p->SetHeight(0.195);
        planks.push_back(p);
      };
      for (int i = 0; i < operations / 2; ++i) {
        const double y = 3.0 * i;
        plank({0, y, 0}, {2, y, 0});              // the female
        plank({1, y - 0.7, 0}, {1, y + 0.7, 0});  // the male across it
      }
      if (!env.Close()) throw std::runtime_error("the planks were not made");
      for (IFramePlankHandler* p : planks) made.push_back(p->Guid());
    }
    {
      CFrameOpEnv env;
      for (std::size_t i = 0; i + 1 < made.size(); i += 2) {
        IFramePlankHandler* female = GetPlankX(made[i], true);
        IFramePlankHandler* male = GetPlankX(made[i + 1], true);
        if (female == nullptr || male == nullptr ||
            !LapJoint(env.Context(), *male, *female, settings, 0, 0, false, true))
          throw std::runtime_error("not lapped");
      }
      if (!env.Close()) throw std::runtime_error("the laps were not saved");
    }
    kl::GuidSet guids;
    guids.insert(made.begin(), made.end());
    CFrameOpEnv read;
    rows = BuildRows(read.Context(), guids, nullptr, true);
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

// Timed rounds at every size, after one untimed round.
constexpr int kRounds = 20;

// One round: the work, then the undo step it made undone (untimed). Answers the
// work's processor time in seconds, the host's share taken out. A command that
// changed nothing leaves no step (applying the operations as they are), and the
// yard's making filled the history, so the round's step is told by the history's
// names changing, not by its depth. "check" reads the model before the undo.
double Round(LapYard& yard, const std::function<void()>& work, const std::function<void()>& check = nullptr) {
  SpHost::Host& host = yard.test.Host();
  const std::vector<std::string> history = host.UndoNames();
  host.ResetHostTime();
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuSeconds();
  work();
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double inHost = 1e-9 * double(host.HostTimeNs());
  if (check) check();
  if (host.UndoNames() != history && host.Undo() != NoError) throw std::runtime_error("the round was not undone");
  return wall > 0 ? cpu * std::fmax(0.0, 1 - inHost / wall) : cpu;
}

constexpr double kEditedA = 0.02;         // the yard's laps have A 0
constexpr std::size_t kLapSettingsAt = 16;  // the lap settings in a lap's record

// The lap's A written into every selected operation.
void Edit(LapYard& yard) {
  CFrameOpLap::CEditData edit;
  MarkMaskDouble(edit.mask, offsetof(CFrameLapSettings, offset));
  const double a = kEditedA;
  std::memcpy(edit.values + offsetof(CFrameLapSettings, offset), &a, sizeof a);
  if (ApplyEditDataToOpRows(Settings().Services(), yard.selected, edit) != NoError)
    throw std::runtime_error("edit failed");
}

// Throws unless every lap has A `a`: a lap whose partner cannot be read is kept as
// it is, and an edit of such laps would time nothing but the reading.
void CheckEveryLapHasA(LapYard& yard, double a) {
  CFrameOpEnv env;
  std::size_t laps = 0;
  for (const SMcRow* row : yard.selected) {
    IFramePlankHandler* plank = GetPlankX(row->plank, true);
    const CFrameOpBase* op = plank != nullptr ? &plank->GetOps().At(row->index) : nullptr;
    if (op == nullptr || !op->IsMaster()) continue;
    CFrameLapSettings settings;
    std::memcpy(&settings, op->record.data() + kLapSettingsAt, sizeof settings);
    if (settings.offset != a) throw std::runtime_error("a lap was not edited");
    ++laps;
  }
  if (laps != yard.selected.size() / 2) throw std::runtime_error("not every lap has its master selected");
}

// The edit done directly, in one command: A written into each selected lap's
// record, then every selected operation applied again as it is.
void Reapply(LapYard& yard) {
  CFrameOpEnv env;
  CFrameOpApplyCtx ctx;
  const int status = RunOpPageCommand(env, [&] {
    for (const SMcRow* row : yard.selected) {
      IFramePlankHandler* plank = GetPlankX(row->plank, true);
      CFrameOpBase& op = plank->GetOps().At(row->index);
      if (op.IsMaster())
        std::memcpy(op.record.data() + kLapSettingsAt + offsetof(CFrameLapSettings, offset), &kEditedA,
                    sizeof kEditedA);
    }
    for (const SMcRow* row : yard.selected) {
      IFramePlankHandler* plank = GetPlankX(row->plank, true);
      ctx.plank = plank;
      plank->GetOps().At(row->index).Apply(ctx);
    }
    return int(kOpPageDone);
  });
  if (status != kOpPageDone) throw std::runtime_error("reapplying failed");
}

// Microseconds per operation by operations selected: of the mean round and of
// the fastest one.
struct PerOp {
  std::map<int, double> mean, best;
};

void Report(benchmark::State& state, PerOp& perOp, int operations, double seconds, double fastest) {
  const double each = 1e6 * seconds / double(state.iterations()) / double(operations);
  const double best = 1e6 * fastest / double(operations);
  perOp.mean[operations] = each;
  perOp.best[operations] = best;
  state.counters["us_per_op"] = each;
  state.counters["ratio_to_first"] = each / perOp.mean.begin()->second;
  state.counters["us_per_op_best"] = best;
  state.counters["best_ratio_to_first"] = best / perOp.best.begin()->second;
}

void BM_ApplyEdit(benchmark::State& state) {
  static PerOp perOp;
  const int operations = int(state.range(0));
  LapYard yard(operations);
  Round(yard, [&] { Edit(yard); }, [&] { CheckEveryLapHasA(yard, kEditedA); });
  Round(yard, [&] { Reapply(yard); }, [&] { CheckEveryLapHasA(yard, kEditedA); });
  double edit = 0, reapply = 0, fastest = HUGE_VAL;
  for (auto _ : state) {
    const double round = Round(yard, [&] { Edit(yard); });
    reapply += Round(yard, [&] { Reapply(yard); });
    state.SetIterationTime(round);
    edit += round;
    fastest = std::fmin(fastest, round);
  }
  Report(state, perOp, operations, edit, fastest);
  state.counters["reapply_us_per_op"] = 1e6 * reapply / double(state.iterations()) / double(operations);
  state.counters["ratio_to_reapply"] = edit / reapply;
}
BENCHMARK(BM_ApplyEdit)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Reapply(benchmark::State& state) {
  static PerOp perOp;
  const int operations = int(state.range(0));
  LapYard yard(operations);
  Round(yard, [&] { Reapply(yard); }, [&] { CheckEveryLapHasA(yard, kEditedA); });
  double seconds = 0, fastest = HUGE_VAL;
  for (auto _ : state) {
    const double round = Round(yard, [&] { Reapply(yard); });
    state.SetIterationTime(round);
    seconds += round;
    fastest = std::fmin(fastest, round);
  }
  Report(state, perOp, operations, seconds, fastest);
}
BENCHMARK(BM_Reapply)->Arg(250)->Arg(500)->Arg(1000)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
