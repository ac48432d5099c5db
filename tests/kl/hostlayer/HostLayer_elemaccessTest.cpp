// Element access: reading, names, neighbours, materials, deletion and duplication.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "ParamFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using Access = hostlayer::PlankProject;

// Checks the free functions that read, describe, duplicate and delete single elements. A test
// creates elements in the simulated host, fetches a record with GetElemByGuid, passes it to the
// function under test and then looks into the host's database or asks the host for the result.
// Several tests finish by making one host call fail, to show whether the error is returned or
// turned into a neutral value such as 0 or an empty list. The object and its library index come
// from the plank fixture.
TEST_F(Access, ReadByGuid) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.7));
  HostElementRecord rec{};
  // The type argument is a condition: a wall asked for as a beam is refused, while 0 accepts every
  // type.
  EXPECT_EQ(kl::GetElemByGuid(HostElemType::Beam, wall, rec), APIERR_BADINDEX);
  EXPECT_EQ(kl::GetElemByGuid(0, wall, rec), NoError);
  API_Guid missing{};
  missing.time_low = 5;
  try {
    kl::GetElemByGuidX(0, missing, rec);
    FAIL();
  } catch (const kl::CAcadException& e) {
    // The exception names the GUID that was asked for, though no element with it exists.
    EXPECT_EQ(e.elemGuid, missing);
    EXPECT_NE(e.errorCode, NoError);
  }
}

TEST_F(Access, TypeNamesAndNeighbours) {
  // Type 46 has no name and is shown as its number. The third case passes a size of 4, smaller
  // than the real buffer: "Wall" is cut to three characters plus the terminator.
  struct Name {
    Int32 type;
    std::size_t size;
    const char* text;
  } names[] = {{29, 64, "Section element"}, {46, 64, "46"}, {1, 4, "Wal"}, {34, 64, "Interior elevation"}};
  for (const Name& n : names) {
    char buffer[64];
    EXPECT_STREQ(kl::ElemTypeName(&n.type, buffer, n.size), n.text) << n.type;
  }
  // Each row pairs an element type with the neig number expected for it and the expected inIndex.
  // Type 27 has no neig, so the conversion returns false and both numbers stay 0.
  struct Neig {
    Int32 type;
    bool ok;
    Int32 neigID, field;
  } neigs[] = {{5, true, 12, 0}, {1, true, 1, 1}, {47, true, 137, 1}, {27, false, 0, 0}};
  for (const Neig& c : neigs) {
    HostElementHeader head{};
    head.typeID = c.type;
    head.guid.time_low = 9;
    API_Neig neig{};
    EXPECT_EQ(kl::ElemHeadToNeig(neig, head), c.ok) << c.type;
    EXPECT_EQ(neig.neigID, c.neigID) << c.type;
    EXPECT_EQ(neig.inIndex, c.field) << c.type;
    // The GUID is filled in even when the type cannot be converted.
    EXPECT_EQ(neig.guid, head.guid);
    if (c.ok) {
      // Types with a neig must survive the way back, so the two conversions have to be changed
      // together.
      HostElementHeader back{};
      EXPECT_EQ(kl::NeigToElemHead(neig, back), NoError);
      EXPECT_EQ(back.typeID, c.type);
    }
  }
}

TEST_F(Access, IdTextAndMemoReaders) {
  SpHost::Element column = SpHost::MakeColumn({1, 1}, 0.3, 0.2, 2.5);
  column.memo().hasIdText = true;
  column.memo().idText = u"C-1";
  const API_Guid guid = Test().Create(column);
  HostElementRecord rec{};
  ASSERT_EQ(kl::GetElemByGuid(0, guid, rec), NoError);
  std::string text;
  EXPECT_STREQ(kl::GetElemInfoString(rec.header, text), "C-1");
  kl::CAcadElemMemo memo(rec);
  EXPECT_DOUBLE_EQ(memo.ColumnSegOuterWidth(), 0.3);
  EXPECT_DOUBLE_EQ(memo.ColumnSegOuterDepth(), 0.2);
  // Asking for segments that this kind of element lacks gives 0 instead of reading a missing
  // array.
  EXPECT_DOUBLE_EQ(memo.BeamSegWidth(), 0.0) << "a column has no beam segments";
  // This variant takes a memo that is already loaded, whereas GetElemInfoString above needs only
  // the header.
  EXPECT_STREQ(kl::GetElemIdText(rec.header, memo.Memo(), text), "C-1");
}

