// Two plank bodies at once: overlap class and box, body intersection, sections
// on a plane and the choice between groove candidates.
#include "Plank/BodyIntersect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "BodyFixture.hpp"
#include "Plank/McBase.hpp"

namespace {

using optest::AxisFrame;
using optest::BodyFixture;

using BodyIntersectTest = BodyFixture;

// A body of an axis-parallel box: start point s (bottom centre of the begin end).
CFramePlankBody Box(const FrameVec& s, double l, double w, double h) { return CFramePlankBody(AxisFrame(s, l, w, h)); }

// A body along world Y (X of the frame = +Y, Y of the frame = −X).
CFramePlankBody BoxAlongY(const FrameVec& s, double l, double w, double h) {
  CFramePlankFrame f = AxisFrame(s, l, w, h);
  f.E = s + FrameVec{0, l, 0};
  f.X = {0, 1, 0};
  f.Y = {-1, 0, 0};
  return CFramePlankBody(f);
}

TEST_F(BodyIntersectTest, ClassifyOverlapTellsTouchingContainedAndCrossing) {
  // Face to face: the second plank sits on top of the first.
  {
    CFramePlankBody a = Box({0, 0, 0}, 2, 0.2, 0.1);
    const CFramePlankBody b = Box({0, 0, 0.1}, 2, 0.2, 0.1);
    EXPECT_EQ(ClassifyOverlap(a, b, 0.0001), 0);
  }
  // Apart.
  {
    CFramePlankBody a = Box({0, 0, 0}, 2, 0.2, 0.1);
    const CFramePlankBody b = Box({0, 1, 0}, 2, 0.2, 0.1);
    EXPECT_EQ(ClassifyOverlap(a, b, 0.0001), 0);
  }
  // A batten wholly inside a beam classifies 1, being its own overlap box.
  const CFramePlankBody beam = Box({0, 0, 0}, 2, 0.2, 0.2);
  const CFramePlankBody batten = Box({0.5, 0.03, 0.05}, 1, 0.05, 0.05);
  {
    CFramePlankBody t = batten;
    EXPECT_EQ(ClassifyOverlap(t, beam, 0.0001), 1);
    optest::ExpectVec(t.frame.S, batten.frame.S, "batten start", 1e-9);
    EXPECT_NEAR(t.frame.L, 1, 1e-9);
    EXPECT_NEAR(t.frame.W, 0.05, 1e-9);
    EXPECT_NEAR(t.frame.H, 0.05, 1e-9);
  }
  // The beam against the batten classifies 3, the box being the batten.
  {
    CFramePlankBody t = beam;
    EXPECT_EQ(ClassifyOverlap(t, batten, 0.0001), 3);
    optest::ExpectVec(t.frame.S, batten.frame.S, "box start", 1e-9);
    EXPECT_NEAR(t.frame.L, 1, 1e-9);
    EXPECT_NEAR(t.frame.W, 0.05, 1e-9);
    EXPECT_NEAR(t.frame.H, 0.05, 1e-9);
  }
}

TEST_F(BodyIntersectTest, ACrossingPlankBecomesTheCrossingBox) {
  // A 0.2 wide, 0.1 high beam along X; a 0.05 wide joist along Y crossing its
  // whole width, sunk 0.04 into its top.
  CFramePlankBody beam = Box({0, 0, 0}, 2, 0.2, 0.1);
  const CFramePlankBody joist = BoxAlongY({1, -0.5, 0.06}, 1, 0.05, 0.2);
  EXPECT_EQ(ClassifyOverlap(beam, joist, 0.0001), 2);
  optest::ExpectVec(beam.frame.S, {0.975, 0, 0.06}, "box start", 1e-9);
  EXPECT_NEAR(beam.frame.L, 0.05, 1e-9);
  EXPECT_NEAR(beam.frame.W, 0.2, 1e-9);
  EXPECT_NEAR(beam.frame.H, 0.04, 1e-9);
}

TEST_F(BodyIntersectTest, IntersectCountsTouchedAndCrossedFaces) {
  // The joist runs across the beam's top: its axis meets the beam's long faces
  // 1 and 3 within its length, and its long sides cut the beam faces.
  const CFramePlankBody beam = Box({0, 0, 0}, 2, 0.2, 0.1);
  const CFramePlankBody joist = BoxAlongY({1, -0.5, 0.06}, 1, 0.05, 0.2);
  CFrameBodyIntersection r;
  ASSERT_TRUE(Intersect(joist, beam, r));
  EXPECT_TRUE(r.faces[1].hit);
  EXPECT_NEAR(r.faces[1].distance, 0.4, 1e-9);
  EXPECT_NEAR(r.faces[3].distance, 0.6, 1e-9);
  EXPECT_FALSE(r.faces[0].hit);  // the axis runs parallel to the top
  EXPECT_GT(optest::Area(r.faces[1].contact), 0);
  EXPECT_GT(optest::Area(r.faces[3].contact), 0);
  EXPECT_FALSE(r.faces[4].contact.IsFinished());
  EXPECT_GE(r.touching, 2);
  EXPECT_GE(r.crossing, r.touching);

  // Too short to reach the beam: the axis meets no face within its length.
  const CFramePlankBody stub = BoxAlongY({1, -0.5, 0.06}, 0.3, 0.05, 0.2);
  EXPECT_FALSE(Intersect(stub, beam, r));
}

TEST_F(BodyIntersectTest, SectionOnAPlaneIsClosedOrAFace) {
  const CFramePlankBody body = Box({0, 0, 0}, 2, 0.2, 0.1);
  // Across the axis at x = 1: the 0.2 × 0.1 cross-section.
  CPlanePoly cut;
  cut.SetRect({1, 0, 0, -1}, {0, 1, 0}, {0, 0, 1}, {1, -1, -1}, 2, 2);
  CklgeoPoly section;
  ASSERT_TRUE(GetSectionOnFace(body, cut, section));
  EXPECT_NEAR(optest::Area(section), 0.02, 1e-9);
  // A plane lying on the top face gives the top face's outline.
  CPlanePoly top;
  top.SetRect({0, 0, 1, -0.1}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0.1}, 4, 2);
  ASSERT_TRUE(GetSectionOnFace(body, top, section));
  EXPECT_NEAR(optest::Area(section), 0.4, 1e-9);
  // A plane that misses the body.
  CPlanePoly away;
  away.SetRect({1, 0, 0, -5}, {0, 1, 0}, {0, 0, 1}, {5, -1, -1}, 2, 2);
  EXPECT_FALSE(GetSectionOnFace(body, away, section));
  // A plane touching only the top right edge encloses nothing: no section.
  const double r = std::sqrt(0.5);
  CPlanePoly edge;
  edge.SetRect({0, -r, r, -0.2 * r}, {1, 0, 0}, {0, r, r}, {-1, -0.1, 0.1}, 4, 2);
  EXPECT_FALSE(GetSectionOnFace(body, edge, section));
}

