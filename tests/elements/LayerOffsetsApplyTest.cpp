// Layer offset groups on a three-layer wall ("outer", "core", "inner"; 4 long, 2.7
// high) whose outlines the tests set: edge groups moving layer sides, opening groups
// re-cutting windows and a door, the score that picks the best group, measuring, the
// popup and the dialog's run on an element.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/LayerEdits.hpp"
#include "Elements/LayerOffsetsApply.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"

namespace {

using Offsets = CFrameCustomLayerOffsets;
using Item = Offsets::SOffsetItem;

// Two opposite corners. Outline relies on x1 < x2 and y1 < y2, because its walk around the corners
// fixes the direction of the contour.
struct Rect {
  double x1, y1, x2, y2;
};

// An outline (model plane coordinates of the layer) of the outer rectangle with holes.
CklgeoPoly Outline(const Rect& outer, const std::vector<Rect>& holes) {
  // The outer contour runs counterclockwise and the holes below clockwise, so a hole is told from
  // the outside by direction as well as by order: the outer contour has to be closed first.
  CklgeoPoly p;
  p.AddPoint(outer.x1, outer.y1);
  p.AddPoint(outer.x2, outer.y1);
  p.AddPoint(outer.x2, outer.y2);
  p.AddPoint(outer.x1, outer.y2);
  p.CloseContour();
  for (const Rect& h : holes) {
    p.AddPoint(h.x1, h.y1);
    p.AddPoint(h.x1, h.y2);
    p.AddPoint(h.x2, h.y2);
    p.AddPoint(h.x2, h.y1);
    p.CloseContour();
  }
  // EXPECT and not ASSERT, since a function that returns a value cannot use the ASSERT macros. A
  // failed outline is still returned.
  EXPECT_TRUE(p.Finish());
  return p;
}

// Replaces whatever outlines the layer had by this single one, which is why Area and the point
// checks can read outline.front() alone. Normalize comes last, when the new polygon is in place.
void SetOutline(CFrameElem& layer, const CklgeoPoly& poly) {
  CFrameElemGeo& geo = layer.ModelGeoForEdit();
  geo.outline.clear();
  geo.outline.push_back(poly);
  geo.Normalize();
}

// The sign of the area is dropped, so the direction of the contour does not matter. Holes count as
// missing area: the wall with two 1 by 1 windows gives 4 * 2.7 - 2 = 8.8.
double Area(const CFrameElem& layer) {
  double area = 0;
  layer.ModelGeo().outline.front().GetArea(area);
  return std::fabs(area);
}

// The model x range of a layer's outline.
void XRange(const CFrameElem& layer, double& lo, double& hi) {
  // The bounds are in the layer's own plane coordinates. Both ends are taken to the model before
  // min and max, because the layer's x axis may run against the model's.
  const CFrameElemGeo& g = layer.ModelGeo();
  const KlgeoBox b = g.Bounds();
  lo = std::min(g.ToModel(b.xMin, 0).x, g.ToModel(b.xMax, 0).x);
  hi = std::max(g.ToModel(b.xMin, 0).x, g.ToModel(b.xMax, 0).x);
}

// The sides are numbered 1 left, 2 right, 3 bottom, 4 top, and must lie in that range, as the
// number indexes the array directly. {3, 0.05} switches the bottom on with an offset of 0.05;
// sides not listed keep the state of a new item.
Item MakeItem(const char* type, int index, std::initializer_list<std::pair<int, double>> sides) {
  Item item;
  item.layerType = type;
  item.layerIndex = index;
  Offsets::SSide* all[4] = {&item.left, &item.right, &item.bottom, &item.top};
  for (const auto& [side, off] : sides) *all[side - 1] = {true, off};
  return item;
}

std::shared_ptr<COffsetGroup> Group(const char* id, std::vector<Item> items) {
  auto g = std::make_shared<COffsetGroup>();
  g->id = id;
  g->items = std::move(items);
  return g;
}

constexpr Rect kWall{0, 0, 4, 2.7};
constexpr Rect kWindow1{0.5, 1.0, 1.5, 2.0};
constexpr Rect kWindow2{2.5, 1.0, 3.5, 2.0};

// Gives each test a new wall of type W3 and runs the test's work on the opened element inside one
// command. What the work changes lives in that element object; OnWall itself does not save it.
struct OffsetsApply : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    EnvOwn().InitLanguageRecord();
    wall = MakeElement("W3");
  }
  void OnWall(const std::function<void(CFrameElemParent&)>& work) {
    // An ASSERT that fails inside a lambda leaves only that lambda, so the command still returns
    // its own result and the test goes on from there.
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                // Opening by the GUID of one layer loads the whole element with its three layers,
                // in the order outer, core, inner.
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), wall[0]));
                ASSERT_EQ(element.layers.size(), 3u);
                // As walls are made: the element x runs along the wall, its y up.
                for (auto& layer : element.layers) {
                  layer->Params().SetNum("iRotY", 1.5707963267948966);
                  layer->ModelGeoForEdit();
                }
                work(element);
              }),
              NoError);
  }
  // The three layers get the same outline, so their openings start flush with the core and a
  // difference found later comes from the group applied.
  static void Windows(CFrameElemParent& element, const std::vector<Rect>& holes) {
    for (auto& layer : element.layers) SetOutline(*layer, Outline(kWall, holes));
  }
  // The reveal group: outer and inner openings 0.015 larger on every side.
  static std::shared_ptr<COffsetGroup> Reveal() {
    // A 1 by 1 window becomes 1.03 by 1.03. The layer indexes count from the core: -1 is the layer
    // before it, 1 the one after it. The core's item has no side switched on.
    const auto all = {std::pair<int, double>{1, 0.015}, {2, 0.015}, {3, 0.015}, {4, 0.015}};
    return Group("Reveal", {MakeItem("outer", -1, all), MakeItem("core", 0, {}), MakeItem("inner", 1, all)});
  }
  std::vector<API_Guid> wall;
};

