// The host's environment through the function table: view databases and
// windows, unit preferences and the grid, and the modes that are no history.
#include <cstring>
#include <string>
#include <vector>

#include "DG/Dialog.hpp"
#include "DG/UserControl.hpp"
#include "GSRoot/Memory.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Drives the host through its selector calls and named calls and checks the answers against the
// in-memory model, which tests change through MutableDb() and read through Db(). Most tests take
// their host from SpTest::HostFixture; the user control test builds its own TestHost. Some save
// the project and load it into a second SpHost::Host, so that what they compare has passed through
// the file. GUID lists come back as a GSHandle of packed GUIDs: Guids() copies them out, takes a
// null handle as an empty list and frees the handle, so the caller must not use that handle again.
std::vector<API_Guid> Guids(GSHandle h) {
  std::vector<API_Guid> out(h == nullptr ? 0 : size_t(BMGetHandleSize(h)) / sizeof(API_Guid));
  if (!out.empty()) std::memcpy(out.data(), *h, out.size() * sizeof(API_Guid));
  BMKillHandle(&h);
  return out;
}

// Adds nothing to the fixture but a test name. GoogleTest builds a new fixture object for each
// test, so the story test at the end of the file, which shares this one, does not run on the same
// object.
struct DatabaseTest : SpTest::HostFixture {};

TEST_F(DatabaseTest, ViewDatabasesAreMadeCurrentByTypeAndGuid) {
  SpHost::Model& db = Host().MutableDb();
  const HostDatabaseInfo section = db.AddDatabase(HostDatabaseType::Section, u"A-A");
  const HostDatabaseInfo layout1 = db.AddDatabase(HostDatabaseType::Layout, u"Sheet 1");
  const HostDatabaseInfo layout2 = db.AddDatabase(HostDatabaseType::Layout, u"Sheet 2");
  EXPECT_EQ(layout2.index, 2);

  // A change made through CDAT is read back from two sides: GDAT must name the same section by
  // GUID, and GWIN must report a section window although no window call was made.
  HostDatabaseInfo want = section;
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), &want, nullptr, nullptr), NoError);
  HostDatabaseInfo now{};
  ASSERT_EQ(HostDatabase(HostSel("GDAT"), &now, nullptr, nullptr), NoError);
  EXPECT_EQ(now.typeID, HostDatabaseType::Section);
  EXPECT_EQ(now.databaseUnId, section.databaseUnId);
  HostWindowInfo win{};
  ASSERT_EQ(HostDatabase(HostSel("GWIN"), &win, nullptr, nullptr), NoError);
  EXPECT_EQ(win.typeID, HostDatabaseType::Section);

  // The floor plan by its type alone; a view database needs its GUID.
  HostDatabaseInfo plan{};
  plan.typeID = HostDatabaseType::FloorPlan;
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), &plan, nullptr, nullptr), NoError);
  ASSERT_EQ(HostDatabase(HostSel("GDAT"), &now, nullptr, nullptr), NoError);
  // The test itself added only a section and two layouts, so the floor plan at the front of the
  // list was in the model before them.
  EXPECT_EQ(now.databaseUnId, db.databases.front().databaseUnId);
  // The reset drops the section's GUID left from the first call. With it still in place the
  // request would be complete and could not show that the type alone is refused.
  want = HostDatabaseInfo{};
  want.typeID = HostDatabaseType::Section;
  EXPECT_EQ(HostDatabase(HostSel("CDAT"), &want, nullptr, nullptr), APIERR_BADDATABASE);
  want.databaseUnId = layout1.databaseUnId;  // a layout's GUID under the section type
  EXPECT_EQ(HostDatabase(HostSel("CDAT"), &want, nullptr, nullptr), APIERR_BADDATABASE);

  // CHWD takes the type and the GUID as two arguments instead of one info record. A layout without
  // its GUID is refused here too, but with the window error, not the database error that CDAT
  // gives.
  Int32 layoutType = HostDatabaseType::Layout;
  EXPECT_EQ(HostDoCommand(HostSel("CHWD"), &layoutType, nullptr, nullptr), APIERR_BADWINDOW);
  ASSERT_EQ(HostDoCommand(HostSel("CHWD"), &layoutType, const_cast<API_Guid*>(&layout2.databaseUnId), nullptr),
            NoError);
  // Changing the window also changes the current database: GDAT now answers with the second
  // layout, though CDAT last chose the floor plan.
  ASSERT_EQ(HostDatabase(HostSel("GDAT"), &now, nullptr, nullptr), NoError);
  EXPECT_EQ(now.databaseUnId, layout2.databaseUnId);

  // GLDI lists layouts only, in the order they were added; the section and the floor plan must not
  // appear.
  GSHandle ids = nullptr;
  ASSERT_EQ(HostDatabase(HostSel("GLDI"), &ids, nullptr, nullptr), NoError);
  EXPECT_EQ(Guids(ids), (std::vector<API_Guid>{layout1.databaseUnId, layout2.databaseUnId}));
  HostDatabaseInfo info{};
  // The type is left at zero on purpose: GDBI finds the database by GUID alone and fills in the
  // type.
  info.databaseUnId = section.databaseUnId;
  ASSERT_EQ(HostDatabase(HostSel("GDBI"), &info, nullptr, nullptr), NoError);
  EXPECT_EQ(info.typeID, HostDatabaseType::Section);
}