// A 0.05 wide joist across a 0.2 × 0.1 beam, sunk 0.04 into its top; the
// overlap box of the joist against the beam.
struct SunkJoist {
  CFramePlankBody beam = Box({0, 0, 0}, 2, 0.2, 0.1);
  CFramePlankBody box = BoxAlongY({1, -0.5, 0.06}, 1, 0.05, 0.2);
  SunkJoist() { EXPECT_EQ(ClassifyOverlap(box, beam, 0.0001), 2); }
};

TEST_F(BodyIntersectTest, GroovePlanesOfFacePairs) {
  const SunkJoist s;
  // The box's bottom lies in the beam's top: a 0.04 deep, 0.05 wide groove
  // reaching across the top, on the left of its line.
  CFrameGroPlanes top;
  ASSERT_TRUE(FindGroPlanesX(s.beam, 0, s.box, s.box.faces[2], top));
  EXPECT_NEAR(top.ax, 1.025, 1e-9);
  EXPECT_NEAR(top.ay, 0, 1e-9);
  EXPECT_NEAR(top.bx, 1.025, 1e-9);
  EXPECT_NEAR(top.by, 0.2, 1e-9);
  EXPECT_NEAR(top.cx, 0.975, 1e-9);
  for (double d : {top.depthA, top.depthB, top.depthC, top.depthD}) EXPECT_NEAR(d, 0.04, 1e-9);
  EXPECT_NEAR(top.width, 0.05, 1e-9);
  EXPECT_NEAR(top.tilt, 0, 1e-9);
  EXPECT_FALSE(top.rightSide);

  // Faces that do not face each other give nothing.
  CFrameGroPlanes g;
  EXPECT_FALSE(FindGroPlanesX(s.beam, 2, s.box, s.box.faces[2], g));
  EXPECT_FALSE(FindGroPlanesX(s.beam, 0, s.box, s.box.faces[0], g));

  // The box's end face against the beam's right side: a groove as deep as the
  // beam is wide, which loses against the top groove beyond the CNC depth.
  CFrameGroPlanes side;
  ASSERT_TRUE(FindGroPlanesX(s.beam, 1, s.box, s.box.faces[5], side));
  EXPECT_NEAR(side.depthA, 0.2, 1e-9);
  CFrameGroPlanes none;
  ASSERT_TRUE(IsBetterGroPlanes(top, none, s.beam, 0, 0.16));
  EXPECT_FALSE(IsBetterGroPlanes(side, top, s.beam, 0, 0.16));
  CFrameGroPlanes cand = top;
  EXPECT_TRUE(IsBetterGroPlanes(cand, side, s.beam, 0, 0.16));

  for (int bad : {-1, 6}) EXPECT_THROW(FindGroPlanesX(s.beam, bad, s.box, s.box.faces[2], g), std::out_of_range);
}

