// The indexes of element boxes that clicks and picks go through answer as deriving
// every box afresh would: after creation, moves, deletion, undo and redo, for
// elements whose box reads another element (a door in its wall, a label's leader),
// and for boxes too large for the grid. Area selection through the index of areas
// finds what drawing every element finds, drawing only the elements near the area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "BoardPanelLook.hpp"
#include "Bounds.hpp"
#include "ElementIndexes.hpp"
#include "ElementKinds.hpp"
#include "PlankLook.hpp"
#include "PlankLookRows.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpSystem/Folders.hpp"

namespace {

using namespace SpHost;

// The extent of what a pick tests, derived here from the plan look itself.
bool FreshLookBox(const Model& m, const Element& e, API_Box3D& box) {
  BoxAccumulator acc;
  for (const Primitive& prim : ElementPrimitives(m, e, 1.0)) {
    if (prim.rec.header.typeID == HostPrimKind::Line) {
      acc.Add(prim.rec.line.c1.x, prim.rec.line.c1.y, 0.0);
      acc.Add(prim.rec.line.c2.x, prim.rec.line.c2.y, 0.0);
    } else if (prim.rec.header.typeID == HostPrimKind::PolyLine) {
      for (const API_Coord& c : prim.coords) acc.Add(c.x, c.y, 0.0);
    } else if (prim.rec.header.typeID == HostPrimKind::Polygon) {
      for (size_t i = 1; i < prim.coords.size(); ++i) acc.Add(prim.coords[i].x, prim.coords[i].y, 0.0);
    }
  }
  box = acc.b;
  return !acc.Empty();
}

// Every live element is a candidate at its box's corners and centre, with the box
// derived afresh; a deleted one has none. Answers the number of boxes checked.
int CheckIndex(const Model& m, ElementBoxIndex& index, bool (*fresh)(const Model&, const Element&, API_Box3D&)) {
  int checked = 0;
  std::vector<size_t> found;
  const ElementList elements = m.Elements();
  for (size_t p = 0; p < elements.size(); ++p) {
    const Element& e = elements[p];
    API_Box3D box{};
    const bool has = !e.deleted && fresh(m, e, box);
    const API_Coord points[] = {{box.xMin, box.yMin},
                                {box.xMax, box.yMax},
                                {(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2}};
    for (const API_Coord& point : points) {
      index.Candidates(m, point, 0.0, found);
      if (has) {
        EXPECT_TRUE(std::binary_search(found.begin(), found.end(), p)) << "element " << p;
      }
    }
    if (!has) {
      EXPECT_EQ(index.Box(p), nullptr) << "element " << p;
      continue;
    }
    if (index.Box(p) == nullptr) {
      ADD_FAILURE() << "element " << p << " has no box in the index";
      continue;
    }
    EXPECT_EQ(std::memcmp(index.Box(p), &box, sizeof box), 0) << "element " << p;
    ++checked;
  }
  return checked;
}

TEST(ElementIndexesTest, BoxesFollowEveryChangeOfTheModel) {
  Host host;
  Model& m = host.MutableDb();
  const Int32 door = m.AddLibPart(MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1));
  const Int32 chair = m.AddLibPart(MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 0.5, 0.5));
  std::vector<API_Guid> walls, objects;
  for (int i = 0; i < 4; ++i) {
    Element w = MakeWall({i * 12.0, 0.0}, {i * 12.0 + 10.0, 0.0}, 0.3, 3.0);
    ASSERT_EQ(host.Create(w), NoError);
    walls.push_back(w.rec.header().guid);
    Element d = MakeOpening(HostElemType::Door, w.rec.header().guid, door, 4.0, 0.9, 2.1, 0.0);
    ASSERT_EQ(host.Create(d), NoError);
    Element o = MakeObject(chair, {i * 12.0 + 2.0, 3.0}, 0.3 * i, 0.5, 0.5);
    ASSERT_EQ(host.Create(o), NoError);
    objects.push_back(o.rec.header().guid);
  }
  Element far = MakeWall({-2000.0, -50.0}, {2000.0, -50.0}, 0.3, 3.0);  // too long for the grid
  ASSERT_EQ(host.Create(far), NoError);

  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    SpatialIndexes& indexes = m.Indexes();
    EXPECT_GE(CheckIndex(host.Db(), indexes.bounds, &ElementBounds), 9);
    EXPECT_GE(CheckIndex(host.Db(), indexes.looks, &FreshLookBox), 9);
  };
  check("built");
  ASSERT_EQ(host.UserMove({walls[1]}, {0.0, 7.5, 0.0}), NoError);  // its door moves with it
  check("a wall moved");
  ASSERT_EQ(host.UserMove({objects[0], objects[2]}, {30.0, -1.0, 0.0}), NoError);
  check("objects moved");
  ASSERT_EQ(host.UserDelete({walls[2], objects[3]}), NoError);
  check("deleted");
  ASSERT_EQ(host.Undo(), NoError);
  check("undone");
  ASSERT_EQ(host.Undo(), NoError);
  ASSERT_EQ(host.Undo(), NoError);
  check("undone to the start");
  ASSERT_EQ(host.Redo(), NoError);
  check("redone");
  Element late = MakeObject(chair, {5.0, 5.0}, 0.0, 0.5, 0.5);
  ASSERT_EQ(host.Create(late), NoError);
  check("created after an undo");

  // A click picks the moved object where it lies now, and nothing where it was.
  ASSERT_EQ(host.UserMove({objects[1]}, {0.0, 20.0, 0.0}), NoError);
  const Element* moved = host.Db().Find(objects[1]);
  ASSERT_NE(moved, nullptr);
  const API_Coord at = moved->rec.object().pos;
  const Element* picked = ElementAtPlanPoint(host.Db(), 0, {at.x + 0.25, at.y + 0.25});
  ASSERT_NE(picked, nullptr);
  EXPECT_TRUE(picked->rec.header().guid == objects[1]);
  EXPECT_EQ(ElementAtPlanPoint(host.Db(), 0, {at.x + 0.25, at.y - 19.75}), nullptr);
}

