// The stand-in's 3D model read through the table: every body closed and turned
// outwards, volumes by the divergence theorem, placement through the body matrix.
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SpHost/PlanLook.hpp"
#include "SpSvg/ModelPlan.hpp"
#include "SpSystem/Folders.hpp"
#include "SpTest/TestHost.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The stand-in's height of objects whose part has no "ZZYZX".
constexpr double kObjectHeight = 1.0;

// Serves for points and for directions alike; whether the translation applies is decided where a
// value is placed. The zero defaults matter, as the outline's normal is summed up from a default
// V3.
struct V3 {
  double x = 0, y = 0, z = 0;
};
// Right-handed: x cross y gives z. The volume and orientation checks rest on this, so a contour
// running counter-clockwise seen from outside counts as positive.
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// One read through the component table. The kind, index and owning body go into the header of a
// zeroed record, and the result code goes to the caller's err, so one err variable can serve many
// reads. Reads of a body itself pass 0 as the body.
Host3DComponent Ask(Int32 type, Int32 index, Int32 body, GSErrCode& err) {
  Host3DComponent c{};
  c.header.typeID = type;
  c.header.index = index;
  c.header.bodyIndex = body;
  err = Host3DGetComponent(&c);
  return c;
}

// One body as read through the table, vertices and normals in model coordinates.
struct ReadBody {
  std::vector<V3> verts;                               // 1-based in the records: verts[i - 1]
  std::vector<std::vector<std::vector<int>>> faces;    // per face: loops of vertex indices (0-based)
  std::vector<V3> normals;                             // per face, model coordinates
  API_Guid elem{};
  // Starts true and is cleared by the first matrix entry that differs from the identity. The
  // solids test uses it to tell bodies that come in a frame of their own.
  bool identity = true;
  std::vector<std::string> faults;                     // closedness or orientation faults found
};

// Reads the body record first for its matrix and counts, then vertices, edges and polygons in that
// order, since polygons refer to edges and edges to vertices. Geometric faults are collected in
// the result instead of failing here, so the caller can report them under the name of its case.
// The body record's own failure returns an empty body.
ReadBody ReadOne(Int32 bodyIndex) {
  ReadBody out;
  GSErrCode err = NoError;
  const Host3DComponent b = Ask(Host3DKind::Body, bodyIndex, 0, err);
  EXPECT_EQ(err, NoError);
  if (err != NoError) return out;
  const auto& m = b.body.tranmat;
  out.elem = b.body.elemGuid;
  // The comparison is exact on purpose: a matrix that is off by a rounding error counts as a frame
  // of its own.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k)
      if (m[r][k] != (r == k ? 1.0 : 0.0)) out.identity = false;
  // Applies the 3 by 4 matrix, whose fourth column is the translation. With vector set, w is 0 and
  // the translation drops out, so a normal is turned with the body but not shifted by its
  // position.
  auto place = [&](double x, double y, double z, bool vector) {
    const double w = vector ? 0.0 : 1.0;
    return V3{m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3] * w, m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3] * w,
              m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3] * w};
  };
  // Table indices start at 1 and include the count itself; pushing in this order puts vertex v at
  // verts[v - 1].
  for (Int32 v = 1; v <= b.body.nVert; ++v) {
    const Host3DComponent c = Ask(Host3DKind::Vertex, v, bodyIndex, err);
    EXPECT_EQ(err, NoError);
    out.verts.push_back(place(c.vert.x, c.vert.y, c.vert.z, false));
  }
  std::vector<Host3DEdge> edges;
  for (Int32 e = 1; e <= b.body.nEdge; ++e) edges.push_back(Ask(Host3DKind::Edge, e, bodyIndex, err).edge);
  // Keys are the table's 1-based edge numbers, and faces are 1-based too. The direction is 1 where
  // a face runs the edge from vert1 to vert2 and -1 where it runs it backwards.
  std::map<int, std::vector<std::pair<int, int>>> uses;  // edge -> (face, direction)
  for (Int32 f = 1; f <= b.body.nPgon; ++f) {
    const Host3DPolygon p = Ask(Host3DKind::Polygon, f, bodyIndex, err).pgon;
    // The sign of ivect is not part of the index: a negative value means the stored vector is to
    // be reversed, which lets two opposite faces share one vector. With ivect = -3, vector 3 is
    // read and negated.
    const Host3DVector n = Ask(Host3DKind::Vector, std::abs(p.ivect), bodyIndex, err).vect;
    V3 normal = place(n.x, n.y, n.z, true);
    if (p.ivect < 0) normal = {-normal.x, -normal.y, -normal.z};
    out.normals.push_back(normal);
    // The first loop is the outline and exists from the start; later ones are the face's holes.
    // Code further down may therefore take loops[0] without a check.
    std::vector<std::vector<int>> loops(1);
    std::vector<std::pair<int, int>> steps;  // current loop's directed edges
    // Checks that the end of each directed edge is the start of the next, wrapping from the last
    // to the first: (0,1), (1,2), (2,3), (3,0) passes. It then empties the steps for the next
    // contour; with no steps there is nothing to compare.
    auto closeLoop = [&] {
      for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].second != steps[(i + 1) % steps.size()].first) out.faults.push_back("open loop");
      steps.clear();
    };
    for (Int32 k = p.fpedg; k <= p.lpedg; ++k) {
      const Int32 pe = Ask(Host3DKind::PolyEdge, k, bodyIndex, err).pedg.pedg;
      // A zero ends one contour and begins the next. The contour is checked before the new loop
      // opens; the last one has no zero after it and is closed once the range has been run
      // through.
      if (pe == 0) {
        closeLoop();
        loops.emplace_back();
        continue;
      }
      const Host3DEdge& e = edges.at(size_t(std::abs(pe) - 1));
      // The sign says which way the face runs the edge. For pe = -5 and an edge 5 from vertex 3 to
      // vertex 8, the step goes from 8 to 3, stored 0-based as a = 7 and c = 2.
      const int a = (pe > 0 ? e.vert1 : e.vert2) - 1, c = (pe > 0 ? e.vert2 : e.vert1) - 1;
      loops.back().push_back(a);
      steps.push_back({a, c});
      uses[std::abs(pe)].push_back({f, pe > 0 ? 1 : -1});
    }
    closeLoop();
    out.faces.push_back(loops);
    // Outward and counter-clockwise: the outline's own normal agrees with the face's.
    V3 newell;
    // Only the outline is tested for its sense here. A hole that ran the wrong way would show up
    // in the edge check, because its edges would be run twice in the same direction.
    const std::vector<int>& o = loops[0];
    // Newell's sum gives a vector along the contour's normal, twice the area long, also for
    // contours that are not convex. A counter-clockwise unit square in the plane z = 0 yields (0,
    // 0, 2); run the other way it yields (0, 0, -2).
    for (size_t i = 0; i < o.size(); ++i) {
      const V3& a = out.verts[size_t(o[i])];
      const V3& c = out.verts[size_t(o[(i + 1) % o.size()])];
      newell.x += (a.y - c.y) * (a.z + c.z);
      newell.y += (a.z - c.z) * (a.x + c.x);
      newell.z += (a.x - c.x) * (a.y + c.y);
    }
    // Zero counts as a fault as well, so a face with no area or with a zero normal is reported
    // along with one that is turned inwards.
    if (Dot(newell, normal) <= 0) out.faults.push_back("face " + std::to_string(f) + " runs clockwise");
  }
  // In a closed surface with a consistent sense, two faces meet at an edge and run it in opposite
  // directions. One use means a gap, two uses the same way mean a face is turned over. An edge no
  // face names gets an empty entry from the map and is reported too.
  for (size_t e = 1; e <= edges.size(); ++e) {
    const auto& u = uses[int(e)];
    if (u.size() != 2 || u[0].second == u[1].second) {
      out.faults.push_back("edge " + std::to_string(e) + " not run once each way by two faces");
      continue;
    }
    const Host3DEdge& r = edges[e - 1];
    // The edge record must name its faces by direction: pgon1 is the face that runs it from vert1
    // to vert2, pgon2 the one that runs it back. Both uses are known to exist at this point, as
    // other edges have been skipped.
    const int fwd = u[0].second > 0 ? u[0].first : u[1].first, back = u[0].second > 0 ? u[1].first : u[0].first;
    if (r.pgon1 != fwd || r.pgon2 != back) out.faults.push_back("edge " + std::to_string(e) + " names other faces");
  }
  return out;
}

