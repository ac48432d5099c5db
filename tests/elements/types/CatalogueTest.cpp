// The element type catalogue: the installed file, lookups by id and by position,
// layer references, loading with its change check, and the refresh after new
// preferences. Fixture catalogues are written into the user settings folder, where
// they are found before the installed file.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Core/BlocksXml.hpp"
#include "Core/XmlBase.hpp"
#include "CoreFixture.hpp"
#include "ElemTypes/ElemOrder.hpp"
#include "ElemTypes/ElemSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Starts each test with an empty element type catalogue and the blocks loaded, and empties the
// catalogue again afterwards. A test usually writes its own catalogue with UserCatalogue, calls
// Load, and then looks types up by id or by position. The catalogue is reached through the global
// ElemTypes(), so whatever one test left in it would be seen by the next; hence the reset on both
// sides.
struct Catalogue : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    ResetElemTypesForTest();
    Blocks().Load(true);
  }
  void TearDown() override {
    // Reset comes before the base fixture's TearDown, the reverse of the order in SetUp.
    ResetElemTypesForTest();
    coretest::CoreFixture::TearDown();
  }
  // A catalogue of the user's own, found before the installed one.
  static std::string UserCataloguePath() { return GetUserSettingsPath(Settings().Block(), kElemTypesFileName); }
  // Takes only the children of "elemtypes" and adds the enclosing elements itself. An earlier file
  // is overwritten. The stream is a temporary, so the file is written and closed when the
  // statement ends. Nothing is loaded here: the test must call Load afterwards.
  static void UserCatalogue(const std::string& types) {
    std::ofstream(UserCataloguePath(), std::ios::binary)
        << "<sparvik><elem><elemtypes>" << types << "</elemtypes></elem></sparvik>";
  }
  // Without a line break find gives npos, and substr then returns the whole text, so one-line
  // messages pass through unchanged.
  static std::string FirstLine(const std::exception& e) {
    const std::string text = e.what();
    return text.substr(0, text.find('\n'));
  }
  // Returns the path as given, including a trailing slash, so callers can append a file name
  // directly. A folder that already exists is no error.
  static std::string MakeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
  }
  // A missing file gives an empty string, just as an empty one does. Tests that care about the
  // difference ask std::filesystem::exists instead.
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// 40 characters.
const std::string kLongId = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";

// The order matters, because tests address these types by position: Wall-A is 0, Frame-X 1, the
// long id 2, Broken 3, the type without id 4, then the quoted id 5, UsesQuote 6 and NoBoarding 7.
// Wall-A and Frame-X refer to each other, which shows that references are followed one level only.
// kLongId must be defined above, since it is joined in during initialization.
const std::string kFixture =
    "<elemtype id=\"Wall-A\" name=\"Wall A\"><layers>"
    "<layer ref=\"Frame-X\" type=\"core\"/><boarding ref=\"Frame-X\"/><Layer thickness=\"9\"/><note/>"
    "</layers></elemtype>"
    "<elemtype id=\"Frame-X\" tolist=\"0\"><layers>"
    "<boarding type=\"board\" thickness=\"0.012\"/><layer type=\"studs\" thickness=\"0.195\" ref=\"Wall-A\"/>"
    "<layer thickness=\"0.5\"/></layers></elemtype>"
    "<elemtype id=\"" + kLongId + "\"><layers/></elemtype>"
    "<elemtype id=\"Broken\"><layers><layer ref=\"Nowhere\"/></layers></elemtype>"
    "<elemtype name=\"Without id\"><layers/></elemtype>"
    "<other id=\"Other\"/>"
    "<elemtype id=\"Q&apos;uote]/x\"><layers><layer thickness=\"0.1\"/></layers></elemtype>"
    "<elemtype id=\"UsesQuote\"><layers><layer ref=\"Q&apos;uote]/x\"/></layers></elemtype>"
    "<elemtype id=\"NoBoarding\"><layers><boarding ref=\"Broken\"/></layers></elemtype>";

