// Spaced planks of a rule through a layer's plank maker on a 3.0 x 2.7 wall: fixed
// and locked studs, the host grid, stagger, stacking, referenced studs, refused
// spacings, segment planks that turn over, and plank records that keep their
// addresses. A standing wall's element coordinates run x up the wall and y along
// it; the studs' axis runs down from the origin, so that a position across is the
// stud's y.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "ElemFixture.hpp"
#include "Elements/ElemEdges.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/Relations.hpp"
#include "SpText/Eval.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// CORE's 0.145 and THICK's 0.2 are both deeper than the 0.095 stud, so a stud can lie against
// either face of a layer. PAIR holds two layers of the same depth, so that studs of one can be
// carried over to the other.
constexpr const char* kTypes = R"(<sparvik><elem><elemtypes>
<elemtype id="CORE"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="THICK"><layers><layer thickness="0.2"/></layers></elemtype>
<elemtype id="PAIR"><layers>
  <layer ref="CORE" type="core" thickness="0.145"/>
  <layer ref="CORE" type="batten" thickness="0.145"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

constexpr double kLength = 3.0;
constexpr double kHeight = 2.7;
constexpr double kStudWidth = 0.045;  // "Flat" across the layer plane
constexpr double kStudDepth = 0.095;

using Maker = CFrameLayerPlanks;
using PlankRec = CFrameElemPlanks::CPlank;

// In this file x is the height and y the position along the wall, so a strip along the bottom is
// Rect(0, 0, height, kLength).
CklgeoPoly Rect(double x1, double y1, double x2, double y2) {
  CklgeoPoly p;
  p.SetRect(x1, y1, x2, y2);
  return p;
}

// The wall in element coordinates.
CklgeoPoly Wall() { return Rect(0, 0, kHeight, kLength); }

// The wall with a hole from a1 to a2 along it and h1 to h2 high.
CklgeoPoly WallWithHole(double a1, double a2, double h1, double h2) {
  // Heights go into x and positions along the wall into y, so the arguments change places when the
  // hole's corners are added. The outer contour has to be closed before the first hole point, or
  // the hole's corners would join the outline. Finish comes after both contours.
  CklgeoPoly p;
  for (const auto& [x, y] : {std::pair<double, double>{0, 0}, {kHeight, 0}, {kHeight, kLength}, {0, kLength}})
    p.AddPoint(x, y);
  p.CloseContour();
  for (const auto& [x, y] : {std::pair<double, double>{h1, a1}, {h2, a1}, {h2, a2}, {h1, a2}}) p.AddPoint(x, y);
  p.CloseContour();
  p.Finish();
  return p;
}

// Positions across count to the right of the axis direction (dx, dy), that is along (dy, -dx). For
// (-1, 0) this gives (0, 1), so a position across equals y. An axis running up the wall would turn
// the signs of the positions round.
const Seg2D kAxis{0, 0, -1, 0};

// The attributes are pasted into the tag as they are, so they must be well-formed attribute text
// or empty. The group "stud" and a suffix make up the group name of the planks made, which is how
// Xs finds them under "stud_spacing".
std::string Rule(const std::string& attributes) {
  return R"(<planks group="stud" )" + attributes + R"(><material id="Flat"/></planks>)";
}

