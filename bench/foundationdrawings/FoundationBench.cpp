// The foundation model's costs, the stand-in host's time inside its function-table
// calls taken out, in this thread's processor time.
//
// A row of rooms, each a ring of five 0.3 walls (its south wall in two halves, so
// that lines merge; a door in the first half), 4 x 4 m, one metre apart; the interior
// area the rooms' insides.
//
// BM_WallLines: CPermitWallLines::Build with merge, the footprint trim and exterior
// detection mode 2 over rows of 100, 200 and 400 walls. Printed: ms, us_per_wall and
// ratio_to_1x (the per-wall cost against the one at 100). Targets: under 1 ms per
// wall; ratio_to_1x within 1.3.
//
// BM_CreateAll: the lines' walls created with labels and empty doors (a plinth and a
// sill per line). Printed: ms, us_per_wall (per created wall) and ratio_to_1x.
// Target: ratio_to_1x within 1.3.
//
// BM_SlabMarking: CreateSlabMarking of a 200-vertex slab in one room of 100 rooms of
// 0.2 plinth walls (400 lines). Target: under 50 ms.
//
// BM_AutoDims: the automatic dimensions of rows of rooms of 0.2 plinth walls with 50,
// 100 and 200 plinth lines, a door, a column marker and a slab marker in each room.
// Printed: ms, us_per_wall (per plinth line) and ratio_to_1x (against 50 lines).
// Targets: under 2 ms per plinth line; ratio_to_1x within 1.3.
//
// BM_CrossDimPair: one cross dimension pair (both clicks snapped, the pair's worded
// dimension made) in a row of rooms with 200 plinth lines and a slab marker in each
// room, the sets and targets read once as the page reads them. Target: under 5 ms.
//
// Every round runs in a command undone after it, so each starts from the same model.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Lifecycle.hpp"
#include "FoundationDrawings/AutoDims.hpp"
#include "FoundationDrawings/CrossDims.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "FoundationDrawings/SlabMarking.hpp"
#include "KlHost/ParamArray.hpp"
#include "FoundationDrawings/WallLines.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/TestHost.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

constexpr int kBaseWalls = 100;
constexpr double kRoom = 4.0, kGap = 1.0, kThick = 0.3;

constexpr const char* kSettings = R"(<permit>
<settings><destination><floor/><layer/></destination><markingdef/>
  <findplinth><item><findgroup><findsingle><elemtype>1</elemtype><elemparam name="thickness">0.2</elemparam>
  </findsingle></findgroup><create/></item></findplinth></settings>
<base>
  <item><create>
    <wall settings="plinth" zoff="-0.6" refside="out" dist="0" doortype="always"><textlabel adjustangle="1"/></wall>
    <wall settings="sill" zoff="-0.045" refside="out" dist="0"/>
  </create></item>
  <settings><plinth><elemparam name="thickness">0.2</elemparam><elemparam name="height">0.6</elemparam></plinth>
    <sill><elemparam name="thickness">0.145</elemparam><elemparam name="height">0.045</elemparam></sill></settings>
  <slab><polygon maxdist="0.1"/></slab>
</base>
<autodim><wood/><dimwalls/><dimobjs/><dimsettings/><dimsettings_small dist="0.5"/>
  <crossdim><texts crossdim="Diagonal" plinth="Plinth " wood="Wood " plinthwood="Plinth and wood "/></crossdim>
</autodim></permit>)";

// The processor time this thread has used, in seconds.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Keeps this thread on the processor it runs on now, so the sizes compared run on one.
void StayOnThisProcessor() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

struct Scene {
  SpTest::TestHost test;
  std::unique_ptr<CPermitSettings> settings;
  std::vector<API_Guid> walls;
  Int32 doorPart = 0;

