// sparvik-host: the stand-in host program.
//   sparvik-host demo [outdir] [--addon <module>]
//   sparvik-host run <scenario> [--out <dir>] [--addon <module>]
//   sparvik-host load <module>
// Exit status: 0 done, 1 failed (the reason on stderr), 2 wrong command line.
// At the end, exceptions the host stopped at its boundary are listed on stderr.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SpApp/Demo.hpp"
#include "SpApp/ScenarioRunner.hpp"

namespace {

constexpr const char* kModuleName = "Sparvik24_64.apx";

int Usage() {
  std::fprintf(stderr,
               "usage: sparvik-host demo [outdir] [--addon <module>]\n"
               "       sparvik-host run <scenario> [--out <dir>] [--addon <module>]\n"
               "       sparvik-host load <module>\n");
  return 2;
}

// The add-on module installed next to this program, or empty.
std::string ModuleNextToProgram() {
  // The error code keeps a failed lookup from throwing; the caller then gets an empty path.
  std::error_code ec;
  // The link names the running executable, so the module is found whatever the working directory
  // is.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path candidate = self.parent_path() / kModuleName;
  return std::filesystem::is_regular_file(candidate, ec) ? candidate.string() : std::string();
}

// The host's fault log, to standard error: exceptions the host or the add-on
// stopped at the boundary between them, which the run's result alone would hide.
void PrintFaultLog(const SpHost::Host& host) {
  const std::vector<SpHost::LoggedFault>& faults = host.LoggedFaults();
  if (faults.empty()) return;
  std::fprintf(stderr, "sparvik-host: %zu fault(s) caught at the host's boundary:\n", faults.size());
  for (const SpHost::LoggedFault& fault : faults) std::fprintf(stderr, "  %s\n", SpHost::FormatFault(fault).c_str());
}

// Prints the log even for a failed run, so the steps before the failure stay visible, and turns
// the status into the exit code 0 or 1.
int Report(const spapp::Status& status, const std::vector<std::string>& log) {
  for (const std::string& line : log) std::printf("%s\n", line.c_str());
  if (!status.ok) {
    std::fprintf(stderr, "sparvik-host: %s\n", status.error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string command = args[0];
  std::vector<std::string> positional;
  std::string addOn, outDir;
  // Tells --addon with an empty value, which makes demo run without a module, from no --addon at
  // all, which makes it look next to the program.
  bool addOnGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--addon" || args[i] == "--out") {
      if (i + 1 >= args.size()) return Usage();
      (args[i] == "--addon" ? addOn : outDir) = args[i + 1];
      addOnGiven = addOnGiven || args[i] == "--addon";
      ++i;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage();
    } else {
      positional.push_back(args[i]);
    }
  }

  if (command == "demo") {
    // The demo takes its folder as the positional word, so a folder given with --out is refused.
    if (positional.size() > 1 || !outDir.empty()) return Usage();
    spapp::DemoOptions options;
    if (!positional.empty()) options.outDir = positional[0];
    options.addOnPath = addOnGiven ? addOn : ModuleNextToProgram();
    if (options.addOnPath.empty())
      std::printf("The add-on module %s was not found next to sparvik-host; the demo runs without it.\n",
                  kModuleName);
    SpHost::Host host;
    const spapp::DemoResult result = spapp::RunDemo(options, host);
    const int exitStatus = Report(result.status, result.log);
    // The faults are read from the host after the run and do not change the exit status, which is
    // already settled.
    PrintFaultLog(host);
    return exitStatus;
  }
  if (command == "run") {
    if (positional.size() != 1) return Usage();
    const spapp::ParseResult parsed = spapp::LoadScenario(positional[0]);
    // A script that does not parse ends here with status 1, before an output folder or a host is
    // made.
    if (!parsed.ok) return Report(spapp::Status::Fail(parsed.error), {});
    spapp::ScenarioOptions options;
    // The input folder is the scenario's own: scenes/wall.txt gives scenes, while a bare wall.txt
    // has an empty parent and becomes the current folder.
    options.inputDir = std::filesystem::path(positional[0]).parent_path().string();
    if (options.inputDir.empty()) options.inputDir = ".";
    options.outputDir = outDir.empty() ? "." : outDir;
    // Unlike demo, run does not search next to the program: without --addon the path stays empty.
    options.addOnPath = addOn;
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(options.outputDir, ec);
    if (ec) return Report(spapp::Status::Fail("cannot create \"" + options.outputDir + "\": " + ec.message()), {});
    SpHost::Host host;
    const spapp::ScenarioResult result = spapp::RunScenario(parsed.script, options, host);
    const int exitStatus = Report(result.status, result.log);
    PrintFaultLog(host);
    return exitStatus;
  }
  if (command == "load") {
    if (positional.size() != 1 || addOnGiven || !outDir.empty()) return Usage();
    SpHost::Host host;
    // Declared after the host it is built on, so it is destroyed first.
    spapp::AddOnSession session(host);
    spapp::Status status = session.Load(positional[0]);
    std::vector<std::string> log;
    if (status.ok) {
      log.push_back("loaded \"" + std::string(session.Identity().name) + "\": " + session.Identity().description);
      session.OpenProject();
      // Release's status replaces the one from Load, so a failure in either step reaches Report
      // and the exit code. After a failed load the log stays empty and only the error is printed.
      status = session.Release();
      log.push_back("released");
    }
    const int exitStatus = Report(status, log);
    PrintFaultLog(host);
    return exitStatus;
  }
  // An unknown command ends here, after its options have already been read.
  return Usage();
}
