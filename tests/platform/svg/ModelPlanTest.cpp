// Reading the model into a plan: what a story shows, each element with the host's own
// plan look, wall bodies on the right side of their reference line, object sizes
// from ratios, texts at their paper size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "SpHost/LibraryFiles.hpp"
#include "SpSvg/ModelPlan.hpp"
#include "SpSystem/Folders.hpp"

namespace {

constexpr double kEps = 1e-9;
constexpr double kPi = 3.14159265358979323846;

TEST(ModelPlan, ShowsLiveElementsOfTheStoryOnly) {
  SpHost::Model m = SpHost::Model::Fresh();
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5, 0);
  m.Add(wall);
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 1, 2));
  SpHost::Element door = SpHost::MakeOpening(HostElemType::Door, wall.rec.header().guid, part, 1.0, 0.9, 2.1, 0.0);
  m.Add(door);
  SpHost::Element upper = SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5, 1);
  m.Add(upper);
  SpHost::Element gone = SpHost::MakeLine({0, 0}, {1, 1}, 0);
  m.Add(gone);
  m.MarkDeleted(gone.rec.header().guid);
  SpHost::Element text = SpHost::MakeText({1, 1}, "Hall", 2.5, 0.0, 0);
  m.Add(text);
  // A line of a section's own drawing lies in another database, not on the plan.
  SpHost::Element inSection = SpHost::MakeLine({0, 0}, {2, 2}, 0);
  inSection.database = m.AddDatabase(HostDatabaseType::Section, u"A-A").databaseUnId;
  m.Add(inSection);

  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.Of("wall").size(), 1u);
  EXPECT_EQ(plan.Of("wall")[0]->id, wall.Guid().ToString());
  ASSERT_EQ(plan.Of("opening door").size(), 1u);
  EXPECT_EQ(plan.Of("opening door")[0]->id, door.Guid().ToString());
  EXPECT_TRUE(plan.Of("line").empty()) << "neither a deleted line nor one of a section is drawn";
  ASSERT_EQ(plan.Of("text").size(), 1u);
  const std::string doc = svg::PlanToSvg(plan);
  EXPECT_NE(doc.find(">Hall</text>"), std::string::npos);
  EXPECT_NE(doc.find("font-size=\"25\""), std::string::npos)
      << "2.5 mm on paper at 1:100, written a hundred times larger and scaled back\n"
      << doc;
}

// The primitives of an item are the host's own: the same as ElementPrimitives gives.
TEST(ModelPlan, ItemsCarryTheHostsPlanLook) {
  SpHost::Model m = SpHost::Model::Fresh();
  SpHost::Element slab = SpHost::MakeSlab({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 0.0, 0.2);
  m.Add(slab);
  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.items.size(), 1u);
  const std::vector<SpHost::Primitive> host = SpHost::ElementPrimitives(m, slab, svg::kPlanScale);
  ASSERT_EQ(plan.items[0].prims.size(), host.size());
  EXPECT_EQ(plan.items[0].prims[0].coords.size(), host[0].coords.size());
  EXPECT_EQ(plan.items[0].cls, "slab");
}

TEST(ModelPlan, WallBodySide) {
  const struct {
    const char* name;
    double offset;
    bool flipped;
    double yMin, yMax;  // of the body across the reference line
  } cases[] = {
      {"plain: body left of the line", 0.0, false, 0.0, 0.2},
      {"offset moves the body", 0.05, false, 0.05, 0.25},
      {"flipped: body right of the line", 0.0, true, -0.2, 0.0},
  };
  for (const auto& c : cases) {
    SpHost::Model m = SpHost::Model::Fresh();
    SpHost::Element wall = SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5, 0);
    wall.rec.wall().offset = c.offset;
    wall.rec.wall().flipped = c.flipped ? 1 : 0;
    m.Add(wall);
    const svg::PlanStory plan = svg::PlanFromModel(m, 0);
    ASSERT_EQ(plan.items.size(), 1u) << c.name;
    double lo = 1e300, hi = -1e300;
    for (const SpHost::Primitive& p : plan.items[0].prims)
      for (size_t i = 1; i < p.coords.size(); ++i) {
        lo = std::min(lo, p.coords[i].y);
        hi = std::max(hi, p.coords[i].y);
      }
    EXPECT_NEAR(lo, c.yMin, kEps) << c.name;
    EXPECT_NEAR(hi, c.yMax, kEps) << c.name;
  }
}