// Volume by the divergence theorem: cones from the origin over every loop.
double Volume(const ReadBody& b) {
  // The sum is signed, so it means a volume only for a closed, outward body; then it does not
  // depend on where the origin lies. A body turned inside out would give the negative volume.
  double v = 0;
  for (const auto& face : b.faces)
    for (const auto& loop : face) {
      // Hole contours need no case of their own: they run against the outline, so their triangles
      // subtract what the outline's fan covers too much.
      if (loop.empty()) continue;
      const V3& c = b.verts[size_t(loop[0])];
      // Fans the loop into triangles from its first vertex. Overlaps in a loop that is not convex
      // cancel by sign, and a loop of fewer than three vertices adds nothing.
      for (size_t i = 1; i + 1 < loop.size(); ++i)
        v += Dot(c, Cross(b.verts[size_t(loop[i])], b.verts[size_t(loop[i + 1])]));
    }
  // Each triple product is six times the volume of the cone from the origin. For a unit cube with
  // a corner at the origin, the three far faces give two triangles of 1 each, together 6, and so a
  // volume of 1.
  return v / 6;
}

API_Box3D Bounds(const ReadBody& b) {
  // The box starts inside out, so the first vertex sets both limits. A body without vertices keeps
  // these extremes and fails a comparison with a real box.
  API_Box3D box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (const V3& p : b.verts) {
    box.xMin = std::min(box.xMin, p.x), box.yMin = std::min(box.yMin, p.y), box.zMin = std::min(box.zMin, p.z);
    box.xMax = std::max(box.xMax, p.x), box.yMax = std::max(box.yMax, p.y), box.zMax = std::max(box.zMax, p.z);
  }
  return box;
}

// The tolerance is an absolute 1e-9 on each side of the box, enough for rounding in the placement
// but not for a misplaced vertex.
void ExpectBox(const API_Box3D& b, const API_Box3D& want, const char* name) {
  EXPECT_NEAR(b.xMin, want.xMin, 1e-9) << name;
  EXPECT_NEAR(b.yMin, want.yMin, 1e-9) << name;
  EXPECT_NEAR(b.zMin, want.zMin, 1e-9) << name;
  EXPECT_NEAR(b.xMax, want.xMax, 1e-9) << name;
  EXPECT_NEAR(b.yMax, want.yMax, 1e-9) << name;
  EXPECT_NEAR(b.zMax, want.zMax, 1e-9) << name;
}

// The helpers build on one another: Part supplies the library index that objects and openings
// need, Bodies turns an element into its bodies read through the table, and Solid adds the checks
// that hold for an element with a single body.
struct Model3DTest : SpTest::HostFixture {
  // Generates a new GUID on each call, so parts with the same name and parameters remain separate
  // entries. The returned index is what objects and openings take as their library part.
  Int32 Part(Int32 libType, std::vector<SpHost::Param> params = {}) {
    return Test().AddLibPart(SpHost::MakeLibPart(libType, u"Part", GS::Guid::Generate(), 1, 1, std::move(params)));
  }
  std::vector<ReadBody> Bodies(const API_Guid& g) {
    HostElem3DInfo info{};
    EXPECT_EQ(HostElementGet3DInfo(&g, &info), NoError);
    std::vector<ReadBody> out;
    // The range includes both ends. An element without a body answers with lbody one below fbody,
    // as a line does with (1, 0), and the loop then yields an empty list.
    for (Int32 b = info.fbody; b <= info.lbody; ++b) out.push_back(ReadOne(b));
    return out;
  }
  // The element's single body, checked closed and outward.
  ReadBody Solid(const API_Guid& g, const char* name) {
    std::vector<ReadBody> bodies = Bodies(g);
    EXPECT_EQ(bodies.size(), 1u) << name;
    // Hands back an empty body, so the caller's volume check fails with 0 and the test goes on
    // instead of indexing an empty vector.
    if (bodies.empty()) return {};
    // The streamed text is evaluated only when the expectation fails, which is when faults has an
    // entry, so front() is not called on an empty vector.
    EXPECT_TRUE(bodies[0].faults.empty()) << name << ": " << bodies[0].faults.front();
    EXPECT_EQ(bodies[0].elem, g) << name;
    return bodies[0];
  }
};

TEST_F(Model3DTest, SolidsAreClosedWithTheirVolumesAndPlaces) {
  SpHost::Element flipped = SpHost::MakeWall({0, 0}, {0, 4}, 0.25, 3);
  // The wall runs north. Flipped, its body stands on the right of the reference line, and the
  // offset moves it 0.05 further, so x goes from 0.05 to 0.30.
  flipped.rec.wall().flipped = 1;
  flipped.rec.wall().offset = 0.05;
  SpHost::Element raised = SpHost::MakeWall({1, 1}, {4, 5}, 0.3, 2.5);  // 5 m long, diagonal
  raised.rec.wall().bottomOffset = 0.5;
  SpHost::Element turned = SpHost::MakeColumn({2, 3}, 0.4, 0.2, 3);
  // A quarter turn swaps the sides: 0.4 now lies along y and 0.2 along x, giving x 1.9 .. 2.1 and
  // y 2.8 .. 3.2 around the centre (2, 3).
  turned.rec.column().axisRotationAngle = kPi / 2;
  SpHost::Element round = SpHost::MakeColumn({0, 0}, 0.4, 0.4, 2);
  // Roundness is set on the segment in the memo, not on the column record.
  round.memo().columnSegments[0].seg.circleBased = 1;
  // A round column is a prism over 24 chords, so the wanted area is that of the 24-gon of radius
  // 0.2, about 0.12423, and not the circle's 0.12566. The difference is far above the tolerance of
  // 1e-9.
  const double polygonArea = 24 * 0.5 * 0.2 * 0.2 * std::sin(2 * kPi / 24);
  SpHost::Element lamp = SpHost::MakeObject(Part(HostLibType::Lamp, {SpHost::NumberParam("ZZYZX", HostParType::Length, 1.0)}), {1, 1}, 0, 0.5, 0.5, 0, HostElemType::Lamp);
  // Lifts the lamp off the floor: with its height of 1 it stands at z 2 .. 3.
  lamp.rec.object().level = 2;

  struct Case {
    // The boxes pin down where a body hangs from its reference. A beam's level is its top, so
    // level 3 and height 0.4 give z 2.6 .. 3; a slab's is its top as well, so 0.2 and thickness
    // 0.25 give -0.05 .. 0.2. The object turned a quarter has its length of 2 along y and its
    // width running back from x = 1 to 0.
    const char* name;
    SpHost::Element e;
    double volume;
    API_Box3D box;  // empty (all zero): not checked
    bool placed;    // a frame of its own: the matrix is not the identity
  } cases[] = {
      {"wall", SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7), 5 * 0.3 * 2.7, {0, 0, 0, 5, 0.3, 2.7}, true},
      {"flipped wall with offset", flipped, 4 * 0.25 * 3, {0.05, 0, 0, 0.3, 4, 3}, true},
      {"diagonal raised wall", raised, 5 * 0.3 * 2.5, {}, true},
      {"turned column", turned, 0.4 * 0.2 * 3, {1.9, 2.8, 0, 2.1, 3.2, 3}, true},
      {"round column", round, polygonArea * 2, {-0.2, -0.2, 0, 0.2, 0.2, 2}, false},
      {"beam", SpHost::MakeBeam({0, 0}, {0, 6}, 0.2, 0.4, 3), 6 * 0.2 * 0.4, {-0.1, 0, 2.6, 0.1, 6, 3}, true},
      {"object turned a quarter", SpHost::MakeObject(Part(HostLibType::Object), {1, 1}, kPi / 2, 2, 1),
       2 * 1 * kObjectHeight, {0, 1, 0, 1, 3, kObjectHeight}, true},
      {"lamp with ZZYZX of its part", lamp, 0.25 * 1.0, {1, 1, 2, 1.5, 1.5, 3}, true},
      {"slab", SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.2, 0.25), 12 * 0.25, {0, 0, -0.05, 4, 3, 0.2}, false},
  };
  for (Case& c : cases) {
    const API_Guid g = Test().Create(c.e);
    const ReadBody b = Solid(g, c.name);
    EXPECT_NEAR(Volume(b), c.volume, 1e-9) << c.name;
    // xMax alone tells a wanted box from an empty one, so a case that gives a box needs an xMax
    // other than 0.
    if (c.box.xMax != 0) {
      ExpectBox(Bounds(b), c.box, c.name);
    }
    // A case with placed false makes no claim about the matrix; the flag asks for a frame but does
    // not forbid one.
    if (c.placed) {
      EXPECT_FALSE(b.identity) << c.name << ": callers must apply the body matrix";
    }
  }
}

