// Sections (25): the view database made and deleted with the section, the window's
// elements (29) showing the model's cut as fills and outlines within the section's
// extent and limits, the marker line in plan, undo, rollback and the project file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "SectionCut.hpp"
#include "SpTest/TestHost.hpp"

namespace {

struct Prim {
  Int32 kind = 0;
  std::vector<API_Coord> coords;  // polygons: 1-based
};
std::vector<Prim> g_prims;

GSErrCode Keep(const HostPrimElement* prim, const void* par1, const void*, const void*) {
  Prim p;
  p.kind = prim->header.typeID;
  if (p.kind == HostPrimKind::Polygon) {
    const auto* c = static_cast<const API_Coord*>(par1);
    p.coords.assign(c, c + prim->poly.nCoords + 1);
  } else if (p.kind == HostPrimKind::Line) {
    p.coords = {prim->line.c1, prim->line.c2};
  }
  g_prims.push_back(p);
  return NoError;
}

struct SectionTest : SpTest::HostFixture {
  std::vector<Prim> Draw(const API_Guid& guid) {
    g_prims.clear();
    HostElementRecord rec{};
    rec.header.guid = guid;
    EXPECT_EQ(HostElementDrawPrimitives(&rec, Keep), NoError);
    return g_prims;
  }
  const HostDatabaseInfo* Database(const API_Guid& guid) {
    for (const HostDatabaseInfo& d : Host().Db().databases)
      if (d.databaseUnId == guid) return &d;
    return nullptr;
  }
  // The window's elements (29) of a section, by the element each shows.
  std::vector<API_Guid> Shown(const API_Guid& section) {
    std::vector<API_Guid> out;
    for (const SpHost::Element& e : Host().Db().Elements())
      if (!e.deleted && e.Type() == HostElemType::SectElem && e.database == section)
        out.push_back(e.rec.sectElem().parentGuid);
    return out;
  }
  GSErrCode Window(Int32 type, const API_Guid& db) { return HostDoCommand_ChangeWindow(&type, &db); }
};

// The extent of the filled polygons drawn: u and z.
API_Box FillBox(const std::vector<Prim>& prims) {
  API_Box b{1e300, 1e300, -1e300, -1e300};
  for (const Prim& p : prims)
    if (p.kind == HostPrimKind::Polygon)
      for (size_t i = 1; i < p.coords.size(); ++i) {
        b.xMin = std::min(b.xMin, p.coords[i].x), b.xMax = std::max(b.xMax, p.coords[i].x);
        b.yMin = std::min(b.yMin, p.coords[i].y), b.yMax = std::max(b.yMax, p.coords[i].y);
      }
  return b;
}

TEST_F(SectionTest, MadeWithItsWindowHoldingTheCutOfWhatItCrosses) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {0, 5}, 0.3, 2.7));       // crossed
  const API_Guid slab = Test().Create(SpHost::MakeSlab({{-1, 0}, {4, 0}, {4, 3}, {-1, 3}}, 0.0, 0.2));
  const API_Guid away = Test().Create(SpHost::MakeWall({10, 0}, {10, 5}, 0.3, 2.7));    // beyond the line's end
  const API_Guid section = Test().Create(SpHost::MakeSection({-2, 1}, {3, 1}, true));

  const HostDatabaseInfo* db = Database(section);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->typeID, HostDatabaseType::Section);
  std::vector<API_Guid> shown = Shown(section);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(std::find(shown.begin(), shown.end(), wall), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), slab), shown.end());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), away), shown.end());

  // In its window: each shown element as a fill with its outline, x along the view.
  ASSERT_EQ(Window(HostDatabaseType::Section, section), NoError);
  API_Guid wallCut{};
  for (const SpHost::Element& e : Host().Db().Elements())
    if (!e.deleted && e.database == section && e.rec.sectElem().parentGuid == wall) wallCut = e.rec.header().guid;
  const std::vector<Prim> prims = Draw(wallCut);
  ASSERT_FALSE(prims.empty());
  EXPECT_EQ(prims.front().kind, HostPrimKind::HatchBorderBeg);
  const API_Box box = FillBox(prims);
  // Looking north (left of the east-running line): x runs east, the wall from 0 to 0.3 ... or
  // its mirror, the height 0 .. 2.7.
  EXPECT_NEAR(box.xMax - box.xMin, 0.3, 1e-9);
  EXPECT_NEAR(std::fabs(box.xMin), 0.0, 0.31);
  EXPECT_NEAR(box.yMin, 0.0, 1e-9);
  EXPECT_NEAR(box.yMax, 2.7, 1e-9);
  // The floor plan's elements are not the window's.
  HostElementRecord rec{};
  rec.header.guid = wall;
  EXPECT_EQ(ACAPI_Element_Get(&rec, 0), APIERR_BADDATABASE);
  ASSERT_EQ(Window(HostDatabaseType::FloorPlan, API_Guid{}), NoError);
}