// Tests pass their work to OnLayer, which builds a wall, opens one of its layers inside a command
// and hands over the layer with a maker on it. The static helpers then add studs to that maker's
// list and read the result back as positions along the wall.
struct SpacedPlanks : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    WriteCatalogue(kTypes);
  }
  // Runs the work in one command on layer `index` of a new wall of the type, the
  // wall starting at model x = at.
  GSErrCode OnLayer(const char* type, const std::function<void(CFrameElem&, Maker&)>& work, double at = 0,
                    std::size_t index = 0, double tilt = 1.5707963267948966) {
    // The default tilt is a quarter turn, which stands the wall upright; a tilt of 0 lays the
    // layer flat.
    const std::vector<API_Guid> layers = MakeElement(type, {at, 0, 0}, {1, 0, 0}, kLength, kHeight, tilt);
    // ASSERT macros need a function returning void, and this one returns a code. So the missing
    // layer is recorded with EXPECT and the error code makes the caller's comparison with NoError
    // fail, before layers[index] is read.
    EXPECT_GT(layers.size(), index);
    if (layers.size() <= index) return APIERR_GENERAL;
    return Command([&] {
      CFrameElemParent element;
      // A failed ASSERT leaves only this lambda, so the work is not run on an element that did not
      // open.
      ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[index]));
      // The maker works on a layer held by the element and is declared after it, so it is
      // destroyed first. Plank records obtained in the work must not be kept beyond this lambda.
      Maker maker(*element.layers[index]);
      work(*element.layers[index], maker);
    });
  }
  // A stud at a position along the wall, from h1 to h2 high.
  static PlankRec* Stud(Maker& maker, double at, double h1 = 0, double h2 = kHeight, double locked = 0) {
    // The centre line runs from (h1, at) to (h2, at), as x is the height. The result may be null
    // and callers assert on it.
    SPlankRequest request;
    request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
    PlankRec* made = maker.CreatePlank(h1, at, h2, at, "fixed", 0, request);
    if (made != nullptr && locked != 0) {
      // The lock goes both into the plank's parameters and, as a mask, into the record that
      // already exists, so the two agree without rereading the body. A locked value of 0 leaves
      // the plank as created.
      made->handler->GetParams().SetNum("iElemLocked", locked);
      made->lockMask = GetPlankLockMask(locked);
    }
    return made;
  }
  // The position along the wall of every live plank of the group, in list order.
  static std::vector<double> Xs(Maker& maker, const std::string& group = "stud_spacing") {
    // A stud stands upright, so y1 and y2 agree and their mean is its position. Studs made by Stud
    // belong to the group "fixed" and are not counted. The order is kept unsorted because some
    // tests check that a row was made backwards.
    std::vector<double> xs;
    for (const PlankRec& r : maker.List().Planks())
      if (r.group == group && r.handler->DeleteState() == kDeleteNone) xs.push_back((r.y1 + r.y2) / 2);
    return xs;
  }
  static void ExpectXs(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
    // The whole row goes into the message, since a count mismatch alone would not show which stud
    // is extra or absent. The size is asserted first because the loop indexes both vectors.
    std::string all;
    for (double g : got) all += std::to_string(g) + " ";
    ASSERT_EQ(got.size(), want.size()) << what << ": " << all;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << what << " #" << i;
  }
  static void Spaced(Maker& maker, const std::string& rule, double spacing = 0.6,
                     const CklgeoPoly& area = Wall(), bool referenced = false) {
    // No forced strips are passed here; a test that needs them calls the maker directly.
    maker.CreateSpacedPlanks(area, kAxis, spacing, XMLItem::Parse(rule.c_str()), kSpacingSuffix, nullptr,
                             referenced);
  }
  // The depth range of a plank along the layer normal.
  static std::pair<double, double> Depth(CFrameElem& layer, const PlankRec& r) {
    // The distances are measured from the layer plane along its normal, so hi - lo is the plank's
    // depth, and lo and hi tell which face it lies against.
    double lo = 0, hi = 0;
    CFramePlankBody(r.handler).GetPlaneDistRange(layer.GetElemCoordGeo().plane, lo, hi);
    return {lo, hi};
  }
};

// The forty short pieces stand 0.06 apart from 1.5 to 2.64, which is 0.015 more than their width,
// in two tiers from 0 to 0.15 and from 0.2 to 0.35. None overlaps another, so each can be expected
// to be created.
TEST_F(SpacedPlanks, PlankRecordsKeepTheirAddressesWhileTheListChanges) {
  ASSERT_EQ(OnLayer("CORE",
                    [](CFrameElem&, Maker& maker) {
                      PlankRec* first = Stud(maker, 0.3);
                      PlankRec* second = Stud(maker, 0.9);
                      ASSERT_NE(first, nullptr);
                      IFramePlankHandler* firstHandler = first->handler;
                      // Many more planks: a growing array would have moved the records.
                      for (int i = 0; i < 40; ++i)
                        ASSERT_NE(Stud(maker, 1.5 + (i % 20) * 0.06, (i / 20) * 0.2, (i / 20) * 0.2 + 0.15), nullptr);
                      // The pointer from the very first creation is compared with the address of
                      // the list's front record, so a reallocation during the later insertions
                      // would show here.
                      EXPECT_EQ(&maker.List().Planks()[0], first);
                      EXPECT_EQ(first->handler, firstHandler);
                      // Removing one in front leaves the others where they are.
                      second->handler->MarkDeleted(false);
                      // Marking does not shorten the list; the record goes at the refresh. The
                      // last record is noted in between because it stands behind the removed one
                      // and would shift in a packed array.
                      PlankRec* last = &maker.List().Planks().back();
                      maker.Refresh();
                      EXPECT_EQ(&maker.List().Planks()[0], first);
                      EXPECT_EQ(&maker.List().Planks().back(), last);
                      // Two studs and forty pieces make 42, less the one removed.
                      EXPECT_EQ(maker.List().Planks().size(), 41u);
                    }),
            NoError);
}

