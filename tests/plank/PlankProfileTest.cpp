// Timber plank profiles: the section profile read with its arcs and bad statuses,
// lengthwise profiles written and read back, and their fit to a new height.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Plank/PlankProfile.hpp"
#include "KlHost/ParamArray.hpp"
#include "TimberFixture.hpp"

namespace {

using coretest::TimberFixture;

constexpr double kPi = 3.14159265358979323846;

// Gives each test a handler on a newly placed timber. The tests write profile tables into its
// parameters and read them back through the profile functions without saving.
struct PlankProfile : TimberFixture {
  std::unique_ptr<CFramePlankHandlerPlank> plank;
  void SetUp() override {
    TimberFixture::SetUp();
    const HostElementRecord rec = Record(Place());
    // The factory's pointer gives up the handler here and plank becomes its owner.
    plank.reset(&Timber(CFrameTypePlank().CreateHandler(&rec, nullptr).release()));
  }
  void TearDown() override {
    // The handler goes first, so that it does not outlive what the base fixture has set up.
    plank.reset();
    TimberFixture::TearDown();
  }
  // The values in rows of the array's columns, the last row filled with 0.
  void SetValues(const char* name, const std::vector<double>& values) {
    kl::CParamArrayRef a;
    ASSERT_TRUE(plank->GetParams().GetArrayParam(name, a));
    const auto columns = std::size_t(a.Columns());
    // Rounds the row count up: with three columns, 12 values need (12 + 2) / 3 = 4 rows, and 10
    // values need 4 as well, with two zeros at the end.
    ASSERT_TRUE(a.Resize(Int32((values.size() + columns - 1) / columns)));
    for (std::size_t k = 0; k < std::size_t(a.Rows()) * columns; ++k)
      a.SetNum(Int32(k / columns), Int32(k % columns), k < values.size() ? values[k] : 0.0);
  }
  std::vector<double> Values(const char* name) {
    kl::CParamArrayRef a;
    EXPECT_TRUE(plank->GetParams().GetArrayParam(name, a));
    std::vector<double> out;
    for (Int32 r = 0; r < a.Rows(); ++r)
      for (Int32 c = 0; c < a.Columns(); ++c) out.push_back(a.GetNum(r, c));
    return out;
  }
  // The sign is dropped because it depends on the direction in which the contour runs.
  static double Area(const CklgeoPoly& poly) {
    double area = 0;
    EXPECT_TRUE(poly.GetArea(area));
    return std::fabs(area);
  }
};

TEST_F(PlankProfile, SectionRectangleAndArcByAngle) {
  // Each row holds x, y and a status. These four rows outline 0.1 by 0.2, hence the area of 0.02.
  SetValues("iMatProfileTbl", {0, 0, 1, 0.1, 0, 1, 0.1, 0.2, 1, 0, 0.2, 1});
  CklgeoPoly poly;
  ASSERT_TRUE(GetMatProfile(*plank, poly));
  EXPECT_NEAR(Area(poly), 0.02, 1e-9);
  int corners = 0;
  // The polygon's list also holds sentinel entries, which are not corners and must be left out of
  // the count.
  for (const CklgeoVertex& v : poly.vertices) corners += (v.status & PGEdgeSentinel) == 0 ? 1 : 0;
  EXPECT_EQ(corners, 4);

  // From (1, 0) around (0, 0) through 90 degrees to (0, 1), then back to the centre.
  SetValues("iMatProfileTbl", {1, 0, 1, 0, 0, 900, 0, 90, 4001, 0, 0, 1});
  ASSERT_TRUE(GetMatProfile(*plank, poly));
  // A quarter of a disc with radius 1.
  EXPECT_NEAR(Area(poly), kPi / 4, 1e-6);
  bool arc = false, end = false;
  for (const CklgeoVertex& v : poly.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) continue;
    arc = arc || ((v.status & PGEdgeArc) != 0 && std::fabs(v.r - 1) < 1e-9);
    end = end || (std::fabs(v.x) < 1e-9 && std::fabs(v.y - 1) < 1e-9);
  }
  EXPECT_TRUE(arc);
  EXPECT_TRUE(end) << "the arc's end is a vertex";
}

