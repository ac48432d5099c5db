// Layer geometry from source elements: source planes, model geometry from walls,
// slabs and roofs (levels, clip polygon, continuous strips, oversizes), the
// recomputation with its update areas, and the outline operations around them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "ElemFixture.hpp"
#include "Elements/ElemModelGeo.hpp"
#include "Elements/ElemRelationMap.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Sections.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

// Tolerance for lengths and unit vector components; tests that look at steps of 5e-5 or strips of
// 0.0004 pass their own, tighter one.
constexpr double kEps = 1e-6;
constexpr double kHalfPi = 1.5707963267948966;

void ExpectVec(const Vec3D& v, double x, double y, double z, const char* what) {
  EXPECT_NEAR(v.x, x, kEps) << what;
  EXPECT_NEAR(v.y, y, kEps) << what;
  EXPECT_NEAR(v.z, z, kEps) << what;
}

// Adds the absolute area of each polygon, so the direction of a contour does not matter. Polygons
// that overlap would be counted twice: the sum equals the covered surface only where the pieces
// are apart.
double Area(const CklgeoPolyList& list) {
  double total = 0;
  for (const CklgeoPoly& p : list) {
    double a = 0;
    p.GetArea(a);
    total += std::fabs(a);
  }
  return total;
}

// The bounding box over all polygons of the list, in the list's own plane coordinates, not in the
// model. Tests mostly read its extents, since the lower corner depends on where the geometry puts
// its origin.
KlgeoBox Box(const CklgeoPolyList& list) {
  KlgeoBox box{};
  list.GetBounds(box);
  return box;
}

CklgeoPoly Rect(double x0, double y0, double x1, double y1) {
  CklgeoPoly p;
  p.SetRect(x0, y0, x1, y1);
  return p;
}

// The fixture wall: 5 × 2.7, 0.2 thick, along x from the origin, its body on the
// left (+y); a window 1.2 × 1.2 at 1.5 on a 0.9 sill and a door 0.9 × 2.1 at 3.8
// through the bottom.
constexpr double kWallLength = 5, kWallHeight = 2.7, kWallThickness = 0.2;
constexpr double kWindowAt = 1.5, kWindowSize = 1.2, kSill = 0.9;
constexpr double kDoorAt = 3.8, kDoorWidth = 0.9, kDoorHeight = 2.1;
// 5 × 2.7 = 13.5, less the window's 1.2 × 1.2 = 1.44 and the door's 0.9 × 2.1 = 1.89, leaves
// 10.17. The area checks on the fixture wall start from this number, so changing a dimension above
// moves them all together.
constexpr double kFixtureArea =
    kWallLength * kWallHeight - kWindowSize * kWindowSize - kDoorWidth * kDoorHeight;

// Gives the tests their source elements and the commands around them: Wall and Opening put
// elements into the model, Compute runs the bare calculation, and LayerFrom stores a whole layer
// that later commands open again by its GUID.
struct ModelGeoTest : elemtest::ElemFixture {
  // The base set-up must run first, as the parts are added through Test(). Both parts carry the
  // oversize parameters, which the oversize tests look up by name on the placed openings.
  void SetUp() override {
    ElemFixture::SetUp();
    windowPart = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.2,
                                                       1.2, SpHost::OpeningOversizeParams()));
    doorPart = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1,
                                                     SpHost::OpeningOversizeParams()));
  }

  // Creates a wall whose body lies left of the direction from → to, or right of it when flipped. A
  // slant of 0 stands for an upright wall here. The offset is the distance of the body from the
  // reference line, not the offset of a source plane.
  API_Guid Wall(API_Coord from, API_Coord to, double bottom = 0, double height = kWallHeight, bool flipped = false,
                double slant = 0, double offset = 0) {
    SpHost::Element w = SpHost::MakeWall(from, to, kWallThickness, height, 0);
    w.rec.wall().bottomOffset = bottom;
    w.rec.wall().flipped = flipped ? 1 : 0;
    w.rec.wall().slantAngle = slant;
    w.rec.wall().offset = offset;
    return Test().Create(w);
  }
  // Places an opening in a wall that already exists, as it refers to the wall by GUID. The flag
  // picks both the element type and the matching library part, which must agree.
  API_Guid Opening(bool door, const API_Guid& wall, double at, double width, double height, double sill) {
    SpHost::Element o = SpHost::MakeOpening(door ? HostElemType::Door : HostElemType::Window, wall,
                                            door ? doorPart : windowPart, at, width, height, sill);
    return Test().Create(o);
  }
  // Also sets the members window and door, so that a test can change or inspect the openings
  // afterwards. A second call in the same test would overwrite them with the new wall's openings.
  API_Guid FixtureWall() {
    const API_Guid wall = Wall({0, 0}, {kWallLength, 0});
    window = Opening(false, wall, kWindowAt, kWindowSize, kWindowSize, kSill);
    door = Opening(true, wall, kDoorAt, kDoorWidth, kDoorHeight, 0);
    return wall;
  }

  // The model geometry of the sources as a command computes it; its error.
  GSErrCode Compute(CFrameElemGeo& geo, const std::vector<API_Guid>& sources, const CFrameElemSettings& settings,
                    const std::function<void()>& before = {}) {
    // The hook runs inside the command, just before the calculation, because the operation
    // environment it may want to change is that of the running command. An exception from the
    // calculation comes back as the command's error code.
    return Command([&](const CFrameCmdContext& ctx) {
      if (before) before();
      CalcModelGeoFromSources(ctx, geo, settings, sources);
    });
  }
  CFrameElemGeo ComputeOk(const std::vector<API_Guid>& sources, const CFrameElemSettings& settings = {}) {
    CFrameElemGeo geo;
    // EXPECT, not ASSERT, since the function returns a value: after an error the caller still gets
    // a geometry, perhaps an empty one. Hence the tests assert the outline's size before they take
    // its front.
    EXPECT_EQ(Compute(geo, sources, settings), NoError) << LogText();
    return geo;
  }

  // A one-layer element of "L-CORE" rebuilt from the sources and saved; its GUID.
  API_Guid LayerFrom(const std::vector<API_Guid>& sources, const CFrameElemSettings& settings = {}) {
    API_Guid made{};
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                // The layer is built with its parent and then moved into the parent's list; only
                // after that can the rebuild below reach it through element.layers.
                auto layer = std::make_unique<CFrameElem>(&element);
                CFrameElemSettings s = settings;
                CopyToField(s.typeId, sizeof s.typeId, "L-CORE");
                layer->New(GetOpEnvX().Context(), "L-CORE", s);
                element.layers.push_back(std::move(layer));
                element.RebuildFromSources(sources);
                element.Save();
                // The element ends with the command, so just the GUID is carried out. It stays
                // null if the command fails before this point.
                made = element.layers.front()->GetGuid();
              }),
              NoError)
        << LogText();
    return made;
  }

  // Changes an element of the model as the user's edit would (one host command).
  void ChangeElem(const API_Guid& guid, const std::function<void(SpHost::Element&)>& change) {
    // Works on a copy and writes it back with Replace, so the change reaches the model as one
    // step. The GUID must name an element that exists in the model.
    ASSERT_EQ(Host().Run("change", [&](SpHost::Model& m) {
      SpHost::Element e = *m.Find(guid);
      change(e);
      m.Replace(e);
      return NoError;
    }),
              NoError);
  }

  Int32 windowPart = 0, doorPart = 0;
  API_Guid window{}, door{};
};

