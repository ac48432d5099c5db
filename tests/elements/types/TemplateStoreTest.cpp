// The template store with a user settings folder and a project as fixtures: loading
// the own-elements file and the project's instances, saving them apart, and the
// expansion of an instance into an element type that the catalogue's lookup uses.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreFixture.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "KlHost/ChunkStore.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// The catalogue that SetUp writes for each test. It has one ordinary element type, used to show
// that lookups still reach the catalogue, and three templates whose tags in square brackets are
// filled from an instance's replacements. In the third template the thickness stands inside a
// script, where other values are allowed than in an attribute.
constexpr const char* kCatalogue =
    "<sparvik><elem><elemtypes><elemtype id=\"Catalogue-only\"/></elemtypes><elemtemplates>"
    "<elemtemplate templateid=\"tpl-layer\" class=\"layer\" id=\"[id]\" idstamp=\"[idstamp]\">"
    "<layers><layer thickness=\"[thickness;type=length]\" type=\"core\"/></layers></elemtemplate>"
    "<elemtemplate templateid=\"tpl-wall\" class=\"composite\" id=\"[id]\" idstamp=\"[idstamp]\"/>"
    "<elemtemplate templateid=\"tpl-script\" class=\"layer\" id=\"[id]\"><script>x = [thickness;type=length]</script>"
    "</elemtemplate>"
    "</elemtemplates></elem></sparvik>";

// The id appears twice, as an attribute and as a replacement, because the template fills its own
// id from the replacement. The tests rely on the order: replacements[1] is the thickness. The
// extra text lands directly behind an attribute, so it has to begin with a space.
std::string Layer(const std::string& id, const std::string& thickness, const std::string& extra = "") {
  return "<layer based=\"tpl-layer\" id=\"" + id + "\" idstamp=\"\" type=\"layer\"" + extra +
         "><strings><replace source=\"id\">" + id + "</replace><replace source=\"thickness\">" + thickness +
         "</replace></strings></layer>";
}

std::string Entry(const std::string& ref) {
  return "<layer ref=\"" + ref + "\" anchorname1=\"\" anchorname2=\"\" type=\"core\" studs=\"\" spacepre=\"\"/>";
}

// The wall names "Gyp" twice and "Studs" once between them. Of its three options one is on, one is
// off and one has no state, so a test can see which of them get into the expanded type.
std::string Wall(const std::string& id, const std::string& based = "tpl-wall") {
  return "<composite based=\"" + based + "\" id=\"" + id + "\" idstamp=\"\" type=\"composite\"><strings>"
         "<replace source=\"id\">" + id + "</replace></strings><layers>" + Entry("Gyp") + Entry("Studs") +
         Entry("Gyp") + "</layers><elemoptions><opt n=\"on\" state=\"1\"/><opt n=\"off\" state=\"0\"/>"
         "<opt n=\"none\"/></elemoptions></composite>";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The buffer from ToText belongs to the caller and is released with free; a null result gives an
// empty string.
std::string Text(const XMLItem& node) {
  std::unique_ptr<char, void (*)(void*)> text(XMLItem::ToText(node, false), std::free);
  return text != nullptr ? text.get() : "";
}

// Fixture around the one template store that ElemTemplates returns. A test writes the user's file
// with WriteOwn and the project's block with WriteProject, calls Load to merge the two, and looks
// at the result through Ids, which gives the instances in list order.
struct Store : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    ResetElemTypesForTest();
    // The catalogue has to be on disk before Load reads it. The order of reset, write, load and
    // install is repeated by the test that swaps in another catalogue.
    std::ofstream(UserPath(kElemTypesFileName)) << kCatalogue;
    ElemTypes().Load(false);
    InstallElemTypes();
    // The store lives longer than a test, so its three lists are emptied before each test and
    // again after it.
    store().templates.clear();
    store().instances.clear();
    store().recent.clear();
  }
  void TearDown() override {
    store().templates.clear();
    store().instances.clear();
    store().recent.clear();
    ResetElemTypesForTest();
    coretest::CoreFixture::TearDown();
  }
  static CFrameElemTemplates& store() { return ElemTemplates(); }
  static std::string UserPath(const char* name) { return GetUserSettingsPath(Settings().Block(), name); }
  // Without a second argument this writes the file under its present name; the test of the move
  // passes the former name instead.
  static void WriteOwn(const std::string& body, const char* name = "SparvikOwnElems.xml") {
    std::ofstream(UserPath(name)) << "<templateinstances>\n" << body << "</templateinstances>\n";
  }
  // Puts the instances into the project under the name FEET, where Load looks for them. An empty
  // body still writes a block, one with no instances in it, which is different from a project that
  // has no block.
  static void WriteProject(const std::string& body) {
    kl::CAcadChunkStore chunks;
    const std::vector<std::string> texts{"<templateinstances>" + body + "</templateinstances>"};
    // The first call, with no buffer, only returns the size needed; the second call fills the
    // buffer of that size.
    std::vector<unsigned char> buffer(kl::StringArrayToBuffer(texts, nullptr, 0));
    kl::StringArrayToBuffer(texts, buffer.data(), static_cast<UInt32>(buffer.size()));
    chunks.SetChunk("FEET", static_cast<Int32>(buffer.size()), 0, buffer.data());
    ASSERT_EQ(chunks.WriteToProject(), 0);
  }
  static std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (const auto& instance : store().instances) ids.push_back(instance->node.GetAttrStr("id"));
    return ids;
  }
};