TEST_F(BodyIntersectTest, SearchFindsTheTopGrooveAndHonoursTheFaceFilter) {
  const SunkJoist s;
  CFrameGroPlanes best;
  ASSERT_TRUE(SearchGroovePlanes(s.beam, s.box, CFrameGroSearchOptions{}, 0.16, best));
  EXPECT_EQ(best.targetFace, 0);
  EXPECT_EQ(best.operatorFace, 2);
  EXPECT_NEAR(best.depthA, 0.04, 1e-9);
  EXPECT_TRUE(best.through);

  // Asked for the right side, the too deep side groove is all there is; with
  // the retry the top groove is found after all.
  CFrameGroSearchOptions options;
  options.targetFace = 2;
  ASSERT_TRUE(SearchGroovePlanes(s.beam, s.box, options, 0.16, best));
  EXPECT_EQ(best.targetFace, 1);
  options.retry = true;
  ASSERT_TRUE(SearchGroovePlanes(s.beam, s.box, options, 0.16, best));
  EXPECT_EQ(best.targetFace, 0);
  options.noRetry = true;
  ASSERT_TRUE(SearchGroovePlanes(s.beam, s.box, options, 0.16, best));
  EXPECT_EQ(best.targetFace, 1);
  // Only the end faces of the box: nothing lies in the top.
  options = CFrameGroSearchOptions{};
  options.targetFace = 1;
  options.operatorFace = 5;
  EXPECT_FALSE(SearchGroovePlanes(s.beam, s.box, options, 0.16, best));
}