TEST_F(Access, Materials) {
  // Building material 1 "Timber - Structural" has surface material 1, 4 "Board - Gypsum" 3.
  SpHost::Element column = SpHost::MakeColumn({1, 1}, 0.3, 0.2, 2.5);
  column.memo().columnSegments[0].veneer.veneerBuildingMaterial = 4;
  // A veneer of 0.00005 is too thin to count, so the column shows surface 1 of its core material.
  // At 0.0002 the veneer's building material 4 decides, and that has surface 3.
  struct Case {
    double veneer;
    Int32 material;
  } cases[] = {{0.00005, 1}, {0.0002, 3}};
  for (const Case& c : cases) {
    column.memo().columnSegments[0].veneer.veneerThick = c.veneer;
    HostElementRecord rec{};
    ASSERT_EQ(kl::GetElemByGuid(0, Test().Create(column), rec), NoError);
    EXPECT_EQ(kl::GetColumnMaterial(rec), c.material) << c.veneer;
  }
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.7);
  wall.rec.wall().structureKind = 0;
  wall.rec.wall().buildingMaterial = 4;
  wall.rec.wall().refMatOverridden = 1;  // flag set, index 0: falls back
  wall.rec.wall().oppMatOverridden = 1;
  wall.rec.wall().oppMat = 7;
  HostElementRecord rec{};
  ASSERT_EQ(kl::GetElemByGuid(0, Test().Create(wall), rec), NoError);
  // Side 0 is flagged as overridden but has no index, so it takes surface 3 from building material
  // 4. Side 1 has a real override and returns its 7 directly.
  EXPECT_EQ(kl::GetWallSideMaterial(rec, 0), 3);
  EXPECT_EQ(kl::GetWallSideMaterial(rec, 1), 7);
  rec.wall.structureKind = 1;
  rec.wall.composite = 1;  // "Timber Frame Wall 200", first skin building material 4
  // For side 2 the override of 7 still in the record plays no part; the composite's skin leads to
  // building material 4 and so to surface 3.
  EXPECT_EQ(kl::GetWallSideMaterial(rec, 2), 3);
  rec.wall.structureKind = 2;
  // For structure kind 2 no material is determined and the result is 0.
  EXPECT_EQ(kl::GetWallSideMaterial(rec, 2), 0);
  Host().FailFunction(HostAPI::Slot::HostAttributeGet, APIERR_GENERAL);
  rec.wall.structureKind = 0;
  // The same wall and side gave 3 above; with the attribute unreadable the function returns 0, so
  // its callers cannot tell an error from "no material".
  EXPECT_EQ(kl::GetWallSideMaterial(rec, 0), 0);
}

TEST_F(Access, DeleteOnHiddenLayerLeavesItHidden) {
  SpHost::Element line = SpHost::MakeLine({0, 0}, {1, 1});
  line.rec.header().layer = 4;
  const API_Guid guid = Test().Create(line);
  // The layer is hidden only after the line has been created on it.
  Host().MutableDb().FindAttribute(HostAttrType::Layer, 4)->rec.header.flags = HostLayerFlag::Hidden;
  HostElementRecord rec{};
  ASSERT_EQ(kl::GetElemByGuid(0, guid, rec), NoError);
  EXPECT_EQ(kl::DeleteElemShowLayer(rec.header), NoError);
  EXPECT_TRUE(Host().Db().Find(guid)->deleted);
  // The flags must equal Hidden exactly, so whatever the deletion changes on the layer has to be
  // put back in full.
  EXPECT_EQ(Host().Db().FindAttribute(HostAttrType::Layer, 4)->rec.header.flags, HostLayerFlag::Hidden);
}