// Every point of a look (lines, polylines, polygon points), as area selection tests them.
std::vector<API_Coord> LookPoints(const std::vector<Primitive>& look) {
  std::vector<API_Coord> out;
  for (const Primitive& prim : look) {
    if (prim.rec.header.typeID == HostPrimKind::Line) {
      out.push_back(prim.rec.line.c1);
      out.push_back(prim.rec.line.c2);
    } else if (prim.rec.header.typeID == HostPrimKind::PolyLine || prim.rec.header.typeID == HostPrimKind::Polygon) {
      for (size_t i = prim.rec.header.typeID == HostPrimKind::Polygon ? 1 : 0; i < prim.coords.size(); ++i)
        out.push_back(prim.coords[i]);
    }
  }
  return out;
}

// What a selection rectangle takes, found by drawing every element of the story.
std::vector<API_Guid> DrawnInBox(const Model& m, Int16 story, const API_Box& box) {
  std::vector<API_Guid> out;
  for (const Element& e : m.Elements()) {
    if (e.deleted || e.rec.header().floorInd != story || *PlanKindOf(e.Type()).cls == '\0') continue;
    const std::vector<API_Coord> points = LookPoints(ElementPrimitives(m, e, 1.0));
    const bool inside = !points.empty() && std::all_of(points.begin(), points.end(), [&](const API_Coord& c) {
      return c.x >= box.xMin && c.x <= box.xMax && c.y >= box.yMin && c.y <= box.yMax;
    });
    if (inside) out.push_back(e.rec.header().guid);
  }
  return out;
}

std::vector<API_Guid> Guids(const std::vector<const Element*>& elements) {
  std::vector<API_Guid> out;
  for (const Element* e : elements) out.push_back(e->rec.header().guid);
  return out;
}