TEST_F(PlankProfile, BadStatusIsLoggedAndGivesNoProfile) {
  const struct {
    std::vector<double> values;
    const char* logged;
  } cases[] = {
      {{1, 0, 1, 0, 90, 4001, 0, 0, 1}, "Bad status code 4001"},    // an arc without a centre
      {{0, 0, 900, 0, 90, 4001, 0, 0, 1}, "Bad status code 4001"},  // an arc without a vertex
      {{0, 0, 1, 1, 0, 150, 1, 1, 1}, "Bad status code 150"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    // The first two cases log the same code, so a message left over from one could satisfy the
    // search in the next.
    kl::CAcadLogWnd::CloseLog();
    SetValues("iMatProfileTbl", c.values);
    CklgeoPoly poly;
    // One bad row rejects the whole profile, even when good vertices come before it as in the last
    // case.
    EXPECT_FALSE(GetMatProfile(*plank, poly));
    EXPECT_TRUE(poly.vertices.empty());
    EXPECT_NE(LogText().find(std::string("GetMatProfile: ") + c.logged + " - edit the profile from xml-file"),
              std::string::npos)
        << LogText();
  }
}

TEST_F(PlankProfile, ArraysAreReadOnlyAsFarAsTheirTriples) {
  // A one-column table of ten values: the three whole triples make the profile.
  std::vector<SpHost::Param> params = coretest::TimberParams({"iMatProfileTbl"});
  params.push_back(
      SpHost::NumberArrayParam("iMatProfileTbl", HostParType::RealNum, 10, 0, {0, 0, 1, 0.1, 0, 1, 0.1, 0.2, 1, 0.05}));
  const Int32 part = AddPart(std::move(params));
  // The part was added by this test, so the map is built after that and before a handler is
  // created for it.
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const HostElementRecord rec = Record(Place(part));
  std::unique_ptr<IFramePlankHandler> odd = CFrameTypePlank().CreateHandler(&rec, nullptr);
  CklgeoPoly poly;
  ASSERT_TRUE(GetMatProfile(*odd, poly));
  // The triangle (0, 0), (0.1, 0), (0.1, 0.2) has half of 0.1 times 0.2 as its area; the tenth
  // value, 0.05, is dropped.
  EXPECT_NEAR(Area(poly), 0.01, 1e-9);

  // Two triples are only two vertices, which enclose no area.
  SetValues("iMatProfileXzBeg", {0, 0, 15, 1, 0, 15});
  EXPECT_FALSE(GetGdlPolyParam(*plank, poly, "iMatProfileXzBeg")) << "fewer than nine values";
  EXPECT_FALSE(GetGdlPolyParam(*plank, poly, "noSuchProfile"));
}

TEST_F(PlankProfile, WritingCirclesArcsAndNothing) {
  CklgeoPoly circle;
  circle.AddArcVertex(0.3, 0.1, 0.2, 0.1, 0.1, 0, 2 * kPi, false);
  circle.CloseContour();
  // The offset is added to y, so the centre's 0.1 is written as 0.6, and the sweep of two pi is
  // written as 360 degrees.
  PutGdlPolyParam(*plank, circle, 0.5, "iMatProfileXzBeg");
  EXPECT_EQ(Values("iMatProfileXzBeg"), (std::vector<double>{0.2, 0.6, 900, 0.1, 360, 4079}))
      << "a full circle is a centre and a 4079, with no closing vertex";

  // An empty polygon still leaves one row of zeros in the table.
  PutGdlPolyParam(*plank, CklgeoPoly(), 0, "iMatProfileXzBeg");
  EXPECT_EQ(Values("iMatProfileXzBeg"), (std::vector<double>{0, 0, 0}));

  // A half disc written and read back.
  CklgeoPoly half;
  half.AddPoint(0, 0);
  half.AddPoint(2, 0);
  // The arc runs from (2, 0) over the centre (1, 0) back to (0, 0), so the outline is half a disc
  // of radius 1 with the area pi / 2.
  half.AddArc(2, 0, 1, 0, 1, 0, kPi, false);
  ASSERT_TRUE(half.Finish());
  PutGdlPolyParam(*plank, half, 0, "iMatProfileXzMid");
  const std::vector<double> written = Values("iMatProfileXzMid");
  ASSERT_GE(written.size(), 9u);
  EXPECT_EQ(written.back(), -1) << "the contour is closed by its first vertex";
  CklgeoPoly back;
  ASSERT_TRUE(GetGdlPolyParam(*plank, back, "iMatProfileXzMid"));
  EXPECT_NEAR(Area(back), kPi / 2, 1e-6);
  PutGdlPolyParam(*plank, half, 0, "noSuchProfile");  // a parameter the part lacks: nothing happens
}

TEST_F(PlankProfile, LengthwiseProfileKeepsItsTopAtANewHeight) {
  // A full-width bottom edge, a sloping top ending at the plank's height 0.095.
  SetValues("iMatProfileXzBeg", {0, 0, 15, 1, 0, 15, 1, 0.095, 15, 0, 0.05, 15, 0, 0, -1});
  SetValues("iMatProfileXzEnd", {0, 0, 15, 1, 0, 15, 1, 0.095, 15, 0, 0.05, 15, 0, 0, -1});
  // The plank is first lowered to 0.06 and then raised to 0.2, so the second fit starts from the
  // profile left by the first and not from the table above.
  for (double height : {0.06, 0.2}) {
    SCOPED_TRACE(height);
    plank->SetHeight(height);
    CklgeoPoly poly;
    ASSERT_TRUE(GetGdlPolyParam(*plank, poly, "iMatProfileXzBeg"));
    EXPECT_NEAR(poly.desc.yMax, height, 1e-9) << "the top follows the height";
    EXPECT_GE(poly.desc.yMin, -1e-9) << "nothing below the bottom";
    EXPECT_NEAR(poly.desc.xMax - poly.desc.xMin, 1, 1e-9);
  }
  CklgeoPoly end;
  // SetHeight was given no profile name, yet this table, which the loop does not read, must have
  // followed too.
  ASSERT_TRUE(GetGdlPolyParam(*plank, end, "iMatProfileXzEnd"));
  EXPECT_NEAR(end.desc.yMax, 0.2, 1e-9) << "every lengthwise profile is fitted";
  // Without a polygon the profile is emptied.
  SetProfilePoly(*plank, nullptr, "iMatProfileXzMid");
  EXPECT_EQ(Values("iMatProfileXzMid"), (std::vector<double>{0, 0, 0}));
}

TEST_F(PlankProfile, FullWidthTopEdgeCutsAtTheHeight) {
  // Top edge full width, a deeper bottom at one side: the plank is 0.095 high.
  SetValues("iMatProfileXzMid", {0, 0.1, 15, 0, 0.3, 15, 1, 0.3, 15, 1, 0, 15, 0, 0.1, -1});
  CklgeoPoly poly;
  ASSERT_TRUE(GetGdlPolyParam(*plank, poly, "iMatProfileXzMid"));
  // The polygon just read is written back with the fit to the height applied. It is then read once
  // more, so the checks see the stored table and not the 0.3 high outline passed in.
  SetProfilePoly(*plank, &poly, "iMatProfileXzMid");
  ASSERT_TRUE(GetGdlPolyParam(*plank, poly, "iMatProfileXzMid"));
  EXPECT_NEAR(poly.desc.yMin, 0, 1e-9) << "moved to start at 0";
  EXPECT_NEAR(poly.desc.yMax, 0.095, 1e-9) << "cut at the plank's height";
}

}  // namespace
