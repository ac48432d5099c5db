// Nail groups and nail lines fitted to the plank: nails too near an edge or a groove
// left out, the usable parts split into machinings of their own, and nail counts
// from stored rows checked before any nail is walked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Plank/OpEnv.hpp"
#include "Core/XmlBase.hpp"
#include "McFixture.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using mctest::Row;
using Pars = std::vector<std::pair<int, double>>;

// The test plank: 2 long, 0.045 wide, 0.145 high; side 2 is 2 by 0.145.
constexpr double kH = 0.145;

std::unique_ptr<CFrameMcBase> Mc(int code, const Pars& pars) {
  auto mc = CFrameMcBase::CreateByType(code);
  for (const auto& [i, v] : pars) mc->par[i] = v;
  return mc;
}
std::unique_ptr<CFrameMcBase> Mc(McCode code, const Pars& pars) { return Mc(int(code), pars); }

// A groove up side 2 at x, its footprint from x - w to x over the whole height.
std::unique_ptr<CFrameMcBase> GrooveUp(double x, double w) {
  return Mc(McCode::Groove, {{1, x}, {2, 0}, {3, x}, {4, kH}, {5, 0.01}, {6, w}, {8, 2}});
}

// A nail line on side 2.
std::unique_ptr<CFrameMcBase> NailLine(double x1, double y1, double x2, double y2) {
  return Mc(McCode::NailLine, {{1, x1}, {2, y1}, {3, x2}, {4, y2}, {5, 0.05}, {7, 2}});
}

// A nail group on side 2 of the columns up the height (0.03 apart from y0) and the
// rows along the plank (0.25 apart from x0).
std::unique_ptr<CFrameMcBase> NailGroup(double x0, double y0, double columns, double rows) {
  return Mc(McCode::NailGroup,
            {{1, x0}, {2, y0}, {3, columns}, {4, rows}, {5, 90}, {6, 0}, {7, 0.03}, {8, 0.25}, {10, 2}});
}

struct McNails : mctest::McFixture {
  std::unique_ptr<mctest::TestPlank> plank;
  void SetUp() override {
    McFixture::SetUp();
    plank = Plank(Part());
  }
  CFrameMcList& List() { return plank->GetMcList(); }
  // Fits the machining against the plank with its list's grooves; pieces go to the
  // list.
  bool Fits(CFrameMcBase& mc) {
    const CFramePlankBody body(plank.get());
    CFrameMcFitContext fit(List());
    return mc.FitsInPlank(body, fit);
  }
  // The machinings of the code in the list.
  std::vector<CFrameMcBase*> OfCode(int code) {
    std::vector<CFrameMcBase*> out;
    for (std::size_t i = 0; i < List().Count(); ++i)
      if (List().At(i).TypeCode() == code) out.push_back(&List().At(i));
    return out;
  }
  static void LoadBlocks(const std::string& text) {
    std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName)) << text;
    Blocks().Load(true);
  }
};

TEST_F(McNails, AGroupWithARowInAGrooveSplitsIntoItsRunsOfRows) {
  List().Add(GrooveUp(1.0, 0.05), kMcStateNew);  // footprint 0.95 .. 1.0
  // Rows at x 0.475, 0.725, 0.975 (in the groove) and 1.225; columns at y 0.04, 0.07, 0.1.
  auto group = NailGroup(0.475, 0.04, 3, 4);
  EXPECT_FALSE(Fits(*group)) << "the group itself goes";
  const auto pieces = OfCode(306);
  ASSERT_EQ(pieces.size(), 6u);
  std::vector<int> ids;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const CFrameMcBase& piece = *pieces[k];
    const bool first = k % 2 == 0;  // each column: rows 0 and 1, then row 3
    SCOPED_TRACE(k);
    EXPECT_NEAR(piece.par[1], first ? 0.475 : 1.225, 1e-12);
    EXPECT_NEAR(piece.par[2], 0.04 + 0.03 * double(k / 2), 1e-12);
    EXPECT_EQ(piece.par[3], 1);
    EXPECT_EQ(piece.par[4], first ? 2 : 1);
    EXPECT_EQ(piece.stateCode, kMcStatePiece);
    ids.push_back(McInt(piece.par[kMcIdPar]));
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "each piece has its own id";

  auto empty = NailGroup(0.975, 0.04, 0, 4);
  EXPECT_TRUE(Fits(*empty)) << "no columns, no nails to refuse";
  auto clear = NailGroup(0.475, 0.04, 3, 2);
  EXPECT_TRUE(Fits(*clear));
  EXPECT_EQ(clear->par[4], 2) << "a group whose nails all stand is kept whole";
  auto offPlank = NailGroup(2.002, 0.04, 0, 4);
  EXPECT_FALSE(Fits(*offPlank)) << "its outline must still overlap the plank";
}

