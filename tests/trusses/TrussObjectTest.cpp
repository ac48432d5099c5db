// Truss objects on the host: opening, the polygon parameters, a new truss from the
// settings file, saving, the outline box, the comparison and renumbering.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemList.hpp"
#include "TrussFixture.hpp"

namespace {

using namespace trusstest;

// The hand-worked common truss: span 6, ridge 3.3 high.
const std::vector<double> kGable = {0, 0, 0, 6, 0, 0, 6, 0.3, 0, 3, 3.3, 0, 0, 0.3, -1};
// The values run in threes: x, y and a third number that is 0 until the closing -1. The extents
// match kGable, 6 by 3.3; only the extra bottom corner at (3, 0.67) sets the two apart, so a check
// on the box alone could not tell them from each other.
const std::vector<double> kScissor = {0, 0, 0, 3, 0.67, 0, 6, 0, 0, 6, 0.3, 0, 3, 3.3, 0, 0, 0.3, -1};

struct TrussObject : TrussFixture {
  // The exception is caught inside the command's work, so it does not pass through the command
  // runner, and the command's own answer is dropped. Work that throws nothing gives "no failure",
  // which matches none of the expected texts.
  std::string Error(const std::function<void()>& work) {
    std::string text = "no failure";
    InCommand([&](CFrameCmdContext&) {
      try {
        work();
      } catch (const std::exception& e) {
        text = e.what();
        // Keeps the first line only. Without a line break find gives npos, and substr then keeps
        // the whole text.
        text = text.substr(0, text.find('\n'));
      }
    });
    return text;
  }
};

TEST_F(TrussObject, OpenReadsThePolygonAndRefusesOtherObjects) {
  const API_Guid t = Truss({0, 0}, 0, 0.045, kGable);
  InCommand([&](CFrameCmdContext&) {
    CFrameTruss truss;
    truss.Open(t);
    KlgeoBox box;
    truss.Polygon().GetVertexBounds(box);
    EXPECT_EQ(box.xMax, 6);
    EXPECT_EQ(box.yMax, 3.3);
  });
  // A placement line is an object too, but of another library part, so the refusal has to come
  // from the kind of part.
  const API_Guid line = Line({0, 0}, 0, 5, 6, 2.8);
  EXPECT_EQ(Error([&] { CFrameTruss().Open(line); }), "CFrameTruss::Open, bad object type");
  // Three points in a row enclose nothing: the polygon cannot be finished.
  const API_Guid flat = Truss({0, 0}, 0, 0.045, {0, 0, 0, 1, 0, 0, 2, 0, -1});
  // rfind with start 0 gives 0 only when the text begins with the prefix, which leaves the code
  // number after it open.
  EXPECT_EQ(Error([&] { CFrameTruss().Open(flat); }).rfind("Polygon error (code: ", 0), 0u);
}

TEST_F(TrussObject, SetPolygonsMovesToTheOriginAndRefusesArcs) {
  const API_Guid t = Truss({0, 0}, 0, 0.045, kGable);
  InCommand([&](CFrameCmdContext&) {
    CFrameTruss truss;
    truss.Open(t);
    CklgeoPoly square;
    ASSERT_TRUE(square.SetRect(2, 3, 4, 5));
    // The square's lower left corner (2, 3) goes to the origin and then 0.5 further left, so the
    // box must start at x = -0.5 and y = 0.
    truss.SetPolygons(square, nullptr, true, 0.5, 0);
    KlgeoBox box;
    truss.Polygon().GetVertexBounds(box);
    EXPECT_NEAR(box.xMin, -0.5, 1e-12);
    EXPECT_NEAR(box.yMin, 0, 1e-12);
    CklgeoPoly arc;
    arc.AddPoint(0, 0);
    // A quarter circle of radius 1 about (1, 1), from (1, 0) to (2, 1), where the next point
    // carries on.
    arc.AddArc(1, 0, 1, 1, 1, -GS::HalfPi, 0, false);
    arc.AddPoint(2, 1);
    arc.CloseContour();
    try {
      truss.SetPolygons(arc, nullptr, false, 0, 0);
      // Reached only when SetPolygons did not throw. An exception of another type is not caught
      // here and leaves the work.
      ADD_FAILURE() << "arcs taken";
    } catch (const kl::CAcadException& e) {
      EXPECT_EQ(e.errorCode, APIERR_NOTSUPPORTED);
      EXPECT_EQ(std::string(e.what()).rfind("Arcs not supported", 0), 0u);
    }
  });
}

// A new truss takes the settings file's "newtruss"; saved, it reads back as written.
TEST_F(TrussObject, ANewTrussIsSavedAndReadBack) {
  // Starts as the null guid. An ASSERT inside the lambda leaves only the lambda, so the command
  // may still answer NoError; the null check after it then stops the test.
  API_Guid made{};
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              CFrameTruss truss;
              truss.InitNew(ctx, CFrameTrussesXml::Get(ctx.Services()));
              truss.Elem().object.pos = {1, 2};
              truss.Elem().object.yRatio = 0.05;
              CklgeoPoly poly;
              ASSERT_TRUE(PolygonFromValues(kScissor, poly));
              truss.SetPolygons(poly, nullptr, false, 0, 0);
              truss.Save();
              made = truss.Elem().header.guid;
            }),
            NoError);
  ASSERT_FALSE(IsNullGuid(made));
  HostElementRecord e{};
  ASSERT_EQ(kl::GetElemByGuid(0, made, e), NoError);
  char name[256] = {};
  kl::GetAttrName(HostAttrType::Layer, e.header.layer, name, sizeof name);
  EXPECT_STREQ(name, "Trusses");
  EXPECT_EQ(e.object.mat, kl::AttrIndexByName(HostAttrType::Material, "Wood - Pine"));
  InCommand([&](CFrameCmdContext&) {
    CFrameTruss truss;
    truss.Open(made);
    CklgeoPoly expected;
    ASSERT_TRUE(PolygonFromValues(kScissor, expected));
    EXPECT_TRUE(CklgeoPoly::IsSameArea(truss.Polygon(), expected));
  });
}