TEST_F(Store, LoadsTheOwnFileAndTheProjectWhoseInstancesShadowTheFilesOnes) {
  // The file holds two instances with the id "b-layer", a "boarding" element, which is no kind of
  // instance the store takes, and a layer entry that lacks its attributes. The bad ones must drop
  // out alone, without stopping the load.
  WriteOwn(Layer("b-layer", "0.1") + Layer("A-layer", "0.2") + Layer("b-layer", "0.3") +
           "<boarding based=\"tpl-layer\" id=\"Boards\"/>" + "<layer id=\"Broken\"><layers><layer ref=\"x\"/></layers></layer>" +
           Layer("Shared", "0.4"));
  WriteProject(Layer("Shared", "0.5", " local=\"1\""));
  store().Load();

  EXPECT_EQ(Ids(), (std::vector<std::string>{"A-layer", "b-layer", "Shared"}))
      << "sorted without case; \"boarding\" and the bad instance left out";
  // Index 1 is the thickness, which differs between the copies and so tells which of them was
  // kept.
  EXPECT_EQ(store().instances[1]->replacements[1].value, "0.3") << "the second of one id wins";
  EXPECT_EQ(store().instances[2]->replacements[1].value, "0.5") << "the project's instance shadows the file's";
  const std::string log = LogText();
  EXPECT_NE(log.find("NOTE: Replaced element template \"b-layer\" with newer one"), std::string::npos) << log;
  EXPECT_NE(log.find("Skipped element template instance:"), std::string::npos) << log;
}