// A model of planks (plain, machined, tilted, a projection copy drawn elsewhere),
// boards (flat, standing, a copy), walls with a door, a chair and a line: kinds whose
// box holds their look and kinds that give none.
struct AreaFixture : ::testing::Test {
  void SetUp() override {
    for (const char* file : {"library/TimberPlank.xml", "library/BoardPanel.xml"}) {
      const LibraryLoad load = LoadLibraryFile(host.MutableDb(), SpSystem::DataFilePath(file));
      ASSERT_TRUE(load.errors.empty()) << load.errors[0];
    }
    plankPart = host.Db().FindLibPartByGuid(GS::Guid::Parse(kTimberPlankGuid));
    boardPart = host.Db().FindLibPartByGuid(GS::Guid::Parse(kBoardPanelGuid));
    ASSERT_NE(plankPart, 0);
    ASSERT_NE(boardPart, 0);
    const Int32 chair = host.MutableDb().AddLibPart(
        MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 0.5, 0.5));
    const Int32 door = host.MutableDb().AddLibPart(
        MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1));

    for (int i = 0; i < 30; ++i) planks.push_back(Plank({i * 1.0, 0.0}, 0.8, {}));
    machined = Plank({0.0, 2.0}, 3.0, plankrows::BusyPlankRows());
    tilted = Plank({5.0, 2.0}, 2.0, {}, {{"iTiltAngle", 0.6}});
    copy = Plank({8.0, 2.0}, 2.0, {}, {{"iIsProjOnly", 1}});
    boards.push_back(Board({0.0, 5.0}, 0.0, false));
    boards.push_back(Board({3.0, 5.0}, 1.5707963267948966, false));
    boards.push_back(Board({6.0, 5.0}, 1.5707963267948966, true));
    Element w = MakeWall({0.0, 10.0}, {8.0, 10.0}, 0.3, 3.0);
    ASSERT_EQ(host.Create(w), NoError);
    wall = w.rec.header().guid;
    Element d = MakeOpening(HostElemType::Door, wall, door, 4.0, 0.9, 2.1, 0.0);
    ASSERT_EQ(host.Create(d), NoError);
    Element o = MakeObject(chair, {12.0, 12.0}, 0.3, 0.5, 0.5);
    ASSERT_EQ(host.Create(o), NoError);
    chairObject = o.rec.header().guid;
    Element l = MakeLine({14.0, 0.0}, {15.0, 1.0});
    ASSERT_EQ(host.Create(l), NoError);
  }
  API_Guid Plank(API_Coord at, double length, const std::vector<double>& rows,
                 const std::vector<std::pair<const char*, double>>& values = {}) {
    Element e = MakeObject(plankPart, at, 0.0, length, 0.145);
    e.memo().params = host.Db().FindLibPart(plankPart)->params;
    for (Param& p : e.memo().params.Edit()) {
      if (p.Name() == "iEndX") p.rec.value.real = length;
      if (p.Name() == "iWidth") p.rec.value.real = 0.045;
      if (p.Name() == "iHeight") p.rec.value.real = 0.145;
      for (const auto& [name, value] : values)
        if (p.Name() == name) p.rec.value.real = value;
      if (p.Name() == "iMc" && !rows.empty()) p = NumberArrayParam("iMc", p.rec.typeID, Int32(rows.size() / 16), 16, rows);
    }
    EXPECT_EQ(host.Create(e), NoError);
    return e.rec.header().guid;
  }
  API_Guid Board(API_Coord at, double tilt, bool projectionCopy) {
    const std::vector<double> sheet = {0, 0, 0, 0, 0, 0, 0, 1.2, 0, 0, 0, 0, 0, 0,
                                       1.2, 2.7, 0, 0, 0, 0, 0, 0, 2.7, -1, 0, 0, 0, 0};
    Element e = MakeObject(boardPart, at, 0.0, 1.0, 1.0);
    e.memo().params = host.Db().FindLibPart(boardPart)->params;
    for (Param& p : e.memo().params.Edit()) {
      if (p.Name() == "iTiltAngle") p.rec.value.real = tilt;
      if (p.Name() == "iProjCode" && projectionCopy) p.rec.value.real = 10;
      if (p.Name() == "iProjZoom" && projectionCopy) p.rec.value.real = 3;
      if (p.Name() == "iPolygon") {
        p.rec.dim1 = Int32(sheet.size() / 7);
        p.numbers = sheet;
      }
    }
    EXPECT_EQ(host.Create(e), NoError);
    return e.rec.header().guid;
  }
  // Selection through the index against drawing everything, for each area; answers
  // how many areas took something.
  int Compare(const char* step) {
    SCOPED_TRACE(step);
    struct Area {
      const char* name;
      API_Box box;
    };
    const Area areas[] = {
        {"nothing there", {40.0, 40.0, 50.0, 50.0}},
        {"the first plank", {-0.1, -0.1, 0.9, 0.1}},
        {"straddling the second plank", {-0.1, -0.1, 1.5, 0.1}},
        {"a row of planks", {-0.1, -0.1, 29.9, 0.1}},
        {"the first plank's edges exactly", {0.0, -0.0225, 0.8, 0.0225}},
        {"the machined and tilted planks", {-0.5, 1.5, 7.5, 2.5}},
        {"the boards", {-1.0, 4.0, 10.0, 8.5}},
        {"the wall and its door", {-1.0, 8.0, 9.0, 12.0}},
        {"the far side", {10.0, -1.0, 16.0, 13.0}},
        {"everything", {-100.0, -100.0, 100.0, 100.0}},
    };
    int taking = 0;
    for (const Area& a : areas) {
      const std::vector<API_Guid> expected = DrawnInBox(host.Db(), 0, a.box);
      EXPECT_EQ(Guids(ElementsInBox(host.Db(), 0, a.box)), expected) << a.name;
      taking += expected.empty() ? 0 : 1;
    }
    return taking;
  }
  Host host;
  Int32 plankPart = 0, boardPart = 0;
  std::vector<API_Guid> planks, boards;
  API_Guid machined{}, tilted{}, copy{}, wall{}, chairObject{};
};

