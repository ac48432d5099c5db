// The demo's road at the size of a framed house, per plank: the add-on module loaded
// into the stand-in host with the sample project, then, as a scenario a user plays,
// N timber planks added on the plank palette's "Add and edit planks" (two clicks and
// "Add" each), "Give IDs..." over the story, all of them moved in one edit (with the
// add-on's follow-up), "List planks (CSV)", the 3D model saved as DAE, and the
// project saved. Played at 100, 200, 400, 500 and 800 planks; prints the time per
// plank (and of it the host's function-table calls), the 800 / 100 ratio (target:
// within 1.3, the whole road growing linearly), the memory each added plank takes,
// each phase's time per plank and the move of all planks with its follow-up (target:
// 500 planks under 100 ms, host included).
//
// Then the framed house: the sample's ground floor walls in a row of 1, 2, 4 and 16
// houses (the sample's own and the user's drag copies), each wall made an element, its
// elevation asked for on the drawing floor, framed with "Create planks (5)" (its studs,
// plates, opening pieces, boards and the elevation drawn), nailed, every plank of the
// floor numbered and the project saved, as the demo does it; time per wall and the
// 16 / 1 ratio (target: within 1.2, a house costing what it costs alone).
//
// Not a Google Benchmark program: each size is played in a process of its own (as
// sparvik-host plays a scenario), three times, the fastest kept; the process plays
// it a second time in a fresh host, whose figures show what a heap already grown
// saves (the first run pays the fresh pages of every large memo copy). Times are the
// process's processor time (the host's share, counted by the host, is wall time). The peak
// memory is the process's, sample project and add-on module included. Beside it, the
// heap at each phase's end: what is in use, and what the allocator holds (the rest of
// an earlier peak kept for reuse, which the peak RSS counts as well). The program
// allocates through tcmalloc, as sparvik-host does.
// `bench_demo_scale 100 400 h2` plays sizes of one's own once each ("h2": two houses;
// "r3": each three times, the fastest kept; "inproc" plays them in this process, for a
// heap profiler).
#include <gperftools/malloc_extension_c.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "SpApp/DataLibrary.hpp"
#include "SpApp/Demo.hpp"
#include "SpApp/ScenarioRunner.hpp"
#include "SpApp/ScenarioScript.hpp"
#include "SpDae/DaeExport.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/Reset.hpp"

