// The project file: every part of the model round-trips; save, load and save
// again gives identical bytes; broken files are refused with a named place and
// leave the model as it was.
#include <cstring>
#include <fstream>
#include <iterator>

#include "GSRoot/Memory.hpp"
#include "SpTest/TestHost.hpp"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

struct ProjectFileTest : SpTest::HostFixture {
  // A small project touching every part of the model.
  void BuildProject() {
    SpHost::Model& db = Host().MutableDb();
    db.stories.push_back({1, 3.0, 2.8, u"First Floor"});
    Int32 door = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1));
    Int32 plank = Test().AddLibPart(SpHost::MakeLibPart(
        HostLibType::Object, u"Plank", GS::Guid::Generate(), 0.1, 0.2,
        {SpHost::NumberArrayParam("mc", HostParType::RealNum, 2, 2, {1, 2, 3, 4}),
         SpHost::TextArrayParam("t", 1, 0, {u"\u00e5\u00e4"})}));
    API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {6, 0}, 0.2, 2.6));
    Test().Create(SpHost::MakeOpening(HostElemType::Door, wall, door, 2, 0.9, 2.1, 0));
    API_Guid obj = Test().Create(SpHost::MakeObject(plank, {1, 2}, 0.5, 0, 0, 1));
    Test().Create(SpHost::MakeSlab({{0, 0}, {6, 0}, {6, 4}, {0, 4}}, 0, 0.25));
    Test().Create(SpHost::MakeText({1, 1}, "Kök", 2.5));
    API_Guid gone = Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
    ASSERT_EQ(Host().Delete({gone}), NoError);
    HostElementUserData ud{};
    ud.platformSign = kPlatformSignHere;
    ud.dataHdl = BMAllocateHandle(7, ALLOCATE_CLEAR, 0);
    ASSERT_EQ(HostElementSetUserData(&obj, &ud), NoError);
    ASSERT_EQ(HostProjectDataSet(&ud), NoError);
    BMKillHandle(&ud.dataHdl);
    API_Guid group{};
    API_Guid members[] = {wall, obj};
    ASSERT_EQ(HostGroupCreate(members, 2, &group, nullptr), NoError);
    HostAttributeRecord layer{};
    layer.header.typeID = HostAttrType::Layer;
    std::strcpy(layer.header.name, "Sparvik Temp");
    ASSERT_EQ(HostAttributeCreate(&layer, nullptr), NoError);
    Host().UserSelect({obj});
  }
};

TEST_F(ProjectFileTest, SaveLoadSaveGivesIdenticalBytesAndTheSameModel) {
  BuildProject();
  const std::string a = Test().Root() + "a.spproj", b = Test().Root() + "b.spproj";
  ASSERT_EQ(Host().SaveProject(a), NoError);

  SpHost::Host other;
  std::string error;
  ASSERT_EQ(other.LoadProject(a, &error), NoError) << error;
  ASSERT_EQ(other.SaveProject(b), NoError);
  const std::string bytesA = ReadAll(a);
  EXPECT_GT(bytesA.size(), 4u * sizeof(HostElementRecord));
  EXPECT_TRUE(bytesA == ReadAll(b));

  const SpHost::Model& x = Host().Db();
  const SpHost::Model& y = other.Db();
  ASSERT_EQ(x.Elements().size(), y.Elements().size());
  for (size_t i = 0; i < x.Elements().size(); ++i) {
    const SpHost::Element& e = x.Elements()[i];
    const SpHost::Element& f = y.Elements()[i];
    EXPECT_EQ(std::memcmp(&e.rec, &f.rec, sizeof e.rec), 0) << i;
    EXPECT_EQ(e.deleted, f.deleted);
    EXPECT_EQ(e.memo.textContent, f.memo.textContent);
    EXPECT_EQ(e.memo.poly.vertexIDs, f.memo.poly.vertexIDs);
    ASSERT_EQ(e.memo.params.size(), f.memo.params.size());
    for (size_t k = 0; k < e.memo.params.size(); ++k) {
      EXPECT_EQ(e.memo.params[k].numbers, f.memo.params[k].numbers);
      EXPECT_EQ(e.memo.params[k].texts, f.memo.params[k].texts);
    }
    EXPECT_EQ(e.userData.size(), f.userData.size());
  }
  EXPECT_EQ(y.stories.size(), 2u);
  EXPECT_EQ(y.Links().groups.size(), 1u);
  EXPECT_EQ(y.AddOns().blocks.size(), 1u);
  EXPECT_EQ(y.selection, x.selection);
  EXPECT_EQ(y.SearchAttribute(HostAttrType::Layer, "sparvik temp"), x.Attributes(HostAttrType::Layer).size());
  // New elements of the loaded project get GUIDs the original never gave.
  SpHost::Element more = SpHost::MakeLine({0, 0}, {2, 2});
  ASSERT_EQ(other.Create(more), NoError);
  EXPECT_EQ(x.Find(more.rec.header.guid), nullptr);
}

