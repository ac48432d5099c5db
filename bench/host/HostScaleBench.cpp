// Times the stand-in host on models of 1,000, 10,000 and 50,000 elements (walls
// with windows and doors, columns of two segments, objects), through the function
// table as an add-on calls it:
//   - reading one element, its memo, its 3D info and its bodies (every vertex);
//   - a click finding the element under it, a pick by the elements' plan looks, and
//     an area selection;
//   - an undoable command that changes one element, with its notification batch,
//     and the same followed by reading the element's 3D info and a body;
//   - saving and loading the project (per element);
// and, on a model of 10,000 elements, 10,000 single-element commands in a row with
// the time and the heap they take. Prints each per-call figure's 50,000 / 1,000
// ratio (the target: within 2) and the same ratio of save and load per element
// (save: within 2; load: within 1.5), the heap a load takes at its peak against
// the file's unpacked bytes (within 2), and what counting host time adds to a
// table call.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpHost/ProjectBytes.hpp"

// The heap in use and its peak, counted by the process's operator new and delete
// (the bench runs on one thread): what a load takes at its most.
namespace {
size_t gHeapNow = 0;
size_t gHeapPeak = 0;

void* Allocate(size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  gHeapNow += malloc_usable_size(p);
  if (gHeapNow > gHeapPeak) gHeapPeak = gHeapNow;
  return p;
}

void Free(void* p) noexcept {
  if (p == nullptr) return;
  gHeapNow -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }

namespace {

using SpHost::Element;

// A host with a model of about n elements and the add-on side bound to it.
struct Scene {
  SpHost::Host host;
  HostToken token = nullptr;
  API_Guid wall{}, column{}, segment{}, object{};
  API_Coord onWall{};  // a point on `wall`'s plan, away from its openings
  std::string path;

  void Bind() const {
    ACAPI::ImportTable(host.Table());
    ACAPI::SetToken(token);
  }
};

UInt64 gEvents = 0;
GSErrCode CountEvent(const HostElementEvent*) {
  ++gEvents;
  return NoError;
}

std::unique_ptr<Scene> Build(int n) {
  auto s = std::make_unique<Scene>();
  SpHost::Model& m = s->host.MutableDb();
  const Int32 window = m.AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.0, 1.2));
  const Int32 door = m.AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1));
  const Int32 object = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Chair", GS::Guid::Generate(), 0.5, 0.5,
      {SpHost::NumberParam("ZZYZX", HostParType::Length, 0.9), SpHost::NumberParam("seat", HostParType::Length, 0.45)}));
  // Groups of ten: two walls with a window each and a door in the first, two
  // columns of two segments, three objects.
  for (int i = 0; i < n / 10; ++i) {
    const double x = (i % 100) * 12.0, y = (i / 100) * 12.0;
    std::vector<API_Guid> walls;
    for (int w = 0; w < 2; ++w) {
      Element e = SpHost::MakeWall({x, y + w * 5.0}, {x + 10.0, y + w * 5.0}, 0.3, 3.0);
      if (s->host.Create(e) != NoError) return nullptr;
      walls.push_back(e.rec.header().guid);
    }
    for (int w = 0; w < 2; ++w) {
      Element e = SpHost::MakeOpening(HostElemType::Window, walls[size_t(w)], window, 3.0, 1.0, 1.2, 0.9);
      if (s->host.Create(e) != NoError) return nullptr;
    }
    Element d = SpHost::MakeOpening(HostElemType::Door, walls[0], door, 7.0, 0.9, 2.1, 0.0);
    if (s->host.Create(d) != NoError) return nullptr;
    for (int c = 0; c < 2; ++c) {
      Element e = SpHost::MakeColumn({x + 2.0 + c * 6.0, y + 2.5}, 0.3, 0.3, 3.0);
      HostSegmentRecord upper = e.memo().columnSegments[0];
      e.memo().columnSegments.push_back(upper);
      e.rec.column().nSegments = 2;
      if (s->host.Create(e) != NoError) return nullptr;
      if (i == n / 20) {
        s->column = e.rec.header().guid;
        s->segment = e.memo().columnSegments[1].seg.guid;
      }
    }
    for (int o = 0; o < 3; ++o) {
      Element e = SpHost::MakeObject(object, {x + 1.0 + o * 3.0, y + 1.0}, 0.0, 0.5, 0.5);
      if (s->host.Create(e) != NoError) return nullptr;
      if (i == n / 20) s->object = e.rec.header().guid;
    }
    if (i == n / 20) {
      s->wall = walls[0];
      s->onWall = {x + 5.0, y};
    }
  }
  s->token = s->host.AttachAddOn("bench");
  // In memory where there is a memory file system: the figure is the host's, not the disk's.
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  s->path = std::string(dir) + "/sparvik-bench-host-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".spproj";
  s->Bind();
  HostNotifyElementObserver(&CountEvent);
  return s;
}

