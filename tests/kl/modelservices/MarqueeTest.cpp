// The marquee as a polygon (every kind and the single-element fallback), keeping
// list entries inside it, and layer states put back.
#include <cmath>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LayerStates.hpp"
#include "KlHost/Marquee.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Places a marquee or a selection in the simulated host and checks what kl::CAcadMarquee reads
// from it, what Restore puts back and what KeepInMarquee leaves in a list. SetMarquee writes to
// the database directly, so the tests control the stored form exactly. The layer state test shares
// the fixture but uses no marquee; it counts host calls to tell a read from a write.
struct MarqueeTest : SpTest::HostFixture {
  // Sets the host's marquee to the corner points (stored 1-based and closed).
  void SetMarquee(Int32 kind, std::vector<API_Coord> pts) {
    // Index 0 is an unused entry, so the corners start at 1. A triangle is stored as five points:
    // the unused one, three corners and the first corner again. pts must not be empty, because
    // front() is read.
    std::vector<API_Coord> stored{{0, 0}};
    stored.insert(stored.end(), pts.begin(), pts.end());
    stored.push_back(pts.front());
    Host().MutableDb().marqueeType = kind;
    Host().MutableDb().marquee = stored;
  }
  API_Guid Slab(double x0, double y0, double x1, double y1) {
    return Test().Create(SpHost::MakeSlab({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, 0, 0.2));
  }
  static double Area(const CklgeoPoly& p) {
    double a = 0;
    EXPECT_TRUE(p.GetArea(a));
    // The sign is dropped, so the direction in which the corners run does not matter to the
    // expected areas.
    return std::fabs(a);
  }
};

TEST_F(MarqueeTest, EveryMarqueeKindBecomesAPolygonAndGoesBack) {
  // Turning by 0.5 radians leaves no side parallel to an axis but keeps the area: the 2 by 5 box
  // still measures 10.
  const double c = std::cos(0.5), s = std::sin(0.5);
  auto rot = [&](double x, double y) { return API_Coord{x * c - y * s, x * s + y * c}; };
  struct Case {
    const char* name;
    Int32 kind;
    std::vector<API_Coord> pts;
    double area;
  };
  const std::vector<Case> cases = {
      {"polygon", HostSelType::MarqueePoly, {{0, 0}, {4, 0}, {0, 3}}, 6},
      {"rectangle", HostSelType::MarqueeHorBox, {{1, 1}, {3, 1}, {3, 4}, {1, 4}}, 6},
      {"rotated rectangle", HostSelType::MarqueeRotBox, {rot(0, 0), rot(2, 0), rot(2, 5), rot(0, 5)}, 10},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    SetMarquee(cs.kind, cs.pts);
    kl::CAcadMarquee m;
    ASSERT_TRUE(m.Read(false));
    EXPECT_EQ(m.info.typeID, cs.kind);
    EXPECT_NEAR(Area(m.polygon), cs.area, 1e-9);
    // Without this call the marquee set above would still be in place, and the checks below could
    // pass even if Restore did nothing.
    ASSERT_EQ(HostSelectionClear(), NoError);
    ASSERT_TRUE(m.Restore());
    EXPECT_EQ(Host().Db().marqueeType, cs.kind);
    EXPECT_EQ(Host().Db().marquee.size(), cs.pts.size() + 2);
  }
}

TEST_F(MarqueeTest, WithoutMarqueeReadFailsUnlessOneElementIsSelected) {
  kl::CAcadMarquee m;
  EXPECT_FALSE(m.Read(false));
  EXPECT_FALSE(m.Read(true));  // nothing selected
  // After a failed Read there is nothing to put back, and Restore says so by returning false.
  EXPECT_FALSE(m.Restore());

  const API_Guid a = Slab(0, 0, 2, 3);
  const API_Guid b = Slab(5, 0, 6, 1);
  Host().UserSelect({a, b});
  EXPECT_FALSE(m.Read(true));  // two selected
  // A failed Read leaves an unfinished polygon and the type Empty, so no half-built outline of the
  // two slabs remains.
  EXPECT_FALSE(m.polygon.IsFinished());
  EXPECT_EQ(m.info.typeID, HostSelType::Empty);

  Host().UserSelect({a});
  // The same selection fails with false and succeeds with true: a caller has to ask for the
  // fallback to the selected element.
  EXPECT_FALSE(m.Read(false));
  ASSERT_TRUE(m.Read(true));
  // The slab is a 2 by 3 rectangle, yet the result is typed as a polygon marquee and not as a box.
  EXPECT_EQ(m.info.typeID, HostSelType::MarqueePoly);
  EXPECT_NEAR(Area(m.polygon), 6, 1e-9);
  // The built marquee is one the host accepts.
  ASSERT_TRUE(m.Restore());
  EXPECT_EQ(Host().Db().marqueeType, HostSelType::MarqueePoly);
  EXPECT_EQ(Host().Db().marquee.size(), 6u);  // unused first, four corners, closing repeat
}

TEST_F(MarqueeTest, KeepInMarqueeDropsElementsWhollyOutside) {
  const API_Guid inside = Slab(1, 1, 2, 2);
  // The wall runs from x = 3 to x = 8 and so crosses the edge at x = 5 of the marquee set below.
  // Being partly inside is enough to stay in the list.
  const API_Guid across = Test().Create(SpHost::MakeWall({3, 1}, {8, 1}, 0.3, 2.5));  // outline from its box
  const API_Guid outside = Slab(10, 10, 12, 12);
  kl::CElemListHolderNoDup list;
  list.AddGuidVector({inside, across, outside});
  ASSERT_EQ(list.Count(), 3u);

  EXPECT_FALSE(kl::KeepInMarquee(list));  // no marquee: unchanged
  EXPECT_EQ(list.Count(), 3u);

  SetMarquee(HostSelType::MarqueeHorBox, {{0, 0}, {5, 0}, {5, 5}, {0, 5}});
  ASSERT_TRUE(kl::KeepInMarquee(list));
  ASSERT_EQ(list.Count(), 2u);
  // The kept entries stay in their order, and the lookup by guid must agree with the shortened
  // list.
  EXPECT_EQ(list.GetItem(0)->guid, inside);
  EXPECT_EQ(list.GetItem(1)->guid, across);
  EXPECT_EQ(list.FindElem(outside), nullptr);
}

TEST_F(MarqueeTest, LayerStatesPutBackOnlyWhatChanged) {
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  layer.header.index = 1;
  ASSERT_EQ(HostAttributeGet(&layer), NoError);
  const Int16 original = layer.header.flags;

  kl::CAcadLayerStates states;
  states.Save(layer, true);
  // The copy differs in its flags, so a second Save that replaced the first would show up in the
  // stored state.
  HostAttributeRecord shown = layer;
  shown.header.flags = Int16(original | HostLayerFlag::Locked);
  states.Save(shown, true);  // unique: the first state stays
  ASSERT_EQ(states.states.size(), 1u);
  EXPECT_EQ(states.states[0].flags, original);

  // Unchanged: read only, nothing written.
  UInt64 before = Host().CallCount();
  states.Restore();
  EXPECT_EQ(Host().CallCount() - before, 1u);
  // Restore empties the list, which is why the state has to be saved again before the next round.
  EXPECT_TRUE(states.states.empty());

  states.Save(layer, true);
  // The layer is changed in the database itself, flags and class id both, so that Restore finds
  // two differences.
  Host().MutableDb().FindAttribute(HostAttrType::Layer, 1)->rec.header.flags =
      Int16(original | HostLayerFlag::Hidden | HostLayerFlag::Locked);
  Host().MutableDb().FindAttribute(HostAttrType::Layer, 1)->rec.layer.conClassId = 7;
  before = Host().CallCount();
  states.Restore();
  // One call reads the layer and one writes it. Both differing values go back in that single
  // write.
  EXPECT_EQ(Host().CallCount() - before, 2u);
  const SpHost::Attribute* now = Host().Db().FindAttribute(HostAttrType::Layer, 1);
  EXPECT_EQ(now->rec.header.flags, original);
  EXPECT_EQ(now->rec.layer.conClassId, layer.layer.conClassId);

  // A layer that cannot be read is skipped.
  HostAttributeRecord missing = layer;
  missing.header.index = 999;
  // Save accepts a layer index without checking that it exists. The entry is dropped by Restore
  // although its read fails.
  states.Save(missing, false);
  states.Restore();
  EXPECT_TRUE(states.states.empty());
}

}  // namespace
