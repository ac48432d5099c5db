// Trusses along a placement line: the row (positions, placement, settings, outline,
// relation, supports, group, selection, the line's data), what stops it before anything
// is made, a line whose span runs the other way, all or nothing under every fault, and
// the shape read off the roofs of a gable garage.
#include <algorithm>
#include <cmath>

#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/Relations.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TrussFixture.hpp"
#include "Trusses/LineTrusses.hpp"
#include "Trusses/ShapeCompute.hpp"

namespace {

using namespace trusstest;

// A gable: span 6 from its ends' level, supports 0.3, 45 degrees, rafters 0.2.
CFrameTrussShape Gable() {
  CFrameTrussShape s;
  s.type = kTrussGable;
  s.supportleft = s.supportright = 0.3;
  s.roofanglea = s.roofangleb = 45;
  s.eaver1 = s.eaver2 = s.rafterthicky = 0.2;
  return s;
}

struct LineTrusses : TrussFixture {
  RecordingPage page;

  void SetUp() override {
    TrussFixture::SetUp();
    page.settings.thickness = 0.25;
  }
  void StoreShape(const API_Guid& line, const CFrameTrussShape& shape) {
    ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
                HostElementRecord e{};
                ASSERT_EQ(kl::GetElemByGuid(0, line, e), NoError);
                ASSERT_EQ(WriteTrussShape(shape, e), 0);
              }),
              NoError);
  }
  void SetList(const API_Guid& line, TrussList which, const std::vector<API_Guid>& guids) {
    ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
                CFramePlacementLine l;
                l.Open(line);
                l.LoadLists();
                CFrameTrussLists lists = l.lists;
                lists[which] = guids;
                l.SaveLists(lists);
              }),
              NoError);
  }
  // Generates the line's trusses as one command; its answer.
  // Generates the line's trusses as one command, the line's parameters closed as the
  // command closes them; its answer.
  GSErrCode Create(const API_Guid& line) {
    return InCommand([&](CFrameCmdContext& ctx) {
      CFramePlacementLine l;
      l.Open(line);
      CreateLineTrusses(ctx, page, l);
      if (!l.Params().Close()) kl::ThrowAcadExceptionGuid(l.Params().GetErrCode(), line);
    });
  }
  std::vector<API_Guid> TrussesInModel() {
    std::vector<API_Guid> out;
    for (const API_Guid& g : Host().Db().ElementGuids(HostElemType::Object)) {
      HostElementRecord e{};
      if (kl::GetElemByGuid(0, g, e) == NoError && CFrameTruss::IsTruss(e)) out.push_back(g);
    }
    return out;
  }
  CFrameTrussLists Lists(const API_Guid& line) {
    CFrameTrussLists lists;
    InCommand([&](CFrameCmdContext&) {
      CFramePlacementLine l;
      l.Open(line);
      l.LoadLists();
      lists = l.lists;
    });
    return lists;
  }
};

