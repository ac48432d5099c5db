// Host elements read as planks: a roof's plane, other elements' plank boxes as
// frames, the refusals of every changing request, the answers of the queries, the
// order of two read-only handlers and the container's choice of handler.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>

#include "Plank/PlankBox.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankKinds.hpp"
#include "Plank/PlankReadOnly.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "TimberFixture.hpp"

namespace {

using GS::Pi;
// Absolute tolerance. The coordinates here are a few units in size, so double rounding stays far
// below it while a wrong formula exceeds it.
constexpr double kEps = 1e-9;

struct ReadOnlyKinds : coretest::TimberFixture {
  // A 30° single-plane roof at level 3 over x 1 .. 5, y 0 .. 4, right of its pivot
  // line (0, 0) -> (0, 4); a second contour when given.
  API_Guid Roof(bool risesRight, std::vector<API_Coord> second = {}, double slope = Pi / 6) {
    // The outline begins at x = 1 while the pivot line lies at x = 0. This gap matters: level 3
    // holds at the pivot, so the height at the outline's nearest edge already differs from 3 by
    // one unit's rise.
    SpHost::Element e = SpHost::MakeRoof({{1, 0}, {5, 0}, {5, 4}, {1, 4}}, {0, 0}, {0, 4}, 3.0, slope, 0.2);
    e.rec.roof().risesRight = risesRight ? 1 : 0;
    // The first contour is repeated unchanged, so a roof with a second contour can be held to the
    // same expected numbers as one without.
    if (!second.empty()) e.memo().poly = SpHost::Polygon::FromContours({{{1, 0}, {5, 0}, {5, 4}, {1, 4}}, second});
    return Test().Create(e);
  }
  API_Guid Wall() { return Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.7)); }
  // Exceptions from GetBottomLine3D pass through, which lets the refusal tests wrap this call in
  // Thrown.
  static CFramePlankFrame Frame(IFramePlankHandler& h) {
    CFramePlankFrame f;
    h.GetBottomLine3D(f);
    return f;
  }
  // The code and text of what the call throws; code 0 when nothing is thrown.
  template <class F>
  static std::pair<GSErrCode, std::string> Thrown(F call) {
    // Only CAcadException is turned into a result; another exception type escapes and fails the
    // test. The text is copied into a string, so it outlives the caught exception.
    try {
      call();
    } catch (const kl::CAcadException& e) {
      return {e.errorCode, e.what()};
    }
    return {0, ""};
  }
};

TEST_F(ReadOnlyKinds, ARoofIsAPlankUpItsSlopeFromTheOutlinesNearestEdge) {
  // For 30 degrees, t is the rise per horizontal unit (0.577), and dividing by c turns a
  // horizontal run into a length along the slope: 4 / 0.866 = 4.619.
  const double t = std::tan(Pi / 6), c = std::cos(Pi / 6), s = std::sin(Pi / 6);
  // Falling away to the right of the pivot line (side flag set), then rising there.
  for (bool risesRight : {false, true}) {
    SCOPED_TRACE(risesRight);
    CFramePlankHandlerRoof roof(Record(Roof(risesRight)));
    const CFramePlankFrame f = Frame(roof);
    // One unit from the pivot the plane stands at 3 + 0.577 = 3.577 when rising and at 3 - 0.577 =
    // 2.423 when falling.
    const double sign = risesRight ? 1 : -1;
    EXPECT_NEAR(f.S.x, 1, kEps) << "one unit right of the pivot line";
    EXPECT_NEAR(f.S.y, 2, kEps) << "in the middle of the outline along it";
    EXPECT_NEAR(f.S.z, 3 + sign * t, kEps);
    EXPECT_NEAR(f.L, 4 / c, kEps);
    EXPECT_NEAR(f.X.x, c, kEps);
    EXPECT_NEAR(f.X.z, sign * s, kEps) << "tilted by " << sign * 30 << " degrees";
    EXPECT_NEAR(f.W, 4, kEps);
    EXPECT_NEAR(f.H, 0.2, kEps);
    // The frame's bottom face is the roof's: the host's lowest point lies on it.
    API_Box3D host{};
    ASSERT_EQ(HostDatabase_GetElementBox(&roof.Elem().header, &host), NoError);
    // The lower end depends on the direction: a rising roof is lowest at S, a falling one at E,
    // where x = 5 gives 3 - 5 * 0.577 = 0.113.
    EXPECT_NEAR(std::min(f.S.z, f.E.z), host.zMin, kEps);
  }
  // Only the outline's first contour counts.
  CFramePlankHandlerRoof holed(Record(Roof(false, {{7, 1}, {8, 1}, {8, 2}})));
  EXPECT_NEAR(Frame(holed).L, 4 / c, kEps);
  EXPECT_NEAR(Frame(holed).W, 4, kEps);
}

