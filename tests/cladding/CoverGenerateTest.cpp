// Generation: a face's type program makes its planks (line groups, their offsets and
// lengthening, jamb passes), and the set is finished: holder, IDs, relations, group,
// set data; the runs that only change stored sets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CoverFixture.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankFrame.hpp"

namespace covertest {
namespace {

struct CoverGenerate : CoverFixture {
  void UseShippedFiles() {
    std::ifstream types(SP_COVER_TYPES_FILE);
    std::stringstream t;
    t << types.rdbuf();
    WriteTypes(t.str());
    std::ifstream blocks(SPARVIK_SOURCE_DIR "/data/SparvikBlocks.xml");
    std::stringstream b;
    b << blocks.rdbuf();
    coretest::TimberFixture::LoadBlocks(b.str());
  }
};

// The set's relations: the holder names every member (itself too) and the openings
// and walls; every member, opening and wall names the holder; all in one host group.
TEST_F(CoverGenerate, ASetIsTiedToItsHolderOpeningsAndWall) {
  WriteTypes(TypesFile(SimpleType("T", Rule("vertical", "group=\"side\"") + Rule("horizontaltop", "group=\"head\""))));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  ASSERT_EQ(Create({wall}, Settings1("T")), NoError) << LogText();
  const std::vector<API_Guid> holders = Holders(window);
  ASSERT_EQ(holders.size(), 1u);
  const API_Guid holder = holders[0];
  std::vector<API_Guid> members = Related(holder, kRelCoverMember);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_NE(std::find(members.begin(), members.end(), holder), members.end());
  for (const API_Guid& m : members) EXPECT_EQ(Holders(m), holders);
  EXPECT_EQ(Holders(wall), holders);
  std::vector<API_Guid> sources = Related(holder, kRelCoverSource);
  std::sort(sources.begin(), sources.end(), kl::GuidLess());
  std::vector<API_Guid> expected{window, wall};
  std::sort(expected.begin(), expected.end(), kl::GuidLess());
  EXPECT_EQ(sources, expected);
  // The holder is the first plank made: the first rule's.
  for (const PlankSeen& p : Planks())
    if (p.guid == holder) {
      EXPECT_EQ(p.group, "side");
    }
  const SpHost::Element* h = Host().Db().Find(holder);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(IsNullGuid(h->rec.header().groupGuid)) << "the set is one host group";
  for (const API_Guid& m : members)
    EXPECT_TRUE(Host().Db().Find(m)->rec.header().groupGuid == h->rec.header().groupGuid);
}

// Rules pick lines by their kind names; the door and window filters.
TEST_F(CoverGenerate, RulesPickLinesByKindNameAndOpeningKind) {
  WriteTypes(TypesFile(SimpleType(
      "T", Rule("horizontaltop", "group=\"top\"") + Rule("horizontalbot", "group=\"bottom\" door=\"0\"") +
               Rule("vert*", "group=\"side\" window=\"0\"") + "<planks group=\"untyped\"><material id=\"Trim-22x120\"/></planks>" +
               "<planks type=\"horizontaltop\" group=\"bare\"/>")));
  const API_Guid wall = Wall();
  Window(wall, 2.0);
  Door(wall, 4.5);
  ASSERT_EQ(Create({wall}, Settings1("T")), NoError) << LogText();
  EXPECT_EQ(CountGroup("top"), 2u);
  EXPECT_EQ(CountGroup("bottom"), 1u) << "the window's only";
  EXPECT_EQ(CountGroup("side"), 2u) << "the door's only";
  EXPECT_EQ(CountGroup("untyped"), 0u);
  EXPECT_EQ(CountGroup("bare"), 0u) << "a rule without material makes no plank";
}

// lineoff moves a line to its right (outward); a later rule picking the same line
// lays both planks on its own offset.
TEST_F(CoverGenerate, TwoRulesOnOneLineLayOnTheLaterOffset) {
  WriteTypes(TypesFile(SimpleType("T", Rule("horizontalbot", "group=\"a\" lineoff=\"0.1\"") +
                                           Rule("horizontalbot", "group=\"b\" lineoff=\"0.2\""))));
  const API_Guid wall = Wall();
  Window(wall, 3.0);
  ASSERT_EQ(Create({wall}, Settings1("T")), NoError) << LogText();
  for (const char* g : {"a", "b"}) {
    const auto planks = Group(g);
    ASSERT_EQ(planks.size(), 1u) << g;
    EXPECT_NEAR(planks[0].y1, 0.9 - 0.2, 1e-9) << g;
  }
}

// An expression reads the symbols of the line it is evaluated for, in lineoff and in
// the lengthening alike: a window and a door of equal height 0.1 apart make one face,
// whose lines keep their own opening's jamb depth (the frames differ, so do they).
TEST_F(CoverGenerate, ExpressionsReadTheSymbolsOfTheirOwnLine) {
  const std::string join = R"(<lines><combinelines><combine maxdist="0.15"/></combinelines></lines>)";
  WriteTypes(TypesFile(SimpleType("Extend", Rule("vertical", "group=\"side\" extend=\"jamb_depth + wall_distance\"")) +
                           SimpleType("Offset", Rule("vertical", "group=\"side\" lineoff=\"jamb_depth\"")),
                       join));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 1.5, 1.2, 2.1, 0.0);  // 0.9 .. 2.1
  Door(wall, 2.65);                                             // 2.2 .. 3.1
  // On the left face the depth is the wall's thickness less the frame's position and
  // thickness.
  CFrameCoverToolSettings settings = Settings1("Extend", 0.047);
  settings.placement = kCoverPlaceLeft;
  ASSERT_EQ(Create({wall}, settings), NoError) << LogText();
  ASSERT_EQ(Holders(window).size(), 1u) << "one set for both";
  CoverHolderRecord r;
  ASSERT_TRUE(GetCoverDataOfElem(r, window));
  // The outer sides: the window's left, the door's right.
  const CFrameCoverLine* outer[2] = {nullptr, nullptr};
  for (const CFrameCoverLine& l : r.lines) {
    if (std::fabs(l.x1 - l.x2) > 1e-9) continue;
    if (outer[0] == nullptr || l.x1 < outer[0]->x1) outer[0] = &l;
    if (outer[1] == nullptr || l.x1 > outer[1]->x1) outer[1] = &l;
  }
  ASSERT_TRUE(outer[0] && outer[1]);
  ASSERT_NEAR(outer[0]->x1, 0.9, 0.02);
  ASSERT_NEAR(outer[1]->x1, 3.1, 0.02);
  ASSERT_GT(std::fabs(outer[0]->jamb - outer[1]->jamb), 0.001) << "the fixture's depths differ";
  auto sides = Group("side");
  std::sort(sides.begin(), sides.end(), [](const Laid& p, const Laid& q) { return p.x1 < q.x1; });
  ASSERT_GE(sides.size(), 2u);
  for (int k : {0, 1}) {
    const Laid& l = k == 0 ? sides.front() : sides.back();
    EXPECT_NEAR(l.Length(), std::fabs(outer[k]->y2 - outer[k]->y1) + 2 * (outer[k]->jamb + 0.047), 1e-9) << k;
  }
  settings.side1.SetTypeId("Offset");
  ASSERT_EQ(Create({wall}, settings), NoError) << LogText();
  sides = Group("side");
  std::sort(sides.begin(), sides.end(), [](const Laid& p, const Laid& q) { return p.x1 < q.x1; });
  ASSERT_GE(sides.size(), 2u);
  EXPECT_NEAR(sides.front().x1, outer[0]->x1 - outer[0]->jamb, 1e-9) << "outward of the window's side";
  EXPECT_NEAR(sides.back().x1, outer[1]->x1 + outer[1]->jamb, 1e-9) << "outward of the door's side";
}

// A horizontal line (dy = 0): extendtop lengthens its end, extendbot its start; for
// the head (running right to left) the end is its left end.
TEST_F(CoverGenerate, ExtendTopAndBottomOfAHorizontalLine) {
  WriteTypes(TypesFile(SimpleType("T", Rule("horizontaltop", "group=\"t\" extendtop=\"0.1\"") +
                                           Rule("horizontalbot", "group=\"b\" extendbot=\"0.1\""))));
  const API_Guid wall = Wall();
  Window(wall, 3.0);
  ASSERT_EQ(Create({wall}, Settings1("T")), NoError) << LogText();
  const Laid top = Group("t").at(0), bottom = Group("b").at(0);
  EXPECT_NEAR(std::min(top.x1, top.x2), 2.3, 1e-9);
  EXPECT_NEAR(std::max(top.x1, top.x2), 3.6, 1e-9);
  EXPECT_NEAR(std::min(bottom.x1, bottom.x2), 2.3, 1e-9) << "the bottom line's start is its left end";
  EXPECT_NEAR(std::max(bottom.x1, bottom.x2), 3.6, 1e-9);
}

// extendfree lengthens only ends that neither run into the opening nor meet a grouped line.
TEST_F(CoverGenerate, ExtendFreeLengthensOnlyFreeEnds) {
  WriteTypes(TypesFile(SimpleType("T", Rule("vertical", "group=\"side\" extendfree=\"0.1\""))));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  ASSERT_EQ(Create({wall}, Settings1("T")), NoError) << LogText();
  for (const Laid& l : Group("side")) EXPECT_NEAR(l.Length(), 1.4, 1e-9) << "both ends free";
  WriteTypes(TypesFile(SimpleType("T", Rule("vertical", "group=\"side\" extendfree=\"0.1\"") +
                                           Rule("horizontaltop", "group=\"head\""))));
  ASSERT_EQ(Create({window}, Settings1("T")), NoError) << LogText();
  for (const Laid& l : Group("side")) EXPECT_NEAR(l.Length(), 1.3, 1e-9) << "the top end meets the head";
}

// A plank is made when the minimum length exceeds its line by at most 0.0001.
TEST_F(CoverGenerate, TheMinimumLengthCountsWithinATenthOfAMillimetre) {
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0, 1.2, 1.0);
  for (const auto& [minlen, made] : {std::pair<const char*, std::size_t>{"1.20009", 2}, {"1.20011", 0}}) {
    WriteTypes(TypesFile(SimpleType("T", Rule("*", "group=\"c\"")), "", minlen));
    ASSERT_EQ(Create({window}, Settings1("T")), NoError) << LogText();
    EXPECT_EQ(CountGroup("c"), made) << minlen;
  }
}

