// The operations of the type dialogs on the store's instances, with three templates,
// a user folder and a project as fixtures: new, copied and re-based instances, deletes
// refused while a composite uses the instance, the instance check's message table,
// the layer type renumbering and the popups.
#include <fstream>
#include <functional>

#include "CoreFixture.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "KlHost/ChunkStore.hpp"

namespace {

using Instance = CFrameElemTemplates::CParsedInstance;

// Square brackets mark tags, with a type and a default after semicolons. The templates differ on
// purpose: tpl-layer has a default for one tag and none for the other, tpl-ab and tpl-script have
// no templatename, and tpl-script places a tag inside script text. The elemtype above them takes
// up an id outside the instance list.
constexpr const char* kCatalogue =
    "<sparvik><elem><elemtypes><elemtype id=\"Catalogue-only\"/></elemtypes><elemtemplates>"
    "<elemtemplate templateid=\"tpl-layer\" class=\"layer\" templatename=\"Layer\" templatename_fin=\"Kerros\" "
    "id=\"[id]\" idstamp=\"[idstamp]\"><layers><layer thickness=\"[thickness;type=length;default=0.045]\" "
    "mat=\"[matid;type=matid]\" type=\"core\"/></layers></elemtemplate>"
    "<elemtemplate templateid=\"tpl-wall\" class=\"composite\" templatename=\"Wall\" id=\"[id]\" "
    "idstamp=\"[idstamp]\"/>"
    "<elemtemplate templateid=\"tpl-ab\" class=\"boarding\" id=\"[id]\" a=\"[a;default=A0]\" b=\"[b;default=B0]\"/>"
    "<elemtemplate templateid=\"tpl-script\" class=\"layer\" id=\"[id]\"><script>x = [thickness;type=length]"
    "</script></elemtemplate>"
    "</elemtemplates></elem></sparvik>";

// Gives a thickness above the limit, so a layer made here passes the thickness check. The body
// goes after the strings and is used for the weight settings.
std::string Layer(const std::string& id, const std::string& extra = "", const std::string& body = "") {
  return "<layer based=\"tpl-layer\" id=\"" + id + "\" idstamp=\"\" type=\"layer\"" + extra +
         "><strings><replace source=\"id\">" + id +
         "</replace><replace source=\"thickness\">0.045</replace></strings>" + body + "</layer>";
}

// One row of a composite. The ref is the id of a layer instance, and studs names the layer type
// that this row follows. Without an anchor the row does not satisfy the composite's check, so at
// least one row of a complete composite has to be given one.
std::string Entry(const std::string& ref, const std::string& type = "core", const std::string& anchor = "",
                  const std::string& studs = "") {
  return "<layer ref=\"" + ref + "\" anchorname1=\"" + anchor + "\" anchorname2=\"\" type=\"" + type +
         "\" studs=\"" + studs + "\" spacepre=\"\"/>";
}

// Carries a non-empty idstamp, so that a copy can be told from a new instance, whose idstamp is
// empty. Empty entries give a composite without layers.
std::string Wall(const std::string& id, const std::string& entries, const std::string& extra = "") {
  return "<composite based=\"tpl-wall\" id=\"" + id + "\" idstamp=\"EW\" type=\"composite\"" + extra +
         "><strings><replace source=\"id\">" + id + "</replace></strings><layers>" + entries +
         "</layers></composite>";
}

// The check adds these flags up over a composite's rows, so a layer referenced twice counts twice.
std::string Weight(int door, int win) {
  return "<elemweight><bools door=\"" + std::to_string(door) + "\" win=\"" + std::to_string(win) +
         "\"/></elemweight>";
}

// Templates, instances and element types are global, so set-up replaces them and tear-down empties
// them. Each test starts with the catalogue's four templates and no instances, and brings in its
// own through Use().
struct InstanceOps : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    Blocks().Load(true);
    ResetElemTypesForTest();
    // The order matters: the catalogue must be on disk before Load reads it, and the templates are
    // then taken from the loaded root.
    std::ofstream(UserPath(kElemTypesFileName)) << kCatalogue;
    ElemTypes().Load(false);
    InstallElemTypes();
    store().instances.clear();
    store().LoadTemplates(ElemTypes().Root());
  }
  void TearDown() override {
    store().templates.clear();
    store().instances.clear();
    ResetElemTypesForTest();
    coretest::CoreFixture::TearDown();
  }
  static CFrameElemTemplates& store() { return ElemTemplates(); }
  static std::string UserPath(const char* name) { return GetUserSettingsPath(Settings().Block(), name); }
  // Replaces the whole list, so a reference taken from At() before this call must not be used
  // after it. The ASSERT leaves this helper but not the test.
  static void Use(const std::string& body) {
    store().instances.clear();
    ASSERT_TRUE(store().LoadInstancesFromText(("<templateinstances>" + body + "</templateinstances>").c_str(), true));
  }
  // Positions follow the order in which the text lists the instances. An index past the end
  // throws.
  static Instance& At(std::size_t i) { return *store().instances.at(i); }
  // The result is dereferenced without a check, so the id has to be one of the loaded templates.
  static const CFrameElemTemplates::CParsedTemplate& Tpl(const char* id) { return *store().FindTemplate(id); }
  static std::string Value(const Instance& instance, const std::string& name) {
    const CFrameElemTemplates::STag* tag = CFrameElemTemplates::FindTag(instance.replacements, name);
    return tag != nullptr ? tag->value : "<none>";
  }
};