// --- source planes ------------------------------------------------------------------

TEST_F(ModelGeoTest, WallPlanesByKindFlipAndSlant) {
  // The expected plane for one wall: kind selects the face, offset shifts the plane, and origin, y
  // and normal are in model coordinates. The x axis is along the wall in all cases and is
  // therefore not listed.
  struct Case {
    const char* what;
    bool flipped;
    double slant;
    Int32 kind;
    double offset;
    Vec3D origin, y, normal;
  };
  // With s = 1.2, c is about 0.362 and n about 0.932. The slanted y axis (0, c, n) leans towards
  // the body, and y = x × normal gives the normal (0, n, -c); when flipped, the lean and thus the
  // sign of c turn over.
  const double s = 1.2, c = std::cos(s), n = std::sin(s);
  // Reference line offset 0.05: faces at 0.05 and 0.25 left of it (right when flipped).
  const Case cases[] = {
      {"first face", false, 0, 1, 0, {0, 0.05, 0}, {0, 0, 1}, {0, 1, 0}},
      {"unknown kind is the first face", false, 0, 7, 0, {0, 0.05, 0}, {0, 0, 1}, {0, 1, 0}},
      {"second face", false, 0, 2, 0, {0, 0.25, 0}, {0, 0, 1}, {0, 1, 0}},
      {"reference line", false, 0, 3, 0, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {"middle", false, 0, 4, 0, {0, 0.15, 0}, {0, 0, 1}, {0, 1, 0}},
      {"offset moves against the normal", false, 0, 1, 0.1, {0, -0.05, 0}, {0, 0, 1}, {0, 1, 0}},
      {"flipped", true, 0, 1, 0, {0, -0.05, 0}, {0, 0, 1}, {0, 1, 0}},
      {"flipped second face", true, 0, 2, 0, {0, -0.25, 0}, {0, 0, 1}, {0, 1, 0}},
      {"slanted", false, s, 1, 0, {0, 0.05, 0}, {0, c, n}, {0, n, -c}},
      {"slanted flipped", true, s, 1, 0, {0, -0.05, 0}, {0, -c, n}, {0, n, c}},
  };
  for (const Case& k : cases) {
    // The last argument is the wall's own reference line offset, 0.05 in all cases; k.offset below
    // is the separate shift of the plane. For the middle, 0.05 plus half of 0.2 gives 0.15; a
    // plane offset of 0.1 gives 0.05 - 0.1 = -0.05.
    const API_Guid g = Wall({0, 0}, {5, 0}, 0, kWallHeight, k.flipped, k.slant, 0.05);
    SFrameSourcePlane plane;
    CalcSourceElemPlane(k.kind, k.offset, Record(g), plane);
    ExpectVec(plane.origin, k.origin.x, k.origin.y, k.origin.z, k.what);
    ExpectVec(plane.xAxis, 1, 0, 0, k.what);
    ExpectVec(plane.yAxis, k.y.x, k.y.y, k.y.z, k.what);
    ExpectVec(plane.normal, k.normal.x, k.normal.y, k.normal.z, k.what);
    // Points p of the plane satisfy normal · p + d = 0, so d must be minus the normal's product
    // with the origin: -0.05 for the first case. This catches an origin that was moved without
    // updating d.
    EXPECT_NEAR(plane.plane.d, -plane.normal.Dot(plane.origin), kEps) << k.what;
  }
}

TEST_F(ModelGeoTest, SlabAndRoofPlanesAndRefusedSources) {
  SpHost::Element slab = SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.25, 0.25);
  const API_Guid slabGuid = Test().Create(slab);
  SFrameSourcePlane top, bottom;
  CalcSourceElemPlane(1, 0, Record(slabGuid), top);
  ExpectVec(top.origin, 0, 0, 0.25, "slab top");
  ExpectVec(top.normal, 0, 0, -1, "slab normal into the slab");
  // From the top at 0.25 the second face lies one thickness, 0.25, further along the downward
  // normal, which gives z = 0.
  CalcSourceElemPlane(kSourcePlaneSecondFace, 0, Record(slabGuid), bottom);
  ExpectVec(bottom.origin, 0, 0, 0, "slab kind 2: top plus the thickness along the normal");

  const double p = 0.5;
  SpHost::Element roof = SpHost::MakeRoof({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {0, 0}, {4, 0}, 2.5, p, 0.3);
  SFrameSourcePlane plane;
  // The roof starts at height 2.5 with a slope of 0.5 and a thickness of 0.3. Going 0.3 at right
  // angles to the slope from the pivot line leads to y = -0.144 and z = 2.763, the origin expected
  // below.
  CalcSourceElemPlane(1, 0, Record(Test().Create(roof)), plane);
  ExpectVec(plane.xAxis, 1, 0, 0, "roof x along the pivot line");
  ExpectVec(plane.yAxis, 0, std::cos(p), std::sin(p), "roof y up the slope");
  // On the plate's top face above the pivot line.
  ExpectVec(plane.origin, 0, -0.3 * std::sin(p), 2.5 + 0.3 * std::cos(p), "roof origin");

  SpHost::Element hip = SpHost::MakeMultiPlaneRoof({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 2.5, p, 0.3);
  const API_Guid hipGuid = Test().Create(hip);
  // A roof of several planes offers no single source plane, so it must be refused with an
  // exception instead of yielding one of its slopes.
  EXPECT_THROW(CalcSourceElemPlane(1, 0, Record(hipGuid), plane), kl::CAcadException);

  const API_Guid beam = Test().Create(SpHost::MakeBeam({0, 0}, {3, 0}, 0.1, 0.2, 2.5));
  // Caught by hand, because the exception's contents matter as well: its code, the start of its
  // message, and the GUID that tells which element was at fault.
  try {
    CalcSourceElemPlane(1, 0, Record(beam), plane);
    ADD_FAILURE() << "a beam is no source";
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, kFrameError);
    // rfind from position 0 can match only at the very start, so this tests for a prefix; the rest
    // of the message may vary.
    EXPECT_EQ(std::string(e.what()).rfind("Unsupported element type as source", 0), 0u) << e.what();
    EXPECT_TRUE(std::memcmp(&e.elemGuid, &beam, sizeof beam) == 0);
  }
}

// A column is a plate across its axis: its top the first face, its section turned
// with it in the plane, its height the thickness; a layer made on it takes the
// section as its outline, and its element frame lies along the column's turn.
TEST_F(ModelGeoTest, AColumnIsALayerSourceAcrossItsAxis) {
  const double turn = 0.5;
  SpHost::Element column = SpHost::MakeColumn({1, 2}, 0.3, 0.2, 2.7);
  column.rec.column().axisRotationAngle = turn;
  column.rec.column().bottomOffset = 0.1;
  const API_Guid guid = Test().Create(column);
  SFrameSourcePlane top, bottom;
  CalcSourceElemPlane(1, 0, Record(guid), top);
  // The foot at 0.1 plus the height of 2.7 gives 2.8. The expected y axis again follows from x ×
  // normal: (cos, sin, 0) × (0, 0, -1) = (-sin, cos, 0).
  ExpectVec(top.origin, 1, 2, 2.8, "the column's top");
  ExpectVec(top.xAxis, std::cos(turn), std::sin(turn), 0, "x turned with the column");
  ExpectVec(top.yAxis, -std::sin(turn), std::cos(turn), 0, "y across it");
  ExpectVec(top.normal, 0, 0, -1, "the normal down its axis");
  CalcSourceElemPlane(kSourcePlaneSecondFace, 0, Record(guid), bottom);
  ExpectVec(bottom.origin, 1, 2, 0.1, "kind 2: its foot");

  const API_Guid layer = LayerFrom({guid});
  // A second command opens the saved layer, so the checks see what was stored and not what the
  // rebuild still had in memory. An ASSERT inside the lambda leaves just the lambda; the failure
  // is recorded all the same.
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
              CFrameElem& l = *element.layers.front();
              const CFrameElemGeo& geo = l.ModelGeo();
              ASSERT_EQ(geo.outline.size(), 1u) << "the column's section";
              EXPECT_NEAR(Area(geo.outline), 0.3 * 0.2, 1e-6);
              // The box is measured in the layer's plane. Had the section not been turned with the
              // axes, a turn of 0.5 would widen it beyond 0.3 × 0.2.
              const KlgeoBox box = Box(geo.outline);
              EXPECT_NEAR(box.xMax - box.xMin, 0.3, 1e-6) << "its width along the turned x";
              EXPECT_NEAR(box.yMax - box.yMin, 0.2, 1e-6);
              ExpectVec(geo.normal, 0, 0, -1, "the layer's normal along the axis");
              CFramePlankFrame frame;
              ASSERT_TRUE(GetElemFrame(l, frame));
              ExpectVec(frame.X, std::cos(turn), std::sin(turn), 0, "the frame along the column's turn");
              EXPECT_NEAR(frame.L, 0.3, 1e-6);
              EXPECT_NEAR(frame.H, 0.2, 1e-6);
            }),
            NoError)
      << LogText();
}

