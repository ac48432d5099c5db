// Folders, files, attributes, resource strings and GUID sets on a fresh stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "IO/File.hpp"
#include "IO/Folder.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/HostFiles.hpp"
#include "KlHost/ResStrings.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/Folders.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Fixture for the file and attribute tests. Touch appends the name straight to the root, which
// therefore has to end in a separator. The temporary stream closes at the end of its statement, so
// the file is complete before its path is returned.
struct Files : SpTest::HostFixture {
  std::string Touch(const std::string& name) {
    std::string path = Test().Root() + name;
    std::ofstream(path) << "x";
    return path;
  }
};

TEST_F(Files, AddOnAndSpecialFolders) {
  char buffer[1024];
  const std::string module = SpSystem::GetAddOnModulePath();
  // With true the result is the path of the module itself, with false the folder it lies in.
  EXPECT_EQ(kl::GetAddOnFolder(buffer, sizeof buffer, true), std::string(module));
  kl::GetAddOnFolder(buffer, sizeof buffer, false);
  EXPECT_EQ(std::string(buffer), SpSystem::GetAddOnFolder());
  EXPECT_EQ(std::string(kl::GetAddOnFolder(buffer, 5, true)), "") << "a path that does not fit is not cut";

  ASSERT_EQ(kl::GetSpecialFolder(5, buffer, sizeof buffer), NoError);
  const std::string userData = buffer;
  EXPECT_EQ(userData, SpSystem::GetUserDataFolder());
  EXPECT_EQ(userData.back(), '/');
  // Room for the folder but not for its separator: an error, never the bare path.
  EXPECT_EQ(kl::GetSpecialFolder(5, buffer, userData.size()), APIERR_BADPARS);
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(kl::GetSpecialFolder(-1, buffer, sizeof buffer), NoError);

  EXPECT_EQ(std::string(kl::UserDataFilePath(buffer, sizeof buffer, "SparvikMain.cfg")), userData + "SparvikMain.cfg");
  // The folder fits but the 15 characters of the name do not. The result is null and the buffer is
  // emptied, so no half path is left to be used by mistake.
  EXPECT_EQ(kl::UserDataFilePath(buffer, userData.size() + 3, "SparvikMain.cfg"), nullptr);
  EXPECT_STREQ(buffer, "");
}

TEST_F(Files, ProjectPathModTimeAndFolders) {
  char buffer[1024];
  EXPECT_FALSE(kl::GetProjectFilePath(buffer, sizeof buffer)) << "an untitled project has no file";
  const std::string project = Test().Root() + "house.spp";
  ASSERT_EQ(Host().SaveProject(project), NoError);
  ASSERT_TRUE(kl::GetProjectFilePath(buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), project);
  EXPECT_FALSE(kl::GetProjectFilePath(buffer, 8));
  EXPECT_STREQ(buffer, "");

  const std::string file = Touch("stamp.txt");
  // The time is set by hand so that the next check can be exact and does not depend on the clock.
  ASSERT_EQ(IO::File(IO::Location(file)).SetModificationTime(1700000000), NoError);
  EXPECT_EQ(kl::GetFileModTime(file.c_str()), 1700000000);
  // A missing file gives 0, so callers can tell it from a real time without a separate check.
  EXPECT_EQ(kl::GetFileModTime((file + "x").c_str()), 0);

  // The root is the edge case of dropping a trailing separator: without its only character the
  // path would be empty.
  EXPECT_TRUE(kl::FolderExists("/"));
  EXPECT_TRUE(kl::FolderExists(Test().Root().c_str())) << "a trailing separator is dropped";
  EXPECT_FALSE(kl::FolderExists(file.c_str()));
  EXPECT_FALSE(kl::FolderExists((Test().Root() + "nothing/").c_str()));
}

