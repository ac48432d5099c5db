// Plans at the host's drawing scale, and a drawing as a page to print: its frame's
// box sized in paper millimetres, on white, holding what reaches into the box.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "SpSvg/ModelPlan.hpp"

namespace {

// The value of the first attribute `name` in the text, "" when there is none.
std::string Attribute(const std::string& doc, const std::string& name) {
  const std::size_t at = doc.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const std::size_t begin = at + name.size() + 3;
  return doc.substr(begin, doc.find('"', begin) - begin);
}

SpHost::Model Room() {
  SpHost::Model m = SpHost::Model::Fresh();
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5, 0);
  m.Add(wall);
  SpHost::Element text = SpHost::MakeText({1, 1}, "Hall", 2.5, 0.0, 0);
  m.Add(text);
  // An object of a part without a look of its own: its box drawn dashed.
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 1, 1));
  SpHost::Element chair = SpHost::MakeObject(part, {2, 2}, 0, 1, 1);
  m.Add(chair);
  return m;
}

TEST(PlanScale, TextsLinesAndPixelsFollowTheScale) {
  const SpHost::Model m = Room();
  const std::string atDefault = svg::PlanToSvg(svg::PlanFromModel(m, 0));
  EXPECT_EQ(svg::PlanToSvg(svg::PlanFromModel(m, 0, 100.0)), atDefault) << "1:100 is the default";
  for (const double bad : {0.0, -50.0}) EXPECT_EQ(svg::PlanToSvg(svg::PlanFromModel(m, 0, bad)), atDefault) << bad;
  const std::string at50 = svg::PlanToSvg(svg::PlanFromModel(m, 0, 50.0));
  // 2.5 mm on paper: 0.25 model units at 1:100, 0.125 at 1:50 (written 100 times larger).
  EXPECT_NE(atDefault.find("font-size=\"25\""), std::string::npos);
  EXPECT_NE(at50.find("font-size=\"12.5\""), std::string::npos) << at50;
  // The same pens on paper: lines and dashes half as wide in the model ...
  EXPECT_NE(atDefault.find("stroke-width=\"0.02\""), std::string::npos);
  EXPECT_NE(at50.find("stroke-width=\"0.01\""), std::string::npos);
  EXPECT_EQ(at50.find("stroke-width=\"0.02\""), std::string::npos);
  EXPECT_NE(atDefault.find("stroke-dasharray=\"0.04 0.03\""), std::string::npos) << atDefault;
  EXPECT_NE(at50.find("stroke-dasharray=\"0.02 0.015\""), std::string::npos) << at50;
  // ... and the picture twice as many pixels per model unit.
  EXPECT_EQ(Attribute(at50, "viewBox"), Attribute(atDefault, "viewBox")) << "the text lies inside what the wall and the chair cover";
  EXPECT_EQ(std::stod(Attribute(at50, "width")), 2 * std::stod(Attribute(atDefault, "width")));
}

TEST(Drawing, APageIsItsBoxInPaperMillimetresOnWhiteAndClipped) {
  const SpHost::Model m = Room();
  const API_Box box{-1, -0.5, 11, 6.5};  // 12 × 7
  const struct {
    double scale;
    const char* width;
    const char* height;
  } cases[] = {{100, "120mm", "70mm"}, {50, "240mm", "140mm"}, {20, "600mm", "350mm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const std::string doc = svg::DrawingToSvg(svg::DrawingFromModel(m, 0, box, c.scale), box);
    EXPECT_EQ(Attribute(doc, "viewBox"), "-1 -6.5 12 7") << "the box exactly, y up";
    EXPECT_EQ(Attribute(doc, "width"), c.width);
    EXPECT_EQ(Attribute(doc, "height"), c.height);
    EXPECT_NE(doc.find("<rect class=\"paper\" x=\"-1\" y=\"-6.5\" width=\"12\" height=\"7\" fill=\"#ffffff\"/>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<clipPath id=\"page\">"), std::string::npos);
    EXPECT_LT(doc.find("<rect class=\"paper\""), doc.find("<g clip-path=\"url(#page)\">")) << "white under everything";
    EXPECT_LT(doc.find("<g clip-path=\"url(#page)\">"), doc.find("class=\"story\""));
    EXPECT_NE(doc.find(">Hall</text>"), std::string::npos);
  }
}

// Of lines around the box 0,0 .. 5,3: inside, across its edge, on its edge from
// outside, beyond it, and one crossing it with both ends outside.
TEST(Drawing, HoldsWhatReachesIntoItsBox) {
  SpHost::Model m = SpHost::Model::Fresh();
  const struct {
    const char* name;
    API_Coord a, b;
    bool drawn;
  } lines[] = {{"inside", {1, 1}, {2, 2}, true},   {"across", {4, 1}, {7, 2}, true},
               {"on the edge", {0, 0}, {5, 0}, true}, {"touching from outside", {5, 0}, {6, 3}, false},
               {"beyond", {6, 0}, {7, 3}, false},  {"through", {-1, 1.5}, {6, 1.5}, true}};
  std::vector<std::string> ids;
  for (const auto& l : lines) {
    SpHost::Element e = SpHost::MakeLine(l.a, l.b, 0);
    m.Add(e);
    ids.push_back(e.Guid().ToString());
  }
  const svg::PlanStory drawing = svg::DrawingFromModel(m, 0, API_Box{0, 0, 5, 3}, 100);
  const std::vector<const svg::PlanItem*> drawn = drawing.Of("line");
  std::size_t at = 0;
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    if (!lines[i].drawn) continue;
    ASSERT_LT(at, drawn.size()) << lines[i].name;
    EXPECT_EQ(drawn[at++]->id, ids[i]) << lines[i].name;
  }
  EXPECT_EQ(at, drawn.size());
}

}  // namespace