TEST(ModelPlan, ObjectSizeFromRatiosOfThePart) {
  SpHost::Model m = SpHost::Model::Fresh();
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Bench", GS::Guid::Parse("11111111-2222-4333-8444-555555555555"), 2.0, 1.0));
  SpHost::Element fixed = SpHost::MakeObject(part, {1, 1}, 0.0, 1.5, 0.4, 0);
  m.Add(fixed);
  SpHost::Element ratio = SpHost::MakeObject(part, {3, 1}, 0.0, 0.5, 2.0, 0);
  ratio.rec.object().fixedSize = 0;
  m.Add(ratio);
  const std::string doc = svg::PlanToSvg(svg::PlanFromModel(m, 0));
  EXPECT_NE(doc.find("d=\"M 1 -1 L 2.5 -1 L 2.5 -1.4 L 1 -1.4 Z\""), std::string::npos) << "1.5 x 0.4\n" << doc;
  EXPECT_NE(doc.find("d=\"M 3 -1 L 4 -1 L 4 -3 L 3 -3 Z\""), std::string::npos) << "0.5 x 2 of 2 x 1\n" << doc;
}

// An object with an ID text carries it as a label at the middle of its look, along
// it when the look is long and narrow north-south; one without, or another kind
// with one, has none.
TEST(ModelPlan, ObjectsAreLabelledWithTheirIdText) {
  SpHost::Model m = SpHost::Model::Fresh();
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Rafter", GS::Guid::Parse("11111111-2222-4333-8444-555555555556"), 1.0, 1.0));
  SpHost::Element named = SpHost::MakeObject(part, {1, 1}, 0.0, 4.0, 0.2, 0);
  named.memo().hasIdText = true;
  named.memo().idText = u"R-001";
  m.Add(named);
  SpHost::Element plain = SpHost::MakeObject(part, {1, 3}, 0.0, 4.0, 0.2, 0);
  m.Add(plain);
  SpHost::Element standing =
      SpHost::MakeObject(part, {6, 0}, 1.5707963267948966, 4.0, 0.2, 0);  // turned a quarter north
  standing.memo().hasIdText = true;
  standing.memo().idText = u"R-002";
  m.Add(standing);
  SpHost::Element wall = SpHost::MakeWall({0, 5}, {4, 5}, 0.2, 2.5, 0);
  wall.memo().hasIdText = true;
  wall.memo().idText = u"W-1";
  m.Add(wall);
  // An object whose own "iShowID2D" is 0 keeps its ID out of the plan (boards).
  SpHost::Element quiet = SpHost::MakeObject(part, {1, 7}, 0.0, 4.0, 0.2, 0);
  quiet.memo().hasIdText = true;
  quiet.memo().idText = u"B#01";
  quiet.memo().params.push_back(SpHost::NumberParam("iShowID2D", HostParType::Integer, 0.0));
  m.Add(quiet);

  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.Of("object").size(), 4u);
  EXPECT_EQ(plan.Of("object")[0]->label, "R-001");
  EXPECT_EQ(plan.Of("object")[1]->label, "");
  EXPECT_EQ(plan.Of("object")[3]->label, "") << "its iShowID2D says not to";
  EXPECT_EQ(plan.Of("wall")[0]->label, "") << "only objects are labelled";
  const std::string doc = svg::PlanToSvg(plan);
  const size_t label = doc.find(">R-001</text>");
  ASSERT_NE(label, std::string::npos) << doc;
  const size_t start = doc.rfind("<text", label);
  const std::string tag = doc.substr(start, label - start);
  EXPECT_NE(tag.find("class=\"id\""), std::string::npos) << tag;
  EXPECT_NE(tag.find("translate(3 -0.975) scale"), std::string::npos)
      << "centred on the middle of 4 x 0.2 at (1, 1): its base line half its height below\n"
      << tag;
  EXPECT_EQ(tag.find("rotate"), std::string::npos) << tag;
  const size_t along = doc.find(">R-002</text>");
  ASSERT_NE(along, std::string::npos) << doc;
  const std::string alongTag = doc.substr(doc.rfind("<text", along), along - doc.rfind("<text", along));
  EXPECT_NE(alongTag.find("rotate(-90)"), std::string::npos) << "written along the north-south look\n" << alongTag;
  EXPECT_EQ(doc.find(">W-1<"), std::string::npos);
}

// A board's copy in a drawing writes its number itself (the part of its ID after
// "#"): the plan does not label it again with the whole ID.
TEST(ModelPlan, AnObjectWritingItsOwnIdIsNotLabelledAgain) {
  SpHost::Model m = SpHost::Model::Fresh();
  const SpHost::LibraryLoad load = SpHost::LoadLibraryFile(m, SpSystem::DataFilePath("library/BoardPanel.xml"));
  ASSERT_TRUE(load.errors.empty()) << load.errors[0];
  const Int32 part = m.FindLibPartByGuid(GS::Guid::Parse("4C1329E6-90D9-4203-972D-7B096B3D93E6"));
  ASSERT_NE(part, 0);
  SpHost::Element copy = SpHost::MakeObject(part, {1, 2}, 0.0, 1.0, 1.0);
  copy.memo().params = m.FindLibPart(part)->params;
  for (SpHost::Param& p : copy.memo().params.Edit()) {
    if (p.Name() == "iProjCode") p.rec.value.real = 10;
    if (p.Name() == "iShowID2D") p.rec.value.real = 1;
  }
  copy.memo().hasIdText = true;
  copy.memo().idText = u"W1#07";
  m.Add(copy);
  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.Of("object").size(), 1u);
  EXPECT_EQ(plan.Of("object")[0]->label, "");
  const std::string doc = svg::PlanToSvg(plan);
  EXPECT_EQ(doc.find("W1#07"), std::string::npos) << doc;
  EXPECT_NE(doc.find(">07</text>"), std::string::npos) << doc;
}

