// Column markers and the plinth page's remembered block and level texts: a column's
// outer section and height, an object's sizes, place and angle, the marker's story
// and level, an element of another type; "PMBA" as outside data; the texts of the
// level markings.
#include <cmath>
#include <cstring>

#include "FoundationDrawings/BaseBlock.hpp"
#include "FoundationDrawings/Columns.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/StoryInfo.hpp"
#include "PermitFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

// Builds elements in the test host, marks them in one command and reads the made objects back.
// ColumnsTest needs Settings called first, since Mark lets PermitCollectColumns pick elements by
// the loaded "columns" items and hands each record with its create node to CreateCol. Levels are
// relative to stories, so the story added in SetUp enters the expected numbers. BaseBlockTest
// leaves markers aside: it puts a CPermitBaseBlock or raw bytes into the settings and reads them
// back, then checks the level texts worked out from wall and slab records.
constexpr double kPi = 3.14159265358979323846;

// Story 1 lies at 3.0, so a column on it with bottom offset 0.1 stands at 3.1, and a marker placed
// on it has to subtract 3.0 from its own height.
struct ColumnsTest : permittest::PermitFixture {
  void SetUp() override {
    PermitFixture::SetUp();
    Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
  }
  // Settings whose "columns" item marks columns and upright objects; create: the marker's description.
  void Settings(const std::string& create = "<objparam name=\"iTypeID\">4</objparam>") {
    // The two findsingle entries are alternatives: type 2 fits at any size, type 6 only with A
    // equal to 0.5. The create text is pasted in unescaped, so it has to be well-formed XML.
    LoadText(R"(<permit><settings><destination><floor>Foundation</floor><layer>Foundation</layer></destination>
      <markingdef/></settings><columns><item><findgroup><findsingle><elemtype>2</elemtype></findsingle>
      <findsingle><elemtype>6</elemtype><objparam name="A">0.5</objparam></findsingle></findgroup>
      <create>)" + create + "</create></item></columns></permit>");
  }
  API_Guid Column(API_Coord at, double w, double d, double veneer, double height, Int16 story = 0,
                  double bottom = 0, double angle = 0) {
    SpHost::Element e = SpHost::MakeColumn(at, w, d, height, story);
    // The veneer sits in the memo's first segment, apart from the core section given to
    // MakeColumn, so a marker sized from w and d alone would come out too small.
    e.memo().columnSegments[0].veneer.veneerThick = veneer;
    e.rec.column().bottomOffset = bottom;
    e.rec.column().axisRotationAngle = angle;
    return Test().Create(e);
  }
  // Marks the elements in one command; the markers made.
  std::vector<API_Guid> Mark(const std::vector<API_Guid>& elements) {
    kl::CElemListHolder list;
    // EXPECT rather than ASSERT: a fatal GoogleTest assertion needs a function returning void, and
    // this one returns the markers.
    EXPECT_EQ(list.AddGuidVector(elements), NoError);
    std::vector<API_Guid> made;
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                for (const CPermitColumnRecord& r : PermitCollectColumns(*settings, list))
                  made.push_back(CreateCol(ctx, *settings, r.element, r.create));
              }),
              NoError);
    return made;
  }
};

TEST_F(ColumnsTest, AColumnsOuterSectionHeightAndLevel) {
  Settings();
  const API_Guid c = Column({2, 1}, 0.3, 0.4, 0.02, 2.6, 1, 0.1, kPi / 6);
  const std::vector<API_Guid> m = Mark({c});
  ASSERT_EQ(m.size(), 1u);
  const HostElementRecord r = Read(m[0]);
  // The veneer counts on both sides: 0.3 + 2 * 0.02 = 0.34, and likewise 0.4 + 2 * 0.02 = 0.44 for
  // B.
  EXPECT_NEAR(Num(m[0], "A"), 0.34, 1e-9);
  EXPECT_NEAR(Num(m[0], "B"), 0.44, 1e-9);
  // The size is held twice, in the parameters and in the object record, and both have to agree.
  EXPECT_NEAR(r.object.xRatio, 0.34, 1e-9);
  EXPECT_NEAR(r.object.yRatio, 0.44, 1e-9);
  EXPECT_NEAR(Num(m[0], "zzyzx"), 2.6, 1e-9);
  // The 4 comes from the create node of the settings, not from the column.
  EXPECT_NEAR(Num(m[0], "iTypeID"), 4, 1e-9);
  EXPECT_NEAR(r.object.pos.x, 2, 1e-9);
  EXPECT_NEAR(r.object.pos.y, 1, 1e-9);
  EXPECT_NEAR(r.object.angle, kPi / 6, 1e-9);
  // The destination story "Foundation" is made below the lowest; the level is the
  // column's bottom (3.0 + 0.1) measured from it.
  kl::CAcadStoryInfo stories;
  // Loaded only after marking, because the marking itself adds the "Foundation" story that is
  // looked up next.
  stories.Load();
  const HostStoryRecord& s = kl::GetStoryTypeX(stories, r.header.floorInd);
  EXPECT_EQ(std::u16string(s.uName), u"Foundation");
  EXPECT_NEAR(r.object.level + s.level, 3.1, 1e-9);
}