// Numbering starts at 2 after the plain "Untitled", and layers and composites share it: the layer
// takes 3, so the wall gets 4.
TEST_F(InstanceOps, NewInstancesTakeTheFirstFreeUntitledIdAndTheTemplatesDefaults) {
  Use(Layer("Untitled") + Layer("Untitled 2"));
  std::shared_ptr<Instance> made;
  // Without a source instance the values come from the template's defaults.
  store().AddInstance(made, nullptr, Tpl("tpl-layer"));
  ASSERT_EQ(store().instances.back(), made);
  EXPECT_STREQ(made->node.GetName(), "layer");
  EXPECT_STREQ(made->node.GetAttr("id"), "Untitled 3");
  EXPECT_STREQ(made->node.GetAttr("based"), "tpl-layer");
  EXPECT_STREQ(made->node.GetAttr("idstamp"), "");
  EXPECT_STREQ(made->node.GetAttr("type"), "layer");
  // The attribute is missing altogether, not empty or "0".
  EXPECT_EQ(made->node.GetAttr("local"), nullptr);
  EXPECT_EQ(Value(*made, "id"), "Untitled 3");
  EXPECT_EQ(Value(*made, "thickness"), "0.045");
  // The template gives this tag no default, so it is present with an empty value.
  EXPECT_EQ(Value(*made, "matid"), "");
  EXPECT_TRUE(made->layers.empty());

  store().AddInstance(made, nullptr, Tpl("tpl-wall"));
  EXPECT_STREQ(made->node.GetName(), "composite");
  EXPECT_STREQ(made->node.GetAttr("id"), "Untitled 4");
}

TEST_F(InstanceOps, NothingIsCutAfterEscapingANewInstancesValues) {
  // A template id of 400 ampersands escapes to 2000 characters, a default is 1100
  // characters long: both are written whole.
  std::string escaped;
  // Each ampersand takes five characters in escaped form, so 400 of them make 2000. Read back from
  // the attribute they must be 400 again.
  for (int i = 0; i < 400; ++i) escaped += "&amp;";
  XMLParseStatus status;
  const XMLItem root = XMLItem::Parse(("<sparvik><elem><elemtemplates><elemtemplate templateid=\"" + escaped +
                                       "\" class=\"layer\"><v>[x;default=" + std::string(1100, 'a') +
                                       "]</v></elemtemplate></elemtemplates></elem></sparvik>").c_str(),
                                      nullptr, &status);
  // Replaces the fixture's four templates, which is why one is left and can be taken by position.
  store().LoadTemplates(root);
  ASSERT_EQ(store().templates.size(), 1u);
  std::shared_ptr<Instance> made;
  store().AddInstance(made, nullptr, *store().templates[0]);
  EXPECT_EQ(std::string(made->node.GetAttr("based")), std::string(400, '&'));
  EXPECT_EQ(Value(*made, "x"), std::string(1100, 'a'));
}

