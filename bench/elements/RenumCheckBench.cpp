// Numbering and checking the planks of a framed wall element, the stand-in host's
// share of the time taken out.
//
// The wall is 60 m long and 2.7 m high with a window every 3 m (1×: about 100
// studs), 120 m and 240 m at 2× and 4×, framed once by its type's rules (plates,
// king studs, headers, sills, studs every 0.6). Each round opens the element in a
// command of its own, runs one step and rolls the command back, so every round
// starts from the element as it was framed. Times are this thread's processor time
// with the host's share taken out (the host counts wall time inside its
// function-table calls: that share of the step's wall time is taken off its
// processor time). All sizes run on the processor the first one started on.
//   BM_CheckCollisions: the layer's collision check (FindCollidingPlanks), one size
//                       per run after one untimed round; printed ms, us_per_plank
//                       and ratio_to_1x (of the mean rounds; best_ratio_to_1x of
//                       the fastest).
//   BM_RenumberPlanks:  the layer's planks numbered from the element's ID with
//                       every ID emptied first (RenumberLayerPlanks). The three
//                       sizes' elements stand in one model and their rounds are
//                       taken in turn, the order moving on every round: on a shared
//                       machine whose load comes and goes, sizes timed one after the
//                       other would compare different moments, and the ratio would
//                       tell the load more than the code. Printed: ms_1x and
//                       us_per_plank_Nx of the median round, ratio_Nx the median of
//                       each round's own ratio to the 1× round taken next to it,
//                       best_ratio_Nx of the fastest rounds.
//   BM_RenumberPlanksBySize: the same, one size per run as the check runs; for
//                       comparison only (a run of one size keeps the whole 1×
//                       element in the cache from round to round).
//   --alone (after the benchmarks): the renumbering with each size in a process
//                       of its own (no other size's element in its heap), three
//                       turns of 1×, 2×, 4× on one processor. Printed per size:
//                       us_per_plank of the median round (the median over the
//                       turns), the fastest round's, and ratio_Nx the median of
//                       each turn's ratio to its own 1×.
// Targets: the check under 20 ms at 1×, ratio_to_1x within 1.3 at 2× and 4×;
// renumbering under 5 ms at 1×, ratio_4x within 1.3, paired and alone (and in
// instructions: callgrind --toggle-collect='RenumberLayerPlanks*' on one size's
// BM_RenumberPlanksBySize).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemChecks.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemRenum.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr double kBaseLength = 60;

const std::string kCatalogue =
    "<sparvik><elem><elemtypes>\n" + elembench::FramedCoreType("FRAME") + "</elemtypes></elem></sparvik>";

using elembench::RollBack;

struct Scene {
  SpTest::TestHost test;
  std::map<int, API_Guid> layers;  // the framed wall element's layer of each size

  explicit Scene(const std::vector<int>& scales) {
    elembench::StartElementHost(test, kCatalogue.c_str());
    double y = 0;
    for (int scale : scales) {
      const API_Guid wall = elembench::MakeWallWithWindows(test, kBaseLength * scale, y);
      layers[scale] = elembench::MakeWallElement(wall, {"FRAME"}, nullptr, "W12")[0];
      y += 10;
      Step(
          scale,
          [](CFrameElemParent& element) {
            CFrameProjSettings settings;
            if (!UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, true))
              throw std::runtime_error("no regeneration");
            element.Save();
          },
          false);
    }
  }
  ~Scene() {
    ResetElemTypesForTest();
    ResetBlocksForTest();
  }

  // The work on the opened element of the size (planks opened for editing) in a
  // command of its own; with rollBack the model stays as it was.
  void Step(int scale, const std::function<void(CFrameElemParent&)>& work, bool rollBack) {
    CFrameOpEnv env;
    const GSErrCode err = RunEnvCommand(
        env, false,
        [&] {
          CFrameElemParent element;
          if (!element.Open(GetOpEnvX().Context(), layers.at(scale))) throw std::runtime_error("the element does not open");
          element.layers[0]->OpenPlanks(true, true);
          work(element);
          if (rollBack) throw RollBack();
        },
        true);
    if (err != NoError && !rollBack) throw std::runtime_error("the command failed");
  }
  // One timed step on the element of the size: seconds of processor time without
  // the host's share, and the planks.
  double Timed(int scale, const std::function<void(CFrameElemParent&)>& prepare,
               const std::function<void(CFrameElemParent&)>& work, std::size_t& planks) {
    double seconds = 0;
    Step(
        scale,
        [&](CFrameElemParent& element) {
          prepare(element);
          planks = element.layers[0]->Planks()->Planks().size();
          test.Host().ResetHostTime();
          const auto start = std::chrono::steady_clock::now();
          const double cpuStart = elembench::CpuSeconds();
          work(element);
          const double cpu = elembench::CpuSeconds() - cpuStart;
          const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          const double inHost = 1e-9 * static_cast<double>(test.Host().HostTimeNs());
          seconds = wall > 0 ? cpu * std::fmax(0.0, 1 - inHost / wall) : cpu;
        },
        true);
    return seconds;
  }
};