TEST_F(SpacedPlanks, ARemovedPlankLeavesTheEdgeListsFirst) {
  ASSERT_EQ(OnLayer("CORE",
                    [](CFrameElem& layer, Maker& maker) {
                      // A bottom plate along the outline's bottom edge and a stud on the left edge.
                      SPlankRequest request;
                      request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
                      // The centre line lies half a width up, so the plate fills the heights 0 to
                      // 0.045 and its lower face falls on the outline's bottom edge. The stud
                      // below is placed the same way against the edge at y = 0.
                      ASSERT_NE(maker.CreatePlank(kStudWidth / 2, 0, kStudWidth / 2, kLength, "bottom", 0, request), nullptr);
                      PlankRec* stud = Stud(maker, kStudWidth / 2);
                      ASSERT_NE(stud, nullptr);
                      SEdgeList outer;
                      SEdgeHoleLists holes;
                      CollectEdges(&maker.List(),
                                   layer.GetElemCoordGeo().GetFirstPolyX(), outer, holes, EdgeCollectMode::kLongestRun);
                      // The watch ties the two edge lists to the plank list, so it must exist
                      // before the refresh that drops the stud; otherwise the edges would keep
                      // pointing to the dropped record. Declared after the lists, it is also
                      // destroyed before them.
                      CFrameEdgeListsWatch watch(maker.List(), outer, holes);
                      // Only addresses are compared and the record is not read, because the
                      // question is asked again after the refresh has released the stud.
                      const auto covered = [&](const PlankRec* r) {
                        return std::count_if(outer.begin(), outer.end(), [&](const SEdge& e) { return e.plank == r; });
                      };
                      ASSERT_EQ(covered(stud), 1) << "the stud covers the left edge";
                      stud->handler->MarkDeleted(false);
                      maker.Refresh();
                      EXPECT_EQ(covered(stud), 0) << "no edge names the freed record";
                      EXPECT_EQ(covered(&maker.List().Planks()[0]), 1) << "the plate still covers the bottom";
                    }),
            NoError);
}

TEST_F(SpacedPlanks, FreeFillAndFixedStuds) {
  struct Case {
    const char* what;
    std::vector<double> fixed;  // studs along the whole height, made first
    double locked;              // iElemLocked of the first of them
    std::vector<double> want;
  };
  const double e = kStudWidth / 2;
  // The end studs offer two grids of four studs each: 0.6225 to 2.4225 from the first, 2.3775 down
  // to 0.5775 from the last. The tie goes to the first by position, so listing them the other way
  // round changes nothing. The locked rows use up the wall: 0.5 - 0.6 falls before its start and
  // 2.5 + 0.6 past its end, so no free stud is added. The backwards row is listed in falling
  // order, as it is made.
  for (const Case& c : {
           Case{"one free fill, one spacing from the axis", {}, 0, {0.6, 1.2, 1.8, 2.4}},
           Case{"end studs: the row lines up with the first", {e, kLength - e}, 0, {e + 0.6, e + 1.2, e + 1.8, e + 2.4}},
           Case{"end studs listed the other way round", {kLength - e, e}, 0, {e + 0.6, e + 1.2, e + 1.8, e + 2.4}},
           Case{"locked 2 starts a row forwards", {0.5}, 2, {1.1, 1.7, 2.3, 2.9}},
           Case{"locked 3 starts a row backwards", {2.5}, 3, {1.9, 1.3, 0.7, 0.1}},
       }) {
    ASSERT_EQ(OnLayer("CORE",
                      [&](CFrameElem&, Maker& maker) {
                        // Only the first listed stud gets the lock; a second one stays unlocked.
                        for (std::size_t i = 0; i < c.fixed.size(); ++i)
                          ASSERT_NE(Stud(maker, c.fixed[i], 0, kHeight, i == 0 ? c.locked : 0), nullptr);
                        Spaced(maker, Rule(""));
                        std::vector<double> got = Xs(maker);
                        ExpectXs(got, c.want, c.what);
                      }),
              NoError);
  }
}