// A jamb group's second pass does not lay again on lines the first pass laid on.
TEST_F(CoverGenerate, AJambGroupLaysOncePerLine) {
  WriteTypes(TypesFile("<covertype id=\"T\"><create><linegroup type=\"jamb\">" + Rule("*", "group=\"jamb\"") +
                       "</linegroup></create></covertype>"));
  const API_Guid wall = Wall();
  Window(wall, 3.0);
  ASSERT_EQ(Create({wall}, Settings1("T")), NoError) << LogText();
  EXPECT_EQ(CountGroup("jamb"), 4u);
}

// IDs from the type's sample ID; "#parentid#" takes the window's ID. A bad sample is
// only noted.
TEST_F(CoverGenerate, IdsComeFromTheSampleWithTheOpeningsId) {
  WriteTypes(TypesFile(SimpleType("T", Rule("*", "group=\"c\""), " idstr=\"W-#parentid#-01\"") +
                       SimpleType("Bad", Rule("*", "group=\"c\""), " idstr=\"---\"")));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0, 1.2, 1.2, 0.9, u"A7");
  ASSERT_EQ(Create({window}, Settings1("T")), NoError) << LogText();
  for (const PlankSeen& p : Planks()) EXPECT_EQ(p.id.rfind("W-A7-0", 0), 0u) << p.id;
  ASSERT_EQ(Create({window}, Settings1("Bad")), NoError) << LogText();
  EXPECT_EQ(Planks().size(), 4u);
  EXPECT_NE(LogText().find("Weatherboards, bad idstr=--- - cannot assign IDs"), std::string::npos) << LogText();
}