// The window shows exactly the elements whose bodies cutting finds within the
// line's extent, though elements whose boxes lie off the plane or beyond the line's
// ends are passed over without being cut: elements crossed, touching the plane,
// a hair off it, beyond the line's ends, a wall with a door and a window.
TEST_F(SectionTest, ItsWindowShowsWhatCuttingEveryElementFinds) {
  const Int32 door = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1));
  const Int32 window =
      Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.2, 1.0));
  const API_Guid crossed = Test().Create(SpHost::MakeWall({0, -2}, {0, 3}, 0.3, 2.7));
  Test().Create(SpHost::MakeOpening(HostElemType::Door, crossed, door, 3.0, 0.9, 2.1, 0.0));  // its gap at y 1
  Test().Create(SpHost::MakeOpening(HostElemType::Window, crossed, window, 1.0, 1.2, 1.0, 0.9));  // at y -1
  Test().Create(SpHost::MakeWall({2, -3}, {2, 1}, 0.3, 2.7));        // ends on the plane
  Test().Create(SpHost::MakeWall({3, 1 + 1e-7}, {3, 4}, 0.3, 2.7));  // a hair off it
  Test().Create(SpHost::MakeWall({-1, 2}, {5, 2}, 0.3, 2.7));        // alongside, on the viewer's side
  Test().Create(SpHost::MakeColumn({4, 1}, 0.3, 0.3, 2.5));
  Test().Create(SpHost::MakeColumn({20, 1}, 0.3, 0.3, 2.5));  // beyond the line's end
  Test().Create(SpHost::MakeBeam({-8, 0}, {-8, 3}, 0.2, 0.4, 2.5));
  Test().Create(SpHost::MakeSlab({{-1, 0}, {4, 0}, {4, 3}, {-1, 3}}, 0.0, 0.2));
  auto check = [&](const char* name, API_Coord begin, API_Coord end) {
    SCOPED_TRACE(name);
    const API_Guid section = Test().Create(SpHost::MakeSection(begin, end, true));
    const SpHost::Model& m = Host().Db();
    SpHost::SectionFrame f;
    ASSERT_TRUE(SpHost::SectionFrame::Of(*m.Find(section), f));
    std::vector<API_Guid> expected;
    int passed = 0;
    for (const SpHost::Element& e : m.Elements()) {
      if (e.deleted || !IsNullGuid(e.database) || e.Type() == HostElemType::CutPlane) continue;
      std::vector<SpHost::Polygon> areas;
      SpHost::CutElement(m, e, f, areas);
      if (areas.empty()) {
        ++passed;
        continue;
      }
      expected.push_back(e.rec.header().guid);
    }
    EXPECT_GE(expected.size(), 2u) << "the crossed wall and the slab at least";
    EXPECT_GE(passed, 4);
    std::vector<API_Guid> shown = Shown(section);
    auto less = [](const API_Guid& a, const API_Guid& b) { return std::memcmp(&a, &b, sizeof a) < 0; };
    std::sort(expected.begin(), expected.end(), less);
    std::sort(shown.begin(), shown.end(), less);
    EXPECT_EQ(shown, expected);
  };
  check("through the door", {-2, 1}, {6, 1});
  check("through the window", {-2, -1}, {6, -1});
  check("on the end of the wall a hair off the first line", {-2, 1 + 1e-7}, {6, 1 + 1e-7});
  check("ending at the middle wall", {-2, 0.5}, {2, 0.5});
}

TEST_F(SectionTest, LimitsAndTheLineExtentClipTheCut) {
  Test().Create(SpHost::MakeWall({0, 0}, {0, 5}, 0.3, 2.7));
  Test().Create(SpHost::MakeWall({5, 0}, {5, 5}, 0.3, 2.7));  // past the line's end at x 4
  SpHost::Element s = SpHost::MakeSection({-1, 1}, {4, 1}, false);
  s.rec.cutPlane().vertLimited = 1;
  s.rec.cutPlane().zMin = 0.5;
  s.rec.cutPlane().zMax = 2.0;
  const API_Guid section = Test().Create(s);
  ASSERT_EQ(Shown(section).size(), 1u);
  ASSERT_EQ(Window(HostDatabaseType::Section, section), NoError);
  API_Guid cut{};
  for (const SpHost::Element& e : Host().Db().Elements())
    if (!e.deleted && e.database == section) cut = e.rec.header().guid;
  const API_Box box = FillBox(Draw(cut));
  EXPECT_NEAR(box.yMin, 0.5, 1e-9);
  EXPECT_NEAR(box.yMax, 2.0, 1e-9);
  EXPECT_NEAR(box.xMax - box.xMin, 0.3, 1e-9);
}

