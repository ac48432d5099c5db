// The demo's road at the size of a framed house, per plank: the add-on module loaded
// into the stand-in host with the sample project, then, as a scenario a user plays,
// N timber planks added on the plank palette's "Add and edit planks" (two clicks and
// "Add" each), "Give IDs..." over the story, all of them moved in one edit (with the
// add-on's follow-up), "List planks (CSV)", the 3D model saved as DAE, and the
// project saved. Run once each at 100, 200, 400 and 800 planks; prints the time per
// plank (and of it the host's function-table calls) and the 800 / 100 ratio
// (target: within 1.3, the whole road growing linearly).
//
// Not a Google Benchmark program: one scenario run per size is the measurement, and
// a second run would only repeat it in a bigger root folder.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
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
  s += std::string("palette ") + kPlanks + " check 1 on click 12/1/33\nexpect answers 0\npalette " + kPlanks + " close\n";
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {100, 200, 400, 800};
  if (argc > 1) {  // sizes of one's own, e.g. for a profile of one size
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  }
  const std::string base = (std::filesystem::temp_directory_path() / "sparvik-bench-demo-scale").string();
  std::vector<Figures> figures;
  std::printf("%8s %12s %14s %14s %14s\n", "planks", "total s", "ms / plank", "host ms/plank", "file KB/plank");
  for (int n : sizes) {
    Figures f;
    if (!Run(n, base, f)) return 1;
    std::printf("%8d %12.3f %14.3f %14.3f %14.1f\n", n, f.seconds, 1e3 * f.seconds / n, 1e3 * f.hostSeconds / n,
                double(f.projectBytes) / 1024.0 / n);
    std::fflush(stdout);
    figures.push_back(f);
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  if (figures.size() >= 2) {
    const Figures& a = figures.front();
    const Figures& b = figures.back();
    std::printf("\n%d / %d planks, time per plank: ratio %.2f (target: within 1.3)\n", b.planks, a.planks,
                (b.seconds / b.planks) / (a.seconds / a.planks));
  }
  return 0;
}
