// The house check over the demo's saved house, and over the house with 1 and 3 more
// copies of its framed walls (their members, boards, layers and openings moved 15 m
// east each): 1×, 2× and 4× the walls. The counter "per_member" is the time per
// member; against the 1× row's, the 2× and 4× rows' stay within 1.3 (boxes swept
// along x, exact bodies only where boxes meet, joints per layer). Release builds
// only, never part of the test run. The demo is played once, before the benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "HostAPI/ErrorCodes.hpp"
#include "HouseCheck.hpp"
#include "SpApp/Demo.hpp"
#include "SpHost/Host.hpp"

namespace {

using housecheck::House;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The demo's house read from its saved project; empty when the demo fails.
const House& DemoHouse() {
  static const House house = [] {
    spapp::DemoOptions options;
    options.outDir = "/tmp/bench-house-check";
    options.addOnPath = SPARVIK_MODULE;
    const spapp::DemoResult result = spapp::RunDemo(options);
    SpHost::Host reader;
    std::string error;
    if (!result.status.ok || reader.LoadProject(result.projectFile, &error) != NoError) {
      std::fprintf(stderr, "the demo failed: %s%s\n", result.status.error.c_str(), error.c_str());
      return House();
    }
    return housecheck::ReadHouse(reader.Db(), ReadText(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikBlocks.xml"));
  }();
  return house;
}

void Shift(housecheck::Point3& p, double dx) { p.x += dx; }

void Shift(housecheck::ConvexCell& c, double dx) {
  for (housecheck::ConvexCell::Face& f : c.faces) {
    for (housecheck::Point3& p : f.points) Shift(p, dx);
    f.plane.d -= f.plane.n.x * dx;
  }
  c.Bound();
}

bool Framed(const std::string& element) { return !element.empty() && element[0] == 'W'; }

// The house with `copies` more copies of its framed walls, each 15 m further east.
House WithCopies(const House& house, int copies) {
  House out = house;
  for (int k = 1; k <= copies; ++k) {
    const double dx = 15.0 * k;
    const std::string suffix = " c" + std::to_string(k);
    std::vector<int> layerOf(house.layers.size(), -1);
    for (std::size_t l = 0; l < house.layers.size(); ++l) {
      if (!Framed(house.layers[l].element)) continue;
      housecheck::Layer layer = house.layers[l];
      layer.element += suffix;
      Shift(layer.frame.origin, dx);
      layerOf[l] = int(out.layers.size());
      out.layers.push_back(std::move(layer));
    }
    for (const housecheck::Member& m : house.members) {
      if (!Framed(m.element)) continue;
      housecheck::Member copy = m;
      copy.element += suffix;
      for (housecheck::ConvexCell& c : copy.cells) Shift(c, dx);
      out.members.push_back(std::move(copy));
    }
    for (const housecheck::Board& b : house.boards) {
      if (!Framed(b.element) || b.layer < 0 || layerOf[std::size_t(b.layer)] < 0) continue;
      housecheck::Board copy = b;
      copy.element += suffix;
      copy.layer = layerOf[std::size_t(b.layer)];
      Shift(copy.frame.origin, dx);
      out.boards.push_back(std::move(copy));
    }
    for (const housecheck::Opening& o : house.openings) {
      housecheck::Opening copy = o;
      Shift(copy.begin, dx);
      out.openings.push_back(copy);
    }
  }
  return out;
}

void BM_HouseCheck(benchmark::State& state) {
  const House house = WithCopies(DemoHouse(), int(state.range(0)) - 1);
  if (house.members.empty()) {
    state.SkipWithError("no house");
    return;
  }
  std::size_t findings = 0;
  for (auto _ : state) {
    const std::vector<housecheck::Finding> found = housecheck::CheckHouse(house);
    findings = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["members"] = double(house.members.size());
  state.counters["boards"] = double(house.boards.size());
  state.counters["findings"] = double(findings);
  state.counters["per_member"] = benchmark::Counter(double(house.members.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_HouseCheck)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