namespace {

constexpr const char* kModule = SPARVIK_MODULE;
constexpr const char* kMain = "0A2BF3C3-2DC0-453a-9C6B-4731F065F10F";
constexpr const char* kPlanks = "1E932B26-D519-4d9b-A565-D43387BEACB7";

// Planks lie flat in rows of 25 north of the house (clear of its walls and roof),
// 2 m long, 2.5 m apart along a row and 0.3 m between rows.
constexpr int kPerRow = 25;
double BeginX(int i) { return 1.0 + 2.5 * (i % kPerRow); }
double RowY(int i) { return 12.0 + 0.3 * (i / kPerRow); }

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

// The plank palette's first page from the main palette's tools page.
std::string OpenPlankPalette() {
  return std::string("menu\npalette ") + kMain + " check 1 on click 7/1/2 check 2 on\npalette " + kMain + " close\n";
}

// A road a user plays: its scenario, the lines that end its phases (each timed from
// the end of the one before) and what is counted per unit (planks or walls).
struct Road {
  std::string text;
  std::vector<const char*> phaseNames;
  std::vector<int> phaseEnds;
  int units = 0;
  int houses = 0;  // > 0: the sample's ground-floor walls copied into this many houses
  void EndPhase(const char* name) {
    phaseNames.push_back(name);
    phaseEnds.push_back(int(std::count(text.begin(), text.end(), '\n')));
  }
};

constexpr int kMaxPhases = 8;

// N planks added by clicks, IDs, the move of all with its follow-up, CSV, DAE, save.
Road PlankRoad(int planks) {
  Road r;
  r.units = planks;
  std::string& s = r.text;
  s = "open-project\n";
  s += std::string("menu\npalette ") + kMain + " check 2 on\ndialog 31212 click 1\npalette " + kMain +
       " check 3 on\npalette " + kMain + " close\n";
  // Added by clicks: C24-45x145 lying flat, its middle half its thickness above the floor.
  s += "select none\n" + OpenPlankPalette();
  s += std::string("palette ") + kPlanks + " check 1 on set 12/1/21 90\n";
  s += std::string("palette ") + kPlanks + " set 12/1/3 3 set 12/1/13 0.0225\n";
  for (int i = 0; i < planks; ++i) {
    s += "click " + Num(BeginX(i)) + " " + Num(RowY(i)) + "\n";
    s += "click " + Num(BeginX(i) + 2.0) + " " + Num(RowY(i)) + "\n";
    s += std::string("palette ") + kPlanks + " click 12/1/1\n";
  }
  s += std::string("palette ") + kPlanks + " close\n";
  r.EndPhase("add");
  // "Give IDs...": every plank of the story its own ID from P-001.
  s += "select none\n" + OpenPlankPalette();
  s += "dialog 31213 text 6 P-001 check 7 on click 1\n";
  s += std::string("palette ") + kPlanks + " check 1 on click 12/1/33\nexpect answers 0\npalette " + kPlanks +
       " close\n";
  r.EndPhase("IDs");
  // Every added plank moved 0.5 east in one edit, each picked on its clicked line.
  s += "move";
  for (int i = 0; i < planks; ++i) s += " @" + Num(BeginX(i) + 1.0) + "," + Num(RowY(i));
  s += " dx=0.5\n";
  r.EndPhase("move");
  // "List planks (CSV)", the 3D model as DAE, the project saved.
  s += std::string("select none\nmenu\nfile planks.csv\npalette ") + kMain + " select 7/1/12 2\npalette " + kMain +
       " close\n";
  r.EndPhase("CSV");
  s += std::string("view 3d\nmenu\nhold shift on\nfile scaled.dae\npalette ") + kMain +
       " check 4 on\nhold shift off\npalette " + kMain + " close\nview plan\n";
  r.EndPhase("DAE");
  s += "expect answers 0\nexpect messages 0\nsave scaled.spproj\n";
  r.EndPhase("save");
  return r;
}

// --- The framed house ----------------------------------------------------------------
// The sample's ground floor walls in a row of houses 12 m apart to the north (the
// first is the sample's own, the others the user's drag copies of its five walls with
// their openings), each framed as the demo frames the sample's: the walls made
// elements on the element palette, "Exterior wall 195" for the outer ones and the demo
// user's own "EW-145 own" for the inner one, each named; then "Create planks (5)" on all
// five; then nailed as the demo nails them, the sheathing to the studs and the
// gypsum screwed, from the same selection rectangles moved with the house.
constexpr const char* kElements = "4BE3DDF6-1ECD-4731-9912-EBF7CC74EDD2";
constexpr double kHouseStep = 12.0;
constexpr int kHouseWalls = 5;

std::string At(double x, double y) { return Num(x) + " " + Num(y); }
std::string Pick(double x, double y) { return "@" + Num(x) + "," + Num(y); }
std::string Pick(double x, double y, double z) { return Pick(x, y) + "," + Num(z); }

// Where the user clicks on each wall's body clear of its plates, as the demo does.
const API_Coord kWallClicks[kHouseWalls] = {{3, 0.25}, {9.75, 2}, {5, 7.75}, {0.25, 2}, {5.881, 5}};
// A click on each wall's core (framing and nailing select the elements by it).
const API_Coord kCoreClicks[kHouseWalls] = {{3, 0.04}, {9.96, 2}, {5, 7.96}, {0.04, 2}, {5.86, 5}};

std::string OpenElementPalette() {
  return std::string("menu\npalette ") + kMain + " check 1 on click 7/1/3 check 2 on\npalette " + kMain + " close\n";
}

std::string Cores(double dy) {
  std::string s;
  for (const API_Coord& c : kCoreClicks) s += " " + Pick(c.x, c.y + dy);
  return s;
}

// The demo's nailing rectangles (around each outer wall's sheathing and framing, then
// around its gypsum and framing) and the points it deselects, moved north by dy.
std::string NailingSelection(double dy, bool gypsum) {
  const double in = gypsum ? 0.005 : -0.01, out = gypsum ? 0.221 : 0.212;
  const double rects[4][4] = {{-0.2, in, 10.2, out},
                              {10 - out, -0.2, 10 - in, 8.2},
                              {-0.2, 8 - out, 10.2, 8 - in},
                              {in, -0.2, out, 8.2}};
  std::string s = "select area";
  for (const auto& r : rects) s += " " + At(r[0], r[1] + dy) + " " + At(r[2], r[3] + dy);
  s += "\ndeselect " + Pick(0.3, 0.1 + dy, 1.35) + " " + Pick(9.89, 0.52 + dy, 1.35) + " " +
       Pick(0.3, 7.89 + dy, 1.35) + " " + Pick(0.11, 0.52 + dy, 1.35) + "\n";
  return s;
}

Road HouseRoad(int houses) {
  Road r;
  r.houses = houses;
  r.units = houses * kHouseWalls;
  std::string& s = r.text;
  // The drawing floor high above the houses, where the elements' elevations go.
  s = "open-project\nstory 2 level=20\nstory 0\nselect none\n" + OpenElementPalette();
  s += std::string("palette ") + kElements + " check 1 on\n";
  for (int h = 0; h < houses; ++h) {
    const double dy = kHouseStep * h;
    for (int w = 0; w < kHouseWalls; ++w) {
      const char* type = w < 4 ? "Exterior wall 195" : "EW-145 own";
      s += std::string("select none\npalette ") + kElements + " choose 7/1/5 \"" + type + "\"\n";
      s += "select at " + At(kWallClicks[w].x, kWallClicks[w].y + dy) + "\n";
      s += std::string("key 3 alt palette=") + kElements + "\n";
      s += "dialog 31213 text 6 H" + std::to_string(h + 1) + "-W" + std::to_string(w + 1) + " click 1\n";
      s += std::string("palette ") + kElements + " click 7/1/34\n";
    }
  }
  s += std::string("palette ") + kElements + " close\nselect none\nexpect answers 0\n";
  r.EndPhase("elements");
  // "More settings..." on the elements of every house: "Show elevations in:" the
  // drawing floor, so framing them draws each one's elevation as the demo's does.
  s += "select none\n" + OpenElementPalette() + "select";
  for (int h = 0; h < houses; ++h) s += Cores(kHouseStep * h);
  s += "\ndialog \"Element's settings\" click 16 select 17 1 accept\n";
  s += std::string("palette ") + kElements + " check 1 on click 7/1/19 close\nselect none\nexpect answers 0\n";
  s += "select none\n" + OpenElementPalette() + "select";
  for (int h = 0; h < houses; ++h) s += Cores(kHouseStep * h);
  s += std::string("\npalette ") + kElements + " check 1 on click 7/1/21 close\nselect none\n";
  r.EndPhase("planks");
  for (int h = 0; h < houses; ++h) {
    const double dy = kHouseStep * h;
    s += "select none\n" + OpenElementPalette();
    s += NailingSelection(dy, false);
    s += "dialog 31227 choose 3 \"Sheathing to studs 100/300\" accept\n";
    s += std::string("palette ") + kElements + " check 5 on click 7/1/18\n";
    s += NailingSelection(dy, true);
    s += "dialog 31227 choose 3 \"Gypsum screws 200/300\" accept\n";
    s += std::string("palette ") + kElements + " click 7/1/18 close\n";
  }
  s += "select none\nexpect answers 0\nexpect messages 0\n";
  r.EndPhase("nails");
  // Every plank of the floor numbered on the plank palette with nothing selected.
  s += "select none\nmenu\npalette " + std::string(kMain) + " check 1 on click 7/1/2 check 2 on\npalette " + kMain +
       " close\ndialog 31213 text 6 P-001 check 7 off click 1\npalette " + kPlanks +
       " check 1 on click 12/1/33\nexpect answers 0\npalette " + kPlanks + " close\n";
  r.EndPhase("ids");
  s += "save house.spproj\n";
  r.EndPhase("save");
  return r;
}

// The sample's ground-floor walls dragged (copied, with their openings) into the
// other houses of the row.
bool CopyHouses(SpHost::Host& host, int houses) {
  std::vector<API_Guid> walls;
  for (const API_Guid& g : host.Db().ElementGuids(HostElemType::Wall))
    if (host.Db().Find(g)->rec.header().floorInd == 0) walls.push_back(g);
  if (walls.size() != std::size_t(kHouseWalls)) {
    std::fprintf(stderr, "the sample's ground floor has %zu walls, not %d\n", walls.size(), kHouseWalls);
    return false;
  }
  for (int h = 1; h < houses; ++h)
    if (host.UserDragCopy(walls, {0.0, kHouseStep * h, 0.0}, nullptr) != NoError) {
      std::fprintf(stderr, "the walls of house %d were not copied\n", h + 1);
      return false;
    }
  return true;
}

struct Figures {
  int units = 0;
  int phases = 0;
  double seconds = 0, hostSeconds = 0;
  double phase[kMaxPhases] = {}, phaseHost[kMaxPhases] = {};
  std::uintmax_t projectBytes = 0;
  std::size_t added = 0;  // elements the road added
  // The heap at each phase's end: bytes in use, and bytes the allocator holds from the system
  // (in use, and freed but kept for reuse). Held beyond in use is what an earlier
  // phase's peak left behind; the peak RSS above counts it.
  double heapInUse[kMaxPhases] = {}, heapHeld[kMaxPhases] = {};
};

// The process's processor time: the machine is shared, and a run's wall time is
// mostly its wait for a processor.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

bool Run(const Road& road, const std::string& base, Figures& out) {
  const std::string dir = base + "/n" + std::to_string(road.units);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SpSystem::Reset(dir + "/root");
  std::vector<std::string> log;
  if (road.houses > 0)
    if (spapp::Status st = spapp::PlaceDemoUser(log); !st.ok) {
      std::fprintf(stderr, "the demo user's files: %s\n", st.error.c_str());
      return false;
    }
  SpHost::Host host;
  if (SpDae::Install(host) != NoError) {
    std::fprintf(stderr, "the DAE export add-on did not install\n");
    return false;
  }
  if (spapp::Status st = spapp::BuildSampleProject(host); !st.ok) {
    std::fprintf(stderr, "the sample project: %s\n", st.error.c_str());
    return false;
  }
  spapp::LoadDataLibrary(host, log);
  if (road.houses > 0 && !CopyHouses(host, road.houses)) return false;
  const spapp::ParseResult parsed = spapp::ParseScenario(road.text, "scaled-demo");
  if (!parsed.ok) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return false;
  }
  spapp::ScenarioOptions options;
  options.inputDir = dir;
  options.outputDir = dir;
  options.addOnPath = kModule;
  const std::size_t before = host.Db().ElementGuids().size();
  host.ResetHostTime();
  const double start = CpuSeconds();
  std::size_t phase = 0;
  double lastSeconds = 0.0, lastHost = 0.0;
  options.lineDone = [&](const spapp::ScenarioLine& line) {
    if (phase >= road.phaseEnds.size() || phase >= std::size_t(kMaxPhases) || line.number != road.phaseEnds[phase])
      return;
    const double t = CpuSeconds() - start;
    const double h = 1e-9 * double(host.HostTimeNs());
    out.phase[phase] = t - lastSeconds;
    out.phaseHost[phase] = h - lastHost;
    std::size_t inUse = 0, held = 0;
    MallocExtension_GetNumericProperty("generic.current_allocated_bytes", &inUse);
    MallocExtension_GetNumericProperty("generic.heap_size", &held);
    out.heapInUse[phase] = double(inUse);
    out.heapHeld[phase] = double(held);
    lastSeconds = t;
    lastHost = h;
    ++phase;
  };
  const spapp::ScenarioResult played = spapp::RunScenario(parsed.script, options, host);
  out.seconds = CpuSeconds() - start;
  out.hostSeconds = 1e-9 * double(host.HostTimeNs());
  out.units = road.units;
  out.phases = int(phase);
  if (!played.status.ok) {
    std::fprintf(stderr, "%d: %s\n", road.units, played.status.error.c_str());
    return false;
  }
  if (!played.notices.empty()) {
    std::fprintf(stderr, "%d: %s\n", road.units, played.notices.front().c_str());
    return false;
  }
  out.added = host.Db().ElementGuids().size() - before;
  if (out.added < std::size_t(road.units)) {
    std::fprintf(stderr, "%d asked for, %zu elements added\n", road.units, out.added);
    return false;
  }
  std::error_code ec;
  const bool house = road.houses > 0;
  out.projectBytes = std::filesystem::file_size(dir + (house ? "/house.spproj" : "/scaled.spproj"), ec);
  if (!house)
    for (const char* file : {"planks.csv", "scaled.dae"})
      if (!std::filesystem::is_regular_file(dir + "/" + file, ec)) {
        std::fprintf(stderr, "%d planks: %s was not written\n", road.units, file);
        return false;
      }
  std::filesystem::remove_all(dir, ec);
  return true;
}