// --- sections of the sources --------------------------------------------------------

TEST_F(ModelGeoTest, WallIsSeenSquareOnWithWindowHoleAndDoorNotch) {
  const API_Guid wall = FixtureWall();
  const CFrameElemGeo geo = ComputeOk({wall});
  ASSERT_EQ(geo.outline.size(), 1u);
  const CklgeoPoly& p = geo.outline.front();
  EXPECT_NEAR(Area(geo.outline), kFixtureArea, 1e-6);
  const KlgeoBox box = Box(geo.outline);
  EXPECT_NEAR(box.xMax - box.xMin, kWallLength, kEps);
  EXPECT_NEAR(box.yMax - box.yMin, kWallHeight, kEps);
  // A point 0.6 above the sill is at half the window's height, away from its edges, so the result
  // does not depend on how points on an edge are treated.
  EXPECT_FALSE(p.IsPointInside(kWindowAt, kSill + 0.6, false)) << "the window is a hole";
  EXPECT_FALSE(p.IsPointInside(kDoorAt, 0.01, false)) << "the door is a notch";
  EXPECT_TRUE(p.IsPointInside(0.2, 0.2, false));
  // Only real corners: the outline with the notch (8) and the hole (4), none where
  // a face's corner met an edge going on straight.
  int corners = 0;
  // The vertex list ends with an entry marked as a sentinel, which is no corner, so counting stops
  // there. The rectangle's 4 corners plus 4 for the door notch make 8, and the window hole adds 4.
  for (const CklgeoVertex& v : p.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) break;
    ++corners;
  }
  EXPECT_EQ(corners, 12);
  ExpectVec(geo.xAxis, 1, 0, 0, "x along the wall");
  ExpectVec(geo.origin, 0, 0, 0, "the box's lower corner");
  // The temporary copies went with the command: one wall, one window, one door.
  EXPECT_EQ(Host().Db().ElementGuids(HostElemType::Wall).size(), 1u);
  // Openings are counted as well as walls: a copy of the wall removed without its window or door
  // would show up here.
  EXPECT_EQ(Host().Db().ElementGuids(HostElemType::Window).size(), 1u);
  EXPECT_EQ(Host().Db().ElementGuids(HostElemType::Door).size(), 1u);
}