// Walks through the whole installed catalogue, so an entry added there is checked without changing
// this test. Only the list of offered types, the stamps and the settings further down are spelled
// out.
TEST_F(Catalogue, EveryInstalledTypeOpensWithItsMaterials) {
  ASSERT_TRUE(ElemTypes().Load(false));
  EXPECT_EQ(LogText(), "") << "the installed file loads cleanly";
  const std::size_t count = ElemTypes().IndexElemTypes();
  ASSERT_GT(count, 0u);
  std::vector<std::string> listed;
  for (Int32 i = 0; i < static_cast<Int32>(count); ++i) {
    std::string id, name;
    CFrameElemTypeDef def;
    // Passing a definition also parses the layers and resolves their references, so a reference to
    // a missing type would surface here.
    ASSERT_FALSE(ElemTypes().GetElemTypeAt(i, &id, &name, &def).IsEmpty());
    SCOPED_TRACE(id);
    EXPECT_FALSE(def.layers.empty());
    for (const CFrameElemTypeLayer& layer : def.layers) {
      // With true as second argument a missing attribute comes back as "" and not as null, so the
      // comparison catches it and atof below gets a valid string.
      EXPECT_STRNE(layer.GetAttr("type", true), "");
      EXPECT_GT(std::atof(layer.GetAttr("thickness", true)), 0.0);
      // Each child of the defining node may name a board by its own id, or materials under the
      // four paths below. Those without an id are skipped; an id that is present must be found
      // among the loaded blocks.
      const XMLItem& defining = layer.DefiningNode();
      for (Int32 c = 0; c < defining.GetChildCount(); ++c) {
        const XMLItem rule = defining.GetChild(c);
        if (const char* board = rule.GetAttr("id")) {
          EXPECT_NE(Blocks().FindMaterial(board), nullptr) << board;
        }
        for (const char* path : {"material", "opening_side/material", "opening_top/material", "opening_bot/material"}) {
          if (const char* material = rule.GetChildByPath(path).GetAttr("id")) {
            EXPECT_NE(Blocks().FindMaterial(material), nullptr) << material;
          }
        }
      }
    }
    // A layer that follows another layer's studs names the type of one in its element.
    for (const CFrameElemTypeLayer& layer : def.layers) {
      // The required form again: a layer that follows nothing gives "", from which a std::string
      // can be built, where null could not be used.
      const std::string studs = layer.GetAttr("studs", true);
      if (studs.empty()) continue;
      int followed = 0;
      // Counts the layers of this element whose type equals the followed one. Zero would mean the
      // studs name nothing, two or more that the name is ambiguous, so exactly one is expected.
      for (const CFrameElemTypeLayer& other : def.layers) followed += studs == other.GetAttr("type", true) ? 1 : 0;
      EXPECT_EQ(followed, 1) << studs;
    }
    // Only the exact value "0" keeps a type out of the list; the others are collected in catalogue
    // order.
    if (std::strcmp(ElemTypes().GetElemTypeAt(i).GetAttrStr("tolist"), "0") != 0) listed.push_back(id);
  }
  // Compares contents and order, so adding, hiding or moving a listed type in the installed file
  // means changing this line too.
  EXPECT_EQ(listed, (std::vector<std::string>{"EW-195", "IW-95", "F-220", "R-220"}));
  for (const char* stamp : {"EW", "IW", "F", "R"}) {
    bool found = false;
    // Searches the listed types only: a stamp found just on a type with tolist "0" would not
    // count.
    for (const std::string& id : listed) found = found || std::strcmp(ElemTypes().FindElemTypeXml(id.c_str()).GetAttrStr("idstamp"), stamp) == 0;
    EXPECT_TRUE(found) << stamp;
  }

  CFrameElemPlankMiscSettings plank;
  LoadElemPlankMiscSettings(plank);
  EXPECT_STREQ(plank.plankIdFormat, "%s-001");
  EXPECT_STREQ(plank.boardIdFormat, "%s#01");
  EXPECT_EQ(plank.sortMode, kSortYx);
  EXPECT_DOUBLE_EQ(plank.minLength, 0.1);
  EXPECT_DOUBLE_EQ(plank.routerMaxLength, 0.3);
  // Only the presence of these setting elements is checked, not what they contain.
  for (const char* setting : {"newelem", "newelemplank", "newelemprojside", "newelemprojtop"})
    EXPECT_FALSE(ElemTypes().Root().GetChildByPath((std::string("elem/settings/") + setting).c_str()).IsEmpty()) << setting;
  // Checked again at the end, so that none of the lookups above may have written to the log
  // either.
  EXPECT_EQ(LogText(), "");
}