  Scene() {
    ResetLifecycleForTest(Settings());
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    const std::string data = std::string(SPARVIK_SOURCE_DIR) + "/data/library/";
    test.LoadLibrary(data + "DetMarker.xml");
    test.LoadLibrary(data + "EmptyDoor.xml");
    doorPart = test.AddLibPart(
        SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1, SpHost::OpeningOversizeParams()));
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    settings = std::make_unique<CPermitSettings>(Settings().Services());
    std::ofstream(test.Root() + "permit.xml") << kSettings;
    if (!settings->LoadSettingsFile(test.Root() + "permit.xml", false)) throw std::runtime_error("settings");
  }
  // Rooms of five walls in a row; their insides are the interior area.
  void Rooms(int rooms, double thickness) {
    for (int r = 0; r < rooms; ++r) {
      const double x = r * (kRoom + kGap);
      const API_Coord a{x, 0}, m{x + kRoom / 2, 0}, b{x + kRoom, 0}, c{x + kRoom, kRoom}, d{x, kRoom};
      const API_Guid first = test.Create(SpHost::MakeWall(a, m, thickness, 2.8));
      walls.push_back(first);
      for (auto [p, q] : {std::pair{m, b}, std::pair{b, c}, std::pair{c, d}, std::pair{d, a}})
        walls.push_back(test.Create(SpHost::MakeWall(p, q, thickness, 2.8)));
      test.Create(SpHost::MakeOpening(HostElemType::Door, first, doorPart, 1.0, 0.9, 2.1, 0));
      CklgeoPoly inside;
      inside.SetRect(x + thickness, thickness, x + kRoom - thickness, kRoom - thickness);
      settings->interiorArea.push_back(inside);
    }
    settings->exteriorMode = 2;
  }
};

// Runs the work in a command that is undone after it; the work's own failure throws.
void RoundUndone(const std::function<void(CFrameCmdContext&)>& work) {
  struct Undo {};
  std::string failure;
  bool done = false;
  CFrameOpEnv env;
  RunEnvCommand(
      env, false,
      [&] {
        try {
          work(env.Context());
        } catch (const std::exception& e) {
          failure = e.what();
          throw;
        }
        done = true;
        throw std::runtime_error("undone");
      },
      true);
  if (!done) throw std::runtime_error("round failed: " + failure);
}

std::map<std::string, std::map<int, double>>& PerWall() {
  static std::map<std::string, std::map<int, double>> figures;
  return figures;
}

void Report(benchmark::State& state, const char* name, int size, double seconds, double units, int base = kBaseWalls) {
  const double perRound = seconds / static_cast<double>(state.iterations());
  const double perUnit = 1e6 * perRound / units;
  PerWall()[name][size] = perUnit;
  state.counters["ms"] = 1e3 * perRound;
  state.counters["us_per_wall"] = perUnit;
  if (PerWall()[name].count(base) != 0) state.counters["ratio_to_1x"] = perUnit / PerWall()[name][base];
}

void BM_WallLines(benchmark::State& state) {
  StayOnThisProcessor();
  const int walls = static_cast<int>(state.range(0));
  Scene scene;
  scene.Rooms(walls / 5, kThick);
  kl::CElemListHolder list;
  list.AddGuidVector(scene.walls);
  const XMLItem base = scene.settings->GetNode("base");
  double seconds = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    RoundUndone([&](CFrameCmdContext& ctx) {
      CPermitWallLines set(*scene.settings);
      scene.test.Host().ResetHostTime();
      const double start = CpuSeconds();
      set.Build(ctx, list, base, base, true, nullptr, true, true);
      const double round = CpuSeconds() - start - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
      state.SetIterationTime(round);
      seconds += round;
      lines = 0;
      for (const auto& [guid, line] : set.Lines()) lines += line.merged ? 0 : 1;
    });
  }
  state.counters["walls"] = walls;
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["target_us_per_wall"] = 1000;
  Report(state, "lines", walls, seconds, walls);
}
BENCHMARK(BM_WallLines)->Arg(kBaseWalls)->Arg(2 * kBaseWalls)->Arg(4 * kBaseWalls)->UseManualTime()->Unit(
    benchmark::kMillisecond);

