// Automatic dimensions of a foundation plan: the chains of a plinth ring on its four
// sides, a door in a chain, a column tied to the plinths, no plinths at all, the run
// all or nothing under the fault sweep; each chain's own settings, the sight through
// a corner, target lines merged or kept apart, the widths of runs of two thicknesses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>

#include "FoundationDrawings/AutoDims.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ParamArray.hpp"
#include "PermitFixture.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

const std::string kSettings = permittest::PlinthSettings();

// Records each line as it would be created.
std::vector<std::string>* gCreated = nullptr;
void Record(CFrameCmdContext&, const CPermitSettings&, CPermitDimLine& line, const char* path) {
  if (gCreated != nullptr) gCreated->push_back(path != nullptr ? path : "");
}

struct AutoDimsTest : permittest::PermitFixture {
  std::vector<API_Guid> ring;
  std::vector<CPermitDimLine> made;
  std::vector<std::string> paths;
  Int32 outcome = -1;

  // A 6 x 4 ring of 0.2 plinths drawn clockwise: each wall's body on its left,
  // outside, so that the lines (the reference lines) are the inner faces.
  void Ring() {
    const API_Coord c[] = {{0, 0}, {0, 4}, {6, 4}, {6, 0}};
    for (int i = 0; i < 4; ++i) ring.push_back(Wall(c[i], c[(i + 1) % 4], 0.2));
  }
  // The lines made (at least `atLeast`) are those of a walk over every face.
  void ExpectTheWalksResult(std::size_t atLeast) {
    ASSERT_EQ(Run(Record, true), NoError);
    const std::vector<CPermitDimLine> walked = made;
    ASSERT_EQ(Run(Record, false), NoError);
    ASSERT_EQ(made.size(), walked.size());
    ASSERT_GT(made.size(), atLeast);
    for (std::size_t i = 0; i < made.size(); ++i) {
      ASSERT_EQ(made[i].Count(), walked[i].Count()) << i;
      EXPECT_EQ(made[i].line.x1, walked[i].line.x1) << i;
      EXPECT_EQ(made[i].line.y1, walked[i].line.y1) << i;
      for (std::size_t k = 0; k < made[i].Count(); ++k) {
        EXPECT_EQ(made[i].points[k].x, walked[i].points[k].x) << i << " " << k;
        EXPECT_EQ(made[i].points[k].y, walked[i].points[k].y) << i << " " << k;
      }
    }
  }
  GSErrCode Run(CPermitDimCreate create = Record, bool allFaces = false) {
    gCreated = &paths;
    kl::CElemListHolderNoDup list;
    EXPECT_EQ(list.Fill(HostElemType::Wall, HostFilter::OnVisLayer | HostFilter::OnActFloor, true), NoError);
    CPermitWallLines plinths(*settings), wood(*settings);
    CPermitDimContainer c(0);
    const GSErrCode err = InCommand([&](CFrameCmdContext& ctx) {
      CPermitAutoDims run(ctx, *settings, c, plinths, wood, create);
      run.allFaces = allFaces;
      outcome = run.Run(list);
      made = run.made;
    });
    gCreated = nullptr;
    return err;
  }
};