// Timed rounds at every size, after one untimed round.
constexpr int kRounds = 30;

// Microseconds per plank by scale: of the mean round and of the fastest one.
struct Figures {
  std::map<int, double> mean, best;
};

void Report(benchmark::State& state, int scale, double seconds, double fastest, std::size_t planks,
            Figures& perPlank, double targetMs) {
  const double perRound = seconds / static_cast<double>(state.iterations());
  const double count = static_cast<double>(planks > 0 ? planks : 1);
  const double each = 1e6 * perRound / count, best = 1e6 * fastest / count;
  perPlank.mean[scale] = each;
  perPlank.best[scale] = best;
  state.counters["ms"] = 1e3 * perRound;
  state.counters["planks"] = static_cast<double>(planks);
  state.counters["us_per_plank"] = each;
  state.counters["us_per_plank_best"] = best;
  state.counters["target_ms"] = targetMs * scale;
  if (perPlank.mean.count(1) != 0) {
    state.counters["ratio_to_1x"] = each / perPlank.mean[1];
    state.counters["best_ratio_to_1x"] = best / perPlank.best[1];
  }
}

// One untimed round, then the benchmark's rounds, each from the same state.
void RunRounds(benchmark::State& state, Scene& scene, const std::function<void(CFrameElemParent&)>& prepare,
               const std::function<void(CFrameElemParent&)>& work, Figures& perPlank, double targetMs) {
  double seconds = 0, fastest = HUGE_VAL;
  std::size_t planks = 0;
  const int scale = static_cast<int>(state.range(0));
  elembench::StayOnThisProcessor();
  scene.Timed(scale, prepare, work, planks);
  for (auto _ : state) {
    const double round = scene.Timed(scale, prepare, work, planks);
    state.SetIterationTime(round);
    seconds += round;
    fastest = std::fmin(fastest, round);
  }
  Report(state, scale, seconds, fastest, planks, perPlank, targetMs);
}