TEST_F(McNails, BothSidesTestsTheOppositeSideToo) {
  // A groove on the back (side 4) only, seen from the front at the same x.
  List().Add(Mc(McCode::Groove, {{1, 1.0}, {2, 0}, {3, 1.0}, {4, kH}, {5, 0.01}, {6, 0.05}, {8, 4}}), kMcStateNew);
  auto one = NailGroup(0.975, 0.04, 1, 1);
  EXPECT_TRUE(Fits(*one));
  auto both = NailGroup(0.975, 0.04, 1, 1);
  both->par[9] = 1 + 2;
  EXPECT_FALSE(Fits(*both));
  EXPECT_TRUE(OfCode(306).empty()) << "no nail left, no piece";
}

TEST_F(McNails, ANailLineOverAGrooveBecomesTwoLinesClearOfIt) {
  List().Add(GrooveUp(1.0, 0.05), kMcStateNew);
  auto line = NailLine(0.5, 0.07, 1.5, 0.07);
  line->par[kMcIdPar] = 7;
  EXPECT_TRUE(Fits(*line));
  EXPECT_NEAR(line->par[1], 0.5, 1e-9);
  EXPECT_NEAR(line->par[3], 0.95 - 0.0239, 1e-9);
  EXPECT_NEAR(line->par[4], 0.07, 1e-9);
  const auto pieces = OfCode(307);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_NEAR(pieces[0]->par[1], 1.0 + 0.0239, 1e-9);
  EXPECT_NEAR(pieces[0]->par[3], 1.5, 1e-9);
  EXPECT_EQ(pieces[0]->stateCode, kMcStatePiece);
  EXPECT_NE(pieces[0]->par[kMcIdPar], 0);
  EXPECT_NE(pieces[0]->par[kMcIdPar], 7) << "the piece is a machining of its own";

  auto inGroove = NailLine(0.96, 0.07, 0.99, 0.07);
  EXPECT_FALSE(Fits(*inGroove));

  // The line's rectangle, as boards are nailed with it.
  CklgeoPoly rect;
  auto up = NailLine(0.5, 0.07, 0.5, 0.17);
  ASSERT_TRUE(static_cast<CFrameMcNailLine&>(*up).GetLineRect(rect, 0.001));
  KlgeoBox box;
  rect.GetVertexBounds(box);
  EXPECT_NEAR(box.xMin, 0.499, 1e-12);
  EXPECT_NEAR(box.xMax, 0.501, 1e-12);
  EXPECT_NEAR(box.yMin, 0.07, 1e-12);
  EXPECT_NEAR(box.yMax, 0.17, 1e-12);
  auto point = NailLine(0.5, 0.07, 0.5, 0.07);
  EXPECT_FALSE(static_cast<CFrameMcNailLine&>(*point).GetLineRect(rect, 0.001)) << "a single nail has no rectangle";
}