TEST_F(AutoDimsTest, ARingGetsAChainOnEachSideAndItsWidths) {
  LoadText(kSettings);
  Ring();
  ASSERT_EQ(Run(), NoError);
  EXPECT_EQ(outcome, 0);
  std::vector<const CPermitDimLine*> chains, widths;
  for (std::size_t i = 0; i < made.size(); ++i)
    (paths[i] == "autodim/base/dimsettings" ? chains : widths).push_back(&made[i]);
  ASSERT_EQ(chains.size(), 4u) << "one chain a side, no overall of two points";
  for (const CPermitDimLine* d : chains) {
    EXPECT_EQ(d->Count(), 2u);
    // 2 outside the outermost face: the ring's outer faces reach 0.2 beyond its lines.
    const bool horizontal = std::fabs(d->line.dy) < 1e-9;
    const double at = horizontal ? d->line.y1 : d->line.x1;
    const double expected[2] = {-2.2, horizontal ? 6.2 : 8.2};
    EXPECT_TRUE(std::fabs(at - expected[0]) < 1e-6 || std::fabs(at - expected[1]) < 1e-6)
        << at << " " << d->line.x1 << "," << d->line.y1 << " " << d->line.x2 << "," << d->line.y2;
    EXPECT_NEAR(d->line.length, horizontal ? 6.4 : 4.4, 1e-6);
  }
  EXPECT_EQ(widths.size(), 1u) << "the ring is one run: one width dimension";
  for (const CPermitDimLine* w : widths) {
    EXPECT_EQ(w->Count(), 2u);
    EXPECT_NEAR(w->line.length, 0.2, 1e-6);
  }
}

// A door in the bottom plinth: its two edges stand in the bottom side's chain, though
// the side dimensioned before it already saw the plinth's corner.
TEST_F(AutoDimsTest, ADoorsEdgesStandInTheChainOfItsSide) {
  LoadText(kSettings);
  Ring();
  Door(ring[3], 2.0, 0.9);  // the bottom plinth runs from (6, 0) to (0, 0): the door at x 4
  ASSERT_EQ(Run(), NoError);
  std::vector<double> edges;
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (paths[i] != "autodim/base/dimsettings") continue;
    for (const CPermitDimPoint& p : made[i].points)
      if (p.kind == 1) {
        EXPECT_NEAR(p.y, -0.2, 1e-9) << "on the plinth's outer face";
        edges.push_back(p.x);
      }
  }
  std::sort(edges.begin(), edges.end());
  ASSERT_EQ(edges.size(), 2u) << "once, in the bottom side's chain";
  EXPECT_NEAR(edges[0], 3.55, 1e-9);
  EXPECT_NEAR(edges[1], 4.45, 1e-9);
}

TEST_F(AutoDimsTest, NoPlinthsNoDimensions) {
  LoadText(kSettings);
  Wall({0, 0}, {4, 0}, 0.3);
  ASSERT_EQ(Run(), NoError);
  EXPECT_EQ(outcome, PermitText::kNoFoundation);
  EXPECT_TRUE(made.empty());
}

