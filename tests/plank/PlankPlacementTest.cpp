/*
 * Checks how a plank's object record and library part parameters turn into a frame (begin S, end
 * E, axes X, Y and Z, length and section) and how edits change it. The fixture builds an older and
 * a newer library part, opens handlers on objects of them and lets a test set the stored values.
 * An edit by CFramePlankPlacement then writes into the open handler, and the frame is calculated
 * again from that same handler, so nothing is saved in between. Expected values are worked out by
 * plain vector arithmetic beside each case.
 */
#include "Plank/PlankPlacement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreFixture.hpp"
#include "FrameChecks.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/PlankBody.hpp"
#include "SpHost/Model.hpp"

namespace {

// One absolute tolerance serves coordinates, lengths and the components of unit vectors. Values
// that an edit must write as exact zeros are compared with EXPECT_EQ instead.
constexpr double kTol = 1e-7;

using framechecks::Deg;

void ExpectVec(const FrameVec& v, const FrameVec& want, const char* what) {
  framechecks::ExpectVec(v, want, what, kTol);
}
// A weaker check than comparing frames: Reverse exchanges begin and end and TurnSection exchanges
// W and H, yet both are expected to pass it. Tests that care about direction compare the vectors
// as well.
void ExpectSameSolid(const CFramePlankFrame& a, const CFramePlankFrame& b) {
  framechecks::ExpectSameSolid(a, b, kTol);
}

// The least a handler adds: the placement works on the record and parameters alone.
class TestPlank : public CFrameElemBase {
 protected:
  // These overrides leave the record and the parameters alone, so what a test reads back was put
  // there by the test or by the placement.
  bool PrepareSave(bool, bool) override { return true; }
  void AfterSave(int) override {}
  int UpdateBeforeSave() override { return kSaveNothing; }
};


// The length must not be zero, as there is no guard here; the unmirror test checks the length of
// its cross product before calling this.
FrameVec Unit(const FrameVec& v) { return v * (1.0 / v.Length()); }


// Looks only at the first byte of the mask field, whatever the field's type, and so relies on
// marking to set that byte.
template <class T>
bool Marked(const T& maskField) {
  return *reinterpret_cast<const UInt8*>(&maskField) != 0;
}

// Goes through the raw bytes, so a mark on a field that no test names is found too.
bool AnyMarked(const HostElementMask& mask) {
  return std::any_of(std::begin(mask.bytes), std::end(mask.bytes), [](UInt8 b) { return b != 0; });
}

using Values = std::vector<std::pair<const char*, double>>;

struct PlankPlacement_ : coretest::CoreFixture {
  Int32 part = 0;     // with iTiltAngleConverted, iBegZ, iEndZ and the sizes
  Int32 oldPart = 0;  // an older plank: the rise comes from iTiltAngle alone
  kl::CAcadStoryInfo stories;
  // Held by pointer so that the references returned by Open stay valid when a later Open makes the
  // vector grow.
  std::vector<std::unique_ptr<TestPlank>> planks;

