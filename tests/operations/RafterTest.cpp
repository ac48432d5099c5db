// Hip and valley rafters under two slopes, and rafter ending shapes, on timber
// planks of the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "EnvTestSupport.hpp"
#include "Operations/HipRafter.hpp"
#include "Operations/RafterEnds.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kEps = 1e-6;

// Materials of the rafters: a 45 × 195 plank, a square one and the slopes' rafters.
constexpr const char* kRafterBlocks = R"(<sparvik><materials>
<material id="C24-45x195" shape="rect" thickness="0.045" height="0.195"/>
<material id="C24-45x220" shape="rect" thickness="0.045" height="0.220"/>
<material id="Square" shape="rect" thickness="0.1" height="0.1"/>
</materials></sparvik>)";

struct Rafters : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    LoadBlocks(kRafterBlocks);
    env = std::make_unique<CFrameOpEnv>();
  }
  void TearDown() override {
    env.reset();
    TimberFixture::TearDown();
  }
  // A plank from begin to end with the up direction, 45 × 195 unless given.
  CFramePlankHandlerPlank& Plank(FrameVec begin, FrameVec end, FrameVec up = {0, 0, 1}, double width = 0.045,
                                 double height = 0.195) {
    CFramePlankHandlerPlank& p = Timber(GetPlankX(Place(), true));
    p.SetWidth(width);
    p.SetHeight(height);
    p.SetBegEnd(begin, end, up, false);
    return p;
  }
  // A rafter hanging from the slope z = s·(p·dir) (dir horizontal, the way up),
  // its top centre line on the slope, at `across` along the horizontal normal.
  CFramePlankHandlerPlank& Rafter(FrameVec dir, FrameVec side, double across, double from, double to, double s) {
    const double len = std::sqrt(1 + s * s);
    const FrameVec up = (dir * -s + FrameVec(0, 0, 1)) * (1 / len);
    const auto onSlope = [&](double a) {
      const FrameVec p = side * across + dir * a;
      return FrameVec(p.x, p.y, s * a) - up * 0.195;
    };
    return Plank(onSlope(from), onSlope(to), up);
  }
  std::unique_ptr<CFrameOpEnv> env;
};

int CountCode(IFramePlankHandler& plank, int from, int to) {
  int n = 0;
  const CFrameMcList& list = plank.ReadMcList();
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (list.At(i).TypeCode() >= from && list.At(i).TypeCode() <= to) ++n;
  return n;
}
const CFrameMcBase* FirstOf(IFramePlankHandler& plank, int code) {
  const CFrameMcList& list = plank.ReadMcList();
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (list.At(i).TypeCode() == code) return &list.At(i);
  return nullptr;
}

// Slopes of 30° meeting along y = −x: the south one rising north (z = t·y), the east
// one rising west (z = −t·x): a hip. Negated slopes make the same line a valley.
struct Slopes {
  double t;
  PlaneEq south, east;
  explicit Slopes(double sign) : t(sign * std::tan(30 * kDeg)) {
    const double l = std::sqrt(1 + t * t);
    south = {0, -t / l, 1 / l, 0};
    east = {t / l, 0, 1 / l, 0};
  }
};