void BM_CreateAll(benchmark::State& state) {
  StayOnThisProcessor();
  const int walls = static_cast<int>(state.range(0));
  Scene scene;
  scene.Rooms(walls / 5, kThick);
  kl::CElemListHolder list;
  list.AddGuidVector(scene.walls);
  const XMLItem base = scene.settings->GetNode("base");
  double seconds = 0;
  std::size_t created = 0;
  for (auto _ : state) {
    RoundUndone([&](CFrameCmdContext& ctx) {
      CPermitWallLines set(*scene.settings);
      set.Build(ctx, list, base, base, true, nullptr, false, true);
      const std::size_t before = scene.test.Host().Db().ElementGuids(HostElemType::Wall).size();
      scene.test.Host().ResetHostTime();
      const double start = CpuSeconds();
      set.CreateAll(ctx, nullptr);
      const double round = CpuSeconds() - start - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
      state.SetIterationTime(round);
      seconds += round;
      created = scene.test.Host().Db().ElementGuids(HostElemType::Wall).size() - before;
    });
  }
  state.counters["created_walls"] = static_cast<double>(created);
  Report(state, "create", walls, seconds, static_cast<double>(created));
}
BENCHMARK(BM_CreateAll)->Arg(kBaseWalls)->Arg(2 * kBaseWalls)->Arg(4 * kBaseWalls)->UseManualTime()->Unit(
    benchmark::kMillisecond);

void BM_SlabMarking(benchmark::State& state) {
  StayOnThisProcessor();
  Scene scene;
  scene.Rooms(80, 0.2);  // 400 plinth walls
  // A slab of 200 vertices 0.05 inside the first room's plinths: 50 along each side.
  std::vector<API_Coord> outline;
  const double lo = 0.25, hi = kRoom - 0.25;
  for (int side = 0; side < 4; ++side)
    for (int i = 0; i < 50; ++i) {
      const double t = lo + (hi - lo) * i / 50.0;
      const API_Coord p = side == 0 ? API_Coord{t, lo} : side == 1 ? API_Coord{hi, t}
                          : side == 2 ? API_Coord{lo + hi - t, hi} : API_Coord{lo, lo + hi - t};
      outline.push_back(p);
    }
  HostElementRecord slab{};
  slab.header.guid = scene.test.Create(SpHost::MakeSlab(outline, 0, 0.25));
  ACAPI_Element_Get(&slab, 0);
  double seconds = 0;
  for (auto _ : state) {
    RoundUndone([&](CFrameCmdContext& ctx) {
      HostElementRecord marker{};
      scene.test.Host().ResetHostTime();
      const double start = CpuSeconds();
      CreateSlabMarking(ctx, *scene.settings, nullptr, slab, marker);
      const double round = CpuSeconds() - start - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
      state.SetIterationTime(round);
      seconds += round;
    });
  }
  state.counters["ms"] = 1e3 * seconds / static_cast<double>(state.iterations());
  state.counters["target_ms"] = 50;
}
BENCHMARK(BM_SlabMarking)->UseManualTime()->Unit(benchmark::kMillisecond);