TEST_F(AutoDimsTest, TheHostsDimensionsAreAllOrNothing) {
  LoadText(kSettings);
  Ring();
  ASSERT_EQ(Run(PermitCreateDimLine), NoError);
  const std::vector<API_Guid> dims = Live(HostElemType::Dimension);
  ASSERT_EQ(dims.size(), made.size());
  // The first chain (the left side's): its points, reference point and direction.
  const HostElementRecord first = Read(dims[0]);
  EXPECT_EQ(first.dimension.pointCount, Int32(made[0].Count()));
  EXPECT_EQ(first.dimension.dirCode, HostDimDir::Vertical);
  EXPECT_NEAR(first.dimension.refC.x, made[0].line.x1, 1e-9);
  EXPECT_NEAR(first.dimension.direction.y, 1, 1e-9);
  // A custom segment text travels in the entry that ends the segment.
  CPermitDimLine pair;
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              CLine2D on;
              on.Set(0, 0, 3, 4);
              pair.Init(ctx, *settings, on);
              pair.AddPoint(0, 0, false, "Plinth 5.000");
              pair.AddPoint(3, 4);
              pair.SetPosition(0, 0);
              PermitCreateDimLine(ctx, *settings, pair, nullptr);
            }),
            NoError);
  HostElementMemo memo{};
  const API_Guid last = Live(HostElemType::Dimension).back();
  ASSERT_EQ(HostElementGetMemo(&last, &memo, HostMemoMask::DimensionPoints), NoError);
  const auto* points = reinterpret_cast<const HostDimPoint*>(*memo.dimPoints);
  EXPECT_EQ(points[0].customText, 0);
  EXPECT_EQ(points[1].customText, 1);
  EXPECT_STREQ(points[1].text, "Plinth 5.000");
  EXPECT_EQ(Read(last).dimension.dirCode, HostDimDir::Free);
  kl::DisposeElemMemo(memo);
  SpTest::SweepOptions options;
  options.allocations = false;
  options.codes = {APIERR_GENERAL};
  const SpTest::SweepReport r = Sweep(
      [&] {
        kl::CElemListHolderNoDup list;
        if (const GSErrCode err = list.Fill(HostElemType::Wall, HostFilter::OnVisLayer | HostFilter::OnActFloor, true);
            err != NoError)
          return err;
        CPermitWallLines plinths(*settings), wood(*settings);
        CPermitDimContainer c(0);
        CFrameOpEnv env;
        return RunEnvCommand(
            env, false, [&] { CPermitAutoDims(env.Context(), *settings, c, plinths, wood).Run(list); }, true);
      },
      options);
  EXPECT_GT(r.failures, 0u);
}

}  // namespace
namespace {

API_Guid ColumnMarker(permittest::PermitFixture& f, API_Coord at) {
  permittest::PermitFixture::MarkerSpec m;
  m.at = at;
  m.size = std::make_pair(0.2, 0.2);
  return f.Marker(m);
}

// With elements selected only they are dimensioned: no chains around the plan, the
// selected column tied to the plinths, the one not selected left alone.
TEST_F(AutoDimsTest, ASelectionRunDimensionsOnlyTheSelection) {
  LoadText(kSettings);
  Ring();
  const API_Guid chosen = ColumnMarker(*this, {4, 1});
  ColumnMarker(*this, {2, 3});
  Host().UserSelect({chosen});
  ASSERT_EQ(Run(), NoError);
  EXPECT_EQ(outcome, 0);
  for (const std::string& path : paths) EXPECT_NE(path, "autodim/base/dimsettings") << "no outside chains";
  std::vector<const CPermitDimLine*> tied;
  for (const CPermitDimLine& d : made)
    if (d.kind == CPermitDimTarget::kColumn) tied.push_back(&d);
  ASSERT_EQ(tied.size(), 2u) << "the selected column along x and y only";
  for (const CPermitDimLine* d : tied) {
    const bool alongX = std::fabs(d->line.dy) < 1e-9;
    EXPECT_NEAR(alongX ? d->line.y1 : d->line.x1, alongX ? 1 : 4, 1e-9);
  }
}

// A column marker inside the ring is tied along x and along y to the plinth face
// its rays meet first: lines through its point, spanning from the face to it.
TEST_F(AutoDimsTest, AColumnIsTiedToThePlinths) {
  LoadText(kSettings);
  Ring();
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              HostElementRecord r{};
              kl::CParamHandler p(true);
              CreateDetMarker(ctx.Services(), r, p, XMLItem());
              r.header.floorInd = 0;
              r.header.layer = 1;
              r.object.pos = {4, 1};
              SetMarkerSize(r, p, 0.2, 0.2);
              p.SetNum("iTypeID", 4);
              CreatePreparedMarker(r, p, "marker");
            }),
            NoError);
  ASSERT_EQ(Run(), NoError);
  EXPECT_EQ(outcome, 0);
  std::vector<const CPermitDimLine*> tied;
  for (const CPermitDimLine& d : made)
    if (d.kind == CPermitDimTarget::kColumn) tied.push_back(&d);
  ASSERT_EQ(tied.size(), 2u);
  for (const CPermitDimLine* d : tied) {
    const bool alongX = std::fabs(d->line.dy) < 1e-9;
    EXPECT_NEAR(alongX ? d->line.y1 : d->line.x1, alongX ? 1 : 4, 1e-9) << "through the column's point";
    // The nearer face: the right plinth's outer face (x 6.2) is 2.2 away, the bottom's
    // (y -0.2) 1.2 away; the left's and the top's faces are farther.
    EXPECT_NEAR(d->line.length, alongX ? 2.2 : 1.2, 1e-9);
  }
}

}  // namespace