struct PrefsTest : SpTest::HostFixture {};

TEST_F(PrefsTest, UnitPreferencesAndGridAnswerWhatTheProjectHolds) {
  SpHost::Model& db = Host().MutableDb();
  // The groups get different values, such as length unit 2 for working units and 6 for dimensions,
  // so an answer taken from the wrong group would show.
  db.workingUnits.units.lengthUnit = 2;  // cm
  db.workingUnits.units.lengthDecimals = 1;
  db.workingUnits.units.areaDecimals = 4;
  db.dimensionUnits.units.lengthUnit = 6;  // decimal feet shown as fractions
  db.dimensionUnits.units.lengthFlag = 1;
  db.calcUnits.calcUnits.areaUnit = 3;
  db.calcUnits.calcUnits.volumeUnit = 7;
  db.calcUnits.calcUnits.lengthFlag = 1;
  db.grid.snapOn = 1;
  db.grid.flags = 1;
  db.grid.angle = 30.0;
  db.originOffset = {1.0, 2.0, 0.0};

  HostPrefs p{};
  Int32 kind = HostPrefsKind::WorkingUnits;
  ASSERT_EQ(HostEnvironment(HostSel("GPRF"), &p, &kind, nullptr), NoError);
  EXPECT_EQ(p.units.lengthUnit, 2);
  EXPECT_EQ(p.units.lengthDecimals, 1);
  EXPECT_EQ(p.units.areaDecimals, 4);
  kind = HostPrefsKind::Dimensions;
  ASSERT_EQ(HostEnvironment(HostSel("GPRF"), &p, &kind, nullptr), NoError);
  EXPECT_EQ(p.units.lengthUnit, 6);
  EXPECT_EQ(p.units.lengthFlag, 1);
  // The test never sets this, so 3 is the model's own default. The same record held 1 from the
  // working units a moment ago, so the call must also have overwritten the old answer.
  EXPECT_EQ(p.units.lengthDecimals, 3);
  kind = HostPrefsKind::CalcUnits;
  ASSERT_EQ(HostEnvironment(HostSel("GPRF"), &p, &kind, nullptr), NoError);
  EXPECT_EQ(p.calcUnits.areaUnit, 3);
  EXPECT_EQ(p.calcUnits.volumeUnit, 7);
  EXPECT_EQ(p.calcUnits.lengthFlag, 1);
  EXPECT_EQ(p.calcUnits.lengthDecimals, 3);
  // The kind is checked before anything is answered as valid: a number with no preferences behind
  // it gives an error code.
  kind = 5;
  EXPECT_EQ(HostEnvironment(HostSel("GPRF"), &p, &kind, nullptr), APIERR_BADPARS);

  HostGridRecord grid{};
  ASSERT_EQ(HostDatabase(HostSel("GGRI"), &grid, nullptr, nullptr), NoError);
  // The step was not set above, so 1.0 is the default and shows that setting the other grid fields
  // left it alone.
  EXPECT_EQ(grid.snapStepX, 1.0);
  EXPECT_EQ(grid.snapOn, 1);
  EXPECT_EQ(grid.angle, 30.0);
  API_Coord3D offset{};
  ASSERT_EQ(HostDatabase(HostSel("GOFS"), &offset, nullptr, nullptr), NoError);
  EXPECT_EQ(offset.y, 2.0);

  const std::string path = Test().Root() + "u.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  // The second host knows the changed settings only from the file, so finding 7 and 30.0 in it
  // proves they were both written and read.
  SpHost::Host other;
  ASSERT_EQ(other.LoadProject(path), NoError);
  EXPECT_EQ(other.Db().calcUnits.calcUnits.volumeUnit, 7);
  EXPECT_EQ(other.Db().grid.angle, 30.0);
}