// Without the file's "newplank" settings the planks are made; each one notes the
// missing path once, naming the file.
TEST_F(CoverGenerate, WithoutTheFilesNewPlankSettingsEachPlankNotesThem) {
  WriteTypes(R"(<sparvik><cover><settings><plank><misc minlen="0.05"/></plank></settings><covertypes>)" +
             SimpleType("T", Rule("*", "group=\"c\"")) + "</covertypes></cover></sparvik>");
  const API_Guid wall = Wall();
  Window(wall, 3.0);
  ASSERT_EQ(Create({wall}, Settings1("T")), NoError) << LogText();
  EXPECT_EQ(CountGroup("c"), 4u);
  const std::string log = LogText();
  std::size_t notes = 0;
  for (std::size_t at = log.find("Path cover/settings/newplank is missing."); at != std::string::npos;
       at = log.find("Path cover/settings/newplank is missing.", at + 1))
    ++notes;
  EXPECT_EQ(notes, 4u) << log;
  EXPECT_NE(log.find(kCoverTypesFileName), std::string::npos) << log;
}

// A face whose program makes no plank keeps no set; the set it replaces goes.
TEST_F(CoverGenerate, AFaceWithoutPlanksLeavesNoSetAndItsOldSetGoes) {
  WriteTypes(TypesFile(SimpleType("T", Rule("*", "group=\"c\"")) + SimpleType("None", Rule("nothing"))));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  ASSERT_EQ(Create({window}, Settings1("T")), NoError);
  ASSERT_EQ(Planks().size(), 4u);
  ASSERT_EQ(Create({window}, Settings1("None")), NoError) << LogText();
  EXPECT_TRUE(Planks().empty());
  EXPECT_TRUE(Holders(window).empty());
  EXPECT_TRUE(Holders(wall).empty());
}