TEST_F(Store, SaveKeepsTheFilesInstanceApartFromTheProjectsAndRenamesOverTheFile) {
  WriteOwn(Layer("Shared", "0.4") + Layer("Own", "0.1"));
  // The project's instances carry the mark local, which is how Save can tell which ones belong in
  // the project and which in the file.
  WriteProject(Layer("Shared", "0.5", " local=\"1\"") + Layer("Project-only", "0.6", " local=\"1\""));
  store().Load();
  std::string error;
  ASSERT_TRUE(store().Save(&error)) << error;
  EXPECT_FALSE(std::filesystem::exists(UserPath("SparvikOwnElems.xml.tmp")));

  // Without the project, the file still has its own "Shared" (not removed by the shadowing one).
  const std::string file = ReadAll(UserPath("SparvikOwnElems.xml"));
  // After Save the project's instance must not have leaked into the user's file, which is shared
  // by all projects.
  EXPECT_EQ(file.find("Project-only"), std::string::npos) << file;
  EXPECT_NE(file.find("Own"), std::string::npos) << file;
  store().Load();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"Own", "Project-only", "Shared"})) << "project read back from FEET";
  EXPECT_EQ(store().instances[2]->replacements[1].value, "0.5");
  // The project's block is emptied, so nothing shadows the file any more. That "Shared" returns
  // with 0.4 proves that Save wrote the hidden instance of the file and neither dropped it nor put
  // the project's 0.5 in its place.
  WriteProject("");
  store().Load();
  ASSERT_EQ(Ids(), (std::vector<std::string>{"Own", "Shared"}));
  EXPECT_EQ(store().instances[1]->replacements[1].value, "0.4") << "the file kept its own instance";
}

TEST_F(Store, SaveWithoutProjectTypesLeavesAProjectWithoutTheirBlockUntouched) {
  WriteOwn(Layer("Own", "0.1"));
  store().Load();
  std::string error;
  ASSERT_TRUE(store().Save(&error)) << error;
  kl::CAcadChunkStore chunks;
  // Either answer will do: the project has no stored data at all, or it has some but without this
  // block.
  EXPECT_TRUE(chunks.ReadFromProject() != NoError || chunks.GetChunk("FEET") == nullptr) << "no empty block written";

  // A block that exists is written again, also when its last type is gone.
  WriteProject(Layer("Project-only", "0.6", " local=\"1\""));
  store().Load();
  ASSERT_EQ(Ids(), (std::vector<std::string>{"Own", "Project-only"}));
  // The list is sorted, so the last entry is "Project-only". If Save skipped the block because no
  // project type is left, the old one would stay in the project and the type would come back with
  // the next Load.
  store().instances.pop_back();
  ASSERT_TRUE(store().Save(&error)) << error;
  store().Load();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"Own"}));
}

TEST_F(Store, AnOwnFileThatDoesNotParseIsLoggedAndNeverWrittenOver) {
  // The first instance is complete and only the end of the text is broken. Still nothing is taken
  // from the file: the list must be empty and not half filled.
  const std::string broken = "<templateinstances>" + Layer("Own", "0.1") + "<layer";
  std::ofstream(UserPath("SparvikOwnElems.xml")) << broken;
  store().Load();
  EXPECT_TRUE(store().instances.empty());
  EXPECT_NE(LogText().find("SparvikOwnElems.xml"), std::string::npos) << LogText();
  std::string error;
  // The list in memory is empty after the failed load, so writing it would destroy what the user
  // has. Save refuses, and its message says that the file stays.
  EXPECT_FALSE(store().Save(&error));
  EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(UserPath("SparvikOwnElems.xml")), broken);
}

TEST_F(Store, AFileOfTheFormerNameIsMovedAndRead) {
  WriteOwn(Layer("Old", "0.1"), "SparvikTemplates.xml");
  // Loading has a lasting effect here: the file is moved to the present name, so the former name
  // no longer exists afterwards.
  store().Load();
  EXPECT_EQ(Ids(), std::vector<std::string>{"Old"});
  EXPECT_TRUE(std::filesystem::exists(UserPath("SparvikOwnElems.xml")));
  EXPECT_FALSE(std::filesystem::exists(UserPath("SparvikTemplates.xml")));
}

TEST_F(Store, ImportCountsAddedReplacedAndSkipped) {
  WriteOwn(Wall("Listed"));
  store().Load();
  const std::string path = UserPath("import.xml");
  std::ofstream(path) << "<x>" << Wall("N1") << Wall("N2") << Wall("N3") << Wall("Listed") << "</x>";
  std::string result;
  // The import takes instances from below any root element. "Listed" is already in the store and
  // counts as replaced, the other three as added. The changes are in memory only, as the message
  // about cancelling says.
  ASSERT_TRUE(store().ImportFile(path.c_str(), result));
  EXPECT_EQ(result, "Added 3, replaced 1, skipped 0. You can cancel import by canceling this dialog.");
  std::ofstream(path) << "<x><composite";
  // Emptied so that the next check cannot pass on the text of the first import.
  result.clear();
  EXPECT_FALSE(store().ImportFile(path.c_str(), result));
  EXPECT_NE(result.find("line"), std::string::npos) << "the parse error, not a count: " << result;
}