TEST_F(SpacedPlanks, FramingRulesStepTheRowsFromTheStudsBesideAnOpening) {
  // A window from 1.0 to 1.9 along the wall, 0.9 to 2.1 high, with a stud at each end
  // of the wall and one beside each side of the window: the one before it starts the
  // gap, the one after it ends it. The rows step from them, the window's width gets
  // studs (above and below it, two pieces each) at the spacing (rule 1) or one in its
  // middle (rule 2: wider than the spacing, not twice it); the end studs mark nothing.
  const double e = kStudWidth / 2;
  struct Case {
    const char* rule;
    std::vector<double> want;
  };
  // The studs beside the window stand at 0.9775 and 1.9225. Stepping 0.6 outwards gives 0.3775 and
  // 2.5225, and a second step leaves the wall on both sides. Inwards, rule 1 gives 1.5775, and the
  // next at 2.1775 is past the gap. Rule 2 gives the middle, (0.9775 + 1.9225) / 2 = 1.45, as the
  // gap of 0.945 lies between 0.6 and 1.2. The position over the window is listed twice, once for
  // each piece.
  for (const Case& c : {Case{"1", {0.9775 - 0.6, 0.9775 + 0.6, 0.9775 + 0.6, 1.9225 + 0.6}},
                        Case{"2", {0.9775 - 0.6, 1.45, 1.45, 1.9225 + 0.6}}}) {
    ASSERT_EQ(OnLayer("CORE",
                      [&](CFrameElem&, Maker& maker) {
                        for (const double at : {e, 1.0 - e, 1.9 + e, kLength - e}) ASSERT_NE(Stud(maker, at), nullptr);
                        Spaced(maker, Rule(std::string("framingrule=\"") + c.rule + "\""), 0.6,
                               WallWithHole(1.0, 1.9, 0.9, 2.1));
                        ExpectXs(Xs(maker), c.want, std::string("framing rule ") + c.rule);
                      }),
              NoError);
    // The same studs stopping at plates (forced strips along the bottom and top)
    // still reach across the area and mark the window.
    ASSERT_EQ(OnLayer("CORE",
                      [&](CFrameElem&, Maker& maker) {
                        const double plate = 0.045;
                        for (const double at : {e, 1.0 - e, 1.9 + e, kLength - e})
                          ASSERT_NE(Stud(maker, at, plate, kHeight - plate), nullptr);
                        // The strips cover the heights 0 to 0.045 and 2.655 to 2.7, exactly what
                        // the studs leave free. Without them as forced areas the studs would fall
                        // short of the area's edges and would not count as reaching across.
                        const std::vector<CklgeoPoly> plates{Rect(0, 0, plate, kLength),
                                                             Rect(kHeight - plate, 0, kHeight, kLength)};
                        maker.CreateSpacedPlanks(WallWithHole(1.0, 1.9, 0.9, 2.1), kAxis, 0.6,
                                                 XMLItem::Parse(Rule(std::string("framingrule=\"") + c.rule + "\"").c_str()),
                                                 kSpacingSuffix, &plates, false);
                        ExpectXs(Xs(maker), c.want, std::string("between plates, framing rule ") + c.rule);
                      }),
              NoError);
  }
}

TEST_F(SpacedPlanks, TheHostGridAlignsTheRowWhenItsStepFitsTheSpacing) {
  // The wall starts at model x 0.3: grid lines every 1.2 in the model put studs at
  // element x 0.3, 0.9, ...; a step of 1.0 is no multiple of 0.6 and is not used.
  struct Case {
    double step;
    bool used;
    std::vector<double> want;
  };
  // A step of 1.2 is twice the spacing, so the row takes the model positions 0.6, 1.2 and so on up
  // to 3.0; less the wall's start at 0.3 these are 0.3 to 2.7. With 1.0 the row falls back to one
  // spacing from the axis.
  for (const Case& c : {Case{1.2, true, {0.3, 0.9, 1.5, 2.1, 2.7}}, Case{1.0, false, {0.6, 1.2, 1.8, 2.4}}}) {
    Host().MutableDb().grid.snapStepX = c.step;
    Host().MutableDb().grid.snapStepY = c.step;
    ASSERT_EQ(OnLayer("CORE",
                      [&](CFrameElem& layer, Maker& maker) {
                        // The grid is consulted only on request of the layer's settings, so this
                        // must be set before the planks are made.
                        layer.Data().settings.useGrid = 1;
                        Spaced(maker, Rule(""));
                        EXPECT_EQ(GetOpEnvX().GetOutermost().GetElemOpEnvData().studsOnGrid, c.used)
                            << "the command records that the grid was used, step " << c.step;
                        ExpectXs(Xs(maker), c.want, "grid " + std::to_string(c.step));
                      },
                      0.3),
              NoError);
  }
}