TEST_F(ColumnsTest, AnObjectsSizesPlaceAngleAndHeight) {
  Settings();
  const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Post", GS::Guid::Generate(), 0.5, 0.3,
      {SpHost::NumberParam("A", HostParType::Length, 0.5), SpHost::NumberParam("B", HostParType::Length, 0.3),
       SpHost::NumberParam("zzyzx", HostParType::Length, 2.2)}));
  SpHost::Element o = SpHost::MakeObject(part, {4, 5}, kPi / 2, 0.5, 0.3);
  o.rec.object().level = 0.25;
  const API_Guid post = Test().Create(o);
  const API_Guid other = Test().Create(SpHost::MakeObject(part, {7, 5}, 0, 0.6, 0.3));  // no item fits
  const std::vector<API_Guid> m = Mark({post, other});
  ASSERT_EQ(m.size(), 1u);
  const HostElementRecord r = Read(m[0]);
  // No veneer is added here: the marker takes the post's A and B as they are, and its height from
  // the post's own "zzyzx".
  EXPECT_NEAR(Num(m[0], "A"), 0.5, 1e-9);
  EXPECT_NEAR(Num(m[0], "B"), 0.3, 1e-9);
  EXPECT_NEAR(Num(m[0], "zzyzx"), 2.2, 1e-9);
  EXPECT_NEAR(r.object.pos.x, 4, 1e-9);
  EXPECT_NEAR(r.object.pos.y, 5, 1e-9);
  EXPECT_NEAR(r.object.angle, kPi / 2, 1e-9);
}

TEST_F(ColumnsTest, AMarkersOwnStoryIsKept) {
  // The floor in the create node wins over the "Foundation" destination of the general settings.
  Settings("<floor>Upper floor</floor>");
  const API_Guid c = Column({0, 0}, 0.2, 0.2, 0, 2.5, 0, 0.4);
  const std::vector<API_Guid> m = Mark({c});
  ASSERT_EQ(m.size(), 1u);
  const HostElementRecord r = Read(m[0]);
  EXPECT_EQ(r.header.floorInd, 1);
  // The column stands on story 0 at 0.4 and the marker belongs to story 1 at 3.0, so its level is
  // -2.6 although the place in space is the same.
  EXPECT_NEAR(r.object.level, 0.4 - 3.0, 1e-9) << "the column's bottom from the marker's story";
}

TEST_F(ColumnsTest, AnotherTypeIsRefusedAndNothingStays) {
  Settings();
  const API_Guid wall = Wall({0, 0}, {3, 0});
  const std::size_t before = Live(HostElemType::Object).size();
  const std::string error = ErrorOf([&](CFrameCmdContext& ctx) {
    const API_Guid c = Column({0, 0}, 0.2, 0.2, 0, 2.5);
    // CreateCol is called directly because collecting by these settings would never hand it a
    // wall. The valid column goes first, so that there is a marker to take back when the wall is
    // refused.
    CreateCol(ctx, *settings, Read(c), settings->GetNode("columns/item/create"));
    CreateCol(ctx, *settings, Read(wall), settings->GetNode("columns/item/create"));
  });
  EXPECT_NE(error.find("CreateCol: Unknown parent element"), std::string::npos) << error;
  EXPECT_EQ(Live(HostElemType::Object).size(), before) << "the first marker went with the step";
}

TEST_F(ColumnsTest, MarkingIsAllOrNothing) {
  Settings();
  const API_Guid a = Column({0, 0}, 0.3, 0.4, 0.02, 2.6), b = Column({4, 0}, 0.2, 0.2, 0, 2.6, 1);
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport r = Sweep(
      [&] {
        kl::CElemListHolder list;
        // Mark is not used here, since its expectations would fail in the runs where the host is
        // made to fail. Errors are returned instead, so the sweep can see them.
        if (const GSErrCode err = list.AddGuidVector({a, b}); err != NoError) return err;
        CFrameOpEnv env;
        return RunEnvCommand(
            env, true,
            [&] {
              for (const CPermitColumnRecord& rec : PermitCollectColumns(*settings, list))
                CreateCol(env.Context(), *settings, rec.element, rec.create);
            },
            true);
      },
      options);
  // A sweep that met no failure would have proved nothing about undoing.
  EXPECT_GT(r.failures, 0u);
}

// --- the plinth page's block and texts -----------------------------------------------------

struct BaseBlockTest : permittest::PermitFixture {
  // Writes bytes past PermitWriteBaseBlock, so a test can store lengths, versions and values that
  // the reader has to cope with.
  void Store(const void* data, Int32 length, Int32 version = 0) {
    settings->SetCfgBlock(kPermitBaseTag, length, version, data, 1);
  }
};

