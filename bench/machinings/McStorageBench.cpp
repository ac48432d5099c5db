// A plank's machinings read from "iMc" / "iMcStr" into a list and written back,
// for 10, 20, 40 and 80 machinings (drillings, markings and grooves with options
// texts). The plank's parameters and its operation container are loaded before
// the timing starts, so no host call is timed. Two cases:
//   - Unchanged: the list as read is saved again (nothing to write);
//   - Moved: every machining moved between iterations, so every row is rewritten
//     (the numbers; the texts stay).
// Prints the time per machining ("per_mc"); target: under 30 µs for 20
// machinings, and per-machining cost flat from 10 to 80 (linear).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Plank/PlankHandler.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/McList.hpp"
#include "SpHost/Host.hpp"

namespace {

class BenchPlank : public IFramePlankHandler {
 public:
  const char* TypeName() const override { return "BenchPlank"; }
  void GetBottomLine3D(CFramePlankFrame& out) override {
    out = CFramePlankFrame::FromPlacement(0, 0, 0, 6.0, 0, 0, 0, 0, 0, 0.045, 0.145);
  }
  bool GetProp(int, double&) override { return false; }
  void GetTextProp(int, std::string&) override {}
  void GetWeightInfo(CFrameWeightInfo&) override {}
  double GetSideClearance(int) override { return 0; }
  bool Reverse() override { return false; }
  void GetMcTbl(CFrameMcList& list) override { list.LoadFromParams(this, 0); }
  void PutMcTbl(CFrameMcList& list) override { list.SaveToParams(this, 0); }
  void ClearEndType(bool) override {}
  int CompareSameKind(IFramePlankHandler*, int) override { return 0; }
};

struct Scene {
  SpHost::Host host;
  BenchPlank plank;
};

// A host with one plank object whose arrays hold n machinings in stored order.
std::unique_ptr<Scene> Build(int n) {
  auto s = std::make_unique<Scene>();
  std::vector<double> cells;
  std::vector<std::u16string> texts;
  const int codes[] = {302, 303, 301};
  // Each kind's row in its own layout, every machining on the plank and apart
  // from the others, so that the save keeps each row as it is.
  for (int i = 0; i < n; ++i) {
    std::vector<double> row(16, 0.0);
    row[0] = codes[i % 3];
    const double along = 0.05 + 0.07 * i;
    if (row[0] == 302) {  // drilling: centre, diameter, depth, side
      row[1] = along;
      row[2] = 0.02;
      row[3] = 0.012;
      row[4] = 0.03;
      row[5] = 2;
    } else {  // marking and groove: a line on side 1 from start to end
      row[1] = along;
      row[2] = 0.02;
      row[3] = along + 0.05;
      row[4] = row[0] == 303 ? 0.03 : 0.02;
      row[8] = 1;
      if (row[0] == 301) {  // the groove's depth and width
        row[5] = 0.012;
        row[6] = 0.02;
      }
    }
    row[14] = i + 1;
    cells.insert(cells.end(), row.begin(), row.end());
    texts.push_back(row[0] == 303 ? u"W" + std::u16string(1, char16_t(u'A' + i % 26)) : u"");
  }
  cells.insert(cells.end(), 16, 0.0);
  texts.push_back(u"");
  SpHost::Model& m = s->host.MutableDb();
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Plank", GS::Guid::Generate(), 6.0, 0.1,
      {SpHost::TextParam("iMatId", u""), SpHost::NumberArrayParam("iMc", HostParType::RealNum, n + 1, 16, cells),
       SpHost::TextArrayParam("iMcStr", n + 1, 0, texts)}));
  SpHost::Element e = SpHost::MakeObject(part, {0, 0}, 0, 6.0, 0.1);
  if (s->host.Create(e) != NoError) return nullptr;
  ACAPI::ImportTable(s->host.Table());
  ACAPI::SetToken(s->host.AttachAddOn("Sparvik"));
  HostElementRecord rec{};
  kl::GetElemByGuidX(0, e.rec.header().guid, rec);
  s->plank.OpenElem(&rec);
  s->plank.GetOps();  // the data blocks read now, not in the timing
  return s;
}

// Load and save of n machinings; with move, every machining moved in between.
void LoadSave(benchmark::State& state, bool move) {
  const int n = int(state.range(0));
  std::unique_ptr<Scene> s = Build(n);
  if (s == nullptr) {
    state.SkipWithError("scene");
    return;
  }
  CFrameMcList list(&s->plank);
  // A machining the save drops would leave the timing with a shorter list: the
  // table must come back whole before anything is timed.
  list.LoadFromParams(&s->plank, 0);
  list.SaveToParams(&s->plank, 0);
  list.LoadFromParams(&s->plank, 0);
  if (list.Count() != std::size_t(n)) {
    state.SkipWithError("machinings lost at the first save");
    return;
  }
  double shift = 0.001;
  for (auto _ : state) {
    list.LoadFromParams(&s->plank, 0);
    if (move) {
      for (std::size_t i = 0; i < list.Count(); ++i) list.At(i).par[2] += shift;
      shift = -shift;
    }
    benchmark::DoNotOptimize(list.SaveToParams(&s->plank, 0));
  }
  if (list.Count() != std::size_t(n)) state.SkipWithError("machinings lost");
  state.counters["per_mc"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
  if (n == 20) state.counters["target_us"] = 30.0;
}

void BM_LoadSaveUnchanged(benchmark::State& state) { LoadSave(state, false); }
BENCHMARK(BM_LoadSaveUnchanged)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);

void BM_LoadMoveSave(benchmark::State& state) { LoadSave(state, true); }
BENCHMARK(BM_LoadMoveSave)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);

// Keeps each case's time per machining and whether any case stopped with an error.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> perMc;
  bool failed = false;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      failed = failed || r.error_occurred;
      const auto counter = r.counters.find("per_mc");
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && counter != r.counters.end())
        perMc[r.benchmark_name()] = counter->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

// Prints the 80 / 10 ratio of the time per machining (linear: near 1); answers 1
// when a case could not run, so that a build running the benchmark notices.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\nper machining, 80 / 10 machinings\n");
  for (const char* name : {"BM_LoadSaveUnchanged", "BM_LoadMoveSave"}) {
    const auto small = collector.perMc.find(std::string(name) + "/10");
    const auto large = collector.perMc.find(std::string(name) + "/80");
    if (small == collector.perMc.end() || large == collector.perMc.end()) continue;
    // per_mc is a rate inverted: seconds per machining.
    std::printf("  %-21s %8.2f us -> %8.2f us   ratio %.2f\n", name, small->second * 1e6, large->second * 1e6,
                large->second / small->second);
  }
  benchmark::Shutdown();
  return collector.failed ? 1 : 0;
}