// A truss at (1, 2) turned a quarter, 0.05 thick, 0.5 above its story: its box and the
// six dimension points at its bottom.
TEST_F(TrussObject, TheOutlineBoxAndItsPoints) {
  // Built by hand instead of with Truss(), because the level must be set before the element is
  // created.
  SpHost::Element e = SpHost::MakeObject(trussPart, {1, 2}, GS::HalfPi, 1.0, 0.05);
  e.rec.object().level = 0.5;
  const API_Guid t = Test().Create(e);
  SetParams(t, {}, {{"iPolyOther", kGable}});
  InCommand([&](CFrameCmdContext&) {
    CFrameTruss truss;
    truss.Open(t);
    std::vector<API_Coord3D> points;
    const API_Box3D box = truss.GetOutline(&points);
    // The quarter turn lays the span along y, from 2 to 2 + 6 = 8, and the thickness along x, half
    // to each side: 1 - 0.025 to 1 + 0.025. The height runs from the level 0.5 to 0.5 + 3.3 = 3.8.
    EXPECT_NEAR(box.xMin, 0.975, 1e-9);
    EXPECT_NEAR(box.xMax, 1.025, 1e-9);
    EXPECT_NEAR(box.yMin, 2, 1e-9);
    EXPECT_NEAR(box.yMax, 8, 1e-9);
    EXPECT_NEAR(box.zMin, 0.5, 1e-9);
    EXPECT_NEAR(box.zMax, 3.8, 1e-9);
    // The order counts: three points across the thickness at the span's start, then three at its
    // end. Their z is compared exactly, as it must be the level itself.
    const API_Coord3D want[6] = {{0.975, 2, 0.5}, {1, 2, 0.5}, {1.025, 2, 0.5},
                                 {0.975, 8, 0.5}, {1, 8, 0.5}, {1.025, 8, 0.5}};
    ASSERT_EQ(points.size(), 6u);
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(std::fabs(points[i].x - want[i].x) < 1e-9 && std::fabs(points[i].y - want[i].y) < 1e-9 &&
                  points[i].z == want[i].z)
          << i;
  });
}