TEST_F(SpacedPlanks, StaggerMovesEveryOtherStudLineToTheFarFace) {
  // A hole splits the stud at 1.2 into two pieces; they keep one face.
  ASSERT_EQ(OnLayer("THICK",
                    [&](CFrameElem& layer, Maker& maker) {
                      // The line at 1.2 runs through the hole from 1.0 to 1.4 and is left with the
                      // pieces 0 to 0.9 and 2.1 to 2.7.
                      Spaced(maker, Rule(R"(zstagger="1")"), 0.6, WallWithHole(1.0, 1.4, 0.9, 2.1));
                      std::vector<std::pair<double, bool>> got;
                      for (const PlankRec& r : maker.List().Planks()) {
                        const auto [lo, hi] = Depth(layer, r);
                        EXPECT_NEAR(hi - lo, kStudDepth, 1e-9);
                        // A stud on the near face reaches 0.095 from the layer plane, one on the
                        // far face spans 0.105 to 0.2. Taking the larger absolute distance makes
                        // the test independent of the side the normal points to.
                        got.push_back({(r.y1 + r.y2) / 2, std::max(std::fabs(lo), std::fabs(hi)) > 0.2 - 1e-6});
                      }
                      // The face changes with the line and not with the piece. Counting pieces
                      // would put the second piece at 1.2 on the near face and turn round the two
                      // lines after it.
                      const std::vector<std::pair<double, bool>> want{
                          {0.6, false}, {1.2, true}, {1.2, true}, {1.8, false}, {2.4, true}};
                      ASSERT_EQ(got.size(), want.size());
                      for (std::size_t i = 0; i < want.size(); ++i) {
                        EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << i;
                        EXPECT_EQ(got[i].second, want[i].second) << "far face, stud " << i;
                      }
                    }),
            NoError);
}

TEST_F(SpacedPlanks, StackedRowsStartFromTheSideTheOffsetNames) {
  struct Case {
    double offset;
    std::vector<double> want;
  };
  // A positive offset counts from the wall's start: 0.1 and four steps of 0.6 reach 2.5, and 3.1
  // is outside. A negative one counts back from the end: 3.0 - 0.1 = 2.9, then down to 0.5.
  for (const Case& c : {Case{0.1, {0.1, 0.7, 1.3, 1.9, 2.5}}, Case{-0.1, {2.9, 2.3, 1.7, 1.1, 0.5}}}) {
    ASSERT_EQ(OnLayer("CORE",
                      [&](CFrameElem&, Maker& maker) {
                        maker.CreateStackedPlanks(Wall(), kAxis, 0.6, c.offset,
                                                  XMLItem::Parse(Rule("").c_str()), kSpacingSuffix, nullptr);
                        ExpectXs(Xs(maker), c.want, "stacking " + std::to_string(c.offset));
                      }),
              NoError);
  }
}

TEST_F(SpacedPlanks, ReferencedStudsAreTakenOverOrFollowTheStagger) {
  // The core's studs at 0.6, 1.2, 1.8; the batten layer takes them over, or with
  // "followstagger" puts its own halfway between them.
  struct Case {
    const char* rule;
    std::vector<double> want;
  };
  // Following the stagger gives one stud fewer than the core has, since only gaps between
  // neighbours count: (0.6 + 1.2) / 2 = 0.9 and (1.2 + 1.8) / 2 = 1.5.
  for (const Case& c : {Case{"", {0.6, 1.2, 1.8}}, Case{"followstagger=\"1\"", {0.9, 1.5}}}) {
    const std::vector<API_Guid> layers = MakeElement("PAIR", {0, 0, 0}, {1, 0, 0}, kLength, kHeight);
    ASSERT_EQ(layers.size(), 2u);
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                // Opening by the first layer gives access to both, so the batten maker can read
                // the core's new studs within the same command.
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                Maker core(*element.layers[0]);
                for (const double x : {0.6, 1.2, 1.8}) ASSERT_NE(Stud(core, x), nullptr);
                Maker batten(*element.layers[1]);
                batten.CopyReferencedStuds(*element.layers[0], Wall(), kAxis,
                                           XMLItem::Parse(Rule(c.rule).c_str()), kSpacingSuffix, nullptr);
                ExpectXs(Xs(batten), c.want, c.rule);
              }),
              NoError);
  }
}