// The second copy gets the number 2, not 1. Copies keep the local flag, the idstamp and the layers
// of their source; the id changes in the attribute as well as in the value of the id tag.
TEST_F(InstanceOps, CopiesAreNamedFromTheIdWithCopyAndKeepWhatTheyCopy) {
  Use(Wall("Wall", Entry("L1"), " local=\"1\""));
  std::shared_ptr<Instance> first, second;
  store().AddInstance(first, &At(0), Tpl("tpl-wall"));
  store().AddInstance(second, &At(0), Tpl("tpl-wall"));
  EXPECT_STREQ(first->node.GetAttr("id"), "Wall - Copy");
  EXPECT_STREQ(second->node.GetAttr("id"), "Wall - Copy2");
  EXPECT_EQ(Value(*second, "id"), "Wall - Copy2");
  EXPECT_STREQ(second->node.GetAttr("local"), "1");
  EXPECT_STREQ(second->node.GetAttr("idstamp"), "EW");
  ASSERT_EQ(second->layers.size(), 1u);
  // Changes the copy so that the next line can show the source is unaffected.
  second->node.SetAttr("x", "idstamp", "idstamp");
  EXPECT_STREQ(At(0).node.GetAttr("idstamp"), "EW") << "a deep copy";

  // A long id is cut before the suffix is added, never the name made from it (ids
  // compare on 31 characters, so every candidate is taken and the last one is used).
  Use(Layer(std::string(300, 'w')));
  store().AddInstance(first, &At(0), Tpl("tpl-layer"));
  // The 300 characters are cut to 255 and the suffix adds 11, so the whole id has 266.
  EXPECT_EQ(std::string(first->node.GetAttr("id")), std::string(255, 'w') + " - Copy9999");
}

// The old instance has values for a and c, the new template has tags for id, a and b. So a keeps
// its value unless reset is set, b takes its default either way, and c is dropped because the
// template has no such tag.
TEST_F(InstanceOps, ReBasingKeepsValuesByNameAndResetTakesNonEmptyDefaults) {
  const std::string old = "<boarding based=\"tpl-layer\" id=\"B\" type=\"layer\"><strings>"
                          "<replace source=\"a\">old-a</replace><replace source=\"c\">old-c</replace>"
                          "</strings></boarding>";
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    Use(Layer("x"));
    XMLParseStatus status;
    auto instance = std::make_shared<Instance>();
    instance->Parse(XMLItem::Parse(old.c_str(), nullptr, &status));
    instance->SetTemplate(Tpl("tpl-ab"), reset);
    EXPECT_STREQ(instance->node.GetAttr("based"), "tpl-ab");
    // The type now follows the class of the new template.
    EXPECT_STREQ(instance->node.GetAttr("type"), "boarding");
    EXPECT_STREQ(instance->node.GetName(), "boarding") << "the element name stays";
    ASSERT_EQ(instance->replacements.size(), 3u) << "id, a, b";
    EXPECT_EQ(Value(*instance, "a"), reset ? "A0" : "old-a");
    EXPECT_EQ(Value(*instance, "b"), "B0");
    EXPECT_EQ(Value(*instance, "c"), "<none>");
  }
}

