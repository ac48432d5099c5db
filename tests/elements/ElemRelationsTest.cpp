// Relations between elements (corners, T junctions) over the relation map, and the
// map kept current within a command.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemRelationMap.hpp"
#include "GSRoot/Guid.hpp"

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// A standing wall box on the axis from p to q (mid-thickness, at the floor), its
// thickness across to both sides.
CFrameElemBox Wall(double x1, double y1, double x2, double y2, double thickness, double height = 2.7) {
  CFrameElemBox box;
  CFramePlankFrame& f = box.frame;
  f.S = {x1, y1, 0};
  f.E = {x2, y2, 0};
  f.L = std::hypot(x2 - x1, y2 - y1);
  f.X = (f.E - f.S) * (1 / f.L);
  f.Z = {0, 0, 1};
  f.Y = f.Z.Cross(f.X);
  f.W = thickness;
  f.H = height;
  return box;
}

// The element data of a single-layer element of the box.
std::shared_ptr<const CFrameElemMapElement> Element(const CFrameElemBox& box, const API_Guid& key,
                                                    const std::string& type) {
  auto e = std::make_shared<CFrameElemMapElement>();
  const CFramePlankFrame& f = box.frame;
  const FrameVec hi = f.S + f.Y * (f.W / 2), lo = f.S - f.Y * (f.W / 2);
  e->faces[0] = {f.Y.x, f.Y.y, f.Y.z, -f.Y.Dot(hi)};
  e->faces[1] = {-f.Y.x, -f.Y.y, -f.Y.z, f.Y.Dot(lo)};
  e->thickness = f.W;
  e->key = key;
  e->typeId = type;
  return e;
}

API_Guid G(UInt32 n) {
  GS::Guid g;
  g.time_low = n;
  return g;
}

struct PlainMap {
  CFrameElemRelationMap map;
  struct Layer {
    API_Guid guid;
    CFrameElemBox box;
    std::shared_ptr<const CFrameElemMapElement> element;
  };
  std::vector<Layer> layers;

  void Add(UInt32 id, const CFrameElemBox& box, const std::string& type, UInt32 key = 0) {
    auto element = Element(box, G(key != 0 ? key : id), type);
    layers.push_back({G(id), box, element});
    map.AddItem(G(id), box, element);
  }
  const Layer& Of(UInt32 id) const {
    for (const Layer& l : layers)
      if (l.guid == G(id)) return l;
    throw std::logic_error("no layer");
  }
  std::vector<CFrameElemRelation> Relations(UInt32 id, bool sortMerge = true) const {
    const Layer& l = Of(id);
    std::vector<CFrameElemRelation> out;
    CollectElemRelations(map, l.guid, l.box.frame, *l.element, l.element->typeId, out, sortMerge, 0.001);
    return out;
  }
};