TEST_F(ProjectFileTest, BrokenFilesAreRefusedWithTheirPlaceAndChangeNothing) {
  BuildProject();
  const std::string path = Test().Root() + "p.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  const std::string good = ReadAll(path);
  std::string badCount = good;
  badCount[8] = char(0xFF);  // the project name's length
  badCount[9] = char(0xFF);
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "file mark"},
      {"foreign", "PK\x03\x04 not a project", "file mark"},
      {"newer version", std::string("SPPJ\x05\0\0\0", 8), "format version"},
      {"cut in the middle", good.substr(0, good.size() / 2), "larger than the file"},
      {"cut short", good.substr(0, good.size() - 3), "cut short"},
      {"count past the end", badCount, "count larger than the file"},
      {"trailing bytes", good + "x", "after its end"},
  };
  const size_t elements = Host().Db().Elements().size();
  for (const Case& c : cases) {
    WriteAll(path, c.bytes);
    std::string error;
    EXPECT_NE(Host().LoadProject(path, &error), NoError) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("byte"), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(Host().Db().Elements().size(), elements) << c.name;
  }
  EXPECT_NE(Host().LoadProject(Test().Root() + "missing.spproj"), NoError);
}

TEST_F(ProjectFileTest, SavingReplacesTheFileWithoutLeavingATemporary) {
  const std::string path = Test().Root() + "p.spproj";
  WriteAll(path, "old contents");
  ASSERT_EQ(Host().SaveProject(path), NoError);
  EXPECT_EQ(ReadAll(path).substr(0, 4), "SPPJ");
  EXPECT_FALSE(std::ifstream(path + ".tmp").good());
  EXPECT_NE(Host().SaveProject(Test().Root() + "no/such/folder/p.spproj"), NoError);
}

}  // namespace

namespace {

struct OldProjectFileTest : SpTest::HostFixture {};

// A first-version file is the current file of a project without elements, with
// its version mark 1 and without the parts the second version appended.
TEST_F(OldProjectFileTest, FirstVersionFilesStillLoadWithTheDefaultsOfNewerParts) {
  Host().MutableDb().workingUnits.units.lengthUnit = 3;  // not in a first-version file
  const std::string path = Test().Root() + "v2.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string bytes = ReadAll(path);
  const SpHost::Model& db = Host().Db();
  ASSERT_TRUE(db.Elements().empty());
  const size_t appended = 4 + db.databases.size() * sizeof(HostDatabaseInfo) + 4 * 4 + 3 * sizeof(HostPrefs) +
                          sizeof(HostGridRecord) + sizeof(API_Coord3D) + sizeof(HostPrefs) + sizeof(API_Box);
  ASSERT_GT(bytes.size(), appended);
  bytes.resize(bytes.size() - appended);
  bytes[4] = 1;
  WriteAll(path, bytes);

  SpHost::Host old;
  std::string error;
  ASSERT_EQ(old.LoadProject(path, &error), NoError) << error;
  ASSERT_EQ(old.Db().databases.size(), 1u);
  EXPECT_EQ(old.Db().databases[0].typeID, HostDatabaseType::FloorPlan);
  EXPECT_EQ(old.Db().databases[0].databaseUnId, db.currentDatabase.databaseUnId);
  EXPECT_EQ(old.Db().workingUnits.units.lengthUnit, 0);
  EXPECT_EQ(old.Db().workingUnits.units.lengthDecimals, 3);
}

}  // namespace

