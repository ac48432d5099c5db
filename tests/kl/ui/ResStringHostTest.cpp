#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "KlUi/Messages.hpp"
#include "SpSystem/Resources.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// The stand-in host reading a small resource folder of our own.
struct ResStringHost : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    // The process id keeps test runs that go on at the same time out of each other's folder.
    folder_ = std::string(::testing::TempDir()) + "sp_res_" + std::to_string(getpid()) + "/";
    ::mkdir(folder_.c_str(), 0700);
    std::ofstream(folder_ + "strings.en.txt") << "[32500]\n1 \"First\"\n346 \"Last \\\"one\\\"\"\n";
    SpSystem::SetResourceFolder(folder_);
  }
  void TearDown() override {
    SpSystem::SetResourceFolder("");
    // The file goes first, because rmdir removes only an empty folder.
    std::remove((folder_ + "strings.en.txt").c_str());
    ::rmdir(folder_.c_str());
    SpTest::HostFixture::TearDown();
  }
  std::string folder_;
};

}  // namespace

TEST_F(ResStringHost, FoundMissingAndCut) {
  char buf[64];
  EXPECT_EQ(LoadResString(buf, sizeof buf, 32500, 346), buf);
  EXPECT_STREQ(buf, "Last \"one\"");
  EXPECT_EQ(LoadResString(buf, sizeof buf, 32500, 999), nullptr);
  EXPECT_STREQ(buf, "string #32500/999 not found");
  EXPECT_EQ(LoadResString(buf, sizeof buf, 4, 1), nullptr);  // no such list
  char small[4];
  EXPECT_EQ(LoadResString(small, sizeof small, 32500, 1), small);
  EXPECT_STREQ(small, "Fir");
}