// An elevation seen from inside: the outside sheet's copy, made after the studs' but
// in the host's drawing order behind them (4), comes first, so the studs cover its
// lines; its number is drawn on a halo after the objects' last shape, over the
// studs and under the texts, at the look's size (3.5 mm) or a label's (2.5 mm) when
// the look's is smaller.
TEST(ModelPlan, CopiesAreDrawnInTheHostsOrderAndSheetNumbersOverEverything) {
  SpHost::Model m = SpHost::Model::Fresh();
  const SpHost::LibraryLoad load = SpHost::LoadLibraryFile(m, SpSystem::DataFilePath("library/BoardPanel.xml"));
  ASSERT_TRUE(load.errors.empty()) << load.errors[0];
  const Int32 board = m.FindLibPartByGuid(GS::Guid::Parse("4C1329E6-90D9-4203-972D-7B096B3D93E6"));
  const Int32 timber = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Stud", GS::Guid::Parse("11111111-2222-4333-8444-555555555559"), 1.0, 1.0));
  SpHost::Element stud = SpHost::MakeObject(timber, {1.4, 0}, 1.5707963267948966, 2.4, 0.045, 0);
  stud.memo().params.push_back(SpHost::TextParam("iMatId", u"C24-45x195"));
  m.Add(stud);
  const auto sheet = [&](API_Coord at, UInt8 order, double fontSize, const char16_t* id) {
    SpHost::Element copy = SpHost::MakeObject(board, at, 0.0, 1.0, 1.0);
    copy.rec.object().drwIndex = order;
    copy.memo().params = m.FindLibPart(board)->params;
    for (SpHost::Param& p : copy.memo().params.Edit()) {
      if (p.Name() == "iProjCode") p.rec.value.real = 10;
      if (p.Name() == "iShowID2D") p.rec.value.real = 1;
      if (p.Name() == "iFontSize") p.rec.value.real = fontSize;
    }
    copy.memo().hasIdText = true;
    copy.memo().idText = id;
    m.Add(copy);
    return copy;
  };
  const SpHost::Element behind = sheet({1, 0}, 4, 3.5, u"W1#07");
  const SpHost::Element front = sheet({5, 0}, 0, 2.0, u"W1#08");
  SpHost::Element note = SpHost::MakeText({1.2, 0.1}, "Hall", 2.5, 0.0, 0);  // a note near a number
  m.Add(note);
  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  const std::string doc = svg::PlanToSvg(plan);
  const auto at = [&](const SpHost::Element& e) {
    const size_t found = doc.find("id=\"" + e.Guid().ToString() + "\"");
    EXPECT_NE(found, std::string::npos) << doc;
    return found;
  };
  EXPECT_LT(at(behind), at(stud)) << "behind the stud though made after it\n" << doc;
  EXPECT_LT(at(stud), at(front)) << "the model's order where the host's is the same\n" << doc;
  const auto number = [&](const char* text) {
    const size_t found = doc.find(std::string(">") + text + "</text>");
    EXPECT_NE(found, std::string::npos) << doc;
    const size_t start = doc.rfind("<text", found);
    EXPECT_GT(start, doc.rfind("<line")) << "after the objects' last shape\n" << doc;
    EXPECT_LT(start, doc.find(">Hall</text>")) << "before the texts\n" << doc;
    return doc.substr(start, found - start);
  };
  EXPECT_NE(number("07").find("font-size=\"35\""), std::string::npos) << number("07");
  EXPECT_NE(number("07").find("stroke=\"#ffffff\""), std::string::npos) << "on a halo\n" << number("07");
  EXPECT_NE(number("08").find("font-size=\"25\""), std::string::npos) << number("08");
}

// An object showing its own 3D colour (iUseRgb3D set, a coloured board) is filled with
// it; one that does not keeps its kind's look.
TEST(ModelPlan, ObjectsShowingTheirOwnColourAreFilledWithIt) {
  SpHost::Model m = SpHost::Model::Fresh();
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Sheet", GS::Guid::Parse("11111111-2222-4333-8444-555555555558"), 1.0, 1.0));
  const auto add = [&](API_Coord at, double use) {
    SpHost::Element e = SpHost::MakeObject(part, at, 0.0, 1.2, 0.012, 0);
    e.memo().params.push_back(SpHost::NumberParam("iUseRgb3D", HostParType::RealNum, use));
    e.memo().params.push_back(SpHost::NumberParam("iRed", HostParType::RealNum, 0.86));
    e.memo().params.push_back(SpHost::NumberParam("iGreen", HostParType::RealNum, 0.72));
    e.memo().params.push_back(SpHost::NumberParam("iBlue", HostParType::RealNum, 1.5));
    m.Add(e);
  };
  add({0, 0}, 1);
  add({0, 2}, 0);
  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.Of("object").size(), 2u);
  EXPECT_EQ(plan.Of("object")[0]->colour, "#dbb8ff") << "components kept to 0..1";
  EXPECT_EQ(plan.Of("object")[1]->colour, "");
  const std::string doc = svg::PlanToSvg(plan);
  const size_t fill = doc.find("fill=\"#dbb8ff\"");
  EXPECT_NE(fill, std::string::npos) << doc;
  EXPECT_EQ(doc.find("#dbb8ff", fill + std::strlen("fill=\"#dbb8ff\"")), std::string::npos) << "the uncoloured object keeps its look\n" << doc;
}