  void SetUp() override {
    coretest::CoreFixture::SetUp();
    Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"1st"});
    std::vector<SpHost::Param> common;
    for (const char* name : {"iBegX", "iBegY", "iEndX", "iEndY", "zzyzx", "iLen", "A", "B", "iMatFixLen"})
      common.push_back(SpHost::NumberParam(name, HostParType::Length, 0));
    for (const char* name : {"iTiltAngle", "iRotAngle"})
      common.push_back(SpHost::NumberParam(name, HostParType::RealNum, 0));
    common.push_back(SpHost::NumberParam("iIsProjOnly", HostParType::Integer, 0));
    common.push_back(SpHost::NumberArrayParam("iProjTbl", HostParType::RealNum, 1, 9, std::vector<double>(9, 0.0)));
    // The older part has to be made before the next parameters are appended to the list, since
    // their absence is what sets the two parts apart.
    oldPart =
        Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Old plank", GS::Guid::Generate(), 1, 0.1, common));
    for (const char* name : {"iBegZ", "iEndZ", "iWidth", "iHeight"})
      common.push_back(SpHost::NumberParam(name, HostParType::Length, 0));
    // With a default of 1 the rise comes from iEndZ; a case that wants it taken from iTiltAngle on
    // this part sets the parameter to 0.
    common.push_back(SpHost::NumberParam("iTiltAngleConverted", HostParType::Integer, 1));
    part = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Plank", GS::Guid::Generate(), 1, 0.1, common));
  }

  // A plank object of the part on the floor, with the section w × h (in A and B:
  // iWidth and iHeight stay 0 until the plank is normalised).
  TestPlank& Open(Int32 libInd, Int16 floor = 0, double w = 0.045, double h = 0.145) {
    // The object starts out turned by 20 degrees, so an edit that forgot the object's own angle
    // would show up in the frame.
    const API_Guid guid = Test().Create(SpHost::MakeObject(libInd, {0, 0}, Deg(20), w, h, floor));
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, guid, rec);
    planks.push_back(std::make_unique<TestPlank>());
    planks.back()->OpenElem(&rec);
    planks.back()->GetParams().SetNum("A", w);  // as the host keeps them, where the part has them
    planks.back()->GetParams().SetNum("B", h);
    return *planks.back();
  }
  static void Set(TestPlank& p, const Values& values) {
    // A name the part lacks is a failure here, whereas Open ignores it for A and B. ASSERT_TRUE
    // returns from this helper only, so the remaining values are skipped but the calling test goes
    // on.
    for (const auto& v : values) ASSERT_TRUE(p.GetParams().SetNum(v.first, v.second)) << v.first;
  }
  static double Get(TestPlank& p, const char* name) { return p.GetParams().GetNumX(name); }
  // Makes a new placement for each call, so the frame reflects what the plank holds now and not
  // something an earlier placement object may have kept.
  CFramePlankFrame Frame(TestPlank& p) {
    CFramePlankFrame f;
    CFramePlankPlacement(p, stories).CalcPlankFrame(f);
    return f;
  }
  // The plank's frame after the edit.
  CFramePlankFrame After(TestPlank& p, void (CFramePlankPlacement::*edit)()) {
    CFramePlankPlacement placement(p, stories);
    (placement.*edit)();
    return Frame(p);
  }
  // A plank stored by hand, as the library part's own editing leaves it: object at
  // (x, y, level) turned by angle (mirrored when asked), with the given parameters.
  TestPlank& Place(double x, double y, double level, double angle, bool mirrored, const Values& values) {
    TestPlank& p = Open(part);
    // Written straight into the handler's record, which leaves the mask unmarked; a mark found
    // later therefore comes from the edit under test.
    p.Elem().object.pos = {x, y};
    p.Elem().object.level = level;
    p.Elem().object.angle = angle;
    p.Elem().object.reflected = mirrored ? 1 : 0;
    Set(p, values);
    return p;
  }
};

// The result is 1 for up, -1 for down and 0 otherwise. The cases put the limit about one degree
// from vertical (90.9 counts, 91.1 and 88.9 do not), and whole turns drop out: 450 acts as 90 and
// 270 as -90.
TEST(PlankPlacement, IsVerticalAngle) {
  const struct {
    double deg;
    int want;
  } cases[] = {{90, 1},   {89.5, 1},   {90.9, 1}, {91.1, 0}, {450, 1}, {-90, -1},
               {270, -1}, {-89.2, -1}, {0, 0},    {180, 0},  {88.9, 0}};
  for (const auto& c : cases) EXPECT_EQ(IsVerticalAngle(Deg(c.deg)), c.want) << c.deg << "°";
}

