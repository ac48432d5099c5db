// Loading and saving the user's nailing presets: 1,000 of them, and 2,000 and 4,000 to
// show the cost grows with the count (the id search on reading is an index, the sort
// keys are made once).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "Boards/NailingPresets.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Lifecycle.hpp"
#include "SpTest/TestHost.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

struct Scene {
  SpTest::TestHost test;
  std::string path;
  explicit Scene(int count) {
    ResetLifecycleForTest(Settings());
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    GetNailingsXmlPath(Settings().Block(), path);
    CFrameNailingPresets list(Settings().Services());
    for (int i = 0; i < count; ++i) {
      auto p = std::make_shared<CFrameNailingPresets::SSettings>();
      CFrameNailingPresets::SSettings::SetDefaults(*p);
      // Ids in no sorted order, a few with escapes and letters outside ASCII.
      std::snprintf(p->id, sizeof p->id, "Preset %d & \xE4 %d", (i * 7919) % count, i);
      std::snprintf(p->targetplanks, sizeof p->targetplanks, "Studs <%d>", i);
      p->spacingedge = 0.1 + i * 1e-5;
      list.presets.push_back(p);
    }
    std::ofstream(path, std::ios::binary) << list.WriteText();
  }
};

void BM_LoadNailingPresets(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  std::size_t loaded = 0;
  for (auto _ : state) {
    CFrameNailingPresets list(Settings().Services());
    list.Load();
    loaded = list.presets.size();
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["presets"] = static_cast<double>(loaded);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadNailingPresets)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SaveNailingPresets(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  CFrameNailingPresets list(Settings().Services());
  list.Load();
  for (auto _ : state) benchmark::DoNotOptimize(list.Save());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveNailingPresets)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