TEST_F(ModelGeoTest, SlabHoleAndSlantedWallAsSeen) {
  SpHost::Element slab = SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.25, 0.25);
  slab.memo().poly =
      SpHost::Polygon::FromContours({{{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}});
  // The polygon was replaced after MakeSlab had filled in the record, so the counts must be
  // brought in line with it. nCoords is one less than the size of the coordinate array.
  slab.rec.slab().nCoords = Int32(slab.memo().poly.coords.size() - 1);
  slab.rec.slab().nContours = slab.memo().poly.ContourCount();
  const API_Guid slabGuid = Test().Create(slab);
  const CFrameElemGeo flat = ComputeOk({slabGuid});
  ASSERT_EQ(flat.outline.size(), 1u);
  EXPECT_NEAR(Area(flat.outline), 12 - 1, 1e-6);

  const double s = 1.2;
  const API_Guid slanted = Wall({0, 0}, {5, 0}, 0, kWallHeight, false, s);
  const CFrameElemGeo geo = ComputeOk({slanted});
  EXPECT_NEAR(geo.TiltAngle(), s, kEps);
  // The face up the slant, and the top face seen beyond it.
  const KlgeoBox box = Box(geo.outline);
  // The face is 2.7 / sin 1.2 = 2.897 long. The horizontal top, 0.2 deep, adds its projection on
  // the slanted y axis, 0.2 × cos 1.2 = 0.072, for a total of about 2.969.
  EXPECT_NEAR(box.yMax - box.yMin, kWallHeight / std::sin(s) + kWallThickness * std::cos(s), 1e-6);
}

TEST_F(ModelGeoTest, OversizesGrowHolesOnCopiesOnly) {
  const API_Guid wall = FixtureWall();
  CFrameElemSettings windows;
  windows.forceWindowOversize = 1;
  windows.windowSides = 0.02;
  // With -1 the window's height stays at 1.2 here and only its width grows, to 1.2 + 2 × 0.02 =
  // 1.24. The area thus shrinks by 0.04 × 1.2 = 0.048, to 10.122.
  windows.windowTop = windows.windowBottom = -1;
  const CFrameElemGeo w = ComputeOk({wall}, windows);
  EXPECT_NEAR(Area(w.outline), kFixtureArea - 0.04 * kWindowSize, 1e-6);

  CFrameElemSettings both = windows;
  both.forceDoorOversize = 1;
  both.doorSides = 0.02;
  both.doorTop = 0.01;
  both.doorBottom = 0.05;  // never below the wall's bottom
  const CFrameElemGeo b = ComputeOk({wall}, both);
  // The door hole becomes 0.94 × 2.11 = 1.9834 in place of 1.89, and the bottom oversize of 0.05
  // adds nothing. That leaves 10.122 - 0.0934 = 10.0286.
  EXPECT_NEAR(Area(b.outline), kFixtureArea - 0.04 * kWindowSize - (0.94 * 2.11 - kDoorWidth * kDoorHeight), 1e-6);
  EXPECT_NEAR(Box(b.outline).yMax - Box(b.outline).yMin, kWallHeight, kEps);

  // The user's window keeps its own oversizes.
  const SpHost::Element* own = Host().Db().Find(window);
  // The forced values must stay on the temporary copies. If they had been written to the placed
  // window, its parameters would no longer be 0 and later calculations would start from them.
  ASSERT_NE(own, nullptr);
  for (const SpHost::Param& p : own->memo().params)
    if (std::strstr(p.rec.name, "oversize") != nullptr) {
      EXPECT_EQ(p.rec.value.real, 0.0) << p.rec.name;
    }
}

// With only the window oversizes forced, the section is cut back to the wall as
// prepared with the openings' own oversizes: a window whose own oversize is larger
// than the forced one keeps its hole, and the door is left as it is. With the door
// oversizes forced too, each opening takes the forced values.
TEST_F(ModelGeoTest, OnlyWindowOversizesNeverNarrowAnOpening) {
  const API_Guid wall = FixtureWall();
  constexpr double kOwnWindow = 0.05, kOwnDoor = 0.03;  // at each side
  // The init-capture own = own copies the value, since a structured binding cannot be captured
  // directly before C++20. Left and right are both set, so a hole grows by twice the value.
  for (const auto& [opening, own] : {std::pair{window, kOwnWindow}, std::pair{door, kOwnDoor}})
    ChangeElem(opening, [own = own](SpHost::Element& e) {
      for (SpHost::Param& p : e.memo().params.Edit())
        if (std::strcmp(p.rec.name, "gs_left_oversize") == 0 || std::strcmp(p.rec.name, "gs_right_oversize") == 0)
          p.rec.value.real = own;
    });
  struct Case {
    const char* what;
    bool doors;
    double windowWidth, doorWidth;  // of their holes
  };
  // With windows only, the holes are 1.2 + 0.1 = 1.3 and 0.9 + 0.06 = 0.96 wide, leaving 13.5 -
  // 1.56 - 2.016 = 9.924. With doors too they are 1.24 and 0.94, leaving 10.038, so the larger own
  // values no longer count.
  const Case cases[] = {
      {"only windows", false, kWindowSize + 2 * kOwnWindow, kDoorWidth + 2 * kOwnDoor},
      {"windows and doors", true, kWindowSize + 0.04, kDoorWidth + 0.04},
  };
  for (const Case& k : cases) {
    CFrameElemSettings s;
    s.forceWindowOversize = 1;
    s.windowSides = 0.02;
    s.windowTop = s.windowBottom = -1;
    s.forceDoorOversize = k.doors ? 1 : 0;
    // Set in both cases on purpose: while forceDoorOversize is 0 the value must have no effect,
    // and the door keeps its own 0.96.
    s.doorSides = 0.02;
    s.doorTop = s.doorBottom = -1;
    const CFrameElemGeo geo = ComputeOk({wall}, s);
    EXPECT_NEAR(Area(geo.outline),
                kWallLength * kWallHeight - k.windowWidth * kWindowSize - k.doorWidth * kDoorHeight, 1e-6)
        << k.what;
  }
}