// A size played in a process of its own, as sparvik-host plays a scenario once:
// the child plays it twice in fresh hosts (the first run in a fresh heap, the second
// in the heap the first left) and hands the figures and its peak memory back.
struct Played {
  Figures cold, warm;
  long peakKb = 0;
};

// Set by "inproc": sizes played in this process, once (for a heap profiler).
bool gInProcess = false;

bool PlayInChild(const Road& road, const std::string& base, Played& out) {
  if (gInProcess) {
    if (!Run(road, base, out.cold)) return false;
    out.warm = out.cold;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out.peakKb = usage.ru_maxrss;
    return true;
  }
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(stdout);  // the child's copy of the buffer would print it again
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(fds[0]);
    Figures f[2];
    const bool ok = Run(road, base, f[0]) && Run(road, base, f[1]);
    const bool written = ok && write(fds[1], f, sizeof f) == ssize_t(sizeof f);
    close(fds[1]);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  Figures f[2];
  const bool read_ok = read(fds[0], f, sizeof f) == ssize_t(sizeof f);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read_ok)
    return false;
  out.cold = f[0];
  out.warm = f[1];
  out.peakKb = usage.ru_maxrss;
  return true;
}

// Plays each size `repeats` times (fastest kept) and prints the table: total and per
// unit, first and second run, peak memory and file size per unit, then the phases.
bool PlaySizes(const std::vector<int>& sizes, int repeats, Road (*make)(int), const char* unit,
               std::vector<Played>& figures) {
  // A folder of this run's own: two runs at once must not clear each other's files.
  const std::string base = (std::filesystem::temp_directory_path() /
                            ("sparvik-bench-demo-scale-" + std::to_string(getpid())))
                               .string();
  std::printf("processor time (the host's share in wall time)\n");
  std::printf("%7s | %-27s | %-27s | %9s %9s\n", "", "first run in a fresh process", "second run, same process",
              "peak MB", "file KB");
  std::printf("%7s | %8s %8s %9s | %8s %8s %9s | %9s %9s\n", unit, "total s", "ms/unit", "host ms/u", "total s",
              "ms/unit", "host ms/u", "/ unit", "/ unit");
  Road road;
  for (int n : sizes) {
    road = make(n);
    Played best;
    for (int r = 0; r < repeats; ++r) {
      Played p;
      if (!PlayInChild(road, base, p)) {
        std::fprintf(stderr, "%d %s: the run failed\n", n, unit);
        return false;
      }
      if (r == 0 || p.cold.seconds < best.cold.seconds) best.cold = p.cold;
      if (r == 0 || p.warm.seconds < best.warm.seconds) best.warm = p.warm;
      if (r == 0 || p.peakKb < best.peakKb) best.peakKb = p.peakKb;
    }
    const int u = best.cold.units;
    std::printf("%7d | %8.3f %8.3f %9.3f | %8.3f %8.3f %9.3f | %9.2f %9.1f\n", u, best.cold.seconds,
                1e3 * best.cold.seconds / u, 1e3 * best.cold.hostSeconds / u, best.warm.seconds,
                1e3 * best.warm.seconds / u, 1e3 * best.warm.hostSeconds / u, double(best.peakKb) / 1024.0 / u,
                double(best.cold.projectBytes) / 1024.0 / u);
    std::fflush(stdout);
    figures.push_back(best);
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  if (figures.size() >= 2) {
    const Played& a = figures.front();
    const Played& b = figures.back();
    auto ratio = [&](const Figures& x, const Figures& y) { return (y.seconds / y.units) / (x.seconds / x.units); };
    std::printf("\n%d / %d %s, time per unit: first run %.2f, second run %.2f\n", b.cold.units, a.cold.units, unit,
                ratio(a.cold, b.cold), ratio(a.warm, b.warm));
    if (b.cold.units > a.cold.units)
      std::printf("memory per %s added, %d to %d (peak): %.0f KB\n", unit, a.cold.units, b.cold.units,
                  double(b.peakKb - a.peakKb) / double(b.cold.units - a.cold.units));
  }
  // Where the time goes: each phase per unit (the host's share), second run.
  std::printf("\nphases, second run, ms per unit (host's share)\n%7s", unit);
  for (const char* name : road.phaseNames) std::printf(" | %15s", name);
  std::printf("\n");
  for (const Played& p : figures) {
    std::printf("%7d", p.warm.units);
    for (int k = 0; k < p.warm.phases; ++k)
      std::printf(" | %6.3f (%6.3f)", 1e3 * p.warm.phase[k] / p.warm.units, 1e3 * p.warm.phaseHost[k] / p.warm.units);
    std::printf("\n");
  }
  if (figures.size() >= 2) {
    const Figures& a = figures.front().warm;
    const Figures& b = figures.back().warm;
    std::printf("%d / %d per unit:", b.units, a.units);
    for (int k = 0; k < std::min(a.phases, b.phases); ++k)
      std::printf(" %s %.2f", road.phaseNames[std::size_t(k)], (b.phase[k] / b.units) / (a.phase[k] / a.units));
    std::printf("\n");
  }
  // The heap at each phase's end, first run: in use per unit (held by the allocator per unit),
  // then what each unit added at the phase's end, first size to last.
  std::printf("\nheap at each phase's end, first run, KB per unit: in use (held by the allocator)\n%7s", unit);
  for (const char* name : road.phaseNames) std::printf(" | %15s", name);
  std::printf("\n");
  for (const Played& p : figures) {
    std::printf("%7d", p.cold.units);
    for (int k = 0; k < p.cold.phases; ++k)
      std::printf(" | %6.1f (%6.1f)", p.cold.heapInUse[k] / 1024.0 / p.cold.units,
                  p.cold.heapHeld[k] / 1024.0 / p.cold.units);
    std::printf("\n");
  }
  if (figures.size() >= 2 && figures.back().cold.units > figures.front().cold.units) {
    const Figures& a = figures.front().cold;
    const Figures& b = figures.back().cold;
    std::printf("KB per %s added, %d to %d: in use (held)", unit, a.units, b.units);
    for (int k = 0; k < std::min(a.phases, b.phases); ++k)
      std::printf(" %s %.0f (%.0f)", road.phaseNames[std::size_t(k)],
                  (b.heapInUse[k] - a.heapInUse[k]) / 1024.0 / (b.units - a.units),
                  (b.heapHeld[k] - a.heapHeld[k]) / 1024.0 / (b.units - a.units));
    std::printf("\n");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {100, 200, 400, 500, 800};
  std::vector<int> houses = {1, 2, 4, 16};
  int repeats = 3;
  if (argc > 1) {  // sizes of one's own, played once each (for a profile); "h2" is two houses
    sizes.clear();
    houses.clear();
    repeats = 1;
    for (int i = 1; i < argc; ++i) {
      if (std::string(argv[i]) == "inproc")
        gInProcess = true;
      else if (argv[i][0] == 'r')
        repeats = std::max(1, std::atoi(argv[i] + 1));
      else if (argv[i][0] == 'h')
        houses.push_back(std::atoi(argv[i] + 1));
      else
        sizes.push_back(std::atoi(argv[i]));
    }
  }
  if (!sizes.empty()) {
    std::printf("The demo's road: planks added by clicks, IDs, all moved, CSV, DAE, saved (target: per plank within "
                "1.3 from 100 to 800)\n\n");
    std::vector<Played> figures;
    if (!PlaySizes(sizes, repeats, PlankRoad, "planks", figures)) return 1;
    for (const Played& p : figures)
      std::printf("the move of %d planks with its follow-up: %.1f ms (host %.1f ms); first run %.1f ms (host %.1f ms)\n",
                  p.warm.units, 1e3 * p.warm.phase[2], 1e3 * p.warm.phaseHost[2], 1e3 * p.cold.phase[2],
                  1e3 * p.cold.phaseHost[2]);
  }
  if (!houses.empty()) {
    std::printf("\nThe framed house: the sample's ground floor walls in 1, 2, 4 and 16 houses, made elements, "
                "framed with their elevations, boarded, nailed, numbered and saved; per wall (target: within "
                "1.2 from 1 to 16 houses)\n\n");
    std::vector<Played> figures;
    if (!PlaySizes(houses, repeats, [](int n) { return HouseRoad(n); }, "walls", figures)) return 1;
    for (const Played& p : figures)
      std::printf("%d walls: %zu elements added (%.1f per wall)\n", p.warm.units, p.warm.added,
                  double(p.warm.added) / p.warm.units);
  }
  return 0;
}