struct ModesTest : SpTest::HostFixture {};

// Run as an undoable command: it switches the suspend mode through SUSP, which needs no elements,
// and then returns an error so that the command fails after the switch.
GSErrCode SuspendThenFail(void*) {
  EXPECT_EQ(HostElementTool(nullptr, 0, HostSel("SUSP"), nullptr), NoError);
  return APIERR_GENERAL;
}

TEST_F(ModesTest, SuspendGroupsAndTheCurrentDatabaseAreNotHistory) {
  // A mode switched inside a failing command stays switched: the guard that
  // switched it finds it on when it switches it back.
  ASSERT_EQ(ACAPI_CallUndoableCommand("Fails", &SuspendThenFail, nullptr), APIERR_GENERAL);
  // Starts as false, so the check below passes only if the host really writes true.
  bool on = false;
  ASSERT_EQ(HostEnvironment(HostSel("ISSG"), &on, nullptr, nullptr), NoError);
  EXPECT_TRUE(on);

  // The line gives Undo() a step to take back, so the two mode changes that follow it can be seen
  // to stay.
  Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
  // SUSP toggles. The failed command left the mode on, so this call turns it off, and off is what
  // must be found after the undo.
  ASSERT_EQ(HostElementTool(nullptr, 0, HostSel("SUSP"), nullptr), NoError);
  Int32 threeD = HostDatabaseType::ThreeD;
  ASSERT_EQ(HostDoCommand(HostSel("CHWD"), &threeD, nullptr, nullptr), NoError);
  // If the modes belonged to the history, going back past them would bring suspend back on and
  // leave the 3D window. Both must stay as last set.
  ASSERT_EQ(Host().Undo(), NoError);
  ASSERT_EQ(HostEnvironment(HostSel("ISSG"), &on, nullptr, nullptr), NoError);
  EXPECT_FALSE(on);
  HostDatabaseInfo now{};
  ASSERT_EQ(HostDatabase(HostSel("GDAT"), &now, nullptr, nullptr), NoError);
  EXPECT_EQ(now.typeID, HostDatabaseType::ThreeD);
}

}  // namespace