TEST_F(Store, ExpandingAnInstanceBuildsTheElementTypeDocument) {
  std::string scripted = Layer("Scripted", "0.6; os.exit()");
  // The first match is the attribute that names the template, and 9 is the length of "tpl-layer".
  // The instance now fills a script with a value that contains more than a number.
  scripted.replace(scripted.find("tpl-layer"), 9, "tpl-script");
  WriteOwn(Layer("Gyp", "0.0125") + Layer("Studs", "0.145") + Wall("EW own") + Wall("Lost", "tpl-gone") + scripted);
  store().Load();
  // Expands one instance and returns the ids of the types in the document built, each followed by
  // a semicolon, then a space and the text of the instance's own type. An exception gives the
  // first line of its message instead.
  const auto expand = [](const char* id, bool layers) {
    std::shared_ptr<CFrameElemTemplates::CParsedInstance> instance;
    CFrameElemTemplates::FindInstance(store().instances, instance, id, true);
    XMLItem root, type;
    try {
      store().InstanceToXml(*instance, root, type, layers);
    } catch (const XMLException& e) {
      const std::string what = e.what();
      return "ERROR: " + what.substr(0, what.find('\n'));
    }
    std::string ids;
    const XMLItem types = root.GetChildByPath("elem/elemtypes");
    for (Int32 i = 0; i < types.GetChildCount(); ++i) ids += std::string(types.GetChild(i).GetAttrStr("id")) + ";";
    return ids + " " + Text(type);
  };
  const struct {
    const char* id;
    // True puts the types of the layers into the document as well, false only the type of the
    // instance itself. That is why the row for "EW own" lists a single id.
    bool layers;
    const char* expected;
  } cases[] = {
      {"Studs", true,
       "Studs; <elemtype templateid=\"tpl-layer\" class=\"layer\" id=\"Studs\" idstamp=\"\" tolist=\"0\"><layers>"
       "<layer thickness=\"0.145\" type=\"core\"/></layers></elemtype>"},
      {"EW own", false,
       "EW own; <elemtype templateid=\"tpl-wall\" class=\"composite\" id=\"EW own\" idstamp=\"\"><layers>"
       "<layer ref=\"Gyp\" anchorname1=\"\" anchorname2=\"\" type=\"core\" studs=\"\" spacepre=\"\"/>"
       "<layer ref=\"Studs\" anchorname1=\"\" anchorname2=\"\" type=\"core\" studs=\"\" spacepre=\"\"/>"
       "<layer ref=\"Gyp\" anchorname1=\"\" anchorname2=\"\" type=\"core\" studs=\"\" spacepre=\"\"/></layers>"
       "<options><opt n=\"on\" state=\"1\"/></options></elemtype>"},
      {"Lost", true, "ERROR: Cannot find template tpl-gone"},
      {"Scripted", true,
       "ERROR: Template instance Scripted: the value of tag thickness is not a plain number and cannot stand in a "
       "script"},
  };
  // The expected texts show that a layer's type gets tolist="0" and the wall's does not, and that
  // of the options only the one with state 1 is taken over. The value "0.6; os.exit()" is refused
  // because it would become part of the script's code.
  for (const auto& c : cases) EXPECT_EQ(expand(c.id, c.layers), c.expected) << c.id;
  // The first 22 characters are the four ids with their semicolons, 21 in all, and the space.
  // "Gyp" appears twice: there is one type for each entry, not one for each instance.
  EXPECT_EQ(expand("EW own", true).substr(0, 22), "Gyp;Studs;Gyp;EW own; ") << "layer types first, in entry order";
}