TEST_F(OffsetsApply, NoneLeftRightBringsEveryLayerFlushWithTheCore) {
  OnWall([](CFrameElemParent& element) {
    // Only the outer and inner layers move; the core is the reference and stays at 0 to 4. The
    // other two now run from -0.3 to 4.3, which is the width of 4.6 measured below.
    for (int i : {0, 2}) {
      ASSERT_TRUE(MoveSide(*element.layers[i], true, kSideLeft, 0.3));
      ASSERT_TRUE(MoveSide(*element.layers[i], true, kSideRight, 0.3));
    }
    Offsets list(Settings().Services(), false);
    list.AddBuiltinGroups();
    const COffsetGroup& none = *list.groups[0];
    // Starting at -1 shows that the 0 expected below was put there by the call and not left over.
    int count = -1;
    // With a counter the call is a dry run: it returns whether applying would change something and
    // leaves the layers alone.
    EXPECT_TRUE(ApplyEdges(none, element, &count)) << "applying would change";
    EXPECT_EQ(count, 0) << "no layer has an offset: never a candidate";
    double lo = 0, hi = 0;
    XRange(*element.layers[0], lo, hi);
    EXPECT_NEAR(hi - lo, 4.6, 1e-9) << "counting changes nothing";

    // Without the counter the same call moves the sides. The core is measured in the loop too, to
    // show that it was not the one that moved.
    EXPECT_TRUE(ApplyEdges(none, element));
    for (const auto& layer : element.layers) {
      XRange(*layer, lo, hi);
      EXPECT_NEAR(lo, 0, 1e-6);
      EXPECT_NEAR(hi, 4, 1e-6);
    }
    EXPECT_FALSE(ApplyEdges(none, element)) << "flush already";
  });
}

// Scores rival groups against one moved side. The list is changed between the two searches so that
// each rule decides once: first the number of items, then the place in the list.
TEST_F(OffsetsApply, TheBestGroupCountsLayersWithOffsetsThenItemsThenListOrder) {
  OnWall([](CFrameElemParent& element) {
    Offsets list(Settings().Services(), false);
    list.AddBuiltinGroups();
    EXPECT_EQ(FindBestGroup(list, element), nullptr) << "all layers flush: no group";

    // The sheathing (outer) reaches 0.05 below the core.
    ASSERT_TRUE(MoveSide(*element.layers[0], true, kSideBottom, 0.05));
    const Item outer = MakeItem("outer", -1, {{3, 0.05}});
    const Item core = MakeItem("core", 0, {});
    const Item inner = MakeItem("inner", 1, {});
    // Put in front of the built-in groups, these take the indexes 0 to 3. "wrong" asks for 0.1
    // where the layer has 0.05. "more items" matches the same layers as "first" but has four items
    // against three.
    list.groups.insert(list.groups.begin(), {Group("wrong", {MakeItem("outer", -1, {{3, 0.1}}), core, inner}),
                                             Group("first", {outer, core, inner}),
                                             Group("same", {outer, core, inner}),
                                             Group("more items", {outer, core, inner, MakeItem("x", 2, {})})});
    int entry = 0;
    std::shared_ptr<COffsetGroup> best = FindBestGroup(list, element, &entry);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->id, "more items");
    // The entry is the popup's, two above the index in the list: "more items" at index 3 gives 5.
    EXPECT_EQ(entry, 5);
    // Removes "more items", which leaves "first" and "same" with equal scores. "first" is at index
    // 1, hence entry 3 below.
    list.groups.erase(list.groups.begin() + 3);
    best = FindBestGroup(list, element, &entry);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->id, "first") << "a tie goes to the earlier group";
    EXPECT_EQ(entry, 3);
  });
}

