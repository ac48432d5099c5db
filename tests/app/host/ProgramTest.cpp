// The built sparvik-host program: the example scenario with the test add-on, the demo,
// and its exit status and messages for wrong input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "TestFiles.hpp"

namespace {

struct Outcome {
  int status = -1;
  std::string output;  // stdout and stderr
};

Outcome RunHost(const std::string& arguments) {
  Outcome out;
  const std::string command = std::string("'") + SPARVIK_HOST + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.output.append(buffer, n);
  const int raw = pclose(pipe);
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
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

TEST(Program, DemoWritesProjectAndPlans) {
  const std::string out = apptest::FreshFolder("demo-program") + "/nested/out";
  const Outcome r = RunHost("demo '" + out + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("the demo runs without it"), std::string::npos) << r.output;
  for (const char* file : {"/sample.spproj", "/plan-story-0.svg", "/plan-story-1.svg"})
    EXPECT_TRUE(std::filesystem::exists(out + file)) << file;
}

TEST(Program, FaultsCaughtAtTheBoundaryArePrintedAtTheEnd) {
  const std::string out = apptest::FreshFolder("demo-fault");
  const std::string demo = "demo '" + out + "' --addon '" TEST_ADDON "'";
  const Outcome clean = RunHost(demo);
  EXPECT_EQ(clean.output.find("caught at the host's boundary"), std::string::npos) << clean.output;

  ::setenv("SP_TEST_ADDON_MENU_THROWS", "1", 1);
  const Outcome faulty = RunHost(demo);
  ::unsetenv("SP_TEST_ADDON_MENU_THROWS");
  EXPECT_NE(faulty.output.find("sparvik-host: 1 fault(s) caught at the host's boundary:\n"
                               "  (no table entry): std::runtime_error \"the menu command was asked to throw\" "
                               "(caught at the menu handler)"),
            std::string::npos)
      << faulty.output;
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
      {"no command", "", 2, "usage: sparvik-host"},
      {"unknown command", "fly", 2, "usage: sparvik-host"},
      {"failing line", "run '" + dir + "/bad.scn' --out '" + dir + "'", 1, "bad.scn:2: expect: expected 3 walls, found 1"},
      {"missing scenario", "run '" + dir + "/none.scn'", 1, "none.scn: cannot read the scenario"},
      {"bad module", "load '" TEST_ADDON_NO_IMPORT "'", 1, "does not export SetImportedFuncAddrs"},
  };
  for (const auto& c : cases) {
    const Outcome r = RunHost(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << "\n" << r.output;
  }
}

}  // namespace
