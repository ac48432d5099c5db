// The demo's road at the size of a framed house, per plank: the add-on module loaded
// into the stand-in host with the sample project, then, as a scenario a user plays,
// N timber planks added on the plank palette's "Add and edit planks" (two clicks and
// "Add" each), "Give IDs..." over the story, all of them moved in one edit (with the
// add-on's follow-up), "List planks (CSV)", the 3D model saved as DAE, and the
// project saved. Run once each at 100, 200, 400 and 800 planks; prints the time per
// plank (and of it the host's function-table calls) and the 800 / 100 ratio
// (target: within 1.3, the whole road growing linearly).
//
// Not a Google Benchmark program: each size is played in a process of its own (as
// sparvik-host plays a scenario), three times, the fastest kept; the process plays
// it a second time in a fresh host, whose figures show what a heap already grown
// saves (the first run pays the fresh pages of every large memo copy). The peak
// memory is the process's, sample project and add-on module included.
// `bench_demo_scale 100 400` plays sizes of one's own once each.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

std::string ScenarioText(int planks) {
  std::string s = "open-project\n";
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
  // "Give IDs...": every plank of the story its own ID from P-001.
  s += "select none\n" + OpenPlankPalette();
  s += "dialog 31213 text 6 P-001 check 7 on click 1\n";
  s += std::string("palette ") + kPlanks + " check 1 on click 12/1/33\nexpect answers 0\npalette " + kPlanks +
       " close\n";
  // Every added plank moved 0.5 east in one edit, each picked on its clicked line.
  s += "move";
  for (int i = 0; i < planks; ++i) s += " @" + Num(BeginX(i) + 1.0) + "," + Num(RowY(i));
  s += " dx=0.5\n";
  // "List planks (CSV)", the 3D model as DAE, the project saved.
  s += std::string("select none\nmenu\nfile planks.csv\npalette ") + kMain + " select 7/1/12 2\npalette " + kMain +
       " close\n";
  s += std::string("view 3d\nmenu\nhold shift on\nfile scaled.dae\npalette ") + kMain +
       " check 4 on\nhold shift off\npalette " + kMain + " close\nview plan\n";
  s += "expect answers 0\nexpect messages 0\nsave scaled.spproj\n";
  return s;
}

struct Figures {
  int planks = 0;
  double seconds = 0, hostSeconds = 0;
  std::uintmax_t projectBytes = 0;
};

bool Run(int planks, const std::string& base, Figures& out) {
  const std::string dir = base + "/n" + std::to_string(planks);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SpSystem::Reset(dir + "/root");
  SpHost::Host host;
  if (SpDae::Install(host) != NoError) {
    std::fprintf(stderr, "the DAE export add-on did not install\n");
    return false;
  }
  if (spapp::Status st = spapp::BuildSampleProject(host); !st.ok) {
    std::fprintf(stderr, "the sample project: %s\n", st.error.c_str());
    return false;
  }
  std::vector<std::string> log;
  spapp::LoadDataLibrary(host, log);
  const spapp::ParseResult parsed = spapp::ParseScenario(ScenarioText(planks), "scaled-demo");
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
  const auto start = std::chrono::steady_clock::now();
  const spapp::ScenarioResult played = spapp::RunScenario(parsed.script, options, host);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.hostSeconds = 1e-9 * double(host.HostTimeNs());
  out.planks = planks;
  if (!played.status.ok) {
    std::fprintf(stderr, "%d planks: %s\n", planks, played.status.error.c_str());
    return false;
  }
  if (!played.notices.empty()) {
    std::fprintf(stderr, "%d planks: %s\n", planks, played.notices.front().c_str());
    return false;
  }
  const std::size_t added = host.Db().ElementGuids().size() - before;
  if (added < std::size_t(planks)) {
    std::fprintf(stderr, "%d planks asked for, %zu elements added\n", planks, added);
    return false;
  }
  std::error_code ec;
  out.projectBytes = std::filesystem::file_size(dir + "/scaled.spproj", ec);
  for (const char* file : {"planks.csv", "scaled.dae"})
    if (!std::filesystem::is_regular_file(dir + "/" + file, ec)) {
      std::fprintf(stderr, "%d planks: %s was not written\n", planks, file);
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

bool PlayInChild(int planks, const std::string& base, Played& out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(stdout);  // the child's copy of the buffer would print it again
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(fds[0]);
    Figures f[2];
    const bool ok = Run(planks, base, f[0]) && Run(planks, base, f[1]);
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {100, 200, 400, 800};
  int repeats = 3;
  if (argc > 1) {  // sizes of one's own, played once each (for a profile)
    sizes.clear();
    repeats = 1;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  }
  const std::string base = (std::filesystem::temp_directory_path() / "sparvik-bench-demo-scale").string();
  std::vector<Played> figures;
  std::printf("%7s | %-27s | %-27s | %9s %9s\n", "", "first run in a fresh process", "second run, same process",
              "peak MB", "file KB");
  std::printf("%7s | %8s %8s %9s | %8s %8s %9s | %9s %9s\n", "planks", "total s", "ms/plank", "host ms/p", "total s",
              "ms/plank", "host ms/p", "/ plank", "/ plank");
  for (int n : sizes) {
    Played best;
    for (int r = 0; r < repeats; ++r) {
      Played p;
      if (!PlayInChild(n, base, p)) {
        std::fprintf(stderr, "%d planks: the run failed\n", n);
        return 1;
      }
      if (r == 0 || p.cold.seconds < best.cold.seconds) best.cold = p.cold;
      if (r == 0 || p.warm.seconds < best.warm.seconds) best.warm = p.warm;
      if (r == 0 || p.peakKb < best.peakKb) best.peakKb = p.peakKb;
    }
    std::printf("%7d | %8.3f %8.3f %9.3f | %8.3f %8.3f %9.3f | %9.2f %9.1f\n", n, best.cold.seconds,
                1e3 * best.cold.seconds / n, 1e3 * best.cold.hostSeconds / n, best.warm.seconds,
                1e3 * best.warm.seconds / n, 1e3 * best.warm.hostSeconds / n, double(best.peakKb) / 1024.0 / n,
                double(best.cold.projectBytes) / 1024.0 / n);
    std::fflush(stdout);
    figures.push_back(best);
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  if (figures.size() >= 2) {
    const Played& a = figures.front();
    const Played& b = figures.back();
    auto ratio = [&](const Figures& x, const Figures& y) { return (y.seconds / y.planks) / (x.seconds / x.planks); };
    std::printf("\n%d / %d planks, time per plank (target: within 1.3): first run %.2f, second run %.2f\n",
                b.cold.planks, a.cold.planks, ratio(a.cold, b.cold), ratio(a.warm, b.warm));
  }
  return 0;
}