TEST_F(Model3DTest, CurvedWallIsAPrismOverChords) {
  // A quarter arc over a 5 m chord, the wall on its inner side.
  SpHost::Element e = SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7);
  e.rec.wall().angle = kPi / 2;
  // Radius from chord and angle: half the chord over the sine of half the angle, 2.5 / sin 45°,
  // about 3.536.
  const double r = 2.5 / std::sin(kPi / 4);
  // The exact ring sector, angle / 2 times the difference of the squared radii, times the height:
  // about 4.308. The body is built over chords and comes out slightly different, hence the
  // tolerance of one percent below.
  const double exact = kPi / 4 * (r * r - (r - 0.3) * (r - 0.3)) * 2.7;
  const ReadBody b = Solid(Test().Create(e), "curved wall");
  EXPECT_NEAR(Volume(b), exact, exact * 0.01);
  // The arc's height over its chord is r (1 - cos 45°), about 1.036, so a limit of -1.0 leaves the
  // chords a little room while still ruling out a wall that bulges to the other side.
  EXPECT_LT(Bounds(b).yMin, -1.0) << "the arc bulges to the right of its chord";
}

TEST_F(Model3DTest, OpeningsAreHolesWithRevealsThroughTheWall) {
  const Int32 window = Part(HostLibType::Window), door = Part(HostLibType::Door);
  struct Opening {
    Int32 type;
    // The location is the opening's middle along the wall: a window at 4.8 of width 1 spans 4.3 ..
    // 5.3, of which 0.7 lies within a wall of 5 m.
    double loc, width, height, sill;
  };
  struct Case {
    const char* name;
    std::vector<Opening> openings;
    // Given as the area on the wall's face; the check below multiplies it by the thickness of 0.3.
    double cut;        // volume the openings take out
    // An opening that reaches the wall's edge is a notch in the outline and not a hole, so the
    // door on the floor and the window past the end count 0. The two windows sharing a jamb touch
    // along x = 2 and merge into one contour.
    size_t holes;      // extra contours of the wall's front face
  } cases[] = {
      {"window", {{HostElemType::Window, 2, 1, 1.2, 0.9}}, 1 * 1.2, 1},
      {"door on the floor", {{HostElemType::Door, 1, 0.9, 2.1, 0}}, 0.9 * 2.1, 0},
      {"window and door side by side", {{HostElemType::Window, 3, 1, 1, 1}, {HostElemType::Door, 1, 1, 2, 0}},
       1 + 2, 1},
      {"two windows sharing a jamb", {{HostElemType::Window, 1.5, 1, 1, 1}, {HostElemType::Window, 2.5, 1, 0.5, 1.2}},
       1 + 0.5, 1},
      {"window past the wall's end", {{HostElemType::Window, 4.8, 1, 1, 1}}, 0.7 * 1, 0},
  };
  for (const Case& c : cases) {
    const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
    // The wall must exist first, since an opening names its wall by GUID.
    for (const Opening& o : c.openings)
      Test().Create(SpHost::MakeOpening(o.type, wall, o.type == HostElemType::Door ? door : window, o.loc, o.width,
                                        o.height, o.sill));
    const ReadBody b = Solid(wall, c.name);
    // For the single window this is 0.3 · (13.5 - 1.2) = 3.69. It fails if the body has the hole
    // in its faces but not the reveals, since Solid also wants the surface closed.
    EXPECT_NEAR(Volume(b), 0.3 * (5 * 2.7 - c.cut), 1e-9) << c.name;
    size_t most = 0;
    // Takes the face with the most extra contours. The subtraction cannot wrap around, because a
    // face as read has at least its outline.
    for (const auto& face : b.faces) most = std::max(most, face.size() - 1);
    EXPECT_EQ(most, c.holes) << c.name;
  }
}

// A door shows its leaf shut in the gap, across the wall's middle; a window its
// frame and glass there. Both follow their wall when it moves; the window's box
// stays its gap through the wall.
TEST_F(Model3DTest, ADoorsLeafAndAWindowsFrameStandInTheirGapsAndFollowTheirWall) {
  const Int32 door = Part(HostLibType::Door), window = Part(HostLibType::Window);
  const API_Guid wall = Test().Create(SpHost::MakeWall({1, 0}, {1, 5}, 0.3, 2.7));
  const API_Guid d = Test().Create(SpHost::MakeOpening(HostElemType::Door, wall, door, 2, 0.9, 2.1, 0));
  const API_Guid w = Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, window, 4, 1, 1.2, 0.9));
  // The wall runs north, its body to the west (x 0.7 .. 1): the leaf at x 0.85 ± 0.02.
  const ReadBody leaf = Solid(d, "door");
  // The leaf fills the gap's 0.9 by 2.1 and is 40 mm thick, which is the ± 0.02 around the wall's
  // middle.
  EXPECT_NEAR(Volume(leaf), 0.9 * 2.1 * 0.04, 1e-9);
  ExpectBox(Bounds(leaf), {0.83, 1.55, 0, 0.87, 2.45, 2.1}, "door");
  // The window's frame, 50 mm wide and 70 mm deep, around a pane 24 mm thick that
  // reaches 10 mm into it.
  const ReadBody glazed = Solid(w, "window");
  // The frame is the gap less its inner light of 0.9 by 1.1, times the depth. The pane is that
  // light grown by 10 mm on each side, 0.92 by 1.12. The rim held in the frame counts in both
  // terms.
  const double frame = (1 * 1.2 - 0.9 * 1.1) * 0.07, glass = 0.92 * 1.12 * 0.024;
  EXPECT_NEAR(Volume(glazed), frame + glass, 1e-9);
  ExpectBox(Bounds(glazed), {0.815, 3.5, 0.9, 0.885, 4.5, 2.1}, "window");
  HostElem3DInfo info{};
  ASSERT_EQ(HostElementGet3DInfo(&w, &info), NoError);
  // The element's own box differs from that of its body: it spans the wall's full thickness, x 0.7
  // .. 1, while the frame reaches only from 0.815 to 0.885.
  ExpectBox(info.bounds, {0.7, 3.5, 0.9, 1, 4.5, 2.1}, "the window's box");

  // Works on a copy of the stored record; nothing in the model changes until the copy is handed
  // over together with its mask.
  HostElementRecord rec = Host().Db().Find(wall)->rec;
  rec.wall.begC.x = rec.wall.endC.x = 3;
  HostElementMask mask{};
  // A field is marked by the byte at its offset in the wall's part. Both ends are marked, so the
  // wall shifts by 2 as a whole and does not turn.
  mask.bytes[offsetof(HostWallPart, begC)] = 255;
  mask.bytes[offsetof(HostWallPart, endC)] = 255;
  ASSERT_EQ(HostElementChange(&rec, &mask, nullptr, 0, false), NoError);
  // The openings were not touched. The leaf's x range goes from 0.83 .. 0.87 to 2.83 .. 2.87
  // purely because the wall moved.
  ExpectBox(Bounds(Solid(d, "door after the move")), {2.83, 1.55, 0, 2.87, 2.45, 2.1}, "door after the move");
}

TEST_F(Model3DTest, OpeningsGrowByTheirOversizesNeverBelowTheWall) {
  using SpHost::NumberParam;
  // Builds the four oversize parameters under the given names, in the order left, right, upper,
  // lower. Both sides take the same value, so a side of 0.05 widens the opening by 0.1.
  auto set = [](const char* l, const char* r, const char* u, const char* d, double side, double up, double down) {
    return std::vector<SpHost::Param>{NumberParam(l, HostParType::Length, side), NumberParam(r, HostParType::Length, side),
                                      NumberParam(u, HostParType::Length, up), NumberParam(d, HostParType::Length, down)};
  };
  // Takes the list by value, so the same base list can be extended once with the switch on and
  // once with it off.
  auto with = [](std::vector<SpHost::Param> p, const char* name, double v) {
    p.push_back(NumberParam(name, HostParType::Integer, v));
    return p;
  };
  // Three naming schemes with equal values, so each must give the same hole: 1 + 2 · 0.05 wide and
  // 1.2 + 0.1 + 0.2 high, 1.1 by 1.5. The third one counts only while its switch parameter is on.
  const auto gs = set("gs_left_oversize", "gs_right_oversize", "gs_upper_oversize", "gs_lower_oversize", 0.05, 0.1, 0.2);
  const auto ac = set("ac_left_oversize", "ac_right_oversize", "ac_upper_oversize", "ac_lower_oversize", 0.05, 0.1, 0.2);
  const auto xl = set("xl", "xr", "yu", "yl", 0.05, 0.1, 0.2);
  struct Case {
    const char* name;
    std::vector<SpHost::Param> params;
    // Decides whether the lower oversize fits: from 0.9 the hole can go down the full 0.2, but
    // from 0.1 only 0.1 is left above the wall's bottom, so the height is 1.4 instead of 1.5.
    double sill;
    double cut;  // the hole's area
  } cases[] = {
      {"none", {}, 0.9, 1 * 1.2},
      {"gs set", gs, 0.9, 1.1 * 1.5},
      {"ac set", ac, 0.9, 1.1 * 1.5},
      {"xl set with ovr on", with(xl, "ovr", 1), 0.9, 1.1 * 1.5},
      {"xl set with ovr off", with(xl, "ovr", 0), 0.9, 1 * 1.2},
      {"down to the wall's bottom only", gs, 0.1, 1.1 * (1.2 + 0.1 + 0.1)},
  };
  for (const Case& c : cases) {
    // The oversizes belong to the library part, so each case gets a part of its own and places the
    // same window with it.
    const Int32 part = Part(HostLibType::Window, c.params);
    const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
    Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, part, 2, 1, 1.2, c.sill));
    EXPECT_NEAR(Volume(Solid(wall, c.name)), 0.3 * (5 * 2.7 - c.cut), 1e-9) << c.name;
  }
}