TEST_F(McNails, NailsKeepTheLimitOfTheirKindFromTheEdges) {
  const struct {
    const char* what;
    UInt32 kind;
    double x1, y1, x2, y2;
    bool fits;
    double start;  // the line's start after the fit
  } cases[] = {
      {"plank, from the begin", kElemKindPlank, 0, 0.07, 1, 0.07, true, 0.0239},
      {"board, from the begin", kElemKindBoard, 0, 0.07, 1, 0.07, true, 0.0099},
      {"plank, along the bottom edge", kElemKindPlank, 0.5, 0.02, 1, 0.02, false, 0},
      {"single nail 0.02 from the bottom", kElemKindPlank, 0.5, 0.02, 0.5, 0.02, false, 0},
      {"single nail 0.03 from the bottom", kElemKindPlank, 0.5, 0.03, 0.5, 0.03, true, 0.5},
      {"single nail 0.02 from the bottom of a board", kElemKindBoard, 0.5, 0.02, 0.5, 0.02, true, 0.5},
      {"beyond the end", kElemKindPlank, 2.002, 0.07, 2.5, 0.07, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plank->kindMask = c.kind;
    auto line = NailLine(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Fits(*line), c.fits);
    if (c.fits) {
      EXPECT_NEAR(line->par[1], c.start, 1e-9);
    }
  }
  EXPECT_TRUE(OfCode(307).empty());

  // The operation environment's limits hold while it is open.
  plank->kindMask = kElemKindPlank;
  LoadBlocks(R"(<sparvik><settings><cnclimits nailmindistplank="0.05"/></settings></sparvik>)");
  CFrameOpEnv env;
  auto line = NailLine(0, 0.07, 1, 0.07);
  EXPECT_TRUE(Fits(*line));
  EXPECT_NEAR(line->par[1], 0.0499, 1e-9);
}

TEST_F(McNails, WithTheEndsFlagBothEndsMustLieOnTheSide) {
  List().Add(GrooveUp(1.0, 0.05), kMcStateNew);
  plank->flags |= kElemFlagSkipDryRun;
  auto intoGroove = NailLine(0.5, 0.07, 0.97, 0.07);
  EXPECT_FALSE(Fits(*intoGroove));
  auto onSide = NailLine(0.5, 0.07, 0.9, 0.07);
  EXPECT_TRUE(Fits(*onSide));
  plank->flags &= ~kElemFlagSkipDryRun;
  auto trimmed = NailLine(0.5, 0.07, 0.97, 0.07);
  EXPECT_TRUE(Fits(*trimmed));
  EXPECT_NEAR(trimmed->par[3], 0.95 - 0.0239, 1e-9);
}

// Counts from stored rows or pasted text are checked before any nail is walked.
TEST_F(McNails, AGroupWithABadCountDoesNotFit) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    double columns, rows;
    int side;
  } cases[] = {{nan, 2, 2}, {2, nan, 2}, {-1, 2, 2}, {2, -3, 2}, {1.5, 2, 2}, {2, 2.25, 2},
               {inf, 2, 2}, {200, 51, 2}, {1e9, 1e9, 2}, {nan, 2, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << " on side " << c.side);
    auto group = NailGroup(0.5, 0.04, c.columns, c.rows);
    group->par[10] = c.side;
    EXPECT_FALSE(Fits(*group));
  }
  EXPECT_TRUE(OfCode(306).empty());
  EXPECT_NE(LogText().find("Nail group 0 has nan columns and 2 rows"), std::string::npos) << LogText();

  auto most = NailGroup(0.5, 0.04, 100, 100);
  most->par[7] = most->par[8] = 0;  // every nail at the anchor
  EXPECT_TRUE(Fits(*most)) << "10,000 nails are still walked";
}

// A save fits the machinings once: pieces a nail fit split off are written in the
// same save without being fitted again, and a groove row on no side stays out of
// the side outlines the markings and nails read.
TEST_F(McNails, PiecesAreSavedWithTheListAndABadGrooveRowDoesNotStopTheSave) {
  const Row bad{301, 0.5, 0, 0.5, kH, 0.01, 0.05, 0, 9, 0, 0, 0, 0, 0, 1, 0};
  const Row groove{301, 1.0, 0, 1.0, kH, 0.01, 0.05, 0, 2, 0, 0, 0, 0, 0, 2, 0};
  const Row line{307, 0.5, 0.07, 1.5, 0.07, 0.05, 0, 2, 0, 0, 0, 0, 0, 0, 3, 0};
  const Row group{306, 0.475, 0.04, 3, 4, 90, 0, 0.03, 0.25, 0, 2, 0, 0, 0, 4, 0};
  const Row marking{303, 0.2, 0.07, 0.8, 0.07, 0, 0, 0, 2, 1, 0, 0, 0, 0, 5, 0};
  plank = Plank(Part(16, {bad, groove, line, group, marking, Row(16, 0.0)}, {u"", u"", u"", u"", u"A1", u""}));
  plank->GetMcList();
  plank->SaveMcList();
  EXPECT_TRUE(plank->saved);
  const auto rows = Rows(*plank);
  int lines = 0, groups = 0, markings = 0, grooves = 0;
  for (const Row& row : rows) {
    lines += row[0] == 307;
    groups += row[0] == 306;
    markings += row[0] == 303;
    grooves += row[0] == 301;
  }
  EXPECT_EQ(grooves, 1) << "the groove on no side is dropped";
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(groups, 6);
  EXPECT_EQ(markings, 1);
  EXPECT_NE(LogText().find("lies on no side"), std::string::npos);

  // Saved again, nothing splits further and nothing changes.
  auto again = Copy(*plank);
  again->GetMcList();
  again->SaveMcList();
  EXPECT_EQ(Rows(*again), rows);
  EXPECT_FALSE(again->GetParams().Changed());
}

}  // namespace