// SetBegEnd then CalcPlankFrame gives back begin, end and up (the up vector as its
// part across the axis); the normal form keeps that frame; a second identical write
// changes no object field.
TEST_F(PlankPlacement_, SetBegEndRoundTripsAndSurvivesTheNormalForm) {
  const struct Case {
    const char* name;
    bool old;
    Int16 floor;
    FrameVec p, q, up;
    // maySwap is the flag passed to SetBegEnd and swapped is the expected outcome. Among these
    // cases only the vertical plank pointing down is turned round, and only when the flag allows
    // it.
    bool maySwap, swapped;
  } cases[] = {
      {"horizontal along x", false, 0, {1, 2, 0.5}, {5, 2, 0.5}, {0, 0, 1}, true, false},
      {"horizontal diagonal, rolled", false, 0, {0, 0, 0}, {3, 4, 0}, {0.8, -0.6, 0.3}, true, false},
      {"tilted and rolled, first floor", false, 1, {1, 1, 3.2}, {4, 3, 5}, {-0.3, 0.2, 1}, true, false},
      {"tilted down", false, 0, {4, 3, 2}, {1, 1, 0.2}, {0, 0, 1}, true, false},
      {"vertical up", false, 0, {2, 1, 0}, {2, 1, 2.5}, {0, 1, 0}, true, false},
      {"vertical up, section turned", false, 1, {2, 1, 3}, {2, 1, 5}, {-0.6, 0.8, 0}, true, false},
      {"vertical down, swapped", false, 0, {2, 1, 2.5}, {2, 1, 0}, {1, 0, 0}, true, true},
      {"vertical down, kept", false, 0, {2, 1, 2.5}, {2, 1, 0}, {1, 0, 0}, false, false},
      {"older part, tilted", true, 0, {1, 1, 0.2}, {4, 3, 2}, {0, 0.3, 1}, true, false},
      {"older part, vertical", true, 1, {2, 1, 3}, {2, 1, 5}, {0, -1, 0}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlank& plank = Open(c.old ? oldPart : part, c.floor);
    CFramePlankPlacement placement(plank, stories);
    placement.SetBegEnd(c.p, c.q, c.up, c.maySwap);
    const CFramePlankFrame f = Frame(plank);
    // Taken from the requested ends even when they come back swapped: the up check uses d twice in
    // a product, so its sign cancels.
    const FrameVec d = Unit(c.q - c.p);
    ExpectVec(f.S, c.swapped ? c.q : c.p, "begin");
    ExpectVec(f.E, c.swapped ? c.p : c.q, "end");
    // The up vectors in the cases need not have unit length. In the diagonal case d is (0.6, 0.8,
    // 0) and the dot product is 0.48 - 0.48 = 0, so only the length, the root of 1.09, is divided
    // out.
    ExpectVec(f.Z, Unit(c.up - d * c.up.Dot(d)), "up");
    EXPECT_NEAR(f.W, 0.045, kTol);
    EXPECT_NEAR(f.H, 0.145, kTol);
    // The level is stored relative to the floor, which for floor 1 lies at 3.0: a begin at z 3.2
    // gives level 0.2. When the ends are swapped, the level follows the new begin.
    EXPECT_NEAR(plank.Elem().object.level, (c.swapped ? c.q : c.p).z - (c.floor == 1 ? 3.0 : 0.0), kTol);

    // Clears the marks left by the first write, which would otherwise hide whether the second one
    // marks anything.
    plank.Mask() = HostElementMask{};
    placement.SetBegEnd(c.p, c.q, c.up, c.maySwap);
    EXPECT_FALSE(AnyMarked(plank.Mask())) << "the same placement again writes no object field";

    placement.NormalisePlacement();
    ExpectSameSolid(Frame(plank), f);
    ExpectVec(Frame(plank).S, f.S, "begin after the normal form");
    EXPECT_NEAR(Get(plank, "iLen"), f.L, kTol);
    EXPECT_EQ(Get(plank, "iBegX"), 0.0);
    EXPECT_EQ(Get(plank, "iBegY"), 0.0);
    // The older part has no iEndZ to read; its rise stays in iTiltAngle.
    if (!c.old) {
      EXPECT_NEAR(Get(plank, "iEndZ"), f.E.z - f.S.z, kTol);
    }
  }
}

// The normal form moves the begin point and the height offset into the object,
// converts an older rise into iEndZ, fills iWidth/iHeight and sizes A and B, and
// the frame stays where it was.
TEST_F(PlankPlacement_, NormalFormMovesOffsetsIntoTheObjectAndSizesIt) {
  // The begin offset is measured along the turned object, so 0.5 at 30 degrees moves the position
  // by (0.433, 0.25), from (1, 1) to about (1.433, 1.25). A raised begin of 0.2 likewise takes the
  // level from 0.5 to 0.7.
  const double c30 = std::cos(Deg(30)), s30 = std::sin(Deg(30));
  const struct Case {
    const char* name;
    double angle;
    Values values;
    FrameVec pos;  // position and level after
    // A becomes the plan length and not the length along the axis: the plank tilted by 30 degrees
    // is 2 / cos 30 = 2.309 long but gets 2. A vertical plank has no plan length and gets its
    // width, 0.045.
    double a, b;
  } cases[] = {
      {"begin 0.5 along a turned object, raised begin",
       Deg(30),
       {{"iBegX", 0.5}, {"iBegZ", 0.2}, {"iEndX", 2.5}, {"iEndZ", 0.2}},
       {1 + 0.5 * c30, 1 + 0.5 * s30, 0.7},
       2,
       0.145},
      {"older rise from the tilt",
       Deg(30),
       {{"iTiltAngleConverted", 0}, {"iTiltAngle", Deg(30)}, {"iEndX", 2}},
       {1, 1, 0.5},
       2,
       0.145},
      {"plan direction off the object's angle", 0, {{"iEndX", 1.2}, {"iEndY", 1.6}}, {1, 1, 0.5}, 2, 0.145},
      {"vertical",
       Deg(30),
       {{"iBegX", 0.5}, {"iEndX", 0.5}, {"iEndZ", 2}},
       {1 + 0.5 * c30, 1 + 0.5 * s30, 0.5},
       0.045,
       0.145},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlank& plank = Place(1, 1, 0.5, c.angle, false, c.values);
    const CFramePlankFrame before = Frame(plank);
    CFramePlankPlacement(plank, stories).NormalisePlacement();
    ExpectSameSolid(Frame(plank), before);
    ExpectVec({plank.Elem().object.pos.x, plank.Elem().object.pos.y, plank.Elem().object.level}, c.pos, "position");
    // These must be exact zeros, not small remainders. iEndY is among them because the object's
    // angle takes over the plan direction: an end at (1.2, 1.6) becomes 2 along the object's own x
    // axis.
    for (const char* name : {"iBegX", "iBegY", "iBegZ", "iEndY"}) EXPECT_EQ(Get(plank, name), 0.0) << name;
    EXPECT_EQ(Get(plank, "iTiltAngleConverted"), 1.0);
    EXPECT_NEAR(Get(plank, "iWidth"), 0.045, kTol);
    EXPECT_NEAR(Get(plank, "iHeight"), 0.145, kTol);
    EXPECT_NEAR(plank.Elem().object.xRatio, c.a, kTol);
    EXPECT_NEAR(Get(plank, "A"), c.a, kTol);
    EXPECT_NEAR(plank.Elem().object.yRatio, c.b, kTol);
    EXPECT_NEAR(Get(plank, "B"), c.b, kTol);
    // Open already gave the plank an A of 0.045, so in the vertical case the size does not change
    // and no mark is demanded.
    if (c.a != 0.045) {
      EXPECT_TRUE(Marked(plank.Mask().object.xRatio)) << "the size is marked";
    }
  }
}

// At 30 degrees the plan length of 2 is kept and the axis grows to 2.309. Near vertical that rule
// would give about 229 for 89.5 degrees, so the plank is stood exactly upright with the old plan
// length as its height.
TEST_F(PlankPlacement_, SetTiltKeepsThePlanLengthAndStandsUpNearVertical) {
  const double c20 = std::cos(Deg(20)), s20 = std::sin(Deg(20));
  const struct {
    double deg;
    double length;
    FrameVec x;
  } cases[] = {{89.5, 2, {0, 0, 1}},
               {-89.5, 2, {0, 0, -1}},
               {30, 2 / std::cos(Deg(30)), {std::cos(Deg(30)) * c20, std::cos(Deg(30)) * s20, 0.5}},
               {0, 2, {c20, s20, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deg);
    TestPlank& plank = Place(1, 1, 0, Deg(20), false, {{"iEndX", 2}});
    CFramePlankPlacement(plank, stories).SetTilt(Deg(c.deg));
    const CFramePlankFrame f = Frame(plank);
    EXPECT_NEAR(f.L, c.length, kTol);
    ExpectVec(f.X, c.x, "axis");
    // The angle is stored as given, so 89.5 stays 89.5 although the axis is exactly vertical. Code
    // that reads iTiltAngle has to go through IsVerticalAngle rather than compare with 90.
    EXPECT_NEAR(Get(plank, "iTiltAngle"), Deg(c.deg), kTol);
    EXPECT_EQ(IsVerticalAngle(Get(plank, "iTiltAngle")), c.x.z == 1 ? 1 : c.x.z == -1 ? -1 : 0);
  }
  // Tilted back from vertical, the plank lies along the object's angle again.
  TestPlank& plank = Place(1, 1, 0, Deg(20), false, {{"iEndZ", 2}, {"iTiltAngle", Deg(90)}});
  // A vertical plank has no plan length to keep, so its height of 2 becomes the length when it is
  // laid down.
  CFramePlankPlacement(plank, stories).SetTilt(0);
  EXPECT_NEAR(Frame(plank).L, 2, kTol);
  ExpectVec(Frame(plank).X, {std::cos(Deg(20)), std::sin(Deg(20)), 0}, "lying again");
}

// Planks stored as the host leaves them, mirrored ones among them.
struct StoredCase {
  const char* name;
  double angle;
  bool mirrored;
  Values values;
};
// Shared by the tests for reversing, unmirroring, turning and reflecting, so an entry added here
// runs through all four. The vertical entries leave begin and end at the same plan point and put
// the whole length in iEndZ, negative together with a tilt of -90 for one pointing down.
const StoredCase kStoredPlanks[] = {
    {"horizontal, turned", Deg(20), false, {{"iEndX", 2}, {"iRotAngle", Deg(15)}}},
    {"tilted, rolled",
     Deg(-40),
     false,
     {{"iBegX", 0.3}, {"iEndX", 2}, {"iEndY", 0.5}, {"iEndZ", 0.8}, {"iRotAngle", Deg(70)}}},
    {"vertical, rolled", Deg(20), false, {{"iEndZ", 2}, {"iTiltAngle", Deg(90)}, {"iRotAngle", Deg(30)}}},
    {"mirrored, tilted, rolled",
     Deg(20),
     true,
     {{"iBegX", 0.3}, {"iEndX", 2}, {"iEndY", 0.5}, {"iEndZ", 0.8}, {"iRotAngle", Deg(70)}}},
    {"mirrored, vertical", Deg(20), true, {{"iEndZ", 2}, {"iTiltAngle", Deg(90)}, {"iRotAngle", Deg(30)}}},
    {"mirrored, vertical down", Deg(20), true, {{"iEndZ", -2}, {"iTiltAngle", Deg(-90)}}},
};

// For a mirrored plank the first reversal also clears the reflected flag. What two reversals bring
// back is therefore the frame, not necessarily the stored fields.
TEST_F(PlankPlacement_, ReverseKeepsTheSolidAndTwiceGivesItBack) {
  for (const StoredCase& s : kStoredPlanks) {
    SCOPED_TRACE(s.name);
    TestPlank& plank = Place(1, 1, 0.5, s.angle, s.mirrored, s.values);
    // Declarators in one declaration are evaluated from left to right, so before is read ahead of
    // the edit. Swapping them would compare the edited plank with itself.
    const CFramePlankFrame before = Frame(plank), once = After(plank, &CFramePlankPlacement::Reverse);
    ExpectSameSolid(once, before);
    ExpectVec(once.S, before.E, "begin");
    ExpectVec(once.X, -before.X, "axis");
    ExpectVec(once.Z, before.Z, "up");
    EXPECT_EQ(plank.Elem().object.reflected, 0);
    const CFramePlankFrame twice = After(plank, &CFramePlankPlacement::Reverse);
    ExpectVec(twice.S, before.S, "begin again");
    ExpectVec(twice.E, before.E, "end again");
    ExpectVec(twice.Y, before.Y, "width axis again");
  }
}

// The same call has two outcomes: a mirrored plank keeps its solid while the flag is cleared, and
// an unmirrored one keeps its begin and end but has its section mirrored.
TEST_F(PlankPlacement_, UnmirrorKeepsAMirroredPlankAndMirrorsAnUnmirroredSection) {
  for (const StoredCase& s : kStoredPlanks) {
    SCOPED_TRACE(s.name);
    TestPlank& plank = Place(1, 1, 0.5, s.angle, s.mirrored, s.values);
    const CFramePlankFrame before = Frame(plank), after = After(plank, &CFramePlankPlacement::Unmirror);
    EXPECT_EQ(plank.Elem().object.reflected, 0);
    // The mark is expected even where the flag was 0 from the start.
    EXPECT_TRUE(Marked(plank.Mask().object.reflected));
    ExpectVec(after.S, before.S, "begin");
    ExpectVec(after.E, before.E, "end");
    if (s.mirrored) {
      ExpectSameSolid(after, before);
      ExpectVec(after.Z, before.Z, "up");
    } else {
      // Mirrored across the vertical plane through the bottom line: the height
      // axis is reflected in that plane (for a vertical plank, the plane across
      // the object's angle).
      const FrameVec across = before.X.Cross({0, 0, 1});
      // The cross product of the axis with the vertical is the horizontal normal of the mirror
      // plane. It vanishes for a vertical plank, and there the direction of the object's angle
      // stands in for it.
      const FrameVec n = across.Length() > 1e-9 ? Unit(across) : FrameVec{std::cos(s.angle), std::sin(s.angle), 0};
      // Takes away twice the part along n. For a plank along x, n is (0, -1, 0), so the y
      // component of up changes sign and the z component stays.
      ExpectVec(after.Z, before.Z - n * (2 * n.Dot(before.Z)), "up reflected");
    }
  }
}

TEST_F(PlankPlacement_, TurnSectionKeepsTheSolidAndItsCentreLine) {
  for (const StoredCase& s : kStoredPlanks) {
    SCOPED_TRACE(s.name);
    TestPlank& plank = Place(1, 1, 0.5, s.angle, s.mirrored, s.values);
    const CFramePlankFrame before = Frame(plank), after = After(plank, &CFramePlankPlacement::TurnSection);
    EXPECT_NEAR(after.W, before.H, kTol);
    EXPECT_NEAR(after.H, before.W, kTol);
    ExpectSameSolid(after, before);
    // S lies on the bottom line, so turning the section has to move it. With a section of 0.045 by
    // 0.145 the centre is 0.0725 along Z before and 0.0225 along the new Z after.
    ExpectVec(after.S + after.Z * (after.H / 2), before.S + before.Z * (before.H / 2), "centre at the begin");
    ExpectVec(after.E + after.Z * (after.H / 2), before.E + before.Z * (before.H / 2), "centre at the end");
  }
  // A part without iWidth and iHeight keeps the section in A and B.
  TestPlank& old = Open(oldPart);
  Set(old, {{"iEndX", 2}, {"iTiltAngle", Deg(10)}, {"iRotAngle", Deg(30)}});
  const CFramePlankFrame before = Frame(old), after = After(old, &CFramePlankPlacement::TurnSection);
  ExpectSameSolid(after, before);
  // The size is kept both in the record and in the parameters, and both must follow. One side is
  // read from each: the new width from xRatio, the new height from B.
  EXPECT_NEAR(old.Elem().object.xRatio, 0.145, kTol);
  EXPECT_NEAR(Get(old, "B"), 0.045, kTol);
  EXPECT_TRUE(Marked(old.Mask().object.yRatio));
}

TEST_F(PlankPlacement_, TransformToPlaneReflectsTheSolid) {
  CPlanePoly mirror;
  mirror.plane = {1, 0, 0, -1};  // x = 1
  for (const StoredCase& s : kStoredPlanks) {
    SCOPED_TRACE(s.name);
    TestPlank& plank = Place(1, 1, 0.5, s.angle, s.mirrored, s.values);
    CFramePlankFrame want = Frame(plank);
    // Points are reflected with the plane's offset, directions without it. A begin at x = 1 stays
    // there, while an axis with x of 0.94 gets -0.94.
    for (FrameVec* p : {&want.S, &want.E}) p->x = 2 - p->x;
    for (FrameVec* v : {&want.X, &want.Y, &want.Z}) v->x = -v->x;
    CFramePlankPlacement(plank, stories).TransformToPlane(mirror);
    const CFramePlankFrame got = Frame(plank);
    // Begin and end are not compared one by one, so the reflected plank may run either way along
    // its line; only its solid and its up vector are fixed.
    ExpectSameSolid(got, want);
    ExpectVec(got.Z, want.Z, "up reflected");
  }
}

TEST_F(PlankPlacement_, MovingEndsChangesTheLengthAlongTheAxis) {
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "unmirrored");
    TestPlank& plank =
        Place(1, 1, 0.5, Deg(-40), mirrored, {{"iBegX", 0.3}, {"iEndX", 2}, {"iEndY", 0.5}, {"iEndZ", 0.8}});
    CFramePlankPlacement placement(plank, stories);
    const CFramePlankFrame f = Frame(plank);
    // A positive distance lengthens the plank at whichever end is moved, so the begin goes against
    // the axis.
    placement.MoveBegin(nullptr, 0.3, false);
    ExpectVec(Frame(plank).S, f.S - f.X * 0.3, "begin moved back");
    ExpectVec(Frame(plank).E, f.E, "end kept");
    EXPECT_NEAR(Get(plank, "zzyzx"), f.L + 0.3, kTol);

    // The body is built from the frame as it is after the first move. MoveBegin was given no body,
    // and both calls are expected to shift their end by just the distance asked for.
    CFramePlankBody body(Frame(plank));
    placement.MoveEnd(&body, -0.5);
    ExpectVec(Frame(plank).E, f.E - f.X * 0.5, "end moved in");
    EXPECT_NEAR(Get(plank, "zzyzx"), f.L - 0.2, kTol);
    CFramePlankFrame moved = f;  // the same section: 0.3 longer at the begin, 0.5 shorter at the end
    moved.S = f.S - f.X * 0.3;
    moved.E = f.E - f.X * 0.5;
    ExpectSameSolid(Frame(plank), moved);

    placement.SetLength(1.5);
    ExpectVec(Frame(plank).S, f.S - f.X * 0.3, "begin kept");
    EXPECT_NEAR(Frame(plank).L, 1.5, kTol);
    ExpectVec(Frame(plank).Z, f.Z, "up kept");

    placement.SetFixLen(1.2);
    EXPECT_NEAR(Get(plank, "iMatFixLen"), 1.2, kTol);
    EXPECT_NEAR(Frame(plank).L, 1.2, kTol);
    // A value this close to zero counts as no fixed length and is stored as exactly 0.
    placement.SetFixLen(0.00005);
    EXPECT_EQ(Get(plank, "iMatFixLen"), 0.0);
    EXPECT_NEAR(Frame(plank).L, 1.2, kTol) << "no fixed length keeps the length";
  }
}