namespace {

// The faces a sight line or a target's ray may meet come from a grid over their boxes:
// the lines made are those of a walk over every face, on a row of rooms with a column
// in each.
TEST_F(AutoDimsTest, TheFacesFromTheBoxesGiveTheWalksResult) {
  LoadText(kSettings);
  for (int room = 0; room < 4; ++room) {
    const double x = 5.0 * room;
    Wall({x, 0}, {x, 4}, 0.2);
    Wall({x, 4}, {x + 5, 4}, 0.2);
    Wall({x + 5, 0}, {x, 0}, 0.2);
    ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                HostElementRecord r{};
                kl::CParamHandler p(true);
                CreateDetMarker(ctx.Services(), r, p, XMLItem());
                r.header.floorInd = 0;
                r.header.layer = 1;
                r.object.pos = {x + 1.5 + room * 0.5, 1 + room * 0.5};
                SetMarkerSize(r, p, 0.2, 0.2);
                p.SetNum("iTypeID", 4);
                CreatePreparedMarker(r, p, "marker");
              }),
              NoError);
  }
  Wall({20, 4}, {20, 0}, 0.2);
  ExpectTheWalksResult(8);
}

// Rooms apart in a row, each ring drawn the same way with sills on it, a door in its
// front and a column inside: the sights along the row's faces pass every room's
// corners on one side.
TEST_F(AutoDimsTest, SightsAlongARowOfRoomsGiveTheWalksResult) {
  LoadText(kSettings);
  for (int room = 0; room < 5; ++room) {
    const double x = 5.0 * room;
    const API_Coord c[] = {{x, 0}, {x, 4}, {x + 4, 4}, {x + 4, 0}};
    for (int i = 0; i < 4; ++i) {
      const API_Guid plinth = Wall(c[i], c[(i + 1) % 4], 0.2);
      Wall(c[i], c[(i + 1) % 4], 0.145);
      if (i == 3) Door(plinth, 1.5 + 0.2 * room, 0.9);
    }
    MarkerSpec column;
    column.at = API_Coord{x + 1.3 + 0.3 * room, 2.1};
    column.size = std::make_pair(0.2, 0.2);
    Marker(column);
  }
  ExpectTheWalksResult(8);
}

}  // namespace