// --- model geometry -----------------------------------------------------------------

TEST_F(ModelGeoTest, SourcesInOnePlaneUniteOthersRefused) {
  const API_Guid a = Wall({0, 0}, {5, 0});
  const API_Guid inLine = Wall({5, 0}, {8, 0});
  const CFrameElemGeo one = ComputeOk({a, inLine});
  ASSERT_EQ(one.outline.size(), 1u);
  // The walls touch at x = 5 and must merge into one polygon of 8 × 2.7 = 21.6, with no seam left
  // between them.
  EXPECT_NEAR(Area(one.outline), 8 * kWallHeight, 1e-6);

  // Drawn the other way and flipped: the same side, the opposite normal.
  const API_Guid opposite = Wall({11, 0}, {8, 0}, 0, kWallHeight, true);
  const CFrameElemGeo two = ComputeOk({a, inLine, opposite});
  ASSERT_EQ(two.outline.size(), 1u);
  EXPECT_NEAR(Area(two.outline), 11 * kWallHeight, 1e-6);

  const API_Guid across = Wall({5, 0}, {5, 4});
  CFrameElemGeo geo;
  // The second wall stands at a right angle to the first, so no common plane exists; the command
  // must fail and also tell the user why.
  EXPECT_EQ(Compute(geo, {a, across}, {}), kFrameError);
  EXPECT_NE(LogText().find("Elements do not form parallel surface."), std::string::npos) << LogText();
}

TEST_F(ModelGeoTest, BottomAndTopLevels) {
  const API_Guid wall = Wall({0, 0}, {5, 0});
  SpHost::Element slab = SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.25, 0.25);
  const API_Guid slabGuid = Test().Create(slab);
  struct Case {
    const char* what;
    API_Guid source;
    bool bottomSet, topSet;
    double bottom, top;
    double height;  // of the outline's box
  };
  // The wall runs from 0 to 2.7. A level outside it extends the outline and one inside cuts it, so
  // levels 0.5 and 2.5 leave 2.0. For the slab the box height is its depth of 3 in plan, which
  // levels must not touch.
  const Case cases[] = {
      {"bottom 0.00005 above the level extends", wall, true, false, -0.00005, 0, kWallHeight + 0.00005},
      {"bottom 0.0002 below the level is cut", wall, true, false, 0.0002, 0, kWallHeight - 0.0002},
      {"top below the level extends", wall, false, true, 0, 3.2, 3.2},
      {"top above the level is cut", wall, false, true, 0, 2.0, 2.0},
      {"both", wall, true, true, 0.5, 2.5, 2.0},
      {"a horizontal layer ignores them", slabGuid, true, true, 0.1, 0.2, 3},
  };
  for (const Case& k : cases) {
    CFrameElemSettings s;
    s.bottomLevelSet = k.bottomSet;
    s.topLevelSet = k.topSet;
    s.bottomLevel = k.bottom;
    s.topLevel = k.top;
    const CFrameElemGeo geo = ComputeOk({k.source}, s);
    const KlgeoBox box = Box(geo.outline);
    EXPECT_NEAR(box.yMax - box.yMin, k.height, 1e-7) << k.what;
    if (k.source == wall && k.bottomSet) {
      // The origin is the outline's lower corner, so it has to move with the bottom level;
      // otherwise the outline would have the right height at the wrong place in the model.
      EXPECT_NEAR(geo.origin.z, k.bottom, 1e-7) << k.what;
    }
  }
}

TEST_F(ModelGeoTest, AFailedLevelExtensionIsLoggedAndTheOutlineKept) {
  // Two legs joined by a strip 4e-5 deep at the bottom (at the top); the level lies
  // 5e-5 inside the outline, too near to cut it: the outline is trimmed to the level,
  // which parts it in two, so the extension fails.
  const auto legs = [](bool stripAtTop) {
    // a is the edge with the strip, b the strip's inner side and far the open ends of the legs.
    // For the bottom case the strip fills y from 0 to 4e-5, joining the legs at x 0 to 1 and 2 to
    // 3.
    const double a = stripAtTop ? kWallHeight : 0, b = stripAtTop ? kWallHeight - 4e-5 : 4e-5;
    const double far = stripAtTop ? 0 : kWallHeight;
    CklgeoPoly p;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{
             {0, a}, {3, a}, {3, far}, {2, far}, {2, b}, {1, b}, {1, far}, {0, far}})
      p.AddPoint(x, y);
    p.CloseContour();
    EXPECT_TRUE(p.Finish());
    return p;
  };
  struct Case {
    const char* what;
    bool top;
    double level;
    const char* log;
  };
  for (const Case& c : {Case{"bottom", false, 5e-5, "Extending element bottom level failed (polygon operation) - edit manually"},
                        Case{"top", true, kWallHeight - 5e-5,
                             "Extending element top level failed (polygon operation) - edit manually"}}) {
    CFrameElemGeo geo;
    // The third argument is the normal (0, 1, 0), and with x = (1, 0, 0) the y axis becomes (0, 0,
    // 1). Levels apply to layers that stand up, so the assertion below guards the premise of the
    // test.
    geo.SetRect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, kWallHeight);
    ASSERT_NEAR(geo.yAxis.z, 1, 1e-12) << "a standing layer";
    geo.outline.clear();
    geo.outline.push_back(legs(c.top));
    const double before = Area(geo.outline);
    CFrameElemSettings s;
    (c.top ? s.topLevelSet : s.bottomLevelSet) = 1;
    (c.top ? s.topLevel : s.bottomLevel) = c.level;
    // FitToElemLevels is called directly, not through Command, so the test supplies an operation
    // environment of its own for the context and the log.
    CFrameOpEnv env;
    EXPECT_FALSE(FitToElemLevels(env.Context(), geo, s)) << c.what;
    ASSERT_EQ(geo.outline.size(), 1u) << c.what;
    // The area before is 2 × 2.7 + 4e-5 = 5.40004. With a tolerance of 1e-9, an outline that had
    // lost the strip or a slice of the legs would be noticed.
    EXPECT_NEAR(Area(geo.outline), before, 1e-9) << c.what << ": the outline is kept";
    EXPECT_NE(LogText().find(c.log), std::string::npos) << c.what << "\n" << LogText();
  }
}

