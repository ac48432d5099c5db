// Data files with change overlays: loading, merging, the change check and the readers.
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <fstream>

#include "CoreFixture.hpp"
#include "Core/LogSink.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "SpSystem/Language.hpp"

namespace {

// Loads a data file together with the user's change file, compares the merged tree with the
// expected XML, and tries the helpers that read attributes, texts and settings from such a tree.
// Tests write data.xml and, where needed, dataChanges.xml first and then call Load, because the
// merge happens during loading. Problems come back in two ways: as Load's result with an error
// text, and as lines in the notices log, which CloseLog empties between checks. The language
// record must be initialised again after each change of the host's language.
struct XmlBase : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    dataPath = Test().Root() + "data.xml";
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // Load that follows. Binary mode keeps the line breaks as written.
  void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // The user's change file of data.xml, in special folder 5.
  std::string ChangePath() { return GetUserSettingsPath(Settings().Block(), "dataChanges.xml"); }
  // ToText hands over a buffer that the caller has to release with free; a null result becomes an
  // empty string.
  static std::string Text(const XMLItem& node) {
    char* text = XMLItem::ToText(node, false);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
  }
  std::string dataPath;
};

// The base document of the merge cases: two materials told apart by id, and two settings told
// apart by tag name.
constexpr const char* kData =
    "<sparvik><materials><material id=\"x\"/><material id=\"y\"/></materials>"
    "<settings><a v=\"1\"/><b v=\"2\"/></settings></sparvik>";