TEST_F(OffsetsApply, AnOpeningGroupReCutsEveryLayersWindowsAndAMarqueeOnlyItsWindow) {
  for (const bool withMarquee : {false, true}) {
    OnWall([&](CFrameElemParent& element) {
      // Sets the outlines anew in each pass, so the second pass does not start from windows that
      // are already re-cut.
      Windows(element, {kWindow1, kWindow2});
      const double before = Area(*element.layers[0]);
      CklgeoPoly marquee;
      // It spans x 0.3 to 1.7. The first window lies inside even when grown (0.485 to 1.515), the
      // second begins at 2.5.
      marquee.SetRect(0.3, -1, 1.7, 1);  // around the first window in plan
      EXPECT_TRUE(ApplyOpenings(*Reveal(), element, nullptr, withMarquee ? &marquee : nullptr));
      // 1.0609 - 1 = 0.0609 for one window, so 0.1218 without the marquee, where both are re-cut.
      const double grown = 1.03 * 1.03 - 1.0;  // one window's extra area
      for (int i : {0, 2})
        EXPECT_NEAR(before - Area(*element.layers[i]), (withMarquee ? 1 : 2) * grown, 1e-6) << i << withMarquee;
      EXPECT_NEAR(Area(*element.layers[1]), before, 1e-9) << "the core keeps its openings";
      if (withMarquee) {
        // The second window stays exactly where it was in every layer.
        const CklgeoPoly& outer = element.layers[0]->ModelGeo().outline.front();
        // These two points pin the window's edge to within 0.001 of 2.5. Had the window been
        // re-cut, its edge would be at 2.485 and the point at 2.499 would lie in the hole.
        EXPECT_FALSE(outer.IsPointInside(2.5 + 0.001, 1.5, false));
        EXPECT_TRUE(outer.IsPointInside(2.5 - 0.001, 1.5, false));
        // 0.49 lies between the new edge at 0.485 and the old one at 0.5, so it is open only after
        // the re-cut.
        EXPECT_FALSE(outer.IsPointInside(0.5 - 0.01, 1.5, false)) << "the first window re-cut";
      }
      int count = 0;  // counting adds to what it is given
      // Only without the marquee does the whole element follow the group; with it the second
      // window is still flush.
      if (!withMarquee) {
        EXPECT_FALSE(ApplyOpenings(*Reveal(), element, &count)) << "the element follows the group now";
        // The outer and inner layers count. The core has no offset and adds nothing.
        EXPECT_EQ(count, 2);
      }
    });
  }
}