TEST_F(ModelGeoTest, ANotchThroughTheTopRisesWithTheTopLevel) {
  const API_Guid wall = Wall({0, 0}, {5, 0});
  Opening(false, wall, 2.5, 1, 1.0, 2.0);  // clipped at the wall's top: a notch
  CFrameElemSettings s;
  s.topLevelSet = 1;
  s.topLevel = 3.5;
  const CFrameElemGeo geo = ComputeOk({wall}, s);
  ASSERT_EQ(geo.outline.size(), 1u);
  EXPECT_NEAR(Box(geo.outline).yMax, 3.5, 1e-7);
  // The window would reach from 2.0 to 3.0 but ends at the wall's top, 2.7. Raised to 3.5 the
  // notch is 1.5 high, so 17.5 - 1.5 = 16 remains; had the extension closed it above 2.7, more
  // area would be left.
  EXPECT_NEAR(Area(geo.outline), 5 * 3.5 - 1 * 1.5, 1e-6);
  EXPECT_EQ(LogText().find("Extending element top level failed"), std::string::npos) << LogText();
}

TEST_F(ModelGeoTest, ClipPolygonCutsOutlinesItCanReach) {
  SpHost::Element slab = SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.25, 0.25);
  const API_Guid slabGuid = Test().Create(slab);
  const API_Guid wall = Wall({0, 0}, {5, 0});
  // The clip polygon belongs to the data of the outermost environment, which exists while a
  // command runs. So it is set through Compute's hook, and again for the second command.
  auto setClip = [] {
    CFrameOpEnv::Newest()->GetOutermost().GetElemOpEnvData().clipPolygon = Rect(1, -1, 3, 1);
  };
  CFrameElemGeo geo;
  ASSERT_EQ(Compute(geo, {slabGuid}, {}, setClip), NoError);
  ASSERT_EQ(geo.outline.size(), 1u);
  // The clip rectangle spans x 1 to 3 and y -1 to 1, the slab starts at y = 0, so 2 × 1 is common
  // to both. The origin moves to the corner of what is left.
  EXPECT_NEAR(Area(geo.outline), 2, 1e-6);
  ExpectVec(geo.origin, 1, 0, 0.25, "the clipped outline's corner");
  // Plan points cannot be carried vertically onto an upright wall: no clipping.
  ASSERT_EQ(Compute(geo, {wall}, {}, setClip), NoError);
  EXPECT_NEAR(Area(geo.outline), 5 * kWallHeight, 1e-6);
}

TEST_F(ModelGeoTest, ContinuousStripsOnOnePolygonOnly) {
  const API_Guid wall = FixtureWall();
  CFrameElemSettings continuous;
  continuous.continuous = 1;
  const CFrameElemGeo geo = ComputeOk({wall}, continuous);
  ASSERT_EQ(geo.outline.size(), 1u);
  // The strip is 0.0004 high across the door's 0.9, only 0.00036 of area, hence the tolerance of
  // 1e-7. The point checked next, at 0.0002, is at the strip's half height.
  EXPECT_NEAR(Area(geo.outline), kFixtureArea + kDoorWidth * 0.0004, 1e-7);
  EXPECT_TRUE(geo.outline.front().IsPointInside(kDoorAt, 0.0002, false)) << "bridged under the door";

  // Two walls apart, sharing neither the bottom nor the top line: two polygons, no strips.
  const API_Guid low = Wall({10, 0}, {12, 0});
  // Raised by 0.5, this wall runs from 0.5 to 3.2 while the other runs from 0 to 2.7. With a line
  // in common the two could be joined along it, and the test would no longer show the case without
  // strips.
  const API_Guid high = Wall({13, 0}, {15, 0}, 0.5);
  const CFrameElemGeo plain = ComputeOk({low, high});
  const CFrameElemGeo cont = ComputeOk({low, high}, continuous);
  EXPECT_EQ(cont.outline.size(), 2u);
  EXPECT_NEAR(Area(cont.outline), Area(plain.outline), 1e-9);
}

// --- recomputing ----------------------------------------------------------------------

TEST_F(ModelGeoTest, RecomputeFindsWhatChanged) {
  const API_Guid wall = FixtureWall();
  const API_Guid layerGuid = LayerFrom({wall});
  // Opens the stored layer in a command of its own, recomputes it and saves it again. The area
  // object is shared by the calls, so the counts of 1 and then 2 below hold only if a call
  // replaces the earlier areas.
  auto recompute = [&](bool& changed, SFrameElemUpdateArea& area, CFrameElemGeo* after = nullptr) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), layerGuid);
                // The 7 is an arbitrary mark that must come back in area.value, even when nothing
                // has changed.
                changed = element.layers.front()->CalcElemGeo(7, area);
                if (after != nullptr) *after = element.layers.front()->ModelGeo();
                // Without the save the next call would compare with the old geometry again, and
                // the last check would report the moved window a second time.
                element.Save();
              }),
              NoError)
        << LogText();
  };
  bool changed = true;
  SFrameElemUpdateArea area;
  recompute(changed, area);
  EXPECT_FALSE(changed) << "unchanged sources";
  EXPECT_TRUE(area.areas.empty());
  EXPECT_EQ(area.value, 7);

  ChangeElem(wall, [](SpHost::Element& e) { e.rec.wall().endC.x += 0.5; });
  CFrameElemGeo after;
  recompute(changed, area, &after);
  EXPECT_TRUE(changed) << "0.5 longer";
  ASSERT_EQ(area.areas.size(), 1u);
  // The update area should be just the added piece from 5 to 5.5, and not the whole wall; it
  // measures 0.5 × 2.7 = 1.35.
  const KlgeoBox grown = Box(area.areas);
  EXPECT_NEAR(grown.xMin, kWallLength, 1e-6);
  EXPECT_NEAR(grown.xMax, kWallLength + 0.5, 1e-6);
  EXPECT_NEAR(Area(after.outline), kFixtureArea + 0.5 * kWallHeight, 1e-6);

  // The window moves by 0.7 but is 1.2 wide, so the old and new places overlap by 0.5. What
  // changed are two separate strips of 0.7 × 1.2, one newly open and one newly filled, 1.68 in
  // all.
  ChangeElem(window, [](SpHost::Element& e) { e.rec.opening().objLoc = 0.8; });  // 0.7 to the left
  recompute(changed, area);
  EXPECT_TRUE(changed) << "a moved window";
  ASSERT_EQ(area.areas.size(), 2u);
  EXPECT_NEAR(Area(area.areas), 2 * 0.7 * kWindowSize, 1e-6) << "the old place and the new one";

  recompute(changed, area);
  EXPECT_FALSE(changed) << "nothing more";
}