// An L corner: A along x from the corner, B along y ending at it; a T junction: C
// meets A's inner face half way.
TEST(ElemRelations, CornersAndJunctionsRelateWithTheirContactClassAndAngle) {
  PlainMap m;
  m.Add(1, Wall(0, 0.085, 5, 0.085, 0.17), "EW");  // A
  m.Add(2, Wall(0.085, 4, 0.085, 0, 0.17), "EW");  // B: its end at the corner
  m.Add(3, Wall(2.5, 0.17, 2.5, 3, 0.1), "IW");     // C: its start on A's face
  m.Add(4, Wall(20, 20, 25, 20, 0.17), "EW");      // far away
  m.Add(5, Wall(1, 0.17 + 0.05, 2, 0.17 + 0.05, 0.1), "IW");  // parallel to A, touching its face

  struct Case {
    UInt32 from, to;
    Int32 relType;
    double angleDeg;
  };
  const Case cases[] = {
      {1, 2, 1, 90}, {1, 3, 3, 90}, {2, 1, 2, 90}, {3, 1, 1, 90},
  };
  for (const Case& c : cases) {
    const auto rel = m.Relations(c.from);
    auto it = std::find_if(rel.begin(), rel.end(), [&](const CFrameElemRelation& r) { return r.self.guid == G(c.to); });
    ASSERT_NE(it, rel.end()) << c.from << " -> " << c.to;
    EXPECT_EQ(it->self.relType, c.relType) << c.from << " -> " << c.to;
    EXPECT_NEAR(std::fabs(it->self.angle * kRadToDeg), c.angleDeg, 1e-9);
    EXPECT_EQ(it->other.guid, G(c.from));
    EXPECT_EQ(it->self.typeId, m.Of(c.to).element->typeId);
    EXPECT_TRUE(it->other.typeId.empty());
  }
  // The far side of A -> C is C's start on A's face; its extent along A is C's width.
  const auto fromA = m.Relations(1);
  ASSERT_EQ(fromA.size(), 2u) << "B and C; not the parallel wall, not the far one";
  const CFrameElemRelation& ac = fromA[1];
  EXPECT_EQ(ac.self.guid, G(3));
  EXPECT_NEAR(ac.self.x1, 2.45, 1e-9);
  EXPECT_NEAR(ac.self.x2, 2.55, 1e-9);
  EXPECT_NEAR(ac.self.middle, 2.5, 1e-9);
  EXPECT_EQ(ac.other.relType, 1);
  EXPECT_TRUE(m.Relations(4).empty()) << "nothing met";
  EXPECT_TRUE(m.Relations(5).empty()) << "parallel walls never relate";
}

TEST(ElemRelations, OwnLayersNeverAndASameTypeNeighbourOnce) {
  PlainMap m;
  // A of two layers (one key), a three-layer neighbour of A's type at its start, a
  // two-layer neighbour of another type at its end.
  m.Add(10, Wall(0, 0.05, 5, 0.05, 0.1), "EW", 10);
  m.Add(11, Wall(0, 0.15, 5, 0.15, 0.1), "EW", 10);
  for (UInt32 i = 0; i < 3; ++i) m.Add(20 + i, Wall(0.05 + 0.1 * i, 4, 0.05 + 0.1 * i, 0, 0.1), "EW", 20);
  for (UInt32 i = 0; i < 2; ++i) m.Add(30 + i, Wall(4.95 - 0.1 * i, 4, 4.95 - 0.1 * i, 0, 0.1), "IW", 30);
  const auto rel = m.Relations(10);
  std::vector<API_Guid> far;
  for (const auto& r : rel) far.push_back(r.self.guid);
  const std::vector<API_Guid> expected = {G(20), G(30), G(31)};
  EXPECT_EQ(far, expected);
  // Unsorted, every touching layer of both neighbours is there.
  EXPECT_EQ(m.Relations(10, false).size(), 5u);
}

TEST(ElemRelations, ShuffledMapsGiveTheSameRelations) {
  // Twelve walls around a grid of rooms, added in different orders.
  struct W {
    UInt32 id;
    CFrameElemBox box;
    const char* type;
  };
  std::vector<W> walls;
  UInt32 id = 100;
  for (int i = 0; i <= 3; ++i) walls.push_back({id++, Wall(0, 4.0 * i, 12, 4.0 * i, 0.17), i % 2 ? "IW" : "EW"});
  for (int i = 0; i <= 3; ++i) walls.push_back({id++, Wall(4.0 * i, 0, 4.0 * i, 12, 0.17), i % 2 ? "IW" : "EW"});
  using Found = std::map<UInt32, std::vector<std::pair<UInt32, Int32>>>;
  Found first;
  std::mt19937 rng(7);
  for (int round = 0; round < 5; ++round) {
    PlainMap m;
    for (const W& w : walls) m.Add(w.id, w.box, w.type);
    Found now;
    for (const W& w : walls)
      for (const auto& r : m.Relations(w.id)) now[w.id].push_back({GS::Guid(r.self.guid).time_low, r.self.relType});
    if (round == 0) {
      first = now;
      const std::vector<std::pair<UInt32, Int32>> through = {{104, 1}, {105, 3}, {106, 3}, {107, 2}};
      EXPECT_EQ(first[101], through) << "a through wall of the grid meets the four across";
    } else {
      EXPECT_EQ(now, first) << "round " << round;
    }
    std::shuffle(walls.begin(), walls.end(), rng);
  }
}