// Many windows and an arched one: each hole of the core is taken out of the layers
// on its own, straight holes read backwards, a hole with an arc the general way.
TEST_F(OffsetsApply, ManyWindowsAndAnArchedOneAreEachReCut) {
  std::vector<Rect> rows;
  // Ten columns 0.38 apart and two rows. The gap between columns is 0.18, of which the reveal
  // takes 0.03, so neighbouring holes stay separate and their extra areas simply add up.
  for (int i = 0; i < 10; ++i)
    for (const double y : {0.5, 1.7}) rows.push_back({0.1 + 0.38 * i, y, 0.1 + 0.38 * i + 0.2, y + 0.5});
  // The arched window: 1 wide, its sides 1 high, a half circle of radius 0.5 on top.
  CklgeoPoly arched;
  arched.AddPoint(kWall.x1, kWall.y1);
  arched.AddPoint(kWall.x2, kWall.y1);
  arched.AddPoint(kWall.x2, kWall.y2);
  arched.AddPoint(kWall.x1, kWall.y2);
  arched.CloseContour();
  arched.AddPoint(1.0, 0.8);
  // The arc starts at (1.0, 1.8) and turns about (1.5, 1.8) from the angle pi to 0, over the top
  // at y 2.3. It ends at (2.0, 1.8), the point added next. Like the straight holes, this one runs
  // clockwise.
  arched.AddArcVertex(1.0, 1.8, 1.5, 1.8, 0.5, 3.141592653589793, 0.0, true);
  arched.AddPoint(2.0, 1.8);
  arched.AddPoint(2.0, 0.8);
  arched.CloseContour();
  ASSERT_TRUE(arched.Finish());
  // 0.1219 - 0.1 = 0.0219, so the 20 windows take 0.438 more from each of the two layers.
  const double small = 0.23 * 0.53 - 0.2 * 0.5;  // one small window's extra area
  struct Case {
    const char* what;
    bool archedWindow;
  };
  for (const Case& c : {Case{"20 windows", false}, Case{"an arched window", true}}) {
    OnWall([&](CFrameElemParent& element) {
      if (c.archedWindow) {
        for (auto& layer : element.layers) SetOutline(*layer, arched);
      } else {
        Windows(element, rows);
      }
      const double before = Area(*element.layers[0]);
      EXPECT_TRUE(ApplyOpenings(*Reveal(), element)) << c.what;
      EXPECT_NEAR(Area(*element.layers[1]), before, 1e-9) << c.what;
      for (int i : {0, 2}) {
        const CklgeoPoly& outline = element.layers[i]->ModelGeo().outline.front();
        if (c.archedWindow) {
          // Wider by the reveal at both sides and below, the arch itself still a hole.
          EXPECT_FALSE(outline.IsPointInside(1.0 - 0.01, 1.2, false)) << c.what << i;
          EXPECT_FALSE(outline.IsPointInside(2.0 + 0.01, 1.2, false)) << c.what << i;
          // The sill moves from 0.8 to 0.785. At 0.79 the layer is now open, while 0.78, checked
          // below, must still be solid.
          EXPECT_FALSE(outline.IsPointInside(1.5, 0.8 - 0.01, false)) << c.what << i;
          EXPECT_FALSE(outline.IsPointInside(1.5, 2.2, false)) << c.what << i;
          EXPECT_TRUE(outline.IsPointInside(1.5, 0.8 - 0.02, false)) << c.what << i;
          // A lower bound only: the two sides and the sill alone add about 0.03 + 0.015 = 0.045.
          // How much the arch grows is left open.
          EXPECT_GT(before - Area(*element.layers[i]), 0.02) << c.what << i;
        } else {
          EXPECT_NEAR(before - Area(*element.layers[i]), 20 * small, 1e-6) << c.what << i;
          for (const Rect& r : rows) {
            // Tests the corner on the diagonal: 0.01 out is within the reveal of 0.015 on both
            // axes, 0.02 out is beyond it on both.
            EXPECT_FALSE(outline.IsPointInside(r.x1 - 0.01, r.y1 - 0.01, false)) << c.what << i;
            EXPECT_TRUE(outline.IsPointInside(r.x1 - 0.02, r.y1 - 0.02, false)) << c.what << i;
          }
        }
      }
      int count = 0;
      EXPECT_FALSE(ApplyOpenings(*Reveal(), element, &count)) << c.what << ": the element follows the group now";
    });
  }
}

// The door is no hole but a notch in the outer contour, x 1 to 2 and up to 2.1, open at the wall's
// bottom edge. It must be found by comparing the contour with the full wall, not by looking for
// inner contours.
TEST_F(OffsetsApply, ADoorReachingTheCoresEdgeCountsAsAnOpening) {
  OnWall([](CFrameElemParent& element) {
    CklgeoPoly door;
    door.AddPoint(0, 0);
    door.AddPoint(1, 0);
    door.AddPoint(1, 2.1);
    door.AddPoint(2, 2.1);
    door.AddPoint(2, 0);
    door.AddPoint(4, 0);
    door.AddPoint(4, 2.7);
    door.AddPoint(0, 2.7);
    door.CloseContour();
    ASSERT_TRUE(door.Finish());
    for (auto& layer : element.layers) SetOutline(*layer, door);
    const double before = Area(*element.layers[0]);
    EXPECT_TRUE(ApplyOpenings(*Reveal(), element));
    // Left, right and top widened; the bottom side runs off the wall.
    EXPECT_NEAR(before - Area(*element.layers[0]), 1.03 * 2.115 - 2.1, 1e-4);
    EXPECT_NEAR(Area(*element.layers[1]), before, 1e-9);
  });
}

