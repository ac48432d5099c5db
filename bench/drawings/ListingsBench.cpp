// The listing manager's costs, the stand-in host's time inside its function-table
// calls taken out.
//
// BM_DoubleCheck: five framed walls (10 m long, studs every 0.3 m with a nogging
// between each two, bottom and top plate: 69 planks each) repeated side by side,
// every fiftieth plank doubled (2%): 4 copies (about 1,400 planks) at 1×, 8 and 16
// at 2× and 4×. Each round opens the planks in a fresh command and times
// CFrameListings::DoubleCheck alone, in this thread's processor time. Printed: ms (per round), us_per_plank and
// ratio_to_1x (the per-plank cost against the one at 1×: candidates from the box
// index keep it near 1). Targets: under 60 ms at 1×; ratio_to_1x within 1.3. The
// same walls without doubles (second argument 1) show the cost of the candidates
// and the cheap tests alone; the doubles add the clipping and the sections.
//
// BM_SortAndPublish: 10,000 planks of three sections with repeating IDs, sorted by
// section (type 1) and published to a script host (gTblPlanks and the others).
// Target: under 25 ms.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchTimberHost.hpp"
#include "Core/FrameSettings.hpp"
#include "Drawings/Listings.hpp"
#include "Plank/OpEnv.hpp"
#include "Script/LuaHandler.hpp"

namespace {

constexpr int kBaseCopies = 4;
constexpr int kWalls = 5;

constexpr const char* kBlocks = R"(<sparvik><materials>
<material id="C24-45x95" shape="rect" thickness="0.045" height="0.095" maxlen="12"/>
<material id="C24-45x145" shape="rect" thickness="0.045" height="0.145" maxlen="12"/>
<material id="C24-45x195" shape="rect" thickness="0.045" height="0.195" maxlen="12"/>
</materials></sparvik>)";

// Runs the work as one command in the environment; a failed command throws (it
// would measure nothing).
void RunIn(CFrameOpEnv& env, const std::function<void(CFrameOpEnv&)>& work) {
  std::string failure;
  const GSErrCode answer = RunEnvCommand(
      env, false,
      [&] {
        try {
          work(env);
        } catch (const std::exception& e) {
          failure = e.what();
          throw;
        }
      },
      true);
  if (answer != NoError) throw std::runtime_error("command failed: " + failure);
}

void Run(const std::function<void(CFrameOpEnv&)>& work) {
  CFrameOpEnv env;
  RunIn(env, work);
}

struct PlankLine {
  FrameVec begin, end;
  const char* material;
  std::string id;
};

struct Scene {
  SpTest::TestHost test;
  std::vector<API_Guid> planks;

  explicit Scene(const std::vector<PlankLine>& lines) {
    benchhost::StartWithTimberPart(test, 0.095, kBlocks);
    // The handlers live as long as their environment: their GUIDs, given when the
    // command closes, are read before it goes.
    std::vector<CFrameElemBase*> made;
    CFrameOpEnv env;
    RunIn(env, [&](CFrameOpEnv&) {
      for (const PlankLine& l : lines) {
        auto& p = dynamic_cast<CFramePlankHandlerPlank&>(*env.GetContainer().NewPlank());
        p.InitNewPlank(0, 1, Blocks().FindMaterial(l.material).get());
        p.SetBegEnd(l.begin, l.end, {0, 0, 1}, false);
        p.SetId(l.id.c_str());
        made.push_back(&p);
      }
    });
    for (CFrameElemBase* p : made) planks.push_back(p->Guid());
  }
  ~Scene() { ResetBlocksForTest(); }
};

