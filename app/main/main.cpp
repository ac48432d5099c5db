// sparvik-host: the stand-in host program. `sparvik-host --help` describes the
// commands, their options, the settings and the exit codes (spapp::kHelp).
//
// Output: what a command did goes to standard output, one line per step; notices
// and errors go to standard error, so the output can be kept apart from them.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "SpApp/AddOnCommands.hpp"
#include "SpApp/DataLibrary.hpp"
#include "SpApp/Help.hpp"
#include "SpApp/Demo.hpp"
#include "SpApp/ScenarioRunner.hpp"
#include "SpApp/Settings.hpp"
#include "SpDae/DaeExport.hpp"

#ifndef SPARVIK_VERSION
// Used when the build passes no version; a replacement has to be a string literal too, since main
// prints it through %s.
#define SPARVIK_VERSION "unknown"
#endif

namespace {

// The file ModuleNextToProgram looks for in the program's own folder; Demo and AddOnCommand also
// name it when it is not found there.
constexpr const char* kModuleName = "Sparvik24_64.apx";

// Exit statuses.
constexpr int kExitDone = 0;
// Any status that is not ok ends here through Report, as do refused settings and an exception that
// reaches main.
constexpr int kExitFailed = 1;
// The command line itself was wrong. Every command checks its words before it creates a host, so
// nothing has been loaded or written when this is returned.
constexpr int kExitUsage = 2;


// The two "given" flags let Parse refuse a repeated option and let a command tell a missing option
// from a used one, as Load does to refuse both.
struct CommandLine {
  std::string command;
  std::vector<std::string> arguments;
  std::string outDir;
  std::string addOn;
  bool outGiven = false;
  bool addOnGiven = false;
  bool help = false;
  bool version = false;
};

// Returns the exit status so that a caller can print and leave in one statement. The problem text
// is an argument, not the format, so a '%' in a user's word prints as it is.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "sparvik-host: %s (see sparvik-host --help)\n", problem.c_str());
  return kExitUsage;
}

// Reads the words after the program name; an empty text, or what is wrong.
std::string Parse(const std::vector<std::string>& words, CommandLine& line) {
  // After "--" each word counts as plain, so a file whose name begins with '-' can still be
  // passed, as in "load -- -x.apx".
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // The size test keeps a lone "-" a plain word.
    const bool option = !optionsEnded && word.size() > 1 && word[0] == '-';
    if (!option) {
      // The first plain word is the command wherever it stands: "--out d demo" and "demo --out d"
      // parse alike.
      if (line.command.empty()) {
        line.command = word;
      } else {
        line.arguments.push_back(word);
      }
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
    } else if (word == "--help" || word == "-h") {
      line.help = true;
    } else if (word == "--version") {
      line.version = true;
    } else {
      // --out and --addon take a value: the next word, or after '=' in the same word.
      const size_t eq = word.find('=');
      // Without '=' eq is npos and substr yields the whole word. Only the first '=' splits, so
      // "--out=a=b" gives the name "--out" and the value "a=b".
      const std::string name = word.substr(0, eq);
      if (name != "--out" && name != "--addon") return "unknown option \"" + word + "\"";
      std::string value;
      if (eq != std::string::npos) {
        value = word.substr(eq + 1);
      } else if (i + 1 < words.size()) {
        // The next word is taken whatever it looks like, and advancing i keeps the loop from
        // reading it again as a command or option.
        value = words[++i];
      } else {
        return "option " + name + " needs a value";
      }
      // Catches "--out=" as well as an empty next word, so an empty outDir or addOn can only mean
      // that the option was not given.
      if (value.empty()) return "option " + name + " needs a value";
      bool& given = name == "--out" ? line.outGiven : line.addOnGiven;
      if (given) return "option " + name + " given twice";
      given = true;
      (name == "--out" ? line.outDir : line.addOn) = value;
    }
  }
  return {};
}

