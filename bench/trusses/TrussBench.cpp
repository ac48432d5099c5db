// The truss model's costs, in this thread's processor time.
//
// BM_ComputeTrussShape/type: one outline and result record of each truss type (1 gable
// to 5 scissor) with angled eave endings and drip grooves, offsets and beam cuts, an
// attic space in the gable (the room of a room-in-attic truss; a top ending on a
// clerestory).
// Target: under 20 us each.
//
// BM_AnalyseTrussOutline: the features of a clerestory truss's outline with both eave
// endings and the top ending cut at an angle with drip grooves, side posts, beam cuts
// and a room between the posts (edges: the outline's and the room's, about 30).
// Target: under 20 us.
//
// BM_CreateLineTrusses/length: a row along a line 25, 50 and 100 m long at 0.6 spacing
// over four supporting walls with a column to avoid every 5 m, made in one command and
// taken back after it; the stand-in host's time inside its function-table calls is
// taken out. Printed: us_per_truss and ratio_to_25 (the per-truss cost against the one
// at 25 m). Targets: under 500 us per truss; ratio_to_25 within 1.3 at 50 and 100 m.
//
// BM_UpdateLineTrusses/length: "Update trusses" on a line 100 m long whose row (167
// trusses) stands: the old row and its links deleted and the row made anew in one
// command, taken back after it; the stand-in host's time is taken out. Printed:
// ms_update, ms_first (the same row's first generation, measured alike; medians of
// the rounds) and ratio_to_first. Target: ratio_to_first within 1.5.
//
// BM_TrussPageSelection/trusses: the truss page following a selection of 125, 250 and
// 500 trusses of one row (the page's fields filled from the last one, its line found).
// Printed: ms and ratio_per_truss_to_125. Targets: under 20 ms at 500; linear.
//
// BM_ParseTrussLists/guids: a line's four element lists read from their stored form,
// 1,000, 10,000 and 100,000 GUIDs. Printed: ns_per_guid and ratio_to_1000 (linear:
// near 1).
//
// BM_CreateTrussDrawing/ids: the drawings of 10, 20 and 40 truss IDs (gable, mono,
// clerestory, room-in-attic and notched trusses in turn, two trusses per ID) with the shipped
// file's fifteen dimension entries: the job loaded and the drawings made in one
// command, taken back after it; the stand-in host's time is taken out. Printed:
// ms_per_drawing and ratio_to_10. Targets: under 5 ms per drawing; ratio_to_10 within
// 1.3 at 20 and 40.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchTimberHost.hpp"
#include "Core/PaletteSet.hpp"
#include "DG/DialogResource.hpp"
#include "SpSystem/Resources.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "TrussPages/Install.hpp"
#include "TrussPages/TrussAddEditTool.hpp"
#include "TrussPages/TrussPalette.hpp"
#include "Trusses/Install.hpp"
#include "Trusses/LineTrusses.hpp"
#include "Trusses/OutlineAnalysis.hpp"
#include "Trusses/PageContext.hpp"
#include "Trusses/PlacementLine.hpp"
#include "Trusses/ShapeCompute.hpp"
#include "Trusses/Truss.hpp"
#include "Trusses/TrussCommands.hpp"
#include "Trusses/TrussDrawing.hpp"
#include "Trusses/TrussesXml.hpp"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The processor time the work takes, the stand-in host's time taken out.
template <class Work>
double AddOnSeconds(SpHost::Host& host, Work&& work) {
  host.ResetHostTime();
  const double start = CpuSeconds();
  work();
  return CpuSeconds() - start - 1e-9 * double(host.HostTimeNs());
}

