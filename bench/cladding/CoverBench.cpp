// Weatherboards on a long wall, the stand-in host's time inside its function-table
// calls taken out:
//   - create: the trims of a 60 m wall with 20 windows and 2 doors (the shipped
//     "Casing 22x120 mitred": casings, flashing, sill, jambs), one command rolled
//     back at its end; at 2× and 4× the wall, its windows and doors repeated;
//   - follow-up: one window of the wall moved along it, the batch's follow-up run on
//     the covered wall (the moved window rebuilt, every other set kept), rolled back.
// Printed: ms (the whole run) and ms_per_opening, ratio_to_1x of the per-opening time.
// Targets: create under 150 ms at 1×, per opening within 1.3× at 2× and 4×; the
// follow-up under 60 ms at 1×, linear in the covered openings.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "BenchTimberHost.hpp"
#include "Cladding/CoverCommands.hpp"
#include "Cladding/CoverTypes.hpp"
#include "Cladding/CoverUpdate.hpp"
#include "Cladding/Install.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Host.hpp"

namespace {

constexpr const char* kBlocks = R"(<sparvik><materials>
<material id="Trim-22x120" shape="rect" thickness="0.022" height="0.12"/>
<material id="Trim-22x45" shape="rect" thickness="0.022" height="0.045"/>
<material id="Trim-28x170" shape="rect" thickness="0.028" height="0.17"/>
<material id="Trim-22x145" shape="rect" thickness="0.022" height="0.145"/>
</materials></sparvik>)";

constexpr double kBaseLength = 60;

struct Scene {
  SpTest::TestHost test;
  API_Guid wall{};
  std::vector<API_Guid> openings;

  explicit Scene(int k) {
    benchhost::StartWithDataTimberPart(test, kBlocks);
    Settings().ReloadTypes();
    std::ifstream in(SP_COVER_TYPES_FILE);
    std::stringstream types;
    types << in.rdbuf();
    std::ofstream(GetUserSettingsPath(Settings().Block(), kCoverTypesFileName)) << types.str();
    ResetCoverXml();
    InstallCoverModel(Settings().Services());
    const Int32 window = test.AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.2, 1.2));
    const Int32 door = test.AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1));
    wall = test.Create(SpHost::MakeWall({0, 0}, {kBaseLength * k, 0}, 0.3, 2.7));
    // Per 60 m: 20 windows every 2.8 m and 2 doors between them.
    for (int r = 0; r < k; ++r) {
      const double o = kBaseLength * r;
      for (int i = 0; i < 20; ++i)
        openings.push_back(test.Create(SpHost::MakeOpening(HostElemType::Window, wall, window, o + 1.5 + 2.8 * i, 1.2, 1.2, 0.9)));
      for (double at : {o + 57.0, o + 58.6})
        openings.push_back(test.Create(SpHost::MakeOpening(HostElemType::Door, wall, door, at, 0.9, 2.1, 0.0)));
    }
  }
  ~Scene() {
    UninstallCoverModel(Settings().Services());
    ResetLifecycleForTest(Settings());
  }
  static CFrameCoverToolSettings Settings1() {
    CFrameCoverToolSettings s{};
    s.side1.SetTypeId("Casing 22x120 mitred");
    s.placement = kCoverPlaceRight;
    return s;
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

std::map<std::string, double>& PerOpeningAt1x() {
  static std::map<std::string, double> m;
  return m;
}

void Report(benchmark::State& state, const char* name, double ms, std::size_t openings) {
  const double per = ms / double(openings);
  if (state.range(0) == 1) PerOpeningAt1x()[name] = per;
  state.counters["ms"] = ms;
  state.counters["ms_per_opening"] = per;
  const double base = PerOpeningAt1x()[name];
  state.counters["ratio_to_1x"] = base > 0 ? per / base : 1.0;
}

void BM_CoverCreate(benchmark::State& state) {
  Scene scene(int(state.range(0)));
  double ms = 0;
  for (auto _ : state) {
    ms = scene.Timed([&](CFrameOpEnv&) {
      RunCoverCreate(Settings().Services(), {scene.wall}, Scene::Settings1(), kCoverCodeCreate, true);
    });
    state.SetIterationTime(ms / 1000);
  }
  Report(state, "create", ms, scene.openings.size());
}
BENCHMARK(BM_CoverCreate)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CoverFollowUp(benchmark::State& state) {
  Scene scene(int(state.range(0)));
  if (RunCoverCreate(Settings().Services(), {scene.wall}, Scene::Settings1(), kCoverCodeCreate, true) != NoError)
    throw std::runtime_error("bench: the trims were not made");
  const API_Guid moved = scene.openings[5];
  HostElementRecord before{};
  kl::GetElemByGuidX(0, moved, before);
  Settings().ChangeHandler().SetStep(CFrameChangeStep::Covers, nullptr);  // the follow-up is the bench's
  if (scene.test.Host().UserMove({moved}, {0.4, 0, 0}) != NoError) throw std::runtime_error("bench: no move");
  double ms = 0;
  for (auto _ : state) {
    ms = scene.Timed([&](CFrameOpEnv& env) {
      CFrameChangeHandler::ChangeMap changes;
      CFrameChangeRecord& change = changes[moved];
      change.flags = kChangeChanged | kChangeFromHost;
      change.elemType = HostElemType::Window;
      change.previous = before;
      kl::GuidSet deleteList;
      ApplyCoverChanges(env.Context(), changes, deleteList);
    });
    state.SetIterationTime(ms / 1000);
  }
  Report(state, "follow-up", ms, scene.openings.size());
}
BENCHMARK(BM_CoverFollowUp)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