TEST_F(Model3DTest, ASlantedWallLeansItsWholeBody) {
  // An angle in radians measured from the horizontal, so π / 2 would be an upright wall and 1.3
  // leans by about 15.5°.
  const double s = 1.3;
  for (bool flipped : {false, true}) {
    SpHost::Element w = SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7);
    w.rec.wall().slantAngle = s;
    w.rec.wall().flipped = flipped ? 1 : 0;
    const API_Guid wall = Test().Create(w);
    const ReadBody b = Solid(wall, flipped ? "flipped" : "slanted");
    EXPECT_NEAR(Volume(b), 0.3 * 5 * 2.7, 1e-9) << "a shear keeps the volume";
    // The top lies 2.7 · cot(s) to the wall's left (right when flipped).
    double topMin = 1e9, topMax = -1e9;
    // Picks the vertices of the top by their height, as read through the body matrix; the bottom
    // ones stay out of the range.
    for (const V3& v : b.verts)
      if (std::fabs(v.z - 2.7) < 1e-9) {
        topMin = std::min(topMin, v.y);
        topMax = std::max(topMax, v.y);
      }
    // About 0.75 for a height of 2.7. Not flipped, the top spans y 0.75 .. 1.05; flipped, the body
    // lies at -0.3 .. 0 and leans away to -1.05 .. -0.75.
    const double lean = 2.7 * std::cos(s) / std::sin(s);
    EXPECT_NEAR(topMin, flipped ? -0.3 - lean : lean, 1e-9);
    EXPECT_NEAR(topMax, flipped ? -lean : 0.3 + lean, 1e-9);
  }
}