// A board's copy in a drawing (iProjCode 10) that shows a colour is filled with its
// pen's colour, or with its 3D colour when its fill comes from 3D; a pen the project
// lacks leaves the 3D colour.
TEST(ModelPlan, ADrawingCopyIsFilledWithItsPensColourUnlessItsFillComesFrom3D) {
  SpHost::Model m = SpHost::Model::Fresh();
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Sheet", GS::Guid::Parse("11111111-2222-4333-8444-555555555559"), 1.0, 1.0));
  struct Case {
    double projCode, fillFrom3D;
    Int16 pen;
    const char* colour;
  } cases[] = {{10, 0, 2, "#ff0000"},    // the stand-in's pen 2 is red
               {10, 0, 7, "#dbb87d"},    // a timber shade
               {10, 1, 2, "#336699"},    // the 3D colour
               {0, 0, 2, "#336699"},     // a board itself: its 3D colour
               {10, 0, 99, "#336699"}};  // no such pen
  for (const Case& c : cases) {
    SpHost::Element e = SpHost::MakeObject(part, {0, 0}, 0.0, 1.2, 0.012, 0);
    e.rec.object().pen = c.pen;
    e.memo().params.push_back(SpHost::NumberParam("iUseRgb3D", HostParType::RealNum, 1));
    e.memo().params.push_back(SpHost::NumberParam("iProjCode", HostParType::RealNum, c.projCode));
    e.memo().params.push_back(SpHost::NumberParam("iFillFrom3D", HostParType::RealNum, c.fillFrom3D));
    e.memo().params.push_back(SpHost::NumberParam("iRed", HostParType::RealNum, 0.2));
    e.memo().params.push_back(SpHost::NumberParam("iGreen", HostParType::RealNum, 0.4));
    e.memo().params.push_back(SpHost::NumberParam("iBlue", HostParType::RealNum, 0.6));
    m.Add(e);
  }
  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.Of("object").size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(plan.Of("object")[i]->colour, cases[i].colour) << "case " << i;
}

// A copy draws its faces' edges as lines (front and back ring alike when seen square
// on): the rings they close become one outline, each ring once, its hole kept, so
// that the drawing fills the sheet with the copy's colour; an open run is no ring.
TEST(ModelPlan, TheRingsOfACopysLinesAreFilledOnceWithItsHoles) {
  std::vector<SpHost::Primitive> lines;
  const auto line = [&](API_Coord a, API_Coord b) {
    SpHost::Primitive p;
    p.rec.header.typeID = HostPrimKind::Line;
    p.rec.line.c1 = a;
    p.rec.line.c2 = b;
    lines.push_back(p);
  };
  const auto ring = [&](std::vector<API_Coord> pts) {
    for (std::size_t i = 0; i < pts.size(); ++i) line(pts[i], pts[(i + 1) % pts.size()]);
  };
  ring({{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}});
  ring({{0, 0}, {1.2, 0}, {1.2, 2.7}, {0, 2.7}});
  ring({{0.3, 0.9}, {0.9, 0.9}, {0.9, 2.1}, {0.3, 2.1}});
  line({2, 0}, {3, 0});
  line({3, 0}, {3, 1});
  const std::vector<SpHost::Primitive> fill = svg::RingsOfLines(lines);
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_EQ(fill[0].rec.header.typeID, HostPrimKind::Polygon);
  EXPECT_EQ(fill[0].pends, (std::vector<Int32>{0, 5, 10})) << "two rings, each closed by a repeat";
  svg::PlanStory story;
  svg::PlanItem item;
  item.cls = "object";
  item.colour = "#ff0000";
  item.prims = fill;
  item.prims.insert(item.prims.end(), lines.begin(), lines.end());
  story.items.push_back(item);
  const std::string doc = svg::PlanToSvg(story);
  const std::size_t filled = doc.find("fill=\"#ff0000\"");
  ASSERT_NE(filled, std::string::npos) << doc;
  EXPECT_EQ(doc.find("fill=\"#ff0000\"", filled + 1), std::string::npos) << "one fill\n" << doc;
  EXPECT_NE(doc.find("Z M 0.3 -0.9 L 0.9 -0.9 L 0.9 -2.1 L 0.3 -2.1 Z"), std::string::npos) << "the hole is in the fill\n" << doc;
  EXPECT_TRUE(svg::RingsOfLines({}).empty());
}