// Each row that refers to the layer adds a name to the message, so "W1", which uses it twice,
// appears twice. A refused delete leaves the list as it was.
TEST_F(InstanceOps, DeletingALayerTypeInUseIsRefusedNamingEachUse) {
  Use(Layer("Studs") + Wall("W1", Entry("Studs") + Entry("Studs")) + Wall("W2", Entry("Studs")) + Layer("Free"));
  std::string message;
  EXPECT_FALSE(store().DeleteInstance(At(0), message));
  EXPECT_EQ(message, "Cannot delete layer because it is used in composite structures: \"W1\" \"W1\" \"W2\"");
  EXPECT_EQ(store().instances.size(), 4u);
  EXPECT_TRUE(store().DeleteInstance(At(3), message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(store().instances.size(), 3u);
  // An instance outside the list is reported as an error and nothing is removed.
  Instance stranger;
  EXPECT_FALSE(store().DeleteInstance(stranger, message));
  EXPECT_EQ(message, "Internal error: Cannot find instance");
}

// The same id stands in the user's file and, marked local, in the project. The list shows the
// project's, and deleting it must uncover the file's instead of leaving the id without an
// instance.
TEST_F(InstanceOps, DeletingTheProjectsInstanceBringsBackTheFilesOfItsId) {
  std::ofstream(UserPath("SparvikOwnElems.xml")) << "<templateinstances>" << Layer("Shared") << "</templateinstances>";
  const std::vector<std::string> texts{"<templateinstances>" + Layer("Shared", " local=\"1\"") +
                                       "</templateinstances>"};
  // The first call measures and the second fills the buffer, as the text list needs a buffer of
  // exactly that size.
  std::vector<unsigned char> buffer(kl::StringArrayToBuffer(texts, nullptr, 0));
  kl::StringArrayToBuffer(texts, buffer.data(), static_cast<UInt32>(buffer.size()));
  kl::CAcadChunkStore chunks;
  chunks.SetChunk("FEET", static_cast<Int32>(buffer.size()), 0, buffer.data());
  ASSERT_EQ(chunks.WriteToProject(), 0);
  store().Load();
  ASSERT_EQ(store().instances.size(), 1u) << "one id is listed once";
  std::string message;
  // Other findings are allowed here; what must not appear is a clash between the project's
  // instance and the file's hidden one.
  EXPECT_TRUE(store().ValidateInstance(At(0), message) || message.find("already used") == std::string::npos)
      << "the shadowed file entry is not another user of the id: " << message;
  ASSERT_TRUE(store().DeleteInstance(At(0), message));
  ASSERT_EQ(store().instances.size(), 1u);
  EXPECT_EQ(At(0).node.GetAttr("local"), nullptr) << "the file's instance is back";
}

// Each case lists the instances it needs and puts the one to be checked last. Messages are
// compared whole, so both the wording and the order of the findings are fixed by this table.
TEST_F(InstanceOps, TheInstanceCheckReportsEachFindingOnALine) {
  // Counts doors and windows once, so a composite that refers to it in a single row gets no note
  // about weights. Two rows give "doors 2, windows 2" and two findings.
  const std::string ok = Layer("Gyp", "", Weight(1, 1));
  struct Case {
    const char* what;
    std::string instances;  // the last one is checked
    bool complete;
    std::string message;
    std::string renameTo = "";  // the checked instance's id typed in afterwards
  };
  // Expected when none of the composite's layers counts doors or windows, as with the layer "L" in
  // the case with three cores.
  const std::string note = "Note: Weight of doors and windows are not calculated in exactly one layer (doors 0, windows 0)";
  // Some limits to know before changing a case: 31 characters pass and 32 do not, a thickness of
  // 0.0001 passes and 0.00005 does not, and an empty material is accepted. "coreX" counts as a
  // core, which makes three. The last case is complete although its message is not empty, so the
  // message alone does not tell whether an instance is complete.
  const std::vector<Case> cases = {
      {"a complete composite", ok + Wall("W", Entry("Gyp", "core", "front")), true, ""},
      {"an id another instance has", Layer("W") + ok + Wall("W2", Entry("Gyp", "core", "a")), false,
       "ID W is already used. Please edit the ID.", "W"},
      {"an id of the catalogue", ok + Wall("Catalogue-only", Entry("Gyp", "core", "a")), false,
       "ID Catalogue-only is already used. Please edit the ID."},
      {"an empty id", ok + Wall("", Entry("Gyp", "core", "a")), false, "Please enter the ID."},
      {"32 characters", ok + Wall(std::string(32, 'i'), Entry("Gyp", "core", "a")), false,
       "ID is too long after conversion to Unicode (is now 32, max is 31)"},
      {"31 characters", ok + Wall(std::string(31, 'i'), Entry("Gyp", "core", "a")), true, ""},
      {"no template", "<layer based=\"gone\" id=\"L\"/>", false,
       "Based on id=gone not found, please select suitable from Based on-list."},
      {"an unknown material", "<layer based=\"tpl-layer\" id=\"L\"><strings><replace source=\"matid\">NoSuch"
                              "</replace><replace source=\"matid\"></replace></strings></layer>", false,
       "Material \"NoSuch\" does not exist, please check."},
      {"a known material", "<layer based=\"tpl-layer\" id=\"L\"><strings><replace source=\"matid\">c24-45X95"
                           "</replace></strings></layer>", true, ""},
      {"thickness 0.00005", "<layer based=\"tpl-layer\" id=\"L\"><strings><replace source=\"thickness\">"
                            "0.00005</replace></strings></layer>", false, "Please enter layer thickness."},
      {"thickness 0.0001", "<layer based=\"tpl-layer\" id=\"L\"><strings><replace source=\"thickness\">"
                           "0.0001</replace></strings></layer>", true, ""},
      {"board sizes", "<layer based=\"tpl-ab\" id=\"B\"><strings><replace source=\"boardwidth\">x</replace>"
                      "<replace source=\"boardheight\">0</replace></strings></layer>", false,
       "Please enter board size.\nPlease enter board size."},
      {"a value that would become code",
       "<layer based=\"tpl-script\" id=\"S\"><strings><replace source=\"thickness\">0.6; os.exit()</replace>"
       "</strings></layer>", false,
       "Template instance S: the value of tag thickness is not a plain number and cannot stand in a script"},
      {"no layers", Wall("W", ""), false, "At least one layer is needed"},
      {"a missing layer", ok + Wall("W", Entry("Gyp", "core", "a") + Entry("Gone", "intstud")), false,
       "Referenced layer Gone is missing."},
      {"two weighed layers", ok + Wall("W", Entry("Gyp", "core", "a") + Entry("Gyp", "intstud")), false,
       "Weight of doors and windows are calculated in many layers (doors 2, windows 2)\n"
       "Note: Weight of doors and windows are not calculated in exactly one layer (doors 2, windows 2)"},
      {"an unknown type", ok + Wall("W", Entry("Gyp", "core", "a") + Entry("Gyp2", "odd")), false,
       "Referenced layer Gyp2 is missing.\nPlease check layer types, at least one is unknown."},
      {"no anchor", ok + Wall("W", Entry("Gyp")), false, "Enter at least single anchor name."},
      {"three cores", Layer("L") + Wall("W", Entry("L", "core", "a") + Entry("L", "core") + Entry("L", "coreX")),
       false, "There must be exactly one core layer (now 3)\n" + note},
      {"a cleared follow",
       ok + Layer("Plain") + Wall("W", Entry("Gyp", "core", "a", "core") + Entry("Plain", "intstud", "", "gone")),
       true, "Cleared non-existing follow: core\nCleared non-existing follow: gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use(c.instances);
    ASSERT_FALSE(store().instances.empty());
    // The duplicate id is set after loading, in the way a user types it, since loading lists an id
    // once and the two instances would not both be there.
    if (!c.renameTo.empty()) store().instances.back()->SetId(store(), c.renameTo);
    // Old text shows that the check replaces the message, also when there is nothing to report.
    std::string message = "stale";
    EXPECT_EQ(store().ValidateInstance(*store().instances.back(), message), c.complete);
    EXPECT_EQ(message, c.message);
  }
  // The follow is cleared in the instance itself: the next check is silent.
  Use(ok + Layer("Plain") + Wall("W", Entry("Gyp", "core", "a") + Entry("Plain", "intstud", "", "gone")));
  std::string message;
  // The result does not matter here; the call is made for its effect on the instance. The wall is
  // at position 2, after "Gyp" and "Plain".
  store().ValidateInstance(At(2), message);
  EXPECT_EQ(At(2).layers[1].studs, "");
  EXPECT_TRUE(store().ValidateInstance(At(2), message));
  EXPECT_EQ(message, "");
}

// The typed id is stored even when it clashes, in the tag's value too, and it is the check that
// refuses it. After a free id is typed, the instance is found under the new one at once.
TEST_F(InstanceOps, AnIdTypedInPlaceIsCheckedAgainstTheListAtOnce) {
  Use(Layer("A") + Layer("B"));
  std::string message;
  At(1).SetId(store(), "A");
  EXPECT_FALSE(store().ValidateInstance(At(1), message));
  EXPECT_EQ(message, "ID A is already used. Please edit the ID.");
  EXPECT_EQ(Value(At(1), "id"), "A");
  At(1).SetId(store(), "C");
  EXPECT_TRUE(store().ValidateInstance(At(1), message)) << message;
  EXPECT_EQ(store().FindById("C"), store().instances[1]);
}

// A kind that occurs once has no number, and several are numbered from 2. For extstud and core the
// count runs from the end of the list, for intstud from its start, so two extstud before the core
// become extstud3 and extstud2.
TEST_F(InstanceOps, LayerTypesAreNumberedOutwardsFromTheCore) {
  struct Case {
    std::vector<std::string> before, after;
  };
  // Old numbers and trailing characters are ignored: "core7" is numbered anew and "extstud2x"
  // becomes plain "extstud". A type that matches no kind turns into "UNKNOWN". Without a core the
  // numbering works the same way, and an empty list stays empty.
  const std::vector<Case> cases = {
      {{"extstud", "extstud", "core"}, {"extstud3", "extstud2", "core"}},
      {{"extstud", "core", "intstud", "intstud"}, {"extstud", "core", "intstud2", "intstud3"}},
      {{"core", "core7"}, {"core3", "core2"}},
      {{"extstud2x", "odd", "intstud"}, {"extstud", "UNKNOWN", "intstud"}},
      {{"intstud", "intstud"}, {"intstud2", "intstud3"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // Built by hand and not put in the store, as the numbering needs nothing but the instance's
    // own layers.
    Instance instance;
    for (const std::string& type : c.before) {
      CFrameElemTemplates::SInstanceLayer layer;
      layer.type = type;
      instance.layers.push_back(layer);
    }
    instance.NumberLayerTypes();
    std::vector<std::string> after;
    for (const auto& layer : instance.layers) after.push_back(layer.type);
    EXPECT_EQ(after, c.after);
  }
}

// The number passed in selects the kinds to list: 4096 gives composites, 3 gives the layer and
// boarding templates, and 8 matches none of those loaded.
TEST_F(InstanceOps, PopupsListByKindAndShowEmptyOnlyWithoutTemplates) {
  Use(Layer("L1") + Wall("W1", "") + Layer("L2") + Wall("W2", ""));
  std::vector<const CFrameElemTemplates::CParsedTemplate*> tpls;
  CFrameElemTemplates::SPopupEntries popup;
  store().TemplatePopupEntries("tpl-ab", tpls, 3, popup);
  // A template without a templatename is listed by its id.
  EXPECT_EQ(popup.texts, (std::vector<std::string>{"Layer", "tpl-ab", "tpl-script"}));
  // Positions count from 1, so the second entry is 2.
  EXPECT_EQ(popup.selected, 2);
  store().TemplatePopupEntries("none", tpls, 4096, popup);
  EXPECT_EQ(popup.texts, (std::vector<std::string>{"Wall"}));
  // An id that is not in the list selects the first entry.
  EXPECT_EQ(popup.selected, 1);
  store().TemplatePopupEntries(nullptr, tpls, 8, popup);
  EXPECT_TRUE(popup.texts.empty()) << "templates that do not match give no \"Empty\"";

  CFrameElemTemplates::InstanceList list;
  store().InstancePopupEntries("W2", list, 4096, popup);
  EXPECT_EQ(popup.texts, (std::vector<std::string>{"W1", "W2"}));
  EXPECT_EQ(popup.selected, 2);
  store().InstancePopupEntries("x", list, 3, popup);
  EXPECT_EQ(popup.texts, (std::vector<std::string>{"L1", "L2"}));

  store().templates.clear();
  store().TemplatePopupEntries(nullptr, tpls, 4096, popup);
  // The text "Empty" has no template behind it: tpls stays empty while the popup has one entry, so
  // a position in the popup must not be used as an index without checking.
  EXPECT_EQ(popup.texts, (std::vector<std::string>{"Empty"}));
  EXPECT_TRUE(tpls.empty());
  store().instances.clear();
  store().InstancePopupEntries(nullptr, list, 4096, popup);
  EXPECT_EQ(popup.texts, (std::vector<std::string>{"Empty"}));
}

}  // namespace