namespace {

struct ElementDatabaseTest : SpTest::HostFixture {};

TEST_F(ElementDatabaseTest, ElementsBelongToTheDatabaseTheyWereMadeIn) {
  // Made before the section becomes current, so the wall belongs to the floor plan. The order
  // matters, because creation takes the database that is current at that moment.
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  HostDatabaseInfo section = Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"A-A");
  const API_Guid plan = Host().Db().databases.front().databaseUnId;
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), &section, nullptr, nullptr), NoError);

  HostElementRecord line{};
  line.header.typeID = HostElemType::Line;
  line.line.endC = {1.0, 1.0};
  // Creation writes the new GUID into the record's header; the expected lists and the check after
  // loading rely on it.
  ASSERT_EQ(HostElementCreate(&line, nullptr), NoError);
  HostElementRecord rec{};
  rec.header.guid = wall;
  EXPECT_EQ(ACAPI_Element_Get(&rec, 0), APIERR_BADDATABASE) << "a floor-plan element seen from a section";
  // Deletion is refused like reading, so the wall is still there for the lists below.
  EXPECT_EQ(HostElementDelete(&wall, 1), APIERR_BADDATABASE);

  // A null database asks for the current one. The other cases point at plan and section, which
  // must outlive the table.
  struct Case {
    const char* what;
    const API_Guid* database;
    std::vector<API_Guid> listed;
  };
  const Case cases[] = {
      {"current (the section)", nullptr, {line.header.guid}},
      {"the floor plan by GUID", &plan, {wall}},
      {"the section by GUID", &section.databaseUnId, {line.header.guid}},
  };
  for (const Case& c : cases) {
    GSHandle h = nullptr;
    // Element type 0 sets no limit to one type: the same call returns a wall from one database and
    // a line from the other.
    ASSERT_EQ(HostElementGetList(0, &h, 0, 0, c.database), NoError) << c.what;
    EXPECT_EQ(Guids(h), c.listed) << c.what;
  }
  const API_Guid nowhere = GS::Guid::Generate();
  GSHandle h = nullptr;
  EXPECT_EQ(HostElementGetList(0, &h, 0, 0, &nowhere), APIERR_BADDATABASE);
  // The filter answers 1 or 0, not an error code. The wall passes when asked about the floor plan
  // and fails with a null database, because the section is still current.
  EXPECT_EQ(HostElementFilter(&wall, 0, 0, &plan), 1);
  EXPECT_EQ(HostElementFilter(&wall, 0, 0, nullptr), 0);

  // The 3D window shows the floor plan's elements.
  Int32 threeD = HostDatabaseType::ThreeD;
  ASSERT_EQ(HostDoCommand(HostSel("CHWD"), &threeD, nullptr, nullptr), NoError);
  EXPECT_EQ(ACAPI_Element_Get(&rec, 0), NoError);

  const std::string path = Test().Root() + "d.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  SpHost::Host other;
  ASSERT_EQ(other.LoadProject(path), NoError);
  // The element must come back with the GUID of its database, not merely be present, or it would
  // turn up in the wrong list after loading.
  EXPECT_EQ(other.Db().Find(line.header.guid)->database, section.databaseUnId);
}

}  // namespace