namespace {

// A slab level marker of the outline.
API_Guid SlabMarker(permittest::PermitFixture& f, const std::vector<API_Coord>& outline) {
  permittest::PermitFixture::MarkerSpec m;
  m.type = 7;
  m.size = std::make_pair(0.2, 0.2);
  m.rows.emplace();
  for (const API_Coord& c : outline) m.rows->emplace_back(c.x, c.y);
  return f.Marker(m);
}

// Each outside chain takes the settings of its kind: the letter height the test's
// settings file gives each tells which made it (2 the defaults alone, 2.1 plinth, 2.2
// plinth standing for the sills, 2.3 sills, 2.4 columns, 2.6 slab, 1.8 widths), and
// each chain names itself in a text before its start.
TEST_F(AutoDimsTest, EachChainTakesTheSettingsOfItsKind) {
  struct Case {
    const char* plan;
    std::function<void(AutoDimsTest&)> draw;
    std::map<double, int> sizes;        // dimensions by letter height
    std::map<std::string, int> texts;   // texts by content
  };
  const Case cases[] = {
      {"a ring", [](AutoDimsTest&) {}, {{2.1, 4}, {1.8, 1}}, {{"Plinth", 4}}},
      // Sills inside the plinths: their inner corners stand in chains of their own,
      // the plinth chains moved out past them; no sill lies on a plinth, so the ring
      // is one run of one kind.
      {"sills inside",
       [](AutoDimsTest& t) {
         const API_Coord c[] = {{0, 4}, {0, 0}, {6, 0}, {6, 4}};
         for (int i = 0; i < 4; ++i) t.Wall(c[i], c[(i + 1) % 4], 0.145);
       },
       {{2.1, 4}, {2.3, 4}, {1.8, 1}},
       {{"Plinth", 4}, {"Sill", 4}}},
      // One sill flush with the bottom plinth's outside: seen from the bottom and the
      // top its ends are the plinth's corners, and the plinth chain stands for both;
      // from the sides its inner face is a corner of its own. The bottom plinth is a
      // run of its own kind: the plinth's width and the sill's (flush, its offset is
      // no dimension), and the other three lines' run gives the widths of its two
      // lines joined to the bottom one.
      {"a flush sill",
       [](AutoDimsTest& t) { t.Wall({6.2, -0.055}, {-0.2, -0.055}, 0.145); },
       {{2.1, 2}, {2.2, 2}, {2.3, 2}, {1.8, 4}},
       {{"Plinth", 2}, {"Plinth and sill", 2}, {"Sill", 2}}},
      // A pad outside below the ring: a column chain on the bottom side only (the left
      // and right chains' spans end at the plinths' corners, short of it), which ties
      // it along x; along y it is tied to the bottom plinth by a line of its own.
      {"a pad outside", [](AutoDimsTest& t) { ColumnMarker(t, {3, -1}); }, {{2.1, 4}, {2.4, 1}, {1.8, 1}, {2, 1}},
       {{"Plinth", 4}, {"Pads", 1}}},
      // A slab marker on the ring's outside: its corners in the slab chains of its
      // nearer vertical and nearer horizontal side.
      {"a slab",
       [](AutoDimsTest& t) { SlabMarker(t, {{-0.2, -0.2}, {6.2, -0.2}, {6.2, 4.2}, {-0.2, 4.2}}); },
       {{2.1, 4}, {2.6, 2}, {1.8, 1}},
       {{"Plinth", 4}, {"Slab", 2}}},
  };
  for (const Case& c : cases) {
    LoadData("AutoDimsChains.xml");
    Ring();
    c.draw(*this);
    const std::size_t dimsBefore = Live(HostElemType::Dimension).size();
    const std::size_t textsBefore = Live(HostElemType::Text).size();
    ASSERT_EQ(Run(PermitCreateDimLine), NoError) << c.plan;
    EXPECT_EQ(outcome, 0) << c.plan;
    std::map<double, int> sizes;
    const std::vector<API_Guid> dims = Live(HostElemType::Dimension);
    for (std::size_t i = dimsBefore; i < dims.size(); ++i) ++sizes[Read(dims[i]).dimension.textSize];
    std::map<std::string, int> texts;
    const std::vector<API_Guid> made = Live(HostElemType::Text);
    for (std::size_t i = textsBefore; i < made.size(); ++i) {
      HostElementMemo memo{};
      ASSERT_EQ(HostElementGetMemo(&made[i], &memo, HostMemoMask::TextContent), NoError);
      ++texts[*memo.textContent];
      kl::DisposeElemMemo(memo);
    }
    EXPECT_EQ(sizes, c.sizes) << c.plan;
    EXPECT_EQ(texts, c.texts) << c.plan;
    // The next plan on an empty story.
    ring.clear();
    for (Int32 type : {HostElemType::Wall, HostElemType::Object, HostElemType::Dimension, HostElemType::Text})
      ASSERT_EQ(Host().Delete(Live(type)), NoError);
  }
}

}  // namespace