// Keeps this thread on the processor it runs on now, so the sizes compared run on one
// processor.
void StayOnThisProcessor() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// Angled cuts with drip grooves at both eaves. The groove starts beyond the angled cut
// (end2): one inside the cut away part would leave an outline crossing itself.
void AngledEaves(CFrameTrussShape& s) {
  s.eaveleft = s.eaveright = 0.5;
  s.hasrafterendingleft = s.hasrafterendingright = 1;
  for (CFrameTrussShape::SEnding* e : {&s.left, &s.right}) {
    e->type = kEndingAngled;
    e->end1 = 0.05;
    e->end2 = 0.1;
    e->angle = 80;
    e->hasdrip = 1;
    e->dripstart = 0.15;
    e->dripangle = 45;
    e->dripdepth = 0.015;
  }
}

// A shape of the type with everything that costs.
CFrameTrussShape Shape(Int32 type) {
  CFrameTrussShape s;
  s.type = type;
  s.supportleft = s.supportright = 0.3;
  s.roofanglea = s.roofangleb = 30;
  s.eaver1 = s.eaver2 = s.eaver3 = s.rafterthicky = 0.2;
  AngledEaves(s);
  s.hasoffsets = 1;
  s.offsetside = s.offsetside2 = 0.02;
  s.offsetbottom = 0.01;
  s.offsettop = 0.01;
  s.offseteaveleft = s.offseteaveright = 0.05;
  s.hasbeamcuts = 1;
  s.beamcutleftheight = s.beamcutrightheight = 0.1;
  s.beamcutleftwidth = s.beamcutrightwidth = 0.15;
  switch (type) {
    case kTrussMono:
      s.roofanglea = 14;
      s.supportright = 1.8;
      break;
    case kTrussClerestory:
      s.roofangleb = 22;
      s.widthx1 = 5;
      s.eavetop = 0.6;
      s.hasrafterendingtop = 1;
      s.top = s.left;
      break;
    case kTrussRoomInAttic:
      s.roofanglea = s.roofangleb = 45;
      s.sidepostleft = s.sidepostright = 2.6;
      s.lowerchordthick = 0.22;
      break;
    case kTrussScissor:
      s.loweranglea = s.lowerangleb = 15;
      s.sidepostleft = s.sidepostright = 0.5;
      break;
    default:
      break;
  }
  // An attic space where it fits: the gable's. Under a mono truss's low side or a
  // scissor's raised chord the room would cross the outline.
  if (type == kTrussGable) {
    s.hasatticspace = 1;
    s.attictop = 1;
    s.atticbottom = 2;
    s.atticheight = 1.2;
    s.atticbottomoffset = 0.4;
  }
  return s;
}

void BM_ComputeTrussShape(benchmark::State& state) {
  const CFrameTrussShape shape = Shape(Int32(state.range(0)));
  double seconds = 0;
  std::size_t vertices = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    CklgeoPoly poly;
    CFrameTrussShape result;
    ComputeTrussShape(shape, 0, 0.1, 10, &poly, &result);
    const double round = CpuSeconds() - start;
    state.SetIterationTime(round);
    seconds += round;
    vertices = poly.vertices.size();
    benchmark::DoNotOptimize(result.heighth);
  }
  state.counters["vertices"] = double(vertices);
  state.counters["us"] = 1e6 * seconds / double(state.iterations());
  state.counters["target_us"] = 20;
}
BENCHMARK(BM_ComputeTrussShape)->DenseRange(1, 5)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AnalyseTrussOutline(benchmark::State& state) {
  CFrameTrussShape s = Shape(kTrussClerestory);
  s.sidepostleft = s.sidepostright = 0.4;
  CklgeoPoly poly;
  ComputeTrussShape(s, 0, 0, 10, &poly, nullptr);
  // The clerestory's opening: a room between its side posts.
  poly.AddPoint(3, 0.5);
  poly.AddPoint(7, 0.5);
  poly.AddPoint(7, 1.5);
  poly.AddPoint(3, 1.5);
  poly.CloseContour();
  if (!poly.Finish()) {
    state.SkipWithError("the outline cannot be finished");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    CFrameTrussOutline outline;
    AnalyseTrussOutline(poly, outline);
    const double round = CpuSeconds() - start;
    state.SetIterationTime(round);
    seconds += round;
    benchmark::DoNotOptimize(outline.hasAttic);
  }
  state.counters["edges"] = double(poly.vertices.size() - 1);
  state.counters["us"] = 1e6 * seconds / double(state.iterations());
  state.counters["target_us"] = 20;
}
BENCHMARK(BM_AnalyseTrussOutline)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The page's settings for the row; messages and alerts are kept.
struct BenchPage : ITrussPageContext {
  CFrameTrussSettings settings;
  CklgeoPoly shape;
  std::string said;
  BenchPage() {
    settings.thickness = 0.045;
    settings.penContour = settings.penMid = settings.lineContour = settings.lineMid = 1;
  }
  CFrameTrussSettings TrussSettings() override { return settings; }
  void SetMessage(const std::string& text, bool) override { said = text; }
  void ShowTrussType(Int32) override {}
  double RefLevel() override { return 0; }
  API_Guid LastLine() const override { return API_Guid{}; }
  void SetLastLine(const API_Guid&) override {}
  const CklgeoPoly& ShapePolygon() const override { return shape; }
  void SetShapePolygon(const CklgeoPoly& polygon) override { shape = polygon; }
  void Alert(const std::string& text) override { said = text; }
};