TEST_F(BodyIntersectTest, FacePairPassedThroughComesInAxisOrder) {
  const CFramePlankBody beam = Box({0, 0, 0}, 2, 0.2, 0.1);
  const CFramePlankBody joist = BoxAlongY({1, -0.5, 0.06}, 1, 0.05, 0.2);
  CFrameBodyIntersection r;
  ASSERT_TRUE(Intersect(joist, beam, r));
  int face = -1, opposite = -1;
  CFrameEndPlaneHit ends[2];
  ASSERT_TRUE(FindGroovePair(r, joist, beam, face, opposite, ends, 0));
  EXPECT_EQ(face, 1);
  EXPECT_EQ(opposite, 3);
  // The joist's middle plane meets the beam's top and both sides; the last of
  // them, the left side, is the first record; no end face is met.
  EXPECT_TRUE(ends[0].hit);
  EXPECT_NEAR(ends[0].plane.b, 1, 1e-9);
  EXPECT_NEAR(ends[0].distance, 0.6, 1e-9);
  EXPECT_FALSE(ends[1].hit);

  // The same joist running the other way meets face 3 first.
  const CFramePlankBody back = [] {
    CFramePlankFrame f = AxisFrame({1, 0.5, 0.06}, 1, 0.05, 0.2);
    f.E = f.S + FrameVec{0, -1, 0};
    f.X = {0, -1, 0};
    f.Y = {1, 0, 0};
    return CFramePlankBody(f);
  }();
  ASSERT_TRUE(Intersect(back, beam, r));
  ASSERT_TRUE(FindGroovePair(r, back, beam, face, opposite, nullptr, 0));
  EXPECT_EQ(face, 3);
  EXPECT_EQ(opposite, 1);
}

void ExpectPlane(const PlaneEq& e, const PlaneEq& want, const char* what) {
  EXPECT_NEAR(e.a, want.a, 1e-9) << what;
  EXPECT_NEAR(e.b, want.b, 1e-9) << what;
  EXPECT_NEAR(e.c, want.c, 1e-9) << what;
  EXPECT_NEAR(e.d, want.d, 1e-9) << what;
}