TEST_F(ReadOnlyKinds, RoofsThatAreNoPlankFail) {
  // Construction stands outside Thrown: a steep roof is expected to be accepted as a handler and
  // to fail only when its frame is asked for.
  CFramePlankHandlerRoof steep(Record(Roof(false, {}, Pi / 2)));
  auto [code, text] = Thrown([&] { Frame(steep); });
  EXPECT_EQ(code, kFrameError);
  EXPECT_NE(text.find("Roof angle too close to 90 deg"), std::string::npos);

  CFramePlankHandlerRoof hip(
      Record(Test().Create(SpHost::MakeMultiPlaneRoof({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 3, 0.5, 0.2))));
  std::tie(code, text) = Thrown([&] { Frame(hip); });
  EXPECT_EQ(code, APIERR_GENERAL);
  EXPECT_NE(text.find("Unsupported roof type, please convert the roof to single-plane roofs"), std::string::npos);
}

TEST_F(ReadOnlyKinds, ChangingRequestsAreRefusedNamingTheOperation) {
  CFramePlankHandlerRoof roof(Record(Roof(false)));
  CFramePlankHandlerAcElem wall(Record(Wall()));
  // The casts give both pointers one type, without which the braced list could not be deduced.
  for (CFramePlankHandlerReadOnly* h :
       {static_cast<CFramePlankHandlerReadOnly*>(&roof), static_cast<CFramePlankHandlerReadOnly*>(&wall)}) {
    const std::string name = h->TypeName();
    const std::pair<const char*, std::function<void()>> requests[] = {
        {"Duplicate", [&] { h->Duplicate(); }},
        {"ProjInit", [&] { h->ProjInit(); }},
        {"GetElemMask", [&] { h->GetElemMask(); }},
    };
    for (const auto& [op, call] : requests) {
      const auto [code, text] = Thrown(call);
      EXPECT_EQ(code, kErrReadOnlyKind) << name << " " << op;
      // Searching backwards from position 0 can match only there, so this is a prefix test: the
      // message must start with the concrete type and operation, and may go on after the sentence.
      EXPECT_EQ(
          text.rfind(name + "::" + op +
                         " - operation not supported for this elem type (is read-only). Limit operation elements.",
                     0),
          0u)
          << text;
    }
    // Kept out of the table because this message names IFramePlankHandler instead of the concrete
    // type.
    const auto [code, text] = Thrown([&] { h->MoveBegEnd(nullptr, 0.1, 0.1); });
    EXPECT_EQ(code, kErrReadOnlyKind);
    EXPECT_NE(text.find("IFramePlankHandler::MoveBegEnd - operation not supported"), std::string::npos);

    // The queries answer nothing; nothing is saved.
    for (int kind = kPropPriority; kind <= kPropNotFlagBit1; ++kind) {
      // Starting from 7 shows that GetProp writes 0 even though it returns false; an untouched
      // output would fail. The text and weight checks below start from non-empty values for the
      // same reason.
      double value = 7;
      EXPECT_FALSE(h->GetProp(kind, value));
      EXPECT_EQ(value, 0);
      EXPECT_FALSE(h->SetProp(kind, 1));
    }
    std::string out = "x";
    h->GetTextProp(kTextPropMaterialId, out);
    EXPECT_EQ(out, "");
    CFrameWeightInfo weight{1, true, 1};
    h->GetWeightInfo(weight);
    EXPECT_EQ(weight.density, 0);
    EXPECT_FALSE(weight.known);
    EXPECT_EQ(weight.area, 0);
    EXPECT_FALSE(h->Reverse());
    EXPECT_EQ(h->IsProjection(), 0);
    EXPECT_EQ(h->kindMask, kElemKindHost);
    EXPECT_EQ(h->flags, kElemFlagReadOnly);
    EXPECT_EQ(h->SaveElem(true, true), kSaveNothing);
  }
  // An element without a plank box gets no handler.
  const auto [code, text] = Thrown([&] {
    // The constructor itself throws, so the object has to be created inside the wrapped call.
    CFramePlankHandlerAcElem text(Record(Test().Create(SpHost::MakeText({0, 0}, "Hall", 1))));
  });
  EXPECT_EQ(code, kErrReadOnlyKind);
  EXPECT_NE(text.find("CFramePlankHandlerAcElem::CFramePlankHandlerAcElem - operation not supported"),
            std::string::npos);
}

TEST_F(ReadOnlyKinds, ReadOnlyHandlersAreOrderedByTheirElements) {
  const API_Guid a = Wall(), b = Wall();
  // Two handlers on the same element are separate objects, so comparing them shows that identity
  // comes from the element.
  CFramePlankHandlerAcElem first(Record(a)), second(Record(b)), again(Record(a));
  const int ab = first.CompareSameKind(&second, 0), ba = second.CompareSameKind(&first, 0);
  EXPECT_NE(ab, 0);
  EXPECT_EQ(ab, -ba);
  // Only the signs are compared. The expected order is computed from the GUIDs, so the test holds
  // whichever of the two walls sorts first.
  EXPECT_EQ(ab < 0, GS::Guid(a).Compare(GS::Guid(b)) < 0) << "by GUID, not by where the handlers lie";
  EXPECT_EQ(first.CompareSameKind(&again, 0), 0) << "the same element";
  EXPECT_EQ(first.CompareTyped(again, 0), 0);
  CFramePlankHandlerRoof roof(Record(Roof(false)));
  // "CFramePlankHandlerAcElem" sorts before "CFramePlankHandlerRoof", so the result does not
  // depend on the GUIDs.
  EXPECT_LT(first.CompareTyped(roof, 0), 0) << "kinds by their names first";
}

TEST_F(ReadOnlyKinds, HostElementsBecomeFramesOfTheirBoxes) {
  // A column turned by its box's angle although its ends coincide.
  SpHost::Element e = SpHost::MakeColumn({1, 2}, 0.3, 0.2, 2.7);
  // A vertical axis has no direction in plan, so the section's orientation must come from this
  // angle: Z is expected at (-cos 0.4, -sin 0.4), about (-0.921, -0.389).
  e.rec.column().axisRotationAngle = 0.4;
  e.rec.column().bottomOffset = 0.5;
  CFramePlankHandlerAcElem column(Record(Test().Create(e)));
  CFramePlankFrame f = Frame(column);
  EXPECT_NEAR(f.X.z, 1, kEps);
  EXPECT_NEAR(f.Z.x, -std::cos(0.4), kEps);
  EXPECT_NEAR(f.Z.y, -std::sin(0.4), kEps);
  EXPECT_NEAR(f.S.z, 0.5, kEps);
  EXPECT_NEAR(f.L, 2.7, kEps);

  // An unturned column's frame covers the host's body.
  CFramePlankHandlerAcElem plain(Record(Test().Create(SpHost::MakeColumn({1, 2}, 0.3, 0.2, 2.7))));
  API_Box3D host{}, mine{};
  ASSERT_EQ(HostDatabase_GetElementBox(&plain.Elem().header, &host), NoError);
  plain.GetBounds3D(mine);
  // The first element spells out std::pair so that the list's type can be deduced; the others
  // convert to it.
  for (auto [a, b] : {std::pair{mine.xMin, host.xMin},
                      {mine.xMax, host.xMax},
                      {mine.yMin, host.yMin},
                      {mine.yMax, host.yMax},
                      {mine.zMin, host.zMin},
                      {mine.zMax, host.zMax}})
    EXPECT_NEAR(a, b, 1e-9);

  // A beam's section turned about its axis lies where the host's turned body lies.
  for (double turn : {Pi / 2, 0.3, -1.0}) {
    SCOPED_TRACE(turn);
    SpHost::Element e = SpHost::MakeBeam({0, 0}, {4, 0}, 0.1, 0.2, 2.5);
    e.rec.beam().profileAngle = turn;
    CFramePlankHandlerAcElem turned(Record(Test().Create(e)));
    ASSERT_EQ(HostDatabase_GetElementBox(&turned.Elem().header, &host), NoError);
    turned.GetBounds3D(mine);
    for (auto [a, b] : {std::pair{mine.yMin, host.yMin}, {mine.yMax, host.yMax}, {mine.zMin, host.zMin},
                        {mine.zMax, host.zMax}})
      EXPECT_NEAR(a, b, 1e-9);
  }

  // A slanted beam's frame runs along its axis and ends above its end point.
  SpHost::Element beam = SpHost::MakeBeam({0, 0}, {4, 0}, 0.1, 0.2, 2.5);
  beam.rec.beam().isSlanted = 1;
  // A slope of 0.5 over the 4 units in plan gives the rise of 2 expected between S and E.
  beam.rec.beam().slantAngle = std::atan(0.5);
  CFramePlankHandlerAcElem slanted(Record(Test().Create(beam)));
  f = Frame(slanted);
  EXPECT_NEAR(f.E.x, 4, kEps);
  EXPECT_NEAR(f.E.z - f.S.z, 2, kEps);
  // The 0.2 height is measured square to the axis, so its vertical drop is longer: 0.2 / 0.894 =
  // 0.224, which puts S.z at about 2.276.
  EXPECT_NEAR(f.S.z, 2.5 - 0.2 / std::cos(std::atan(0.5)), kEps) << "the bottom edge below the begin point";
}

TEST_F(ReadOnlyKinds, TheContainerOpensHostElementsWithMaskBitEight) {
  const HostElementRecord wall = Record(Wall()), roof = Record(Roof(false)), plank = Record(Place());
  const HostElementRecord text = Record(Test().Create(SpHost::MakeText({0, 0}, "Hall", 1)));
  auto typeOf = [](const HostElementRecord& r, UInt32 mask) -> std::string {
    // The unique_ptr frees the handler when the lambda returns, so only the type name is carried
    // out, as a string.
    std::unique_ptr<CFrameElemBase> h = CreateElemHandler(r, mask);
    return h == nullptr ? "none" : h->ToPlank() != nullptr ? h->ToPlank()->TypeName() : "other";
  };
  EXPECT_EQ(typeOf(wall, kElemKindsAll), "CFramePlankHandlerAcElem");
  EXPECT_EQ(typeOf(roof, kElemKindsAll), "CFramePlankHandlerRoof");
  EXPECT_EQ(typeOf(plank, kElemKindsAll), "CFramePlankHandlerPlank");
  // Opening an element without a plank box through CreateElemHandler yields null, whereas
  // constructing CFramePlankHandlerAcElem on one directly throws.
  EXPECT_EQ(typeOf(text, kElemKindsAll), "none");
  EXPECT_EQ(typeOf(wall, kElemKindsOwn), "none");
  EXPECT_EQ(typeOf(roof, kElemKindsOwn), "none");

  CFrameOpEnv env;
  IFramePlankHandler* h = env.GetContainer().GetPlank(wall, false);
  ASSERT_NE(h, nullptr);
  // The wall has just been opened with false, yet asking with true must still give null: the
  // restriction applies to each request, even for an element already opened.
  EXPECT_EQ(env.GetContainer().GetPlank(wall, true), nullptr) << "a host element is no own plank";
  EXPECT_TRUE(env.Close()) << "read-only handlers save nothing";
}

}  // namespace
