// Script requests over many planks: plankinfo and getpoly for every plank of 1,000
// and 10,000, run by one script in one environment. Target: at most 1 ms per plank,
// the time linear in the planks (ratio_to_1000 at most 11 for ten times the planks,
// printed per plank as ratio_per_plank).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "BenchTimberHost.hpp"
#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr const char* kBlocks = R"(<sparvik><materials>
<material id="C24-45x195" shape="rect" thickness="0.045" height="0.195" maxlen="6"/>
</materials></sparvik>)";

struct Scene {
  SpTest::TestHost test;
  std::string guids;  // a Lua table constructor of the planks' GUID texts

  explicit Scene(int n) {
    const Int32 part = benchhost::StartWithTimberPart(test, 0.195, kBlocks);
    guids = "{";
    for (int i = 0; i < n; ++i) {
      // A hundred planks to a row, and i / 100 is an integer division made before the cast: plank
      // 250 stands at x = 50 * 0.6 = 30, y = 2 * 3 = 6.
      const API_Guid g =
          test.Create(SpHost::MakeObject(part, {double(i % 100) * 0.6, double(i / 100) * 3.0}, 0, 0.045, 0.195));
      guids += "'" + GS::Guid(g).ToString() + "',";
    }
    guids += "}";
  }
  // The body runs before the members are destroyed, so the test host still exists during the
  // reset.
  ~Scene() { ResetBlocksForTest(); }
};

// A function-local static outlives the single benchmark run, so the 10,000 run can read the figure
// stored by the 1,000 run of the same request.
std::map<std::string, std::map<int, double>>& PerPlank() {
  static std::map<std::string, std::map<int, double>> figures;
  return figures;
}

// Pastes `call`, a Lua statement that reads t[i] and adds to s, into a loop over all planks. The
// script is loaded once, untimed; each round then calls its Run in a fresh environment.
void RunRequest(benchmark::State& state, const char* name, const std::string& call) {
  const int n = static_cast<int>(state.range(0));
  Scene scene(n);
  CFrameLuaHandler lua(Settings().Services(), false, false);
  // The table stands outside Run, so calling Run does not rebuild it; Lua accepts the trailing
  // comma in it.
  const std::string script = "local t = " + scene.guids + "\nfunction Run()\n local s = 0\n for i = 1, #t do\n  " +
                             call + "\n end\n return s\nend";
  char error[512] = "";
  if (!lua.LoadString(false, "bench", script.c_str(), error, sizeof error, true)) {
    state.SkipWithError(error);
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    // The clock also covers opening and closing the environment, and host time is not subtracted.
    const auto start = std::chrono::steady_clock::now();
    CFrameOpEnv env;
    lua.SetContext(&env.Context());
    double s = 0;
    if (!lua.CallFunction(true, nullptr, error, sizeof error, "Run", ">d", &s)) state.SkipWithError(error);
    env.Close();
    // The context belongs to env, which ends with this round while lua lives on.
    lua.SetContext(nullptr);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double perPlank = 1e6 * seconds / (static_cast<double>(n) * static_cast<double>(state.iterations()));
  PerPlank()[name][n] = perPlank;
  state.counters["us_per_plank"] = perPlank;
  state.counters["target_us"] = 1000.0;
  const auto& mine = PerPlank()[name];
  // Left out when the 1,000 run has not gone before, as when a filter picks only 10,000. A ratio
  // of 1.1 here means 11 times the total time.
  if (n > 1000 && mine.count(1000) != 0) state.counters["ratio_per_plank"] = perPlank / mine.at(1000);
}

void BM_PlankInfo(benchmark::State& state) {
  RunRequest(state, "plankinfo", "s = s + sp_request('plankinfo', t[i], nil, {quant = 1}).len");
}
void BM_GetPoly(benchmark::State& state) {
  RunRequest(state, "getpoly", "s = s + sp_request('getpoly', {side = 2}, t[i]).area");
}

BENCHMARK(BM_PlankInfo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GetPoly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