// Covers both ways to a type and how they differ on failure: a position outside the index leaves
// the caller's outputs alone, while an unknown id clears the definition passed in.
TEST_F(Catalogue, TypesAreFoundByIdAndByPosition) {
  UserCatalogue(kFixture);
  ASSERT_TRUE(ElemTypes().Load(false));
  EXPECT_EQ(ElemTypes().Path(), UserCataloguePath());
  // The fixture has nine children; "other" is not counted. ASSERT stops here on a wrong count,
  // because the positions used below would then be off.
  ASSERT_EQ(ElemTypes().IndexElemTypes(), 8u) << "\"elemtype\" children only";
  // Ids compare without case and normally in full. A sought id of at least 31 characters also
  // matches the beginning of a longer id: 31 and 35 characters find the 40-character one, 30 do
  // not, and 41 characters are longer than the id and find nothing.
  const struct {
    const char* name;
    std::string sought;
    std::string found;  // its id; "-" for the type without id, "" for none
  } cases[] = {
      {"letter case aside", "wall-A", "Wall-A"},
      {"a trailing space is another id", "Wall-A ", ""},
      {"a prefix of a short id is another id", "Wall", ""},
      {"31 characters of a 40-character id", kLongId.substr(0, 31), kLongId},
      {"35 characters of it, in other case", "abcdefghijklmnopqrstuvwxyz012345678", kLongId},
      {"30 characters are too few", kLongId.substr(0, 30), ""},
      {"the whole 40", kLongId, kLongId},
      {"longer than the id", kLongId + "e", ""},
      {"the empty id finds the type without one", "", "-"},
      {"an id that is not a type's", "Other", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const XMLItem node = ElemTypes().FindElemTypeXml(c.sought.c_str());
    // The two markers are handled first, since neither "" nor "-" is an id to compare with.
    if (c.found.empty()) {
      EXPECT_TRUE(node.IsEmpty());
    } else if (c.found == "-") {
      EXPECT_STREQ(node.GetAttr("name"), "Without id");
    } else {
      EXPECT_STREQ(node.GetAttr("id"), c.found.c_str());
    }
  }

  // The filler text shows whether a call wrote to its outputs or left them alone.
  std::string id = "untouched", name = "untouched";
  EXPECT_STREQ(ElemTypes().GetElemTypeAt(0, &id, &name).GetAttr("id"), "Wall-A");
  EXPECT_EQ(id + "/" + name, "Wall-A/Wall A");
  ElemTypes().GetElemTypeAt(1, &id, &name);
  EXPECT_EQ(id + "/" + name, "Frame-X/Frame-X") << "the id names a type without a name";
  // The id is set to "" for a type without one, so the value from the call before does not linger.
  ElemTypes().GetElemTypeAt(4, &id, &name);
  EXPECT_EQ(id + "/" + name, "/Without id");
  // The outputs are filled again, and the definition gets Wall-A's two layers, so that any write
  // by the failing calls below would show.
  id = name = "untouched";
  CFrameElemTypeDef def;
  def.ParseLayers(ElemTypes().GetElemTypeAt(0));
  EXPECT_TRUE(ElemTypes().GetElemTypeAt(8, &id, &name, &def).IsEmpty()) << "the index's size is past the end";
  EXPECT_TRUE(ElemTypes().GetElemTypeAt(-1, &id, &name, &def).IsEmpty());
  EXPECT_EQ(id + "/" + name, "untouched/untouched");
  EXPECT_EQ(def.LayerCount(), 2u) << "the definition is left as it was";
  // Unlike the lookup by position, a failed lookup by id empties the definition, so layers of an
  // earlier type cannot be mistaken for the result.
  ElemTypes().FindElemTypeXml("none", &def);
  EXPECT_TRUE(def.node.IsEmpty());
  EXPECT_EQ(def.LayerCount(), 0u) << "no type clears the definition";
}

// Wall-A's layer has a type but no thickness, and its boarding has neither, so the values below
// show which node each attribute came from.
TEST_F(Catalogue, LayersInheritThroughTheirReference) {
  UserCatalogue(kFixture);
  ElemTypes().Load(false);
  CFrameElemTypeDef def;
  ASSERT_FALSE(ElemTypes().FindElemTypeXml("WALL-a", &def).IsEmpty());
  // Wall-A has four children under "layers", and two of them count. Element names are matched with
  // case, unlike attribute names and ids.
  ASSERT_EQ(def.LayerCount(), 2u) << "\"Layer\" and other children are no layers";
  const CFrameElemTypeLayer& layer = def.GetLayerAt(0);
  const CFrameElemTypeLayer& boarding = def.GetLayerAt(1);
  EXPECT_STREQ(layer.refId, "Frame-X");
  EXPECT_FALSE(layer.IsBoarding());
  EXPECT_TRUE(boarding.IsBoarding());
  EXPECT_TRUE(layer.document.IsEmpty()) << "a catalogue type keeps no document";
  // Tracing the layer's thickness: it has none of its own, so Frame-X is asked. The boarding there
  // with 0.012 is passed over because the element name differs, and the first "layer" gives 0.195,
  // not the later 0.5. The last two rows show what the flag changes: a missing attribute is ""
  // when required and null when not.
  const struct {
    const CFrameElemTypeLayer* layer;
    const char* attribute;
    bool required;
    const char* value;  // null: none
  } cases[] = {
      {&layer, "type", true, "core"},          // its own over the referenced one's
      {&layer, "TYPE", true, "core"},          // names without case
      {&layer, "thickness", true, "0.195"},    // the first "layer" of the referenced type
      {&boarding, "thickness", true, "0.012"}, // a boarding inherits from a boarding
      {&boarding, "type", false, "board"},
      {&layer, "ref", true, "Frame-X"},
      {&layer, "spacing", true, ""},
      {&layer, "spacing", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + (c.required ? " required" : ""));
    const char* value = c.layer->GetAttr(c.attribute, c.required);
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.value);
    }
  }
  EXPECT_EQ(layer.refNode.GetAttr("ref"), std::string("Wall-A")) << "one level: the referenced node's own ref is not followed";
  // With two layers, 2 is the first invalid position. The text is compared exactly, so replacing
  // the check by a plain vector::at could break this, as its message depends on the standard
  // library.
  try {
    def.GetLayerAt(2);
    FAIL() << "past the end";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
  }
}