TEST_F(BodyIntersectTest, OperatorEntryAnalysis) {
  const CFramePlankBody beam = Box({0, 0, 0}, 2, 0.2, 0.1);
  CFrameOperatorHit hit;
  // Entering: a joist sunk 0.04 into the top gives a groove.
  EXPECT_EQ(FindOperatorGroove(beam, BoxAlongY({1, -0.5, 0.06}, 1, 0.05, 0.2), {}, hit), 1);
  EXPECT_EQ(hit.groove.targetFace, 0);
  EXPECT_NEAR(hit.groove.depthA, 0.04, 1e-9);

  // Passing through the middle: the target ends at the post's near side and
  // its far part begins at the post's far side.
  const CFramePlankBody post = BoxAlongY({1, -0.5, -0.1}, 1, 0.05, 0.3);
  EXPECT_EQ(FindOperatorGroove(beam, post, {}, hit), 3);
  EXPECT_EQ(hit.balk.faceA, 1);
  EXPECT_EQ(hit.balk.faceB, 3);
  EXPECT_EQ(hit.balk.beginStatus, 0);
  EXPECT_EQ(hit.balk.endStatus, 1);
  ExpectPlane(hit.balk.end, {1, 0, 0, -0.975}, "end");
  EXPECT_EQ(hit.balk.splitStatus, 1);
  ExpectPlane(hit.balk.split, {-1, 0, 0, 1.025}, "split");

  // Covering the begin end: the begin is cut back to the post's far side.
  EXPECT_EQ(FindOperatorGroove(beam, BoxAlongY({0, -0.5, -0.1}, 1, 0.05, 0.3), {}, hit), 3);
  EXPECT_EQ(hit.balk.beginStatus, 1);
  ExpectPlane(hit.balk.begin, {-1, 0, 0, 0.025}, "begin");
  EXPECT_EQ(hit.balk.endStatus, 0);
  EXPECT_EQ(hit.balk.splitStatus, 0);

  // Crossing at 60° in plan: the planes lie in the post's sides, facing away
  // from the material they keep.
  {
    const double c = 0.5, sn = std::sqrt(0.75);
    CFramePlankFrame f = AxisFrame({1 - 0.5 * c, -0.5 * sn, -0.1}, 1, 0.05, 0.3);
    f.X = {c, sn, 0};
    f.Y = {-sn, c, 0};
    f.E = f.S + f.X;
    const CFramePlankBody oblique(f);
    const auto flipped = [](const PlaneEq& e) { return PlaneEq{-e.a, -e.b, -e.c, -e.d}; };
    EXPECT_EQ(FindOperatorGroove(beam, oblique, {}, hit), 3);
    EXPECT_EQ(hit.balk.endStatus, 1);
    ExpectPlane(hit.balk.end, flipped(oblique.faces[3].plane), "oblique end");
    EXPECT_EQ(hit.balk.splitStatus, 1);
    ExpectPlane(hit.balk.split, flipped(oblique.faces[1].plane), "oblique split");
  }

  // A post turned 45° about its axis meets the sides with a corner: the cut
  // is square to the beam at the piece's far end.
  {
    const double r = std::sqrt(0.5);
    CFramePlankFrame f = AxisFrame({1 - 0.15 * r, -0.5, 0.05 - 0.15 * r}, 1, 0.3, 0.3);
    f.X = {0, 1, 0};
    f.Y = {-r, 0, r};
    f.Z = {r, 0, r};
    f.E = f.S + f.X;
    EXPECT_EQ(FindOperatorGroove(beam, CFramePlankBody(f), {}, hit), 2);
    EXPECT_EQ(hit.balk.endStatus, 2);
    ExpectPlane(hit.balk.end, {1, 0, 0, -(1.05 - 0.3 * r)}, "diamond end");
  }

  // Keeping only the last piece: no balk answer, and no groove either.
  CFrameGroSearchOptions last;
  last.pieceSelection = -1;
  CFrameBalkCutPlanes balk;
  CFramePlankBody postBox = post;
  ClassifyOverlap(postBox, beam, 0.0001);
  ASSERT_TRUE(FindBalkCutPlanes(beam, postBox, last, balk));
  EXPECT_EQ(balk.endStatus, 0);
  EXPECT_EQ(balk.beginStatus, 1);
  ExpectPlane(balk.begin, {-1, 0, 0, 1.025}, "last piece's begin");

  // Wholly inside the operator, and apart.
  const CFramePlankBody batten = Box({0.5, 0.03, 0.05}, 1, 0.05, 0.05);
  EXPECT_EQ(FindOperatorGroove(batten, Box({0, 0, 0}, 2, 0.2, 0.2), {}, hit), 4);
  EXPECT_EQ(FindOperatorGroove(beam, Box({0, 1, 0}, 2, 0.2, 0.1), {}, hit), 0);
}

// A post across the beam's sides that stops 0.005 above its bottom passes across
// only when the beam's side clearance (0.01) is left out at the top and bottom.
TEST_F(BodyIntersectTest, BalkCutLeavesOutTheTargetsSideClearance) {
  struct ClearancePlank : optest::FramePlank {
    using FramePlank::FramePlank;
    double GetSideClearance(int kind) override { return kind == 1 ? clearance : 0; }
    double clearance = 0;
  };
  ClearancePlank plank(AxisFrame({0, 0, 0}, 2, 0.2, 0.1));
  CFramePlankBody post = BoxAlongY({1, -0.5, 0.005}, 1, 0.05, 0.3);
  CFrameBalkCutPlanes balk;
  for (double clearance : {0.0, 0.001, 0.01}) {
    plank.clearance = clearance;
    const CFramePlankBody beam(&plank);
    CFramePlankBody box = post;
    ASSERT_GT(ClassifyOverlap(box, beam, 0.0001), 0);
    EXPECT_EQ(FindBalkCutPlanes(beam, box, {}, balk), clearance > 0.0011) << clearance;
  }
  EXPECT_EQ(balk.endStatus, 1);
  EXPECT_EQ(balk.splitStatus, 1);
}