// The add-on module installed next to this program, or empty.
std::string ModuleNextToProgram() {
  std::error_code ec;
  // On Linux this link leads to the running executable, so the search does not depend on the
  // working directory or on how the program was started.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path candidate = self.parent_path() / kModuleName;
  // With ec passed, a missing file answers false instead of throwing.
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

// Prints the log even for a failed status, so the steps before the failure stay visible, and turns
// the status into the exit status.
int Report(const spapp::Status& status, const std::vector<std::string>& log) {
  for (const std::string& line : log) std::printf("%s\n", line.c_str());
  // Piped standard output is buffered; flushing here puts the steps before the error when both
  // streams go to the same place.
  std::fflush(stdout);
  if (!status.ok) {
    std::fprintf(stderr, "sparvik-host: %s\n", status.error.c_str());
    return kExitFailed;
  }
  return kExitDone;
}

// What the add-on wrote into its notices palette, to standard error.
void PrintAddOnNotices(const std::string& text) {
  if (text.empty()) return;
  std::fprintf(stderr, "sparvik-host: the add-on's notices (\"Sparvik notices\"):\n%s%s", text.c_str(),
               text.back() == '\n' ? "" : "\n");
}

// The host's own add-ons, present before any module is loaded: the DAE export.
void InstallHostAddOns(SpHost::Host& host) {
  if (SpDae::Install(host) != NoError) std::fprintf(stderr, "sparvik-host: the DAE export add-on did not install\n");
}

int Demo(const CommandLine& line) {
  if (!line.arguments.empty()) return Usage("demo takes no arguments; the output folder is given with --out");
  spapp::DemoOptions options;
  if (line.outGiven) options.outDir = line.outDir;
  // A path from --addon is passed on as given; only the search beside the program can leave it
  // empty.
  options.addOnPath = line.addOnGiven ? line.addOn : ModuleNextToProgram();
  if (options.addOnPath.empty())
    std::fprintf(stderr, "sparvik-host: the add-on module %s was not found next to sparvik-host; the demo runs without it.\n",
                 kModuleName);
  SpHost::Host host;
  InstallHostAddOns(host);
  const spapp::DemoResult result = spapp::RunDemo(options, host);
  // The exit status is settled before the fault log is printed, so logged faults alone do not
  // change it.
  const int exitStatus = Report(result.status, result.log);
  PrintFaultLog(host);
  return exitStatus;
}

int Run(const CommandLine& line) {
  if (line.arguments.size() != 1) return Usage("run needs exactly one scenario file");
  const std::string& scenario = line.arguments[0];
  const spapp::ParseResult parsed = spapp::LoadScenario(scenario);
  if (!parsed.ok) return Report(spapp::Status::Fail(parsed.error), {});
  spapp::ScenarioOptions options;
  options.inputDir = std::filesystem::path(scenario).parent_path().string();
  // A bare "house.txt" has an empty parent path, while "scenes/house.txt" gives "scenes".
  if (options.inputDir.empty()) options.inputDir = ".";
  options.outputDir = line.outGiven ? line.outDir : ".";
  // Empty without --addon, and then no module is loaded ahead of the first line; unlike Demo, this
  // command does not search beside the program.
  options.addOnPath = line.addOn;
  std::error_code ec;
  std::filesystem::create_directories(options.outputDir, ec);
  // Only ec tells a failure: create_directories also returns false when the folder already exists.
  if (ec) return Report(spapp::Status::Fail("cannot create \"" + options.outputDir + "\": " + ec.message()), {});
  SpHost::Host host;
  InstallHostAddOns(host);
  std::vector<std::string> libraryLog;
  spapp::LoadDataLibrary(host, libraryLog);
  spapp::ScenarioResult result = spapp::RunScenario(parsed.script, options, host);
  // The library was loaded before the scenario ran, so its lines go in front to keep the output in
  // the order of events.
  result.log.insert(result.log.begin(), libraryLog.begin(), libraryLog.end());
  const int exitStatus = Report(result.status, result.log);
  for (const std::string& notice : result.notices) std::fprintf(stderr, "sparvik-host: %s\n", notice.c_str());
  PrintAddOnNotices(result.addOnNotices);
  PrintFaultLog(host);
  return exitStatus;
}

int Load(const CommandLine& line) {
  if (line.arguments.size() != 1) return Usage("load needs exactly one add-on module");
  if (line.outGiven || line.addOnGiven) return Usage("load takes neither --out nor --addon");
  SpHost::Host host;
  // Declared after the host because it keeps a reference to it: locals are destroyed in reverse
  // order, so the session goes first.
  spapp::AddOnSession session(host);
  spapp::Status status = session.Load(line.arguments[0]);
  std::vector<std::string> log;
  if (status.ok) {
    log.push_back("loaded \"" + std::string(session.Identity().name) + "\": " + session.Identity().description);
    session.OpenProject();
    // Released explicitly because the destructor, which would also release, has no way to hand
    // back a failure.
    status = session.Release();
    log.push_back("released");
  }
  const int exitStatus = Report(status, log);
  PrintFaultLog(host);
  return exitStatus;
}

int AddOnCommand(const CommandLine& line) {
  if (line.arguments.empty()) return Usage("addon-command needs a command name");
  std::vector<std::pair<std::string, std::string>> params;
  // Word 0 is the add-on command's name, so parameters start at 1.
  for (size_t i = 1; i < line.arguments.size(); ++i) {
    const std::string& word = line.arguments[i];
    const size_t eq = word.find('=');
    // "a=b=c" passes key "a" with value "b=c" and "a=" passes an empty value; "=b" and "b" are
    // refused.
    if (eq == std::string::npos || eq == 0) return Usage("addon-command parameter \"" + word + "\" is not key=value");
    params.emplace_back(word.substr(0, eq), word.substr(eq + 1));
  }
  const std::string module = line.addOnGiven ? line.addOn : ModuleNextToProgram();
  if (module.empty()) return Report(spapp::Status::Fail(std::string("no add-on module: ") + kModuleName +
                                                        " is not next to sparvik-host and --addon was not given"),
                                    {});
  SpHost::Host host;
  InstallHostAddOns(host);
  std::vector<std::string> log;
  spapp::LoadDataLibrary(host, log);
  spapp::AddOnSession session(host);
  spapp::Status status = session.Load(module);
  if (status.ok) {
    log.push_back("loaded \"" + std::string(session.Identity().name) + "\"");
    session.OpenProject();
    // The first false is `optional`: a command that nobody registered is a failure here.
    status = spapp::CallAddOnCommand(host, line.arguments[0], params, false, false, log);
    // The project is saved only after the command succeeded, and before the release, while the
    // add-on is still loaded.
    if (status.ok && line.outGiven) {
      std::error_code ec;
      std::filesystem::create_directories(line.outDir, ec);
      const std::string path = (std::filesystem::path(line.outDir) / "addon-command.spproj").string();
      std::string error;
      if (ec) {
        status = spapp::Status::Fail("cannot create the output folder \"" + line.outDir + "\": " + ec.message());
      } else if (host.SaveProject(path, false, &error) != NoError) {
        status = spapp::Status::Fail(error);
      } else {
        log.push_back("wrote " + path);
      }
    }
    const spapp::Status released = session.Release();
    // The first failure wins: a release error is reported only when the command and the save went
    // well.
    if (status.ok) status = released;
  }
  const int exitStatus = Report(status, log);
  PrintFaultLog(host);
  return exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  const std::string problem = Parse(std::vector<std::string>(argv + 1, argv + argc), line);
  // Comes before the help test, so "--help" beside an unknown option is still a usage error.
  if (!problem.empty()) return Usage(problem);
  if (line.help) {
    std::fputs(spapp::kHelp, stdout);
    return kExitDone;
  }
  if (line.version) {
    std::printf("sparvik-host %s\n", SPARVIK_VERSION);
    return kExitDone;
  }
  if (line.command.empty()) return Usage("no command given");
  // The command is chosen before the settings are checked, so a misspelled name gives the usage
  // status even when a folder is unusable.
  int (*command)(const CommandLine&) = nullptr;
  if (line.command == "demo") command = Demo;
  else if (line.command == "run") command = Run;
  else if (line.command == "load") command = Load;
  else if (line.command == "addon-command") command = AddOnCommand;
  else return Usage("unknown command \"" + line.command + "\"");
  const std::string settings = spapp::SettingsProblem();
  if (!settings.empty()) return Report(spapp::Status::Fail(settings), {});
  // Whatever still escapes a command (a folder that went away under it) ends it with
  // its reason and the failed status, never with an abort.
  try {
    return command(line);
  } catch (const std::exception& e) {
    return Report(spapp::Status::Fail(e.what()), {});
  }
}