// The collision world's candidates miss nothing: random walls, every relation found
// through the map is the one a test of all pairs finds.
TEST(ElemRelations, TheMapFindsWhatAllPairsFind) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> at(0, 12), angle(0, 3.14159), len(0.5, 6), thick(0.08, 0.3);
  PlainMap m;
  for (UInt32 id = 1; id <= 120; ++id) {
    const double x = at(rng), y = at(rng), a = id % 3 == 0 ? angle(rng) : (id % 3) * 1.5707963267948966;
    const double l = len(rng);
    m.Add(id, Wall(x, y, x + l * std::cos(a), y + l * std::sin(a), thick(rng)), id % 2 ? "EW" : "IW");
  }
  std::size_t total = 0;
  for (const auto& layer : m.layers) {
    std::vector<std::pair<UInt32, Int32>> viaMap, allPairs;
    for (const auto& r : m.Relations(GS::Guid(layer.guid).time_low, false))
      viaMap.push_back({GS::Guid(r.self.guid).time_low, r.self.relType});
    CFrameElemBox reach = layer.box;
    const double ext = 0.001 + layer.element->thickness;
    reach.frame.S = reach.frame.S - reach.frame.X * ext;
    reach.frame.L += 2 * ext;
    for (const auto& other : m.layers) {
      if (other.guid == layer.guid) continue;
      if (std::fabs(other.box.frame.X.Dot(layer.box.frame.X)) > 0.9998476951563913) continue;
      if (!ElemBoxesTouch(reach, other.box, kElemTouchTolerance)) continue;
      CFrameElemRelationSide side;
      CalcRelationSide(layer.box.frame, other.box, other.element->faces, 0.001, side);
      if (side.relType != 0) allPairs.push_back({GS::Guid(other.guid).time_low, side.relType});
    }
    std::sort(allPairs.begin(), allPairs.end());
    EXPECT_EQ(viaMap, allPairs) << GS::Guid(layer.guid).time_low;
    total += viaMap.size();
  }
  EXPECT_GT(total, 100u) << "the plan has junctions to find";
}

TEST(ElemRelations, BoxesTouchWithinTheTolerance) {
  const CFrameElemBox a = Wall(0, 0, 5, 0, 0.2);
  struct Case {
    double gap;
    bool touch;
  };
  for (const Case c : {Case{-0.01, true}, Case{0, true}, Case{0.00009, true}, Case{0.00011, false}}) {
    const CFrameElemBox b = Wall(5 + c.gap, -1, 5 + c.gap + 0.1, -1, 0.2);
    const CFrameElemBox across = Wall(5.05 + c.gap, -1, 5.05 + c.gap, 1, 0.1);
    EXPECT_EQ(ElemBoxesTouch(a, across, kElemTouchTolerance), c.touch) << c.gap;
    EXPECT_FALSE(ElemBoxesTouch(a, b, kElemTouchTolerance)) << "apart across the width";
  }
}

// --- the map of a project ---------------------------------------------------------------

using elemtest::ElemFixture;

struct ElemRelationMapTest : ElemFixture {
  // The relations of the element of the layer, as the far layers' GUIDs and classes.
  static std::vector<std::pair<API_Guid, Int32>> RelationsOf(const API_Guid& layer) {
    std::vector<std::pair<API_Guid, Int32>> out;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
                std::vector<CFrameElemRelation> rel;
                CollectElemRelations(GetElemRelationMap(GetOpEnvX().Context()), element, element.GetMasterElemX(), rel, true, 0.001);
                for (const auto& r : rel) out.push_back({r.self.key, r.self.relType});
              }),
              NoError);
    return out;
  }
  static API_Guid Key(const std::vector<API_Guid>& layers) {
    return *std::min_element(layers.begin(), layers.end(), kl::GuidLess());
  }
};