// Where the plan wrote a part's ID label: the middle of its text (its base line's
// middle raised by half the height) and its angle, read back from the picture.
// False when the label is not there.
struct WrittenLabel {
  double x = 0, y = 0, degrees = 0;
};
bool LabelIn(const std::string& doc, const std::string& id, WrittenLabel& out) {
  const size_t at = doc.find(">" + id + "</text>");
  if (at == std::string::npos) return false;
  const std::string tag = doc.substr(doc.rfind("<text", at), at - doc.rfind("<text", at));
  double x = 0, y = 0, rotate = 0, size = 0;
  const size_t t = tag.find("translate(");
  if (t == std::string::npos || std::sscanf(tag.c_str() + t, "translate(%lf %lf)", &x, &y) != 2) return false;
  const size_t r = tag.find("rotate(");
  if (r != std::string::npos) std::sscanf(tag.c_str() + r, "rotate(%lf)", &rotate);
  const size_t f = tag.find("font-size=\"");
  if (f == std::string::npos || std::sscanf(tag.c_str() + f, "font-size=\"%lf\"", &size) != 1) return false;
  const double height = size / 100, angle = -rotate * kPi / 180;  // written at 100 times its size, y down
  out = {x - std::sin(angle) * height / 2, -y + std::cos(angle) * height / 2, -rotate};
  return true;
}

// A part's ID is written along it, centred on it, turned with it but read from
// the left or from below whichever end the part was drawn from, and only where the
// part is long enough at the plan's scale to carry it: "R-..." is 0.75 long at
// 1:100 and wants a sixteenth of a metre clear at each end.
TEST(ModelPlan, ALabelIsWrittenAlongItsPartNeverUpsideDownWhereThePartCarriesIt) {
  SpHost::Model m = SpHost::Model::Fresh();
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Rafter", GS::Guid::Parse("11111111-2222-4333-8444-555555555557"), 1.0, 1.0));
  const struct Case {
    const char16_t* id;
    double degrees, length;
    bool labelled;
    double readAt;  // the label's angle
  } cases[] = {
      {u"R-001", 0, 4.0, true, 0},       // along x
      {u"R-002", 30, 4.0, true, 30},     // turned with its part
      {u"R-003", 180, 4.0, true, 0},     // drawn from its east end: not upside down
      {u"R-004", 200, 4.0, true, 20},    // pointing down to the left
      {u"R-005", -90, 4.0, true, 90},    // drawn southwards: read from below
      {u"R-006", 90, 4.0, true, 90},     // drawn northwards
      {u"R-007", 120, 4.0, true, -60},   // leaning back: turned round
      {u"R-008", 0, 0.9, true, 0},       // just carries it
      {u"R-009", 0, 0.85, false, 0},     // its text fits, its ends' room not
      {u"R-010", 90, 0.145, false, 0},   // a stud's section
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SpHost::Element e = SpHost::MakeObject(part, {10.0 * double(i), 10.0}, c.degrees * kPi / 180, c.length, 0.2, 0);
    e.memo().hasIdText = true;
    e.memo().idText = c.id;
    m.Add(e);
  }
  const std::string doc = svg::PlanToSvg(svg::PlanFromModel(m, 0));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string id(c.id, c.id + 5);
    SCOPED_TRACE(id);
    WrittenLabel label;
    ASSERT_EQ(LabelIn(doc, id, label), c.labelled) << doc;
    if (!c.labelled) continue;
    const double a = c.degrees * kPi / 180;
    const double midX = 10.0 * double(i) + std::cos(a) * c.length / 2 - std::sin(a) * 0.1;
    const double midY = 10.0 + std::sin(a) * c.length / 2 + std::cos(a) * 0.1;
    EXPECT_NEAR(label.x, midX, 1e-3) << "on the part's middle";
    EXPECT_NEAR(label.y, midY, 1e-3) << "on the part's middle";
    EXPECT_NEAR(label.degrees, c.readAt, 1e-3);
  }
}

