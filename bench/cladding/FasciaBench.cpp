// Fascias on hip roofs, the stand-in host's time inside its function-table calls
// taken out:
//   - collect: the planes of 50 hip roofs (four planes each) decomposed and their
//     edges classified, at 2× and 4× the roofs; edges meet their neighbours through
//     a line index, so the cost per plane stays flat;
//   - lay: a learned two-beam type (a 22x195 fascia board and a 22x145 soffit) laid
//     on k hip roofs among 2,000 other beams of the model, one command rolled back
//     at its end; the on-line test and the end joins look the beams up in a box
//     index built once per command, so the cost grows with the beams laid, not with
//     the model's beams.
// Printed: ms (the whole run), ms_per_plane or ms_per_beam, and ratio_to_1x of the
// per-item time.
// Targets: collect under 20 ms at 1×, per plane within 1.3× at 2× and 4×; lay on one
// roof under 30 ms, per beam laid within 1.3× at 2× and 4× the roofs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "BenchTimberHost.hpp"
#include "Cladding/FasciaGenerate.hpp"
#include "Cladding/FasciaRoofs.hpp"
#include "Cladding/FasciaTypes.hpp"
#include "Cladding/Install.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Host.hpp"

namespace {

constexpr const char* kBlocks = R"(<sparvik><materials/></sparvik>)";
constexpr double kPi = 3.14159265358979323846;
constexpr double kSlope = 30.0 * kPi / 180.0;
constexpr double kLevel = 2.8;
constexpr double kThickness = 0.3;
// Roofs of 10 × 8 m on a 14 m grid: their overhangs and boards never touch.
constexpr double kPitch = 14.0;
constexpr int kRoofsPerRow = 10;
constexpr int kOtherBeams = 2000;

struct Scene {
  SpTest::TestHost test;
  std::vector<API_Guid> roofs;
  CFasciaPtr type;

  Scene(int roofCount, bool learn) {
    benchhost::StartWithDataTimberPart(test, kBlocks);
    InstallCoverModel(Settings().Services());
    ResetFasciaList();
    std::remove(GetUserSettingsPath(Settings().Block(), kFasciaTypesFileName).c_str());
    for (int i = 0; i < roofCount; ++i) {
      const double x = kPitch * (i % kRoofsPerRow), y = kPitch * (i / kRoofsPerRow);
      roofs.push_back(test.Create(
          SpHost::MakeMultiPlaneRoof({{x, y}, {x + 10, y}, {x + 10, y + 8}, {x, y + 8}}, kLevel, kSlope, kThickness)));
    }
    if (learn) Learn();
  }
  ~Scene() {
    UninstallCoverModel(Settings().Services());
    std::remove(GetUserSettingsPath(Settings().Block(), kFasciaTypesFileName).c_str());
    ResetLifecycleForTest(Settings());
  }
  // The type learned from a board and a soffit modelled at the first roof's south
  // eave, as the user does; the modelled pieces deleted again. Then the model's
  // other beams: joists in a field beside the roofs.
  void Learn() {
    const double top = kLevel + kThickness / std::cos(kSlope);
    const API_Guid board = test.Create(SpHost::MakeBeam({-0.011, -0.011}, {10.011, -0.011}, 0.022, 0.195, top));
    const API_Guid soffit = test.Create(SpHost::MakeBeam({0.0725, 0.0725}, {9.9275, 0.0725}, 0.145, 0.022, kLevel));
    test.Host().UserSelect({roofs.front(), board, soffit});
    type = FasciaList(Settings().Services()).AddType();
    type->node.SetAttr("Eaves 22x195 + soffit", "id", "id");
    if (!RunLearnFromSelection(Settings().Services(), FasciaList(Settings().Services()), *type))
      throw std::runtime_error("bench: the type was not learned");
    if (test.Host().UserDelete({board, soffit}) != NoError) throw std::runtime_error("bench: pieces not deleted");
    for (int i = 0; i < kOtherBeams; ++i) {
      const double x = -40.0 - 0.6 * (i % 50), y = 0.6 * (i / 50);
      test.Create(SpHost::MakeBeam({x, y}, {x, y + 4.8}, 0.045, 0.195, 2.5));
    }
  }
  // The work in a command rolled back at its end; its milliseconds, host time out.
  double Timed(const std::function<void(CFrameOpEnv&)>& work) {
    double ms = 0;
    CFrameOpEnv env(Settings().Services(), true);
    RunEnvCommand(env, false, [&] {
      test.Host().ResetHostTime();
      const auto start = std::chrono::steady_clock::now();
      work(env);
      const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      ms = wall - double(test.Host().HostTimeNs()) / 1e6;
      throw std::runtime_error("bench: rolled back");
    }, true);
    return ms;
  }
};

std::map<std::string, double>& PerItemAt1x() {
  static std::map<std::string, double> m;
  return m;
}

void Report(benchmark::State& state, const char* name, const char* perName, double ms, std::size_t items) {
  const double per = ms / double(items);
  if (state.range(0) == 1) PerItemAt1x()[name] = per;
  state.counters["ms"] = ms;
  state.counters[perName] = per;
  const double base = PerItemAt1x()[name];
  state.counters["ratio_to_1x"] = base > 0 ? per / base : 1.0;
}

void BM_FasciaCollect(benchmark::State& state) {
  Scene scene(50 * int(state.range(0)), false);
  double ms = 0;
  std::size_t planes = 0;
  for (auto _ : state) {
    ms = scene.Timed([&](CFrameOpEnv&) {
      CFramePolyRoofConverter converter;
      if (!converter.Collect()) throw std::logic_error("bench: no planes");
      planes = converter.Parts().size();
    });
    state.SetIterationTime(ms / 1000);
  }
  if (planes != 4 * scene.roofs.size()) state.SkipWithError("the roofs' planes were not all collected");
  Report(state, "collect", "ms_per_plane", ms, planes);
}
BENCHMARK(BM_FasciaCollect)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FasciaLay(benchmark::State& state) {
  Scene scene(int(state.range(0)), true);
  double ms = 0;
  std::size_t laid = 0;
  for (auto _ : state) {
    ms = scene.Timed([&](CFrameOpEnv& env) {
      const std::size_t before = scene.test.Host().Db().Elements().size();
      std::string message;
      ApplyFasciaToSelection(env.Context(), *scene.type, scene.roofs, message);
      if (message != "OK") throw std::logic_error("bench: laying failed: " + message);
      laid = scene.test.Host().Db().Elements().size() - before;
    });
    state.SetIterationTime(ms / 1000);
  }
  // Board and soffit on each of a hip roof's four eaves.
  if (laid != 8 * scene.roofs.size()) state.SkipWithError("the boards were not all laid");
  Report(state, "lay", "ms_per_beam", ms, laid);
}
BENCHMARK(BM_FasciaLay)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
