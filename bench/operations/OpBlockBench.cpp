// Saving and loading the operations block "FROD" of every plank of a floor, per
// plank.
//
// The floor: bays of ten joists cut and joined at mid-span (each piece holds one
// side of a cut pair) resting in two beams that each groove the ten joists of the
// bay (a groove master with ten targets, a partner on each joist piece); 2, 4, 8
// and 17 bays give about 50, 100, 200 and 400 planks (22 a bay). Every block is written and
// read on its own, so the time per plank stays flat with the floor's size.
// Target: under 1 ms per plank.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KlHost/ChunkStore.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"

namespace {

struct Plank {
  API_Guid guid{};
  CFrameOpContainer ops;
  kl::CAcadChunkStore store;
};

API_Guid NewGuid(UInt32 n) {
  API_Guid g{};
  g.time_low = n;
  return g;
}

CFrameOpBase& Add(Plank& plank, Int32 type, bool master) {
  std::unique_ptr<CFrameOpBase> op = CFrameOpBase::CreateInstance(type);
  if (master)
    op->record.assign(op->Kind().masterSize, 1);
  else if (op->Kind().partnerSize != 0)
    op->endRecord.assign(op->Kind().partnerSize, 0);
  op->id = plank.ops.NewOpId();
  return *plank.ops.AddOp(std::move(op));
}

void Link(Plank& a, CFrameOpBase& opA, Plank& b, CFrameOpBase& opB) {
  opA.AddTarget(b.guid, opB.id);
  opB.AddTarget(a.guid, opA.id);
}

std::vector<std::unique_ptr<Plank>> Floor(int bays) {
  std::vector<std::unique_ptr<Plank>> planks;
  auto make = [&] {
    planks.push_back(std::make_unique<Plank>());
    planks.back()->guid = NewGuid(UInt32(planks.size()));
    return planks.back().get();
  };
  for (int bay = 0; bay < bays; ++bay) {
    Plank* beams[2] = {make(), make()};
    CFrameOpBase* grooves[2] = {&Add(*beams[0], kOpGroove, true), &Add(*beams[1], kOpGroove, true)};
    for (int j = 0; j < 10; ++j) {
      Plank* left = make();
      Plank* right = make();
      Link(*left, Add(*left, kOpCut, true), *right, Add(*right, kOpCut, false));
      Link(*beams[0], *grooves[0], *left, Add(*left, kOpGroove, false));
      Link(*beams[1], *grooves[1], *right, Add(*right, kOpGroove, false));
      left->ops.NewMachiningId();
      right->ops.NewMachiningId();
    }
  }
  return planks;
}

void BM_SaveAndLoadOperationBlocks(benchmark::State& state) {
  const std::vector<std::unique_ptr<Plank>> planks = Floor(int(state.range(0)));
  std::size_t operations = 0;
  for (auto _ : state) {
    operations = 0;
    for (const auto& plank : planks) {
      plank->ops.Save(plank->store);
      plank->ops.Load(plank->store);
      operations += plank->ops.Count();
    }
  }
  std::size_t stored = 0;
  for (const auto& plank : planks) stored += plank->ops.Count() > 0 ? 1 : 0;
  if (stored != planks.size()) state.SkipWithError("a block did not read back");
  state.counters["planks"] = double(planks.size());
  state.counters["operations_per_plank"] = double(operations) / double(planks.size());
  // Seconds per plank, printed with its prefix (u for microseconds).
  state.counters["time_per_plank"] = benchmark::Counter(
      double(planks.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["target_per_plank"] = 1e-3;
}

BENCHMARK(BM_SaveAndLoadOperationBlocks)->Arg(2)->Arg(4)->Arg(8)->Arg(17)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