namespace {

// A point seen square from the frame line through the shared corner of two plinth
// faces: visible when both faces go on to the same side of the sight line, hidden
// when they go on to different sides (the sight line enters the plinths there).
TEST_F(AutoDimsTest, SightThroughACornerOfTwoFaces) {
  LoadText(kSettings);
  struct Case {
    const char* shape;
    API_Coord a, corner, b;  // two plinths end to end, their bodies on their left
    double x;                // where their outer faces meet
    bool visible;
  };
  const double r = 0.2 * std::sqrt(2.0);
  for (const Case& c : {Case{"a roof shape", {-3, -3}, {0, 0}, {3, -3}, 0, false},
                        Case{"an arrow head", {-3, 3}, {0, 0}, {-3, -3}, r, true}}) {
    ASSERT_EQ(Host().Delete(Live(HostElemType::Wall)), NoError);
    Wall(c.a, c.corner, 0.2);
    Wall(c.corner, c.b, 0.2);
    kl::CElemListHolderNoDup list;
    ASSERT_EQ(list.Fill(HostElemType::Wall, HostFilter::OnVisLayer | HostFilter::OnActFloor, true), NoError);
    CPermitWallLines plinths(*settings), wood(*settings);
    CPermitDimContainer container(0);
    bool visible = !c.visible;
    double q = 0;
    ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                plinths.BuildFromPath(ctx, list, "settings/findplinth", false, false, false);
                CPermitAutoDims run(ctx, *settings, container, plinths, wood);
                CLine2D f;
                f.Set(-10, -10, 10, -10);
                visible = run.IsVisible(plinths, f, nullptr, c.x, 5, true, &q);
              }),
              NoError);
    EXPECT_EQ(visible, c.visible) << c.shape;
    EXPECT_NEAR(q, c.x + 10, 1e-9) << c.shape;
  }
}

// A target line near a line of its kind that it overlaps is merged into it; one of
// another kind is placed at least 0.5 from it, at the free distance nearest its own.
TEST_F(AutoDimsTest, TargetLinesMergeOrKeepApart) {
  LoadText(kSettings);
  Ring();
  kl::CElemListHolderNoDup list;
  CPermitWallLines plinths(*settings), wood(*settings);
  CPermitDimContainer container(0);
  std::deque<CPermitDimLine> lines;
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              CPermitAutoDims run(ctx, *settings, container, plinths, wood);
              CLine2D f;
              f.Set(0, 0, 10, 0);
              // A line of a box 3 above the frame line, from x 0 to 2.
              const auto line = [&](int kind, double y, double x1, double x2) {
                CPermitDimLine p;
                CLine2D on;
                on.Set(0, y, 10, y);
                p.Init(ctx, *settings, on);
                p.AddPoint(x1, y);
                p.AddPoint(x2, y);
                p.kind = kind;
                p.nearDist = p.farDist = -y;
                p.SetPosition(x1, y);
                return p;
              };
              CPermitDimLine first = line(CPermitDimTarget::kBox, 3, 0, 2);
              run.AddToList(lines, first, f);
              CPermitDimLine near = line(CPermitDimTarget::kBox, 3.05, 1, 3);
              run.AddToList(lines, near, f);
              CPermitDimLine other = line(CPermitDimTarget::kColumn, 3.05, 1, 3);
              run.AddToList(lines, other, f);
            }),
            NoError);
  ASSERT_EQ(lines.size(), 2u) << "the overlapping box line merged into the first";
  EXPECT_EQ(lines[0].Count(), 4u);
  EXPECT_NEAR(lines[0].line.y1, 3, 1e-9);
  EXPECT_NEAR(lines[0].line.x2, 3, 1e-9);
  EXPECT_NEAR(lines[1].line.y1, 3.5, 1e-9) << "the column's line 0.5 from the boxes', on its nearer side";
}