void RunCommand(const std::function<void(CFrameCmdContext&)>& work) {
  std::string failure;
  CFrameOpEnv env;
  const GSErrCode answer = RunEnvCommand(
      env, false,
      [&] {
        try {
          work(env.Context());
        } catch (const std::exception& e) {
          failure = e.what();
          throw;
        }
      },
      true);
  if (answer != NoError) throw std::runtime_error("command failed: " + failure);
}

void SetNums(kl::CParamHandler& params, const std::vector<std::pair<const char*, double>>& values) {
  for (const auto& [name, value] : values)
    if (!params.SetNum(name, value)) throw std::runtime_error(std::string("cannot set ") + name);
}

// A placement line `length` long along x spanning 8 across y at 2.8, a gable shape,
// four supporting walls along it and a column to avoid every 5 m.
struct RowScene {
  SpTest::TestHost test;
  API_Guid line{};

  explicit RowScene(double length) {
    benchhost::StartWithTimberPart(test, 0.145, "<sparvik/>");
    test.LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/Truss.xml");
    test.LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/PlacementLine.xml");
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    CFrameTrussesXml::ResetForTest();
    InstallTrusses(Settings().Services());
    const Int32 linePart = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kPlacementLinePartGuid));
    line = test.Create(SpHost::MakeObject(linePart, {0, 0}, 0, 1.0, 1.0));
    CFrameTrussLists lists;
    for (double y : {0.0, 3.0, 5.0, 8.0})
      lists[kListSupport].push_back(test.Create(SpHost::MakeWall({-0.5, y}, {length + 0.5, y}, 0.2, 2.8)));
    for (double x = 2.5; x < length; x += 5)
      lists[kListAvoid].push_back(test.Create(SpHost::MakeColumn({x, 4}, 0.1, 0.1, 2.8)));
    CFrameTrussShape gable = Shape(kTrussGable);
    RunCommand([&](CFrameCmdContext&) {
      HostElementRecord e{};
      if (kl::GetElemByGuid(0, line, e) != NoError || WriteNewLineData(e) != NoError ||
          WriteTrussShape(gable, e) != 0)
        throw std::runtime_error("the line's data");
      CFramePlacementLine l;
      l.Open(line);
      SetNums(l.Params(), {{"x1", 0},      {"y1", 0},      {"z1", 2.8},        {"x2", length},
                           {"y2", 0},      {"z2", 2.8},    {"x3", 0},          {"y3", 8},
                           {"z3", 2.8},    {"x4", length}, {"y4", 8},          {"z4", 2.8},
                           {"diry0", 0},   {"diry1", 8},   {"spacingMode", 3}, {"spacingValue", 0.6}});
      l.SaveLists(lists);
      if (!l.Params().Close()) throw std::runtime_error("the line's parameters");
    });
  }
  ~RowScene() { ResetBlocksForTest(); }
};