TEST_F(ElemRelationMapTest, AnLCornerAndATJunctionOfSavedElements) {
  // A along x, B along -y ending at A's start, C ending on A's inner face.
  const auto a = MakeElement("W3", {0, 0, 0}, {1, 0, 0}, 5);
  const auto b = MakeElement("W3", {0, 4, 0}, {0, -1, 0}, 4);
  const auto c = MakeElement("W2", {2.5, 0.17, 0}, {0, 1, 0}, 3);
  const auto fromA = RelationsOf(a[1]);
  // Every master here is an "L-CORE" layer: each neighbour of the same type once.
  ASSERT_EQ(fromA.size(), 2u);
  const auto fromB = RelationsOf(b[0]);
  ASSERT_EQ(fromB.size(), 1u);
  EXPECT_EQ(fromB[0].first, Key(a));
  EXPECT_EQ(fromB[0].second, 2);
  for (const auto& r : fromA) EXPECT_EQ(r.second, r.first == Key(b) ? 1 : 3);
  const auto fromC = RelationsOf(c[0]);
  ASSERT_FALSE(fromC.empty());
  for (const auto& r : fromC) {
    EXPECT_EQ(r.first, Key(a));
    EXPECT_EQ(r.second, 1);
  }
}

TEST_F(ElemRelationMapTest, TheMapFollowsALayerSavedInTheCommandAndAddsAMissingAskingLayer) {
  const auto a = MakeElement("W3", {0, 0, 0}, {1, 0, 0}, 5);
  const auto b = MakeElement("W3", {0, 4, 0}, {0, -1, 0}, 4);
  EXPECT_EQ(Command([&] {
              CFrameElemRelationMap& map = GetElemRelationMap(GetOpEnvX().Context());
              EXPECT_EQ(map.Size(), 6u);
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
              std::vector<CFrameElemRelation> rel;
              EXPECT_EQ(CollectElemRelations(map, element, element.GetMasterElemX(), rel, true, 0.001), 1u);
              // B moved away and saved: the map reads it again.
              {
                CFrameElemParent moved;
                ASSERT_TRUE(moved.Open(GetOpEnvX().Context(), b[0]));
                for (auto& layer : moved.layers) {
                  CFrameElemGeo& geo = layer->ModelGeoForEdit();
                  geo.origin += Vec3D{10, 0, 0};
                  geo.SetPlane();
                }
                moved.Save();
              }
              EXPECT_EQ(CollectElemRelations(map, element, element.GetMasterElemX(), rel, true, 0.001), 0u);
              // The asking layers dropped from the map: read again, not "NOT FOUND".
              for (const API_Guid& g : a) map.Remove(g);
              EXPECT_NO_THROW(CollectElemRelations(map, element, element.GetMasterElemX(), rel, true, 0.001));
              EXPECT_NE(map.Find(a[1]), nullptr);
            }),
            NoError);
}

// The map's element data names the master by its type id and its layer type, each
// kept to 63 bytes on a character boundary.
TEST_F(ElemRelationMapTest, TheElementDataNamesTheMastersTypeIdAndLayerType) {
  const auto a = MakeElement("W3");
  // 62 ASCII bytes and a two-byte character: the character does not fit whole.
  const std::string longId = std::string(62, 'x') + "\xc3\xa4" + "tail";
  const struct {
    const char* name;
    std::string typeId, wantTypeId;
  } cases[] = {
      {"as the type gives it", "", "L-CORE"},
      {"a long type id cut before a split character", longId, std::string(62, 'x')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
                if (!c.typeId.empty()) element.GetMasterElemX().Params().SetStr("iElemTypeId", c.typeId.c_str());
                CFrameElemMapElement data;
                ASSERT_TRUE(GetMapElement(element, data)) << c.name;
                EXPECT_EQ(data.typeId, c.wantTypeId) << c.name;
                EXPECT_EQ(data.layerType, "core") << c.name;
                EXPECT_EQ(data.typeName, "W3") << c.name;
              }),
              NoError);
  }
}

}  // namespace
