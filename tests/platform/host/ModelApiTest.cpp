// Attributes, library parts, stories, selection, databases, interaction and the
// record declarations the add-on and the host share.
#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Exercises the host's C-style calls through a fixture that gives each test a host: the tests fill
// zeroed records, pass them in and check both the returned code and what the host wrote back.
// Setup goes through Test(), while Host() gives a direct look at the model, so a result can be
// checked apart from the call that made it. Many calls hand out memory handles; the test then owns
// the handle, copies or checks what it needs and kills it. Most error cases are provoked after a
// successful call of the same kind, so the code returned points at the one value that was changed.
struct ModelApiTest : SpTest::HostFixture {};

TEST_F(ModelApiTest, RecordFieldDeclaredOnceServesBothSides) {
  Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Box", GS::Guid::Generate(), 1, 1));
  HostElementRecord rec{};  // the add-on side fills the record by field name...
  rec.header.typeID = HostElemType::Object;
  rec.object.libInd = lib;
  rec.object.pos = {2.0, 3.0};
  ASSERT_EQ(HostElementCreate(&rec, nullptr), NoError);
  const SpHost::Element* e = Host().Db().Find(rec.header.guid);  // ...the host reads the same field
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->rec.object().libInd, lib);
  // The values are also read at fixed byte offsets, which ties the record's layout down as well as
  // its field names: the part index at byte 276 and pos.x, here 2.0, at byte 288. A field inserted
  // or resized ahead of them makes this fail. Copying with memcpy avoids reading through a pointer
  // of the wrong type.
  Int32 atByte276 = 0;
  double atByte288 = 0;
  std::memcpy(&atByte276, e->rec.Bytes() + 276, sizeof atByte276);
  std::memcpy(&atByte288, e->rec.Bytes() + 288, sizeof atByte288);
  EXPECT_EQ(atByte276, lib);
  EXPECT_EQ(atByte288, 2.0);
}

TEST_F(ModelApiTest, AttributesAreFoundByIndexAndByNameAndNamesStayUnique) {
  Int32 layers = 0;
  ASSERT_EQ(HostAttributeGetCount(HostAttrType::Layer, &layers), NoError);
  ASSERT_GE(layers, 1);
  HostAttributeRecord attr{};
  attr.header.typeID = HostAttrType::Layer;
  // The search ignores case and writes the stored spelling back, so "STRUCTURE" comes back as
  // "Structure". It also fills in the index, which the change and the read below rely on.
  std::strcpy(attr.header.name, "STRUCTURE");
  ASSERT_EQ(HostAttributeSearch(&attr), NoError);
  EXPECT_STREQ(attr.header.name, "Structure");
  const Int32 index = attr.header.index;

  attr.header.flags = HostLayerFlag::Hidden;
  ASSERT_EQ(HostAttributeModify(&attr, nullptr), NoError);
  HostAttributeRecord back{};
  back.header.typeID = HostAttrType::Layer;
  back.header.index = index;
  ASSERT_EQ(HostAttributeGet(&back), NoError);
  EXPECT_EQ(back.header.flags, HostLayerFlag::Hidden);

  // This name differs from the existing layer's in case alone and still counts as taken: names are
  // unique under the same comparison the search uses.
  HostAttributeRecord dup{};
  dup.header.typeID = HostAttrType::Layer;
  std::strcpy(dup.header.name, "structure");
  EXPECT_EQ(HostAttributeCreate(&dup, nullptr), APIERR_ATTREXIST);
  // Five past the count lies beyond every layer.
  back.header.index = layers + 5;
  EXPECT_EQ(HostAttributeGet(&back), APIERR_BADINDEX);
  // The index is still out of range here, so getting APIERR_BADID shows that an unknown type is
  // reported ahead of a bad index.
  back.header.typeID = 99;
  EXPECT_EQ(HostAttributeGet(&back), APIERR_BADID);

  // A composite's skins come with its definition; building materials name their surface.
  HostAttributeDefinition def{};
  // The definition arrives with a skins handle that the caller must free. The size is checked
  // before the handle is read, and the first skin is copied out so that it outlives BMKillHandle.
  ASSERT_EQ(HostAttributeGetDefinition(HostAttrType::Composite, 1, &def), NoError);
  ASSERT_GT(BMGetHandleSize(def.skins), 0);
  const HostSkin first = *reinterpret_cast<const HostSkin*>(*def.skins);
  BMKillHandle(&def.skins);
  HostAttributeRecord bmat{};
  bmat.header.typeID = HostAttrType::BuildingMaterial;
  // Follows the chain from composite to skin to building material; a surface index above 0 shows
  // that the last link is set too.
  bmat.header.index = first.buildingMaterial;
  ASSERT_EQ(HostAttributeGet(&bmat), NoError);
  EXPECT_GT(bmat.buildingMaterial.material, 0);
}

