// Materials from SparvikBlocks.xml: the installed file, user copies, scripts and settings.
#include <fstream>

#include "CoreFixture.hpp"
#include "Core/BlocksXml.hpp"
#include "KlLua/LuaHandler.hpp"

namespace {

// Writes small materials files, loads them and checks what the lookups, the popup list, Lua, the
// settings and the log then give. UserBlocks puts a file where Load finds it before the installed
// one; a test that does not call it reads the installed file. Load(true) comes next, and the
// results are read back through Blocks() and LogText(). Both keep their state between loads within
// a test, so a test that loads again closes the log or resets the blocks where it needs a fresh
// start.
struct Materials : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
  }
  // A materials file of the user's own, found before the installed one.
  void UserBlocks(const std::string& body) {
    // The stream is a temporary, so the file is written and closed when this statement ends,
    // before a Load can read it. A second call replaces the earlier content.
    std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName)) << "<sparvik>" << body << "</sparvik>";
  }
};

TEST_F(Materials, TheInstalledFileHasEveryKindAndShape) {
  Blocks().Load(true);
  EXPECT_EQ(LogText(), "") << "the installed file loads cleanly";
  ASSERT_EQ(Blocks().Materials().size(), 30u) << "the six window and door trims and two mineral wools among them";
  EXPECT_EQ(Blocks().ListMaterials().size(), 27u) << "the internal spacer and the insulation are not listed";
  // Sizes are in metres, so the 45x145 timber is 0.045 by 0.145. The first two rows differ just in
  // letter case and expect the same material, since ids are matched without regard to case. The
  // S48 row has a fixed length of 4.8 and a maximum of 0.
  const struct {
    const char* id;
    int kind, shape;
    double thickness, height, maxLength, fixedLength, factor;
  } cases[] = {
      {"C24-45x145", 1, 1, 0.045, 0.145, 6.0, 0, 1.0},     {"c24-45X145", 1, 1, 0.045, 0.145, 6.0, 0, 1.0},
      {"OSB3-12", 1, 2, 0.012, 1.2, 0, 0, 0},               {"Log-200", 1, 3, 0.2, 0.2, 8.0, 0, 0},
      {"LogColumn-200", 2, 3, 0.2, 0.2, 4.0, 0, 0},         {"TG-21x120", 0, 1, 0.021, 0.12, 5.1, 0, 0},
      {"C24-45x95-S48", 1, 1, 0.045, 0.095, 0, 4.8, 0},     {"GL30c-90x270", 1, 1, 0.09, 0.27, 12.0, 0, 1.0},
      {"GL24h-45x195", 1, 1, 0.045, 0.195, 13.5, 0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CFrameMaterialRef m = Blocks().FindMaterial(c.id);
    // The null check must stay an ASSERT, because the checks after it dereference the material.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, c.kind);
    EXPECT_EQ(m->shape, c.shape);
    EXPECT_DOUBLE_EQ(m->thickness, c.thickness);
    EXPECT_DOUBLE_EQ(m->height, c.height);
    EXPECT_DOUBLE_EQ(m->maxLength, c.maxLength);
    EXPECT_DOUBLE_EQ(m->fixedLength, c.fixedLength);
    EXPECT_DOUBLE_EQ(m->volumeFactor, c.factor);
  }
  EXPECT_EQ(Blocks().FindMaterial("Log-200")->overlap, 0.03);
  EXPECT_EQ(Blocks().FindMaterial("C24-45x95")->name, "C24 45x95");
  ASSERT_NE(Blocks().Observer(), nullptr);
  // The signature "si>i" passes a string and an integer and takes one integer back. The answer
  // starts at -1, so a 0 afterwards must have come from the script.
  char error[512] = "";
  Int32 answer = -1;
  ASSERT_TRUE(
      Blocks().Observer()->CallFunction(true, nullptr, error, sizeof error, "OnPostClean", "si>i", "@1", 2, &answer))
      << error;
  EXPECT_EQ(answer, 0) << "the observer answers 0";
}

TEST_F(Materials, DuplicatesListFlagAndPopup) {
  UserBlocks(
      "<materials><material id=\"A1\" name=\"First\" shape=\"rect\" thickness=\"0.1\" height=\"0.2\"/>"
      "<material id=\"a1\" shape=\"rect\" thickness=\"0.3\" height=\"0.4\"/>"
      "<material id=\"hidden\" shape=\"rect\" thickness=\"0.1\" height=\"0.1\" tolist=\"0\"/>"
      "<material id=\"B\" name=\"b\" shape=\"round\" thickness=\"0.1\" height=\"0.1\" type=\"plank\"/></materials>");
  Blocks().Load(true);
  const std::string path = GetUserSettingsPath(Settings().Block(), kBlocksFileName);
  // The whole log is compared, so the hidden and the plank material must load without a message.
  // The id is quoted as the second definition spells it.
  EXPECT_EQ(LogText(), path + ": Material id=\"a1\" defined more than once.\n");
  EXPECT_EQ(Blocks().FindMaterial("a1")->name, "First") << "the first one wins";
  EXPECT_NE(Blocks().FindMaterial("hidden"), nullptr);
  EXPECT_EQ(Blocks().FindMaterial("B")->kind, 0);
  int selected = -1;
  // The id is added in brackets when the name differs from it. "a1" has no name and B's name
  // differs from its id just in case, so both show the id alone. The duplicate keeps its entry,
  // the hidden material has none, and "b" selects B at index 2, counted from 0.
  EXPECT_EQ(Blocks().MaterialPopupItems("b", &selected), (std::vector<std::string>{"First (A1)", "a1", "B"}));
  EXPECT_EQ(selected, 2);
  Blocks().MaterialPopupItems("none", &selected);
  // An unknown id falls back to the first item; the variable still held 2 from the call before.
  EXPECT_EQ(selected, 0);

  CLuaHandler lua;
  ASSERT_TRUE(lua.CreateState());
  Blocks().PushMaterialsToLua(lua, true);
  char error[256] = "";
  // The script copies the two fields into globals because GetGlobalNumber reads a global by its
  // name.
  ASSERT_TRUE(lua.LoadString(false, "t", "h = gtblFrameMat.hidden.index; t = gtblFrameMat.A1.thickness", error,
                             sizeof error, true))
      << error;
  double value = 0;
  EXPECT_TRUE(lua.GetGlobalNumber("h", value));
  // The index counts from 1 and includes the duplicate: A1 is 1, a1 is 2 and hidden is 3.
  EXPECT_EQ(value, 3.0) << "every material, listed or not, with its place in the file";
  EXPECT_TRUE(lua.GetGlobalNumber("t", value));
  EXPECT_EQ(value, 0.1);
}

TEST_F(Materials, BadDefinitionsAreLoggedAndEarlierMaterialsStay) {
  UserBlocks("<materials><material id=\"ok\" shape=\"rect\" thickness=\"0.1\" height=\"0.2\"/>"
             "<material id=\"bad\" shape=\"rect\" thickness=\"0.1\"/></materials>");
  Blocks().Load(true);
  const std::string path = GetUserSettingsPath(Settings().Block(), kBlocksFileName);
  // Searching backwards from position 0 and expecting 0 is a test of the beginning, so text after
  // the quoted part does not matter.
  EXPECT_EQ(LogText().rfind("Bad definition in xml-file " + path + ":\nXML-Attribute height missing.", 0), 0u)
      << LogText();
  EXPECT_EQ(Blocks().Materials().size(), 1u) << "those read so far stay";

  // The next message is again looked for at the very start of the log, so the first one must be
  // gone.
  kl::CAcadLogWnd::CloseLog();
  // The text stops inside a tag, so parsing itself fails, unlike the missing attribute above,
  // which is found in well-formed XML.
  UserBlocks("<materials><material id=\"x\"");
  Blocks().Load(true);
  EXPECT_EQ(LogText().rfind("Reading xml-file " + path + " failed", 0), 0u) << LogText();
  EXPECT_EQ(Blocks().Materials().size(), 1u) << "a failed load keeps the previous materials";

  ResetBlocksForTest();
  UserBlocks("<materials/>");
  Blocks().Load(true);
  int selected = 0;
  // An empty list gives one placeholder item instead of none, and a null id is accepted.
  EXPECT_EQ(Blocks().MaterialPopupItems(nullptr, &selected), (std::vector<std::string>{"SparvikBlocks.xml missing"}));
}

TEST_F(Materials, ABrokenObserverIsLoggedWithItsSource) {
  // The open parenthesis is a Lua syntax error, so the script fails while loading, before any
  // call.
  UserBlocks("<observer>function OnPostClean(ref, reason) return ( end</observer>");
  Blocks().Load(true);
  EXPECT_EQ(Blocks().Observer(), nullptr);
  EXPECT_NE(LogText().find("Bad definition in xml-file"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("SparvikBlocks.xml/observer"), std::string::npos) << LogText();
}

TEST_F(Materials, SettingsOfTheMaterialOrTheFile) {
  UserBlocks(
      "<materials><material id=\"own\" shape=\"rect\" thickness=\"0.1\" height=\"0.2\">"
      "<settings><plankdefaults plankminlen=\"0.6\"/></settings></material>"
      "<material id=\"plain\" shape=\"rect\" thickness=\"0.1\" height=\"0.2\"/></materials>"
      "<settings><plankdefaults plankminlen=\"0.3\"/></settings>");
  Blocks().Load(true);
  int source = -1;
  // The source tells where the setting was found: 2 in the material, 1 in the file's common
  // settings, 0 nowhere. The material's own value, 0.6, goes before the file's 0.3.
  EXPECT_STREQ(Blocks().GetSetting("plankdefaults", false, "own", &source).GetAttr("plankminlen"), "0.6");
  EXPECT_EQ(source, 2);
  EXPECT_STREQ(Blocks().GetSetting("plankdefaults", false, "plain", &source).GetAttr("plankminlen"), "0.3");
  EXPECT_EQ(source, 1);
  EXPECT_STREQ(Blocks().GetSetting("plankdefaults", false, nullptr, &source).GetAttr("plankminlen"), "0.3");
  // With false as the second argument a missing setting comes back as an empty item; with true the
  // same lookup throws.
  EXPECT_TRUE(Blocks().GetSetting("cnclimits", false, "own", &source).IsEmpty());
  EXPECT_EQ(source, 0);
  EXPECT_THROW(Blocks().GetSetting("cnclimits", true, nullptr, &source), std::runtime_error);
}

}  // namespace