std::map<int, double>& PerTruss() {
  static std::map<int, double> figures;
  return figures;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// Makes the scene's row in one command and leaves it standing, the line's lists saved;
// its trusses. `seconds`, when given, takes the generation's time without the host's.
std::vector<API_Guid> StandRow(RowScene& scene, BenchPage& page, double* seconds) {
  std::vector<API_Guid> trusses;
  RunCommand([&](CFrameCmdContext& ctx) {
    CFramePlacementLine l;
    l.Open(scene.line);
    const double round = AddOnSeconds(scene.test.Host(), [&] { CreateLineTrusses(ctx, page, l); });
    if (seconds != nullptr) *seconds = round;
    trusses = l.lists[kListTrusses];
    if (!l.Params().Close()) throw std::runtime_error("the line's parameters");
  });
  return trusses;
}

void BM_CreateLineTrusses(benchmark::State& state) {
  StayOnThisProcessor();
  const int length = int(state.range(0));
  RowScene scene(length);
  BenchPage page;
  double seconds = 0, trusses = 0;
  for (auto _ : state) {
    double round = 0;
    trusses += double(StandRow(scene, page, &round).size());
    state.SetIterationTime(round);
    seconds += round;
    // The next round starts from the same model.
    state.PauseTiming();
    scene.test.Host().Undo();
    state.ResumeTiming();
  }
  const double perTruss = 1e6 * seconds / trusses;
  PerTruss()[length] = perTruss;
  state.counters["trusses"] = trusses / double(state.iterations());
  state.counters["us_per_truss"] = perTruss;
  state.counters["target_us"] = 500;
  if (PerTruss().count(25) != 0) state.counters["ratio_to_25"] = perTruss / PerTruss()[25];
}
BENCHMARK(BM_CreateLineTrusses)->Arg(25)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UpdateLineTrusses(benchmark::State& state) {
  StayOnThisProcessor();
  const int length = int(state.range(0));
  RowScene scene(length);
  BenchPage page;
  // The first generation, timed alike: the median of several rounds, each taken back
  // (one round alone varies threefold on a busy machine); then the row left standing
  // with the line's lists saved.
  std::vector<double> firsts(9);
  for (double& round : firsts) {
    StandRow(scene, page, &round);
    scene.test.Host().Undo();
  }
  const std::size_t made = StandRow(scene, page, nullptr).size();
  std::vector<double> rounds;
  for (auto _ : state) {
    RunCommand([&](CFrameCmdContext& ctx) {
      const double round = AddOnSeconds(scene.test.Host(), [&] { UpdateLineTrusses(ctx, page, scene.line); });
      state.SetIterationTime(round);
      rounds.push_back(round);
    });
    state.PauseTiming();
    scene.test.Host().Undo();
    state.ResumeTiming();
  }
  const double first = Median(firsts), update = Median(rounds);
  state.counters["trusses"] = double(made);
  state.counters["ms_update"] = 1e3 * update;
  state.counters["ms_first"] = 1e3 * first;
  state.counters["ratio_to_first"] = first > 0 ? update / first : 0;
  state.counters["target_ratio"] = 1.5;
}
BENCHMARK(BM_UpdateLineTrusses)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

std::map<int, double>& PerSelected() {
  static std::map<int, double> figures;
  return figures;
}

void BM_TrussPageSelection(benchmark::State& state) {
  StayOnThisProcessor();
  const int count = int(state.range(0));
  // At 0.6 a row along L metres holds L / 0.6 + 1 trusses.
  RowScene scene(0.6 * (count - 1));
  BenchPage page;
  const std::vector<API_Guid> trusses = StandRow(scene, page, nullptr);
  if (const std::string failed = DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder()); !failed.empty())
    throw std::runtime_error(failed);
  InstallPaletteSet(Settings().Services());
  InstallTrussPages(Settings().Services());
  if (!ToggleToolPalette(kPalTruss, 1)) throw std::runtime_error("the truss palette did not open");
  auto* tool = dynamic_cast<CFrameTrussAddEditTool*>(CFrameToolPaletteTruss::Get()->CurrentPage());
  if (tool == nullptr) throw std::runtime_error("the truss page");
  scene.test.Host().UserSelect(trusses);
  HostElementRecord last{};
  kl::GetElemByGuidX(0, trusses.back(), last);
  double seconds = 0;
  for (auto _ : state) {
    const double round = AddOnSeconds(scene.test.Host(), [&] { tool->OnSelectionChanged(&last, nullptr); });
    state.SetIterationTime(round);
    seconds += round;
  }
  CFrameToolPaletteTruss::Close();
  const double perTruss = seconds / double(state.iterations()) / double(trusses.size());
  PerSelected()[count] = perTruss;
  state.counters["selected"] = double(trusses.size());
  state.counters["ms"] = 1e3 * seconds / double(state.iterations());
  state.counters["target_ms"] = 20;
  if (PerSelected().count(125) != 0) state.counters["ratio_per_truss_to_125"] = perTruss / PerSelected()[125];
}
BENCHMARK(BM_TrussPageSelection)->Arg(125)->Arg(250)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