// The control changes: a material reaches only the sets of its side (and their
// planks), the update flag every set, "rewrite" nothing; the geometry stays.
TEST_F(CoverGenerate, SettingRunsChangeOnlyTheStoredSetsOfTheirSide) {
  WriteTypes(TypesFile(SimpleType("T", Rule("*", "group=\"c\""))));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  CFrameCoverToolSettings s = Settings1("T");
  s.side2.SetTypeId("T");
  ASSERT_EQ(Create({window}, s), NoError);
  auto sides = [&] {
    std::map<int, CoverHolderRecord> out;
    for (const API_Guid& h : Holders(window)) {
      CoverHolderRecord r;
      EXPECT_TRUE(GetCoverDataOfElem(r, h));
      out[r.side.sideFlag] = r;
    }
    return out;
  };
  ASSERT_EQ(sides().size(), 2u);
  const auto before = Planks();
  s.side1.materialIndex = 2;
  s.side1.SetMaterial("Glass");
  ASSERT_EQ(Create({window}, s, kCoverCodeMaterial1), NoError) << LogText();
  auto after = sides();
  EXPECT_EQ(after[1].side.materialIndex, 2);
  EXPECT_EQ(after[1].side.Material(), "Glass");
  EXPECT_EQ(after[0].side.materialIndex, 0);
  for (const API_Guid& m : Related(after[1].holder, kRelCoverMember))
    EXPECT_EQ(Host().Db().Find(m)->rec.object().mat, 2);
  for (const API_Guid& m : Related(after[0].holder, kRelCoverMember))
    EXPECT_NE(Host().Db().Find(m)->rec.object().mat, 2);
  const auto planks = Planks();
  ASSERT_EQ(planks.size(), before.size());
  for (std::size_t i = 0; i < planks.size(); ++i) EXPECT_TRUE(planks[i].guid == before[i].guid) << "kept";
  s.updateOff = 1;
  ASSERT_EQ(Create({window}, s, kCoverCodeUpdateFlag), NoError);
  after = sides();
  EXPECT_EQ(after[0].side.updateOff, 1);
  EXPECT_EQ(after[1].side.updateOff, 1);
  // Without stored sets a setting change does nothing.
  const API_Guid bare = Window(wall, 5.0);
  ASSERT_EQ(Create({bare}, s, kCoverCodeSettings), NoError);
  EXPECT_TRUE(Holders(bare).empty());
}

// The shipped types: trims flat on the exterior face, flush with the hole.
TEST_F(CoverGenerate, TheShippedTypesLayTrimsFlushWithTheHole) {
  UseShippedFiles();
  const API_Guid wall = Wall();
  Window(wall, 3.0);  // x 2.4..3.6, y 0.9..2.1
  ASSERT_EQ(Create({wall}, Settings1("Casing 22x120 mitred")), NoError) << LogText();
  const Laid head = Group("head").at(0);
  EXPECT_NEAR(head.box.zMin, 2.1, 1e-6);
  EXPECT_NEAR(head.box.zMax, 2.22, 1e-6);
  EXPECT_NEAR(head.box.xMin, 2.28, 1e-6) << "mitred out to the casings' outer edge";
  EXPECT_NEAR(head.box.xMax, 3.72, 1e-6);
  EXPECT_NEAR(head.box.yMin, -0.022, 1e-6) << "on the exterior face";
  EXPECT_NEAR(head.box.yMax, 0.0, 1e-6);
  for (const Laid& side : Group("side casing")) {
    EXPECT_NEAR(side.box.zMin, 0.9, 1e-6);
    EXPECT_NEAR(side.box.xMax - side.box.xMin, 0.12, 1e-6);
  }
  const Laid sill = Group("sill").at(0);
  EXPECT_NEAR(sill.box.zMax, 0.9, 1e-6);
  EXPECT_NEAR(sill.box.xMin, 2.24, 1e-6) << "horns 40 mm past the casings";
  EXPECT_EQ(Group("jamb").size(), 4u);
  for (const Laid& jamb : Group("jamb")) EXPECT_NEAR(jamb.box.yMax, 0.05, 1e-6) << "as deep as the reveal";
  EXPECT_EQ(Group("flashing").size(), 1u);
  ASSERT_EQ(Create({wall}, Settings1("Casing 22x120 with corner blocks")), NoError) << LogText();
  EXPECT_EQ(Group("block").size(), 2u);
  for (const Laid& block : Group("block")) EXPECT_NEAR(block.box.yMax, -0.022, 1e-6) << "on the casings";
}

}  // namespace
}  // namespace covertest