TEST_F(ModelGeoTest, ContinuousOnBridgesTheDoorOffCutsItBack) {
  const API_Guid wall = FixtureWall();
  const API_Guid layerGuid = LayerFrom({wall});
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), layerGuid);
              CFrameElem& layer = *element.layers.front();
              // The second argument says whether to apply the change. With false the call only
              // answers whether something would change, which the unchanged area on the next line
              // confirms.
              EXPECT_TRUE(element.SetContinuous(true, false)) << "would change";
              EXPECT_NEAR(Area(layer.ModelGeo().outline), kFixtureArea, 1e-7) << "not applied";
              EXPECT_TRUE(element.SetContinuous(true, true));
              EXPECT_EQ(layer.Data().settings.continuous, 1);
              EXPECT_NEAR(Area(layer.ModelGeo().outline), kFixtureArea + kDoorWidth * 0.0004, 1e-7);
              // The setting is on and the door already bridged, so a repeated call finds nothing
              // to do and returns false. Callers can thus use the result to tell whether the layer
              // needs an update.
              EXPECT_FALSE(layer.SetContinuous(true, true)) << "no gap left";
              EXPECT_TRUE(element.SetContinuous(false, true));
              EXPECT_EQ(layer.Data().settings.continuous, 0);
              EXPECT_NEAR(Area(layer.ModelGeo().outline), kFixtureArea, 1e-7);
              EXPECT_FALSE(layer.ModelGeo().outline.front().IsPointInside(kDoorAt, 0.0002, false));
            }),
            NoError)
      << LogText();
}

TEST_F(ModelGeoTest, SplitOutlinesAreReportedNotChanged) {
  const API_Guid low = Wall({10, 0}, {12, 0});
  const API_Guid high = Wall({13, 0}, {15, 0}, 0.5);
  // Rebuilding from sources that give two polygons fails the command.
  EXPECT_EQ(Command([&] {
              CFrameElemParent element;
              auto layer = std::make_unique<CFrameElem>(&element);
              layer->New(GetOpEnvX().Context(), "L-CORE", CFrameElemSettings());
              element.layers.push_back(std::move(layer));
              // The walls are 1 apart and share neither bottom nor top, so their outlines cannot
              // be joined. A layer needs a single polygon, and the rebuild therefore fails instead
              // of picking one.
              element.RebuildFromSources({low, high});
            }),
            APIERR_GENERAL);
  EXPECT_NE(LogText().find("Source element polygons are split or empty (2 pcs)"), std::string::npos) << LogText();

  ASSERT_EQ(Command([&](const CFrameCmdContext& ctx) {
              CFrameElem layer;
              layer.New(ctx, "L-CORE", CFrameElemSettings());  // a layer of the command, logging there
              CFrameElemGeo& geo = layer.ModelGeoForEdit();
              // The fresh layer has no outline yet, so asking for its first polygon must throw and
              // not return a reference to nothing.
              EXPECT_THROW(geo.GetFirstPolyX(), std::runtime_error);
              geo.SetRect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 1);
              // The first rectangle ends at x = 2 and this one starts at 3, so the outline has two
              // pieces; switching continuous on is refused and the reason logged.
              geo.outline.push_back(Rect(3, 0, 4, 1));
              EXPECT_FALSE(layer.SetContinuous(true, true));
              // Two blocks held by two narrow necks: cutting them back would split it.
              geo.outline.clear();
              CklgeoPoly p;
              // Blocks at x 0 to 1 and 2 to 3 are joined by material only between y 0.4 and 0.401.
              // It is thin enough to be taken for a strip, yet nothing else holds the blocks
              // together.
              for (auto [x, y] : std::vector<std::pair<double, double>>{
                       {0, 0}, {1, 0}, {1, 0.4}, {2, 0.4}, {2, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 0.401}, {1, 0.401},
                       {1, 1}, {0, 1}})
                p.AddPoint(x, y);
              ASSERT_TRUE(p.Finish());
              geo.outline.push_back(p);
              EXPECT_FALSE(layer.SetContinuous(false, true));
              // A refused change must leave the outline exactly as it was, so the area is compared
              // with that of the untouched copy p.
              EXPECT_NEAR(Area(geo.outline), Area(CklgeoPolyList{std::vector<CklgeoPoly>{p}}), 1e-12);
            }),
            NoError);
  EXPECT_NE(LogText().find("Split source polygon unsupported"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("Cannot reset continuous - resulting polygon would split into"), std::string::npos)
      << LogText();
}