TEST_F(SpacedPlanks, ASpacingThatCannotMakeARowIsRefusedNamingRuleAndLayer) {
  // Zero would never advance and a negative step would run the wrong way. NaN makes ordered
  // comparisons false, so a plain "less than the minimum" check would let it pass. 0.0009 is
  // positive and finite, but still too small.
  for (const double spacing : {0.0, -0.6, 0.0009, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()}) {
    ASSERT_EQ(OnLayer("CORE",
                      [&](CFrameElem&, Maker& maker) {
                        try {
                          Spaced(maker, Rule(""), spacing);
                          ADD_FAILURE() << "spacing " << spacing << " accepted";
                        } catch (const kl::CAcadException& e) {
                          const std::string text = e.what();
                          // The names are looked for with their quotation marks, so that the same
                          // word elsewhere in the message does not count.
                          EXPECT_NE(text.find("\"stud\""), std::string::npos) << text;
                          EXPECT_NE(text.find("\"CORE\""), std::string::npos) << text;
                        }
                        // The refusal has to come before the first plank is created, so a caller
                        // that catches the exception finds the list unchanged.
                        EXPECT_TRUE(maker.List().Planks().empty());
                      }),
              NoError);
  }
}

TEST_F(SpacedPlanks, ARuleWithoutMaterialFails) {
  ASSERT_EQ(OnLayer("CORE",
                    [&](CFrameElem&, Maker& maker) {
                      try {
                        // Rule() puts a material into what it builds, so the text is written out
                        // here. The default spacing of 0.6 is valid, which leaves the material as
                        // the cause of the exception.
                        Spaced(maker, R"(<planks group="stud"/>)");
                        ADD_FAILURE() << "no material accepted";
                      } catch (const XMLException& e) {
                        EXPECT_NE(std::string(e.what()).find("material is missing"), std::string::npos) << e.what();
                      }
                    }),
            NoError);
}

TEST_F(SpacedPlanks, TheElementSettingsSpacingOverridesTheRulesUnlessZero) {
  kl::CEval eval;
  // The rule's spacing is an expression, here 0.3*2 = 0.6, worked out by this evaluator. A
  // settings value wins when it is present and not zero; a null pointer and a zero both fall back
  // to the rule.
  const XMLItem rule = XMLItem::Parse(Rule(R"(spacing="0.3*2")").c_str());
  const double settings = 0.4, zero = 0;
  EXPECT_DOUBLE_EQ(RuleSpacing(rule, eval, &settings, "stud", "core"), 0.4);
  EXPECT_DOUBLE_EQ(RuleSpacing(rule, eval, &zero, "stud", "core"), 0.6);
  EXPECT_DOUBLE_EQ(RuleSpacing(rule, eval, nullptr, "stud", "core"), 0.6);
  // The expression is valid and gives -0.6, so it is the result that is refused. The unknown
  // symbol below fails already in the evaluation.
  const XMLItem bad = XMLItem::Parse(Rule(R"(spacing="0-0.6")").c_str());
  EXPECT_THROW(RuleSpacing(bad, eval, nullptr, "stud", "core"), kl::CAcadException);
  const XMLItem unknown = XMLItem::Parse(Rule(R"(spacing="nosuchsymbol")").c_str());
  EXPECT_THROW(RuleSpacing(unknown, eval, nullptr, "stud", "core"), std::runtime_error);
}

