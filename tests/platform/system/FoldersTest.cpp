/*
 * Checks where folders and data files are located: under a root that Reset replaces, at a path set
 * by the caller, or in the project's data folder. The folder getters return strings with a closing
 * slash, so a name can be appended directly. Root and settings are shared state behind free
 * functions; paths obtained before a Reset are stale after it.
 */
#include "SpSystem/Folders.hpp"

#include <cstdlib>
#include <unistd.h>

#include <filesystem>

#include "IO/FileSystem.hpp"
#include "SystemFixture.hpp"

namespace {

using namespace SpSystem;
using Folders = SystemTest;

// compare clamps the count to the length of s, so a string shorter than the prefix is just unequal
// and nothing is thrown.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

TEST_F(Folders, AllLiveUnderTheRoot) {
  const std::string root = GetRoot();
  ASSERT_TRUE(std::filesystem::is_directory(root));
  for (const std::string& folder : {GetAddOnFolder(), GetUserDataFolder(), GetSpecialFolder(1)}) {
    EXPECT_TRUE(StartsWith(folder, root)) << folder;
    EXPECT_EQ(folder.back(), '/') << folder;
  }
  EXPECT_EQ(GetAddOnModulePath(), GetAddOnFolder() + "Sparvik24_64.apx");

  IO::Location userData;
  ASSERT_EQ(IO::FileSystem::GetSpecialLocation(IO::UserDataFolder, &userData), NoError);
  // The Location form has no closing slash, so one is added before comparing with the getter.
  EXPECT_EQ(userData.ToUtf8Path() + "/", GetUserDataFolder());
  EXPECT_TRUE(std::filesystem::is_directory(userData.ToUtf8Path())) << "created when asked for";
  IO::Location none;
  EXPECT_EQ(IO::FileSystem::GetSpecialLocation(-1, &none), IO::UnknownSpecialFolder);
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(Folders, FreshRootEachResetAndOldPrivateRootRemoved) {
  const std::string first = GetRoot();
  Reset();
  EXPECT_NE(GetRoot(), first);
  EXPECT_FALSE(std::filesystem::exists(first));

  // The process id keeps test processes running at the same time out of each other's directory.
  const std::string mine =
      (std::filesystem::temp_directory_path() / ("sparvik-given-root-" + std::to_string(::getpid()))).string() + "/";
  Reset(mine);
  EXPECT_EQ(GetRoot(), mine);
  EXPECT_TRUE(StartsWith(GetUserDataFolder(), mine));
  Reset();
  EXPECT_TRUE(std::filesystem::is_directory(mine)) << "a root given by the caller is never removed";
  // Reset leaves a given root on disk, so the test has to remove it itself.
  std::filesystem::remove_all(mine);
}

TEST_F(Folders, SettingsAreKeptUntilReset) {
  // Folder 5 is the one GetUserDataFolder returns; the closing slash left out here is added.
  SetSpecialFolder(5, GetRoot() + "elsewhere");
  EXPECT_EQ(GetUserDataFolder(), GetRoot() + "elsewhere/");
  SetAddOnModuleName("Test.apx");
  EXPECT_EQ(GetAddOnModulePath(), GetAddOnFolder() + "Test.apx");
  Reset();
  EXPECT_TRUE(StartsWith(GetUserDataFolder(), GetRoot()));
  EXPECT_EQ(GetAddOnModulePath(), GetAddOnFolder() + "Sparvik24_64.apx");
}

TEST_F(Folders, DataFolderDefaultsToTheProjectAndIsASetting) {
  // The default is checked only with the variable unset, so the test also passes where it is set.
  if (std::getenv("SPARVIK_DATA_DIR") == nullptr) {
    EXPECT_EQ(GetDataFolder(), std::string(SPARVIK_SOURCE_DIR) + "/data/");
  }
  SetDataFolder("/srv/sparvik/data");
  EXPECT_EQ(GetDataFolder(), "/srv/sparvik/data/");
  // Backslashes become slashes, and a leading separator is dropped instead of doubling the one
  // after data.
  EXPECT_EQ(DataFilePath("xml\\types\\walls.xml"), "/srv/sparvik/data/xml/types/walls.xml");
  EXPECT_EQ(DataFilePath("\\scripts/list.lua"), "/srv/sparvik/data/scripts/list.lua");
  // The prefix matches in either case and with either separator, and the rest is appended to the
  // data folder. Other paths come back unaltered, even "c:\sparvik\dat", one letter short of the
  // prefix.
  EXPECT_EQ(MapHostDataPath("c:\\sparvik\\data\\xml\\frames.xml"), "/srv/sparvik/data/xml/frames.xml");
  EXPECT_EQ(MapHostDataPath("C:/Sparvik/Data/lua/a.lua"), "/srv/sparvik/data/lua/a.lua");
  EXPECT_EQ(MapHostDataPath("d:\\other\\x.xml"), "d:\\other\\x.xml");
  EXPECT_EQ(MapHostDataPath("c:\\sparvik\\dat"), "c:\\sparvik\\dat");
  SetDataFolder("");
  EXPECT_NE(GetDataFolder(), "/srv/sparvik/data/");
}

}  // namespace