TEST_F(Model3DTest, SlabsWithHolesAndArcsAndRoofPlates) {
  SpHost::Element holed = SpHost::MakeSlab({}, 0, 0.2);
  // The outline is set through the memo because it has two contours. The second runs clockwise,
  // against the first, and takes 2 of the 24 square metres away.
  holed.memo().poly =
      SpHost::Polygon::FromContours({{{0, 0}, {6, 0}, {6, 4}, {0, 4}}, {{1, 1}, {1, 2}, {3, 2}, {3, 1}}});
  const ReadBody slab = Solid(Test().Create(holed), "slab with hole");
  EXPECT_NEAR(Volume(slab), (24 - 2) * 0.2, 1e-9);

  // A half disc: the arc becomes chords that stay inside it but close to it.
  SpHost::Element half = SpHost::MakeSlab({{-1, 0}, {1, 0}}, 0, 0.1);
  // An arc names its first and last point, counted from 1, and its angle. The outline has two
  // points; the half circle goes from point 2 to 3, which is the first point again, closing the
  // shape.
  half.memo().poly.parcs.push_back({1, 2, 0});
  half.memo().poly.parcs.push_back({2, 3, kPi});
  const double v = Volume(Solid(Test().Create(half), "slab with an arc"));
  // The half disc would hold about 0.1571. Chords inside the arc can only lose volume, so the
  // result has to lie strictly below that, but within two percent of it.
  EXPECT_LT(v, kPi / 2 * 0.1);
  EXPECT_GT(v, kPi / 2 * 0.1 * 0.98);

  // A plate over 4 x 3 rising from its lower long side at 30°: its vertical
  // thickness is t / cos 30°, so its volume is the plan area times that.
  const double slope = kPi / 6;
  const API_Guid roof = Test().Create(
      SpHost::MakeRoof({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {0, 0}, {4, 0}, 2.5, slope, 0.2));
  const ReadBody plate = Solid(roof, "single-plane roof");
  // 12 · 0.2 / cos 30° is about 2.771.
  EXPECT_NEAR(Volume(plate), 12 * 0.2 / std::cos(slope), 1e-9);
  const API_Box3D box = Bounds(plate);
  EXPECT_NEAR(box.zMin, 2.5, 1e-9);
  // The pivot line's level is the plate's underside, so the top is 2.5, plus the rise of 3 · tan
  // 30°, plus the vertical thickness: about 4.463.
  EXPECT_NEAR(box.zMax, 2.5 + 3 * std::tan(slope) + 0.2 / std::cos(slope), 1e-9);
  bool sloped = false;
  // The upper face's normal has z = +cos of the slope. The underside's has the opposite sign, so
  // it cannot satisfy this check.
  for (const V3& n : plate.normals) sloped = sloped || std::fabs(n.z - std::cos(slope)) < 1e-9;
  EXPECT_TRUE(sloped) << "the top faces up the slope";

  // A hip roof: one plate per pivot edge, each closed, together over the whole plan.
  const API_Guid hip = Test().Create(SpHost::MakeMultiPlaneRoof({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0, slope, 0.2));
  const std::vector<ReadBody> plates = Bodies(hip);
  // Stops the test if the count is off; the total below would mean little for a wrong set of
  // plates.
  ASSERT_EQ(plates.size(), 4u);
  double total = 0;
  for (const ReadBody& p : plates) {
    EXPECT_TRUE(p.faults.empty());
    EXPECT_EQ(p.elem, hip);
    total += Volume(p);
  }
  // Equal to the plan area times the vertical thickness, so a gap between plates or an overlap
  // would change the sum.
  EXPECT_NEAR(total, 16 * 0.2 / std::cos(slope), 1e-9);
}

// The planes of a hip roof met at the outline's centroid, at two heights, with open
// cracks between them: they meet along their hips and their ridge.
TEST_F(Model3DTest, TheHipRoofsPlanesMeetAlongTheirHipsAndRidge) {
  const double slope = kPi / 6, level = 3.0;
  const struct {
    const char* name;
    std::vector<API_Coord> outline;
    double ridge;  // the underside's highest point above the eave
    // Index pairs of plates that meet along a ridge and not just at a hip. In the 11 by 9 roof the
    // plates of the two long sides, 0 and 2, meet there, at half the short side times tan 30°. The
    // square's plates all end in one point, so it has no pair.
    std::vector<std::pair<size_t, size_t>> ridgePairs;
  } cases[] = {
      {"11 by 9, a ridge", {{-0.5, -0.5}, {10.5, -0.5}, {10.5, 8.5}, {-0.5, 8.5}}, 4.5 * std::tan(slope), {{0, 2}}},
      {"square, a peak", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 2 * std::tan(slope), {}},
  };
  for (const auto& c : cases) {
    const API_Guid hip = Test().Create(SpHost::MakeMultiPlaneRoof(c.outline, level, slope, 0.2));
    const std::vector<ReadBody> plates = Bodies(hip);
    ASSERT_EQ(plates.size(), c.outline.size()) << c.name;
    // Each plate's underside: the vertices on its lower sloped plane.
    auto underside = [&](const ReadBody& p) {
      std::vector<V3> low;
      for (const V3& v : p.verts) {
        bool onTop = false;  // a vertex of the upper surface lies 0.2 / cos above the lower one
        for (const V3& w : p.verts)
          onTop = onTop || (std::fabs(w.x - v.x) < 1e-9 && std::fabs(w.y - v.y) < 1e-9 && w.z < v.z - 1e-6);
        // A vertex is dropped if another one stands at the same x and y below it; what remains is
        // the lower surface, where the plates are compared.
        if (!onTop) low.push_back(v);
      }
      return low;
    };
    // Counts coinciding vertices of two undersides. Two of them fix a common line, so the callers
    // ask for at least 2; one would mean that the plates touch at a point.
    auto shared = [&](size_t i, size_t j) {
      size_t n = 0;
      for (const V3& a : underside(plates[i]))
        for (const V3& b : underside(plates[j]))
          n += std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9 ? 1 : 0;
      return n;
    };
    double highest = -1e9, total = 0;
    for (size_t i = 0; i < plates.size(); ++i) {
      EXPECT_TRUE(plates[i].faults.empty()) << c.name;
      // Wraps around, so the last plate is also compared with the first.
      EXPECT_GE(shared(i, (i + 1) % plates.size()), 2u) << c.name << ": plates " << i << " and " << i + 1 << "'s hip";
      for (const V3& v : underside(plates[i])) highest = std::max(highest, v.z);
      total += Volume(plates[i]);
    }
    for (const auto& [i, j] : c.ridgePairs) EXPECT_GE(shared(i, j), 2u) << c.name << ": the ridge";
    // Compares the highest point over the plates with the computed ridge height. A roof whose
    // planes stopped short of one another or ran past the ridge would miss it.
    EXPECT_NEAR(highest, level + c.ridge, 1e-9) << c.name << ": one height at the top";
    double area = 0;
    for (size_t i = 0; i < c.outline.size(); ++i) {
      const API_Coord& a = c.outline[i];
      const API_Coord& b = c.outline[(i + 1) % c.outline.size()];
      // Shoelace formula, positive because the outlines run counter-clockwise: 99 for the first
      // roof and 16 for the second.
      area += (a.x * b.y - b.x * a.y) / 2;
    }
    EXPECT_NEAR(total, area * 0.2 / std::cos(slope), 1e-9) << c.name << ": together over the whole plan";
  }
}

TEST_F(Model3DTest, BodyIndicesFollowTheLiveElementsInCreationOrder) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
  const API_Guid hip = Test().Create(SpHost::MakeMultiPlaneRoof({{0, 0}, {4, 0}, {4, 4}}, 0, 0.5, 0.2));
  const API_Guid slab = Test().Create(SpHost::MakeSlab({{0, 0}, {1, 0}, {1, 1}}, 0, 0.2));
  // Turns an element into its pair of first and last body, so that whole ranges can be compared in
  // one line.
  auto range = [](const API_Guid& g) {
    HostElem3DInfo info{};
    EXPECT_EQ(HostElementGet3DInfo(&g, &info), NoError);
    return std::make_pair(info.fbody, info.lbody);
  };
  // The numbering follows creation: the wall takes body 1, the line none, the triangular hip roof
  // three plates as 2 .. 4, and the slab 5.
  EXPECT_EQ(range(wall), std::make_pair(1, 1));
  EXPECT_EQ(range(line), std::make_pair(1, 0)) << "no body";
  EXPECT_EQ(range(hip), std::make_pair(2, 4));
  EXPECT_EQ(range(slab), std::make_pair(5, 5));

  // The model follows changes: a deleted element gives up its bodies, the rest move up.
  ASSERT_EQ(Host().Delete({wall}), NoError);
  HostElem3DInfo info{};
  EXPECT_EQ(HostElementGet3DInfo(&wall, &info), APIERR_DELETED);
  EXPECT_EQ(range(slab), std::make_pair(4, 4));
  GSErrCode err = NoError;
  // Asks from the other side as well: not just the slab's range but the table's body 4 must have
  // moved up.
  EXPECT_EQ(Ask(Host3DKind::Body, 4, 0, err).body.elemGuid, slab);
  // ... and so does undo, and a different change made after it.
  ASSERT_EQ(Host().Undo(), NoError);
  // Undoing the deletion puts the wall back at its old place in the order, not at the end.
  EXPECT_EQ(range(slab), std::make_pair(5, 5));
  ASSERT_EQ(Host().Undo(), NoError);  // the slab goes
  // This wall takes the position the undone slab had, so body 5 now belongs to another element. A
  // table kept from before the undo would still answer with the slab.
  Test().Create(SpHost::MakeWall({0, 0}, {1, 0}, 0.1, 1));
  EXPECT_EQ(ReadOne(5).elem, Host().Db().ElementGuids(HostElemType::Wall).back());
}

// The data folder's drawing-only parts (markers, saw cut lines, drawing frames and
// stamps) have no 3D script: their objects take no body and answer no 3D info, as
// the weight and the 3D export expect; a part with a 3D model keeps its body.
TEST_F(Model3DTest, DrawingOnlyPartsHaveNoBodyIn3D) {
  ASSERT_FALSE(Test().LoadLibrary(SpSystem::DataFilePath("library")).empty());
  // Placed before the markers, so that the bodies at the end show whether something in between
  // took an index.
  const API_Guid before = Test().Create(SpHost::MakeObject(Part(HostLibType::Object), {0, 0}, 0, 1, 1));
  for (const char* guid : {"CD53DF34-5007-420D-81E3-C29FF87BA22E", "F5D2BDF0-E33E-4185-BADD-A81537E9B659",
                           "058ADC72-7F13-4C1E-BB0A-BCDC1858D562", "5E2B8C41-7A3D-4F19-B6E0-2C9D4A1F8E37",
                           "7B0E5D21-3C4A-4F6B-9E2D-1A8C6F4B2E90", "554B3BEE-962C-4AE9-ACA8-E928A3C731E9"}) {
    SCOPED_TRACE(guid);
    const Int32 part = Host().Db().FindLibPartByGuid(GS::Guid::Parse(guid));
    ASSERT_NE(part, 0);
    // The flag on the part is checked before its object, so a failure tells a wrongly loaded part
    // from a wrongly answered request.
    EXPECT_FALSE(Host().Db().FindLibPart(part)->model3D);
    const API_Guid marker = Test().Create(SpHost::MakeObject(part, {2, 2}, 0, 0.3, 0.3));
    HostElem3DInfo info{};
    // The object exists and its GUID is known, so the answer is the general error and not the one
    // for a deleted or unknown element.
    EXPECT_EQ(HostElementGet3DInfo(&marker, &info), APIERR_GENERAL) << "no 3D model";
    API_Box3D box{};
    HostElementHeader header = Host().Db().Find(marker)->rec.header();
    EXPECT_EQ(HostDatabase_GetElementBox(&header, &box), NoError) << "still found in the plan";
  }
  // The markers took no bodies: an object placed after them has the second body.
  const API_Guid after = Test().Create(SpHost::MakeObject(Part(HostLibType::Object), {5, 0}, 0, 1, 1));
  HostElem3DInfo info{};
  ASSERT_EQ(HostElementGet3DInfo(&before, &info), NoError);
  EXPECT_EQ(std::make_pair(info.fbody, info.lbody), std::make_pair(1, 1));
  // Index 2 shows that the objects placed in the loop left no gap in the numbering.
  ASSERT_EQ(HostElementGet3DInfo(&after, &info), NoError);
  EXPECT_EQ(std::make_pair(info.fbody, info.lbody), std::make_pair(2, 2));
}

// A wall's body is built again when one of its windows changes, goes back with
// undo, and shows a different change made after the undo (whose stamps repeat the
// undone change's) rather than the undone one.
TEST_F(Model3DTest, BodiesFollowTheWallsOpeningsThroughUndo) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  const API_Guid window =
      Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, Part(HostLibType::Window), 2, 1, 1.2, 0.9));
  // Runs as one named step, so a single undo takes it back. The element is copied out, changed and
  // put back with Replace, which is what makes the store notice the change.
  auto widen = [&](double width) {
    return Host().Run("Widen", [&](SpHost::Model& m) {
      SpHost::Element w = *m.Find(window);
      w.rec.opening().width = width;
      m.Replace(w);
      return NoError;
    });
  };
  // Goes through Solid, so the rebuilt body is also checked for being closed at each step.
  auto volume = [&] { return Volume(Solid(wall, "wall")); };
  const double full = 0.3 * 5 * 2.7;
  // The volume is read between all the changes on purpose, since a body kept too long would show
  // only then. The values go 3.69, widened to 2 m 3.33, undone 3.69, and with 0.5 m 3.87, which
  // must not come out as 3.33.
  EXPECT_NEAR(volume(), full - 0.3 * 1 * 1.2, 1e-9);
  ASSERT_EQ(widen(2), NoError);
  EXPECT_NEAR(volume(), full - 0.3 * 2 * 1.2, 1e-9);
  ASSERT_EQ(Host().Undo(), NoError);
  EXPECT_NEAR(volume(), full - 0.3 * 1 * 1.2, 1e-9);
  ASSERT_EQ(widen(0.5), NoError);
  EXPECT_NEAR(volume(), full - 0.3 * 0.5 * 1.2, 1e-9);
  ASSERT_EQ(Host().Delete({window}), NoError);
  EXPECT_NEAR(volume(), full, 1e-9);
}