namespace {

struct ViewTest : SpTest::HostFixture {};

TEST_F(ViewTest, ZoomReferenceLevelsAndAutotextsAnswerWhatTheProjectHolds) {
  API_Box box{};
  ASSERT_EQ(HostDatabase(HostSel("GZOM"), &box, nullptr, nullptr), NoError);
  API_Box wanted{1.0, 2.0, 11.0, 8.0};
  ASSERT_EQ(HostDatabase(HostSel("SZOM"), &wanted, nullptr, nullptr), NoError);
  ASSERT_EQ(HostDatabase(HostSel("GZOM"), &box, nullptr, nullptr), NoError);
  EXPECT_EQ(box.xMax, 11.0);
  // xMin and xMax are both 1.0, so the box has no width although its height is 6, and that is
  // enough for a refusal.
  API_Box empty{1.0, 2.0, 1.0, 8.0};
  EXPECT_EQ(HostDatabase(HostSel("SZOM"), &empty, nullptr, nullptr), APIERR_BADPARS);
  ASSERT_EQ(HostDatabase(HostSel("RBDB"), nullptr, nullptr, nullptr), NoError);
  // RBDB is the second of exactly two recordings, so at most one of the four zoom calls before it
  // was recorded.
  ASSERT_EQ(Host().Recordings().size(), 2u);
  EXPECT_EQ(Host().Recordings()[1].what, "RBDB");

  Host().MutableDb().refLevels.refLevels.refLevel2 = 1.25;
  HostPrefs p{};
  Int32 kind = HostPrefsKind::RefLevels;
  ASSERT_EQ(HostEnvironment(HostSel("GPRF"), &p, &kind, nullptr), NoError);
  EXPECT_EQ(p.refLevels.refLevel2, 1.25);
  // The name was not set by the test, so this is a default. Wrapping it in a string compares the
  // characters; comparing the bare arrays would compare addresses.
  EXPECT_EQ(std::u16string(p.refLevels.refName1), u"Sea Level");

  Int32 autotexts = 7;
  // A non-null junk value, never dereferenced: the check for nullptr passes only if the host
  // overwrites it.
  GSHandle h = reinterpret_cast<GSHandle>(1);
  ASSERT_EQ(HostUtility(HostSel("GATS"), &h, &autotexts, nullptr), NoError);
  EXPECT_EQ(h, nullptr) << "no autotexts: no handle";
  Host().MutableDb().SetAutoText("PROJECTNAME", "Kåta");
  Host().MutableDb().SetAutoText("CLIENT", "A");
  Host().MutableDb().SetAutoText("CLIENT", "B");  // replaces
  ASSERT_EQ(HostUtility(HostSel("GATS"), &h, &autotexts, nullptr), NoError);
  ASSERT_NE(h, nullptr);
  // Names and values alternate, each ended by a zero byte: 12 for PROJECTNAME, 6 for the first
  // value (å takes two bytes in UTF-8), 7 for CLIENT and 2 for B make 27. The length must be
  // given, since a string built from the literal alone would stop at the first zero. CLIENT keeps
  // one entry, with its last value.
  EXPECT_EQ(std::string(*h, size_t(BMGetHandleSize(h))), std::string("PROJECTNAME\0Kåta\0CLIENT\0B\0", 27));
  BMKillHandle(&h);
}

TEST_F(ViewTest, UngroupTakesElementsOutOfTheirGroupsAsOneStep) {
  const API_Guid a = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const API_Guid b = Test().Create(SpHost::MakeLine({0, 1}, {1, 1}));
  API_Guid members[] = {a, b};
  API_Guid group{};
  ASSERT_EQ(HostGroupCreate(members, 2, &group, nullptr), NoError);
  // Read after the group is made, so that only the ungrouping steps are counted.
  const size_t steps = Host().UndoDepth();

  ASSERT_EQ(HostElementTool(&a, 1, HostSel("UGRP"), nullptr), NoError);
  EXPECT_TRUE(IsNullGuid(Host().Db().Find(a)->rec.header().groupGuid));
  GSHandle h = nullptr;
  ASSERT_EQ(HostGroupGetElements(&group, &h), NoError);
  EXPECT_EQ(Guids(h), std::vector<API_Guid>{b});
  ASSERT_EQ(HostElementTool(&b, 1, HostSel("UGRP"), nullptr), NoError);
  EXPECT_EQ(HostGroupGetElements(&group, &h), APIERR_BADID) << "an empty group goes";
  // Two successful UGRP calls add one step each. Removing the emptied group belongs to the second
  // call's step and adds none of its own.
  EXPECT_EQ(Host().UndoDepth(), steps + 2);

  const API_Guid unknown = GS::Guid::Generate();
  // One known and one unknown GUID: the whole call is refused.
  API_Guid mixed[] = {a, unknown};
  EXPECT_EQ(HostElementTool(mixed, 2, HostSel("UGRP"), nullptr), APIERR_BADID);
  // Takes back the ungrouping of b, which restores its membership under the old group GUID. Had
  // the refused call left a step, this undo would have used that one up and b would still be
  // outside the group.
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_EQ(Host().Db().Find(b)->rec.header().groupGuid, group);
}

}  // namespace