// The layers keep their plain outlines here. Neither the dry run nor the real call may report a
// change, and a group without items must be accepted as well.
TEST_F(OffsetsApply, ACoreWithoutOpeningsChangesNothing) {
  OnWall([](CFrameElemParent& element) {
    int count = -1;
    EXPECT_FALSE(ApplyOpenings(*Reveal(), element, &count));
    EXPECT_FALSE(ApplyOpenings(*Reveal(), element));
    EXPECT_FALSE(ApplyOpenings(COffsetGroup(), element));
  });
}

TEST_F(OffsetsApply, MeasuringGivesTheGroupTheElementFollows) {
  OnWall([](CFrameElemParent& element) {
    Windows(element, {kWindow1, kWindow2});
    ASSERT_TRUE(ApplyOpenings(*Reveal(), element));
    COffsetGroup measured;
    // An old id has to be cleared by measuring, or the measured offsets would pass for a stored
    // group.
    measured.id = "stale";
    MeasureOpenings(measured, element);
    EXPECT_TRUE(measured.id.empty());
    ASSERT_EQ(measured.items.size(), 3u);
    EXPECT_EQ(measured.items[0].layerType, "outer");
    EXPECT_EQ(measured.items[0].layerIndex, -1);
    EXPECT_FALSE(measured.items[1].left.is) << "the core's sides are off";
    for (const Item* item : {&measured.items[0], &measured.items[2]}) {
      EXPECT_NEAR(item->left.off, 0.015, 1e-6);
      EXPECT_NEAR(item->top.off, 0.015, 1e-6);
    }
    int count = 0;
    // Closes the circle: the offsets read from the element, used as a group, find nothing to
    // change and count the same two layers as the group that made them.
    EXPECT_FALSE(ApplyOpenings(measured, element, &count));
    EXPECT_EQ(count, 2);

    ASSERT_TRUE(MoveSide(*element.layers[2], true, kSideTop, 0.2));
    // Measures into the same object, so the sides left over from the openings must be replaced:
    // the top goes from 0.015 to 0.2, and the left, switched on before, is off.
    MeasureEdges(measured, element, true);
    EXPECT_NEAR(measured.items[2].top.off, 0.2, 1e-6);
    EXPECT_FALSE(measured.items[2].left.is) << "an upright layer's ends are left to the ends";
    EXPECT_TRUE(measured.items[2].top.is);
  });
}

TEST_F(OffsetsApply, TheDialogOnAnElementShowsTheBestGroupAndCancelRestoresTheList) {
  OnWall([](CFrameElemParent& element) {
    Windows(element, {kWindow1});
    ASSERT_TRUE(ApplyOpenings(*Reveal(), element));
    Offsets list(Settings().Services(), true);
    list.groups.push_back(Reveal());
    list.AddBuiltinGroups();
    std::shared_ptr<COffsetGroup> selected;
    std::shared_ptr<COffsetGroup> shown;
    // The callback stands in for the user at the dialog. It gets the list with the measured group
    // added as the third, and returning false is Cancel.
    EXPECT_FALSE(RunLayerOffsetsDlgForElement(list, &element, selected, [&](Offsets& edited, auto& chosen) {
      shown = chosen;
      EXPECT_EQ(edited.groups.size(), 3u) << "the measured group joined the list";
      // Emptying the list makes sure that the two groups found afterwards were restored and not
      // merely left alone.
      edited.groups.clear();
      return false;
    }));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->id, "Reveal") << "the stored group scores as high as the measured one and comes first";
    ASSERT_EQ(list.groups.size(), 2u) << "Cancel rebuilds the list; the measured group is gone";
    EXPECT_EQ(list.groups[0]->id, "Reveal");

    // The popup's entry 1 keeps the selected group and applies it.
    Windows(element, {kWindow1});
    list.selected = list.groups[0];
    int entry = Offsets::kPopupOwn;
    // The entry is read and written: it goes in as the "own" entry and comes back as 2, the entry
    // of the selected group at index 0.
    ApplyPopupChoice(list, element, entry);
    EXPECT_EQ(entry, 2);
    EXPECT_FALSE(ApplyOpenings(*Reveal(), element)) << "applied";
    // The two groups take the entries 2 and 3, so 4 is the one after them. Choosing it clears the
    // selection.
    entry = 4;  // "Unknown"
    ApplyPopupChoice(list, element, entry);
    EXPECT_EQ(list.selected, nullptr);
  });
}