// More changes between two reads than the element store's change log keeps: the
// changed wall, the wall whose window changed and the deleted wall's followers
// read anew, and the whole model reads as the same project loaded afresh does.
TEST_F(Model3DTest, BodiesFollowMoreChangesThanTheChangeLogKeeps) {
  const Int32 part = Part(HostLibType::Window);
  std::vector<API_Guid> walls, windows;
  for (int i = 0; i < 4; ++i) {
    walls.push_back(Test().Create(SpHost::MakeWall({0, i * 3.0}, {5, i * 3.0}, 0.3, 2.7)));
    windows.push_back(Test().Create(SpHost::MakeOpening(HostElemType::Window, walls.back(), part, 2, 1, 1.2, 0.9)));
  }
  const API_Guid slab = Test().Create(SpHost::MakeSlab({{0, 0}, {1, 0}, {1, 1}}, 0, 0.2));
  // Reads the bodies of the whole model element by element, with 0 standing for no limit to one
  // type. The result can be compared position by position with a later read.
  auto model = [&] {
    std::vector<ReadBody> all;
    for (const API_Guid& g : Host().Db().ElementGuids(0))
      for (ReadBody& b : Bodies(g)) all.push_back(std::move(b));
    return all;
  };
  // This read matters beyond its count: it has the bodies built before the changes, so that there
  // is something outdated to be caught afterwards.
  ASSERT_EQ(model().size(), 9u) << "four walls, four windows, a slab";

  // Taken right after the full read; it is the point back to which the change log would have to
  // reach.
  const UInt64 mark = Host().Db().Store().ChangeMark();
  ASSERT_EQ(Host().Run("Many",
                       [&](SpHost::Model& m) {
                         // Two replacements a round make 6000 changes in one step. The values
                         // differ from round to round, up to 2.2999 for the height, and the last
                         // round sets the ones the volumes below expect.
                         for (int i = 1; i <= 3000; ++i) {
                           SpHost::Element w = *m.Find(walls[0]);
                           w.rec.wall().height = i == 3000 ? 2.5 : 2.0 + 0.0001 * i;
                           m.Replace(w);
                           SpHost::Element o = *m.Find(windows[1]);
                           o.rec.opening().width = i == 3000 ? 1.5 : 1.0 + 0.0001 * i;
                           m.Replace(o);
                         }
                         return NoError;
                       }),
            NoError);
  ASSERT_EQ(Host().Delete({walls[2]}), NoError);  // with its window
  std::vector<size_t> since;
  // Makes sure the test tests what it means to: were the log long enough to answer, the loop above
  // would need more rounds.
  ASSERT_FALSE(Host().Db().Store().ChangesSince(mark, since)) << "the log no longer reaches back to the last read";

  EXPECT_NEAR(Volume(Solid(walls[0], "changed")), 0.3 * 5 * 2.5 - 0.3 * 1 * 1.2, 1e-9);
  // The wall itself was not replaced, just its window. Its body must still be new, with a hole of
  // 1.5 by 1.2: 4.05 - 0.54 = 3.51.
  EXPECT_NEAR(Volume(Solid(walls[1], "its window changed")), 0.3 * 5 * 2.7 - 0.3 * 1.5 * 1.2, 1e-9);
  EXPECT_NEAR(Volume(Solid(walls[3], "unchanged")), 0.3 * 5 * 2.7 - 0.3 * 1 * 1.2, 1e-9);
  HostElem3DInfo info{};
  EXPECT_EQ(HostElementGet3DInfo(&walls[2], &info), APIERR_DELETED);
  ASSERT_EQ(HostElementGet3DInfo(&slab, &info), NoError);
  // The slab was body 9; the deleted wall and its window gave up one each.
  EXPECT_EQ(std::make_pair(info.fbody, info.lbody), std::make_pair(7, 7)) << "two bodies fewer before it";

  // Has to be read before the load, which replaces the model. The bodies read after it come from
  // the file alone and serve as the measure for the ones that were updated.
  const std::vector<ReadBody> kept = model();
  const std::string path = Test().Root() + "many.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  ASSERT_EQ(Host().LoadProject(path), NoError);
  const std::vector<ReadBody> fresh = model();
  ASSERT_EQ(kept.size(), fresh.size());
  for (size_t b = 0; b < kept.size(); ++b) {
    SCOPED_TRACE("body " + std::to_string(b + 1));
    EXPECT_EQ(kept[b].elem, fresh[b].elem);
    // Contours are compared exactly, down to the order of their vertices, while coordinates are
    // allowed a rounding error.
    EXPECT_EQ(kept[b].faces, fresh[b].faces);
    ASSERT_EQ(kept[b].verts.size(), fresh[b].verts.size());
    for (size_t v = 0; v < kept[b].verts.size(); ++v) {
      EXPECT_NEAR(kept[b].verts[v].x, fresh[b].verts[v].x, 1e-12);
      EXPECT_NEAR(kept[b].verts[v].y, fresh[b].verts[v].y, 1e-12);
      EXPECT_NEAR(kept[b].verts[v].z, fresh[b].verts[v].z, 1e-12);
    }
  }
}

// A loaded project's 3D model is its own, even when its elements' revisions repeat
// those of the model it replaced.
TEST_F(Model3DTest, LoadedProjectAnswersItsOwnBodies) {
  const std::string path = Test().Root() + "other.spproj";
  {
    // A second host in a block of its own writes the project and is gone before the file is
    // loaded.
    SpHost::Host other;
    SpHost::Element shorter = SpHost::MakeWall({0, 0}, {3, 0}, 0.3, 2.7);
    ASSERT_EQ(other.Create(shorter), NoError);
    ASSERT_EQ(other.SaveProject(path), NoError);
  }
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  // Also gets the 5 m body built. If it were still used after the load, the last check would see
  // 4.05 instead of 2.7.
  EXPECT_NEAR(Volume(Solid(wall, "before")), 0.3 * 5 * 2.7, 1e-9);
  ASSERT_EQ(Host().LoadProject(path), NoError);
  const API_Guid loaded = Host().Db().ElementGuids(HostElemType::Wall).at(0);
  EXPECT_NEAR(Volume(Solid(loaded, "loaded")), 0.3 * 3 * 2.7, 1e-9);
}