std::map<int, double>& PerGuid() {
  static std::map<int, double> figures;
  return figures;
}

void BM_ParseTrussLists(benchmark::State& state) {
  const int n = int(state.range(0));
  CFrameTrussLists lists;
  for (int i = 0; i < n; ++i) {
    API_Guid g{};
    g.time_low = UInt32(i + 1);
    lists[std::size_t(i % 4)].push_back(g);
  }
  std::vector<unsigned char> ftr1, ftr2;
  SerializeTrussLists(lists, ftr1, ftr2);
  double seconds = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    CFrameTrussLists read;
    ParseTrussLists(ftr1.data(), UInt32(ftr1.size()), ftr2.data(), UInt32(ftr2.size()), read);
    const double round = CpuSeconds() - start;
    state.SetIterationTime(round);
    seconds += round;
    benchmark::DoNotOptimize(read[3].size());
  }
  const double perGuid = 1e9 * seconds / (double(n) * double(state.iterations()));
  PerGuid()[n] = perGuid;
  state.counters["ns_per_guid"] = perGuid;
  if (PerGuid().count(1000) != 0) state.counters["ratio_to_1000"] = perGuid / PerGuid()[1000];
}
BENCHMARK(BM_ParseTrussLists)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A gable with plumb eave cuts, a mono, a clerestory, a room in the attic and a gable
// notched over its bearing beams, each with its span.
std::vector<std::pair<CFrameTrussShape, double>> DrawnShapes() {
  const double pi = 3.14159265358979323846;
  CFrameTrussShape gable;
  gable.type = kTrussGable;
  gable.supportleft = gable.supportright = 0.3;
  gable.roofanglea = gable.roofangleb = 30;
  gable.eaver1 = gable.eaver2 = gable.rafterthicky = 0.2;
  gable.eaveleft = gable.eaveright = 0.4;
  gable.hasrafterendingleft = gable.hasrafterendingright = 1;
  gable.left.type = gable.right.type = kEndingPlumb;
  CFrameTrussShape mono;
  mono.type = kTrussMono;
  mono.roofanglea = 14;
  mono.supportleft = 0.3;
  mono.supportright = 0.3 + 4 * std::tan(14 * pi / 180);
  mono.eaver1 = mono.eaver2 = 0.2;
  mono.eaveleft = mono.eaveright = 0.3;
  CFrameTrussShape clerestory = gable;
  clerestory.type = kTrussClerestory;
  clerestory.roofangleb = 22;
  clerestory.widthx1 = 5;
  CFrameTrussShape attic = gable;
  attic.type = kTrussRoomInAttic;
  attic.roofanglea = attic.roofangleb = 45;
  attic.sidepostleft = attic.sidepostright = 2;
  attic.lowerchordthick = 0.2;
  CFrameTrussShape notched = gable;
  notched.supportleft = notched.supportright = 0.5;
  notched.hasbeamcuts = 1;
  notched.beamcutleftheight = notched.beamcutrightheight = 0.1;
  notched.beamcutleftwidth = notched.beamcutrightwidth = 0.2;
  return {{gable, 8}, {mono, 4}, {clerestory, 8}, {attic, 8}, {notched, 8}};
}