// A detail marker of the type at the point, with the outline rows for a slab marker.
void Marker(CFrameCmdContext& ctx, int type, API_Coord at, const std::vector<API_Coord>& rows) {
  HostElementRecord r{};
  kl::CParamHandler p(true);
  CreateDetMarker(ctx.Services(), r, p, XMLItem());
  r.header.floorInd = 0;
  r.header.layer = 1;
  r.object.pos = at;
  SetMarkerSize(r, p, 0.3, 0.3);
  p.SetNum("iTypeID", type);
  kl::CParamArrayRef table;
  if (!rows.empty() && p.GetArrayParam("iPolyTbl", table)) {
    table.Resize(Int32(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      table.SetNum(Int32(i), 0, rows[i].x);
      table.SetNum(Int32(i), 1, rows[i].y);
    }
  }
  CreatePreparedMarker(r, p, "marker");
}

void BM_AutoDims(benchmark::State& state) {
  StayOnThisProcessor();
  const int lines = static_cast<int>(state.range(0));
  Scene scene;
  scene.Rooms(lines / 5, 0.2);
  {
    CFrameOpEnv env;
    RunEnvCommand(
        env, false,
        [&] {
          for (int r = 0; r < lines / 5; ++r) {
            const double x = r * (kRoom + kGap);
            Marker(env.Context(), 4, {x + 1.3, 2.1}, {});
            Marker(env.Context(), 7, {x + 0.2, 0.2}, {{0, 0}, {kRoom - 0.4, 0}, {kRoom - 0.4, kRoom - 0.4}, {0, kRoom - 0.4}});
          }
        },
        true);
  }
  double seconds = 0;
  std::size_t made = 0;
  for (auto _ : state) {
    RoundUndone([&](CFrameCmdContext& ctx) {
      kl::CElemListHolderNoDup list;
      list.Fill(HostElemType::Wall, HostFilter::OnVisLayer | HostFilter::OnActFloor, true);
      CPermitWallLines plinths(*scene.settings), wood(*scene.settings);
      CPermitDimContainer container(0);
      CPermitAutoDims run(ctx, *scene.settings, container, plinths, wood);
      scene.test.Host().ResetHostTime();
      const double start = CpuSeconds();
      run.Run(list);
      const double round = CpuSeconds() - start - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
      state.SetIterationTime(round);
      seconds += round;
      made = run.made.size();
    });
  }
  state.counters["dimensions"] = static_cast<double>(made);
  state.counters["target_us_per_wall"] = 2000;
  Report(state, "autodims", lines, seconds, lines, 50);
}
BENCHMARK(BM_AutoDims)->Arg(50)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CrossDimPair(benchmark::State& state) {
  StayOnThisProcessor();
  constexpr int kLines = 200;
  Scene scene;
  scene.Rooms(kLines / 5, 0.2);
  {
    CFrameOpEnv env;
    RunEnvCommand(
        env, false,
        [&] {
          for (int r = 0; r < kLines / 5; ++r) {
            const double x = r * (kRoom + kGap);
            Marker(env.Context(), 7, {x + 0.2, 0.2}, {{0, 0}, {kRoom - 0.4, 0}, {kRoom - 0.4, kRoom - 0.4}, {0, kRoom - 0.4}});
          }
        },
        true);
  }
  CPermitWallLines plinths(*scene.settings), wood(*scene.settings);
  CPermitDimContainer container(0);
  RoundUndone([&](CFrameCmdContext& ctx) {
    kl::CElemListHolderNoDup list;
    list.Fill(HostElemType::Wall, HostFilter::OnVisLayer | HostFilter::OnActFloor, true);
    plinths.BuildFromPath(ctx, list, "settings/findplinth", false, false, false);
    wood.BuildFromPath(ctx, list, "autodim/wood", false, false, false);
    list.Fill(HostElemType::Object, HostFilter::OnVisLayer | HostFilter::OnActFloor, true);
    container.CollectTargets(ctx, *scene.settings, list, "autodim/dimwalls", "autodim/dimobjs", "autodim/dimcols");
  });
  const CPermitCrossTexts texts = PermitCrossTexts(*scene.settings);
  // The middle room: a slab corner to the far plinth corner.
  const double x = (kLines / 10) * (kRoom + kGap);
  double seconds = 0;
  int made = 0;
  for (auto _ : state) {
    RoundUndone([&](CFrameCmdContext& ctx) {
      scene.test.Host().ResetHostTime();
      const double start = CpuSeconds();
      const CPermitCrossClick one = PermitSnapClick(plinths, wood, container, x + 0.25, 0.25);
      const CPermitCrossClick two = PermitSnapClick(plinths, wood, container, x + kRoom + 0.3, kRoom + 0.3);
      made = PermitCreateCrossDim(ctx, *scene.settings, texts, one, two);
      const double round = CpuSeconds() - start - 1e-9 * static_cast<double>(scene.test.Host().HostTimeNs());
      state.SetIterationTime(round);
      seconds += round;
    });
  }
  state.counters["dimensions"] = made;
  state.counters["ms"] = 1e3 * seconds / static_cast<double>(state.iterations());
  state.counters["target_ms"] = 5;
}
BENCHMARK(BM_CrossDimPair)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
