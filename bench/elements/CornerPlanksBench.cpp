// A custom corner's planks on a framed layer: a 2.7 m high core layer with 100
// studs 0.6 apart, a bottom and a top plate running into the corner, and a corner
// type that puts a corner stud and a 45x195 stud beside it at the wall's start,
// the corner stud's collision with the plates wanted, the other's cut. Then the
// same at 2x and 4x the studs (the wall longer). Only the corner's planks are
// timed, in processor time (candidates, collision tests and cuts included); the plates are laid anew
// before each round and the corner's planks dropped after it. Printed: us_per_plank
// (a corner plank's cost) and ratio_to_1x (that against 1x: a cost that does not
// grow with the layer's planks keeps it near 1).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "ElemBenchHost.hpp"
#include "ElemTypes/CornerLookup.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

constexpr const char* kCatalogue = R"(<sparvik><elem><elemtypes>
<elemtype id="L-CORE"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

constexpr const char* kCorner = R"(<corner id="stud"><planksthis><planklayer type="core" index="0" maxx="0.1">
<plank x1="0.0225" y1="0" z1="0" beganchor="beg" x2="0.0225" y2="0" z2="0" endanchor="end" veczx="0" veczy="0" veczz="1">
  <settings><objparam name="iMatId">C24-45x145</objparam></settings>
  <collisions><collision anchor="beg" x1="0" x2="0.05"/><collision anchor="end" x1="0" x2="0.05"/></collisions>
</plank>
<plank x1="0.0675" y1="0.045" z1="0" beganchor="beg" x2="0.0675" y2="-0.045" z2="0" endanchor="end" veczx="0" veczy="0" veczz="1">
  <settings><objparam name="iMatId">C24-45x145</objparam></settings>
</plank>
</planklayer></planksthis></corner>)";

constexpr double kHeight = 2.7, kSpacing = 0.6;
constexpr int kStuds = 100;

using elembench::Run;

struct CCorners : IFrameCornerTypes {
  XMLItem corner = XMLItem::Parse(kCorner);
  XMLItem FindCorner(const char*) override { return corner; }
};

struct Scene {
  SpTest::TestHost test;
  API_Guid layer{};

  explicit Scene(int times) {
    elembench::StartElementHost(test, kCatalogue);
    layer = elembench::MakeRectElement("L-CORE", kSpacing * kStuds * times + 0.6, kHeight, "core", false)[0];
  }
  ~Scene() {
    ResetElemTypesForTest();
    ResetBlocksForTest();
  }
};

std::map<int, double>& PerPlank() {
  static std::map<int, double> figures;
  return figures;
}

void BM_CornerPlanks(benchmark::State& state) {
  const int times = static_cast<int>(state.range(0));
  Scene scene(times);
  CCorners corners;
  SetCornerTypes(&corners);
  double seconds = 0;
  std::size_t made = 0;
  Run([&] {
    CFrameElemParent element;
    if (!element.Open(GetOpEnvX().Context(), scene.layer, true, nullptr, kElemOpenPlanks | kElemOpenPlanksEditing))
      throw std::runtime_error("no element");
    CFrameElem& core = element.GetMasterElemX();
    CFrameLayerPlanks maker(core);
    SPlankRequest request;
    request.material = Blocks().FindMaterial("C24-45x145");
    request.forcing = 3;
    // Element coordinates: x up the wall, y along it.
    const double length = kSpacing * kStuds * times + 0.6;
    for (int i = 1; i <= kStuds * times; ++i)
      if (maker.CreatePlank(0.045, kSpacing * i, kHeight - 0.045, kSpacing * i, "stud", 0, request) == nullptr)
        throw std::runtime_error("a stud was not made");
    CFrameElemPlanks::CList& list = core.Planks()->Planks();
    for (auto _ : state) {
      const std::size_t before = list.size();
      if (maker.CreatePlank(0.0225, 0, 0.0225, length, "plate", 0, request) == nullptr ||
          maker.CreatePlank(kHeight - 0.0225, 0, kHeight - 0.0225, length, "plate", 0, request) == nullptr)
        throw std::runtime_error("a plate was not made");
      const std::size_t plates = list.size();
      const double start = elembench::CpuSeconds();
      CreateCustomCornerPlanks(corners.corner, core, core, 3);
      const double round = elembench::CpuSeconds() - start;
      state.SetIterationTime(round);
      seconds += round;
      made = list.size() - plates;
      // The round's plates and corner planks go from the list and the environment.
      while (list.size() > before) {
        IFramePlankHandler* handler = list.back().handler;
        list.Remove(&list.back());
        GetOpEnvX().GetContainer().Delete(handler);
      }
    }
  });
  SetCornerTypes(nullptr);
  if (made != 2) throw std::runtime_error("the corner did not make its two planks");
  const double perPlank = 1e6 * seconds / static_cast<double>(state.iterations()) / static_cast<double>(made);
  PerPlank()[times] = perPlank;
  state.counters["studs"] = kStuds * times;
  state.counters["us_per_plank"] = perPlank;
  state.counters["ratio_to_1x"] = PerPlank().count(1) != 0 ? perPlank / PerPlank()[1] : 1.0;
}
BENCHMARK(BM_CornerPlanks)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