// The walls of `copies` copies, every fiftieth plank twice unless `single`.
std::vector<PlankLine> Walls(int copies, bool single = false) {
  std::vector<PlankLine> lines;
  int n = 0;
  const auto add = [&](FrameVec a, FrameVec b) {
    lines.push_back({a, b, "C24-45x95", std::to_string(n % 97)});
    if (++n % 50 == 0 && !single) lines.push_back(lines.back());
  };
  for (int c = 0; c < copies; ++c) {
    for (int w = 0; w < kWalls; ++w) {
      const double y = 3.0 * (c * kWalls + w);
      add({0, y, 0}, {10, y, 0});
      add({0, y, 2.7 - 0.095}, {10, y, 2.7 - 0.095});
      for (int s = 0; s < 34; ++s) {
        const double x = 0.0225 + 0.3 * s;
        add({x, y, 0.095}, {x, y, 2.7 - 0.095});
        if (s < 33) add({x + 0.0225, y, 1.3}, {x + 0.3 - 0.0225, y, 1.3});
      }
    }
  }
  return lines;
}

// The processor time this thread has used, in seconds: on a shared machine a
// round's wall time counts the other builds' turns too.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Keeps this thread on the processor it runs on now, so the sizes compared run on
// one processor (a virtual machine's processors need not be alike).
void StayOnThisProcessor() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

std::map<int, double>& PerPlank() {
  static std::map<int, double> figures;
  return figures;
}

void BM_DoubleCheck(benchmark::State& state) {
  StayOnThisProcessor();
  const int copies = static_cast<int>(state.range(0));
  const bool single = state.range(1) != 0;
  Scene scene(Walls(copies, single));
  double seconds = 0;
  int found = 0;
  for (auto _ : state) {
    Run([&](CFrameOpEnv& env) {
      CFrameListings listings(Settings().Services(), true);
      for (const API_Guid& g : scene.planks) listings.AddPlank(*env.Context().GetPlank(g, true));
      scene.test.Host().ResetHostTime();
      const double start = CpuSeconds();
      found = listings.DoubleCheck(env.Context(), kDoubleCheckSelectAll);
      const double round = CpuSeconds() - start - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
      state.SetIterationTime(round);
      seconds += round;
    });
  }
  const double perRound = seconds / static_cast<double>(state.iterations());
  const double perPlank = 1e6 * perRound / static_cast<double>(scene.planks.size());
  const int key = copies + (single ? 1000 : 0);
  PerPlank()[key] = perPlank;
  state.counters["planks"] = static_cast<double>(scene.planks.size());
  state.counters["doubles"] = found;
  state.counters["ms"] = 1e3 * perRound;
  state.counters["us_per_plank"] = perPlank;
  state.counters["target_ms"] = 60.0 * copies / kBaseCopies;
  const int base = kBaseCopies + (single ? 1000 : 0);
  if (PerPlank().count(base) != 0) state.counters["ratio_to_1x"] = perPlank / PerPlank()[base];
}
BENCHMARK(BM_DoubleCheck)
    ->Args({kBaseCopies, 0})
    ->Args({2 * kBaseCopies, 0})
    ->Args({4 * kBaseCopies, 0})
    ->Args({kBaseCopies, 1})
    ->Args({2 * kBaseCopies, 1})
    ->Args({4 * kBaseCopies, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SortAndPublish(benchmark::State& state) {
  std::vector<PlankLine> lines;
  const char* materials[] = {"C24-45x95", "C24-45x145", "C24-45x195"};
  for (int i = 0; i < 10000; ++i) {
    const double y = 0.1 * i, length = 2.0 + 0.1 * (i % 23);
    lines.push_back({{0, y, 0}, {length, y, 0}, materials[i % 3], "P-" + std::to_string(i % 400)});
  }
  Scene scene(lines);
  double seconds = 0;
  for (auto _ : state) {
    Run([&](CFrameOpEnv& env) {
      CFrameListings listings(Settings().Services(), true);
      for (const API_Guid& g : scene.planks) listings.AddPlank(*env.Context().GetPlank(g, true));
      CFrameLuaHandler host(env.Context(), false, false);
      scene.test.Host().ResetHostTime();
      const double start = CpuSeconds();
      listings.Sort(kListSortSectionId);
      listings.SetLuaGlobals(env.Context(), host, std::string(), std::string());
      const double round = CpuSeconds() - start - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
      state.SetIterationTime(round);
      seconds += round;
    });
  }
  state.counters["ms"] = 1e3 * seconds / static_cast<double>(state.iterations());
  state.counters["target_ms"] = 25.0;
}
BENCHMARK(BM_SortAndPublish)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