// A post turned 45° about its axis and 10° in plan passing through the beam near
// its begin: the beam's end is cut back square to where the nearer piece ends,
// and the post's box grows over the rest of the length, to the beam's edge lines
// at its end point.
TEST_F(BodyIntersectTest, SquareBalkCutGrowsTheBoxOverTheEndItCovers) {
  const CFramePlankBody beam = Box({0, 0, 0}, 2, 0.2, 0.1);
  const double r = std::sqrt(0.5), sn = std::sin(10 * 3.14159265358979323846 / 180),
               cs = std::cos(10 * 3.14159265358979323846 / 180);
  const FrameVec x{sn, cs, 0}, y0{-cs, sn, 0}, z0{0, 0, 1};
  CFramePlankFrame f = AxisFrame({0, 0, 0}, 1, 0.3, 0.3);
  f.X = x;
  f.Y = (y0 + z0) * r;
  f.Z = (z0 - y0) * r;
  f.S = FrameVec{0.2, 0, 0.05} - x * 0.5 - f.Z * 0.15;
  f.E = f.S + f.X;
  CFramePlankBody box(f);
  const CFramePlankBody before = box;
  CFrameBalkCutPlanes balk;
  ASSERT_TRUE(FindBalkCutPlanes(beam, box, {}, balk));
  ASSERT_EQ(balk.endStatus, 2);
  EXPECT_EQ(balk.beginStatus, 0);
  int grown = 0;
  for (int i = 0; i < 4; ++i) {
    double farthest = -1;
    for (double yy : {-0.1, 0.1})
      for (double zz : {0.0, 0.1}) farthest = std::max(farthest, box.faces[i].plane.SignedDistance(FrameVec{2, yy, zz}));
    if (std::abs(before.faces[i].plane.d - box.faces[i].plane.d) < 1e-9) {
      EXPECT_LT(farthest, 0.0001) << "face " << i << " left where the beam's end lies beyond it";
      continue;
    }
    ++grown;
    EXPECT_NEAR(farthest, 0, 1e-9) << "face " << i << " reaches the beam's farthest end edge line";
  }
  EXPECT_EQ(grown, 2) << "the two faces towards the end";
}

TEST_F(BodyIntersectTest, GrooveFilledFromPlanesSwapsARightSideGroove) {
  const SunkJoist s;
  CFrameGroPlanes top;
  ASSERT_TRUE(FindGroPlanesX(s.beam, 0, s.box, s.box.faces[2], top));
  CompleteGroPlanes(top, s.beam);
  CFrameMcGroove groove;
  groove.par[0] = 301;
  ASSERT_TRUE(FillGrooveFromGroPlanes(top, s.beam, groove));
  const double want[] = {301, 1.025, 0, 1.025, 0.2, 0.04, 0.05, 0, 1, 0};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(groove.par[i], want[i], 1e-9) << "par" << i;

  // The same groove given by its other wall, lying right of that line: swapped
  // and fitted, it is the same machining.
  CFrameGroPlanes right = top;
  right.rightSide = true;
  right.ax = right.cx, right.bx = right.dx;
  CFrameMcGroove swapped;
  swapped.par[0] = 301;
  ASSERT_TRUE(FillGrooveFromGroPlanes(right, s.beam, swapped));
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(swapped.par[i], want[i], 1e-9) << "par" << i;
}

// Groove candidates on the top face of a 2 × 0.2 × 0.2 target.
CFrameGroPlanes Candidate(double depth, double length = 0.2) {
  CFrameGroPlanes g;
  g.targetFace = 0;
  g.operatorFace = 1;
  g.ax = 1, g.ay = 0, g.bx = 1, g.by = length;
  g.cx = 1.05, g.cy = 0, g.dx = 1.05, g.dy = length;
  g.width = 0.05;
  g.depthA = g.depthB = g.depthC = g.depthD = depth;
  return g;
}