// A row along x from the origin, 4.25 long, spanning 6 across y at level 2.8, spacing
// 1.0, trusses 0.25 thick: centres 0.125, 1.125, 2.125, 3.125, 4.125. Supports: two
// walls, a column, a beam, an object and a line.
TEST_F(LineTrusses, TheRowOfALine) {
  const API_Guid line = Line({0, 0}, 0, 4.25, 6, 2.8, 1.0);
  StoreShape(line, Gable());
  const std::vector<API_Guid> supports = {
      Test().Create(SpHost::MakeWall({-1, 0}, {6, 0}, 0.2, 2.8)),
      Test().Create(SpHost::MakeWall({-1, 6}, {6, 6}, 0.2, 2.8)),
      Test().Create(SpHost::MakeColumn({2, 3}, 0.2, 0.2, 2.8)),
      Test().Create(SpHost::MakeBeam({0, 4}, {4, 4}, 0.1, 0.2, 2.6)),
      Test().Create(SpHost::MakeObject(linePart, {1, 1}, 0, 1, 1)),
      Test().Create(SpHost::MakeLine({0.5, 2}, {3, 2}))};
  SetList(line, kListSupport, supports);
  ASSERT_EQ(Create(line), NoError) << LogText();

  const std::vector<API_Guid> trusses = Lists(line)[kListTrusses];
  ASSERT_EQ(trusses.size(), 5u);
  EXPECT_EQ(TrussesInModel().size(), 5u);
  CklgeoPoly outline;
  ComputeTrussShape(Gable(), 0, 0, 6, &outline, nullptr);
  ASSERT_TRUE(outline.Finish());
  const double centres[] = {0.125, 1.125, 2.125, 3.125, 4.125};
  API_Guid group{};
  for (std::size_t i = 0; i < trusses.size(); ++i) {
    SCOPED_TRACE(i);
    HostElementRecord e{};
    ASSERT_EQ(kl::GetElemByGuid(0, trusses[i], e), NoError);
    EXPECT_NEAR(e.object.pos.x, centres[i], 1e-9);
    EXPECT_NEAR(e.object.pos.y, 0, 1e-9);
    EXPECT_NEAR(e.object.angle, GS::HalfPi, 1e-12) << "across the span";
    EXPECT_NEAR(e.object.level, 2.8, 1e-12) << "the polygon starts at the trusses' own level";
    EXPECT_EQ(e.object.yRatio, 0.25);
    EXPECT_EQ(e.object.mat, 1);
    EXPECT_EQ(Param(trusses[i], "iPenContour"), 3);
    EXPECT_EQ(Param(trusses[i], "iPenMid"), 4);
    EXPECT_EQ(Param(trusses[i], "iWireOther"), 0);
    if (i == 0) group = e.header.groupGuid;
    EXPECT_FALSE(IsNullGuid(e.header.groupGuid));
    EXPECT_EQ(e.header.groupGuid, group) << "one group";
    InCommand([&](CFrameCmdContext&) {
      CFrameTruss t;
      t.Open(trusses[i]);
      EXPECT_TRUE(CklgeoPoly::IsSameArea(t.Polygon(), outline));
      CFrameElemRelations relations;
      relations.OpenGuid(trusses[i], false);
      const CFrameRelation* member = relations.relations.FirstOfType(kRelMemberOf);
      ASSERT_NE(member, nullptr);
      EXPECT_EQ(member->guid, line);
    });
    // One support per element, at the foot of its reference point on the truss.
    EXPECT_EQ(Param(trusses[i], "supportcount"), 6);
    const double along[] = {0, 6, 3, 4, 1, 2};
    for (Int32 row = 1; row <= 6; ++row) {
      EXPECT_NEAR(Param(trusses[i], "supportx", row), along[row - 1], 1e-9) << row;
      EXPECT_NEAR(Param(trusses[i], "supporty", row), 0, 1e-9) << row;
      EXPECT_EQ(Param(trusses[i], "supportwidth", row), 0.02);
    }
  }
  std::vector<API_Guid> selected = Host().Db().selection;
  std::sort(selected.begin(), selected.end(), kl::GuidLess());
  std::vector<API_Guid> sorted = trusses;
  std::sort(sorted.begin(), sorted.end(), kl::GuidLess());
  EXPECT_EQ(selected, sorted) << "the new trusses selected";
  CFrameTrussShape stored;
  HostElementRecord l{};
  ASSERT_EQ(kl::GetElemByGuid(0, line, l), NoError);
  ASSERT_EQ(ReadTrussShape(stored, l), 0);
  EXPECT_EQ(stored.roofanglea, 45);
}

// Only supporting elements that can still be read give rows, and the count counts them.
TEST_F(LineTrusses, ADeletedSupportGivesNoRow) {
  const API_Guid line = Line({0, 0}, 0, 1.0, 6, 0, 1.0);
  StoreShape(line, Gable());
  const API_Guid gone = Test().Create(SpHost::MakeColumn({0, 2}, 0.2, 0.2, 2.8));
  const API_Guid wall = Test().Create(SpHost::MakeWall({-1, 6}, {6, 6}, 0.2, 2.8));
  SetList(line, kListSupport, {gone, wall});
  ASSERT_EQ(Host().UserDelete({gone}), NoError);
  ASSERT_EQ(Create(line), NoError) << LogText();
  const std::vector<API_Guid> trusses = Lists(line)[kListTrusses];
  ASSERT_EQ(trusses.size(), 2u);
  for (const API_Guid& t : trusses) {
    EXPECT_EQ(Param(t, "supportcount"), 1);
    EXPECT_NEAR(Param(t, "supportx", 1), 6, 1e-9);
  }
}