// Labels that would cover each other: the longer part keeps its label, whichever
// was drawn first; a part lying apart keeps its own. Parts crossing at their
// middles and parts side by side, nearer than a label's height.
TEST(ModelPlan, ALabelThatWouldCoverAnotherIsLeftOutTheLongerPartKeepingItsOwn) {
  SpHost::Model m = SpHost::Model::Fresh();
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Joist", GS::Guid::Parse("11111111-2222-4333-8444-55555555555a"), 1.0, 1.0));
  const auto add = [&](API_Coord at, double angle, double length, const char16_t* id) {
    SpHost::Element e = SpHost::MakeObject(part, at, angle, length, 0.045, 0);
    e.memo().hasIdText = true;
    e.memo().idText = id;
    m.Add(e);
  };
  add({3, -1}, kPi / 2, 3.0, u"J-001");  // across the next one's middle, shorter
  add({1, 0.5}, 0.0, 4.0, u"J-002");
  add({1, 5.0}, 0.0, 2.0, u"J-003");     // side by side with the next, 0.1 apart
  add({1, 5.1}, 0.0, 2.5, u"J-004");
  add({1, 9.0}, 0.0, 1.5, u"J-005");     // apart
  const std::string doc = svg::PlanToSvg(svg::PlanFromModel(m, 0));
  WrittenLabel label;
  EXPECT_FALSE(LabelIn(doc, "J-001", label)) << doc;
  EXPECT_TRUE(LabelIn(doc, "J-002", label)) << doc;
  EXPECT_FALSE(LabelIn(doc, "J-003", label)) << doc;
  EXPECT_TRUE(LabelIn(doc, "J-004", label)) << doc;
  EXPECT_TRUE(LabelIn(doc, "J-005", label)) << doc;
  EXPECT_EQ(doc.find("J-001"), std::string::npos) << "nor written anywhere else";
}

// A sill broken by a doorway is drawn in two pieces: its label stands on the longer
// piece, not in the doorway between them.
TEST(ModelPlan, APartDrawnInPiecesIsLabelledOnItsLongestPiece) {
  const auto outline = [](double x0, double x1) {
    SpHost::Primitive p;
    p.rec.header.typeID = HostPrimKind::Polygon;
    p.coords = {{0, 0}, {x0, 0}, {x1, 0}, {x1, 0.2}, {x0, 0.2}, {x0, 0}};
    p.pends = {0, 5};
    p.rec.poly.nCoords = 5;
    p.rec.poly.nSubPolys = 1;
    return p;
  };
  svg::PlanStory story;
  svg::PlanItem sill;
  sill.cls = "object";
  sill.id = "sill";
  sill.label = "P-005";
  sill.prims = {outline(0, 3.5), outline(4.5, 10)};
  story.items.push_back(sill);
  WrittenLabel label;
  ASSERT_TRUE(LabelIn(svg::PlanToSvg(story), "P-005", label));
  EXPECT_NEAR(label.x, 7.25, 1e-3);
  EXPECT_NEAR(label.y, 0.1, 1e-3);
}

// A weight marker and a text say what the plan is about: drawn after
// every shape and label, so a plank drawn after the marker (in front of it in the
// host's order) no longer buries its weight.
TEST(ModelPlan, MarkersAndTextsAreDrawnLastOverThePlanksAndTheirLabels) {
  SpHost::Model m = SpHost::Model::Fresh();
  const SpHost::LibraryLoad load = SpHost::LoadLibraryFile(m, SpSystem::DataFilePath("library/WeightMarker.xml"));
  ASSERT_TRUE(load.errors.empty()) << load.errors[0];
  const Int32 markerPart = m.FindLibPartByGuid(GS::Guid::Parse("CD53DF34-5007-420D-81E3-C29FF87BA22E"));
  ASSERT_NE(markerPart, 0);
  SpHost::Element marker = SpHost::MakeObject(markerPart, {3, 1}, 0.0, 0.3, 0.3);
  marker.memo().params = m.FindLibPart(markerPart)->params;
  for (SpHost::Param& p : marker.memo().params.Edit())
    if (p.Name() == "iText") p = SpHost::TextParam("iText", u"1016 kg");
  m.Add(marker);
  SpHost::Element text = SpHost::MakeText({2, 0.9}, "Hall", 2.5, 0.0, 0);
  m.Add(text);
  const Int32 timber = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Plank", GS::Guid::Parse("11111111-2222-4333-8444-55555555555b"), 1.0, 1.0));
  SpHost::Element plank = SpHost::MakeObject(timber, {1, 0.9}, 0.0, 4.0, 0.2, 0);
  plank.memo().hasIdText = true;
  plank.memo().idText = u"P-001";
  plank.memo().params.push_back(SpHost::TextParam("iMatId", u"C24-45x195"));
  m.Add(plank);

  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.Of("object").size(), 2u);
  EXPECT_TRUE(plan.Of("object")[0]->note) << "the marker writes its weight";
  EXPECT_FALSE(plan.Of("object")[1]->note) << "the plank only its ID";
  const std::string doc = svg::PlanToSvg(plan);
  const size_t plankAt = doc.find("id=\"" + plank.Guid().ToString() + "\"");
  const size_t labelAt = doc.find(">P-001</text>");
  const size_t notes = doc.find("<g class=\"notes\">");
  ASSERT_NE(plankAt, std::string::npos) << doc;
  ASSERT_NE(labelAt, std::string::npos) << doc;
  ASSERT_NE(notes, std::string::npos) << doc;
  EXPECT_LT(plankAt, labelAt) << doc;
  EXPECT_LT(labelAt, notes) << doc;
  EXPECT_GT(doc.find("id=\"" + marker.Guid().ToString() + "\""), notes) << doc;
  EXPECT_GT(doc.find(">1016 kg</text>"), notes) << doc;
  EXPECT_GT(doc.find(">Hall</text>"), notes) << doc;
}