TEST_F(BodyIntersectTest, BetterGroovePlanesRuleByRule) {
  const CFramePlankBody target = Box({0, 0, 0}, 2, 0.2, 0.2);
  const double limit = 0.16;
  struct Case {
    const char* what;
    CFrameGroPlanes cand, best;
    int filter;
    bool wins;
  };
  CFrameGroPlanes none;
  CFrameGroPlanes onSide = Candidate(0.04);
  onSide.targetFace = 1;
  CFrameGroPlanes far = Candidate(0.04);
  far.ax = far.bx = far.cx = far.dx = 5;  // midpoint 3 beyond the face end
  CFrameGroPlanes tiltedEnd = Candidate(0.04);
  tiltedEnd.targetFace = 4, tiltedEnd.tilt = 0.1, tiltedEnd.depthB = 0.05;
  CFrameGroPlanes endOperator = Candidate(0.04);
  endOperator.operatorFace = 4;
  CFrameGroPlanes turned = Candidate(0.04);
  turned.turned = true;
  CFrameGroPlanes tilted = Candidate(0.04);
  tilted.tilt = 0.1;
  CFrameGroPlanes shortEdge = Candidate(0.04, 0.19);
  shortEdge.cy = 0, shortEdge.dy = 0.19;
  const Case cases[] = {
      {"first candidate", Candidate(0.04), none, 0, true},
      {"filtered face wins", onSide, Candidate(0.04), 2, true},
      {"filtered face kept", onSide, Candidate(0.04), 1, false},
      {"far from the outline loses", far, Candidate(0.04), 0, false},
      {"tilted end face loses", tiltedEnd, Candidate(0.04), 0, false},
      {"deeper than the limit loses", Candidate(0.17), Candidate(0.02), 0, false},
      {"within limit + 0.00001 stays in", Candidate(0.160005), Candidate(0.02), 0, false},
      {"within the limit wins over too deep", Candidate(0.15), Candidate(0.17), 0, true},
      {"through wins", Candidate(0.04), shortEdge, 0, true},
      {"operator end face loses", endOperator, Candidate(0.04), 0, false},
      {"long operator face wins", Candidate(0.04), endOperator, 0, true},
      {"turned loses", turned, Candidate(0.04), 0, false},
      {"smaller angle wins", Candidate(0.04), tilted, 0, true},
      {"larger angle loses", tilted, Candidate(0.04), 0, false},
      {"shallower wins", Candidate(0.03), Candidate(0.04), 0, true},
      {"deeper loses", Candidate(0.05), Candidate(0.04), 0, false},
      {"equal keeps the newer", Candidate(0.04), Candidate(0.04), 0, true},
  };
  for (const Case& c : cases) {
    CFrameGroPlanes cand = c.cand, best = c.best;
    if (best.edgeLength == 0 && best.targetFace >= 0) CompleteGroPlanes(best, target);
    EXPECT_EQ(IsBetterGroPlanes(cand, best, target, c.filter, limit), c.wins) << c.what;
  }
}

TEST_F(BodyIntersectTest, EqualGroovesChooseTheLongerEdge) {
  // Not through either way: both edges stop short of the face's far side.
  const CFramePlankBody target = Box({0, 0, 0}, 2, 0.2, 0.2);
  CFrameGroPlanes longer = Candidate(0.04, 0.15), shorter = Candidate(0.04, 0.1498);
  longer.depthA += 0.0002;  // depth sums within 0.001
  CompleteGroPlanes(shorter, target);
  CompleteGroPlanes(longer, target);
  CFrameGroPlanes cand = longer;
  EXPECT_TRUE(IsBetterGroPlanes(cand, shorter, target, 0, 0.16));
  cand = shorter;
  EXPECT_FALSE(IsBetterGroPlanes(cand, longer, target, 0, 0.16));
}

TEST_F(BodyIntersectTest, GrooveDepthLimitDefaultsWithoutEnvironment) { EXPECT_DOUBLE_EQ(GrooveMaxDepth(), 0.16); }

}  // namespace