// Columns and beams in pieces: each segment is an element of its own (type 73 or
// 72, owned by its column or beam) with one body; the column's or beam's bodies
// are its segments' in order.
TEST_F(Model3DTest, SegmentsAreElementsWithOneBodyEach) {
  SpHost::Element column = SpHost::MakeColumn({1, 2}, 0.4, 0.2, 3);
  // A copy of the first segment, so it carries the same settings apart from its section. The
  // segment count in the record has to match the memo's list and is set to 2 below.
  HostSegmentRecord upper = column.memo().columnSegments[0];
  upper.seg.width = 0.3;
  upper.seg.height = 0.3;
  column.memo().columnSegments.push_back(upper);
  column.rec.column().nSegments = 2;
  SpHost::Element beam = SpHost::MakeBeam({0, 0}, {6, 0}, 0.2, 0.4, 3);
  beam.memo().beamSegments.push_back(beam.memo().beamSegments[0]);
  beam.memo().beamSegments[1].seg.width = 0.1;
  beam.rec.beam().nSegments = 2;
  // The same built column is created twice on purpose, to see that the segments get new GUIDs with
  // each creation.
  const API_Guid col = Test().Create(column), twin = Test().Create(column), bm = Test().Create(beam);

  // Unique: no segment shares a GUID with another segment or with an element,
  // even when one built element is created twice.
  std::vector<API_Guid> segs;
  std::set<GS::Guid> seen;
  // The order fixes the indices used later: 0 and 1 are the column's segments, 2 and 3 its twin's,
  // 4 and 5 the beam's.
  for (const API_Guid& g : {col, twin, bm}) {
    seen.insert(GS::Guid(g));
    for (const HostSegmentRecord& s : Host().Db().Find(g)->memo().columnSegments) segs.push_back(s.seg.guid);
    for (const HostSegmentRecord& s : Host().Db().Find(g)->memo().beamSegments) segs.push_back(s.seg.guid);
  }
  ASSERT_EQ(segs.size(), 6u);
  for (const API_Guid& g : segs) {
    EXPECT_FALSE(IsNullGuid(g));
    EXPECT_TRUE(seen.insert(GS::Guid(g)).second) << "segment GUID used twice";
  }

  // Stable: through the memo, a change of the column and a save and load.
  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetMemo(&col, &memo, HostMemoMask::ColumnSegments), NoError);
  ASSERT_NE(memo.columnSegments, nullptr);
  EXPECT_EQ(memo.columnSegments[1].seg.guid, segs[1]);
  HostElementRecord rec = Host().Db().Find(col)->rec;
  // Moves the column from x = 1 to 0, which the boxes below rely on. The segments go along in the
  // memo and have to keep their GUIDs.
  rec.column.origoPos.x = 0;
  HostElementMask mask{};
  mask.bytes[offsetof(HostColumnPart, origoPos)] = 255;
  ASSERT_EQ(HostElementChange(&rec, &mask, &memo, HostMemoMask::ColumnSegments, false), NoError);
  // Freed after the change has read it and not before.
  HostElementMemoDispose(&memo);
  const std::string path = Test().Root() + "segments.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  ASSERT_EQ(Host().LoadProject(path), NoError);
  // Looked up again, as the load has replaced the model.
  EXPECT_EQ(Host().Db().Find(col)->memo().columnSegments[0].seg.guid, segs[0]);
  EXPECT_EQ(Host().Db().Find(col)->memo().columnSegments[1].seg.guid, segs[1]);

  // Read as elements of their segment type, owned by the column or beam.
  struct Case {
    const char* name;
    API_Guid seg, owner;
    Int32 type;
    // The pieces share the length equally: 1.5 of the column's 3 m and 3 of the beam's 6 m. The
    // column's pieces are centred on its axis, and the beam's keep their top at 3.
    API_Box3D box;
  } cases[] = {
      {"lower column piece", segs[0], col, 73, {-0.2, 1.9, 0, 0.2, 2.1, 1.5}},
      {"upper column piece", segs[1], col, 73, {-0.15, 1.85, 1.5, 0.15, 2.15, 3}},
      {"first beam piece", segs[4], bm, 72, {0, -0.1, 2.6, 3, 0.1, 3}},
      {"second beam piece", segs[5], bm, 72, {3, -0.05, 2.6, 6, 0.05, 3}},
  };
  for (const Case& c : cases) {
    HostElementRecord r{};
    // The GUID alone is given; the type, owner, floor and layer come back from the host.
    r.header.guid = c.seg;
    ASSERT_EQ(ACAPI_Element_Get(&r, 0), NoError) << c.name;
    EXPECT_EQ(r.header.typeID, c.type) << c.name;
    EXPECT_EQ(r.header.guid, c.seg) << c.name;
    EXPECT_EQ(r.child.owner, c.owner) << c.name;
    const HostElementHeader& owner = Host().Db().Find(c.owner)->rec.header();
    EXPECT_EQ(r.header.floorInd, owner.floorInd) << c.name;
    EXPECT_EQ(r.header.layer, owner.layer) << c.name;
    // Swaps 73 and 72 while keeping the GUID, so the request names a segment that exists but under
    // the wrong type.
    r.header.typeID = c.type == 73 ? 72 : 73;
    EXPECT_EQ(ACAPI_Element_Get(&r, 0), APIERR_BADINDEX) << c.name << ": asked as the other segment type";

    HostElem3DInfo info{};
    ASSERT_EQ(HostElementGet3DInfo(&c.seg, &info), NoError) << c.name;
    ASSERT_EQ(info.fbody, info.lbody) << c.name;
    const ReadBody b = ReadOne(info.fbody);
    EXPECT_TRUE(b.faults.empty()) << c.name;
    EXPECT_EQ(b.elem, c.owner) << c.name << ": a segment's body names its column or beam";
    ExpectBox(Bounds(b), c.box, c.name);
    ExpectBox(info.bounds, c.box, c.name);
  }

  // The owner's range is its segments' bodies, whose volumes make up the whole.
  struct Whole {
    const char* name;
    API_Guid g;
    double volume;
    // One volume per segment in order, from the bottom up and from the beam's begin to its end;
    // their sum has to match the whole.
    std::vector<double> pieces;
  } wholes[] = {
      {"column", col, 1.5 * (0.4 * 0.2 + 0.3 * 0.3), {1.5 * 0.4 * 0.2, 1.5 * 0.3 * 0.3}},
      {"beam", bm, 3 * 0.4 * (0.2 + 0.1), {3 * 0.2 * 0.4, 3 * 0.1 * 0.4}},
  };
  for (const Whole& w : wholes) {
    const std::vector<ReadBody> bodies = Bodies(w.g);
    ASSERT_EQ(bodies.size(), w.pieces.size()) << w.name;
    double total = 0;
    for (size_t k = 0; k < bodies.size(); ++k) {
      EXPECT_NEAR(Volume(bodies[k]), w.pieces[k], 1e-9) << w.name << " piece " << k;
      total += Volume(bodies[k]);
    }
    EXPECT_NEAR(total, w.volume, 1e-9) << w.name;
  }

  // A deleted owner takes its segments with it; an unknown GUID stays unknown.
  ASSERT_EQ(Host().Delete({col}), NoError);
  HostElementRecord r{};
  r.header.guid = segs[0];
  // The segments are remembered as deleted along with their owner, which differs from a GUID that
  // was not seen before, answered with APIERR_BADID.
  EXPECT_EQ(ACAPI_Element_Get(&r, 0), APIERR_DELETED);
  HostElem3DInfo info{};
  EXPECT_EQ(HostElementGet3DInfo(&segs[1], &info), APIERR_DELETED);
  r.header.guid = GS::Guid::Generate();
  EXPECT_EQ(ACAPI_Element_Get(&r, 0), APIERR_BADID);
}

TEST_F(Model3DTest, BadArgumentsIndicesAndCountedReads) {
  const API_Guid column = Test().Create(SpHost::MakeColumn({0, 0}, 0.3, 0.3, 3));
  HostElem3DInfo info{};
  EXPECT_EQ(HostElementGet3DInfo(nullptr, &info), APIERR_BADPARS);
  EXPECT_EQ(HostElementGet3DInfo(&column, nullptr), APIERR_BADPARS);
  EXPECT_EQ(Host3DGetComponent(nullptr), APIERR_BADPARS);

  GSErrCode err = NoError;
  // Read for its counts, so the cases can ask for exactly one index past the end whatever the
  // body's size.
  const Host3DComponent body = Ask(Host3DKind::Body, 1, 0, err);
  ASSERT_EQ(err, NoError);
  struct Case {
    const char* name;
    Int32 type, index, body;
    GSErrCode want;
  } cases[] = {
      {"body 0", Host3DKind::Body, 0, 0, APIERR_BADINDEX},
      {"body past the model", Host3DKind::Body, 2, 0, APIERR_BADINDEX},
      {"face past the body", Host3DKind::Polygon, body.body.nPgon + 1, 1, APIERR_BADINDEX},
      {"vertex 0", Host3DKind::Vertex, 0, 1, APIERR_BADINDEX},
      {"edge of no body", Host3DKind::Edge, 1, 7, APIERR_BADINDEX},
      {"vector past the body", Host3DKind::Vector, body.body.nVect + 1, 1, APIERR_BADINDEX},
      {"polygon edge past the body", Host3DKind::PolyEdge, body.body.nPedg + 1, 1, APIERR_BADINDEX},
      {"unknown kind", 9, 1, 1, APIERR_BADPARS},
      {"kind 0", 0, 1, 1, APIERR_BADPARS},
  };
  for (const Case& c : cases) {
    Ask(c.type, c.index, c.body, err);
    EXPECT_EQ(err, c.want) << c.name;
  }
  const UInt64 before = Host().CallCount(HostAPI::Slot::Host3DGetComponent);
  Ask(Host3DKind::Vertex, 1, 1, err);
  Ask(Host3DKind::Vertex, 99, 1, err);
  // The count goes up by one per call, including the read with index 99.
  EXPECT_EQ(Host().CallCount(HostAPI::Slot::Host3DGetComponent), before + 2);
}