// Texts an add-on fills its fixed fields with to the brim were taken unterminated
// (and the name search read past the field with strlen): every such field ends
// within its field, as a project file's do, so a name filling it loses its last
// character the same way on every path and is found by the same full field.
TEST_F(ModelApiTest, FixedTextFieldsEndWithinTheirFieldOnEveryWayIn) {
  HostAttributeRecord attr{};
  attr.header.typeID = HostAttrType::Layer;
  // Fills the whole field and leaves no room for a terminator. What is stored must be one
  // character shorter, hence size - 1 in the expected text.
  std::memset(attr.header.name, 'x', sizeof attr.header.name);
  ASSERT_EQ(HostAttributeCreate(&attr, nullptr), NoError);
  const std::string stored(sizeof attr.header.name - 1, 'x');
  HostAttributeRecord back{};
  back.header.typeID = HostAttrType::Layer;
  back.header.index = attr.header.index;
  ASSERT_EQ(HostAttributeGet(&back), NoError);
  EXPECT_EQ(back.header.name, stored);
  HostAttributeRecord wanted{};
  wanted.header.typeID = HostAttrType::Layer;
  // A full field again, now in capitals: the search has to shorten the wanted name just as
  // creation did, and ignore case, to arrive at the same layer.
  std::memset(wanted.header.name, 'X', sizeof wanted.header.name);
  ASSERT_EQ(HostAttributeSearch(&wanted), NoError);
  EXPECT_EQ(wanted.header.index, attr.header.index);
  // The record from the last read still holds type and index, so this renames the same layer and
  // takes the shortening through the modify path.
  std::memset(back.header.name, 'y', sizeof back.header.name);
  ASSERT_EQ(HostAttributeModify(&back, nullptr), NoError);
  ASSERT_EQ(HostAttributeGet(&back), NoError);
  EXPECT_EQ(back.header.name, std::string(sizeof back.header.name - 1, 'y'));

  // A zone's room name and number through a change of its record.
  const API_Guid zone = Test().Create(SpHost::MakeZone({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, "Kitchen"));
  HostElementRecord rec{};
  rec.header.guid = zone;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  std::memset(rec.zone.roomName, 'r', sizeof rec.zone.roomName);
  std::memset(rec.zone.roomNo, '7', sizeof rec.zone.roomNo);
  HostElementMask mask{};
  // Marking the first character of a text in the mask is enough to have the whole text taken over.
  mask.zone.roomName[0] = 1;
  mask.zone.roomNo[0] = 1;
  ASSERT_EQ(HostElementChange(&rec, &mask, nullptr, 0, false), NoError);
  // Read straight from the database, so the check covers what is stored and not what a getter
  // might shorten on the way out.
  const HostZonePart& z = Host().Db().Find(zone)->rec.zone();
  EXPECT_EQ(z.roomName, std::string(sizeof z.roomName - 1, 'r'));
  EXPECT_EQ(z.roomNo, std::string(sizeof z.roomNo - 1, '7'));
}

TEST_F(ModelApiTest, LibraryPartsAreFoundByNameAndUniqueId) {
  GS::Guid guid = GS::Guid::Parse("020A5A16-0C48-4A12-B444-34D2098DD3A7");
  // A different part goes in first, so a search that merely returned the first part would not pass
  // for finding the plank.
  Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window 1", GS::Guid::Generate(), 1.2, 1.4));
  Int32 plank = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Sparvik Plank", guid, 0.05, 0.2,
                                                      {SpHost::NumberParam("len", HostParType::Length, 4.2)}));
  HostLibPartRecord byName{};
  std::u16string name = u"sparvik plank";
  // Each char16_t takes two bytes, so the 13 characters need 26. The terminator is not copied; the
  // zeroed record supplies it.
  std::memcpy(byName.docu_UName, name.data(), name.size() * 2);
  ASSERT_EQ(HostLibPartSearch(&byName), NoError);
  EXPECT_EQ(byName.index, plank);
  HostLibPartRecord byId{};
  // The id is given in braces and lower case, whereas the part was made from the plain upper-case
  // form. Both must lead to the same part.
  std::strcpy(byId.ownUnID, "{020a5a16-0c48-4a12-b444-34d2098dd3a7}-{00000000-0000-0000-0000-000000000000}");
  ASSERT_EQ(HostLibPartSearch(&byId), NoError);
  EXPECT_EQ(byId.index, plank);
  HostLibPartRecord none{};
  std::memcpy(none.docu_UName, u"Nope", 8);
  EXPECT_EQ(HostLibPartSearch(&none), APIERR_BADNAME);

  double a = 0, b = 0;
  Int32 count = 0;
  GSHandle params = nullptr;
  // Returns the part's two default sizes and a handle to its parameters, which the caller gives
  // back through the dispose call. That call also nulls the pointer, so it can't be used again by
  // mistake.
  ASSERT_EQ(HostLibPartGetParams(plank, &a, &b, &count, &params), NoError);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(b, 0.2);
  EXPECT_EQ(reinterpret_cast<HostAddParType*>(*params)[0].value.real, 4.2);
  ASSERT_EQ(HostLibPartParamsDispose(&params), NoError);
  EXPECT_EQ(params, nullptr);
  // The plank was added last, so the next index is the first one without a part.
  EXPECT_EQ(HostLibPartGetParams(plank + 1, &a, &b, &count, &params), APIERR_BADINDEX);
}