void BM_CheckCollisions(benchmark::State& state) {
  static Figures perPlank;
  const int scale = static_cast<int>(state.range(0));
  Scene scene({scale});
  const auto none = [](CFrameElemParent&) {};
  const auto check = [](CFrameElemParent& element) {
    if (!FindCollidingPlanks(*element.layers[0]->Planks()).empty()) throw std::runtime_error("the framed wall collides");
  };
  RunRounds(state, scene, none, check, perPlank, 20.0);
}
BENCHMARK(BM_CheckCollisions)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The renumbering's round: every ID emptied, then the layer numbered.
void EmptyIds(CFrameElemParent& element) {
  for (auto& plank : element.layers[0]->Planks()->Planks()) plank.handler->SetId("");
}
void Renumber(CFrameElemParent& element) {
  if (!RenumberLayerPlanks(*element.layers[0], 1)) throw std::runtime_error("nothing renumbered");
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_RenumberPlanks(benchmark::State& state) {
  constexpr int kScales[] = {1, 2, 4};
  constexpr std::size_t kSizes = std::size(kScales);
  Scene scene({kScales[0], kScales[1], kScales[2]});
  elembench::StayOnThisProcessor();
  std::size_t planks[kSizes] = {};
  for (std::size_t i = 0; i < kSizes; ++i) scene.Timed(kScales[i], EmptyIds, Renumber, planks[i]);
  // Microseconds per plank of each round by size, and each round's ratio to 1×.
  std::vector<double> perPlank[kSizes], ratios[kSizes];
  std::size_t round = 0;
  for (auto _ : state) {
    double seconds = 0, each[kSizes] = {};
    for (std::size_t k = 0; k < kSizes; ++k) {
      const std::size_t i = (round + k) % kSizes;
      const double t = scene.Timed(kScales[i], EmptyIds, Renumber, planks[i]);
      seconds += t;
      each[i] = 1e6 * t / static_cast<double>(planks[i] > 0 ? planks[i] : 1);
    }
    state.SetIterationTime(seconds);
    for (std::size_t i = 0; i < kSizes; ++i) {
      perPlank[i].push_back(each[i]);
      ratios[i].push_back(each[0] > 0 ? each[i] / each[0] : 0);
    }
    ++round;
  }
  const double fastest1 = *std::min_element(perPlank[0].begin(), perPlank[0].end());
  state.counters["ms_1x"] = 1e-3 * Median(perPlank[0]) * static_cast<double>(planks[0]);
  state.counters["target_ms_1x"] = 5.0;
  for (std::size_t i = 0; i < kSizes; ++i) {
    const std::string x = std::to_string(kScales[i]) + "x";
    state.counters["planks_" + x] = static_cast<double>(planks[i]);
    state.counters["us_per_plank_" + x] = Median(perPlank[i]);
    if (i == 0) continue;
    state.counters["ratio_" + x] = Median(ratios[i]);
    state.counters["best_ratio_" + x] = *std::min_element(perPlank[i].begin(), perPlank[i].end()) / fastest1;
  }
}
BENCHMARK(BM_RenumberPlanks)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same renumbering, one size per run as the check runs: for comparison only,
// since a run of one size keeps the whole of the 1× element in the cache from one
// round to the next, which the larger sizes cannot have.
void BM_RenumberPlanksBySize(benchmark::State& state) {
  static Figures perPlank;
  const int scale = static_cast<int>(state.range(0));
  Scene scene({scale});
  RunRounds(state, scene, EmptyIds, Renumber, perPlank, 5.0);
}
BENCHMARK(BM_RenumberPlanksBySize)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --- one size per process --------------------------------------------------------

// What a process of one size hands back: its planks and microseconds per plank of
// the median and of the fastest round.
struct AloneFigures {
  std::size_t planks = 0;
  double median = 0, best = 0;
};

// The renumbering of one size in a child process: one untimed round, then kRounds.
bool RunAloneSize(int scale, AloneFigures& out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(stdout);  // the child's copy of the buffer would print it again
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(fds[0]);
    AloneFigures f;
    bool ok = false;
    try {
      Scene scene({scale});
      scene.Timed(scale, EmptyIds, Renumber, f.planks);
      std::vector<double> rounds;
      for (int r = 0; r < kRounds; ++r) rounds.push_back(scene.Timed(scale, EmptyIds, Renumber, f.planks));
      const double count = static_cast<double>(f.planks > 0 ? f.planks : 1);
      f.median = 1e6 * Median(rounds) / count;
      f.best = 1e6 * *std::min_element(rounds.begin(), rounds.end()) / count;
      ok = true;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%dx: %s\n", scale, e.what());
    }
    const bool written = ok && write(fds[1], &f, sizeof f) == ssize_t(sizeof f);
    close(fds[1]);
    std::fflush(stderr);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  const bool read_ok = read(fds[0], &out, sizeof out) == ssize_t(sizeof out);
  close(fds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return read_ok;
}

bool RunAlone() {
  constexpr int kScales[] = {1, 2, 4};
  constexpr std::size_t kSizes = std::size(kScales);
  constexpr int kTurns = 3;
  elembench::StayOnThisProcessor();  // the children inherit the processor
  std::size_t planks[kSizes] = {};
  std::vector<double> medians[kSizes], bests[kSizes], ratios[kSizes], bestRatios[kSizes];
  for (int turn = 0; turn < kTurns; ++turn) {
    AloneFigures f[kSizes];
    for (std::size_t i = 0; i < kSizes; ++i) {
      if (!RunAloneSize(kScales[i], f[i])) {
        std::fprintf(stderr, "the renumbering of %dx in a process of its own failed\n", kScales[i]);
        return false;
      }
      planks[i] = f[i].planks;
      medians[i].push_back(f[i].median);
      bests[i].push_back(f[i].best);
      ratios[i].push_back(f[0].median > 0 ? f[i].median / f[0].median : 0);
      bestRatios[i].push_back(f[0].best > 0 ? f[i].best / f[0].best : 0);
    }
  }
  std::printf("\nRenumbering, one size per process (%d turns, %d rounds each)\n", kTurns, kRounds);
  std::printf("%5s %7s %14s %12s %9s %11s\n", "size", "planks", "us_per_plank", "best", "ratio", "best_ratio");
  for (std::size_t i = 0; i < kSizes; ++i)
    std::printf("%4dx %7zu %14.3f %12.3f %9.3f %11.3f\n", kScales[i], planks[i], Median(medians[i]),
                *std::min_element(bests[i].begin(), bests[i].end()), Median(ratios[i]), Median(bestRatios[i]));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool alone = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--alone") == 0)
      alone = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return alone && !RunAlone() ? 1 : 0;
}