TEST_F(ModelGeoTest, TiltThereAndBackAndOrientToDirection) {
  CFrameElemGeo geo;
  geo.SetRect({1, 2, 0}, {1, 0, 0}, {0, 1, 0}, 5, 2.7);
  const CFrameElemGeo original = geo;
  // The rectangle stands upright, so its tilt starts at π/2, about 1.571. It turns about the x
  // axis through the origin, which is why the origin stays put at 1.0, at 2.0 and on the way back.
  SetGeoTiltAngle(geo, 1.0);
  EXPECT_NEAR(geo.TiltAngle(), 1.0, kEps);
  EXPECT_NEAR(geo.yAxis.Dot(geo.xAxis), 0, kEps);
  SetGeoTiltAngle(geo, 2.0);
  EXPECT_NEAR(geo.TiltAngle(), 2.0, kEps) << "past upright";
  SetGeoTiltAngle(geo, original.TiltAngle());
  ExpectVec(geo.yAxis, original.yAxis.x, original.yAxis.y, original.yAxis.z, "back");
  ExpectVec(geo.normal, original.normal.x, original.normal.y, original.normal.z, "back");
  ExpectVec(geo.origin, original.origin.x, original.origin.y, original.origin.z, "the origin stays");

  // Upright x: the same rectangle in the model, now 2.7 along x and 5 across.
  CFrameElemGeo turned = original;
  // The new y is (0, 0, 1) × (0, 1, 0) = (-1, 0, 0). For the bounds to start at 0, the origin must
  // move to the old lower right corner, (6, 2, 0).
  turned.OrientToDirection({0, 0, 1});
  ExpectVec(turned.xAxis, 0, 0, 1, "x follows the direction");
  EXPECT_NEAR(turned.yAxis.Dot(turned.xAxis.Cross(turned.normal)), 1, kEps) << "y = x × normal still";
  const KlgeoBox box = turned.Bounds();
  EXPECT_NEAR(box.xMin, 0, kEps);
  EXPECT_NEAR(box.yMin, 0, kEps);
  EXPECT_NEAR(box.xMax, 2.7, kEps);
  EXPECT_NEAR(box.yMax, 5, kEps);
  // Opposite corners of the turned rectangle are compared with all four old ones. From the origin
  // (6, 2, 0), the point (2.7, 5) leads to (1, 2, 2.7), which is the old upper left corner.
  for (auto [x, y] : {std::pair<double, double>{0, 0}, {2.7, 5}}) {
    const Vec3D p = turned.ToModel(x, y);
    bool corner = false;
    for (auto [u, v] : {std::pair<double, double>{0, 0}, {5, 0}, {0, 2.7}, {5, 2.7}}) {
      const Vec3D q = original.ToModel(u, v);
      corner = corner || (p - q).Length() < 1e-6;
    }
    EXPECT_TRUE(corner) << "a corner stays where it was";
  }
  // A direction along the normal gives none: the geometry only normalised.
  CFrameElemGeo same = original;
  // The normal has no component in the plane, so there is no direction to turn x to; normalising
  // such a zero vector would give no usable axis.
  same.OrientToDirection(original.normal);
  ExpectVec(same.xAxis, 1, 0, 0, "no direction in the plane");
}

TEST_F(ModelGeoTest, RebuildingANewElementIsAllOrNothingUnderEveryFault) {
  const API_Guid wall = FixtureWall();
  // The layer is built inside the lambda, so a run takes over no half-built element from a failed
  // one. Only the wall is made beforehand and shared by the runs.
  const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] {
    return Command([&] {
      CFrameElemParent element;
      auto layer = std::make_unique<CFrameElem>(&element);
      layer->New(GetOpEnvX().Context(), "L-CORE", CFrameElemSettings());
      element.layers.push_back(std::move(layer));
      element.RebuildFromSources({wall});
      element.Save();
    });
  });
  // At least one injected fault must really have made the command fail; with none, the sweep would
  // pass without having tested a thing.
  EXPECT_GT(r.failures, 0u);
}

TEST_F(ModelGeoTest, TheHostRefusesAWallSlantedFlatOrBeyond) {
  // π is the limit itself, -0.5 and 4.0 lie beyond either end, and NaN needs its own case because
  // ordinary comparisons with it are false and a plain range test could let it through.
  for (double slant : {GS::Pi, -0.5, 4.0, std::nan("")}) {
    SpHost::Element w = SpHost::MakeWall({0, 0}, {5, 0}, kWallThickness, kWallHeight, 0);
    w.rec.wall().slantAngle = slant;
    // Created through Host() and not Test(), because the error code is what counts here. The
    // upright wall below differs just in its angle, which shows that the angle is the reason for
    // the refusal.
    EXPECT_EQ(Host().Create(w), APIERR_BADPARS) << slant;
  }
  SpHost::Element upright = SpHost::MakeWall({0, 0}, {5, 0}, kWallThickness, kWallHeight, 0);
  upright.rec.wall().slantAngle = kHalfPi;
  EXPECT_EQ(Host().Create(upright), NoError);
}

// --- outline operations ---------------------------------------------------------------

TEST(ElemOutlineOps, BridgeAndJoinAlongTheBox) {
  // A notch through the bottom from 2 to 3.
  CklgeoPoly u;
  for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 0}, {5, 0}, {5, 2}, {0, 2}})
    u.AddPoint(x, y);
  ASSERT_TRUE(u.Finish());
  CklgeoPoly bridged = u;
  // The strip starts at level 0 and the sign of its height gives the direction: upwards here,
  // downwards with -4e-4 from the top at 2. The result tells whether there was a gap to bridge, so
  // an unbroken edge returns false.
  EXPECT_TRUE(AddLevelStrip(bridged, 0, 4e-4));
  EXPECT_TRUE(bridged.IsPointInside(2.5, 2e-4, false));
  EXPECT_FALSE(AddLevelStrip(bridged, 2, -4e-4)) << "the top is one run";
  CklgeoPoly rect = Rect(0, 0, 5, 2);
  EXPECT_FALSE(AddLevelStrip(rect, 0, 4e-4));

  // Two pieces on one bottom line join by a strip outside the box; apart at the
  // bottom and the top they stay apart.
  CklgeoPolyList pair{std::vector<CklgeoPoly>{Rect(0, 0, 1, 1), Rect(2, 0, 3, 1)}};
  JoinAlongBox(pair, false);
  ASSERT_EQ(pair.size(), 1u);
  EXPECT_NEAR(Area(pair), 2 + 2 * 3 * 0.001, 1e-9);
  EXPECT_NEAR(Box(pair).yMin, -0.001, 1e-9);
  CklgeoPolyList inwards{std::vector<CklgeoPoly>{Rect(0, 0, 1, 1), Rect(2, 0, 3, 1)}};
  // With true the joining strip stays within the box, so the lower edge remains at 0 instead of
  // moving to -0.001.
  JoinAlongBox(inwards, true);
  ASSERT_EQ(inwards.size(), 1u);
  EXPECT_NEAR(Box(inwards).yMin, 0, 1e-9);
  // The bottoms are at 0 and 0.5 and the tops at 1 and 1.5, so no box edge touches both pieces and
  // a strip along it could not connect them.
  CklgeoPolyList apart{std::vector<CklgeoPoly>{Rect(0, 0, 1, 1), Rect(2, 0.5, 3, 1.5)}};
  JoinAlongBox(apart, false);
  EXPECT_EQ(apart.size(), 2u);
}

}  // namespace