namespace {

struct OldWallTest : SpTest::HostFixture {};

// Versions 1 and 2 kept a wall's geometry from byte 176 on; loading moves it to
// the record's fields.
TEST_F(OldWallTest, WallsOfSecondVersionFilesAreMovedToTheirFields) {
  SpHost::Element made = SpHost::MakeWall({1, 2}, {7, 2}, 0.25, 2.6);
  ASSERT_EQ(Host().Create(made), NoError);
  const HostWallPart w = made.rec.wall;
  const std::string path = Test().Root() + "w.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string bytes = ReadAll(path);
  const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&w.head.guid), 16));
  ASSERT_NE(at, std::string::npos);
  char* rec = &bytes[at - 16];
  std::memset(rec + 176, 0, sizeof(HostWallPart) - 176);
  std::memcpy(rec + 176, &w.begC, 16);
  std::memcpy(rec + 192, &w.endC, 16);
  std::memcpy(rec + 208, &w.thickness, 8);
  std::memcpy(rec + 216, &w.thickness1, 8);
  std::memcpy(rec + 224, &w.height, 8);
  std::memcpy(rec + 232, &w.bottomOffset, 8);
  bytes[4] = 2;
  WriteAll(path, bytes);

  SpHost::Host old;
  std::string error;
  ASSERT_EQ(old.LoadProject(path, &error), NoError) << error;
  const HostWallPart& back = old.Db().Find(w.head.guid)->rec.wall;
  EXPECT_EQ(std::memcmp(&back, &w, sizeof w), 0);
}

}  // namespace