TEST_F(Store, AnElementOfAnOwnTypeOpensWithTheLayersOfItsExpansion) {
  WriteOwn(Layer("Gyp", "0.0125") + Layer("Studs", "0.145") + Wall("EW own"));
  store().Load();
  CFrameElemTypeDef def;
  bool fromTemplate = false;
  // The catalogue has no type of this id, so the lookup expands the instance and fills def from
  // the result. The thicknesses checked below come through the refs from the layers' own types.
  ASSERT_FALSE(ElemTypes().GetElemType("EW own", &def, true, &fromTemplate).IsEmpty());
  EXPECT_TRUE(fromTemplate);
  ASSERT_EQ(def.LayerCount(), 3u);
  EXPECT_STREQ(def.GetLayerAt(0).GetAttr("thickness", true), "0.0125");
  EXPECT_STREQ(def.GetLayerAt(1).GetAttr("thickness", true), "0.145");
  EXPECT_FALSE(ElemTypes().GetElemType("Catalogue-only").IsEmpty()) << "the catalogue still answers";
  // A type from the user's file has no such attribute at all, whereas one from the project carries
  // local="1", so callers can tell the two apart.
  EXPECT_EQ(ElemTypes().GetElemType("Studs").GetAttr("local"), nullptr);
  WriteProject(Layer("Project-layer", "0.2", " local=\"1\""));
  store().Load();
  EXPECT_STREQ(ElemTypes().GetElemType("Project-layer").GetAttrStr("local"), "1") << "the project's type says so";

  std::filesystem::remove(UserPath("SparvikOwnElems.xml"));
  store().Load();
  // def still holds three layers from the lookup above. A lookup that finds nothing has to empty
  // it, or the caller would go on with the layers of a type that is gone.
  EXPECT_TRUE(ElemTypes().GetElemType("EW own", &def).IsEmpty());
  EXPECT_EQ(def.LayerCount(), 0u);
}

}  // namespace

namespace {

TEST_F(Store, RecentIdsKeepTwentyAndDropStaleOnesOneAtATime) {
  store().recent.clear();
  EXPECT_TRUE(store().AddToRecent("A"));
  EXPECT_FALSE(store().AddToRecent("A")) << "already first";
  // With "A" from before, 21 ids are added in all. The newest goes to the front and the list is
  // limited to 20, so "A" falls off the end.
  for (int i = 1; i <= 20; ++i) store().AddToRecent(("Id" + std::to_string(i)).c_str());
  ASSERT_EQ(store().recent.size(), 20u);
  EXPECT_EQ(store().recent.front(), "Id20");
  EXPECT_EQ(store().recent.back(), "Id1") << "the oldest (A) dropped";

  WriteOwn(Wall("A") + Layer("C", "0.1"));
  store().Load();
  // Set directly and not through AddToRecent, so that the list holds one id of a wall, one that
  // names nothing and one of a layer.
  store().recent = {"A", "B", "C"};
  // One call drops one stale id, searching from the end, so it takes two calls to get from three
  // ids to one. Only composites may stay, which is why the existing layer "C" goes too.
  EXPECT_EQ(store().ValidateRecent(), 2u) << "C is a layer: removed first";
  EXPECT_EQ(store().ValidateRecent(), 1u) << "then B, which names nothing";
  EXPECT_EQ(store().recent, std::vector<std::string>{"A"});

  // The list stored in the configuration is read once after the start.
  store().recent = {"A", "B"};
  store().SaveRecent();
  store().recent.clear();
  // Load reads the stored list only while this flag is false. Resetting it lets the test act like
  // a new start of the program; without it the cleared list would stay empty.
  store().recentRead = false;
  store().Load();
  EXPECT_EQ(store().recent, std::vector<std::string>{"A"}) << "read back; the stale B validated away";
}

}  // namespace