// A wall 5 long with a 1.2 window as every layer's source: moving the window and
// recomputing the layers re-cuts the outer layers' openings by the element's group.
TEST_F(OffsetsApply, RecalcFromSourcesAppliesTheOpeningGroupToTheNewOpenings) {
  const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.2,
                                                           1.2, SpHost::OpeningOversizeParams()));
  const API_Guid source = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.7, 0));
  const API_Guid window = Test().Create(SpHost::MakeOpening(HostElemType::Window, source, part, 1.5, 1.2, 1.2, 0.9));
  std::vector<API_Guid> layers;
  // The first command builds the element by hand, one new layer for each layer of the type, cuts
  // it from the source wall and saves it. Later steps reach it only through the stored GUIDs.
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              CFrameElemTypeDef def;
              ElemTypes().GetElemType("W3", &def, true);
              for (const auto& entry : def.layers) {
                auto layer = std::make_unique<CFrameElem>(&element);
                CFrameElemSettings settings;
                CopyToField(settings.typeId, sizeof settings.typeId, entry.refId);
                CopyToField(settings.compositeId, sizeof settings.compositeId, "W3");
                CopyToField(settings.layerType, sizeof settings.layerType, entry.GetAttr("type", false));
                layer->New(GetOpEnvX().Context(), entry.refId, settings);
                layer->layerDef = entry;
                layer->Params().SetNum("iRotY", 1.5707963267948966);
                element.layers.push_back(std::move(layer));
              }
              element.RebuildFromSources({source});
              element.Save();
              // Read after Save, when the layers are in the host's model and the second command
              // can open them.
              for (auto& layer : element.layers) layers.push_back(layer->GetGuid());
            }),
            NoError)
      << LogText();
  // Moves the window in the host's model, outside the commands on the element. The layers keep the
  // old opening until they are recomputed.
  ASSERT_EQ(Host().Run("move the window", [&](SpHost::Model& m) {
    SpHost::Element e = *m.Find(window);
    e.rec.opening().objLoc = 3.0;
    m.Replace(e);
    return NoError;
  }),
            NoError);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              CFrameProjSettings settings;
              // The temporary group lives until the call has returned, so passing its raw pointer
              // is fine as long as it is not kept.
              ASSERT_TRUE(RecalcFromSources(GetOpEnvX().Context(), element, 7, nullptr, settings, Reveal().get()));
              // The wall of 13.5 leaves 13.5 - 1.44 = 12.06 in the core and 13.5 - 1.5129 =
              // 11.9871 in the other layers. The name window is an area here and hides the GUID
              // outside.
              const double wallArea = 5 * 2.7, window = 1.2 * 1.2, revealed = 1.23 * 1.23;
              for (auto& layer : element.layers) {
                const bool core = std::string(layer->Data().settings.layerType) == "core";
                EXPECT_NEAR(Area(*layer), wallArea - (core ? window : revealed), 1e-6) << layer->Data().settings.layerType;
                // The opening is at its new place: around 3.0 along the wall.
                const CFrameElemGeo& g = layer->ModelGeo();
                // One open point is enough, since the area check above has already fixed the size
                // of the opening.
                bool open = false;
                for (double x = 0; x <= 5; x += 0.01) {
                  const Vec3D p{x, 0, 1.5};
                  const Vec3D d = p - g.origin;
                  // The model point is expressed in the layer's plane by its distances along the
                  // two axes from the origin. Only 2.5 to 3.5 counts: the old window, 1.2 wide
                  // around 1.5, ended at 2.1 and cannot satisfy this.
                  if (std::fabs(x - 3.0) < 0.5 && !g.outline.front().IsPointInside(d.Dot(g.xAxis), d.Dot(g.yAxis), false))
                    open = true;
                }
                EXPECT_TRUE(open) << layer->Data().settings.layerType;
              }
            }),
            NoError)
      << LogText();
}

}  // namespace
