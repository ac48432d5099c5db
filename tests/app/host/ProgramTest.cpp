// The built sparvik-host program: the example scenario with the test add-on, the demo,
// and its exit status and messages for wrong input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ProgramDemo.hpp"
#include "TestFiles.hpp"

namespace {

struct Outcome {
  int status = -1;
  std::string output;  // stdout and stderr
};

Outcome RunHost(const std::string& arguments) {
  Outcome out;
  // Both streams unless the arguments redirect standard error themselves.
  const bool ownRedirect = arguments.find("2>") != std::string::npos;
  const std::string command = std::string("'") + SPARVIK_HOST + "' " + arguments + (ownRedirect ? "" : " 2>&1");
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.output.append(buffer, n);
  const int raw = pclose(pipe);
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// The set-up entry of a ctest run: plays the demo once for the entries that read it.
TEST(ProgramDemo, PlaysTheDemo) {
  const apptest::ProgramDemo& demo = apptest::ProgramDemoPlayed();
  EXPECT_EQ(demo.exitStatus, 0) << demo.out << demo.err;
}

TEST(Program, ExampleScenarioRunsWithTheTestAddOn) {
  const std::string out = apptest::FreshFolder("example");
  const Outcome r = RunHost("run '" SPARVIK_SOURCE_DIR "/app/scenarios/example.scn' --out '" + out +
                            "' --addon '" TEST_ADDON "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("loaded add-on \"Handshake test\""), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::exists(out + "/cabin.spproj"));
  for (const char* plan : {"/cabin-ground.svg", "/cabin-loft.svg"}) {
    const std::string svg = apptest::ReadFile(out + plan);
    EXPECT_EQ(apptest::Count(svg, "class=\"wall\""), 4u) << plan;
  }
}

// The demo the program played for this run (ProgramDemo.hpp), into a folder nested
// two deep that it made.
TEST(Program, DemoWritesProjectAndPlans) {
  const apptest::ProgramDemo& demo = apptest::ProgramDemoPlayed();
  const std::string& out = demo.options.outDir;
  const Outcome r{demo.exitStatus, demo.out + demo.err};
  ASSERT_EQ(r.status, 0) << r.output;
  // The add-on module is built beside the program, so the demo loads it.
  EXPECT_NE(r.output.find("loaded add-on \"Sparvik\""), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("ran the menu command: open palettes \"Sparvik, Alt+Shift+F1 Help\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(out + "/root/userdata/SparvikMain.cfg")) << "the demo's root is in its output";
  for (const char* file : {"/sample.spproj", "/plan-story-0.svg", "/plan-story-1.svg"})
    EXPECT_TRUE(std::filesystem::exists(out + file)) << file;
}

TEST(Program, AddOnCommandIsCalledFromTheCommandLine) {
  const std::string out = apptest::FreshFolder("addon-command");
  const Outcome r = RunHost("addon-command echo 'path=a b' x= --addon '" TEST_ADDON "' --out '" + out + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("library: 25 part(s) from"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("add-on command echo of \"sp_test_addon.apx\": done"), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::exists(out + "/addon-command.spproj"));
}

// Help and version go to standard output with status 0; notices to standard error.
TEST(Program, HelpVersionAndNoticesGoWhereTheyBelong) {
  const Outcome help = RunHost("--help 2>/dev/null");
  EXPECT_EQ(help.status, 0);
  for (const char* text :
       {"demo", "run <scenario>", "load <module>", "addon-command <name>", "--out <folder>", "--addon <module>",
        "SPARVIK_ROOT", "SPARVIK_DATA_DIR", "SPARVIK_RESOURCE_DIR", "Exit status",
        // every output of the demo
        "sample.spproj", "plan-story-<n>.svg", "SparvikMain.cfg", "cut-join.txt", "machinings.txt", "joints.txt",
        "porch.txt", "projection.txt", "roof.txt", "planks.csv", "sample.dae", "notices.txt"})
    EXPECT_NE(help.output.find(text), std::string::npos) << text;
  EXPECT_EQ(RunHost("run -h 2>/dev/null").output, help.output) << "-h after a command is help too";
  const Outcome version = RunHost("--version 2>/dev/null");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("sparvik-host ", 0), 0u) << version.output;

  // The demo's run (`demo --out=<folder>`): its standard output alone.
  const apptest::ProgramDemo& played = apptest::ProgramDemoPlayed();
  const Outcome demo{played.exitStatus, played.out};
  EXPECT_EQ(demo.status, 0);
  EXPECT_EQ(demo.output.find("the demo runs without it"), std::string::npos) << "the notice goes to stderr";
}

TEST(Program, FaultsCaughtAtTheBoundaryArePrintedAtTheEnd) {
  const std::string out = apptest::FreshFolder("demo-fault");
  const std::string demo = "demo --out '" + out + "' --addon '" TEST_ADDON "'";
  const Outcome clean = RunHost(demo);
  EXPECT_EQ(clean.output.find("caught at the host's boundary"), std::string::npos) << clean.output;

  ::setenv("SP_TEST_ADDON_MENU_THROWS", "1", 1);
  const Outcome faulty = RunHost(demo);
  const Outcome standardOutput = RunHost(demo + " 2>/dev/null");
  ::unsetenv("SP_TEST_ADDON_MENU_THROWS");
  EXPECT_EQ(standardOutput.output.find("fault(s)"), std::string::npos) << "the fault log goes to standard error";
  EXPECT_NE(faulty.output.find("sparvik-host: 1 fault(s) caught at the host's boundary:\n"
                               "  (no table entry): std::runtime_error \"the menu command was asked to throw\" "
                               "(caught at the menu handler)"),
            std::string::npos)
      << faulty.output;
}

// A question the scenario did not answer fails its line, said once on standard
// error (the stand-in used to print it a second time as it threw).
TEST(Program, AnUnansweredQuestionIsSaidOnce) {
  const std::string dir = apptest::FreshFolder("unanswered");
  {
    std::FILE* f = std::fopen((dir + "/ask.scn").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // "Add" on the plank palette's first page asks for the plank's line.
    std::fputs("open-project\nmenu\n"
               "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F check 1 on click 7/1/2 check 2 on\n"
               "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 check 1 on click 12/1/1\n",
               f);
    std::fclose(f);
  }
  const Outcome r = RunHost("run '" + dir + "/ask.scn' --out '" + dir + "' --addon '" SPARVIK_MODULE "' 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("ask.scn:4: palette: the scenario did not answer it: unanswered point input"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(apptest::Count(r.output, "did not answer it: unanswered point input"), 1u) << r.output;
  EXPECT_EQ(r.output.find("SpSystem: unanswered"), std::string::npos) << r.output;
}

// Folders the program cannot use end it with one line naming the folder and why,
// and the failed status (an output folder or root that could not be written into
// ended it with an uncaught exception, status 134). A folder under a regular file
// cannot be made by anyone; a read-only one stops only a user without privileges.
TEST(Program, UnusableFoldersEndTheRunWithOneLineNamingThem) {
  const std::string dir = apptest::FreshFolder("folders");
  const std::string file = dir + "/file";
  { std::ofstream(file) << "x"; }
  const std::string readOnly = dir + "/read-only";
  std::filesystem::create_directory(readOnly);
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool privileged = ::geteuid() == 0;
  const std::string empty = apptest::FreshFolder("no-resources");
  const struct {
    const char* name;
    std::string environment;  // a variable for this run, "NAME=value"
    std::string arguments;
    std::string says;
    bool needsUnprivileged;
  } cases[] = {
      {"output under a file", "", "demo --out '" + file + "/out'",
       "sparvik-host: the output folder \"" + file + "/out\" cannot be created: Not a directory", false},
      {"read-only output", "", "demo --out '" + readOnly + "'",
       "sparvik-host: the output folder \"" + readOnly + "\" cannot be written into: Permission denied", true},
      {"root under a file", "SPARVIK_ROOT=" + file + "/root", "demo --out '" + dir + "/a'",
       "sparvik-host: SPARVIK_ROOT \"" + file + "/root\" cannot be created: Not a directory", false},
      {"root under a file, run", "SPARVIK_ROOT=" + file + "/root", "run '" + dir + "/none.scn'",
       "sparvik-host: SPARVIK_ROOT \"" + file + "/root\" cannot be created: Not a directory", false},
      {"read-only root", "SPARVIK_ROOT=" + readOnly, "demo --out '" + dir + "/b'",
       "sparvik-host: SPARVIK_ROOT \"" + readOnly + "\" cannot be written into: Permission denied", true},
      {"resources without lists", "SPARVIK_RESOURCE_DIR=" + empty, "demo --out '" + dir + "/c'",
       "sparvik-host: SPARVIK_RESOURCE_DIR \"" + empty + "\" has no string list strings.en.txt", false},
  };
  for (const auto& c : cases) {
    if (c.needsUnprivileged && privileged) continue;  // a privileged user writes into any folder
    const size_t eq = c.environment.find('=');
    if (eq != std::string::npos) ::setenv(c.environment.substr(0, eq).c_str(), c.environment.substr(eq + 1).c_str(), 1);
    const Outcome r = RunHost(c.arguments + " 2>&1 >/dev/null");
    if (eq != std::string::npos) ::unsetenv(c.environment.substr(0, eq).c_str());
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.output;
    EXPECT_EQ(r.output, c.says + "\n") << c.name;
  }
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

TEST(Program, WrongInputFailsWithAReason) {
  const std::string dir = apptest::FreshFolder("bad");
  {
    std::FILE* f = std::fopen((dir + "/bad.scn").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("wall 0 0 4 0\nexpect walls 3\n", f);
    std::fclose(f);
  }
  const struct {
    const char* name;
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"no command", "", 2, "sparvik-host: no command given (see sparvik-host --help)"},
      {"unknown command", "fly", 2, "sparvik-host: unknown command \"fly\""},
      {"unknown option", "run x.scn --fast", 2, "sparvik-host: unknown option \"--fast\""},
      {"option without value", "demo --out", 2, "option --out needs a value"},
      {"demo argument", "demo somewhere", 2, "the output folder is given with --out"},
      {"option twice", "run x.scn --out a --out b", 2, "option --out given twice"},
      {"failing line", "run '" + dir + "/bad.scn' --out '" + dir + "'", 1, "bad.scn:2: expect: expected 3 walls, found 1"},
      {"missing scenario", "run '" + dir + "/none.scn'", 1, "none.scn: cannot read the scenario"},
      // A folder used to read as an empty scenario that ran nothing and succeeded.
      {"folder as scenario", "run '" + dir + "'", 1, "is not a scenario file"},
      {"bad module", "load '" TEST_ADDON_NO_IMPORT "'", 1, "does not export SetImportedFuncAddrs"},
      {"-- ends the options", "run -- --fast", 1, "--fast: cannot read the scenario"},
      {"command without name", "addon-command", 2, "addon-command needs a command name"},
      {"command parameter", "addon-command echo novalue --addon '" TEST_ADDON "'", 2, "\"novalue\" is not key=value"},
      {"command nobody registered", "addon-command none --addon '" TEST_ADDON "'", 1,
       "add-on command none: no add-on registered it"},
      {"command text too long", "addon-command echo k=" + std::string(1024, 'x') + " --addon '" TEST_ADDON "'", 1,
       "parameter \"k\" refused"},
      {"failing command", "addon-command echo fail=1 --addon '" TEST_ADDON "'", 1,
       "add-on command echo of \"sp_test_addon.apx\" failed (0x"},
  };
  for (const auto& c : cases) {
    const Outcome r = RunHost(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << "\n" << r.output;
  }
}

}  // namespace