// A line whose span's direction points run back from point 3: its trusses start on
// point 3's edge and run back to point 1's, inside the line's rectangle.
TEST_F(LineTrusses, AReversedLineKeepsItsTrussesInsideItsRectangle) {
  const API_Guid line = Line({0, 0}, 0, 3.0, 6, 2.8, 1.0, kSpacingCentres, true);
  StoreShape(line, Gable());
  ASSERT_EQ(Create(line), NoError) << LogText();
  const std::vector<API_Guid> trusses = Lists(line)[kListTrusses];
  ASSERT_FALSE(trusses.empty());
  for (const API_Guid& t : trusses) {
    HostElementRecord e{};
    ASSERT_EQ(kl::GetElemByGuid(0, t, e), NoError);
    EXPECT_NEAR(e.object.pos.y, 6, 1e-9);
    EXPECT_NEAR(std::sin(e.object.angle), -1, 1e-12);
    InCommand([&](CFrameCmdContext&) {
      CFrameTruss truss;
      truss.Open(t);
      const API_Box3D box = truss.GetOutline();
      EXPECT_GE(box.yMin, -1e-9);
      EXPECT_LE(box.yMax, 6 + 1e-9);
      EXPECT_GE(box.xMin, -1e-9);
      EXPECT_LE(box.xMax, 3 + 1e-9);
    });
  }
}

// What stops a row before anything is made: no shape yet (main list #343), a spacing
// that makes no row (#334), a shape that cannot be built ("Truss polygon error").
TEST_F(LineTrusses, NothingIsMadeWithoutAUsableShapeOrSpacing) {
  const API_Guid noShape = Line({0, 0}, 0, 4, 6, 0, 0.6);
  ASSERT_EQ(Create(noShape), NoError);
  ASSERT_EQ(page.alerts.size(), 1u);
  EXPECT_EQ(page.alerts[0],
            "Use 'Pick elems for shape' or manually specify truss dimensions from 'Edit truss shape'.");
  for (double spacing : {0.0, 0.005, std::nan("")}) {
    page.alerts.clear();
    const API_Guid dense = Line({0, 10}, 0, 4, 6, 0, spacing);
    StoreShape(dense, Gable());
    ASSERT_EQ(Create(dense), NoError);
    ASSERT_EQ(page.alerts.size(), 1u) << spacing;
    EXPECT_EQ(page.alerts[0].rfind("Truss spacing ", 0), 0u) << page.alerts[0];
  }
  CFrameTrussShape flat = Gable();
  flat.roofanglea = flat.roofangleb = 0;
  const API_Guid bad = Line({0, 20}, 0, 4, 6, 0, 0.6);
  StoreShape(bad, flat);
  SetList(bad, kListAvoid, {Test().Create(SpHost::MakeColumn({1, 22}, 0.2, 0.2, 2.8))});
  EXPECT_NE(Create(bad), NoError);
  EXPECT_NE(LogText().find("Truss polygon error"), std::string::npos) << LogText();
  EXPECT_TRUE(TrussesInModel().empty());
  EXPECT_EQ(Lists(bad)[kListAvoid].size(), 1u) << "the line as it was";
}

// No more trusses than stand side by side at the spacing or the thickness: at 0.05 a
// 1 m edge of 0.25 trusses holds six; a column to avoid every 0.3 m at spacing 1.0
// still gets its truss slid back against each.
TEST_F(LineTrusses, ARowHoldsNoMoreTrussesThanStandSideBySide) {
  const API_Guid dense = Line({0, 0}, 0, 1.0, 6, 0, 0.05);
  StoreShape(dense, Gable());
  ASSERT_EQ(Create(dense), NoError) << LogText();
  EXPECT_EQ(Lists(dense)[kListTrusses].size(), 6u);

  const API_Guid avoiding = Line({0, 10}, 0, 3.0, 6, 0, 1.0);
  StoreShape(avoiding, Gable());
  std::vector<API_Guid> columns;
  for (int i = 1; i <= 9; ++i) columns.push_back(Test().Create(SpHost::MakeColumn({0.3 * i, 13}, 0.05, 0.05, 2.8)));
  SetList(avoiding, kListAvoid, columns);
  ASSERT_EQ(Create(avoiding), NoError) << LogText();
  EXPECT_GT(Lists(avoiding)[kListTrusses].size(), 5u) << "3 / 1.0 + 2 would cut the row";
}