namespace {

TEST_F(Store, CancellingTheCompositeDialogRestoresTheInstancesAndWritesNothing) {
  WriteOwn(Wall("A") + Wall("B"));
  store().Load();
  const std::string file = ReadAll(UserPath("SparvikOwnElems.xml"));
  // Plays the user's part in the dialog: adds "New", deletes "A", chooses "New" and answers false
  // for Cancel. The second run uses the same changes but ignores that answer and returns true.
  const auto edit = [](CFrameElemTemplates& s, std::string& id) {
    auto added = std::make_shared<CFrameElemTemplates::CParsedInstance>();
    added->Parse(XMLItem::Parse(Wall("New").c_str()));
    s.instances.push_back(added);
    s.instances.erase(s.instances.begin());  // "A" deleted
    id = "New";
    return false;
  };
  std::string selected = "A";
  EXPECT_FALSE(RunElemCompositeDlg(store(), selected, edit));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "B"}));
  // The edit has set the id to "New", yet Cancel must give the caller the old choice back, since
  // the instance "New" is no longer there.
  EXPECT_EQ(selected, "A");
  EXPECT_EQ(ReadAll(UserPath("SparvikOwnElems.xml")), file) << "nothing written";

  EXPECT_TRUE(RunElemCompositeDlg(store(), selected, [&](CFrameElemTemplates& s, std::string& id) {
    edit(s, id);
    return true;
  }));
  EXPECT_EQ(selected, "New");
  // Read again from disk, so the check covers what OK has written and not just the list in memory.
  store().Load();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"B", "New"})) << "OK saved";
}

}  // namespace

namespace {

TEST_F(Store, TemplatesOfOneIdAreWarnedAndATemplateWithoutIdStopsTheLoad) {
  // The templates come from the catalogue, so after the file is replaced the catalogue is cleared
  // and loaded first, and only then the store.
  const auto load = [](const std::string& templates) {
    std::ofstream(UserPath(kElemTypesFileName))
        << "<sparvik><elem><elemtemplates>" << templates << "</elemtemplates></elem></sparvik>";
    ElemTypes().Clear();
    ElemTypes().Load(true);
    store().Load();
  };
  load("<elemtemplate templateid=\"t\" class=\"layer\" n=\"1\"/><elemtemplate templateid=\"t\" n=\"2\"/>");
  // Both templates of the same id stay in the list. The lookup goes by order, so the second can
  // never be found by its id, and that is what the warning tells the user.
  ASSERT_EQ(store().templates.size(), 2u);
  EXPECT_STREQ(store().FindTemplate("t")->Node().GetAttrStr("n"), "1") << "the first is found";
  EXPECT_NE(LogText().find("WARNING: duplicate <elemtemplate id=\"t\""), std::string::npos) << LogText();

  // The faulty template comes second, so the first is already in the list when the load stops. A
  // size of 1 also shows that the two templates of the load before were removed.
  load("<elemtemplate templateid=\"t\"/><elemtemplate class=\"layer\"/>");
  EXPECT_NE(LogText().find("Loading element templates failed"), std::string::npos) << LogText();
  EXPECT_EQ(store().templates.size(), 1u) << "what was loaded stays";
}

}  // namespace

namespace {

TEST_F(Store, AFailedWriteAnswersFalseAndLeavesTheFileWhole) {
  WriteOwn(Layer("Own", "0.1"));
  store().Load();
  const std::string before = ReadAll(UserPath("SparvikOwnElems.xml"));
  // A directory of that name cannot be opened for writing, so Save fails before it touches the
  // real file.
  std::filesystem::create_directory(UserPath("SparvikOwnElems.xml.tmp"));  // the file beside cannot be made
  // Emptied so that a write which did get through would change the file and be caught by the
  // comparison below.
  store().instances.clear();
  std::string error;
  EXPECT_FALSE(store().Save(&error));
  EXPECT_EQ(error, "Writing file " + UserPath("SparvikOwnElems.xml") + " failed.");
  EXPECT_EQ(ReadAll(UserPath("SparvikOwnElems.xml")), before);
  // The directory would otherwise make each later Save in this folder fail.
  std::filesystem::remove(UserPath("SparvikOwnElems.xml.tmp"));
}

}  // namespace