// The scenes by size, built on first use (with their 3D model) and dropped before
// the process ends (the host's token list is a static of its own).
std::map<int, std::unique_ptr<Scene>> gScenes;

Scene& SceneOf(int n) {
  std::unique_ptr<Scene>& s = gScenes[n];
  if (s == nullptr) {
    s = Build(n);
    if (s == nullptr) std::abort();
    HostElem3DInfo info{};
    HostElementGet3DInfo(&s->wall, &info);
  }
  s->Bind();
  return *s;
}

void ReadElement(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  for (auto _ : state) {
    HostElementRecord rec{};
    rec.header.guid = s.wall;
    if (ACAPI_Element_Get(&rec, 0) != NoError) state.SkipWithError("ACAPI_Element_Get");
    benchmark::DoNotOptimize(rec);
  }
}

void ReadMemo(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  for (auto _ : state) {
    HostElementMemo memo{};
    if (HostElementGetMemo(&s.object, &memo, HostMemoMask::All) != NoError) state.SkipWithError("memo");
    HostElementMemoDispose(&memo);
  }
}

void Read3DInfo(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  for (auto _ : state) {
    HostElem3DInfo info{};
    if (HostElementGet3DInfo(&s.wall, &info) != NoError) state.SkipWithError("3D info");
    HostElem3DInfo seg{};
    if (HostElementGet3DInfo(&s.segment, &seg) != NoError) state.SkipWithError("3D info of a column segment");
    benchmark::DoNotOptimize(info);
  }
}

