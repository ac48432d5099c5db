// Looking an element type up by id in a catalogue of 500 types (composites of three
// layers referring to layer types), at 1×, 2× and 4× that size to show the cost does
// not grow with the catalogue: by id alone, and with the type's layers read. The
// lookup makes no host call. Target: under 5 µs at 500 types.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// n types: every third a composite of three layers referring to the two layer types
// before it.
struct Catalogue {
  SpTest::TestHost test;
  std::vector<std::string> ids;

  explicit Catalogue(int n) {
    ResetLifecycleForTest(Settings());
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    ResetElemTypesForTest();
    std::string text = "<sparvik><elem><elemtypes>";
    for (int i = 0; i < n; ++i) {
      const std::string id = "Type-" + std::to_string(i) + (i % 2 == 0 ? "-wall" : "-Layer");
      ids.push_back(id);
      text += "<elemtype id=\"" + id + "\" name=\"Type " + std::to_string(i) + "\"><layers>";
      if (i % 3 == 2)
        text += "<boarding ref=\"" + ids[i - 2] + "\" type=\"boarding_ext\" thickness=\"0.012\"/><layer ref=\"" +
                ids[i - 1] + "\" type=\"core\" thickness=\"0.195\"/><boarding ref=\"" + ids[i - 2] +
                "\" type=\"boarding_int\"/>";
      else
        text += "<layer type=\"core\" thickness=\"0.195\"><planks group=\"vertical\" axis=\"y\" spacing=\"0.6\">"
                "<material id=\"C24-45x195\"/></planks></layer><boarding thickness=\"0.012\">"
                "<board width=\"1.2\" height=\"2.7\" id=\"OSB3-12\"/></boarding>";
      text += "</layers></elemtype>";
    }
    text += "</elemtypes></elem></sparvik>";
    std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName)) << text;
    ElemTypes().Load(false);
    ElemTypes().IndexElemTypes();
  }
  ~Catalogue() { ResetElemTypesForTest(); }
};

// The sought ids: in other letter case, from the start, the middle and the end of the
// catalogue, and one that is no type.
std::vector<std::string> Sought(const Catalogue& c) {
  std::vector<std::string> sought;
  for (std::size_t at : {std::size_t{0}, c.ids.size() / 2, c.ids.size() - 1}) {
    std::string id = c.ids[at];
    for (char& ch : id) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    sought.push_back(id);
  }
  sought.push_back("No-such-type");
  return sought;
}

void BM_FindElemTypeXml(benchmark::State& state) {
  Catalogue catalogue(static_cast<int>(state.range(0)));
  const std::vector<std::string> sought = Sought(catalogue);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ElemTypes().FindElemTypeXml(sought[i++ % sought.size()].c_str()));
  }
  state.counters["target_us"] = 5.0;
}
BENCHMARK(BM_FindElemTypeXml)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_FindElemTypeXmlWithLayers(benchmark::State& state) {
  Catalogue catalogue(static_cast<int>(state.range(0)));
  // Composites only: their layers refer to the layer types.
  std::vector<std::string> sought;
  for (std::size_t at : {std::size_t{2}, catalogue.ids.size() / 2 / 3 * 3 + 2, catalogue.ids.size() / 3 * 3 - 1})
    sought.push_back(catalogue.ids[at]);
  CFrameElemTypeDef def;
  std::size_t i = 0;
  for (auto _ : state) {
    ElemTypes().FindElemTypeXml(sought[i++ % sought.size()].c_str(), &def);
    benchmark::DoNotOptimize(def.layers.data());
  }
  if (def.LayerCount() != 3) state.SkipWithError("the composite's layers were not read");
  state.counters["target_us"] = 5.0;
}
BENCHMARK(BM_FindElemTypeXmlWithLayers)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
