/*
 * Exercises path editing, whole-file reads and writes, folder listing, and copy, rename and
 * delete. The Location test works on strings alone and needs no fixture; the others use SystemTest
 * and build their paths by appending names to SpSystem::GetRoot(), which therefore has to end in a
 * slash. Calls report failure through error codes, so steps that later checks depend on are mostly
 * ASSERTs. Some results are checked through std::filesystem, independently of the IO classes.
 */
#include <filesystem>

#include "IO/File.hpp"
#include "IO/FileSystem.hpp"
#include "IO/Folder.hpp"
#include "IO/PathSeparator.hpp"
#include "SystemFixture.hpp"

namespace {

using FileLibrary = SystemTest;

TEST(Location, NormalizesAndEditsComponents) {
  // The doubled and the trailing slash are gone when the path is read back, and AppendToLocal adds
  // exactly one separator: "/a//b/" gives "/a/b", then "/a/b/c.xml".
  IO::Location loc("/a//b/");
  EXPECT_EQ(loc.ToUtf8Path(), "/a/b");
  loc.AppendToLocal(std::string("c.xml"));
  EXPECT_EQ(loc.ToUtf8Path(), "/a/b/c.xml");
  GS::UniString name;
  EXPECT_EQ(loc.GetLastLocalName(&name), NoError);
  EXPECT_EQ(name, GS::UniString("c.xml"));
  EXPECT_EQ(loc.GetParent().ToUtf8Path(), "/a/b");
  IO::Location root("/");
  // The root is its own parent, so a loop climbing with GetParent needs its own stop condition.
  EXPECT_EQ(root.GetParent().ToUtf8Path(), "/");
  EXPECT_EQ(root.DeleteLastLocalName(), IO::EmptyLocation);
  // Starts as "x" to show that a failing ToPath clears its output instead of leaving the old
  // value.
  GS::UniString path("x");
  EXPECT_EQ(IO::Location().ToPath(&path), IO::EmptyLocation);
  EXPECT_TRUE(path.IsEmpty());

  EXPECT_EQ(IO::JoinPath("/data", "a.txt"), "/data/a.txt");
  EXPECT_EQ(IO::JoinPath("/data/", "a.txt"), "/data/a.txt");
  // FolderOfPath keeps the closing slash, so folder plus name gives the path back; a bare name
  // yields an empty folder.
  EXPECT_EQ(IO::FolderOfPath("/data/a.txt"), "/data/");
  EXPECT_EQ(IO::NameOfPath("/data/a.txt"), "a.txt");
  EXPECT_EQ(IO::FolderOfPath("a.txt"), "");
}

TEST_F(FileLibrary, WriteReadAndModificationTime) {
  IO::Location loc(SpSystem::GetRoot() + "notes.txt");
  IO::File file(loc);
  EXPECT_EQ(file.GetStatus(), IO::FileNotFound);
  IO::GSTime t = 0;
  EXPECT_EQ(file.GetModificationTime(&t), IO::FileNotFound);

  // The length is passed because the constructor without it would stop at the embedded zero. It
  // counts 6 + 2 + 1 + 6 + 1 = 16 bytes, and all of them must survive unconverted.
  const std::string bytes("line 1\r\n\0binary\xFF", 16);
  ASSERT_EQ(file.WriteAll(bytes), NoError);
  std::string back;
  ASSERT_EQ(file.ReadAll(&back), NoError);
  EXPECT_EQ(back, bytes);
  // Shorter than the 16 bytes already there, so any leftover tail would show up in the comparison.
  ASSERT_EQ(file.WriteAll("short"), NoError);
  ASSERT_EQ(file.ReadAll(&back), NoError);
  EXPECT_EQ(back, "short") << "a rewrite replaces the whole file";

  ASSERT_EQ(file.SetModificationTime(1700000000), NoError);
  ASSERT_EQ(file.GetModificationTime(&t), NoError);
  EXPECT_EQ(t, 1700000000);

  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(SpSystem::GetRoot())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1) << "no temporary file is left beside the target";
}

TEST_F(FileLibrary, WriteOverAFolderFailsAndLeavesNothing) {
  IO::Location folder(SpSystem::GetRoot() + "sub");
  ASSERT_EQ(IO::Folder(folder).Create(), NoError);
  EXPECT_EQ(IO::File(folder).WriteAll("x"), IO::WrongKind);
  EXPECT_EQ(IO::File(folder).GetStatus(), IO::WrongKind);
  // A missing parent folder is an error of its own kind: WriteAll does not create it.
  EXPECT_EQ(IO::File(IO::Location(SpSystem::GetRoot() + "missing/x.txt")).WriteAll("x"), IO::AccessDenied);
  EXPECT_TRUE(std::filesystem::is_empty(SpSystem::GetRoot() + "sub"));
}

TEST_F(FileLibrary, FolderListsEntriesInNameOrder) {
  const std::string root = SpSystem::GetRoot();
  IO::Location folder(root + "list");
  ASSERT_EQ(IO::Folder(folder).Create(), NoError);
  // AppendToLocal changes the location it is called on, so each pass appends to a temporary copy
  // and folder keeps its path.
  for (const char* name : {"b.xml", "A.XML", "c.txt"}) IO::File(IO::Location(folder).AppendToLocal(std::string(name))).WriteAll("x");
  // A folder with a file-like suffix: isFolder has to come from the entry on disk, not from its
  // name.
  ASSERT_EQ(IO::Folder(IO::Location(root + "list/sub.xml")).Create(), NoError);

  std::vector<std::string> names;
  std::vector<bool> folders;
  ASSERT_EQ(IO::Folder(folder).Enumerate([&](const IO::Folder::Entry& e) {
    names.push_back(e.name.ToUtf8());
    folders.push_back(e.isFolder);
    EXPECT_EQ(e.location.ToUtf8Path(), root + "list/" + e.name.ToUtf8());
    return true;
  }), NoError);
  EXPECT_EQ(names, (std::vector<std::string>{"A.XML", "b.xml", "c.txt", "sub.xml"}));
  EXPECT_EQ(folders, (std::vector<bool>{false, false, false, true}));

  int visited = 0;
  // Returns true for the first entry and false for the second, so two of the four entries are
  // visited.
  IO::Folder(folder).Enumerate([&](const IO::Folder::Entry&) { return ++visited < 2; });
  EXPECT_EQ(visited, 2) << "the visitor stops the listing";
  EXPECT_EQ(IO::Folder(IO::Location(root + "none")).Enumerate([](const IO::Folder::Entry&) { return true; }),
            IO::FileNotFound);
}

TEST_F(FileLibrary, CopyRenameDelete) {
  const std::string root = SpSystem::GetRoot();
  IO::Location a(root + "a.txt"), b(root + "b.txt"), c(root + "c.txt");
  ASSERT_EQ(IO::File(a).WriteAll("data"), NoError);
  ASSERT_EQ(IO::FileSystem::Copy(a, b), NoError);
  ASSERT_EQ(IO::FileSystem::Rename(b, c), NoError);
  EXPECT_FALSE(IO::FileSystem::Exists(b));
  std::string back;
  ASSERT_EQ(IO::File(c).ReadAll(&back), NoError);
  EXPECT_EQ(back, "data");
  EXPECT_EQ(IO::FileSystem::Delete(c), NoError);
  // Deleting twice is reported, not ignored, and the vanished file then serves as the missing
  // source for Copy.
  EXPECT_EQ(IO::FileSystem::Delete(c), IO::FileNotFound);
  EXPECT_EQ(IO::FileSystem::Copy(c, b), IO::FileNotFound);
}

}  // namespace