TEST_F(Files, FolderScanIgnoresCaseAndSubFolders) {
  const std::string dir = Test().Root() + "scan";
  // A folder whose name fits the pattern must not be listed. It is created before the Touch calls
  // because an output stream makes no folders, and they need scan/ to exist.
  ASSERT_EQ(IO::Folder(IO::Location(dir + "/sub.xml")).Create(), NoError);
  for (const char* name : {"a.XML", "b.xml", "c.txt", "d.xmlx"}) Touch(std::string("scan/") + name);

  kl::CAcadFolderList list;
  EXPECT_FALSE(list.Next()) << "nothing before a scan";
  EXPECT_STREQ(list.Current(), "");
  // The pattern must match the whole name, so d.xmlx is left out. A scan that finds something
  // already stands on the first match; Next moves on to the second.
  ASSERT_TRUE(list.Scan(dir.c_str(), "*.XML"));
  EXPECT_EQ(list.Folder(), dir + "/");
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_STREQ(list.Current(), "a.XML");
  char path[512];
  EXPECT_EQ(std::string(list.CurrentPath(path, sizeof path)), dir + "/a.XML");
  ASSERT_TRUE(list.Next());
  EXPECT_STREQ(list.Current(), "b.xml");
  // Moving past the end fails and leaves the last match current, so a loop has to go by the result
  // of Next, not by Current.
  EXPECT_FALSE(list.Next());
  EXPECT_STREQ(list.Current(), "b.xml");

  // A scan without matches also clears what the earlier scan had left as current.
  EXPECT_FALSE(list.Scan(dir.c_str(), "*.lua"));
  EXPECT_STREQ(list.Current(), "");
  EXPECT_FALSE(list.Scan(std::string(300, 'f').c_str(), "*")) << "an over-long folder is not cut";
}

TEST_F(Files, AttributesByNameAndPattern) {
  HostAttributeRecord r{};
  ASSERT_TRUE(kl::FindAttrByName(HostAttrType::Layer, "TIMBER", r));
  EXPECT_EQ(r.header.index, 3);
  // Patterns ignore case just as plain names do, and when several layers could match, the lowest
  // index wins.
  ASSERT_TRUE(kl::FindAttrByName(HostAttrType::Layer, "a*", r));
  EXPECT_STREQ(r.header.name, "Archicad Layer") << "first in index order";
  ASSERT_TRUE(kl::FindAttrByName(HostAttrType::Layer, "?NNOT*", r));
  EXPECT_EQ(r.header.index, 4);
  EXPECT_FALSE(kl::FindAttrByName(HostAttrType::Layer, "Roof", r));
  EXPECT_EQ(kl::AttrIndexByName(HostAttrType::BuildingMaterial, "Concrete - Cast"), 2);
  // 0 stands for "no such attribute".
  EXPECT_EQ(kl::AttrIndexByName(HostAttrType::BuildingMaterial, "Steel"), 0);
  EXPECT_TRUE(kl::AttributeExists(HostAttrType::Layer, 5));
  EXPECT_FALSE(kl::AttributeExists(HostAttrType::Layer, 6));

  char name[8];
  EXPECT_EQ(kl::GetAttrName(HostAttrType::Layer, 2, name, sizeof name), NoError);
  // Names are cut to fit, unlike paths: 7 characters and the terminator fill the 8 bytes, and the
  // call still succeeds.
  EXPECT_STREQ(name, "Structu");
  EXPECT_EQ(kl::GetAttrName(HostAttrType::Layer, 99, name, sizeof name), APIERR_BADINDEX);

  GSErrCode err = NoError;
  EXPECT_TRUE(kl::GetLayerByName("Drawings", r, &err));
  EXPECT_EQ(r.header.index, 5);
  EXPECT_FALSE(kl::GetLayerByName("Nope", r, &err));
  EXPECT_EQ(err, APIERR_BADNAME);
}

TEST_F(Files, GetOrCreateLayerCreatesOnce) {
  Int32 index = 0;
  EXPECT_EQ(kl::GetOrCreateLayer("Structure", index), NoError);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(kl::GetOrCreateLayer("Planks", index), NoError);
  EXPECT_EQ(index, 6);
  EXPECT_EQ(kl::GetOrCreateLayer("Planks", index), NoError);
  EXPECT_EQ(index, 6);
  // Five layers at the start and one added: the second call for "Planks" found the first one's
  // layer.
  EXPECT_EQ(Host().Db().Attributes(HostAttrType::Layer).size(), 6u);
  Host().FailFunction(HostAPI::Slot::HostAttributeCreate, APIERR_NOTMINE);
  EXPECT_EQ(kl::GetOrCreateLayer("Other", index), APIERR_NOTMINE);
  // A failed create resets the index to 0, so the 6 from the call before cannot pass for the new
  // layer.
  EXPECT_EQ(index, 0);
}