TEST_F(XmlBase, MergeOperations) {
  // Each result is the merged form of one container, and its opening tag also tells the test which
  // container to fetch. Added nodes keep their merge attributes in the tree, while a container
  // merged child by child does not take them over.
  const struct {
    const char* name;
    const char* changes;
    const char* result;
    const char* log;
  } cases[] = {
      {"addpost appends", "<sparvik><materials><material id=\"z\" merge=\"addpost\"/></materials></sparvik>",
       "<materials><material id=\"x\"/><material id=\"y\"/><material id=\"z\" merge=\"addpost\"/></materials>", ""},
      {"addpre before the filtered one",
       "<sparvik><materials><material id=\"z\" merge=\"addpre\" mergepath=\"[@id='y']\"/></materials></sparvik>",
       "<materials><material id=\"x\"/><material id=\"z\" merge=\"addpre\" mergepath=\"[@id=&apos;y&apos;]\"/>"
       "<material id=\"y\"/></materials>",
       ""},
      {"replace children one by one",
       "<sparvik><settings merge=\"replace\" mergechildren=\"1\"><b v=\"20\"/><c v=\"3\"/></settings></sparvik>",
       "<settings><c v=\"3\"/><a v=\"1\"/><b v=\"20\"/></settings>", ""},
      {"remove the filtered one",
       "<sparvik><materials><material merge=\"remove\" mergepath=\"[@id='y']\"/></materials></sparvik>",
       "<materials><material id=\"x\"/></materials>", ""},
      {"an invalid value adds before",
       "<sparvik><materials><material id=\"z\" merge=\"append\"/></materials></sparvik>",
       "<materials><material id=\"z\" merge=\"append\"/><material id=\"x\"/><material id=\"y\"/></materials>",
       "Invalid merge=\"append\" definition - using default addpre\n"},
      {"a missing target is skipped",
       "<sparvik><materials><material merge=\"remove\" mergepath=\"[@id='q']\"/>"
       "<material id=\"z\" merge=\"addpost\"/></materials></sparvik>",
       "<materials><material id=\"x\"/><material id=\"y\"/><material id=\"z\" merge=\"addpost\"/></materials>",
       "XML merge operation target not found - merge skipped: materials/material[@id='q']\n"},
      {"a path from the root",
       "<sparvik><other><material merge=\"remove\" mergepath=\"/materials/material[@id='x']\"/></other></sparvik>",
       "<materials><material id=\"y\"/></materials>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the log, so that c.log is compared with the lines of this case alone.
    kl::CAcadLogWnd::CloseLog();
    Write(dataPath, kData);
    Write(ChangePath(), c.changes);
    CFrameXmlBase file(Settings().Services());
    std::string error;
    ASSERT_EQ(file.Load(dataPath, error), CFrameXmlBase::kLoaded) << error;
    const std::string whole = Text(file.Root());
    const std::string result = c.result;
    // Takes the container's name out of the expected text: in "<materials><material..." the first
    // ">" is at 10, so nine characters from 1 give "materials". This needs an opening tag without
    // attributes.
    const XMLItem part = file.Root().GetChildByPath(result.substr(1, result.find('>') - 1).c_str());
    EXPECT_EQ(Text(part), c.result) << whole;
    EXPECT_EQ(LogText(), c.log);
  }
}

TEST_F(XmlBase, ChangeFileNames) {
  // "Changes" goes before the last extension, or at the end if there is none, and the folder is
  // dropped. Thus "a.b.xml" keeps its inner dot.
  EXPECT_EQ(ChangeFileName("/data/SparvikBlocks.xml"), "SparvikBlocksChanges.xml");
  EXPECT_EQ(ChangeFileName("/data/catalogue"), "catalogueChanges");
  EXPECT_EQ(ChangeFileName("a.b.xml"), "a.bChanges.xml");
}

TEST_F(XmlBase, UnreadableMalformedAndIgnoredChanges) {
  CFrameXmlBase file(Settings().Services());
  std::string error;
  EXPECT_EQ(file.Load(Test().Root() + "none.xml", error), CFrameXmlBase::kUnreadable);
  EXPECT_EQ(error, "Error opening file " + Test().Root() + "none.xml for reading.");
  EXPECT_FALSE(file.Root().GetChildByPath("dummy_empty").IsEmpty()) << "the dummy document stands in";

  Write(dataPath, "<sparvik><materials>\n</sparvik>");
  EXPECT_EQ(file.Load(dataPath, error), CFrameXmlBase::kMalformed);
  // rfind with position 0 tests for a prefix; what the parser says after the line number is left
  // open.
  EXPECT_EQ(error.rfind("Reading xml-file " + dataPath + " failed: Line 2", 0), 0u) << error;
  Write(dataPath, "<other/>");
  EXPECT_EQ(file.Load(dataPath, error), CFrameXmlBase::kMalformed) << "the root must be sparvik";

  Write(dataPath, kData);
  Write(ChangePath(), "<sparvik><materials><material id=\"z\" merge=\"addpost\"></sparvik>");
  // The result is kLoaded although the error text is filled: a bad change file is reported but
  // does not stop the data file from loading. Callers must judge by the result, not by an empty
  // error.
  EXPECT_EQ(file.Load(dataPath, error), CFrameXmlBase::kLoaded);
  EXPECT_NE(error.find("dataChanges.xml"), std::string::npos) << error;
  EXPECT_EQ(file.Root().GetChildByPath("materials").GetChildCount(), 2) << "a malformed change file is ignored";
  Write(ChangePath(), "<other><materials><material id=\"z\" merge=\"addpost\"/></materials></other>");
  EXPECT_EQ(file.Load(dataPath, error), CFrameXmlBase::kLoaded);
  EXPECT_EQ(file.Root().GetChildByPath("materials").GetChildCount(), 2) << "so is one of another root";
}

TEST_F(XmlBase, TheChangeCheckReadsTheFileAtMostOnceASecond) {
  Write(dataPath, kData);
  CFrameXmlBase file(Settings().Services());
  std::string error;
  ASSERT_EQ(file.Load(dataPath, error), CFrameXmlBase::kLoaded);
  struct stat st {};
  ASSERT_EQ(::stat(dataPath.c_str(), &st), 0);
  // Ten seconds ahead, so that the difference shows even in a time stamp of whole seconds.
  struct utimbuf later {st.st_atime, st.st_mtime + 10};
  ASSERT_EQ(::utime(dataPath.c_str(), &later), 0);
  EXPECT_FALSE(file.IsChangedOnDisk()) << "checked less than a second ago";
  // Exactly 1000 ms after loading is still too early, and 1001 ms is enough. The refused calls do
  // not restart the interval, or the last one, 1 ms after its predecessor, would be refused as
  // well.
  Host().GetClock().Advance(1000);
  EXPECT_FALSE(file.IsChangedOnDisk());
  Host().GetClock().Advance(1);
  EXPECT_TRUE(file.IsChangedOnDisk());
}

TEST_F(XmlBase, ErrorsBelowARegisteredRootNameTheirFile) {
  Write(dataPath, kData);
  CFrameXmlBase file(Settings().Services());
  std::string error;
  ASSERT_EQ(file.Load(dataPath, error), CFrameXmlBase::kLoaded);
  const XMLItem materials = file.Root().GetChildByPath("materials");
  // The path is relative to a node inside the document, yet the report must still find the file
  // that the node's root was loaded from.
  EXPECT_TRUE(CFrameXmlBase::GetTagSafe(file.Services(), materials, "material[@id='q']").IsEmpty());
  EXPECT_NE(LogText().find("Path material[@id='q'] is missing."), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("Related file: " + dataPath), std::string::npos) << LogText();
  // Silences the report only; the missing path still gives an empty item.
  file.suppressReports = 1;
  kl::CAcadLogWnd::CloseLog();
  EXPECT_TRUE(CFrameXmlBase::GetTagSafe(file.Services(), materials, "nothing").IsEmpty());
  EXPECT_EQ(LogText(), "");
}

TEST_F(XmlBase, AMissingPathBelowNoLoadedFileIsLoggedByTheServicesHandedIn) {
  // Services with a log sink of their own: the report reaches them, not the settings'.
  const CFrameServices& s = Settings().Services();
  // Shares all services of the settings except the log, so the two line counts show which sink got
  // the report.
  CFrameLogSink log(s.Texts());
  const CFrameServices own(s.Config(), s.Texts(), log, s.Notifications(), s.Kinds());
  const UInt32 settingsLines = s.Log().LineCount();
  // Parsed from a string, so no loaded file is registered for this root and the services passed in
  // are the ones left to report to.
  const XMLItem loose = XMLItem::Parse("<sparvik><materials/></sparvik>", "sparvik");
  EXPECT_TRUE(CFrameXmlBase::GetTagSafe(own, loose, "materials/material").IsEmpty());
  EXPECT_NE(LogText().find("Path materials/material is missing."), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("CFrameXmlBase::GetTagSafe"), std::string::npos) << LogText();
  EXPECT_GT(log.LineCount(), 0u);
  EXPECT_EQ(s.Log().LineCount(), settingsLines);
}

TEST_F(XmlBase, Readers) {
  XMLItem root = XMLItem::Parse(
      "<sparvik><m name=\"Stud\" name_swe=\"Regel\"/>"
      "<settings><misc><manufacturer name=\"KEVRA\"/><x depth=\"0.25\" empty=\"\"/></misc></settings>"
      "<t><text>one\\ntwo</text><text lang=\"fin\">yksi</text></t></sparvik>",
      "sparvik");
  const XMLItem m = root.GetChildByPath("m");
  // There is no attribute for the current language yet, so the plain "name" is used; after the
  // switch to Swedish "name_swe" comes first.
  EXPECT_STREQ(GetXmlAttrLang(m, "name"), "Stud");
  SpSystem::SetHostLanguage("swe");
  EnvOwn().InitLanguageRecord();
  EXPECT_STREQ(GetXmlAttrLang(m, "name"), "Regel");
  EXPECT_STREQ(GetXmlAttrLangOrEmpty(m, "id"), "");
  std::string text;
  EXPECT_FALSE(GetXmlTextLang(root, text, "t", false).IsEmpty());
  // The XML holds a backslash and an "n", which the reader turns into a real line break.
  EXPECT_EQ(text, "one\ntwo") << "the first text is the fallback";
  SpSystem::SetHostLanguage("fin");
  EnvOwn().InitLanguageRecord();
  GetXmlTextLang(root, text, "t", true);
  EXPECT_EQ(text, "yksi");
  // With true as the last argument a missing path is an error and throws.
  EXPECT_THROW(GetXmlTextLang(root, text, "none", true), std::runtime_error);

  EXPECT_TRUE(IsKevraManufacturer(root));
  EXPECT_EQ(GetMiscSettingNum(root, "x", "depth", 1.0), 0.25);
  // An attribute that is present but empty counts as missing and gives the default, as does a
  // missing tag below.
  EXPECT_EQ(GetMiscSettingNum(root, "x", "empty", 1.0), 1.0);
  EXPECT_EQ(GetMiscSetting(root, "y", "depth", "d"), "d");
  // The document has no print settings, so this layout name is the built-in default.
  EXPECT_STREQ(GetPrintSettings(root).GetAttr("layoutname"), "Elem drawing <elemid>");

  XMLItem node = XMLItem::CreateRoot("n");
  // Numbers are written in their short form, without trailing zeros: 10.0 becomes "10". The first
  // pair is spelled out because the type of the list is deduced from it.
  for (auto [value, expected] : {std::pair{0.1, "0.1"}, {10.0, "10"}, {2.5, "2.5"}, {-3.0, "-3"}}) {
    SetXmlAttrNum(node, "v", value);
    EXPECT_STREQ(node.GetAttr("v"), expected);
  }
}

}  // namespace