TEST_F(ModelApiTest, HotspotsAndTheirNeighboursNameTheSamePoints) {
  Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Box", GS::Guid::Generate(), 2, 1));
  API_Guid obj = Test().Create(SpHost::MakeObject(lib, {10, 0}, 1.5707963267948966, 0, 0));
  GSHandle spots = nullptr;
  ASSERT_EQ(HostElementGetHotspots(&obj, &spots), NoError);
  ASSERT_EQ(BMGetHandleSize(spots), GSSize(4 * sizeof(HostElemHotspot)));
  // Copied out because the handle is killed on the next line, while the neighbour inside it is
  // still needed for both lookups.
  const HostElemHotspot second = reinterpret_cast<HostElemHotspot*>(*spots)[1];
  BMKillHandle(&spots);
  // A quarter turn takes (x, y) to (-y, x). The corner at (2, 0) in the part becomes (0, 2), and
  // adding the position (10, 0) gives (10, 2).
  EXPECT_NEAR(second.coord.x, 10.0, 1e-12);  // rotated a quarter turn: A runs along y
  EXPECT_NEAR(second.coord.y, 2.0, 1e-12);
  API_Coord3D c{};
  // NTOC turns the neighbour back into a point, which must be the one the hotspot list gave. The
  // casts are there because the call takes non-const pointers.
  ASSERT_EQ(HostUtility(HostSel("NTOC"), const_cast<API_Neig*>(&second.neig), &c, nullptr), NoError);
  EXPECT_NEAR(c.y, second.coord.y, 1e-12);
  Int32 type = 0;
  ASSERT_EQ(HostUtility(HostSel("NTOE"), const_cast<Int32*>(&second.neig.neigID), &type, nullptr), NoError);
  EXPECT_EQ(type, HostElemType::Object);

  Int32 count = 0;
  ASSERT_EQ(HostLibPartGetHotspots(lib, &obj, &count, &spots), NoError);
  EXPECT_EQ(count, 4);
  // The part's hotspots are in its own coordinates: x is 2.0 here, untouched by the object's
  // position at x = 10 and its rotation.
  EXPECT_EQ(reinterpret_cast<HostLibPartHotspot*>(*spots)[2].loc.x, 2.0);
  BMKillHandle(&spots);
}

