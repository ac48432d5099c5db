// The house check: each kind of finding on a small house of its own, and the demo's
// saved project checked whole against the findings it is known to have today.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "HouseCheck.hpp"
#include "ProgramDemo.hpp"
#include "SpApp/Demo.hpp"
#include "SpHost/Host.hpp"
#include "TestFiles.hpp"

namespace {

using housecheck::Board;
using housecheck::BoxOf;
using housecheck::Frame;
using housecheck::House;
using housecheck::Member;
using housecheck::Opening;
using housecheck::Point3;

// Members 44 wide, so that their faces lie on whole millimetres.
constexpr double kStud = 0.044, kDepth = 0.095, kWallTop = 2.4;

// A wall "W" along x, standing in the plane y = 0 with its frame behind (y 0 ..
// 0.095): sheathing on the face y = 0, outwards.
Frame WallFrame() {
  // The sheathing grows from its plane along the normal, so with -y outwards a 12 mm sheet fills y
  // -12..0 and only touches the studs, which start at y 0. Contour coordinates in this frame read
  // as world x and height z.
  Frame f;
  f.x = {1, 0, 0};
  f.y = {0, 0, 1};
  f.normal = {0, -1, 0};
  return f;
}

Member Stud(const std::string& id, double x, double z0, double z1) {
  Member m{id, "W", "C24", z1 - z0, {0, 0, 1}, {}};
  m.cells.push_back(BoxOf({x, 0, z0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, z1 - z0, kStud, kDepth));
  return m;
}
// Here z is the underside of the plate, so half the width is added to reach the axis BoxOf centres
// on. The top plate at 2.356 therefore ends exactly at the wall top, 2.4.
Member Plate(const std::string& id, double x0, double x1, double z) {
  Member m{id, "W", "C24", x1 - x0, {1, 0, 0}, {}};
  m.cells.push_back(BoxOf({x0, 0, z + kStud / 2}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, x1 - x0, kStud, kDepth));
  return m;
}
// The four bounds are in the frame's own coordinates, so y0 and y1 are heights on a wall but
// distances across the floor on a deck.
Board Sheet(const std::string& id, int layer, const Frame& frame, double x0, double x1, double y0, double y1) {
  Board b;
  b.id = id;
  b.element = layer == 0 ? "W" : "F";
  b.layer = layer;
  b.frame = frame;
  b.thickness = 0.012;
  b.contours = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  return b;
}

// The wall 1.2 long: studs at 0, 0.6 and 1.2 between the plates, two sheets of 0.6
// whose joint lies on the middle stud, the layer as long as the plates.
House Wall() {
  House h;
  h.layers.push_back({"W", "boarding_ext", WallFrame(), {{{-0.022, 0}, {1.222, 0}, {1.222, kWallTop}, {-0.022, kWallTop}}}});
  // The cases replace members by index: 0 is the bottom plate, 1 the top plate and 3 the middle
  // stud, so this order must hold and extra members go at the end. The three studs share one id
  // because they are alike, which is what makes their stock findings fold into one line.
  h.members = {Plate("W-1", -0.022, 1.222, 0), Plate("W-2", -0.022, 1.222, kWallTop - kStud),
               Stud("W-3", 0, kStud, kWallTop - kStud), Stud("W-3", 0.6, kStud, kWallTop - kStud),
               Stud("W-3", 1.2, kStud, kWallTop - kStud)};
  // The joint at 0.6 is the middle stud's centre line, leaving each sheet 22 mm of bearing on it.
  h.boards = {Sheet("W#1", 0, WallFrame(), -0.022, 0.6, 0, kWallTop), Sheet("W#2", 0, WallFrame(), 0.6, 1.222, 0, kWallTop)};
  // Longer than the longest member here, the 2.312 studs; the stock case lowers it.
  h.stock["C24"] = 6.0;
  return h;
}

// A window from 0.8 to 2.0 between the studs at 0 and 0.6 (their faces at 0.022 and
// 0.578), framed by a header on its head.
House Window() {
  House h = Wall();
  h.openings.push_back({"window 556 x 1200", {0, 0, 0}, {1, 0, 0}, 0.3, 0.022, 0.578, 0.8, 2.0});
  // The header's underside lies at 2.0, right on the head, and it fills the bay between the stud
  // faces. It is added last, and a case below moves it through back().
  h.members.push_back(Plate("W-4", 0.022, 0.578, 2.0));
  return h;
}

// The wall with its top plate butted at `lower` and a cap plate laid on it, butted
// at `cap`.
House DoublePlate(double lower, double cap) {
  House h = Wall();
  // The lower plate is cut in two at `lower` by shortening W-2 in place and adding W-7 for the
  // rest; the cap pieces rest on top, from 2.4 to 2.444.
  h.members[1] = Plate("W-2", -0.022, lower, kWallTop - kStud);
  h.members.push_back(Plate("W-7", lower, 1.222, kWallTop - kStud));
  h.members.push_back(Plate("W-8", -0.022, cap, kWallTop));
  h.members.push_back(Plate("W-9", cap, 1.222, kWallTop));
  return h;
}

// A level deck "F" of two rows of 2.4 x 0.6 tongue and groove boards (the second row's
// end joint where given) on joists along y at x 0, 1.2, 2.4, 3.6 and 4.8.
Frame DeckFrame() { return Frame{}; }
House Deck(double secondRowJoint) {
  House h;
  h.layers.push_back({"F", "boarding_ext", DeckFrame(), {{{0, 0}, {4.8, 0}, {4.8, 1.2}, {0, 1.2}}}});
  for (double x : {0.0, 1.2, 2.4, 3.6, 4.8}) {
    Member joist{"F-1", "F", "C24", 1.2, {0, 1, 0}, {}};
    // Starting 0.22 below zero and growing upwards, the joist has its top at z 0, the plane the
    // boards lie on.
    joist.cells.push_back(BoxOf({x, 0, -0.22}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1.2, kStud, 0.22));
    h.members.push_back(joist);
  }
  h.boards = {Sheet("F#1", 0, DeckFrame(), 0, 2.4, 0, 0.6), Sheet("F#2", 0, DeckFrame(), 2.4, 4.8, 0, 0.6),
              Sheet("F#3", 0, DeckFrame(), 0, secondRowJoint, 0.6, 1.2),
              Sheet("F#4", 0, DeckFrame(), secondRowJoint, 4.8, 0.6, 1.2)};
  // Sheet gives layer 0 the wall's element, so the deck's boards are renamed here. The rows meet
  // at y 0.6, which the joists merely cross, so that long joint depends on the tongue.
  for (Board& b : h.boards) b.tongued = true, b.element = "F";
  return h;
}

// The wall with insulation in its first bay and a nogging lying flat across the bay
// (50 of the wool's 95 deep) at 1.2, listed in the wool's cut table or not.
House FlatNogging(bool listed) {
  House h = Wall();
  Frame core = WallFrame();
  // The normal is turned inwards so that the wool fills the frame's depth, y 0..0.095, instead of
  // standing outside it; contours keep the same x and height.
  core.normal = {0, 1, 0};
  Board wool = Sheet("W#3", 0, core, 0.022, 0.578, kStud, kWallTop - kStud);
  wool.insulation = true;
  wool.thickness = kDepth;
  const Point3 start{0.022, 0, 1.2};
  // The cut carries the nogging's own start point and length, 0.556, both taken from the same
  // values as the member below.
  if (listed) wool.cuts = {{start, 0.556}};
  h.boards.push_back(wool);
  Member nogging{"W-6", "W", "C24", 0.556, {1, 0, 0}, start};
  // Lying flat, the nogging is 44 high, centred on 1.2 (z 1178..1222), and 50 deep. Left uncut, it
  // shares 556 x 44 x 50 mm with the wool, the 1223 cm3 of the finding.
  nogging.cells.push_back(BoxOf(start, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.556, kStud, 0.05));
  h.members.push_back(nogging);
  return h;
}

// Each house is built by a function, so a case can alter its copy without touching the next. The
// whole text is compared, so an extra finding, a different order or a changed rounding fails as
// well.
TEST(HouseCheck, EachKindOfFindingOnASmallHouse) {
  const struct {
    const char* name;
    std::function<House()> house;
    const char* findings;
  } cases[] = {
      {"a framed wall sheathed on its studs", Wall, ""},
      {"the middle stud moved off the joint",
       [] {
         House h = Wall();
         // The stud now covers x 0.608..0.652 and misses the joint at 0.6. The plates still back
         // its ends, so the bare stretch runs from 44 to 2356, not over the full height.
         h.members[3] = Stud("W-3", 0.63, kStud, kWallTop - kStud);
         return h;
       },
       "joint W: W#1 W#2: boarding_ext unbacked from (600, 44) to (600, 2356)\n"},
      {"the middle stud stopping 0.3 under the top plate",
       [] {
         House h = Wall();
         h.members[3] = Stud("W-3", 0.6, kStud, 2.056);
         return h;
       },
       "joint W: W#1 W#2: boarding_ext unbacked from (600, 2056) to (600, 2356)\n"},
      {"plates butted on the joint's stud: nothing bridges the butts",
       [] {
         House h = Wall();
         // The stud stands between the plates and backs 44..2356 only. With both plates ending at
         // 0.6 as well, no single member crosses the joint in the bottom and top 44 mm.
         h.members[0] = Plate("W-1", -0.022, 0.6, 0), h.members[1] = Plate("W-2", -0.022, 0.6, kWallTop - kStud);
         h.members.push_back(Plate("W-1", 0.6, 1.222, 0)), h.members.push_back(Plate("W-2", 0.6, 1.222, kWallTop - kStud));
         return h;
       },
       "joint W: W#1 W#2: boarding_ext unbacked from (600, 0) to (600, 44)\n"
       "joint W: W#1 W#2: boarding_ext unbacked from (600, 2356) to (600, 2400)\n"},
      {"a stud doubled into the one at 0.6",
       [] {
         House h = Wall();
         // Covers x 0.598..0.642, so 24 mm lie inside the middle stud: 24 x 95 x 956 mm is about
         // 2180 cm3.
         h.members.push_back(Stud("W-5", 0.62, kStud, 1.0));
         return h;
       },
       "overlap W: W-3 W-5: 2180 cm3 in x 598..622 y 0..95 z 44..1000\n"},
      {"insulation between the studs, its second piece running into the middle one",
       [] {
         House h = Wall();
         Frame core = WallFrame();
         core.normal = {0, 1, 0};
         // W#3 stops at the stud's face, 0.578, while W#4 starts on its centre line, 0.6, and so
         // takes in 22 mm of timber: 22 x 95 x 2312 mm is 4832 cm3.
         for (const auto& [id, x0, x1] : {std::tuple{"W#3", 0.022, 0.578}, std::tuple{"W#4", 0.6, 1.178}}) {
           Board wool = Sheet(id, 0, core, x0, x1, kStud, kWallTop - kStud);
           wool.insulation = true;
           wool.thickness = kDepth;
           h.boards.push_back(wool);
         }
         return h;
       },
       "overlap W: W#4 W-3: 4832 cm3 in x 600..622 y 0..95 z 44..2356\n"},
      {"a nogging lying flat in a bay's insulation, which its cut table takes out", [] { return FlatNogging(true); },
       ""},
      {"the same nogging missing from the cut table", [] { return FlatNogging(false); },
       "overlap W: W#3 W-6: 1223 cm3 in x 22..578 y 0..50 z 1178..1222\n"},
      {"a sheet laid over its neighbour",
       [] {
         House h = Wall();
         h.boards[1].contours = {{{0.5, 0}, {1.222, 0}, {1.222, kWallTop}, {0.5, kWallTop}}};
         return h;
       },
       "overlap W: W#1 W#2: 2880 cm3 in x 500..600 y -12..0 z 0..2400\n"},
      {"a 50 mm strip at the end of a wider layer",
       [] {
         House h = Wall();
         // The joint moves to 1.172, 6 mm short of the end stud's face at 1.178, so the strip
         // gives two findings: an unbacked joint and a narrow board.
         h.boards[1].contours = {{{0.6, 0}, {1.172, 0}, {1.172, kWallTop}, {0.6, kWallTop}}};
         h.boards.push_back(Sheet("W#3", 0, WallFrame(), 1.172, 1.222, 0, kWallTop));
         return h;
       },
       "joint W: W#2 W#3: boarding_ext unbacked from (1172, 44) to (1172, 2356)\n"
       "narrow W: W#3: boarding_ext 50.0 mm across x at (1197, 1200)\n"},
      {"a strip the layer leaves no room to widen",
       [] {
         House h = Wall();
         // Layer and sheet are both 72 mm wide here, so the sheet already fills its layer.
         h.layers[0].contours = {{{-0.022, 0}, {0.05, 0}, {0.05, kWallTop}, {-0.022, kWallTop}}};
         h.boards = {Sheet("W#1", 0, WallFrame(), -0.022, 0.05, 0, kWallTop)};
         return h;
       },
       ""},
      {"plates and studs longer than their stock, the studs alike",
       [] {
         House h = Wall();
         h.stock["C24"] = 1.0;
         return h;
       },
       "stock W: W-1: C24 1244 mm, stock 1000 mm\nstock W: W-2: C24 1244 mm, stock 1000 mm\n"
       "stock W: W-3: C24 2312 mm, stock 1000 mm (3 times)\n"},
      {"a window with a header on its head", Window, ""},
      {"a window whose header lies 0.2 above its head",
       [] {
         House h = Window();
         // The gap is measured from the head at 2.0 to the header's underside at 2.2.
         h.members.back() = Plate("W-4", 0.022, 0.578, 2.2);
         return h;
       },
       "opening W: window 556 x 1200: head at (300, 0, 2000) unframed over 556 mm, nearest member 200 mm above\n"},
      {"a window 10 mm short of the stud at its side",
       [] {
         House h = Window();
         h.openings[0].name = "window 546 x 1200";
         // The stud's face stays at 0.578, leaving 10 mm open. The finding is placed at the middle
         // of the opening, (22 + 568) / 2 = 295, and its name is changed to suit the new width.
         h.openings[0].u1 = 0.568;
         return h;
       },
       "opening W: window 546 x 1200: right side at (295, 0, 2000) unframed over z 800..2000\n"},
      {"a cap plate butted 300 mm from the butt of the top plate under it", [] { return DoublePlate(0.3, 0.6); },
       "splice W: W-2 W-7 W-8 W-9: plate joints 300 mm apart at (600, 48, 2400)\n"},
      {"the cap's butt 600 mm from the top plate's, over a butt of the sill far below",
       [] {
         House h = DoublePlate(0.3, 0.9);
         // The sill is butted at 0.9, straight under the cap's butt but more than 2 m lower, so
         // plan distance alone would pair joints of plates that do not lie on each other.
         h.members[0] = Plate("W-1", -0.022, 0.9, 0);
         h.members.push_back(Plate("W-10", 0.9, 1.222, 0));
         return h;
       },
       ""},
      {"a deck whose rows' end joints line up", [] { return Deck(2.4); },
       "stagger F: F#1 F#2 F#3 F#4: boarding_ext end joints 0 mm apart at (2400, 600)\n"},
      {"a deck whose rows' end joints are staggered a joist apart", [] { return Deck(1.2); }, ""},
      {"a deck's end joint between joists",
       [] {
         House h = Deck(1.2);
         // The joist moves from 1.2 to 1.3, its near face at 1.278. Only the second row has an end
         // joint at 1.2, hence a finding from y 600 to 1200 alone.
         h.members[1].cells = {BoxOf({1.3, 0, -0.22}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1.2, kStud, 0.22)};
         return h;
       },
       "joint F: F#3 F#4: boarding_ext unbacked from (1200, 600) to (1200, 1200)\n"},
      {"a deck's first sheet cut to 0.4 on a joist: its long side held by the tongue all the same",
       [] {
         House h = Deck(1.2);
         Member joist = h.members[0];
         joist.cells = {BoxOf({0.4, 0, -0.22}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1.2, kStud, 0.22)};
         h.members.push_back(joist);
         // The piece is now 0.4 along x and 0.6 along y, so its tongued side at y 0.6 is the
         // shorter one: the piece's own proportions no longer tell which side is the long one.
         h.boards[0].contours = {{{0, 0}, {0.4, 0}, {0.4, 0.6}, {0, 0.6}}};
         h.boards.push_back(Sheet("F#5", 0, DeckFrame(), 0.4, 2.4, 0, 0.6));
         // Deck has already marked its own boards, so one added afterwards needs the mark set
         // here.
         h.boards.back().tongued = true;
         return h;
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(housecheck::FindingsText(housecheck::CheckHouse(c.house())), c.findings);
  }
}

TEST(HouseCheck, StockLengthsAndTonguedSheetsComeFromTheMaterialsFile) {
  // The entries vary attribute order and closing style, and some lack a maxlen or edges attribute,
  // so the readers may rely on neither position nor presence. Only "tg" counts as tongued;
  // "square" does not.
  const std::string materials =
      "<materials><material id=\"C24-45x95\" thickness=\"0.045\" maxlen=\"5.4\"/>\n"
      "<material id=\"OSB3-12\" shape=\"plane\"/><material maxlen=\"3\" id=\"GL\"></material>"
      "<material edges=\"tg\" id=\"OSB3-18\" shape=\"plane\"/><material id=\"P\" edges=\"square\"/></materials>";
  EXPECT_EQ(housecheck::StockLengths(materials), (std::map<std::string, double>{{"C24-45x95", 5.4}, {"GL", 3.0}}));
  EXPECT_EQ(housecheck::TonguedMaterials(materials), (std::set<std::string>{"OSB3-18"}));
}

// The demo's house as it is saved: the findings it is known to have today, every one
// of them listed, so that a new finding or one mended shows here: none today.
const char* const kDemoFindings = "";

TEST(HouseCheck, TheDemosSavedHouseHasTodaysFindingsOnly) {
  const spapp::DemoResult& result = apptest::ProgramDemoPlayed().result;
  // Stops here on failure, since the rest needs the project file the demo saved.
  ASSERT_TRUE(result.status.ok) << result.status.error;
  SpHost::Host reader;
  std::string error;
  ASSERT_EQ(reader.LoadProject(result.projectFile, &error), NoError) << error;
  // Members and boards come from the project read back from disk, not from the demo's memory; the
  // materials file comes from the source tree.
  const House house =
      housecheck::ReadHouse(reader.Db(), apptest::ReadFile(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikBlocks.xml"));
  // Not a vacuous pass: the house read whole.
  EXPECT_GT(house.members.size(), 250u);
  // Lower bounds rather than exact counts, so the demo may grow without touching this test.
  EXPECT_GT(house.boards.size(), 150u);
  EXPECT_GE(house.layers.size(), 20u);
  EXPECT_GE(house.openings.size(), 6u);
  // at() throws when the material is absent, so a materials file that was not read fails the test
  // here too.
  EXPECT_EQ(house.stock.at("C24-45x195"), 6.0);
  EXPECT_EQ(housecheck::FindingsText(housecheck::CheckHouse(house)), kDemoFindings);
}

}  // namespace