namespace {

TEST_F(Store, ALayerEntryNamingNoInstanceGivesTheOwnCompositeNoLayers) {
  // "Studs" is referred to by the composite but no instance defines it.
  WriteOwn(Layer("Gyp", "0.0125") + Wall("EW own"));
  store().Load();
  std::shared_ptr<CFrameElemTemplates::CParsedInstance> instance;
  CFrameElemTemplates::FindInstance(store().instances, instance, "EW own", true);
  XMLItem root, type;
  // The expansion does not fail on the missing instance. It leaves out the type but keeps the
  // entry with its ref in the wall, so the gap shows only when the layers are read.
  store().InstanceToXml(*instance, root, type, true);
  const XMLItem types = root.GetChildByPath("elem/elemtypes");
  // One type per entry that names an instance (Gyp twice), none for Studs.
  ASSERT_EQ(types.GetChildCount(), 3) << Text(root);
  for (Int32 i = 0; i < 3; ++i) EXPECT_STREQ(types.GetChild(i).GetAttrStr("id"), i < 2 ? "Gyp" : "EW own");
  EXPECT_NE(Text(type).find("ref=\"Studs\""), std::string::npos);
  CFrameElemTypeDef def;
  try {
    def.ParseLayers(type, root);
    // Reached only if ParseLayers accepts the ref. It has to throw, and the message must name the
    // full path with the id of the missing type.
    ADD_FAILURE() << "a ref to no type was read";
  } catch (const XMLException& e) {
    EXPECT_NE(std::string(e.what()).find("Path elem/elemtypes/elemtype[@id='Studs']/layers/layer is missing."),
              std::string::npos)
        << e.what();
  }
  // The catalogue's lookup gives no type and no layers rather than a part of them.
  EXPECT_TRUE(ElemTypes().GetElemType("EW own", &def, true).IsEmpty());
  EXPECT_EQ(def.LayerCount(), 0u);
}

}  // namespace