TEST_F(Rafters, HipAndValleyRaftersTouchBothSlopes) {
  struct Case {
    const char* name;
    double sign;  // +1 hip, −1 valley
    int shape;
    bool greater;
    const char* material;
    bool rotated;
    double across;  // c
  } cases[] = {
      {"hip, first shape", +1, 0, false, "C24-45x195", false, 0.045},
      {"hip, second shape", +1, 1, false, "C24-45x195", false, 0.045},
      {"valley, second shape", -1, 1, false, "C24-45x195", false, 0.045},
      {"hip, greater measure to width", +1, 0, true, "C24-45x195", true, 0.195},
      {"square section never turned", +1, 0, true, "Square", false, 0.1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Slopes slopes(k.sign);
    CFramePlankHandlerPlank& south = Rafter({0, 1, 0}, {1, 0, 0}, -3, 0, 2, slopes.t);
    CFramePlankHandlerPlank& east = Rafter({-1, 0, 0}, {0, 1, 0}, 3, 0, 2, slopes.t);
    CFramePlankList list;
    list.Add(south, 0);
    list.Add(east, 0);
    ASSERT_TRUE(CreateRafter(list, true, nullptr, 0));
    CFrameMitreSettings s;
    s.shape = k.shape;
    s.greaterToWidth = k.greater;
    s.matId = k.material;
    CFrameMitreResult r;
    ASSERT_TRUE(CreateRafter(list, false, &s, 0, &r));
    EXPECT_EQ(r.rotated, k.rotated);
    EXPECT_NEAR(r.c, k.across, kEps);
    EXPECT_NEAR(r.h, r.c / 2, kEps);  // equal slopes split the width evenly
    auto* made = dynamic_cast<CFramePlankHandlerPlank*>(env->GetContainer().Find(r.made));
    ASSERT_NE(made, nullptr);
    CFramePlankFrame f;
    made->GetBottomLine3D(f);
    // The top of the plank (its face looking up): its two edges relative to the slopes.
    CFramePlankBody body(made);
    FrameVec top;
    const int face = GetTopFaceRefPoint(body, top);
    const CPlanePoly& upper = body.faces[face];
    const FrameVec e1 = upper.PlaneToWorld(0.5, 0), e2 = upper.PlaneToWorld(0.5, upper.height);
    const FrameVec mid = (e1 + e2) * 0.5;
    const bool second = k.shape == 1;
    const bool hip = k.sign > 0;
    if (second && hip) {
      // f = 0: the top's middle on the meeting line, cut to the slopes by the saw (A 0, B 0).
      EXPECT_NEAR(slopes.south.SignedDistance(mid), 0, kEps);
      EXPECT_NEAR(slopes.east.SignedDistance(mid), 0, kEps);
      const CFrameMcBase* saw = FirstOf(*made, 305);
      ASSERT_NE(saw, nullptr);
      EXPECT_EQ(saw->par[4], 0);
      EXPECT_NEAR(saw->par[5], 0, kEps);
      EXPECT_NEAR(saw->par[6], saw->par[7], kEps);  // C and D: the same slope on both sides
    } else {
      // f = g: each edge of the top on one slope, the other slope above it.
      const double d1 = std::min(std::fabs(slopes.south.SignedDistance(e1)), std::fabs(slopes.east.SignedDistance(e1)));
      const double d2 = std::min(std::fabs(slopes.south.SignedDistance(e2)), std::fabs(slopes.east.SignedDistance(e2)));
      EXPECT_NEAR(d1, 0, kEps);
      EXPECT_NEAR(d2, 0, kEps);
      EXPECT_NEAR(r.f, r.g, kEps);
      const CFrameMcBase* saw = FirstOf(*made, 305);
      EXPECT_EQ(saw != nullptr, second);
      if (saw != nullptr) {
        EXPECT_NEAR(saw->par[4], -r.g, kEps);
      }
    }
    // The plank runs up the meeting line and is no longer the south rafter's copy.
    EXPECT_GT(f.E.z, f.S.z);
    EXPECT_EQ(made->GetMatId(), k.material);
    EXPECT_EQ(CountCode(*made, 100, 299), 0);
  }
}

TEST_F(Rafters, SelectionsThatDefineNoRafterMakeNothing) {
  const Slopes slopes(+1);
  CFramePlankHandlerPlank& south = Rafter({0, 1, 0}, {1, 0, 0}, -3, 0, 2, slopes.t);
  CFramePlankHandlerPlank& east = Rafter({-1, 0, 0}, {0, 1, 0}, 3, 0, 2, slopes.t);
  CFramePlankHandlerPlank& parallel = Rafter({0, 1, 0}, {1, 0, 0}, -5, 0, 2, slopes.t);
  // Nearly flat slopes whose planes still meet: both traces horizontal.
  CFramePlankHandlerPlank& flat1 = Rafter({0, 1, 0}, {1, 0, 0}, 10, 0, 2, 0.0008);
  CFramePlankHandlerPlank& flat2 = Rafter({0, -1, 0}, {1, 0, 0}, 10.1, -4, -6, 0.0008);
  CFrameMitreSettings s;
  s.matId = "C24-45x195";
  struct Case {
    const char* name;
    std::vector<IFramePlankHandler*> planks;
    CFrameMitreResult::Status status;
  } cases[] = {
      {"one plank", {&south}, CFrameMitreResult::kNoSlopes},
      {"three planks", {&south, &east, &parallel}, CFrameMitreResult::kNoSlopes},
      {"parallel slopes", {&south, &parallel}, CFrameMitreResult::kNoSlopes},
      {"flat traces", {&flat1, &flat2}, CFrameMitreResult::kFlat},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CFramePlankList list;
    for (IFramePlankHandler* p : k.planks) list.Add(*p, 0);
    CFrameMitreResult r;
    EXPECT_FALSE(CreateRafter(list, false, &s, 0, &r));
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(Test().Host().Db().ElementGuids().size(), 5u);
  }
  // An unknown material is refused before a plank is made.
  CFramePlankList list;
  list.Add(south, 0);
  list.Add(east, 0);
  s.matId = "Oak-1x1";
  try {
    CreateRafter(list, false, &s, 0);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Bad matid");
  }
}

// --- rafter ending shapes -------------------------------------------------------------

TEST(RafterValues, CoupleAWithBAndC) {
  struct Case {
    const char* name;
    int shape;
    double a, b, c;
    int changed;
    double pitch;
    double wantA, wantB, wantC;
    bool enabled, cEnabled;
  } cases[] = {
      {"shape 0: B from A and C", 0, 0.05, 0, 30 * kDeg, kRafterValueA, 0.5, 0.05, 0.15 / std::tan(30 * kDeg),
       30 * kDeg, true, true},
      {"shape 0: C from B", 0, 0.05, 0.15, 30 * kDeg, kRafterValueB, 0.5, 0.05, 0.15, 45 * kDeg, true, true},
      {"shape 0: C 0 gives B 99", 0, 0.05, 0, 0, kRafterValueC, 0.5, 0.05, 99, 0, true, true},
      {"shape 0: A limited to H", 0, 0.3, 0, 30 * kDeg, kRafterValueA, 0.5, 0.2, 0, 30 * kDeg, true, true},
      {"shape 0: B 0 gives a right angle", 0, 0.05, 0, 0, kRafterValueB, 0.5, 0.05, 0, 90 * kDeg, true, true},
      {"shape 1: B along the pitch", 1, 0.05, 0, 0, kRafterValueA, 30 * kDeg, 0.05,
       (0.2 / std::cos(30 * kDeg) - 0.05) / std::tan(30 * kDeg), 0, true, false},
      {"shape 1: flatter than a degree", 1, 0.05, 0.07, 0, kRafterValueA, 0.5 * kDeg, 0.05, 0.07, 0, false, false},
      {"shape 2: the rest below the plumb cut", 2, 0.05, 0, 45 * kDeg, kRafterValueA, 30 * kDeg, 0.05,
       0.2 - 0.05 * std::cos(30 * kDeg), 45 * kDeg, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CFrameRafterEndSettings r;
    r.shape = k.shape;
    r.a = k.a;
    r.b = k.b;
    r.c = k.c;
    const CFrameRafterEditState state = UpdateRafterValues(r, k.changed, 0.2, k.pitch);
    EXPECT_NEAR(r.a, k.wantA, 1e-9);
    EXPECT_NEAR(r.b, k.wantB, 1e-9);
    EXPECT_NEAR(r.c, k.wantC, 1e-9);
    EXPECT_EQ(state.enabled, k.enabled);
    EXPECT_EQ(state.cEnabled, k.cEnabled);
  }
}

TEST_F(Rafters, EndingShapesCutTheEndsWithoutChangingTheLength) {
  // A 45 × 195 rafter rising 30° from begin to end.
  const FrameVec rise(std::cos(30 * kDeg), 0, std::sin(30 * kDeg));
  struct Case {
    const char* name;
    int shape;
    bool begin, end;
    double e;  // drip groove angle, 0 without
    int beginCuts, endCuts, grooves;
  } cases[] = {
      {"shape 0 at both ends", 0, true, true, 0, 1, 1, 0},
      {"shape 1: seat cut at the lower end, plumb cuts at both", 1, true, true, 0, 2, 1, 0},
      {"shape 2 at the begin with a drip groove", 2, true, false, 45 * kDeg, 2, 0, 1},
      {"E 89 degrees: no drip groove", 2, true, false, 89 * kDeg, 2, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CFramePlankHandlerPlank& p = Plank({0, 0, 0}, rise * 4.0, {-rise.z, 0, rise.x});
    const double length = p.GetLength();
    CFrameRafterEndSettings r;
    r.shape = k.shape;
    r.atBegin = k.begin;
    r.atEnd = k.end;
    r.h = 0.195;
    r.drip = k.e > 0;
    r.dripBegin = true;
    r.e = k.e;
    r.d = 0.1;
    r.f = 0.015;
    ASSERT_EQ(ApplyRafterEnds(r, p), EFrameRafterEndResult::kApplied);
    EXPECT_EQ(CountCode(p, 100, 199), k.beginCuts);
    EXPECT_EQ(CountCode(p, 200, 299), k.endCuts);
    EXPECT_EQ(CountCode(p, 301, 301), k.grooves);
    if (k.grooves > 0) {
      const CFrameMcBase* g = FirstOf(p, 301);
      EXPECT_EQ(g->par[8], 3);  // the bottom
      EXPECT_NEAR(g->par[5], 0.015 / std::cos(k.e), 1e-9);
      EXPECT_NEAR(g->par[7], 45, 1e-9);
    }
    EXPECT_NEAR(p.GetLength(), length, 1e-9);
  }
}

TEST_F(Rafters, RemovingExistingMachiningsActsWithTheFirstCutOnly) {
  CFramePlankHandlerPlank& p = Plank({0, 0, 0}, {3, 0, 1.5});
  CFrameRafterEndSettings r;
  r.h = 0.195;
  r.shape = 0;
  ApplyRafterEnds(r, p);  // an old cut at the begin
  ASSERT_EQ(CountCode(p, 100, 199), 1);
  r.shape = 2;
  r.c = 45 * kDeg;
  r.removeExisting = true;
  ApplyRafterEnds(r, p);
  EXPECT_EQ(CountCode(p, 100, 199), 2);  // the angled cut and the plumb cut, the old one gone
}

TEST_F(Rafters, OtherVerticalMeasuresAreSkippedAndLogged) {
  // Standing, 45 × 220; and lying on its side (Y up), 195 high and 45 wide: compared by width.
  CFramePlankHandlerPlank& tall = Plank({0, 0, 0}, {3, 0, 1.5}, {0, 0, 1}, 0.045, 0.220);
  CFramePlankHandlerPlank& onSide = Plank({0, 2, 0}, {3, 2, 1.5}, {0, -1, 0}, 0.195, 0.045);
  CFrameRafterEndSettings r;
  r.h = 0.195;
  const UInt32 lines = Settings().LogLineCount();
  EXPECT_EQ(ApplyRafterEnds(r, tall), EFrameRafterEndResult::kOtherHeight);
  EXPECT_EQ(CountCode(tall, 100, 299), 0);
  EXPECT_GT(Settings().LogLineCount(), lines);
  CFramePlankFrame f;
  onSide.GetBottomLine3D(f);
  EXPECT_FALSE(RafterMeasureOf(f).byHeight);
  EXPECT_NEAR(RafterMeasureOf(f).h, 0.195, 1e-9);
  EXPECT_EQ(ApplyRafterEnds(r, onSide), EFrameRafterEndResult::kApplied);
  EXPECT_EQ(CountCode(onSide, 100, 199), 1);
}

}  // namespace