TEST_F(LineTrusses, CreatingARowIsAllOrNothing) {
  AllowUnansweredPrompts();  // a selection the host refuses is reported in a box
  const API_Guid line = Line({0, 0}, 0, 1.2, 6, 2.8, 0.6);
  StoreShape(line, Gable());
  SetList(line, kListSupport, {Test().Create(SpHost::MakeWall({-1, 0}, {3, 0}, 0.2, 2.8))});
  SetList(line, kListAvoid, {Test().Create(SpHost::MakeColumn({0.6, 3}, 0.1, 0.1, 2.8))});
  AllowFaults();
  Sweep([&](std::string& result) {
    const GSErrCode err = Create(line);
    // Read from the model itself: no host call after the command.
    int trusses = 0;
    for (const API_Guid& g : Host().Db().ElementGuids(HostElemType::Object)) {
      const SpHost::Element* e = Host().Db().Find(g);
      trusses += e != nullptr && !e->deleted && e->rec.object().libInd == trussPart;
    }
    result = std::to_string(trusses) + " trusses";
    return err;
  });
}

// A garage under a gable roof (a roof whose two short edges are gables): its shape is
// read off the roof, kind 1, with the heights, overhangs, slopes and thickness of its
// two planes; without roofs the page is told and nothing changes.
TEST_F(LineTrusses, TheShapeOfAGableGarage) {
  // Walls 6 x 4, their top at 2.4; the roof overhangs 0.4 at the eaves, 30 degrees.
  SpHost::Element roof = SpHost::MakeMultiPlaneRoof({{-0.3, -0.4}, {6.3, -0.4}, {6.3, 4.4}, {-0.3, 4.4}}, 2.4,
                                                    30 * GS::Pi / 180, 0.25);
  roof.rec.roof().edgeSlopes[1] = roof.rec.roof().edgeSlopes[3] = GS::HalfPi;
  const API_Guid garageRoof = Test().Create(roof);
  const API_Guid line = Line({0, 0}, 0, 6, 4, 2.4, 0.6);
  SetList(line, kListShape, {garageRoof});
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              CFramePlacementLine l;
              l.Open(line);
              l.LoadLists();
              DetectShapeFromRoofs(ctx, page, l);
              l.Params().Close();
            }),
            NoError)
      << LogText();
  ASSERT_EQ(page.typesShown, std::vector<Int32>{kTrussGable});
  EXPECT_TRUE(page.messages.empty());
  EXPECT_EQ(Param(line, "trussType"), kTrussGable);
  HostElementRecord l{};
  ASSERT_EQ(kl::GetElemByGuid(0, line, l), NoError);
  CFrameTrussShape s;
  ASSERT_EQ(ReadTrussShape(s, l), 0);
  const double t30 = std::tan(30 * GS::Pi / 180), c30 = std::cos(30 * GS::Pi / 180);
  EXPECT_EQ(s.type, kTrussGable);
  EXPECT_NEAR(s.roofanglea, 30, 1e-9);
  EXPECT_NEAR(s.roofangleb, 30, 1e-9);
  EXPECT_NEAR(s.eaveleft, 0.4, 1e-9);
  EXPECT_NEAR(s.eaveright, 0.4, 1e-9);
  EXPECT_NEAR(s.supportleft, 0.4 * t30 + 0.25 / c30, 1e-9) << "the roof's top above the truss end";
  EXPECT_NEAR(s.supportright, 0.4 * t30 + 0.25 / c30, 1e-9);
  EXPECT_EQ(s.eaver1, 0.25);
  EXPECT_EQ(s.eaver2, 0.25);
  EXPECT_NEAR(s.heighth, 2.4 + s.supportleft + 2 * t30, 1e-9) << "computed";

  // The trusses of the garage follow the shape.
  ASSERT_EQ(Create(line), NoError) << LogText();
  EXPECT_EQ(Lists(line)[kListTrusses].size(), 11u);

  // No roof among the picked elements.
  const API_Guid bare = Line({0, 10}, 0, 6, 4, 2.4, 0.6);
  page.typesShown.clear();
  ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
              CFramePlacementLine b;
              b.Open(bare);
              b.LoadLists();
              DetectShapeFromRoofs(ctx, page, b);
            }),
            NoError);
  EXPECT_EQ(page.messages, std::vector<std::string>{"Failed to auto detect truss type."});
  EXPECT_TRUE(page.typesShown.empty());
}

}  // namespace