// Each case is compared both ways, so the answer must change sign when the trusses are swapped.
// Expected is the answer for A against B: -1 puts A first. With a support count of 0 the differing
// positions 0.1 and 0.2 must not matter.
TEST_F(TrussObject, CompareByThicknessClassAndSupports) {
  struct Case {
    const char* name;
    double bA, bB;
    double countA, countB;
    std::vector<double> xA, xB;
    int expected;
  } cases[] = {
      {"thinner first", 0.042, 0.045, 2, 2, {0.1, 5.9}, {0.1, 5.9}, -1},
      {"thicknesses on one step of the grid", 0.042, 0.04204, 2, 2, {0.1, 5.9}, {0.1, 5.9}, 0},
      {"fewer supports first", 0.042, 0.042, 2, 3, {0.1, 5.9}, {0.1, 3, 5.9}, -1},
      {"no supports on either side", 0.042, 0.042, 0, 0, {0.1}, {0.2}, 0},
      {"the first unequal position", 0.042, 0.042, 2, 2, {0.1, 5.9}, {0.1, 5.8}, 1},
      {"positions within the tolerance", 0.042, 0.042, 2, 2, {0.1, 5.9}, {0.10003, 5.9}, 0},
  };
  for (const Case& c : cases) {
    const API_Guid a = Truss({0, 0}, 0, c.bA, kGable, {{"supportcount", c.countA}}, {{"supportx", c.xA}});
    // B stands 2 away from A, so the cases that expect 0 also show that the place has no part in
    // the comparison.
    const API_Guid b = Truss({0, 2}, 0, c.bB, kGable, {{"supportcount", c.countB}}, {{"supportx", c.xB}});
    InCommand([&](CFrameCmdContext&) {
      CFrameTruss ta, tb;
      ta.Open(a);
      tb.Open(b);
      EXPECT_EQ(ta.Compare(tb), c.expected) << c.name;
      EXPECT_EQ(tb.Compare(ta), -c.expected) << c.name;
      tb.shapeClass = 2;
      // Only pairs that were equal so far are used, so the class set on tb is what makes ta come
      // first.
      if (c.expected == 0) {
        EXPECT_LT(ta.Compare(tb), 0) << c.name << ": the classes come before the supports";
      }
    });
  }
}

// Ten equal gable trusses and a scissor truss get two IDs, listed in any order.
TEST_F(TrussObject, RenumberingGivesEqualTrussesOneIdInAnyOrder) {
  std::vector<API_Guid> trusses;
  // The gables stand at y = 0 to 5.4 and the scissor truss at 6.5, so numbering by y first gives
  // the gables T-1 and the scissor truss T-2.
  for (int i = 0; i < 10; ++i)
    trusses.push_back(Truss({0, 0.6 * i}, 0, 0.045, kGable, {{"supportcount", 2}}, {{"supportx", {0.1, 5.9}}}));
  const API_Guid scissor = Truss({0, 6.5}, 0, 0.045, kScissor, {{"supportcount", 2}}, {{"supportx", {0.1, 5.9}}});
  trusses.push_back(scissor);
  std::map<std::string, std::string> first;
  // The fixed seed repeats the same orders whenever the test is run.
  std::mt19937 shuffle(7);
  for (int run = 0; run < 4; ++run) {
    std::shuffle(trusses.begin(), trusses.end(), shuffle);
    ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
                CFrameRenumElems renumber;
                std::string error;
                ASSERT_TRUE(ParseIdFormat(Settings().Texts(), renumber, "T-1", error, -1, -1)) << error;
                kl::CElemListHolderNoDup list;
                ASSERT_EQ(list.AddGuidVector(trusses), NoError);
                renumber.Renumber(&list, nullptr, kRenumOrderYX);
                // Eleven trusses fall into two groups, and the ID count takes in each truss, not
                // each distinct ID.
                EXPECT_EQ(renumber.groupCount, 2);
                EXPECT_EQ(renumber.idCount, 11);
              }),
              NoError);
    std::map<std::string, std::string> ids;
    for (const API_Guid& t : trusses) {
      HostElementRecord e{};
      ASSERT_EQ(kl::GetElemByGuid(0, t, e), NoError);
      std::string id;
      kl::GetElemInfoString(e.header, id);
      // Keyed by guid, so the maps of two runs compare equal whatever the order of the list.
      ids[GS::Guid(t).ToString()] = id;
    }
    // The first run is the measure for the rest, which renumber trusses that already carry IDs.
    if (run == 0) first = ids;
    EXPECT_EQ(ids, first) << "run " << run;
  }
  EXPECT_EQ(first[GS::Guid(scissor).ToString()], "T-2");
  // After the shuffles the scissor truss may be at index 0; the next entry is then surely a gable.
  EXPECT_EQ(first[GS::Guid(trusses[0] == scissor ? trusses[1] : trusses[0]).ToString()], "T-1");
}

}  // namespace
