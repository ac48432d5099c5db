// Two element runs over openings, at 1×, 2× and 4× the wall (its length and openings
// repeated along it); host time excluded (only the call is timed).
//
// BM_ApplyOpeningsCounting: an opening offset group tested against a three-layer
// wall 12 m long and 2.7 m high with 8 windows in every layer (ApplyOpenings with a
// counter, as the best-group search runs it), the host's time inside its calls left
// out (processor time). Target: under 5 ms at 1×, the cost per
// opening within 1.3× of the 1× one at 2× and 4× (ratio_to_1x).
//
// BM_Lintels: elem_lintels' work (CreateLintelPlanks with the real adjust and groove
// runs) on a framed core 12 m long with 8 openings, each with a header, two studs and
// a cripple under one top plate; one extra stud each side, a piece front and back;
// the joint executors the add-on installs at start cut the studs beside the
// openings to the lintels (a round where none was cut is an error).
// Target: under 20 ms at 1×, linear (ratio_to_1x per opening near 1) at 2× and 4×.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ElemBenchHost.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerOffsetsApply.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/Lintels.hpp"
#include "Operations/JointAdjust.hpp"
#include "SpHost/Model.hpp"

namespace {

constexpr double kWallLength = 12, kWallHeight = 2.7;
constexpr int kOpenings = 8;

double OpeningX(int i) { return (i + 0.5) * kWallLength / kOpenings - 0.5; }

std::map<int, double>& PerOpening(int which) {
  static std::map<int, std::map<int, double>> figures;
  return figures[which];
}

void Report(benchmark::State& state, int which, int times, double seconds, double targetMicros) {
  const double micros = 1e6 * seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double perOpening = micros / (kOpenings * times);
  PerOpening(which)[times] = perOpening;
  state.counters["us_per_run"] = micros;
  state.counters["us_per_opening"] = perOpening;
  state.counters["ratio_to_1x"] = PerOpening(which).count(1) != 0 ? perOpening / PerOpening(which)[1] : 1.0;
  state.counters["target_us"] = targetMicros * times;
}

void BM_ApplyOpeningsCounting(benchmark::State& state) {
  const int times = static_cast<int>(state.range(0));
  SpTest::TestHost test;
  elembench::StartElementHost(test, elembench::kThreeLayerCatalogue);
  const double length = kWallLength * times;
  const std::vector<API_Guid> layers = elembench::MakeRectElement("W3", length, kWallHeight);
  auto group = std::make_shared<COffsetGroup>();
  for (const char* type : {"outer", "core", "inner"}) {
    CFrameCustomLayerOffsets::SOffsetItem item;
    item.layerType = type;
    const bool core = std::string(type) == "core";
    item.left = item.right = item.bottom = item.top = {!core, 0.015};
    group->items.push_back(item);
  }
  double seconds = 0;
  elembench::Run([&] {
    CFrameElemParent element;
    element.Open(GetOpEnvX().Context(), layers[0]);
    for (auto& layer : element.layers) {
      CklgeoPoly outline;
      outline.AddPoint(0, 0);
      outline.AddPoint(length, 0);
      outline.AddPoint(length, kWallHeight);
      outline.AddPoint(0, kWallHeight);
      outline.CloseContour();
      for (int i = 0; i < kOpenings * times; ++i) {
        const double x = OpeningX(i % kOpenings) + kWallLength * (i / kOpenings);
        outline.AddPoint(x, 0.9);
        outline.AddPoint(x, 2.1);
        outline.AddPoint(x + 1.0, 2.1);
        outline.AddPoint(x + 1.0, 0.9);
        outline.CloseContour();
      }
      if (!outline.Finish()) throw std::runtime_error("the outline does not finish");
      CFrameElemGeo& geo = layer->ModelGeoForEdit();
      geo.outline.clear();
      geo.outline.push_back(outline);
      geo.Normalize();
    }
    int counted = 0;
    for (auto _ : state) {
      counted = 0;
      // The stand-in host's time inside its calls (its polygon checks) is left out.
      test.Host().ResetHostTime();
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = elembench::CpuSeconds();
      const bool change = ApplyOpenings(*group, element, &counted);
      const double cpu = elembench::CpuSeconds() - cpuStart;
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Processor time (the machine is shared), the host's share taken out as its
      // share of the wall time (the stand-in host times its calls by the clock).
      const double host = std::min(wall, 1e-9 * static_cast<double>(test.Host().HostTimeNs()));
      const double round = wall > 0 ? cpu * (wall - host) / wall : 0;
      benchmark::DoNotOptimize(change);
      state.SetIterationTime(round);
      seconds += round;
    }
    if (counted != 2) state.SkipWithError("the outer layers were not counted");
  });
  Report(state, 0, times, seconds, 5000.0);
}
BENCHMARK(BM_ApplyOpeningsCounting)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Lintels(benchmark::State& state) {
  const int times = static_cast<int>(state.range(0));
  SpTest::TestHost test;
  elembench::StartElementHost(test, elembench::kThreeLayerCatalogue);
  const double length = kWallLength * times;
  const std::vector<API_Guid> layers = elembench::MakeRectElement("L-CORE", length, kWallHeight);
  // The real adjust and groove runs, as the add-on installs them.
  const CFrameJoinExecutors before = JoinExecutors();
  InstallJoinExecutors();
  double seconds = 0;
  for (auto _ : state) {
    double round = 0;
    std::size_t pieces = 0, bearing = 0;
    CFrameOpEnv env;
    // Each round builds the frame afresh and rolls its command back.
    RunEnvCommand(
        env, false,
        [&] {
          CFrameElemParent element;
          element.Open(GetOpEnvX().Context(), layers[0]);
          CFrameElem& layer = *element.layers[0];
          CFrameLayerPlanks maker(layer);
          const auto make = [&](double x1, double y1, double x2, double y2, const char* group) {
            SPlankRequest request;
            request.materialNode = XMLItem::Parse("<material id=\"C24-45x145\"/>");
            request.forcing = 3;
            request.keep = true;
            return maker.CreatePlank(x1, y1, x2, y2, group, 0, request);
          };
          CFrameLintel lintel;
          lintel.layer = &layer;
          CFrameLintel::SSettings s;
          s.material = "C24-45x145";
          s.front = s.back = 1;
          s.deleteHeader = true;
          s.studs = 1;
          lintel.settings.push_back(s);
          make(0, 2.6775, length, 2.6775, "top_force");
          for (int i = 0; i < kOpenings * times; ++i) {
            const double x = OpeningX(i % kOpenings) + kWallLength * (i / kOpenings);
            lintel.headers.push_back(make(x, 2.1225, x + 1.0, 2.1225, "vertical_opening_top"));
            make(x - 0.0225, 0, x - 0.0225, 2.655, "vertical_opening");
            make(x + 1.0225, 0, x + 1.0225, 2.655, "vertical_opening");
            make(x + 0.5, 2.145, x + 0.5, 2.655, "vertical");
          }
          const double start = elembench::CpuSeconds();
          CreateLintelPlanks(lintel);
          round = elembench::CpuSeconds() - start;
          for (const auto& p : layer.Planks()->Planks()) {
            pieces += p.group == "lintel" ? 1 : 0;
            // A stud beside an opening cut to stand under its lintel.
            if (p.group == "vertical_opening" && std::max(p.y1, p.y2) < 2.655 - 1e-3) ++bearing;
          }
          throw std::runtime_error("rolled back");
        },
        true);
    if (pieces != static_cast<std::size_t>(2 * kOpenings * times)) state.SkipWithError("lintel pieces missing");
    if (bearing == 0) state.SkipWithError("no stud was cut to a lintel: the joint executors did not run");
    state.SetIterationTime(round);
    seconds += round;
  }
  JoinExecutors() = before;
  Report(state, 1, times, seconds, 20000.0);
}
BENCHMARK(BM_Lintels)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