namespace {

struct ThirdVersionTest : SpTest::HostFixture {};

template <class T>
void PutAt(char* rec, size_t at, T v) {
  std::memcpy(rec + at, &v, sizeof v);
}

// Before version 4 every 2D element shared one layout, parameter kinds had the
// stand-in's own numbers and fonts were attribute type 13; loading moves them over.
TEST_F(ThirdVersionTest, TextsParameterKindsAndFontsOfThirdVersionFilesAreMovedOver) {
  SpHost::Element text = SpHost::MakeText({3, 4}, "Hi", 2.5, 0.5);
  text.rec.text.font = 2;
  ASSERT_EQ(Host().Create(text), NoError);
  SpHost::Element line = SpHost::MakeLine({1, 2}, {5, 6});
  ASSERT_EQ(Host().Create(line), NoError);
  const HostTextPart t = text.rec.text;
  const HostLinePart l = line.rec.line;
  SpHost::Model& db = Host().MutableDb();
  db.AddLibPart(SpHost::MakeLibPart(4, u"Post", GS::Guid::Generate(), 1, 1,
                                    {SpHost::NumberParam("mat", HostParType::Material, 3)}));
  const std::string path = Test().Root() + "v3.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string bytes = ReadAll(path);
  bytes[4] = 3;
  // The old layout of both records.
  for (const API_Guid* g : {&t.head.guid, &l.head.guid}) {
    const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(g), 16));
    ASSERT_NE(at, std::string::npos);
    char* rec = &bytes[at - 16];
    std::memset(rec + 112, 0, 272 - 112);
    PutAt<Int16>(rec, 112, 1);
    if (g == &t.head.guid) {
      PutAt(rec, 176, t.loc);
      PutAt(rec, 240, t.size);
      PutAt(rec, 248, t.angle);
      PutAt<Int32>(rec, 256, 2);
    } else {
      PutAt<Int32>(rec, 116, l.ltypeInd);
      PutAt(rec, 176, l.begC);
      PutAt(rec, 192, l.endC);
    }
  }
  // The old number of a material parameter, and of the font attribute type.
  const std::string name("mat");
  const size_t par = bytes.find(name + std::string(1, '\0'));
  ASSERT_NE(par, std::string::npos);
  PutAt<Int32>(&bytes[par - 8], 0, 6);
  const Int32 fontType = HostAttrType::Font;
  bool movedFonts = false;
  for (size_t at = 0; at + 4 + 4 + sizeof(HostAttributeRecord) <= bytes.size() && !movedFonts; ++at) {
    Int32 type = 0, index = 0;
    std::memcpy(&type, &bytes[at], 4);
    std::memcpy(&index, &bytes[at + 8 + 4], 4);
    Int32 recType = 0;
    std::memcpy(&recType, &bytes[at + 8], 4);
    if (type == fontType && recType == fontType && index == 1) {
      PutAt<Int32>(&bytes[at], 0, 13);
      movedFonts = true;
    }
  }
  ASSERT_TRUE(movedFonts);
  WriteAll(path, bytes);

  SpHost::Host old;
  std::string error;
  ASSERT_EQ(old.LoadProject(path, &error), NoError) << error;
  const HostTextPart& tb = old.Db().Find(t.head.guid)->rec.text;
  EXPECT_EQ(tb.loc.x, 3);
  EXPECT_EQ(tb.loc.y, 4);
  EXPECT_EQ(tb.size, 2.5);
  EXPECT_EQ(tb.angle, 0.5);
  EXPECT_EQ(tb.font, 2);
  const HostLinePart& lb = old.Db().Find(l.head.guid)->rec.line;
  EXPECT_EQ(lb.begC.x, 1);
  EXPECT_EQ(lb.endC.y, 6);
  EXPECT_EQ(lb.ltypeInd, l.ltypeInd);
  EXPECT_EQ(old.Db().Library().back().params.at(0).rec.typeID, HostParType::Material);
  ASSERT_FALSE(old.Db().Attributes(HostAttrType::Font).empty());
  EXPECT_EQ(old.Db().Attributes(HostAttrType::Font)[0].rec.header.typeID, HostAttrType::Font);
}

}  // namespace

namespace {

struct SegmentGuidTest : SpTest::HostFixture {};

// Files written before segments were elements carry no segment GUIDs; loading gives
// each segment one that no element or other segment has.
TEST_F(SegmentGuidTest, SegmentsWithoutGuidsGetThemWhenLoaded) {
  SpHost::Element made = SpHost::MakeColumn({1, 1}, 0.3, 0.3, 3.0);
  ASSERT_EQ(Host().Create(made), NoError);
  const API_Guid column = made.rec.header.guid;
  const HostSegmentRecord seg = Host().Db().Find(column)->memo.columnSegments.at(0);
  ASSERT_FALSE(IsNullGuid(seg.seg.guid));
  const std::string path = Test().Root() + "s.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string bytes = ReadAll(path);
  const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&seg.seg.guid), 16));
  ASSERT_NE(at, std::string::npos);
  std::memset(&bytes[at], 0, 16);
  WriteAll(path, bytes);

  SpHost::Host old;
  std::string error;
  ASSERT_EQ(old.LoadProject(path, &error), NoError) << error;
  const API_Guid given = old.Db().Find(column)->memo.columnSegments.at(0).seg.guid;
  EXPECT_FALSE(IsNullGuid(given));
  EXPECT_EQ(old.Db().Find(given), nullptr) << "no element has the segment's GUID";
}

}  // namespace