TEST_F(Access, DuplicateWallWithOpenings) {
  using namespace SpHost;
  const Int32 win = Test().AddLibPart(MakeLibPart(HostLibType::Window, u"W", GS::Guid::Parse("6-6"), 1.2, 1.4));
  const Int32 door = Test().AddLibPart(MakeLibPart(HostLibType::Door, u"D", GS::Guid::Parse("7-7"), 0.9, 2.1));
  const API_Guid wall = Test().Create(MakeWall({0, 0}, {8, 0}, 0.2, 2.7));
  // The door is created before the windows on purpose: the copies are expected with the windows
  // first and the door last, whatever the order of creation.
  Test().Create(MakeOpening(HostElemType::Door, wall, door, 6.0, 0.9, 2.1, 0.0));
  Test().Create(MakeOpening(HostElemType::Window, wall, win, 1.5, 1.2, 1.4, 0.9));
  Test().Create(MakeOpening(HostElemType::Window, wall, win, 3.5, 1.2, 1.4, 0.9));
  HostElementRecord rec{};
  ASSERT_EQ(kl::GetElemByGuid(0, wall, rec), NoError);
  EXPECT_EQ(kl::DuplicateElem(rec), NoError);
  // DuplicateElem leaves the copy's GUID in the record it was given. That is why the original wall
  // is read again before each further duplication.
  ASSERT_NE(rec.header.guid, wall);
  const std::vector<API_Guid> copies = Host().Db().OpeningsOf(rec.header.guid);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(Host().Db().Find(copies[0])->Type(), HostElemType::Window);
  EXPECT_EQ(Host().Db().Find(copies[2])->Type(), HostElemType::Door);
  EXPECT_EQ(Host().Db().OpeningsOf(wall).size(), 3u);

  // A failed step is reported, not ignored; the other openings are still copied.
  ASSERT_EQ(kl::GetElemByGuid(0, wall, rec), NoError);
  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetMemo(&wall, &memo, HostMemoMask::All), NoError);
  // The wall's memo is handed in, so the single failing memo read hits one of the openings. That
  // opening is lost, the other two are copied, and the error is still returned.
  Host().FailFunction(HostAPI::Slot::HostElementGetMemo, APIERR_MEMFULL, 1);
  EXPECT_EQ(kl::DuplicateElem(rec, &memo), APIERR_MEMFULL);
  EXPECT_EQ(Host().Db().OpeningsOf(rec.header.guid).size(), 2u);
  // The memo passed to DuplicateElem stays the caller's and is disposed of here.
  HostElementMemoDispose(&memo);
  Host().FailFunction(HostAPI::Slot::HostElementCreate, APIERR_REFUSEDPAR, 1);
  ASSERT_EQ(kl::GetElemByGuid(0, wall, rec), NoError);
  EXPECT_EQ(kl::DuplicateElem(rec), APIERR_REFUSEDPAR);
}