void ReadBodies(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  for (auto _ : state) {
    HostElem3DInfo info{};
    if (HostElementGet3DInfo(&s.wall, &info) != NoError) state.SkipWithError("3D info");
    double sum = 0.0;
    for (Int32 b = info.fbody; b <= info.lbody; ++b) {
      Host3DComponent c{};
      c.header.typeID = Host3DKind::Body;
      c.header.index = b;
      if (Host3DGetComponent(&c) != NoError) state.SkipWithError("body");
      const Int32 verts = c.body.nVert;
      for (Int32 v = 1; v <= verts; ++v) {
        Host3DComponent vert{};
        vert.header.typeID = Host3DKind::Vertex;
        vert.header.index = v;
        vert.header.bodyIndex = b;
        if (Host3DGetComponent(&vert) != NoError) state.SkipWithError("vertex");
        sum += vert.vert.x;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

// A click on the floor plan through the function table, the host finding the
// element under it; every click lands on the same wall.
void GetPoint(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  const API_Coord3D click{s.onWall.x, s.onWall.y, 0.0};
  s.host.GetServices().nextClick = [click](bool, const std::string&, API_Coord3D& p, HostCursorSurface&) {
    p = click;
    return true;
  };
  for (auto _ : state) {
    HostGetPointRecord point{};
    if (HostInteraction_GetPoint(&point) != NoError) state.SkipWithError("IPOI");
    if (!(point.neig.guid == s.wall)) state.SkipWithError("the click found another element");
    benchmark::DoNotOptimize(point);
  }
  s.host.GetServices().nextClick = nullptr;
}

// The element a click on the plan picks by its plan look.
void PlanPick(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  for (auto _ : state) {
    const SpHost::Element* e = SpHost::ElementAtPlanPoint(s.host.Db(), 0, s.onWall);
    if (e == nullptr || !(e->rec.header().guid == s.wall)) state.SkipWithError("the pick found another element");
    benchmark::DoNotOptimize(e);
  }
}

// An area selection (a rectangle dragged over one group's walls) taking what lies
// wholly inside: through the index of plan looks, only the elements near the area
// are tested, with the looks the index keeps.
void SelectArea(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  const API_Box area{s.onWall.x - 6.0, s.onWall.y - 1.0, s.onWall.x + 6.0, s.onWall.y + 6.0};
  for (auto _ : state) {
    const std::vector<const SpHost::Element*> found = SpHost::ElementsInBox(s.host.Db(), 0, area);
    if (found.empty()) state.SkipWithError("the area holds nothing");
    benchmark::DoNotOptimize(found.data());
  }
}

struct Change {
  API_Guid guid{};
  double height = 0.0;
};

GSErrCode ChangeHeight(void* data) {
  const Change& c = *static_cast<const Change*>(data);
  HostElementRecord rec{};
  rec.header.guid = c.guid;
  GSErrCode err = ACAPI_Element_Get(&rec, 0);
  if (err != NoError) return err;
  rec.wall.height = c.height;
  HostElementMask mask{};
  reinterpret_cast<UInt8*>(&mask)[offsetof(HostWallPart, height)] = 255;
  return HostElementChange(&rec, &mask, nullptr, 0, false);
}

void Command(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  Change c{s.wall, 3.0};
  const UInt64 events = gEvents;
  for (auto _ : state) {
    c.height = c.height == 3.0 ? 3.1 : 3.0;
    if (ACAPI_CallUndoableCommand("Height", &ChangeHeight, &c) != NoError) state.SkipWithError("command");
  }
  state.counters["events/command"] = double(gEvents - events) / double(state.iterations());
}

// The same command, then the changed wall's 3D info and bodies: the 3D model
// builds again only what the command changed.
void CommandThen3D(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  Change c{s.wall, 3.0};
  for (auto _ : state) {
    c.height = c.height == 3.0 ? 3.1 : 3.0;
    if (ACAPI_CallUndoableCommand("Height", &ChangeHeight, &c) != NoError) state.SkipWithError("command");
    HostElem3DInfo info{};
    if (HostElementGet3DInfo(&s.wall, &info) != NoError) state.SkipWithError("3D info");
    Host3DComponent body{};
    body.header.typeID = Host3DKind::Body;
    body.header.index = info.lbody;
    if (Host3DGetComponent(&body) != NoError) state.SkipWithError("body");
  }
}

void Save(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  if (s.host.SaveProject(s.path) != NoError) state.SkipWithError("save");  // the first takes its memory
  for (auto _ : state)
    if (s.host.SaveProject(s.path) != NoError) state.SkipWithError("save");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  FILE* f = std::fopen(s.path.c_str(), "rb");
  if (f != nullptr) {
    std::fseek(f, 0, SEEK_END);
    state.counters["file KB/element"] = double(std::ftell(f)) / 1e3 / double(state.range(0));
    std::fclose(f);
  }
  std::remove(s.path.c_str());
}

// By size: the load's heap at its peak and the unpacked file, in bytes.
std::map<int, std::pair<double, double>> gLoadPeaks;

void Load(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  if (s.host.SaveProject(s.path) != NoError || s.host.LoadProject(s.path) != NoError) state.SkipWithError("load");
  for (auto _ : state)
    if (s.host.LoadProject(s.path) != NoError) state.SkipWithError("load");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // One more load, its heap counted: the peak above the heap before it (the model
  // it replaces stays until the new one is whole) against the unpacked file.
  const double unpacked = double(SpHost::ProjectBytes(s.host).size());
  const size_t before = gHeapNow;
  gHeapPeak = before;
  if (s.host.LoadProject(s.path) != NoError) state.SkipWithError("load");
  const double peak = double(gHeapPeak - before);
  state.counters["unpacked MB"] = unpacked / 1e6;
  state.counters["peak MB"] = peak / 1e6;
  state.counters["peak/unpacked"] = peak / unpacked;
  gLoadPeaks[int(state.range(0))] = {peak, unpacked};
  std::remove(s.path.c_str());
}

// 10,000 single-element commands on a fresh model of 10,000 elements: the time of
// all of them and the heap the model and its history grew by.
void UndoHistory(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Scene> s = Build(n);
    std::vector<API_Guid> walls = s->host.Db().ElementGuids(HostElemType::Wall);
    const size_t heapBefore = mallinfo2().uordblks;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      Change c{walls[size_t(i) % walls.size()], 3.0 + 0.001 * (i + 1)};
      if (ACAPI_CallUndoableCommand("Height", &ChangeHeight, &c) != NoError) state.SkipWithError("command");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const size_t heapAfter = mallinfo2().uordblks;
    state.counters["commands"] = n;
    state.counters["seconds"] = seconds;
    state.counters["heap MB"] = double(heapAfter - heapBefore) / 1e6;
    state.counters["undo steps"] = double(s->host.UndoDepth());
    s.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(ReadElement)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(ReadMemo)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(Read3DInfo)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(ReadBodies)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(GetPoint)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(PlanPick)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(SelectArea)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(Command)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(CommandThen3D)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(Save)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Load)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(UndoHistory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reading one element with host time counted: the same call as ReadElement plus the
// clock pair of the host-time count, whose cost is the difference; "host ns" is
// what the count says per call. Registered last: counting stays on for its scene.
void ReadElementHostTimed(benchmark::State& state) {
  Scene& s = SceneOf(int(state.range(0)));
  s.host.ResetHostTime();
  for (auto _ : state) {
    HostElementRecord rec{};
    rec.header.guid = s.wall;
    if (ACAPI_Element_Get(&rec, 0) != NoError) state.SkipWithError("ACAPI_Element_Get");
    benchmark::DoNotOptimize(rec);
  }
  state.counters["host ns"] = double(s.host.HostTimeNs()) / double(state.iterations());
}
BENCHMARK(ReadElementHostTimed)->Arg(1000);

// Keeps each run's time per iteration by name ("ReadElement/1000") for the summary.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        // "Save/1000/min_time:3.000" is kept as "Save/1000".
        std::string name = r.benchmark_name();
        const size_t slash = name.find('/');
        if (slash != std::string::npos) name = name.substr(0, name.find('/', slash + 1));
        seconds[name] = r.real_accumulated_time / double(r.iterations);
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays with the allocator for the next round: a project of 50,000
  // elements is 300 MB, and handing such blocks back to the system and faulting
  // them in again costs more per byte than the save or load itself, while 1,000
  // elements reuse their blocks. With this, every size is timed in the same steady
  // state.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  gScenes.clear();
  const auto plain = collector.seconds.find("ReadElement/1000");
  const auto timed = collector.seconds.find("ReadElementHostTimed/1000");
  if (plain != collector.seconds.end() && timed != collector.seconds.end())
    std::printf("\nhost-time count per table call: %.0f ns (ReadElement/1000 %.0f ns uncounted, %.0f ns counted)\n",
                (timed->second - plain->second) * 1e9, plain->second * 1e9, timed->second * 1e9);
  std::printf("\n50,000 / 1,000 elements (target: within 2.0)\n");
  for (const char* name : {"ReadElement", "ReadMemo", "Read3DInfo", "ReadBodies", "GetPoint", "PlanPick", "SelectArea", "Command",
                           "CommandThen3D"}) {
    auto small = collector.seconds.find(std::string(name) + "/1000");
    auto large = collector.seconds.find(std::string(name) + "/50000");
    if (small == collector.seconds.end() || large == collector.seconds.end()) continue;
    std::printf("  %-13s per call     %8.2f us -> %8.2f us   ratio %.2f\n", name, small->second * 1e6,
                large->second * 1e6, large->second / small->second);
  }
  for (const auto& [name, target] : {std::pair<const char*, double>{"Save", 2.0}, {"Load", 1.5}}) {
    auto small = collector.seconds.find(std::string(name) + "/1000");
    auto large = collector.seconds.find(std::string(name) + "/50000");
    if (small == collector.seconds.end() || large == collector.seconds.end()) continue;
    const double a = small->second / 1000.0, b = large->second / 50000.0;
    std::printf("  %-13s per element  %8.2f us -> %8.2f us   ratio %.2f (target: within %.1f)\n", name, a * 1e6,
                b * 1e6, b / a, target);
  }
  for (const auto& [size, peak] : gLoadPeaks)
    std::printf("  Load/%-7d heap at its peak %.1f MB, %.2f times the unpacked file (target: within 2)\n", size,
                peak.first / 1e6, peak.first / peak.second);
  benchmark::Shutdown();
  return 0;
}