// Load accepts a catalogue with unresolved references. The failure comes only when a type's layers
// are parsed, that is, when a definition is passed to the lookup.
TEST_F(Catalogue, AReferenceToNoTypeFailsOnlyItsOwnType) {
  UserCatalogue(kFixture);
  ElemTypes().Load(false);
  // Two ways to fail: "Nowhere" is no type at all, while Broken exists but has only a "layer", so
  // a boarding finds nothing to inherit from. The path in the message ends in the element name
  // that was sought.
  const struct {
    const char* id;
    const char* message;
  } cases[] = {
      {"Broken", "Path elem/elemtypes/elemtype[@id='Nowhere']/layers/layer is missing."},
      {"NoBoarding", "Path elem/elemtypes/elemtype[@id='Broken']/layers/boarding is missing."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CFrameElemTypeDef def;
    try {
      ElemTypes().FindElemTypeXml(c.id, &def);
      FAIL() << "the reference resolved";
    } catch (const XMLException& e) {
      EXPECT_EQ(FirstLine(e), c.message);
    }
    EXPECT_FALSE(ElemTypes().FindElemTypeXml(c.id).IsEmpty()) << "found without its layers";
  }
  CFrameElemTypeDef def;
  EXPECT_FALSE(ElemTypes().FindElemTypeXml("Wall-A", &def).IsEmpty());
  EXPECT_EQ(def.LayerCount(), 2u);

  // The failed references above were thrown to the caller and not logged as well.
  EXPECT_EQ(LogText(), "");
  // Null is accepted for an id or name that is not wanted. The definition still held Wall-A's two
  // layers, so the zero below shows that it is refilled and not added to.
  EXPECT_FALSE(ElemTypes().GetElemTypeAt(2, nullptr, nullptr, &def).IsEmpty());
  EXPECT_EQ(def.LayerCount(), 0u);
  EXPECT_EQ(LogText(), "") << "empty layers are no error";
  UserCatalogue("<elemtype id=\"Bare\"/>");
  // The file keeps its place and was only rewritten, so the catalogue is cleared to make the next
  // Load read it.
  ElemTypes().Clear();
  ElemTypes().Load(false);
  EXPECT_FALSE(ElemTypes().FindElemTypeXml("Bare", &def).IsEmpty());
  EXPECT_EQ(def.LayerCount(), 0u);
  // A missing "layers" element is logged with the file it concerns, but the type is still found,
  // with no layers.
  EXPECT_NE(LogText().find("Path layers is missing."), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("Related file: " + UserCataloguePath()), std::string::npos) << LogText();
}

// A reference used to be looked up by formatting its id into a path query, so an id
// with a quote, a bracket or a slash named no type or another one.
TEST_F(Catalogue, AReferenceIsFoundByItsIdWhateverCharactersItHolds) {
  UserCatalogue(kFixture);
  ElemTypes().Load(false);
  CFrameElemTypeDef def;
  ASSERT_FALSE(ElemTypes().FindElemTypeXml("UsesQuote", &def).IsEmpty());
  ASSERT_EQ(def.LayerCount(), 1u);
  // The layer of UsesQuote has nothing but its reference, so this thickness can only come from the
  // type referred to.
  EXPECT_STREQ(def.GetLayerAt(0).GetAttr("thickness", true), "0.1");
  EXPECT_STREQ(def.GetLayerAt(0).refId, "Q'uote]/x");
}

// Load's result says that a file was read, not that it was read well; HasLoadError tells the two
// apart.
TEST_F(Catalogue, AParseErrorIsLoggedOnceAndClearedByTheFixedFile) {
  // The "elemtype" is never closed, so the closing "sparvik" does not match and parsing fails.
  std::ofstream(UserCataloguePath(), std::ios::binary) << "<sparvik><elem><elemtypes>\n<elemtype id=\"A\">\n</sparvik>";
  EXPECT_TRUE(ElemTypes().Load(false));
  EXPECT_TRUE(ElemTypes().HasLoadError());
  const std::string logged = LogText();
  // rfind with position 0 tests for a beginning. The line number and the parser's own wording
  // after it are left open.
  EXPECT_EQ(logged.rfind("Reading xml-file " + UserCataloguePath() + " failed: Line ", 0), 0u) << logged;
  EXPECT_EQ(ElemTypes().IndexElemTypes(), 0u) << "the catalogue is empty";
  EXPECT_TRUE(ElemTypes().Load(false)) << "a broken file is read again";
  EXPECT_EQ(LogText(), logged) << "and not logged again";
  // Neither Clear nor a step of the clock is needed here: after a failed read the next Load tries
  // the file again anyway.
  UserCatalogue("<elemtype id=\"A\"><layers/></elemtype>");
  EXPECT_TRUE(ElemTypes().Load(false));
  EXPECT_FALSE(ElemTypes().HasLoadError());
  EXPECT_FALSE(ElemTypes().FindElemTypeXml("a").IsEmpty());
  EXPECT_FALSE(ElemTypes().Load(false)) << "nothing more to do";
  EXPECT_EQ(LogText(), logged);
}

// Goes through the reasons to read again in turn: another file is found first, the same file has a
// later time, or the catalogue was cleared. In between, Load returns false.
TEST_F(Catalogue, LoadReadsAgainWhenTheFileOrItsPlaceChanges) {
  EXPECT_TRUE(ElemTypes().Load(true));
  const std::string installed = ElemTypes().Path();
  EXPECT_NE(installed, UserCataloguePath());
  EXPECT_FALSE(ElemTypes().Load(true));
  // Filled from the installed file and kept while that document is replaced below, to show that
  // its layers and their references stay usable.
  CFrameElemTypeDef held;
  ElemTypes().FindElemTypeXml("EW-195", &held);

  // The clock is not advanced before the next Load: a change of place is noticed at once, only the
  // file's time is checked at intervals.
  UserCatalogue("<elemtype id=\"Mine\"><layers/></elemtype>");
  EXPECT_TRUE(ElemTypes().Load(true)) << "a user copy appeared";
  EXPECT_EQ(ElemTypes().Path(), UserCataloguePath());
  EXPECT_FALSE(ElemTypes().FindElemTypeXml("Mine").IsEmpty());
  EXPECT_TRUE(ElemTypes().FindElemTypeXml("EW-195").IsEmpty());
  EXPECT_STREQ(held.GetLayerAt(1).GetAttr("thickness", true), "0.195") << "a definition outlives its document";

  UserCatalogue("<elemtype id=\"Changed\"><layers/></elemtype>");
  struct stat st {};
  ASSERT_EQ(::stat(UserCataloguePath().c_str(), &st), 0);
  // Rewriting the file so soon might leave its time unchanged at the file system's resolution, so
  // the time is moved ten seconds ahead.
  struct utimbuf later {st.st_atime, st.st_mtime + 10};
  ASSERT_EQ(::utime(UserCataloguePath().c_str(), &later), 0);
  EXPECT_FALSE(ElemTypes().Load(true)) << "the file's time is read at most once a second";
  // 1001 milliseconds is just past the interval of one second. The test moves the host's clock and
  // does not wait.
  Host().GetClock().Advance(1001);
  EXPECT_TRUE(ElemTypes().Load(true));
  EXPECT_FALSE(ElemTypes().FindElemTypeXml("Changed").IsEmpty());

  ElemTypes().Clear();
  EXPECT_TRUE(ElemTypes().Root().IsEmpty());
  EXPECT_EQ(ElemTypes().Path(), "");
  EXPECT_EQ(ElemTypes().IndexElemTypes(), 0u);
  EXPECT_TRUE(ElemTypes().Load(true)) << "a cleared catalogue loads again";
}

// What new preferences do: the user's own files follow into a new user settings
// folder, never over a file there, and the catalogue, the templates and the corner
// types are read again.
TEST_F(Catalogue, NewPreferencesCarryTheOwnFilesAndReload) {
  // Counts how often the templates are read; the two other methods return empty items.
  struct CountingStore : IElemTemplateInstances {
    int loads = 0;
    XMLItem FindInstance(const char*) override { return XMLItem(); }
    XMLItem InstanceToXml(const XMLItem&, bool, XMLItem&) override { return XMLItem(); }
    void Load() override { ++loads; }
  } store;
  InstallElemTypes();
  ElemTypes().SetTemplateInstances(&store);
  int cornerLoads = 0;
  ElemTypes().reloadCorners = [&] { ++cornerLoads; };

  const std::string old = MakeFolder(Test().Root() + "old user/");
  const std::string fresh = MakeFolder(Test().Root() + "new user/");
  // Each file stands for one case: the templates exist only under their former name, the corners
  // in both folders, the nailings and edge offsets only in the old one, and the opening offsets in
  // neither.
  std::ofstream(old + "SparvikTemplates.xml") << "<own>old</own>";
  std::ofstream(old + "SparvikCorners.xml") << "<corners>old</corners>";
  std::ofstream(old + "SparvikNailings.xml") << "<nailings>old</nailings>";
  std::ofstream(old + "SparvikOffsetsEdge.xml") << "<edge>old</edge>";
  std::ofstream(fresh + "SparvikCorners.xml") << "<corners>new</corners>";
  std::ofstream(fresh + kElemTypesFileName) << "<sparvik><elem><elemtypes><elemtype id=\"Fresh\"/></elemtypes></elem></sparvik>";
  Settings().Block().SetText(Frs1::kUserFolder, old.c_str());
  ElemTypes().Load(true);
  // Makes sure the old folder is in use first; otherwise finding "Fresh" later would prove
  // nothing.
  ASSERT_TRUE(ElemTypes().FindElemTypeXml("Fresh").IsEmpty());

  // Must be a copy, not a reference: ApplyPrefs is given the settings from before the change, and
  // the block itself is altered on the next line.
  const CFrameSettingsBlock previous = Settings().Block();
  Settings().Block().SetText(Frs1::kUserFolder, fresh.c_str());
  Settings().ApplyPrefs(previous);

  EXPECT_EQ(ReadAll(fresh + "SparvikOwnElems.xml"), "<own>old</own>") << "the former name taken over and carried";
  // The old folder keeps its file, now under the new name: carrying copies, and only the former
  // name disappears.
  EXPECT_EQ(ReadAll(old + "SparvikOwnElems.xml"), "<own>old</own>");
  EXPECT_FALSE(std::filesystem::exists(old + "SparvikTemplates.xml"));
  EXPECT_EQ(ReadAll(fresh + "SparvikCorners.xml"), "<corners>new</corners>") << "an own copy stays";
  EXPECT_EQ(ReadAll(fresh + "SparvikNailings.xml"), "<nailings>old</nailings>");
  EXPECT_EQ(ReadAll(fresh + "SparvikOffsetsEdge.xml"), "<edge>old</edge>");
  EXPECT_FALSE(std::filesystem::exists(fresh + "SparvikOffsetsOpening.xml")) << "nothing to carry";
  EXPECT_FALSE(ElemTypes().FindElemTypeXml("Fresh").IsEmpty()) << "the catalogue of the new folder";
  EXPECT_EQ(store.loads, 1);
  EXPECT_EQ(cornerLoads, 1);

  // Reloading the types carries nothing and reads everything again.
  std::filesystem::remove(fresh + "SparvikNailings.xml");
  // The old folder still holds its nailings, so the file just removed would come back if this
  // reload carried files too.
  GetLifecycleHooks().reloadElementTypes(nullptr);
  EXPECT_FALSE(std::filesystem::exists(fresh + "SparvikNailings.xml"));
  EXPECT_EQ(store.loads, 2);
  EXPECT_EQ(cornerLoads, 2);
  // The store is a local of this test, so the catalogue must let go of it before it is destroyed.
  ElemTypes().SetTemplateInstances(nullptr);
}

}  // namespace
