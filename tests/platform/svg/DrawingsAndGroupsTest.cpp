// Drawing elements and element groups in the plan: a drawing shows what it captured
// where it places it, a group holds its members (and its inner groups) in one SVG group.
#include <gtest/gtest.h>

#include <string>

#include "SpHost/DrawingData.hpp"
#include "SpSvg/ModelPlan.hpp"

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

API_Guid AddGroup(SpHost::Model& m, const API_Guid& parent = API_Guid{}) {
  SpHost::Group g;
  g.guid = m.NewGuid();
  g.parent = parent;
  m.EditLinks().groups[GS::Guid(g.guid)] = g;
  return g.guid;
}

API_Guid AddIn(SpHost::Model& m, SpHost::Element e, const API_Guid& group) {
  e.rec.header().groupGuid = group;
  const API_Guid guid = m.Add(e);
  if (!IsNullGuid(group)) m.EditLinks().groups[GS::Guid(group)].members.push_back(guid);
  return guid;
}

// A Drawing element holding a line (0,0)-(2,0) and a text at (1,1), shown at origin.
SpHost::Element Drawing(API_Coord origin) {
  SpHost::Element line = SpHost::MakeLine({0, 0}, {2, 0});
  SpHost::Element text = SpHost::MakeText({1, 1}, "Title", 2.5);
  SpHost::Element d;
  d.rec.header().typeID = HostElemType::Drawing;
  d.rec.header().layer = 1;
  d.rec.drawing().origin = origin;
  d.rec.drawing().bounds = API_Box{origin.x, origin.y, origin.x + 2, origin.y + 1};
  d.memo().drafting().drawingData = SpHost::EncodeDrawingData({line, text}, 100.0, API_Box{0, 0, 2, 1});
  return d;
}

TEST(PlanDrawings, ContentIsPlacedByTheDrawingsOrigin) {
  SpHost::Model m = SpHost::Model::Fresh();
  SpHost::Element drawing = Drawing({10, 20});
  const API_Guid guid = m.Add(drawing);
  SpHost::Element damaged = Drawing({0, 0});
  damaged.memo().drafting().drawingData.Edit().resize(10);  // unreadable: nothing of it is drawn
  m.Add(damaged);

  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  ASSERT_EQ(plan.items.size(), 1u) << "the content belongs to the drawing; an unreadable one draws nothing";
  EXPECT_EQ(plan.Of("drawing").size(), 1u);

  const std::string doc = svg::PlanToSvg(plan);
  const std::string id = GS::Guid(guid).ToString();
  const size_t open = doc.find("class=\"drawing\" id=\"" + id + "\"");
  ASSERT_NE(open, std::string::npos) << doc;
  const size_t close = doc.find("</g>", open);
  // The line (0,0)-(2,0) and the text at (1,1), moved by the origin (the picture's y is flipped).
  const size_t line = doc.find("x1=\"10\" y1=\"-20\" x2=\"12\" y2=\"-20\"");
  EXPECT_TRUE(line > open && line < close) << doc;
  const size_t text = doc.find(">Title</text>");
  EXPECT_TRUE(text > open && text < close) << doc;
  EXPECT_NE(doc.find("translate(11 -21)"), std::string::npos) << doc;
  EXPECT_EQ(Count(doc, "class=\"line\""), 1u);
  EXPECT_EQ(Count(doc, "class=\"text\""), 1u);
}

TEST(PlanGroups, MembersAreDrawnInsideTheirGroups) {
  SpHost::Model m = SpHost::Model::Fresh();
  const Int32 part = m.AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"",
                                                      GS::Guid::Parse("11111111-2222-4333-8444-555555555555"), 1, 1));
  const API_Guid outer = AddGroup(m);
  const API_Guid inner = AddGroup(m, outer);
  AddIn(m, SpHost::MakeObject(part, {0, 0}, 0, 1, 1), outer);
  AddIn(m, SpHost::MakeObject(part, {2, 0}, 0, 1, 1), outer);
  AddIn(m, SpHost::MakeLine({0, 3}, {1, 3}), inner);
  AddIn(m, SpHost::MakeWall({0, 5}, {4, 5}, 0.2, 2.5), API_Guid{});
  AddIn(m, SpHost::MakeLine({0, 9}, {1, 9}, 1), outer);  // another story: not on this plan
  // Groups whose parents lead back to themselves stand on their own.
  const API_Guid a = AddGroup(m), b = AddGroup(m, a);
  m.EditLinks().groups[GS::Guid(a)].parent = b;
  AddIn(m, SpHost::MakeLine({5, 0}, {6, 0}), a);
  AddIn(m, SpHost::MakeLine({5, 1}, {6, 1}), b);
  AddGroup(m);  // an empty group: not drawn

  const svg::PlanStory plan = svg::PlanFromModel(m, 0);
  EXPECT_EQ(plan.items.size(), 1u) << "only the wall stands outside every group";
  EXPECT_EQ(plan.Of("wall").size(), 1u);
  ASSERT_EQ(plan.groups.size(), 3u);
  const svg::PlanGroup& g = plan.groups[0];
  EXPECT_EQ(g.id, GS::Guid(outer).ToString());
  EXPECT_EQ(g.members.Of("object").size(), 2u);
  EXPECT_TRUE(g.members.Of("line").empty());
  ASSERT_EQ(g.members.groups.size(), 1u);
  EXPECT_EQ(g.members.groups[0].id, GS::Guid(inner).ToString());
  EXPECT_EQ(g.members.groups[0].members.Of("line").size(), 1u);
  EXPECT_EQ(plan.groups[1].members.Of("line").size(), 1u);
  EXPECT_EQ(plan.groups[2].members.Of("line").size(), 1u);

  const std::string doc = svg::PlanToSvg(plan);
  EXPECT_EQ(Count(doc, "class=\"group\""), 4u);
  // The outer group's SVG group holds both objects and the inner group before it closes.
  const size_t open = doc.find("class=\"group\" id=\"" + g.id + "\"");
  const size_t innerAt = doc.find("class=\"group\" id=\"" + g.members.groups[0].id + "\"");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(innerAt, std::string::npos);
  EXPECT_LT(open, doc.find("class=\"object\""));
  EXPECT_LT(doc.find("class=\"object\""), innerAt);
  EXPECT_EQ(doc, svg::PlanToSvg(svg::PlanFromModel(m, 0))) << "the same model draws the same picture";
}

}  // namespace