// A label was drawn with its part, so a part drawn later (a plank lying over the
// labelled one, a fill) covered it: labels come after every shape, on a white halo.
// Timber and furniture, both objects, do not look alike.
TEST(ModelPlan, LabelsLieOverEveryShapeAndTimberIsDrawnUnlikeFurniture) {
  SpHost::Model m = SpHost::Model::Fresh();
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Plank", GS::Guid::Parse("11111111-2222-4333-8444-555555555558"), 1.0, 1.0));
  SpHost::Element plank = SpHost::MakeObject(part, {1, 1}, 0.0, 4.0, 0.2, 0);
  plank.memo().hasIdText = true;
  plank.memo().idText = u"P-001";
  plank.memo().params.push_back(SpHost::TextParam("iMatId", u"C24-45x145"));
  m.Add(plank);
  SpHost::Element over = SpHost::MakeObject(part, {2.9, 0}, 1.5707963267948966, 3.0, 0.4, 0);  // across its middle
  over.memo().params.push_back(SpHost::TextParam("iMatId", u"C24-45x145"));
  m.Add(over);
  SpHost::Element table = SpHost::MakeObject(part, {6, 6}, 0.0, 1.2, 0.8, 0);
  m.Add(table);
  const std::string doc = svg::PlanToSvg(svg::PlanFromModel(m, 0));
  const size_t label = doc.find(">P-001</text>");
  ASSERT_NE(label, std::string::npos) << doc;
  EXPECT_GT(label, doc.rfind("<path")) << "the label after the last shape\n" << doc;
  const size_t start = doc.rfind("<text", label);
  const std::string tag = doc.substr(start, label - start);
  EXPECT_NE(tag.find("stroke=\"#ffffff\""), std::string::npos) << tag;
  EXPECT_NE(tag.find("paint-order=\"stroke\""), std::string::npos) << tag;
  // Fills: the timber's two alike, the table's its own.
  const auto fillOf = [&](const SpHost::Element& e) {
    const size_t at = doc.find("id=\"" + e.Guid().ToString() + "\"");
    EXPECT_NE(at, std::string::npos) << doc;
    const size_t fill = doc.find("fill=\"", at);
    return doc.substr(fill, doc.find(' ', fill) - fill);
  };
  EXPECT_EQ(fillOf(plank), fillOf(over));
  EXPECT_NE(fillOf(plank), fillOf(table));
}

}  // namespace

namespace {

// A picture limited to a box holds the elements drawn wholly inside it: a slab
// (whose polygon counts its points from 1) and a line inside, not the slab across
// the edge nor the line beyond it.
TEST(ModelPlan, APlanLimitedToABoxKeepsWhatLiesWhollyInside) {
  SpHost::Model m = SpHost::Model::Fresh();
  SpHost::Element inside = SpHost::MakeSlab({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, 0.0, 0.2);
  SpHost::Element across = SpHost::MakeSlab({{4, 1}, {6, 1}, {6, 2}, {4, 2}}, 0.0, 0.2);
  SpHost::Element line = SpHost::MakeLine({0, 0}, {5, 3}, 0);
  SpHost::Element beyond = SpHost::MakeLine({6, 0}, {7, 3}, 0);
  for (SpHost::Element* e : {&inside, &across, &line, &beyond}) m.Add(*e);
  const svg::PlanStory plan = svg::PlanFromModel(m, 0, API_Box{0, 0, 5, 3});
  ASSERT_EQ(plan.Of("slab").size(), 1u);
  EXPECT_EQ(plan.Of("slab")[0]->id, inside.Guid().ToString());
  ASSERT_EQ(plan.Of("line").size(), 1u) << "a line on the box's corners is inside";
  EXPECT_EQ(plan.Of("line")[0]->id, line.Guid().ToString());
  EXPECT_EQ(svg::PlanFromModel(m, 0).items.size(), 4u) << "the whole story without a box";
}

}  // namespace

namespace {

// A section shows in plan as its marker line with its arrows and its id; what its
// window holds stays out of the plan.
TEST(ModelPlan, ASectionIsItsMarkerLine) {
  SpHost::Model m = SpHost::Model::Fresh();
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {0, 4}, 0.3, 2.7);
  m.Add(wall);
  SpHost::Element section = SpHost::MakeSection({-1, 1}, {2, 1}, true);
  std::strcpy(section.rec.cutPlane().cutId, "A");
  m.Add(section);
  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.Of("section").size(), 1u);
  EXPECT_TRUE(plan.Of("sectelem").empty());
  EXPECT_EQ(plan.Of("wall").size(), 1u);
  const std::string doc = svg::PlanToSvg(plan);
  EXPECT_NE(doc.find(">A</text>"), std::string::npos) << doc;
}