namespace {

struct ShapeTest : SpTest::HostFixture {};

TEST_F(ShapeTest, BoundsOfAnElementAndTheFillsOfCompositeSkins) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  HostElem3DInfo info{};
  ASSERT_EQ(HostElementGet3DInfo(&wall, &info), NoError);
  const API_Box3D& box = info.bounds;
  // The wall runs from x = 0 to x = 5 and is 2.7 high, so the extents follow from its arguments.
  // They are compared with a tolerance because they are differences of floating-point values.
  EXPECT_NEAR(box.xMax - box.xMin, 5.0, 1e-9);
  EXPECT_NEAR(box.zMax - box.zMin, 2.7, 1e-9);
  ASSERT_EQ(HostElementDelete(&wall, 1), NoError);
  // A deleted element has an error code of its own, unlike a GUID the host has never seen, which
  // gives APIERR_BADID in the ungroup test.
  EXPECT_EQ(HostElementGet3DInfo(&wall, &info), APIERR_DELETED);

  HostAttributeDefinition def{};
  ASSERT_EQ(HostAttributeGetDefinition(HostAttrType::Composite, 1, &def), NoError);
  ASSERT_NE(def.skins, nullptr);
  // The handle holds HostSkin records one after another, so their number is the size in bytes
  // divided by the size of one record.
  const auto* skins = reinterpret_cast<const HostSkin*>(*def.skins);
  const size_t n = size_t(BMGetHandleSize(def.skins)) / sizeof(HostSkin);
  // Without this an empty composite would skip the loop and pass with nothing checked.
  ASSERT_GT(n, 0u);
  for (size_t i = 0; i < n; ++i) {
    const SpHost::Attribute* bm =
        Host().Db().FindAttribute(HostAttrType::BuildingMaterial, skins[i].buildingMaterial);
    ASSERT_NE(bm, nullptr);
    // A skin's fill comes from the cut fill of its building material, so the two must agree for
    // each skin.
    EXPECT_EQ(skins[i].fillInd, bm->rec.buildingMaterial.cutFill) << "skin " << i;
    EXPECT_NE(skins[i].fillInd, 0) << "skin " << i;
  }
  // The definition's skin handle belongs to the caller, who has to free it.
  BMKillHandle(&def.skins);
}

}  // namespace