TEST_F(PlankPlacement_, ProjectionCopyMovesItsBeginInItsOwnAxesAndLiesFlat) {
  // The tilt of 30 degrees is set on purpose: the frame must ignore it for such a copy.
  TestPlank& plank = Place(1, 1, 0.5, Deg(20), false, {{"iIsProjOnly", 1}, {"iEndX", 2}, {"iTiltAngle", Deg(30)}});
  ASSERT_TRUE(plank.GetParams().SetNum("iProjTbl", 3, 1, 1));
  EXPECT_NEAR(Frame(plank).X.z, 0, kTol) << "a copy in a view plane has no tilt";
  const double level = plank.Elem().object.level;
  // The move lands in iBegX, 0 - 0.1 = -0.1, and not in the object's position or level, so no
  // object field may be marked afterwards.
  CFramePlankPlacement(plank, stories).MoveBegin(nullptr, 0.1, true);
  EXPECT_NEAR(Get(plank, "iBegX"), -0.1, kTol);
  EXPECT_EQ(Get(plank, "iBegY"), 0.0);
  EXPECT_EQ(Get(plank, "iEndZ"), 0.0);
  EXPECT_EQ(plank.Elem().object.level, level);
  EXPECT_FALSE(AnyMarked(plank.Mask()));
}

TEST_F(PlankPlacement_, MissingPlacementParameterIsNamed) {
  // This part also lacks iBegY and the end parameters, so the expected message depends on
  // iRotAngle being the first missing one that is demanded.
  const Int32 bare = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Bare", GS::Guid::Generate(), 1, 0.1,
                                                           {SpHost::NumberParam("iTiltAngle", HostParType::RealNum, 0),
                                                            SpHost::NumberParam("iBegX", HostParType::Length, 0)}));
  TestPlank& plank = Open(bare);
  try {
    Frame(plank);
    // FAIL records the failure and returns from the test; it is reached only when no exception was
    // thrown.
    FAIL() << "a part without iRotAngle has no frame";
  } catch (const kl::CAcadException& e) {
    EXPECT_NE(std::string(e.what()).find("does not have parameter [iRotAngle]"), std::string::npos) << e.what();
  }
}

}  // namespace