TEST_F(SectionTest, DeletedWithItsDatabaseAndBackOnUndo) {
  Test().Create(SpHost::MakeWall({0, 0}, {0, 5}, 0.3, 2.7));
  const API_Guid section = Test().Create(SpHost::MakeSection({-1, 1}, {4, 1}, true));
  ASSERT_EQ(Window(HostDatabaseType::Section, section), NoError);
  // Deleted from the plan's side while its window is open.
  ASSERT_EQ(Host().Run("Delete", [&](SpHost::Model& m) {
    m.MarkDeleted(section);
    return NoError;
  }), NoError);
  EXPECT_EQ(Database(section), nullptr);
  EXPECT_TRUE(Shown(section).empty());
  // Its window was open: the floor plan shows.
  HostWindowInfo win{};
  ASSERT_EQ(HostEnvironment_GetWindowInfo(&win), NoError);
  EXPECT_EQ(win.typeID, HostDatabaseType::FloorPlan);

  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_NE(Database(section), nullptr);
  EXPECT_EQ(Shown(section).size(), 1u);
}

TEST_F(SectionTest, AFailedCommandLeavesNeitherSectionNorWindow) {
  Test().Create(SpHost::MakeWall({0, 0}, {0, 5}, 0.3, 2.7));
  const size_t before = Host().Db().databases.size();
  API_Guid made{};
  const GSErrCode err = ACAPI_CallUndoableCommand("Section", [&] {
    HostElementRecord rec{};
    rec.header.typeID = HostElemType::CutPlane;
    EXPECT_EQ(HostElementGetDefaults(&rec, nullptr), NoError);
    HostElementMemo memo{};
    const API_Coord line[2] = {{-1, 1}, {4, 1}}, depth[2] = {{-1, 2}, {4, 2}};
    memo.sectionLine = BMAllocateHandle(sizeof line, 0, 0);
    memo.sectionDepth = BMAllocateHandle(sizeof depth, 0, 0);
    std::memcpy(*memo.sectionLine, line, sizeof line);
    std::memcpy(*memo.sectionDepth, depth, sizeof depth);
    const GSErrCode created = HostElementCreate(&rec, &memo);
    BMKillHandle(&memo.sectionLine);
    BMKillHandle(&memo.sectionDepth);
    EXPECT_EQ(created, NoError);
    made = rec.header.guid;
    Int32 type = HostDatabaseType::Section;
    EXPECT_EQ(HostDoCommand_ChangeWindow(&type, &made), NoError);
    return APIERR_CANCEL;
  });
  EXPECT_EQ(err, APIERR_CANCEL);
  EXPECT_EQ(Host().Db().databases.size(), before);
  HostWindowInfo win{};
  ASSERT_EQ(HostEnvironment_GetWindowInfo(&win), NoError);
  EXPECT_EQ(win.typeID, HostDatabaseType::FloorPlan);
}

TEST_F(SectionTest, RefusedWithoutALine) {
  SpHost::Element s = SpHost::MakeSection({1, 1}, {1, 1}, true);
  EXPECT_NE(Host().Create(s), NoError);
  SpHost::Element upside = SpHost::MakeSection({0, 1}, {4, 1}, true);
  upside.rec.cutPlane().vertLimited = 1;
  upside.rec.cutPlane().zMin = 2;
  upside.rec.cutPlane().zMax = 1;
  EXPECT_NE(Host().Create(upside), NoError);
}

TEST_F(SectionTest, ItsMarkerLineIsDrawnInPlan) {
  const API_Guid section = Test().Create(SpHost::MakeSection({0, 1}, {4, 1}, true));
  const std::vector<Prim> prims = Draw(section);
  ASSERT_GE(prims.size(), 3u);
  EXPECT_EQ(prims[0].kind, HostPrimKind::Line);
  EXPECT_DOUBLE_EQ(prims[0].coords[0].x, 0.0);
  EXPECT_DOUBLE_EQ(prims[0].coords[1].x, 4.0);
  // The arrows point the way it looks: north.
  EXPECT_GT(prims[1].coords[1].y, prims[1].coords[0].y);
}

TEST_F(SectionTest, KeptByTheProjectFile) {
  Test().Create(SpHost::MakeWall({0, 0}, {0, 5}, 0.3, 2.7));
  const API_Guid section = Test().Create(SpHost::MakeSection({-1, 1}, {4, 1}, true));
  const std::string path = Test().Root() + "/sections.spp";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  std::string error;
  ASSERT_EQ(Host().LoadProject(path, &error), NoError) << error;
  const SpHost::Element* s = Host().Db().Find(section);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->memo().drafting().sectionLine.size(), 2u);
  EXPECT_NE(Database(section), nullptr);
  EXPECT_EQ(Shown(section).size(), 1u);
  EXPECT_EQ(Window(HostDatabaseType::Section, section), NoError);

  // Deleted, the section's window goes with it; the project still reads back.
  ASSERT_EQ(Host().Run("Delete", [&](SpHost::Model& m) {
    m.MarkDeleted(section);
    return NoError;
  }), NoError);
  ASSERT_EQ(Host().SaveProject(path), NoError);
  ASSERT_EQ(Host().LoadProject(path, &error), NoError) << error;
  EXPECT_EQ(Database(section), nullptr);
  EXPECT_TRUE(Shown(section).empty());
}

}  // namespace
