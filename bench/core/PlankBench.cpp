// Timber planks opened, changed (width and material) and saved in one environment:
// 100, 1,000 and 10,000 planks, per plank, the stand-in host's time inside its
// function-table calls taken out (us_per_plank; with_host_us beside it). Target:
// under 50 µs per plank at 1,000; the per-plank cost at 10,000 within 1.5 times the
// cost at 100 (printed as ratio_to_100).
//
// Partner lookups: planks already open in one environment, each looked up as an
// operation's partner (FindOpPlank, which also asks whether the plank is held) ten
// times per round, in processor seconds per lookup (s_per_lookup).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "BenchTimberHost.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr const char* kBlocks = R"(<sparvik><materials>
<material id="C24-45x145" shape="rect" thickness="0.045" height="0.145" maxlen="6"/>
<material id="C24-45x95" shape="rect" thickness="0.045" height="0.095" maxlen="5"/>
</materials></sparvik>)";

// A host with n timber planks and the materials loaded.
struct Scene {
  SpTest::TestHost test;
  std::vector<API_Guid> planks;

  explicit Scene(int n) {
    const Int32 part = benchhost::StartWithTimberPart(test, 0.145, kBlocks);
    for (int i = 0; i < n; ++i)
      planks.push_back(
          test.Create(SpHost::MakeObject(part, {double(i % 100) * 0.6, double(i / 100) * 3.0}, 0, 0.045, 0.145)));
  }
  ~Scene() { ResetBlocksForTest(); }
};

std::map<int, double>& PerPlank() {
  static std::map<int, double> figures;
  return figures;
}

// One command: every plank opened, widened or narrowed, given the other material,
// and saved. Adds the seconds of the whole round, of its part before the close and of
// the host's calls.
bool Round(Scene& scene, bool wide, double& seconds, double& changing, double& host) {
  scene.test.Host().ResetHostTime();
  const auto start = std::chrono::steady_clock::now();
  CFrameOpEnv env;
  for (const API_Guid& g : scene.planks) {
    auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(GetPlankX(g, true));
    plank->SetWidth(wide ? 0.06 : 0.045);
    plank->SetMaterial(wide ? "C24-45x95" : "C24-45x145", nullptr);
  }
  changing += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool saved = env.Close();
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  host += 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
  return saved;
}

void BM_OpenChangeSavePlanks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene scene(n);
  double seconds = 0, changing = 0, host = 0;
  // An untimed round first: the process touches the memory of n open planks once.
  Round(scene, true, seconds, changing, host);
  seconds = changing = host = 0;
  bool wide = true;
  for (auto _ : state) {
    wide = !wide;
    if (!Round(scene, wide, seconds, changing, host)) state.SkipWithError("a save failed");
  }
  const double planks = static_cast<double>(n) * static_cast<double>(state.iterations());
  const double perPlank = 1e6 * (seconds - host) / planks;
  state.counters["with_host_us"] = 1e6 * seconds / planks;
  PerPlank()[n] = perPlank;
  state.counters["us_per_plank"] = perPlank;
  state.counters["target_us"] = 50.0;
  state.counters["open_change_us"] = 1e6 * changing / planks;
  if (PerPlank().count(100) != 0) state.counters["ratio_to_100"] = perPlank / PerPlank()[100];
}
BENCHMARK(BM_OpenChangeSavePlanks)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(3.0)->Unit(benchmark::kMillisecond);

void BM_PartnerLookups(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  CFrameOpEnv env;
  // Untimed: every plank opened, its data blocks and machinings read once.
  for (const API_Guid& g : scene.planks)
    if (FindOpPlank(g) == nullptr) state.SkipWithError("a plank was not found");
  double lookups = 0;
  for (auto _ : state) {
    for (int round = 0; round < 10; ++round)
      for (const API_Guid& g : scene.planks) benchmark::DoNotOptimize(FindOpPlank(g));
    lookups += 10.0 * static_cast<double>(scene.planks.size());
  }
  // Seconds of processor time per lookup: the machine may be shared.
  state.counters["s_per_lookup"] =
      benchmark::Counter(lookups, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  env.Close();
}
BENCHMARK(BM_PartnerLookups)->Arg(1000)->MinTime(1.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