// A wall's openings come from the host's list of what is connected to it: the
// project's other openings are never read, however many there are.
TEST_F(Access, AWallsOpeningsAreListedWithoutReadingTheOthers) {
  using namespace SpHost;
  const Int32 win = Test().AddLibPart(MakeLibPart(HostLibType::Window, u"W", GS::Guid::Parse("6-6"), 1.2, 1.4));
  const Int32 door = Test().AddLibPart(MakeLibPart(HostLibType::Door, u"D", GS::Guid::Parse("7-7"), 0.9, 2.1));
  const API_Guid wall = Test().Create(MakeWall({0, 0}, {8, 0}, 0.2, 2.7));
  const API_Guid other = Test().Create(MakeWall({0, 5}, {40, 5}, 0.2, 2.7));
  const API_Guid window = Test().Create(MakeOpening(HostElemType::Window, wall, win, 1.5, 1.2, 1.4, 0.9));
  Test().Create(MakeOpening(HostElemType::Door, wall, door, 6.0, 0.9, 2.1, 0.0));
  // Counts the host calls needed to list the wall's windows. It also checks that the door in the
  // same wall is left out.
  auto reads = [&] {
    kl::CAcadGuidList list;
    const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] {
      EXPECT_EQ(list.FillWallOpenings(wall, HostElemType::Window), NoError);
    });
    EXPECT_EQ(list.guids, std::vector<API_Guid>{window});
    return trace.size();
  };
  const std::size_t alone = reads();
  // The positions run from 1.5 to 36.5, so the 15 windows fit into the other wall's length of 40.
  for (int i = 0; i < 15; ++i)
    Test().Create(MakeOpening(HostElemType::Window, other, win, 1.5 + 2.5 * i, 1.2, 1.4, 0.9));
  EXPECT_EQ(reads(), alone) << "the other wall's 15 windows cost nothing";

  kl::CAcadGuidList gone;
  // The list starts with an entry to show that a failed fill empties it and does not leave the old
  // content behind.
  gone.guids = {window};
  API_Guid unknown{};
  unknown.time_low = 0x1234;
  EXPECT_NE(gone.FillWallOpenings(unknown, HostElemType::Window), NoError);
  EXPECT_TRUE(gone.guids.empty());
}

TEST_F(Access, DuplicateCopiesSolidOperationsAndLinks) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {8, 0}, 0.2, 2.7));
  const API_Guid cutter = Test().Create(SpHost::MakeBeam({1, -1}, {1, 1}, 0.2, 0.2, 1.0));
  ASSERT_EQ(HostSolidLinkCreate(&wall, &cutter, HostSolidOperation::Subtract, 0), NoError);
  ASSERT_EQ(HostElementLinkCreate(&wall, &object, 7), NoError);
  HostElementRecord rec{};
  ASSERT_EQ(kl::GetElemByGuid(0, wall, rec), NoError);
  ASSERT_EQ(kl::DuplicateElem(rec), NoError);
  Int32 operation = 0;
  // The copy is cut by the same beam as the original; the operator itself is not duplicated.
  EXPECT_EQ(HostSolidLinkGetOperation(&rec.header.guid, &cutter, &operation), NoError);
  EXPECT_EQ(operation, HostSolidOperation::Subtract);
  UInt32 value = 0;
  EXPECT_EQ(HostElementLinkGetValue(&rec.header.guid, &object, &value), NoError);
  EXPECT_EQ(value, 7u);
  // A refused solid link is reported.
  ASSERT_EQ(kl::GetElemByGuid(0, wall, rec), NoError);
  // Set only now, after the test's own link was created, so the refusal hits the link that
  // DuplicateElem tries to make.
  Host().FailFunction(HostAPI::Slot::HostSolidLinkCreate, APIERR_REFUSEDCMD, 1);
  EXPECT_EQ(kl::DuplicateElem(rec), APIERR_REFUSEDCMD);
}