TEST_F(Files, CompositeSkins) {
  // The skin functions need both halves: the attribute for the number of skins and the definition
  // for the skins themselves.
  kl::CompositeWithDef c{};
  c.attr.header.typeID = HostAttrType::Composite;
  c.attr.header.index = 1;
  ASSERT_EQ(HostAttributeGet(&c.attr), NoError);
  ASSERT_EQ(HostAttributeGetDefinition(HostAttrType::Composite, 1, &c.def), NoError);
  ASSERT_EQ(c.attr.composite.nSkins, 3);
  EXPECT_DOUBLE_EQ(kl::GetCompSkin(c, 1)->thickness, 0.15);
  EXPECT_EQ(kl::GetCompSkinFill(c, 0), 1);      // Board - Gypsum
  EXPECT_EQ(kl::GetCompSkinMaterial(c, 1), 1);  // Timber - Structural
  // Three skins give the valid indexes 0 to 2.
  EXPECT_THROW(kl::GetCompSkin(c, 3), std::out_of_range);
  EXPECT_THROW(kl::GetCompSkinFill(c, -1), std::out_of_range);
  Host().FailFunction(HostAPI::Slot::HostAttributeGet, APIERR_GENERAL);
  // The composite is unchanged and gave 1 before, so the fill is asked from the host at each call,
  // and a failed query gives 0.
  EXPECT_EQ(kl::GetCompSkinFill(c, 0), 0);
  // A count that promises more skins than the handle holds is not read past its end.
  c.attr.composite.nSkins = 5;
  // Index 4 is below the claimed count of 5, so only a check against the size of the handle can
  // stop it.
  EXPECT_THROW(kl::GetCompSkin(c, 4), std::out_of_range);
  // With the handle gone even index 0 has to throw, although the count still says 5.
  BMKillHandle(&c.def.skins);
  EXPECT_THROW(kl::GetCompSkin(c, 0), std::out_of_range);
}

TEST_F(Files, ResourceStrings) {
  // Replaces the host's string lookup: just string 1 of list 31200 exists, and any other request
  // fails.
  Host().GetServices().loadString = [](Int32 list, Int32 index, std::string& text) {
    if (list != 31200 || index != 1) return false;
    text = "Planks: %d";
    return true;
  };
  char buffer[64];
  EXPECT_EQ(kl::LoadResString(buffer, sizeof buffer, 31200, 1), buffer);
  EXPECT_STREQ(buffer, "Planks: %d");
  // A string too long for the buffer is cut, not refused: 5 characters and the terminator.
  EXPECT_EQ(kl::LoadResString(buffer, 6, 31200, 1), buffer);
  EXPECT_STREQ(buffer, "Plank");
  EXPECT_EQ(kl::LoadResString(buffer, sizeof buffer, 31200, 7), nullptr);
  EXPECT_STREQ(buffer, "");
  // The loaded string serves as the format, so 12 takes the place of %d.
  kl::LoadResStringF(buffer, sizeof buffer, 31200, 1, 12);
  EXPECT_STREQ(buffer, "Planks: 12");
  kl::LoadResStringF(buffer, sizeof buffer, 31200, 7);
  // A missing string yields a visible placeholder naming list and index, where LoadResString gives
  // null.
  EXPECT_STREQ(buffer, "string #31200/7 not found");
  Host().FailFunction(HostAPI::Slot::HostResourceModule, APIERR_GENERAL);
  EXPECT_EQ(kl::LoadResString(buffer, sizeof buffer, 31200, 1), nullptr);
}

TEST_F(Files, ConversionsAndGuidSets) {
  char buffer[4];
  // Each character becomes one byte here, and 4 bytes hold three of them and the terminator.
  EXPECT_STREQ(kl::UniToAnsi(buffer, u"K\u00e4yt", sizeof buffer), "K\xE4y");
  char text[16] = "K\xE4yt\xF6";
  // The two accented letters grow to two bytes each, so the text goes from 5 to 7 bytes in place
  // and the array needs room to spare.
  kl::ConvertTextToUtf8(text, sizeof text, false);
  EXPECT_STREQ(text, "K\xC3\xA4yt\xC3\xB6");
  // With true the text stays as it is; converting it again would encode each byte of the accented
  // letters a second time.
  kl::ConvertTextToUtf8(text, sizeof text, true);
  EXPECT_STREQ(text, "K\xC3\xA4yt\xC3\xB6");

  API_Guid a{}, b{};
  // The larger GUID goes in first, so the order checked below comes from the set and not from the
  // order of insertion.
  a.time_low = 2;
  b.time_low = 1;
  kl::GuidSet set, other;
  EXPECT_TRUE(kl::InsertGuid(set, a));
  EXPECT_FALSE(kl::InsertGuid(set, a));
  kl::InsertGuid(other, b);
  kl::InsertGuidSet(set, other);
  std::vector<API_Guid> out;
  kl::AppendGuidSet(set, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(GS::Guid(out[0]).Compare(GS::Guid(out[1])), -1);
  EXPECT_TRUE(kl::GuidSetErase(set, b));
  EXPECT_FALSE(kl::GuidSetContains(set, b));
}

}  // namespace