// A fill element is painted as its fill says, in its pens' colours (at 1:100: the
// strokes' spacing on paper a hundred times larger in the model): each pattern kind
// with its own tile on its background, a solid fill in its pen's colour, an empty one
// not at all; a fill the project lacks stays grey. A pattern is defined once in the
// document however many fills use it.
TEST(ModelPlan, FillsArePaintedAsTheirFillSaysInTheirPensColours) {
  const auto indexOf = [](const SpHost::Model& m, Int32 type, const char* name) {
    for (const SpHost::Attribute& a : m.Attributes(type))
      if (std::strcmp(a.rec.header.name, name) == 0) return a.rec.header.index;
    ADD_FAILURE() << name << " is not in a fresh project";
    return Int32(0);
  };
  const struct {
    const char* fill;
    const char* pen;
    const char* background;
    std::vector<std::string> want;  // in the document, in this order
  } cases[] = {
      {"Timber", "Timber Dark", "Timber Light",
       // Crossed at 45 degrees in a tile of 0.1 times the root of 2, drawn unturned.
       {"<pattern id=\"pattern-1\" patternUnits=\"userSpaceOnUse\" width=\"0.1414\" height=\"0.1414\">"
        "<rect width=\"0.1414\" height=\"0.1414\" fill=\"#dbb87d\"/>",
        "<polyline points=\"0,0.1414 0.1414,0\" fill=\"none\" stroke=\"#a8804d\"",
        "<polyline points=\"0,0 0.1414,0.1414\"", "fill=\"url(#pattern-1)\""}},
      {"Insulation", "Grey", "Insulation Yellow",
       {"fill=\"#f2d140\"/><polyline points=\"0,0.17 0.1,0.03 0.2,0.17\" fill=\"none\" stroke=\"#808080\"",
        "fill=\"url(#pattern-1)\""}},
      {"Gypsum", "Grey", "Gypsum White", {"<circle cx=\"0.025\" cy=\"0.025\" r=\"0.006\" fill=\"#808080\"/>"}},
      {"Solid", "Red", nullptr, {"fill=\"#ff0000\""}},
      {"Empty", "Red", nullptr, {"stroke=\"none\" fill=\"none\""}},
  };
  for (const auto& c : cases) {
    SpHost::Model m = SpHost::Model::Fresh();
    for (double x : {0.0, 2.0}) {
      SpHost::Element hatch =
          SpHost::MakeHatch({{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}}, indexOf(m, HostAttrType::Filltype, c.fill));
      hatch.rec.hatch().fillPen = Int16(indexOf(m, HostAttrType::Pen, c.pen));
      hatch.rec.hatch().bkgPen = c.background != nullptr ? Int16(indexOf(m, HostAttrType::Pen, c.background)) : 0;
      m.Add(hatch);
    }
    const std::string doc = svg::PlanToSvg(svg::PlanFromModel(m, 0));
    std::size_t at = 0;
    for (const std::string& piece : c.want) {
      at = doc.find(piece, at);
      ASSERT_NE(at, std::string::npos) << c.fill << ": " << piece << "\n" << doc;
    }
    EXPECT_EQ(doc.find("<pattern", doc.find("<pattern") + 1), std::string::npos) << c.fill << ": defined once\n" << doc;
    EXPECT_EQ(doc.find("#cccccc"), std::string::npos) << c.fill;
    EXPECT_EQ(doc.find("patternTransform"), std::string::npos) << c.fill << ": a level tile";
  }
  // Lines at an angle between the eighths of a turn: the tile turned as a whole.
  {
    SpHost::Model m = SpHost::Model::Fresh();
    SpHost::Attribute hatch30;
    std::snprintf(hatch30.rec.header.name, sizeof hatch30.rec.header.name, "Hatch 30");
    hatch30.rec.filltype.fillKind = 1;
    hatch30.rec.filltype.hXSpac = 0.002;
    hatch30.rec.filltype.hAngle = kPi / 6;
    m.AddAttribute(HostAttrType::Filltype, hatch30);
    SpHost::Element e = SpHost::MakeHatch({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, indexOf(m, HostAttrType::Filltype, "Hatch 30"));
    m.Add(e);
    const std::string doc = svg::PlanToSvg(svg::PlanFromModel(m, 0));
    EXPECT_NE(doc.find("width=\"0.2\" height=\"0.2\" patternTransform=\"rotate(-30)\">"), std::string::npos) << doc;
  }
  // A fill the project does not have: the grey of old.
  SpHost::Model m = SpHost::Model::Fresh();
  SpHost::Element unknown = SpHost::MakeHatch({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 99);
  m.Add(unknown);
  const std::string doc = svg::PlanToSvg(svg::PlanFromModel(m, 0));
  EXPECT_NE(doc.find("fill=\"#cccccc\" fill-opacity=\"0.5\""), std::string::npos) << doc;
  EXPECT_EQ(doc.find("<pattern"), std::string::npos) << doc;
}

}  // namespace