TEST_F(Access, CopyClassificationsAndOwnProperties) {
  const API_Guid source = Test().Create(SpHost::MakeWall({0, 0}, {8, 0}, 0.2, 2.7));
  const API_Guid target = Test().Create(SpHost::MakeWall({0, 2}, {8, 2}, 0.2, 2.7));
  auto& db = Host().MutableDb();
  SpHost::ClassItem load;
  load.system.time_low = 1;
  load.item.time_low = 11;
  // Copied from the first item so that both belong to the same classification system; only the
  // item differs.
  SpHost::ClassItem other = load;
  other.item.time_low = 12;
  db.EditLinks().classItems = {load, other};
  SpHost::PropertyDef fire, colour;
  fire.guid.time_low = 21;
  fire.types = {HostElemType::Wall};
  fire.defaultValue.definition = fire.guid;
  colour.guid.time_low = 22;
  colour.types = {HostElemType::Wall};
  colour.defaultValue.definition = colour.guid;
  db.EditLinks().propertyDefs = {fire, colour};
  ASSERT_EQ(HostElementAddClassification(&source, &load.item), NoError);
  // The target starts with the other item of that system, which the copying has to replace.
  ASSERT_EQ(HostElementAddClassification(&target, &other.item), NoError);
  API_Property own{};
  own.definition = fire.guid;
  own.valueUsed = 1;
  own.status = HostPropertyStatus::Normal;
  // An arbitrary mark in the value, looked for again in the target's property.
  own.r0[0] = 42;
  ASSERT_EQ(HostElementSetProperties(&source, &own, 1), NoError);

  EXPECT_EQ(kl::CopyElemClassAndProps(target, source), NoError);
  GSHandle pairs = nullptr;
  ASSERT_EQ(HostElementGetClassifications(&target, &pairs), NoError);
  // Exactly one pair is left: the source's item has taken the place of the target's own and was
  // not added beside it.
  ASSERT_EQ(BMGetHandleSize(pairs), GSSize(sizeof(HostClassificationPair)));
  EXPECT_EQ(reinterpret_cast<const HostClassificationPair*>(*pairs)->item, load.item);
  // The handle with the pairs belongs to the caller, who has to free it.
  BMKillHandle(&pairs);
  API_Property copied{};
  ASSERT_EQ(HostElementGetPropertyValue(&target, &fire.guid, &copied), NoError);
  EXPECT_EQ(copied.valueUsed, 1);
  EXPECT_EQ(copied.r0[0], 42);
  // The source never set this property, so it must not turn into a value of the target's own.
  ASSERT_EQ(HostElementGetPropertyValue(&target, &colour.guid, &copied), NoError);
  EXPECT_EQ(copied.valueUsed, 0) << "defaults stay defaults";

  Host().FailFunction(HostAPI::Slot::HostElementAddClassification, APIERR_NOTEDITABLE, 1);
  EXPECT_EQ(kl::CopyElemClassAndProps(target, source), APIERR_NOTEDITABLE) << "reported, not ignored";
}

TEST_F(Access, HotspotsAndSortedDatabases) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.7));
  HostElementRecord rec{};
  ASSERT_EQ(kl::GetElemByGuid(0, wall, rec), NoError);
  std::vector<kl::ElemHotspot> spots;
  ASSERT_GT(kl::GetElemHotspots(rec, spots), 0);
  for (const kl::ElemHotspot& h : spots) {
    EXPECT_EQ(h.x, h.coord.x);
    EXPECT_EQ(h.neig.guid, wall);
  }
  Host().FailFunction(HostAPI::Slot::HostElementGetHotspots, APIERR_GENERAL, 1);
  // On failure the count is 0 and the vector is emptied, although it still held the hotspots of
  // the successful call.
  EXPECT_EQ(kl::GetElemHotspots(rec, spots), 0);
  EXPECT_TRUE(spots.empty());

  // Added in reverse order of their names, so that the order expected below can come only from
  // sorting.
  const HostDatabaseInfo b = Host().MutableDb().AddDatabase(HostDatabaseType::Layout, u"B layout");
  const HostDatabaseInfo a = Host().MutableDb().AddDatabase(HostDatabaseType::Layout, u"A layout");
  std::vector<API_Guid> ids;
  ASSERT_EQ(kl::GetSortedDatabaseIds(ids, HostSel("GLDI")), NoError);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], a.databaseUnId);
  EXPECT_EQ(ids[1], b.databaseUnId);
}

TEST_F(Access, ObserversOfOnePart) {
  // The key is a library index and the value is whatever the callback keeps for that part, here a
  // counter. One plank object is placed, so the callback runs once.
  kl::LibIndMap<int> map{{libInd, 0}};
  kl::AttachObjectObservers<int>(map, [](const HostElementRecord&, int& count, Int32) { ++count; });
  EXPECT_EQ(map[libInd], 1);
  kl::CElemListHolder list;
  // With nothing connected to the object there is nothing to copy, which is a success with an
  // empty list.
  EXPECT_EQ(kl::CopyConnectedElems(object, object, list), NoError);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