// The numbers of every d="..." path inside the picture's element with this id, as
// model points (the picture's y is flipped).
std::vector<V3> PathPoints(const std::string& doc, const std::string& id) {
  std::vector<V3> out;
  // Searches by the quoted id. If it is absent the result is empty, and the caller reports that as
  // a failure.
  const size_t at = doc.find("id=\"" + id + "\"");
  if (at == std::string::npos) return out;
  const size_t end = doc.find("</g>", at);
  // The space before d keeps the search from matching the tail of an id attribute. The search
  // stops at the element's closing tag, or when no further path is found.
  for (size_t d = doc.find(" d=\"", at); d < end; d = doc.find(" d=\"", d + 1)) {
    // Four characters, the space, the letter, the equals sign and the quote, stand before the
    // path's text.
    const size_t close = doc.find('"', d + 4);
    std::string path = doc.substr(d + 4, close - d - 4);
    // Blanks the command letters so that just numbers are left: M0 0L4 0 reads as the pairs (0, 0)
    // and (4, 0). This suits paths made of absolute points, with no curves and no
    // single-coordinate commands.
    for (char& ch : path)
      if (std::isalpha(static_cast<unsigned char>(ch))) ch = ' ';
    std::istringstream in(path);
    double x = 0, y = 0;
    while (in >> x >> y) out.push_back({x, -y, 0});
  }
  return out;
}

TEST_F(Model3DTest, TaperedWallPrimitivesBodyAndPictureAgree) {
  // 4 m along +x, 0.2 thick at its begin and 0.4 at its end, a window in the middle:
  // its footprint is y = 0 (the reference line) to y = 0.2 + 0.05 x.
  SpHost::Element e = SpHost::MakeWall({0, 0}, {4, 0}, 0.2, 2.5);
  // The second thickness applies at the wall's end, while the one given to MakeWall applies at its
  // begin.
  e.rec.wall().thickness1 = 0.4;
  const API_Guid wall = Test().Create(e);
  Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, Part(HostLibType::Window), 2.0, 1.0, 1.0, 0.9));
  auto onFootprint = [](const V3& p) {
    // A point passes if it lies on either long side, within the wall's length. At x = 2 the far
    // side is at y = 0.3, so a picture drawn with a constant thickness would fail.
    return p.x > -1e-9 && p.x < 4 + 1e-9 && (std::fabs(p.y) < 1e-9 || std::fabs(p.y - (0.2 + 0.05 * p.x)) < 1e-9);
  };
  // The one check serves the primitives, the body and the picture, so the three are held to the
  // same footprint. The point (4, 0.4) is asked for separately, since points near the begin alone
  // would pass the first test.
  auto check = [&](const std::vector<V3>& points, const char* what) {
    ASSERT_FALSE(points.empty()) << what;
    bool farEnd = false;
    for (const V3& p : points) {
      EXPECT_TRUE(onFootprint(p)) << what << ": (" << p.x << ", " << p.y << ") off the footprint";
      farEnd = farEnd || (std::fabs(p.x - 4) < 1e-9 && std::fabs(p.y - 0.4) < 1e-9);
    }
    EXPECT_TRUE(farEnd) << what << " reaches the second thickness at the end";
  };

  std::vector<V3> prims;
  // Filled polygons are picked by their type and other primitives skipped. The coordinates count
  // from 1, so index 0 is passed over.
  for (const SpHost::Primitive& p : SpHost::ElementPrimitives(Host().Db(), *Host().Db().Find(wall), 100.0))
    for (size_t i = 1; p.rec.header.typeID == HostPrimKind::Polygon && i < p.coords.size(); ++i)
      prims.push_back({p.coords[i].x, p.coords[i].y, 0});
  check(prims, "primitives");

  const ReadBody body = Solid(wall, "tapered wall");
  check(body.verts, "3D body");
  // The window spans x 1.5 .. 2.5 and the thickness grows evenly, so its mean is that at x = 2,
  // 0.3. The wall is left with 3.0 - 0.3 = 2.7.
  const double hole = 1.0 * 1.0 * (0.2 + 0.05 * 2.0);
  EXPECT_NEAR(Volume(body), (0.2 + 0.4) / 2 * 4 * 2.5 - hole, 1e-9);

  const std::string doc = svg::PlanToSvg(svg::PlanFromModel(Host().Db(), 0));
  check(PathPoints(doc, GS::Guid(wall).ToString()), "picture");
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives the volume tests a suite name of their own while they
// share its helpers.
struct ElementVolumeTest : Model3DTest {};

TEST_F(ElementVolumeTest, WallsSlabsColumnsAndBeamsAnswerTheirBodiesVolume) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, Part(HostLibType::Window), 2, 1, 1.2, 0.9));
  SpHost::Element column = SpHost::MakeColumn({1, 2}, 0.4, 0.2, 3);
  HostSegmentRecord upper = column.memo().columnSegments[0];
  upper.seg.width = 0.3;
  upper.seg.height = 0.3;
  column.memo().columnSegments.push_back(upper);
  column.rec.column().nSegments = 2;
  const API_Guid col = Test().Create(column);
  // Serves as the expected value for the column, so the host's answer is measured against the
  // bodies and not against a formula.
  double columnVolume = 0;  // as the test reads the segments' bodies through the table
  for (const ReadBody& b : Bodies(col)) columnVolume += Volume(b);
  struct Case {
    const char* name;
    API_Guid guid;
    double volume;
  } cases[] = {
      {"wall with a window cut", wall, 0.3 * (5 * 2.7 - 1 * 1.2)},
      {"slab", Test().Create(SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.2, 0.25)), 12 * 0.25},
      {"column of two segments", col, columnVolume},
      {"beam", Test().Create(SpHost::MakeBeam({0, 0}, {0, 6}, 0.2, 0.4, 3)), 6 * 0.2 * 0.4},
  };
  for (const Case& c : cases) {
    // Starts at -1, which is no volume, so a call that reports success without writing its result
    // fails the check.
    double typed = -1, untyped = -1;
    ASSERT_EQ(HostDatabase_GetElementVolume(&c.guid, &typed), NoError) << c.name;
    // The same question through the untyped entry, by selector. It takes plain pointers without
    // const, hence the cast.
    ASSERT_EQ(HostDatabase(HostSel("QVOL"), const_cast<API_Guid*>(&c.guid), &untyped, nullptr), NoError) << c.name;
    EXPECT_NEAR(typed, c.volume, 1e-9) << c.name;
    // Exact equality, as both ways are to give the same number and not merely a close one.
    EXPECT_EQ(typed, untyped) << c.name;
  }
  // Guards the expected value itself: with no bodies read it would be 0, and two wrong zeros would
  // agree.
  EXPECT_GT(columnVolume, 0.4 * 0.2 * 0.1);
}

TEST_F(ElementVolumeTest, FollowsChangesAndRefusesWhatHasNoVolume) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  double v = -1;
  ASSERT_EQ(HostDatabase_GetElementVolume(&wall, &v), NoError);
  EXPECT_NEAR(v, 5 * 0.3 * 2.7, 1e-9);
  const API_Guid window =
      Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, Part(HostLibType::Window), 2, 1, 1.2, 0.9));
  ASSERT_EQ(HostDatabase_GetElementVolume(&wall, &v), NoError);
  EXPECT_NEAR(v, 0.3 * (5 * 2.7 - 1.2), 1e-9) << "a new window cuts the wall";
  ASSERT_EQ(Host().Delete({window}), NoError);
  ASSERT_EQ(HostDatabase_GetElementVolume(&wall, &v), NoError);
  EXPECT_NEAR(v, 5 * 0.3 * 2.7, 1e-9);

  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 1}));
  const API_Guid object = Test().Create(SpHost::MakeObject(Part(HostLibType::Object), {1, 1}, 0, 2, 1));
  const API_Guid unknown = GS::Guid::Generate();
  // Set back after the successful reads, so that the last line can tell whether a refused request
  // wrote to it.
  v = -1;
  EXPECT_EQ(HostDatabase_GetElementVolume(&line, &v), APIERR_BADPARS);
  // An object has a body in the 3D model and is still refused, as a line is: the answer goes by
  // element type and not by whether there is a body.
  EXPECT_EQ(HostDatabase_GetElementVolume(&object, &v), APIERR_BADPARS);
  EXPECT_EQ(HostDatabase_GetElementVolume(&unknown, &v), APIERR_BADID);
  EXPECT_EQ(HostDatabase_GetElementVolume(&wall, nullptr), APIERR_BADPARS);
  ASSERT_EQ(Host().Delete({wall}), NoError);
  // A deleted wall is told apart from a GUID that was not known at all, which got APIERR_BADID
  // above.
  EXPECT_EQ(HostDatabase_GetElementVolume(&wall, &v), APIERR_DELETED);
  EXPECT_EQ(v, -1) << "a refused request leaves the volume alone";
}

}  // namespace
