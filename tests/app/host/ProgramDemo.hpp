// The demo as the built sparvik-host plays it (`demo --out=<folder>/nested/out`), for
// the tests that read only what it leaves: its files, its saved project, its exit
// status and its two output streams. A test run plays it once: ctest's set-up entry
// plays it into the folder named by SP_TEST_DEMO_PLAY_DIR, and the entries that read
// it find that folder in SP_TEST_DEMO_DIR. A test program run alone plays it itself,
// once per process, into a fresh folder.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SpApp/Demo.hpp"
#include "TestFiles.hpp"

namespace apptest {

struct ProgramDemo {
  int exitStatus = -1;
  std::string out, err;  // standard output and standard error
  // The run as the in-process demo reports it: options.outDir is the program's output
  // folder; the result's status follows the exit status (standard error its message),
  // its log is standard output, the plans the files it says it wrote.
  spapp::DemoOptions options;
  spapp::DemoResult result;
};

// What a played folder holds, read back.
inline ProgramDemo ReadProgramDemo(const std::string& folder) {
  ProgramDemo demo;
  const std::string status = ReadFile(folder + "/status.txt");
  demo.exitStatus = status.empty() ? -1 : std::atoi(status.c_str());
  demo.out = ReadFile(folder + "/stdout.txt");
  demo.err = ReadFile(folder + "/stderr.txt");
  demo.options.outDir = folder + "/nested/out";
  demo.options.addOnPath = SPARVIK_MODULE;
  if (demo.exitStatus != 0)
    demo.result.status = spapp::Status::Fail("sparvik-host demo ended with status " + std::to_string(demo.exitStatus) +
                                             (status.empty() ? " (never played: no " + folder + "/status.txt)" : "") +
                                             ": " + demo.err);
  demo.result.projectFile = demo.options.outDir + "/" + spapp::kDemoProjectFile;
  std::istringstream lines(demo.out);
  for (std::string line; std::getline(lines, line);) {
    demo.result.log.push_back(line);
    const std::string plan = demo.options.outDir + "/plan-story-";
    if (line.rfind("wrote " + plan, 0) == 0) demo.result.planFiles.push_back(line.substr(6));
  }
  return demo;
}

// Plays the demo with the built program into the folder (emptied first): the output
// folder nested two deep, so that the program makes it; standard output, standard
// error and the exit status kept beside it.
inline ProgramDemo PlayProgramDemo(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  if (ec) ADD_FAILURE() << "cannot make " << folder << ": " << ec.message();
  const std::string command = std::string("'") + SPARVIK_HOST + "' demo --out='" + folder + "/nested/out' >'" + folder +
                              "/stdout.txt' 2>'" + folder + "/stderr.txt'";
  const int raw = std::system(command.c_str());
  std::ofstream(folder + "/status.txt") << (raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1) << "\n";
  return ReadProgramDemo(folder);
}

// The demo the program played for this run (see above).
inline const ProgramDemo& ProgramDemoPlayed() {
  static const ProgramDemo played = [] {
    if (const char* into = std::getenv("SP_TEST_DEMO_PLAY_DIR"); into != nullptr && *into != 0)
      return PlayProgramDemo(into);
    if (const char* from = std::getenv("SP_TEST_DEMO_DIR"); from != nullptr && *from != 0) return ReadProgramDemo(from);
    return PlayProgramDemo(FreshFolder("demo-program"));
  }();
  return played;
}

}  // namespace apptest
