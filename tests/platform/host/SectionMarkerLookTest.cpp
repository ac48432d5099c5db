// The section marker part draws its line from its position along its angle, a tick
// at each end towards the side the section looks at, and its text beyond each tick.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MarkerLookCheck.hpp"
#include "SectionMarkerLook.hpp"

namespace {

using namespace SpHost;

TEST(SectionMarkerLook, ItsLineTicksToTheRightAndTheTextAtBothEnds) {
  Model model = Model::Fresh();
  const Int32 part = markerlook::LoadMarkerPart(model, "library/SectionMarker.xml", kSectionMarkerGuid);
  ASSERT_NE(part, 0);
  // Drawn upwards (angle 90°) from (1, 2), 3 long: the right is +x.
  Element e = MakeObject(part, {1, 2}, 1.5707963267948966, 3, 0.001);
  e.memo().params = model.FindLibPart(part)->params;
  for (Param& p : e.memo().params.Edit()) {
    if (p.Name() == "A") p.rec.value.real = 3;
    if (p.Name() == "iText1") std::u16string(u"A").copy(p.rec.value.uStr, 1);
  }
  model.Add(e);
  const std::vector<Primitive> lines = markerlook::PlanPrimitives(model, e, HostPrimKind::Line);
  ASSERT_EQ(lines.size(), 3u);
  const auto near = [](API_Coord a, double x, double y) { return std::fabs(a.x - x) < 1e-9 && std::fabs(a.y - y) < 1e-9; };
  EXPECT_TRUE(near(lines[0].rec.line.c1, 1, 2) && near(lines[0].rec.line.c2, 1, 5)) << "the line";
  EXPECT_TRUE(near(lines[1].rec.line.c1, 1, 2) && near(lines[1].rec.line.c2, 1 + kSectionMarkerTick, 2));
  EXPECT_TRUE(near(lines[2].rec.line.c1, 1, 5) && near(lines[2].rec.line.c2, 1 + kSectionMarkerTick, 5));
  const std::vector<Primitive> texts = markerlook::PlanPrimitives(model, e, HostPrimKind::Text);
  ASSERT_EQ(texts.size(), 2u);
  for (const Primitive& t : texts) {
    EXPECT_EQ(t.text16, u"A");
    EXPECT_GT(t.rec.text.loc.x, 1 + kSectionMarkerTick) << "beyond the tick";
  }
  EXPECT_NEAR(texts[0].rec.text.loc.y, 2, 1e-9);
  EXPECT_NEAR(texts[1].rec.text.loc.y, 5, 1e-9);
}

}  // namespace
