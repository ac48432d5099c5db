// The element drawer on the stand-in host's own shape primitives: elements drawn,
// clipped, created again and measured, end to end.
#include <cmath>

#include "DrawerTestUtil.hpp"

namespace {

using namespace DrawerTest;
using Drawer = CAcadElemDrawer;

struct HostDrawingTest : Fixture {};

TEST_F(HostDrawingTest, ExplodedWallIsItsContourCutToTheClipBox) {
  const HostElementRecord wall = Wall();  // (0, 0)-(5, 0.3)
  const API_Box clip{-1, -1, 2, 1};
  Drawer d;
  d.options = Drawer::kOptExplode;
  d.BeginCollect(&clip);
  ASSERT_EQ(d.DrawElem(wall), NoError);
  ASSERT_FALSE(d.items.empty());
  double length = 0;
  for (const Drawer::Item& item : d.items) {
    ASSERT_EQ(item.record.header.typeID, HostElemType::Line);
    EXPECT_EQ(item.source, wall.header.guid);
    const HostLinePart& l = item.record.line;
    for (const API_Coord& p : {l.begC, l.endC}) EXPECT_TRUE(p.x >= -1e-9 && p.x <= 2.0 + 1e-9) << p.x;
    length += std::hypot(l.endC.x - l.begC.x, l.endC.y - l.begC.y);
  }
  // The outline within x <= 2: two long sides cut at 2 and the end at x = 0, once for
  // the cut fill's outline and once for the contour.
  EXPECT_TRUE(Near(length, 2 * (2.0 + 2.0 + 0.3), 1e-6)) << length;
  EXPECT_TRUE(Near(d.bounds.xMin, 0.0) && Near(d.bounds.xMax, 2.0) && Near(d.bounds.yMax, 0.3));

  // Not taken apart: the fill becomes a hatch and the contour a polyline.
  Drawer whole;
  whole.BeginCollect();
  ASSERT_EQ(whole.DrawElem(wall), NoError);
  bool hatch = false, outline = false;
  for (const Drawer::Item& item : whole.items) {
    hatch = hatch || item.record.header.typeID == HostElemType::Hatch;
    outline = outline || item.record.header.typeID == HostElemType::PolyLine;
  }
  EXPECT_TRUE(hatch && outline);

  // Measured in a frame turned by 90 degrees: the wall's outline.
  Drawer::RotBox box;
  box.axisU = {0, 1};
  box.axisV = {-1, 0};
  ASSERT_TRUE(Drawer::AddElemRotBoundBox(wall, box));
  EXPECT_TRUE(Near(box.uMin, 0.0) && Near(box.uMax, 0.3));
  EXPECT_TRUE(Near(box.vMin, -5.0) && Near(box.vMax, 0.0));
}

TEST_F(HostDrawingTest, TextAndLineDrawnAndCreatedAgain) {
  const API_Guid text = Test().Create(SpHost::MakeText({1, 2}, "K\xC3\xBC" "che", 2.5));
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {3, 4}));
  Drawer d;
  d.BeginCollect();
  ASSERT_EQ(d.DrawElem(Read(text)), NoError);
  ASSERT_EQ(d.DrawElem(Read(line)), NoError);
  ASSERT_EQ(d.items.size(), 2u);
  const HostTextPart& t = d.items[0].record.text;
  EXPECT_EQ(TextOf(d.items[0].memo), "K\xC3\xBC" "che");
  EXPECT_EQ(t.size, 2.5 * d.drawingScale);
  // Moved up from the anchor by the Arial leading share, the height and the gap.
  const HostFontAttr& arial = Host().Db().FindAttribute(HostAttrType::Font, 1)->rec.font;
  const double x = 0.001 * 2.5 * d.drawingScale;
  const double shift = (arial.externalLeading + arial.internalLeading) * x /
                           (arial.capHeight + arial.externalLeading + arial.internalLeading) +
                       1.075 * x;
  EXPECT_TRUE(Near(t.loc.x, 1.0));
  EXPECT_TRUE(Near(t.loc.y, 2.0 + shift));
  EXPECT_EQ(d.items[1].record.line.endC.y, 4.0);

  const size_t before = Host().Db().ElementGuids().size();
  ASSERT_EQ(d.CreateCollected(10, 0, 0, 0, nullptr, true), NoError);
  ASSERT_EQ(Host().Db().ElementGuids().size(), before + 2);
  const SpHost::Element& newText = *Host().Db().Find(Host().Db().ElementGuids(HostElemType::Text).back());
  EXPECT_EQ(newText.memo().drafting().textContent,
            "K\xC3\xBC"
            "che");
  EXPECT_TRUE(Near(newText.rec.text().loc.x, 11.0));
  const HostElementRecord newLine = All(HostElemType::Line).back();
  EXPECT_EQ(newLine.line.begC.x, 10.0);
  EXPECT_EQ(newLine.line.endC.x, 13.0);
  ASSERT_EQ(Host().Db().Links().groups.size(), 1u);
  EXPECT_EQ(Host().Db().Links().groups.begin()->second.members.size(), 2u);
}

}  // namespace