TEST_F(BaseBlockTest, StoredByteForByteAndReadAsOutsideData) {
  // No block: zeros with creation mode 2.
  CPermitBaseBlock none = PermitReadBaseBlock(*settings);
  EXPECT_EQ(none.mode, 2);
  EXPECT_EQ(none.exterior, 0);
  EXPECT_EQ(none.values.anchor, 0);
  EXPECT_EQ(none.values.plinthThickness, 0.0);

  CPermitBaseBlock b;
  b.marking1 = 1;
  b.mode = 1;
  b.exterior = 2;
  b.values.zoff = -0.6;
  b.values.plinthThickness = 0.2;
  b.values.anchor = 2;
  PermitWriteBaseBlock(*settings, b);
  const kl::CAcadChunk* header = nullptr;
  const void* data = settings->GetCfgBlock(kPermitBaseTag, &header, 3);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(header->length, 80u);
  EXPECT_EQ(header->version, 0u);
  // All 80 bytes are compared, including any that lie between the fields, so the block has to be
  // fully initialised.
  EXPECT_EQ(std::memcmp(data, &b, 80), 0);
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // The offsets are part of the stored form: mode at byte 2, exterior at 3, zoff at 8, anchor at
  // 64. Moving a field would misread blocks already saved.
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(bytes[3], 2);
  Int32 anchor = 0;
  std::memcpy(&anchor, bytes + 64, 4);
  EXPECT_EQ(anchor, 2);
  double zoff = 0;
  std::memcpy(&zoff, bytes + 8, 8);
  EXPECT_EQ(zoff, -0.6);
  const CPermitBaseBlock back = PermitReadBaseBlock(*settings);
  EXPECT_EQ(std::memcmp(&back, &b, 80), 0);

  // A short block fills only its own bytes.
  const unsigned char head[4] = {0, 1, 0, 1};
  // The four bytes are marking1, marking2, mode and exterior. The stored mode 0 is kept and not
  // taken for the default 2, while zoff, beyond the end, stays zero.
  Store(head, 4);
  const CPermitBaseBlock shortOne = PermitReadBaseBlock(*settings);
  EXPECT_EQ(shortOne.marking2, 1);
  EXPECT_EQ(shortOne.mode, 0);
  EXPECT_EQ(shortOne.exterior, 1);
  EXPECT_EQ(shortOne.values.zoff, 0.0);

  // Another version is no block.
  Store(&b, 80, 1);
  // The bytes are the good block with mode 1, so getting 2 shows that the version alone made the
  // reader drop it.
  EXPECT_EQ(PermitReadBaseBlock(*settings).mode, 2);

  // Bytes out of range and numbers that are no numbers take their defaults.
  CPermitBaseBlock bad;
  // Each bad field is replaced by itself: mode 7 becomes 2, exterior 9 and anchor -4 become 0, and
  // NaN and infinity become 0.0.
  bad.mode = 7;
  bad.exterior = 9;
  bad.values.anchor = -4;
  bad.values.woodHeight = std::nan("");
  bad.values.plinthOff = HUGE_VAL;
  Store(&bad, 80);
  const CPermitBaseBlock sound = PermitReadBaseBlock(*settings);
  EXPECT_EQ(sound.mode, 2);
  EXPECT_EQ(sound.exterior, 0);
  EXPECT_EQ(sound.values.anchor, 0);
  EXPECT_EQ(sound.values.woodHeight, 0.0);
  EXPECT_EQ(sound.values.plinthOff, 0.0);
}

TEST_F(BaseBlockTest, LevelTextsOfAWallAndASlab) {
  Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
  SpHost::Element w = SpHost::MakeWall({0, 0}, {4, 0}, 0.3, 2.8, 1);
  w.rec.wall().bottomOffset = 0.2;
  const HostElementRecord wall = Read(Test().Create(w));
  const HostElementRecord slab = Read(Test().Create(SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 4}}, -0.1, 0.25, 1)));
  kl::CAcadStoryInfo stories;
  stories.Load();
  // Story level plus own offset: 3.0 + 0.2 for the wall, 3.0 - 0.1 for the slab. The slab's
  // thickness of 0.25 plays no part.
  EXPECT_NEAR(PermitElementLevel(&wall, stories), 3.2, 1e-12);
  EXPECT_NEAR(PermitElementLevel(&slab, stories), 2.9, 1e-12);
  EXPECT_EQ(PermitElementLevel(nullptr, stories), 0.0);

  struct Case {
    CPermitLevelMarks marks;
    std::vector<std::string> texts;
  };
  // Worked from level 3.2: 3.2 + 0.5 gives "3.70", 3.2 - 0.25 gives "(+2.95)", so only the
  // bracketed text shows a plus. With both marks off there are no texts at all, not even the
  // title.
  const Case cases[] = {
      {{true, 0.5, false, 0, "Plinth top"}, {"Plinth top", "3.70"}},
      {{false, 0, true, -0.25, "Plinth top"}, {"Plinth top", "(+2.95)"}},
      {{true, -4.0, true, -4.0, "%s%n"}, {"%s%n", "-0.80", "(-0.80)"}},  // a title is no format
      {{false, 0.5, false, 0.5, "Plinth top"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PermitLevelTexts(c.marks, 3.2), c.texts) << c.marks.title;
  // A title of 300 characters is cut to 255.
  EXPECT_EQ(PermitLevelTexts({true, 0, false, 0, std::string(300, 'x')}, 0)[0].size(), 255u);
}

}  // namespace