namespace {

// The data folder's templates and the demo user's own-elements file (under its
// former name) as they ship: every tag type is reached, the file moves to its name,
// and the own composite expands into the layers the demo builds.
TEST_F(Store, TheShippedTemplatesAndOwnElementsFileExpandIntoTheOwnWall) {
  const std::string data = std::string(SPARVIK_SOURCE_DIR) + "/data/";
  // Replaces the small catalogue that SetUp wrote and loaded, which is why the element types are
  // reset, loaded and installed a second time below.
  std::ofstream(UserPath(kElemTypesFileName)) << ReadAll(data + "SparvikElements.xml");
  std::ofstream(UserPath("SparvikTemplates.xml")) << ReadAll(data + "SparvikTemplates.xml");
  // The file under the former name is there to be moved, so none may be in place under the present
  // name.
  std::filesystem::remove(UserPath("SparvikOwnElems.xml"));
  ResetElemTypesForTest();
  ElemTypes().Load(false);
  InstallElemTypes();
  store().Load();
  EXPECT_TRUE(std::filesystem::exists(UserPath("SparvikOwnElems.xml")));
  EXPECT_FALSE(std::filesystem::exists(UserPath("SparvikTemplates.xml")));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"EW-145 own", "Gypsum 12.5 own", "Studs 45x145 own"}));

  // Tag names with their types, as each template first gives them.
  const std::pair<const char*, std::vector<std::string>> templates[] = {
      {"tpl-stud-layer",
       {"id:", "idstamp:", "thickness:length", "studmindist:length", "density:real", "layer:layer", "matid_bot:matid",
        "matid_top:matid", "spacing:length", "framingrule:", "matid:matid"}},
      {"tpl-board-layer",
       {"id:", "idstamp:", "thickness:length", "boardingtype:", "boardwidth:length", "boardheight:length",
        "boardid:matid", "panelref:panelid", "panelrot:angle"}},
      {"tpl-wall", {"id:", "idstamp:", "showelemtype:", "weight_text:"}},
  };
  for (const auto& [id, expected] : templates) {
    const CFrameElemTemplates::CParsedTemplate* parsed = store().FindTemplate(id);
    ASSERT_NE(parsed, nullptr) << id;
    std::vector<std::string> tags;
    for (const auto& tag : parsed->Tags()) {
      std::string name, type, def, prompt;
      // Splits the text of a tag into its name, type, default and prompt. A tag without a type
      // gives an empty one, which appears as "id:" in the expected lists.
      CFrameElemTemplates::ParseTagSpec(tag.spec, name, type, def, prompt);
      tags.push_back(name + ":" + type);
    }
    EXPECT_EQ(tags, expected) << id;
  }

  // Every instance keeps its "id" and "idstamp" replacements equal to its attributes.
  for (const auto& instance : store().instances) {
    const CFrameElemTemplates::STag* id = CFrameElemTemplates::FindTag(instance->replacements, "id");
    const CFrameElemTemplates::STag* stamp = CFrameElemTemplates::FindTag(instance->replacements, "idstamp");
    ASSERT_TRUE(id != nullptr && stamp != nullptr) << instance->node.GetAttrStr("id");
    // The template takes its id from the replacement while lookups go by the attribute. If the two
    // differed, a type found under one id would carry another.
    EXPECT_EQ(id->value, instance->node.GetAttrStr("id"));
    EXPECT_EQ(stamp->value, instance->node.GetAttrStr("idstamp"));
  }

  CFrameElemTypeDef def;
  const XMLItem wall = ElemTypes().GetElemType("EW-145 own", &def, true);
  ASSERT_FALSE(wall.IsEmpty());
  EXPECT_STREQ(wall.GetAttrStr("idstamp"), "EW");
  const struct {
    const char* ref;
    const char* type;
    const char* thickness;
    const char* node;
  } layers[] = {{"Gypsum 12.5 own", "boarding_ext", "0.0125", "boarding"},
                {"Studs 45x145 own", "core", "0.145", "layer"},
                {"Gypsum 12.5 own", "boarding_int", "0.0125", "boarding"}};
  // ASSERT and not EXPECT, because the loop below indexes the layers and must not run past the end
  // of a shorter list.
  ASSERT_EQ(def.LayerCount(), std::size(layers));
  for (std::size_t i = 0; i < std::size(layers); ++i) {
    const CFrameElemTypeLayer& layer = def.GetLayerAt(i);
    EXPECT_STREQ(layer.refId, layers[i].ref) << i;
    // The type comes from the wall's entry and the thickness from the type behind the ref: the
    // same gypsum instance serves as outer and as inner boarding, with 0.0125 both times.
    EXPECT_STREQ(layer.GetAttr("type", true), layers[i].type) << i;
    EXPECT_STREQ(layer.GetAttr("thickness", true), layers[i].thickness) << i;
    // The name of the node behind the ref shows that an instance written as a layer can expand
    // into a "boarding" element, as its template has it.
    EXPECT_STREQ(layer.refNode.GetName(), layers[i].node) << i;
  }
  // The studs' plates take the studs' material through their "@matid" defaults.
  const XMLItem studs = def.GetLayerAt(1).refNode;
  EXPECT_STREQ(studs.GetChildByPath("planks/material").GetAttrStr("id"), "C24-45x145");
  EXPECT_STREQ(def.GetLayerAt(0).refNode.GetChildByName("board").GetAttrStr("id"), "Gypsum-12.5");
  EXPECT_STREQ(def.GetLayerAt(0).refNode.GetChildByName("board").GetAttrStr("height"), "2.7");
}

}  // namespace
