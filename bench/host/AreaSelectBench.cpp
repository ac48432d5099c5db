// Area selection on a street of framed houses, after a command that moved every
// plank of the street: a selection rectangle dragged over the first house, as the
// demo selects a wall's framing after the add-on has changed the model. Each house
// holds 80 timber planks (studs with end cuts, housings and drillings); the street
// has 1, 2, 4 and 16 houses. Each iteration moves every plank by a centimetre (back
// and forth, outside the timing) and times the selection that follows. The selection
// draws only the planks near the area; what still grows with the street is reading
// each moved plank's frame again for its box (a few parameters, no drawing). Prints
// the time per selection and its ratio to one house's.
// Release builds only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PlankLook.hpp"
#include "PlankLookRows.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpSystem/Folders.hpp"

namespace {

using SpHost::Element;

constexpr int kPlanksPerHouse = 80;
constexpr double kHouseStep = 15.0;  // a house 10 m wide and a 5 m gap to the next

struct Street {
  SpHost::Host host;
  std::vector<API_Guid> planks;
};

// Studs 2.4 m long standing across the four walls of each house, every 0.6 m.
std::unique_ptr<Street> Build(int houses) {
  auto s = std::make_unique<Street>();
  SpHost::Model& m = s->host.MutableDb();
  if (!SpHost::LoadLibraryFile(m, SpSystem::DataFilePath("library/TimberPlank.xml")).errors.empty()) return nullptr;
  const Int32 part = m.FindLibPartByGuid(GS::Guid::Parse(SpHost::kTimberPlankGuid));
  if (part == 0) return nullptr;
  std::vector<double> rows = plankrows::BusyPlankRows();
  rows.resize(8 * 16);  // end cuts, a tenon, housings and drillings
  for (int h = 0; h < houses; ++h)
    for (int i = 0; i < kPlanksPerHouse; ++i) {
      const int wall = i / (kPlanksPerHouse / 4), along = i % (kPlanksPerHouse / 4);
      const double x0 = h * kHouseStep;
      const API_Coord at = wall == 0   ? API_Coord{x0 + 0.5 + 0.4 * along, 0.0}
                           : wall == 1 ? API_Coord{x0 + 0.5 + 0.4 * along, 8.0}
                           : wall == 2 ? API_Coord{x0, 0.5 + 0.35 * along}
                                       : API_Coord{x0 + 10.0, 0.5 + 0.35 * along};
      Element e = SpHost::MakeObject(part, at, 1.5707963267948966, 2.4, 0.145);
      e.memo().params = m.FindLibPart(part)->params;
      for (SpHost::Param& p : e.memo().params.Edit()) {
        if (p.Name() == "iEndX") p.rec.value.real = 2.4;
        if (p.Name() == "iWidth") p.rec.value.real = 0.045;
        if (p.Name() == "iHeight") p.rec.value.real = 0.145;
        if (p.Name() == "iMc") p = SpHost::NumberArrayParam("iMc", p.rec.typeID, Int32(rows.size() / 16), 16, rows);
      }
      if (s->host.Create(e) != NoError) return nullptr;
      s->planks.push_back(e.rec.header().guid);
    }
  return s;
}

void SelectAfterMove(benchmark::State& state) {
  const std::unique_ptr<Street> s = Build(int(state.range(0)));
  if (s == nullptr) {
    state.SkipWithError("the street cannot be built");
    return;
  }
  // The first house's south wall, its studs wholly inside.
  const API_Box area{-0.5, -0.5, 10.5, 2.9};
  const std::vector<const Element*> first = SpHost::ElementsInBox(s->host.Db(), 0, area);
  double dx = 0.01;
  size_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (s->host.UserMove(s->planks, {dx, 0.0, 0.0}) != NoError) state.SkipWithError("move");
    dx = -dx;
    state.ResumeTiming();
    found = SpHost::ElementsInBox(s->host.Db(), 0, area).size();
    benchmark::DoNotOptimize(found);
  }
  if (found == 0 || found != first.size()) state.SkipWithError("the area took another set of planks");
  state.counters["planks"] = double(s->planks.size());
  state.counters["selected"] = double(found);
}

BENCHMARK(SelectAfterMove)->Arg(1)->Arg(2)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<int, double> seconds;  // per selection, by houses
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        const std::string name = r.benchmark_name();
        seconds[std::stoi(name.substr(name.find('/') + 1))] = r.real_accumulated_time / double(r.iterations);
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const auto one = collector.seconds.find(1);
  if (one != collector.seconds.end()) {
    std::printf("\nselection after a move of every plank, per selection\n");
    for (const auto& [houses, seconds] : collector.seconds)
      std::printf("  %2d houses %8.3f ms   ratio %.2f\n", houses, seconds * 1e3, seconds / one->second);
  }
  benchmark::Shutdown();
  return 0;
}