namespace {

struct AttributeGuidTest : SpTest::HostFixture {};

TEST_F(AttributeGuidTest, AttributesAreFoundByTheirGuidWithoutAType) {
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  layer.header.index = 1;
  ASSERT_EQ(HostAttributeGet(&layer), NoError);
  ASSERT_FALSE(IsNullGuid(layer.identity.guid));
  // The layer and the fill both have index 1, so only the GUID can tell them apart once no type is
  // given.
  HostAttributeRecord fill{};
  fill.header.typeID = HostAttrType::Filltype;
  fill.header.index = 1;
  ASSERT_EQ(HostAttributeGet(&fill), NoError);
  EXPECT_NE(fill.identity.guid, layer.identity.guid);

  HostAttributeRecord byGuid{};
  byGuid.identity.guid = layer.identity.guid;
  ASSERT_EQ(HostAttributeSearch(&byGuid), NoError);
  EXPECT_EQ(byGuid.header.typeID, HostAttrType::Layer);
  EXPECT_STREQ(byGuid.header.name, layer.header.name);
  // Cleared so that the type and name found by the last search cannot help this one; only the
  // unknown GUID is left.
  byGuid = HostAttributeRecord{};
  byGuid.identity.guid = GS::Guid::Generate();
  EXPECT_EQ(HostAttributeSearch(&byGuid), APIERR_BADID);
}

// 'SUCC': a control of the add-on's is filled with the attributes its kind asks for
// (22: the line types of a fill's outline).
TEST(UserControlTest, TheHostFillsPenMaterialLayerAndFillControlsWithTheProjectsAttributes) {
  SpTest::TestHost test;
  const SpHost::Model& model = test.Host().Db();
  DG::ModalDialog panel("controls", 100, 100);
  const struct {
    Int32 kind;
    Int32 attributes;  // 0: the control is left to the add-on
  } cases[] = {{0, HostAttrType::Pen},       {1, HostAttrType::Pen},       {18, HostAttrType::Layer},
               {21, HostAttrType::Filltype}, {22, HostAttrType::Linetype}, {16, HostAttrType::Material},
               {5, 0}};
  for (const auto& c : cases) {
    DG::UserControl control(panel, DG::Rect{0, 0, 10, 10}, c.kind);
    ASSERT_EQ(HostInteraction_SetUpUserControl(&control), NoError);
    std::vector<std::string> names;
    for (const DG::UserControl::Entry& e : control.GetEntries()) names.push_back(e.text);
    std::vector<std::string> expected;
    // For kind 5 the expected list stays empty, so the check below also proves that the host added
    // no entries to that control.
    if (c.attributes != 0)
      for (const SpHost::Attribute& a : model.Attributes(c.attributes)) expected.push_back(a.rec.header.name);
    EXPECT_EQ(names, expected) << "kind " << c.kind;
    if (c.attributes != 0) {
      // Two empty lists would compare equal, so the project must really have attributes of this
      // type.
      EXPECT_FALSE(expected.empty());
      // The last entry's value equals the number of entries: with four attributes it must be 4,
      // not 3.
      EXPECT_EQ(control.GetEntries().back().value, Int32(expected.size())) << "kind " << c.kind;
    }
  }
}

}  // namespace

// 'CSTO' action 3: a story below the lowest, its index the lowest's minus 1, named as
// asked, one undo step; refused for any other reference or an unterminated name.
// Negative stories and their elements survive the project file.
TEST_F(DatabaseTest, AStoryIsMadeBelowTheLowest) {
  // cmd starts zeroed, so the copied name is terminated by the zeros after it. The copy has no
  // bound of its own, so a name passed here must be shorter than uName.
  auto below = [](Int16 reference, const std::u16string& name) {
    HostStoryCmd cmd{};
    cmd.action = 3;
    cmd.index = reference;
    std::copy(name.begin(), name.end(), cmd.uName);
    return HostEnvironment_StoryCommand(&cmd);
  };
  const std::size_t steps = Host().UndoDepth();
  ASSERT_EQ(below(0, u"Foundation"), NoError);
  EXPECT_EQ(Host().UndoDepth(), steps + 1);
  const SpHost::Story* made = Host().Db().FindStory(-1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, u"Foundation");
  EXPECT_LT(made->level, Host().Db().FindStory(0)->level);
  // Story 0 was the lowest for the first call, but that call made story -1, so the same request is
  // now refused.
  EXPECT_EQ(below(0, u"Again"), APIERR_BADINDEX) << "not the lowest any more";
  HostStoryCmd unterminated{};
  unterminated.action = 3;
  // -1 is the right reference by now, so the name, filled to its last character with no
  // terminator, is the only reason left for a refusal.
  unterminated.index = -1;
  std::fill(std::begin(unterminated.uName), std::end(unterminated.uName), u'x');
  EXPECT_EQ(HostEnvironment_StoryCommand(&unterminated), APIERR_BADPARS);
  // A refused request must leave no story behind; -2 is the index it would have been given.
  EXPECT_EQ(Host().Db().FindStory(-2), nullptr);

  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {3, 0}, 0.2, 0.6, -1));
  const std::string path = Test().Root() + "below.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  SpHost::Host other;
  ASSERT_EQ(other.LoadProject(path), NoError);
  ASSERT_NE(other.Db().FindStory(-1), nullptr);
  EXPECT_EQ(other.Db().FindStory(-1)->name, u"Foundation");
  EXPECT_EQ(other.Db().Find(wall)->rec.header().floorInd, -1);
}