// A neighbour names its element's hotspot as the element stands now: after the
// element moved, and asked in turn with another element's.
TEST_F(ModelApiTest, NeighboursFollowTheirElementWhenItMoves) {
  const Int32 lib = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Box", GS::Guid::Generate(), 2, 1));
  const API_Guid a = Test().Create(SpHost::MakeObject(lib, {10, 0}, 0, 0, 0));
  const API_Guid b = Test().Create(SpHost::MakeObject(lib, {20, 5}, 0, 0, 0));
  // Looks up one hotspot's plan point by element GUID and index. It uses EXPECT_EQ because
  // ASSERT_EQ returns without a value and so does not compile in a lambda that returns one.
  const auto pointOf = [](const API_Guid& guid, Int32 index) {
    API_Neig neig{};
    neig.neigID = 0;
    neig.guid = guid;
    neig.inIndex = index;
    API_Coord3D c{};
    EXPECT_EQ(HostUtility(HostSel("NTOC"), &neig, &c, nullptr), NoError);
    return API_Coord{c.x, c.y};
  };
  // The box is 2 by 1, so 10 + 2 = 12 for a and 20 + 2 = 22 for b. Going back to a afterwards
  // catches a lookup that still answers for the element asked about last.
  EXPECT_EQ(pointOf(a, 2).x, 12.0);
  EXPECT_EQ(pointOf(b, 2).x, 22.0);
  EXPECT_EQ(pointOf(a, 3).y, 1.0);

  HostElementRecord rec{};
  rec.header.guid = a;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  rec.object.pos = API_Coord{30, 7};
  HostElementMask mask{};
  // Sets every byte of the position's mask, so x and y are both taken over.
  std::memset(&mask.object.pos, 0xFF, sizeof mask.object.pos);
  ASSERT_EQ(HostElementChange(&rec, &mask, nullptr, 0, false), NoError);
  // The new position gives 30 + 2 = 32 and 7 + 1 = 8, while b, which did not move, stays at 5 + 1
  // = 6.
  EXPECT_EQ(pointOf(a, 2).x, 32.0);
  EXPECT_EQ(pointOf(a, 3).y, 8.0);
  EXPECT_EQ(pointOf(b, 3).y, 6.0);
}

TEST_F(ModelApiTest, StoriesAreReadAndMadeCurrent) {
  // One call adds a story and the next makes it current. Stories count from 0, so with two of them
  // the last index is 1 and the handle holds two records.
  HostStoryCmd add{};
  add.action = 1;
  ASSERT_EQ(HostEnvironment(HostSel("CSTO"), &add, nullptr, nullptr), NoError);
  HostStoryCmd make{};
  make.index = 1;
  ASSERT_EQ(HostEnvironment(HostSel("CSTO"), &make, nullptr, nullptr), NoError);
  HostStoryInfo info{};
  ASSERT_EQ(HostEnvironment(HostSel("GSTO"), &info, nullptr, nullptr), NoError);
  EXPECT_EQ(info.actStory, 1);
  EXPECT_EQ(info.lastStory, 1);
  ASSERT_EQ(BMGetHandleSize(info.data), GSSize(2 * sizeof(HostStoryRecord)));
  EXPECT_EQ(reinterpret_cast<HostStoryRecord*>(*info.data)[1].level, 3.0);
  BMKillHandle(&info.data);
  make.index = 7;
  EXPECT_EQ(HostEnvironment(HostSel("CSTO"), &make, nullptr, nullptr), APIERR_BADINDEX);
  EXPECT_EQ(HostEnvironment(HostSel("ZZZZ"), nullptr, nullptr, nullptr), APIERR_NOTSUPPORTED);
}

TEST_F(ModelApiTest, SelectionAndMarqueeAreReadBack) {
  HostSelectionInfo info{};
  // With nothing selected the call reports APIERR_NOSEL instead of succeeding with an empty list.
  EXPECT_EQ(HostSelectionGet(&info, nullptr, false, true, 0), APIERR_NOSEL);
  API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  API_Neig neig{};
  neig.guid = wall;
  ASSERT_EQ(HostSelectionSelect(&neig, 1, true), NoError);
  HostSelectionInfo marquee{};
  marquee.typeID = HostSelType::MarqueeHorBox;
  // Four corners take six entries: one extra point in front, then the outline with its first
  // corner repeated to close it.
  std::vector<API_Coord> box = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  marquee.marquee = BMAllocateHandle(GSSize(box.size() * sizeof(API_Coord)), 0, 0);
  std::memcpy(*marquee.marquee, box.data(), box.size() * sizeof(API_Coord));
  ASSERT_EQ(ACAPI_Selection_SetMarquee(&marquee), NoError);
  // The marquee is read back after this handle is gone, so the host must hold its points in memory
  // of its own.
  BMKillHandle(&marquee.marquee);

  GSHandle neigs = nullptr;
  ASSERT_EQ(HostSelectionGet(&info, &neigs, false, true, 0), NoError);
  // Elements and marquee are reported side by side: the count is for the selected wall, while the
  // type and the outline describe the marquee.
  EXPECT_EQ(info.sel_nElem, 1);
  EXPECT_EQ(info.typeID, HostSelType::MarqueeHorBox);
  EXPECT_EQ(BMGetHandleSize(info.marquee), GSSize(box.size() * sizeof(API_Coord)));
  ASSERT_EQ(BMGetHandleSize(neigs), GSSize(sizeof(API_Neig)));
  EXPECT_EQ(reinterpret_cast<API_Neig*>(*neigs)->guid, wall);
  EXPECT_EQ(reinterpret_cast<API_Neig*>(*neigs)->neigID, 1);
  BMKillHandle(&neigs);
  BMKillHandle(&info.marquee);
}