TEST_F(SpacedPlanks, APlankWhoseUpAxisPointsDownStaysInsideTheLayer) {
  // A layer lying flat with its normal pointing down (tilt 0), a joist along x.
  ASSERT_EQ(OnLayer(
                "CORE",
                [&](CFrameElem& layer, Maker& maker) {
                  // The rest means something only if the normal really points down, so this is
                  // asserted before the joist is made.
                  ASSERT_LT(layer.GetElemCoordGeo().normal.z, -0.99);
                  SSegmentPlank how;
                  PlankRec* joist = maker.CreateSegmentPlank(Seg2D{0.5, 1, 2.5, 1}, XMLItem::Parse(R"(<material id="Flat"/>)"),
                                                             XMLItem::Parse(Rule("").c_str()), "_x", how);
                  ASSERT_NE(joist, nullptr);
                  EXPECT_EQ(joist->group, "stud_x");
                  CFramePlankFrame frame;
                  joist->handler->GetBottomLine3D(frame);
                  // The plank's own up axis has to point up in the model although the layer's
                  // normal points down. Turning the plank over must not push it out of the layer:
                  // the depth range has to stay 0 to 0.095 from the layer plane, not -0.095 to 0.
                  EXPECT_GT(frame.Z.z, 0) << "turned over";
                  const auto [lo, hi] = Depth(layer, *joist);
                  EXPECT_NEAR(hi - lo, kStudDepth, 1e-9);
                  EXPECT_NEAR(lo, 0, 1e-6) << "from the layer plane into the layer";
                  EXPECT_NEAR(hi, kStudDepth, 1e-6);
                  EXPECT_NEAR((joist->y1 + joist->y2) / 2, 1, 1e-6) << "on its line";
                },
                0, 0, 0),
            NoError);
}

}  // namespace

namespace {

TEST_F(SpacedPlanks, TheBoxIndexFindsWhatAWalkOverAllPairsFinds) {
  ASSERT_EQ(OnLayer("CORE",
                    [](CFrameElem& layer, Maker& maker) {
                      // Studs, rails and short pieces scattered over the wall, some removed again.
                      unsigned seed = 7;
                      // A fixed seed repeats the same layout on each run, so a failure can be
                      // reproduced. Unsigned overflow wraps by definition, and the shift drops the
                      // lowest bits, which repeat after short cycles. The result lies in lo up to
                      // but not including hi.
                      const auto next = [&seed](double lo, double hi) {
                        seed = seed * 1103515245u + 12345u;
                        return lo + (hi - lo) * double((seed >> 8) % 10000) / 10000.0;
                      };
                      CFramePlankBoxIndex index(0.3);
                      // One index is kept through all three calls, so Sync is tested on a list
                      // that has grown, then shrunk, then changed in place.
                      const auto check = [&](const char* what) {
                        CFrameElemPlanks& planks = maker.List();
                        index.Sync(planks, planks.Planks().size(), layer.GetElemCoordGeo());
                        ASSERT_EQ(index.Size(), planks.Planks().size()) << what;
                        for (const PlankRec& r : planks.Planks()) {
                          KlgeoBox box;
                          r.outline.GetVertexBounds(box);
                          std::vector<std::size_t> all;
                          for (std::size_t k = 0; k < planks.Planks().size(); ++k) {
                            KlgeoBox o;
                            planks.Planks()[k].outline.GetVertexBounds(o);
                            // Boxes count as near when they meet after growing by 0.01, touching
                            // included, so each plank also finds itself. The numbers are collected
                            // in rising order, and Near has to return them in that order too.
                            if (o.xMin <= box.xMax + 0.01 && o.xMax >= box.xMin - 0.01 && o.yMin <= box.yMax + 0.01 &&
                                o.yMax >= box.yMin - 0.01)
                              all.push_back(k);
                          }
                          EXPECT_EQ(index.Near(box, 0.01), all) << what;
                        }
                      };
                      for (int i = 0; i < 30; ++i) {
                        SPlankRequest request;
                        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
                        request.forcing = 3;
                        // Separate declarators are evaluated from left to right, so the two draws
                        // keep their order and the layout stays the same for the seed.
                        const double a = next(0, kLength), h = next(0, kHeight);
                        if (i % 3 == 0)
                          maker.CreatePlank(h, 0, h, next(0.2, kLength), "rail", 0, request);
                        else
                          maker.CreatePlank(next(0, h), a, h + 0.15, a, "stud", 0, request);
                      }
                      check("made");
                      // Marking leaves the list at its length, so the indices stay valid
                      // throughout the loop; the records go at the refresh after it.
                      for (std::size_t k = 0; k < maker.List().Planks().size(); k += 4)
                        maker.List().Planks()[k].handler->MarkDeleted(false);
                      maker.Refresh();
                      check("some removed");
                      // The list keeps its length and this record its address, so only the changed
                      // outline can tell the index that something moved. The body moves first and
                      // the record is then read from it again.
                      PlankRec& moved = maker.List().Planks()[1];
                      MovePlankInPlane(layer.GetElemCoordGeo().frame, *moved.handler, 0, 1.3, 0);
                      ASSERT_TRUE(moved.UpdateFromBody(layer.GetElemCoordGeo()));
                      check("one moved");
                    }),
            NoError);
}

}  // namespace

