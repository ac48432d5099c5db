// The indexes of element boxes that clicks and picks go through answer as deriving
// every box afresh would: after creation, moves, deletion, undo and redo, for
// elements whose box reads another element (a door in its wall, a label's leader),
// and for boxes too large for the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Bounds.hpp"
#include "ElementIndexes.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/PlanLook.hpp"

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
    walls.push_back(w.rec.header.guid);
    Element d = MakeOpening(HostElemType::Door, w.rec.header.guid, door, 4.0, 0.9, 2.1, 0.0);
    ASSERT_EQ(host.Create(d), NoError);
    Element o = MakeObject(chair, {i * 12.0 + 2.0, 3.0}, 0.3 * i, 0.5, 0.5);
    ASSERT_EQ(host.Create(o), NoError);
    objects.push_back(o.rec.header.guid);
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
  const API_Coord at = moved->rec.object.pos;
  const Element* picked = ElementAtPlanPoint(host.Db(), 0, {at.x + 0.25, at.y + 0.25});
  ASSERT_NE(picked, nullptr);
  EXPECT_TRUE(picked->rec.header.guid == objects[1]);
  EXPECT_EQ(ElementAtPlanPoint(host.Db(), 0, {at.x + 0.25, at.y - 19.75}), nullptr);
}

}  // namespace