TEST_F(ModelApiTest, PointAndLineInputComeFromTheClickQueue) {
  // Inputs are consumed in the order queued: the first click answers the point input, the second
  // ends the line, and the cancel meets the last request.
  SpSystem::QueueClick(1.5, 2.5);
  SpSystem::QueueClick(4.0, 2.5);
  SpSystem::QueueInputCancel();
  HostGetPointRecord point{};
  std::strcpy(point.prompt, "Click the start");
  ASSERT_EQ(HostInteraction(HostSel("IPOI"), &point, nullptr, nullptr), NoError);
  EXPECT_EQ(point.pos.x, 1.5);
  HostGetLineRecord line{};
  line.startCoord = point.pos;
  ASSERT_EQ(HostInteraction(HostSel("ILIN"), &line, nullptr, nullptr), NoError);
  EXPECT_EQ(line.pos.x, 4.0);
  EXPECT_EQ(SpSystem::RubberLines().size(), 1u);
  EXPECT_EQ(HostInteraction(HostSel("IPOI"), &point, nullptr, nullptr), APIERR_CANCEL);
  // The cancelled request is logged as well, which makes three.
  ASSERT_EQ(SpSystem::InputLog().size(), 3u);
  EXPECT_EQ(SpSystem::InputLog()[0].prompt, "Click the start");
  // The line is the feedback of the command that follows the input: kept through it,
  // gone when the next command ends, failed or not.
  ASSERT_EQ(ACAPI_CallUndoableCommand("Draw", [] { return NoError; }), NoError);
  EXPECT_EQ(SpSystem::RubberLines().size(), 1u);
  EXPECT_EQ(ACAPI_CallUndoableCommand("Fail", [] { return APIERR_GENERAL; }), APIERR_GENERAL);
  EXPECT_TRUE(SpSystem::RubberLines().empty());
  // This counts the lines drawn so far, so it stays at 1 after the line itself has gone.
  EXPECT_EQ(SpSystem::RubberLinesDrawn(), 1u);
}

TEST_F(ModelApiTest, DatabaseAndWindowSwitchBetweenFloorPlanAnd3D) {
  HostDatabaseInfo db{};
  ASSERT_EQ(HostDatabase(HostSel("GDAT"), &db, nullptr, nullptr), NoError);
  EXPECT_EQ(db.typeID, HostDatabaseType::FloorPlan);
  Int32 threeD = HostDatabaseType::ThreeD;
  // Changing the window is checked through GWIN; the database is then set back to the floor plan
  // on its own with CDAT.
  ASSERT_EQ(HostDoCommand(HostSel("CHWD"), &threeD, nullptr, nullptr), NoError);
  HostWindowInfo win{};
  ASSERT_EQ(HostDatabase(HostSel("GWIN"), &win, nullptr, nullptr), NoError);
  EXPECT_EQ(win.typeID, HostDatabaseType::ThreeD);
  HostDatabaseInfo plan{};
  plan.typeID = HostDatabaseType::FloorPlan;
  ASSERT_EQ(HostDatabase(HostSel("CDAT"), &plan, nullptr, nullptr), NoError);
  ASSERT_EQ(HostDatabase(HostSel("GDAT"), &db, nullptr, nullptr), NoError);
  EXPECT_EQ(db.typeID, HostDatabaseType::FloorPlan);
  plan.typeID = HostDatabaseType::Layout;
  EXPECT_EQ(HostDatabase(HostSel("CDAT"), &plan, nullptr, nullptr), APIERR_BADDATABASE);
  // Of all the calls above, the window change alone leaves a recording.
  ASSERT_EQ(Host().Recordings().size(), 1u);
  EXPECT_EQ(Host().Recordings()[0].what, "CHWD");
}

}  // namespace