// A ring with one plinth of another thickness: each run of one kind gets its widths,
// on its chosen line and on every line joined to a line of the other kind.
TEST_F(AutoDimsTest, WidthsOfRunsOfTwoThicknesses) {
  LoadText(R"(<permit>
  <settings><destination><floor/><layer/></destination><markingdef/>
    <findplinth><item><findgroup><findsingle><elemtype>1</elemtype><elemparam name="thickness">0.2</elemparam>
    </findsingle><findsingle><elemtype>1</elemtype><elemparam name="thickness">0.3</elemparam></findsingle>
    </findgroup><create/></item></findplinth></settings>
  <autodim><wood/><dimwalls/><dimobjs/><dimsettings/><dimsettings_small dist="0.5"/></autodim>
</permit>)");
  const API_Coord c[] = {{0, 0}, {0, 4}, {6, 4}, {6, 0}};
  for (int i = 0; i < 4; ++i) ring.push_back(Wall(c[i], c[(i + 1) % 4], i == 3 ? 0.3 : 0.2));
  ASSERT_EQ(Run(), NoError);
  std::map<double, int> widths;  // by the width measured, rounded to mm
  std::vector<double> at;
  for (std::size_t i = 0; i < made.size(); ++i)
    if (paths[i] != "autodim/base/dimsettings") {
      ++widths[std::round(made[i].line.length * 1000) / 1000];
      at.push_back(made[i].line.x1);
    }
  EXPECT_EQ(widths, (std::map<double, int>{{0.2, 2}, {0.3, 1}}))
      << "the left and the right plinth joined to the bottom one, and the bottom one";
}

}  // namespace

namespace {

// The widths of a plinth with a flush sill stand "dist" apart along it; a spacing
// that is no number above 0 is 0.5 (the dimensions would stand on one another).
TEST_F(AutoDimsTest, TheWidthsSpacing) {
  struct Case {
    const char* dist;
    double spacing;
  };
  for (const Case& c : {Case{"0.25", 0.25}, Case{"0", 0.5}, Case{"-1", 0.5}, Case{"nan", 0.5}, Case{"inf", 0.5}}) {
    std::string text = kSettings;
    const std::string given = R"(<dimsettings_small dist=")" + std::string(c.dist) + R"("/>)";
    text.replace(text.find(R"(<dimsettings_small dist="0.5"/>)"), std::strlen(R"(<dimsettings_small dist="0.5"/>)"),
                 given);
    LoadText(text);
    ASSERT_EQ(Host().Delete(Live(HostElemType::Wall)), NoError);
    ring.clear();
    Ring();
    const API_Coord s[] = {{-0.055, -0.055}, {-0.055, 4.055}, {6.055, 4.055}, {6.055, -0.055}};
    for (int i = 0; i < 4; ++i) Wall(s[i], s[(i + 1) % 4], 0.145);
    ASSERT_EQ(Run(), NoError);
    std::vector<const CPermitDimLine*> widths;
    for (std::size_t i = 0; i < made.size(); ++i)
      if (paths[i].empty()) widths.push_back(&made[i]);
    ASSERT_EQ(widths.size(), 2u) << c.dist << ": the sill's width and the plinth's on one line of the run";
    EXPECT_NEAR(std::hypot(widths[1]->line.x1 - widths[0]->line.x1, widths[1]->line.y1 - widths[0]->line.y1),
                c.spacing, 1e-9)
        << c.dist;
  }
}

}  // namespace

namespace {

// Seen from the left, a lone plinth along x is one point: its chain is not made and,
// its line having no length, the side's other chains are not moved out for it: the
// slab's corners and the sill's faces both stand on the frame line.
TEST_F(AutoDimsTest, AOnePointChainMovesNothingOut) {
  LoadText(kSettings);
  Wall({0, 0}, {4, 0}, 0.2);                // body up to y 0.2
  Wall({0, 0.055}, {4, 0.055}, 0.145);      // the sill, flush with it
  SlabMarker(*this, {{0, 1}, {1, 1}, {1, 3}, {0, 3}});
  ASSERT_EQ(Run(), NoError);
  EXPECT_EQ(outcome, 0);
  std::vector<std::string> left;
  for (std::size_t i = 0; i < made.size(); ++i) {
    const CPermitDimLine& d = made[i];
    if (std::fabs(d.line.dx) > 1e-9 || d.line.x1 > 0) continue;
    left.push_back(paths[i]);
    EXPECT_NEAR(d.line.x1, -2, 1e-9) << paths[i] << ": on the frame line";
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"autodim/slab/dimsettings", "autodim/wood/dimsettings"}))
      << "no plinth chain of one point";
}

}  // namespace