namespace {

TEST_F(SpacedPlanks, ARefreshWithRecalculationFollowsPlanksThatMoved) {
  ASSERT_EQ(OnLayer("CORE",
                    [](CFrameElem& layer, Maker& maker) {
                      PlankRec* stud = Stud(maker, 1.0);
                      PlankRec* gone = Stud(maker, 2.0);
                      ASSERT_NE(stud, nullptr);
                      ASSERT_NE(gone, nullptr);
                      // This moves the body only, by 0.25 along the wall; the record still says
                      // 1.0.
                      MovePlankInPlane(layer.GetElemCoordGeo().frame, *stud->handler, 0, 0.25, 0);
                      gone->handler->MarkDeleted(false);
                      // The plain refresh drops the record of the deleted plank but does not
                      // reread the others. Only the refresh with true takes 1.0 + 0.25 = 1.25 from
                      // the body.
                      maker.Refresh();
                      ASSERT_EQ(maker.List().Planks().size(), 1u);
                      EXPECT_NEAR(stud->y1, 1.0, 1e-9) << "a plain refresh keeps the record";
                      maker.Refresh(true);
                      EXPECT_NEAR(stud->y1, 1.25, 1e-9);
                      EXPECT_NEAR(stud->y2, 1.25, 1e-9);
                    }),
            NoError);
}

}  // namespace

namespace {

TEST_F(SpacedPlanks, WithReferencedStudsAStudInAGapNarrowerThanTheSpacingIsLeftOut) {
  // Two short studs (not reaching across, so no fixed studs) at 1.0 and 1.4: the
  // free row's stud at 1.2 falls between them.
  for (const bool referenced : {false, true}) {
    ASSERT_EQ(OnLayer("CORE",
                      [&](CFrameElem&, Maker& maker) {
                        // Heights 0.5 to 2.0 leave both ends of the 2.7 wall open. The gap of 0.4
                        // is narrower than the spacing, yet a stud at 1.2 would touch neither
                        // neighbour, so it is the referenced flag alone that leaves it out.
                        ASSERT_NE(Stud(maker, 1.0, 0.5, 2.0), nullptr);
                        ASSERT_NE(Stud(maker, 1.4, 0.5, 2.0), nullptr);
                        Spaced(maker, Rule(""), 0.6, Wall(), referenced);
                        ExpectXs(Xs(maker), referenced ? std::vector<double>{0.6, 1.8, 2.4}
                                                       : std::vector<double>{0.6, 1.2, 1.8, 2.4},
                                 referenced ? "referenced" : "not referenced");
                      }),
              NoError);
  }
}

}  // namespace

namespace {

TEST_F(SpacedPlanks, APlankTheMakerListedIsNotListedTwiceAndARemovedOneMayComeBack) {
  ASSERT_EQ(OnLayer("CORE",
                    [](CFrameElem& layer, Maker& maker) {
                      PlankRec* stud = Stud(maker, 1.0);
                      ASSERT_NE(stud, nullptr);
                      // The handler is noted before the record is removed, because the record must
                      // not be read afterwards while the plank itself lives on and can be listed
                      // again.
                      IFramePlankHandler* handler = stud->handler;
                      EXPECT_EQ(maker.List().AddPlank(layer, *handler), nullptr) << "listed already";
                      EXPECT_EQ(maker.List().Planks().size(), 1u);
                      maker.List().Planks().Remove(stud);
                      ASSERT_TRUE(maker.List().Planks().empty());
                      EXPECT_NE(maker.List().AddPlank(layer, *handler), nullptr) << "no longer listed";
                    }),
            NoError);
}

}  // namespace