// The box a kind gives for area selection holds every point its look draws.
TEST_F(AreaFixture, AKindsPlanReachHoldsItsLook) {
  int boxed = 0;
  for (const Element& e : host.Db().Elements()) {
    const ElementKind& kind = KindOf(e.Type());
    API_Box3D box{};
    if (kind.planReach == nullptr || !kind.planReach(host.Db(), e, box)) continue;
    ++boxed;
    for (const API_Coord& c : LookPoints(ElementPrimitives(host.Db(), e, 1.0))) {
      EXPECT_TRUE(c.x >= box.xMin - 1e-9 && c.x <= box.xMax + 1e-9 && c.y >= box.yMin - 1e-9 &&
                  c.y <= box.yMax + 1e-9)
          << "element type " << e.Type() << " draws " << c.x << ", " << c.y << " outside its box";
    }
  }
  EXPECT_EQ(boxed, 30 + 2 + 2 + 1) << "the planks, the boards and the wall; no copy";
}

TEST_F(AreaFixture, AreaSelectionFindsWhatDrawingEveryElementFinds) {
  // A small area draws the elements near it, not the model.
  const API_Box first{-0.1, -0.1, 0.9, 0.1};
  ASSERT_EQ(Guids(ElementsInBox(host.Db(), 0, first)), std::vector<API_Guid>{planks[0]});
  EXPECT_LE(host.Db().Indexes().areas.LooksKept(), 10u) << "the first planks and the kinds that give no box";

  EXPECT_GE(Compare("built"), 8);
  // The first plank's look is kept; moved, it is drawn where it lies now.
  ASSERT_EQ(host.UserMove({planks[0]}, {0.0, 0.5, 0.0}), NoError);
  EXPECT_TRUE(ElementsInBox(host.Db(), 0, first).empty());
  EXPECT_EQ(Guids(ElementsInBox(host.Db(), 0, {-0.1, 0.4, 0.9, 0.6})), std::vector<API_Guid>{planks[0]});
  Compare("a kept plank moved");
  ASSERT_EQ(host.UserMove({wall}, {0.0, 1.0, 0.0}), NoError);  // its door goes with it
  Compare("the wall moved");
  ASSERT_EQ(host.UserDelete({planks[1], boards[0]}), NoError);
  Compare("deleted");
  ASSERT_EQ(host.Undo(), NoError);
  Compare("undone");
  // The chair's kind gives no box: filed by its look, it is found where it lies now.
  ASSERT_EQ(host.UserMove({chairObject}, {-6.0, -1.0, 0.0}), NoError);
  Compare("the chair moved");

  // More changes between two selections than the store's change log keeps: the
  // moved chair is found where it lies now, and the other elements keep their looks.
  const size_t kept = host.Db().Indexes().areas.LooksKept();
  const UInt64 mark = host.Db().Store().ChangeMark();
  ASSERT_EQ(host.Run("Shuffle",
                     [&](Model& m) {
                       for (int i = 0; i < 5000; ++i) {
                         Element e = *m.Find(chairObject);
                         e.rec.object().pos.x += i % 2 == 0 ? 1.0 : -0.999;
                         m.Replace(e);
                       }
                       return NoError;
                     }),
            NoError);
  std::vector<size_t> since;
  ASSERT_FALSE(host.Db().Store().ChangesSince(mark, since)) << "the log no longer reaches back to the last question";
  EXPECT_TRUE(ElementsInBox(host.Db(), 0, {40.0, 40.0, 50.0, 50.0}).empty());
  EXPECT_EQ(host.Db().Indexes().areas.LooksKept(), kept) << "only the chair's look was built again";
  Compare("after more changes than the log keeps");
}

}  // namespace