// Trusses of the five kinds in turn, two per ID, and the shipped drawing settings.
struct DrawingScene {
  SpTest::TestHost test;
  std::vector<API_Guid> trusses;

  explicit DrawingScene(int ids) {
    benchhost::StartWithTimberPart(test, 0.145, "<sparvik/>");
    test.LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/Truss.xml");
    test.LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/views/PrintFrame.xml");
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    std::ifstream shipped(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikTrusses.xml", std::ios::binary);
    std::stringstream text;
    text << shipped.rdbuf();
    std::ofstream(GetUserSettingsPath(Settings().Block(), kTrussesFileName), std::ios::binary) << text.str();
    CFrameTrussesXml::ResetForTest();
    InstallTrusses(Settings().Services());
    const Int32 part = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kTrussPartGuid));
    std::vector<std::vector<double>> outlines;
    for (const auto& [shape, span] : DrawnShapes()) {
      CklgeoPoly poly;
      ComputeTrussShape(shape, 0, 0, span, &poly, nullptr);
      if (!poly.Finish()) throw std::runtime_error("an outline cannot be finished");
      CFrameTrussOutline check;
      AnalyseTrussOutline(poly, check);
      outlines.push_back(PolygonToValues(poly));
    }
    for (int i = 0; i < 2 * ids; ++i)
      trusses.push_back(test.Create(SpHost::MakeObject(part, {0, double(i)}, 0, 1.0, 0.045)));
    RunCommand([&](CFrameCmdContext&) {
      for (std::size_t i = 0; i < trusses.size(); ++i) {
        kl::CParamHandler params;
        if (!params.OpenElem(HostElemType::Object, trusses[i], true, false))
          throw std::runtime_error("a truss's parameters");
        params.SetGrowArrays(true);
        CklgeoPoly poly;
        PolygonFromValues(outlines[(i / 2) % outlines.size()], poly);
        WritePolygonParam(params, "iPolyOther", poly);
        params.SetIdText(("T" + std::to_string(i / 2 + 1)).c_str());
        if (!params.Close()) throw std::runtime_error("a truss's parameters");
      }
    });
  }
  ~DrawingScene() { ResetBlocksForTest(); }
};

std::map<int, double>& PerDrawing() {
  static std::map<int, double> figures;
  return figures;
}

void BM_CreateTrussDrawing(benchmark::State& state) {
  StayOnThisProcessor();
  const int ids = int(state.range(0));
  DrawingScene scene(ids);
  double seconds = 0, drawings = 0;
  for (auto _ : state) {
    std::size_t made = 0;
    RunCommand([&](CFrameCmdContext& ctx) {
      CFrameTrussDrawing job;
      const double round = AddOnSeconds(scene.test.Host(), [&] {
        std::string why;
        if (!job.Load(ctx, CFrameTrussesXml::Get(ctx.Services()), scene.trusses, why)) throw std::runtime_error(why);
        job.Create(ctx, {100, 0});
      });
      state.SetIterationTime(round);
      seconds += round;
      made = job.Groups().size();
    });
    drawings += double(made);
    state.PauseTiming();
    scene.test.Host().Undo();
    state.ResumeTiming();
  }
  const double perDrawing = 1e3 * seconds / drawings;
  PerDrawing()[ids] = perDrawing;
  state.counters["drawings"] = drawings / double(state.iterations());
  state.counters["ms_per_drawing"] = perDrawing;
  state.counters["target_ms"] = 5;
  if (PerDrawing().count(10) != 0) state.counters["ratio_to_10"] = perDrawing / PerDrawing()[10];
}
BENCHMARK(BM_CreateTrussDrawing)->Arg(10)->Arg(20)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
