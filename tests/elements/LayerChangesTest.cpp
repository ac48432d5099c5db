// Layer changes: the zones where an outline changed, the strip they are widened by,
// the element relation map grouped by element, and the drop of the drawing copies
// that lead back to a layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/LayerChanges.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Plank/PlankTimber.hpp"

namespace {

CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.SetRect(x1, y1, x2, y2);
  return p;
}

CklgeoPolyList List(std::initializer_list<CklgeoPoly> polys) {
  CklgeoPolyList list;
  for (const CklgeoPoly& p : polys) list.push_back(p);
  return list;
}

KlgeoBox Box(const CklgeoPoly& p) {
  KlgeoBox b{};
  p.GetVertexBounds(b);
  return b;
}

TEST(LayerChanges, ZonesCoverWhatChangedWidenedByTheStripAndMerged) {
  const struct {
    const char* name;
    CklgeoPolyList before, after;
    std::vector<KlgeoBox> zones;
  } cases[] = {
      {"unchanged", List({Rect(0, 0, 4, 2.7)}), List({Rect(0, 0, 4, 2.7)}), {}},
      // Both the new outline and the old one left over: their widened boxes overlap
      // and merge into one.
      {"a longer wall", List({Rect(0, 0, 4, 2.7)}), List({Rect(0, 0, 5, 2.7)}), {{-0.1, -0.1, 5.1, 2.8}}},
      {"a second piece apart",
       List({Rect(0, 0, 4, 2.7)}),
       List({Rect(0, 0, 4, 2.7), Rect(8, 0, 9, 2.7)}),
       {{7.9, -0.1, 9.1, 2.8}}},
      {"a piece gone", List({Rect(0, 0, 4, 2.7), Rect(8, 0, 9, 2.7)}), List({Rect(0, 0, 4, 2.7)}), {{7.9, -0.1, 9.1, 2.8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CklgeoPolyList zones;
    CollectChangedZones(c.before, c.after, kZoneStripWidth, zones);
    ASSERT_EQ(zones.size(), c.zones.size());
    for (std::size_t i = 0; i < zones.size(); ++i) {
      const KlgeoBox b = Box(zones[i]);
      EXPECT_NEAR(b.xMin, c.zones[i].xMin, 1e-9);
      EXPECT_NEAR(b.yMin, c.zones[i].yMin, 1e-9);
      EXPECT_NEAR(b.xMax, c.zones[i].xMax, 1e-9);
      EXPECT_NEAR(b.yMax, c.zones[i].yMax, 1e-9);
    }
  }
}

// Records of layers: group, face normal along x and the two face offsets.
SFrameLayerRelationRecord Record(int layer, int group, double nx, double front, double back) {
  SFrameLayerRelationRecord r;
  GS::Guid l, g;
  l.time_low = UInt32(layer);
  g.time_low = UInt32(group);
  r.layer = l;
  r.group = group != 0 ? API_Guid(g) : API_Guid{};
  r.faces[0] = PlaneEq{nx, 0, 0, front};
  r.faces[1] = PlaneEq{-nx, 0, 0, back};
  return r;
}

TEST(LayerChanges, TheRelationMapGroupsByElementAndTakesTheSmallerFaceOffset) {
  CFrameElemGroupMap map;
  GroupElemRelations({Record(1, 7, 1, -0.2, 0.1), Record(2, 7, 1, -0.5, 0.0), Record(3, 7, 1, -0.3, 0.3),
                      Record(4, 8, 1, -1.0, 1.0), Record(5, 8, -1, -2.0, -3.0), Record(6, 0, 1, 0, 0)},
                     map);
  ASSERT_EQ(map.size(), 2u) << "a layer without a group is left out";
  const std::vector<SFrameLayerRelationRecord>& seven = map.begin()->second;
  ASSERT_EQ(seven.size(), 3u);
  for (const SFrameLayerRelationRecord& r : seven) {
    EXPECT_DOUBLE_EQ(r.faces[0].d, -0.5);
    EXPECT_DOUBLE_EQ(r.faces[1].d, 0.0);
  }
  const std::vector<SFrameLayerRelationRecord>& eight = std::next(map.begin())->second;
  ASSERT_EQ(eight.size(), 2u);
  EXPECT_DOUBLE_EQ(eight[1].faces[0].d, -1.0) << "a face pointing the other way is not merged";
  EXPECT_DOUBLE_EQ(eight[1].faces[0].a, 1.0) << "every record takes the first one's planes";
}

// Layers of elements listed apart, as the host lists them: each element keeps its
// layers in host order, and the first one's planes go to all.
TEST(LayerChanges, TheRelationMapKeepsEachElementsLayersInHostOrder) {
  CFrameElemGroupMap map;
  GroupElemRelations({Record(1, 9, 1, -0.2, 0.1), Record(2, 8, -1, -1.0, 1.0), Record(3, 0, 1, 0, 0),
                      Record(4, 9, 1, -0.5, 0.0), Record(5, 8, 1, -2.0, -3.0), Record(6, 9, 1, -0.3, 0.3)},
                     map);
  ASSERT_EQ(map.size(), 2u);
  const std::vector<std::pair<int, std::vector<UInt32>>> expected = {{8, {2, 5}}, {9, {1, 4, 6}}};
  auto group = map.begin();
  for (const auto& [id, layers] : expected) {
    SCOPED_TRACE(id);
    EXPECT_EQ(GS::Guid(group->first).time_low, UInt32(id));
    ASSERT_EQ(group->second.size(), layers.size());
    for (std::size_t k = 0; k < layers.size(); ++k) {
      EXPECT_EQ(GS::Guid(group->second[k].layer).time_low, layers[k]);
      EXPECT_DOUBLE_EQ(group->second[k].faces[0].a, group->second[0].faces[0].a);
    }
    ++group;
  }
  EXPECT_DOUBLE_EQ(map.rbegin()->second[2].faces[0].d, -0.5);
}

TEST(LayerChanges, DropBackRelationsErasesOnlyTheCopiesThatLeadBack) {
  CFrameRelationSet set;
  std::vector<API_Guid> g(5);
  for (std::size_t i = 0; i < g.size(); ++i) {
    GS::Guid x;
    x.time_low = UInt32(i + 1);
    g[i] = x;
  }
  set.Add(kRelDrawingCopy, g[0]);
  set.Add(kRelDrawingCopy, g[1]);
  set.Add(kRelMemberOf, g[2]);
  set.Add(kRelDrawingCopy, g[3]);
  set.Add(kRelDrawingCopy, g[4]);
  const API_Guid layer = g[2];
  std::vector<API_Guid> dropped;
  // Every other copy leads back, the last one among them: a walk that erased as it
  // went would step on from an erased relation.
  const std::size_t n = DropBackRelations(
      set, layer, [&](const API_Guid& e, const API_Guid& t) { return t == layer && (e == g[0] || e == g[1] || e == g[4]); },
      [&](const API_Guid& e) { dropped.push_back(e); });
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(dropped, (std::vector<API_Guid>{g[0], g[1], g[4]}));
  ASSERT_EQ(set.Size(), 2u);
  EXPECT_NE(FindRelationByGuid(set, g[2]), nullptr);
  EXPECT_NE(FindRelationByGuid(set, g[3]), nullptr);
  EXPECT_EQ(FindRelationByGuid(set, g[0]), nullptr);
}

struct LayerChangesOnElements : elemtest::ElemFixture {
  void TearDown() override {
    SetLayerRulesEntry({});
    ElemFixture::TearDown();
  }
};

TEST_F(LayerChangesOnElements, TheStripIsTwiceTheFirstVerticalPlanksWidth) {
  const std::vector<API_Guid> layers = MakeElement("W2");
  std::vector<std::string> groups{"plate", "vertical_a"};
  SetLayerRulesEntry([&](CFrameElem& layer, CFrameLayerPlanks& maker, const XMLItem&) {
    if (layer.GetGuid() != layers[0]) return;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      SPlankRequest request;
      request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
      maker.CreatePlank(0.5 + double(i), 0.1, 0.5 + double(i), 2.6, groups[i].c_str(), 0, request);
    }
  });
  double strip = 0, width = 0;
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              CFrameProjSettings settings;
              ASSERT_TRUE(UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, true));
              CFrameElem& layer = *element.FindLayerByGuid(layers[0]);
              strip = ChangedZoneStrip(layer);
              for (CFrameElemPlanks::CPlank& p : layer.Planks()->Planks())
                if (p.group == "vertical_a") width = dynamic_cast<CFramePlankHandlerPlank&>(*p.handler).GetWidth();
              EXPECT_DOUBLE_EQ(ChangedZoneStrip(*element.FindLayerByGuid(layers[1])), kZoneStripWidth);
            }),
            NoError)
      << LogText();
  ASSERT_GT(width, 0);
  EXPECT_DOUBLE_EQ(strip, 2 * width);
}

TEST_F(LayerChangesOnElements, TheProjectsMapHoldsEveryLayerOfEachElement) {
  MakeElement("W3");
  MakeElement("W2", {0, 5, 0});
  CFrameElemGroupMap map;
  ASSERT_EQ(Command([&] { BuildElemRelationMap(map); }), NoError);
  ASSERT_EQ(map.size(), 2u);
  std::vector<std::size_t> sizes;
  for (const auto& [group, records] : map) {
    sizes.push_back(records.size());
    for (const SFrameLayerRelationRecord& r : records) {
      EXPECT_DOUBLE_EQ(r.faces[0].d, records.front().faces[0].d);
      EXPECT_DOUBLE_EQ(r.faces[1].d, records.front().faces[1].d);
    }
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 3}));
  const Int16 other = 1;
  CFrameElemGroupMap none;
  ASSERT_EQ(Command([&] { BuildElemRelationMap(none, &other); }), NoError);
  EXPECT_TRUE(none.empty()) << "only the story asked for";
}

}  // namespace
