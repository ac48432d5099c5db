// The nailing run over a small wall: a sheet on studs standing behind it (the
// sheet's outside face at y = 0, the studs from y = 0.012 to 0.107), owned by one
// layer the test answers for. Contacts, the run's order and removal, and what the
// rows record on the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "BoardFixture.hpp"
#include "Boards/BoardOwner.hpp"
#include "Boards/Nailing.hpp"
#include "Boards/NailingCommand.hpp"
#include "KlgeoOps/PolyOffset.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"

namespace {

using namespace boardtest;

constexpr double kSheetThickness = 0.012;
constexpr double kStudWidth = 0.045;
constexpr double kStudDepth = 0.095;

// The layer is stood in for by a wall far away: relations to elements the host does
// not have are dropped when saved.
API_Guid gLayer{};
const API_Guid& LayerGuid() { return gLayer; }

// The layer of the wall: its plane the sheet's outside, its members what the test made.
std::vector<API_Guid> gMembers;
class CTestLayers : public IFrameNailingLayers {
 public:
  const SFrameNailingLayer* Find(const API_Guid& owner, bool& reopened) override {
    reopened = false;
    if (!(owner == LayerGuid())) return nullptr;
    if (!open_) {
      layer_.origin = {0, 0, 0};
      layer_.normal = {0, 1, 0};  // into the wall
      layer_.plane.SetFrame(PlaneEq{0, -1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0});
      for (const API_Guid& g : gMembers)
        if (IFramePlankHandler* p = GetPlankX(g, true)) layer_.members.push_back(p);
      open_ = reopened = true;
    }
    return &layer_;
  }

 private:
  SFrameNailingLayer layer_;
  bool open_ = false;
};
std::unique_ptr<IFrameNailingLayers> TestLayers(const CFrameCmdContext&) { return std::make_unique<CTestLayers>(); }

struct NailLine {
  double x1, y1, x2, y2, spacing, flags;
  int side;
  double nails;
};

struct Nailing : BoardFixture {
  void SetUp() override {
    BoardFixture::SetUp();
    gMembers.clear();
    gLayer = Test().Create(SpHost::MakeWall({50, 50}, {51, 50}, 0.2, 2.4));
    SetNailingLayersFactory(&TestLayers);
    CFrameNailingPresets::SSettings::SetDefaults(settings);
    settings.doboards = 1;
    settings.doplanks = 1;
  }
  void TearDown() override {
    SetNailingLayersFactory(nullptr);
    BoardFixture::TearDown();
  }

  // A plank from a to b, its width along `across`, its depth towards +y; owned by
  // the layer unless told otherwise.
  API_Guid Plank(FrameVec a, FrameVec b, FrameVec up, double w, double h, bool owned = true) {
    API_Guid made{};
    EXPECT_EQ(Command([&] {
                auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(GetOpEnvX().GetContainer().NewPlank());
                ASSERT_NE(plank, nullptr);
                plank->InitNewPlank(0, 1, nullptr);
                plank->Placement().SetWidth(w);
                plank->Placement().SetHeight(h);
                plank->SetBegEnd(a, b, up, false);
                if (owned) plank->GetRelations().Add(kRelMemberOf, LayerGuid());
                ASSERT_EQ(plank->SaveElem(true, false), kSaveCreated);
                made = plank->Guid();
              }),
              NoError)
        << LogText();
    gMembers.push_back(made);
    return made;
  }
  // A stud centred at x, from z0 to z1, behind the sheet.
  API_Guid Stud(double x, double z0 = 0, double z1 = 2.4, bool owned = true) {
    return Plank({x, kSheetThickness, z0}, {x, kSheetThickness, z1}, {0, 1, 0}, kStudWidth, kStudDepth, owned);
  }
  // A plate lying along x at height z0 (its lower face), behind the sheet.
  API_Guid Plate(double x0, double x1, double z0) {
    return Plank({x0, kSheetThickness + kStudDepth / 2, z0}, {x1, kSheetThickness + kStudDepth / 2, z0}, {0, 0, 1},
                 kStudDepth, kStudWidth);
  }
  // A sheet with the outline (x along the wall, y up), its outside face at y = -offset.
  API_Guid Sheet(const CklgeoPoly& outline, bool owned = true, double offset = 0) {
    const API_Guid g = MakeBoard(outline, 1.5707963267948966, [&](CFrameBoardPanel& b) {
      if (owned) b.GetRelations().Add(kRelMemberOf, LayerGuid());
      if (offset != 0) {
        b.Elem().object.pos.y = -offset;
        b.UpdatePlane(false);
      }
    });
    gMembers.push_back(g);
    return g;
  }
  static CklgeoPoly Rect(double x0, double y0, double x1, double y1) {
    return Poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }

  // Runs a job over the elements (planks listed in `explicitPlanks` are nailed
  // themselves) as one command.
  GSErrCode Run(const std::vector<API_Guid>& targets, const std::vector<API_Guid>& explicitPlanks = {},
                const std::function<void(CFrameNailing&)>& before = nullptr, bool removeAll = false) {
    return Command([&] {
      CFrameNailing job(GetOpEnvX().Context());
      job.settings = settings;
      for (const API_Guid& g : targets) {
        SFrameNailTarget* t = job.AddTarget(*GetPlankX(g, true));
        ASSERT_NE(t, nullptr);
      }
      kl::GuidSet chosen(explicitPlanks.begin(), explicitPlanks.end());
      job.MarkTargetPlanks(chosen);
      if (before) before(job);
      job.RemoveOldNails(removeAll);
      job.DoNailing();
      lastOrder.clear();
      for (const SFrameNailTarget& b : job.boards) lastOrder.push_back(b.handler->Guid());
    });
  }

  std::vector<NailLine> Lines(const API_Guid& guid) {
    std::vector<NailLine> out;
    Command([&] {
      const CFrameMcList& list = GetPlankX(guid, true)->ReadMcList();
      for (std::size_t i = 0; i < list.Count(); ++i) {
        const CFrameMcBase& m = list.At(i);
        if (static_cast<int>(m.par[0]) != 307) continue;
        out.push_back({m.par[1], m.par[2], m.par[3], m.par[4], m.par[5], m.par[6], static_cast<int>(m.par[7]), m.par[8]});
      }
    });
    return out;
  }
  // Nail positions of the lines (spacing rule of a nail line).
  static std::vector<std::pair<double, double>> Nails(const std::vector<NailLine>& lines) {
    std::vector<std::pair<double, double>> out;
    for (const NailLine& l : lines) {
      const double len = std::hypot(l.x2 - l.x1, l.y2 - l.y1);
      if (len < 1e-9 || l.spacing <= 0.0001) {
        out.push_back({l.x1, l.y1});
        continue;
      }
      for (double d = 0; d < len + l.spacing / 2; d += l.spacing)
        out.push_back({l.x1 + (l.x2 - l.x1) * d / len, l.y1 + (l.y2 - l.y1) * d / len});
    }
    return out;
  }
  // A nail line (307) along x at height y of the side, or a one-nail group (306) there.
  static void AddMc(IFramePlankHandler& plank, int code, int side, double flags, double y) {
    auto mc = CFrameMcBase::CreateByType(code);
    mc->par[1] = 0.1;
    mc->par[2] = y;
    if (code == 307) {
      mc->par[3] = 0.9;
      mc->par[4] = y;
      mc->par[5] = 0.1;
      mc->par[6] = flags;
      mc->par[7] = side;
    } else {
      mc->par[3] = 1;
      mc->par[4] = 1;
      mc->par[9] = flags;
      mc->par[10] = side;
    }
    plank.GetMcList().Add(std::move(mc), kMcStateNew);
  }
  static std::size_t Count(IFramePlankHandler& plank) { return plank.GetMcList().Count(); }
  CFrameNailingPresets::SSettings settings;
  std::vector<API_Guid> lastOrder;
};

// The edge row over a stud lies at the distance the stud's depth under the sheet
// gives: half of it, and where the edge covers the whole stud moved in by
// moveboardfulledgein within the board-edge limits; an edge over too little of the
// stud has no row.
TEST_F(Nailing, AnEdgeRowLiesByTheStudsDepthUnderTheSheet) {
  const struct {
    const char* name;
    double studX;  // the stud's centre; the sheet's left edge is at x = 0
    double moveIn;
    double minBoard;
    double expected;  // the row's distance from the edge; < 0: no row
  } cases[] = {
      {"joint on the stud's middle", 0, 0, 0.01, 0.01125},
      {"joint, board minimum wins", 0, 0, 0.012, 0.012},
      {"full stud, not moved", kStudWidth / 2, 0, 0.01, 0.0225},
      {"full stud, moved in, capped by maxdistboardedge", kStudWidth / 2, 0.005, 0.01, 0.025},
      {"full stud, moved out", kStudWidth / 2, -0.01, 0.01, 0.0125},
      {"full stud, moved out past the board minimum", kStudWidth / 2, -0.02, 0.01, 0.01},
      {"shallow edge: 15 mm under the sheet", kStudWidth / 2 - 0.03, 0, 0.01, -1},
  };
  double x0 = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    x0 += 10;
    const API_Guid sheet = Sheet(Rect(x0, 0, x0 + 1.2, 2.4));
    const API_Guid stud = Stud(x0 + c.studX);
    settings.moveboardfulledgein = c.moveIn;
    settings.mindistboardedge = c.minBoard;
    Command([&] {
      CFrameNailing job(GetOpEnvX().Context());
      job.settings = settings;
      job.AddTarget(*GetPlankX(sheet, true));
      job.AddTarget(*GetPlankX(stud, true));
      std::vector<CLine2D> edges(1);
      edges[0].Set(0, 2.4, 0, 0);  // the sheet's left edge in its face, the sheet on its left
      std::vector<SFrameNailContact> contacts;
      job.BuildBoardContacts(job.boards[0], contacts, edges);
      ASSERT_EQ(contacts.size(), 1u);
      if (c.expected < 0) {
        EXPECT_TRUE(contacts[0].edgeRows.empty());
        return;
      }
      ASSERT_EQ(contacts[0].edgeRows.size(), 1u);
      ASSERT_FALSE(contacts[0].edgeRows[0].pieces.empty());
      EXPECT_NEAR(contacts[0].edgeRows[0].pieces[0].x1, c.expected, 1e-6);
    });
  }
}

// Contacts come from the planks' boxes near the sheet: the same contacts, in the same
// order, as trying every plank; a plank farther behind than maxdistboardtoplank is none.
TEST_F(Nailing, ContactsFromTheBroadPhaseAreThoseOfAllPairs) {
  const API_Guid sheet = Sheet(Rect(0, 0, 2.4, 2.4));
  std::vector<API_Guid> targets{sheet};
  for (int i = 0; i < 9; ++i) targets.push_back(Stud(0.3 * i));
  // Beside the sheet, and 5 cm behind the studs' line: no contacts.
  targets.push_back(Stud(3.5));
  targets.push_back(Plank({1.2, kSheetThickness + 0.05, 0}, {1.2, kSheetThickness + 0.05, 2.4}, {0, 1, 0}, kStudWidth,
                          kStudDepth));
  Command([&] {
    CFrameNailing job(GetOpEnvX().Context());
    job.settings = settings;
    for (const API_Guid& g : targets) job.AddTarget(*GetPlankX(g, true));
    std::vector<CLine2D> edges;
    std::vector<SFrameNailContact> near, all;
    job.IndexPlanks();
    job.BuildBoardContacts(job.boards[0], near, edges);
    job.allPairs = true;
    job.BuildBoardContacts(job.boards[0], all, edges);
    ASSERT_EQ(near.size(), 9u);
    ASSERT_EQ(all.size(), near.size());
    for (std::size_t i = 0; i < near.size(); ++i) EXPECT_EQ(near[i].plank, all[i].plank) << i;
  });
}

// A sheet on two studs gets edge rows over both (its edges lie over them) and middle
// rows, all on its outside face (side 2), flagged as made by nailing with the
// preset's nail value; nailing again gives the same nail lines.
TEST_F(Nailing, ASheetOnTwoStudsIsNailedAlongItsEdgesAndTheStudsMiddles) {
  settings.forcenail = 3;
  const API_Guid sheet = Sheet(Rect(0, 0, 0.6, 2.4));
  const API_Guid left = Stud(0), right = Stud(0.6);
  ASSERT_EQ(Run({sheet, left, right}), NoError) << LogText();
  const std::vector<NailLine> lines = Lines(sheet);
  ASSERT_FALSE(lines.empty());
  for (const NailLine& l : lines) {
    EXPECT_EQ(l.side, 2);
    EXPECT_EQ(l.flags, 7);
    EXPECT_EQ(l.nails, 3);
    EXPECT_LE(l.spacing, settings.spacingedge + 1e-9);
  }
  // Every nail lies over a stud, inside the sheet.
  for (const auto& [x, z] : Nails(lines)) {
    EXPECT_TRUE(std::fabs(x) <= kStudWidth / 2 + 1e-6 || std::fabs(x - 0.6) <= kStudWidth / 2 + 1e-6) << x;
    EXPECT_GE(x, settings.mindistboardedge - 1e-6);
    EXPECT_LE(x, 0.6 - settings.mindistboardedge + 1e-6);
    EXPECT_GT(z, 0);
    EXPECT_LT(z, 2.4);
  }
  // Both studs have nails.
  std::size_t onLeft = 0, onRight = 0;
  for (const auto& [x, z] : Nails(lines)) (x < 0.3 ? onLeft : onRight) += 1;
  EXPECT_GT(onLeft, 10u);
  EXPECT_GT(onRight, 10u);
  ASSERT_EQ(Run({sheet, left, right}), NoError);
  const std::vector<NailLine> again = Lines(sheet);
  ASSERT_EQ(again.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NEAR(again[i].x1, lines[i].x1, 1e-9);
    EXPECT_NEAR(again[i].y1, lines[i].y1, 1e-9);
    EXPECT_NEAR(again[i].y2, lines[i].y2, 1e-9);
  }
  // Without a plank behind it the sheet gets no nails.
  const API_Guid alone = Sheet(Rect(5, 0, 6.2, 2.4));
  ASSERT_EQ(Run({alone, left, right}), NoError);
  EXPECT_TRUE(Lines(alone).empty());
}

// Under a sheet corner a plate meets a stud: the plate's edge row starts where the two
// rows cross, and the stud's row, whose crossing lies beyond its stud, keeps about one
// spacing from it.
TEST_F(Nailing, RowsGoOnAroundACornerOverTwoMeetingPlanks) {
  const API_Guid sheet = Sheet(Rect(0, 0, 1.2, 2.4));
  const API_Guid plate = Plate(-0.1, 1.3, 0);
  const API_Guid stud = Stud(kStudWidth / 2, kStudWidth, 2.4);  // on the plate
  ASSERT_EQ(Run({sheet, plate, stud}), NoError) << LogText();
  const std::vector<NailLine> lines = Lines(sheet);
  // The edge rows lie over the middles of the plate (45 high) and of the stud.
  const double dPlate = std::min(settings.maxdistboardedge, kStudWidth / 2);
  const double dStud = std::min(settings.maxdistboardedge, kStudWidth / 2);
  const NailLine* plateRow = nullptr;
  const NailLine* studRow = nullptr;
  for (const NailLine& l : lines) {
    if (std::fabs(l.y1 - dPlate) < 1e-4 && std::fabs(l.y2 - dPlate) < 1e-4 && l.x2 - l.x1 > 0.5) plateRow = &l;
    if (std::fabs(l.x1 - dStud) < 1e-4 && std::fabs(l.x2 - dStud) < 1e-4 && l.y2 - l.y1 > 0.5) studRow = &l;
  }
  ASSERT_NE(plateRow, nullptr);
  ASSERT_NE(studRow, nullptr);
  EXPECT_NEAR(plateRow->x1, dStud, 1e-3) << "the plate's row starts at the crossing";
  const double fromCrossing = studRow->y1 - dPlate;
  EXPECT_GT(fromCrossing, settings.mindistnails);
  EXPECT_LE(fromCrossing, settings.spacingedge + 1e-3);
}

// A forced point (a nail marker) nails one nail; iNailNum 0 records the preset's nail
// value, any other its own.
TEST_F(Nailing, ANailMarkerForcesANailWithItsNumberOrThePresets) {
  settings.forcenail = 2;
  settings.doboards = 1;
  // A plan point lies at height 0: the sheet reaches from 1 m below it.
  const API_Guid sheet = Sheet(Rect(0, -1, 1.2, 1.4));
  const API_Guid stud = Stud(0.6, -1, 1.4);
  for (Int32 marker : {0, 5}) {
    SCOPED_TRACE(marker);
    ASSERT_EQ(Run({sheet, stud}, {},
                  [&](CFrameNailing& job) {
                    job.points.push_back({0.6, 0.0, marker});
                  }),
              NoError);
    bool found = false;
    for (const NailLine& l : Lines(sheet))
      if (std::fabs(l.x1 - 0.6) < 1e-6 && std::fabs(l.y1 - 1) < 1e-6 && l.x1 == l.x2 && l.y1 == l.y2) {
        found = true;
        EXPECT_EQ(l.nails, marker != 0 ? marker : 2);
      }
    EXPECT_TRUE(found);
  }
}

// RemoveOldNails: nothing without deleteold; with it only nail lines and groups made
// by nailing (par6 / par9 bit value 2), on a board only those on its sides 2 and 4;
// the planks only when explicit, or all of them for remove-only.
TEST_F(Nailing, OnlyNailsMadeByNailingAreRemoved) {
  const struct {
    const char* name;
    bool deleteold;
    bool explicitStud;
    bool removeAll;
    std::size_t sheetLeft;  // of: made on side 2, by hand on side 2, made on side 1, a made group
    std::size_t studLeft;   // of: a made nail line on side 3
  } cases[] = {
      {"deleteold off", false, false, true, 4, 1},
      {"deleteold: boards, not a plank nailed into", true, false, false, 2, 1},
      {"deleteold: an explicit plank too", true, true, false, 2, 0},
      {"remove only: every plank", true, false, true, 2, 0},
  };
  settings.doboards = 0;
  settings.doplanks = 0;
  const API_Guid sheet = Sheet(Rect(0, 0, 1.2, 2.4));
  const API_Guid stud = Stud(0.6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.deleteold = c.deleteold ? 1 : 0;
    // Inside one command, before any save fits the nails to the planks.
    Command([&] {
      IFramePlankHandler& s = *GetPlankX(sheet, true);
      IFramePlankHandler& p = *GetPlankX(stud, true);
      AddMc(s, 307, 2, 7, 0.5);
      AddMc(s, 307, 2, 5, 1.0);  // bit value 2 clear: by hand
      AddMc(s, 307, 1, 7, kSheetThickness / 2);
      AddMc(s, 306, 2, 2, 1.5);
      AddMc(p, 307, 3, 2, kStudWidth / 2);
      CFrameNailing job(GetOpEnvX().Context());
      job.settings = settings;
      job.AddTarget(s);
      SFrameNailTarget* t = job.AddTarget(p);
      t->isExplicit = c.explicitStud;
      job.RemoveOldNails(c.removeAll);
      EXPECT_EQ(Count(s), c.sheetLeft);
      EXPECT_EQ(Count(p), c.studLeft);
      throw std::runtime_error("undone");  // the command leaves the model as it was
    });
  }
}

// Of two sheets stacked on the studs, the outer one (farther from them) is nailed
// first, whatever their list order; a job whose planks are all explicit keeps the
// first sheet's face as the reference, unreversed.
TEST_F(Nailing, StackedBoardsAreNailedFartherFirst) {
  const API_Guid inner = Sheet(Rect(0, 0, 1.2, 2.4));
  const API_Guid outer = Sheet(Rect(0, 0, 1.2, 2.4), true, kSheetThickness);
  const API_Guid stud = Stud(0.6);
  ASSERT_EQ(Run({inner, outer, stud}), NoError);
  ASSERT_EQ(lastOrder.size(), 2u);
  EXPECT_EQ(lastOrder[0], outer);
  ASSERT_EQ(Run({outer, inner, stud}), NoError);
  EXPECT_EQ(lastOrder[0], outer);
  // Only an explicit plank: the inner sheet's outside face (normal −y) orders them.
  ASSERT_EQ(Run({inner, outer, stud}, {stud}), NoError) << LogText();
  ASSERT_EQ(lastOrder.size(), 2u);
  EXPECT_EQ(lastOrder[0], inner);
}

// A board whose owner layer is not found is skipped; the others are nailed.
TEST_F(Nailing, ABoardWithoutItsLayerIsSkipped) {
  const API_Guid orphan = Sheet(Rect(0, 0, 1.2, 2.4), false);
  const API_Guid owned = Sheet(Rect(1.2, 0, 2.4, 2.4));
  const API_Guid a = Stud(0.6), b = Stud(1.8);
  ASSERT_EQ(Run({orphan, owned, a, b}), NoError);
  EXPECT_TRUE(Lines(orphan).empty());
  EXPECT_FALSE(Lines(owned).empty());
}

// The owner of a board or plank is its first relation 1003 that is not flagged as only
// listing it under another layer.
TEST_F(Nailing, TheOwnerIsTheFirstRelationNotFlaggedAsListedOnly) {
  const API_Guid other = GS::Guid::Parse("{00000001-0000-0000-0000-000000000000}");
  const API_Guid owner = GS::Guid::Parse("{00000002-0000-0000-0000-000000000000}");
  CFrameRelationSet set;
  set.Add(kRelMemberOf, other, 0, kOwnerRelationListedOnly);
  set.Add(kRelMemberOf, owner);
  API_Guid found{};
  ASSERT_TRUE(FindOwnerRelation(set, found));
  EXPECT_EQ(found, owner);
  CFrameRelationSet listedOnly;
  listedOnly.Add(kRelMemberOf, other, 0, kOwnerRelationListedOnly);
  EXPECT_FALSE(FindOwnerRelation(listedOnly, found));
}

// A batten across a stud, narrower than plankspacingcross, gets one nail where the
// stud's middle line crosses the batten's; it lands on the batten's middle line.
TEST_F(Nailing, ABattenAcrossAStudGetsOneNailOnItsMiddleLine) {
  settings.doboards = 0;
  const API_Guid stud = Stud(0.6);
  // A 22 x 60 batten lying along x on the studs' outer face.
  const API_Guid batten = Plank({0, -0.011 + kSheetThickness, 1.2}, {1.2, -0.011 + kSheetThickness, 1.2}, {0, 0, 1},
                                0.022, 0.06);
  ASSERT_EQ(Run({stud, batten}, {batten}), NoError) << LogText();
  const std::vector<NailLine> lines = Lines(batten);
  ASSERT_EQ(lines.size(), 1u) << LogText();
  const auto nails = Nails(lines);
  ASSERT_EQ(nails.size(), 1u);
  EXPECT_NEAR(nails[0].first, 0.6, 1e-3) << "over the stud's middle";
  EXPECT_NEAR(nails[0].second, 0.03, 1e-3) << "on the batten's middle line";
}

// The command over the host selection: lines and fills alone show "Please select
// target elements" (string 52) and change nothing; a distance that is no number
// stops it naming the field; the selected sheet and studs are nailed, and remove
// only takes those nails away again.
TEST_F(Nailing, TheCommandNailsTheSelectionOrSaysWhatIsMissing) {
  const API_Guid sheet = Sheet(Rect(0, 0, 0.6, 2.4));
  const API_Guid left = Stud(0), right = Stud(0.6);
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const API_Guid fill = Test().Create(SpHost::MakeHatch({{0, 0}, {1, 0}, {1, 1}}, 1));
  SFrameNailingStatus status;
  Host().UserSelect({line, fill});
  EXPECT_EQ(RunNailingCommand(Settings().Services(), settings, EFrameNailingMode::Nail, true, &status), NoError);
  EXPECT_EQ(status.status, 2);
  EXPECT_NE(LogText().find("Please select target elements"), std::string::npos) << LogText();

  Host().UserSelect({sheet, left, right});
  CFrameNailingPresets::SSettings bad = settings;
  bad.spacingmid = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(RunNailingCommand(Settings().Services(), bad, EFrameNailingMode::Nail, true, &status), NoError);
  EXPECT_EQ(status.status, 1);
  EXPECT_STREQ(status.badField, "spacingmid");
  EXPECT_TRUE(Lines(sheet).empty());

  ASSERT_EQ(RunNailingCommand(Settings().Services(), settings, EFrameNailingMode::Nail, true, &status), NoError)
      << LogText();
  EXPECT_EQ(status.status, 0);
  EXPECT_FALSE(Lines(sheet).empty());
  ASSERT_EQ(RunNailingCommand(Settings().Services(), settings, EFrameNailingMode::RemoveOnly, true, &status), NoError)
      << LogText();
  EXPECT_TRUE(Lines(sheet).empty());
}

// Next to a row already made into the same plank (here a drawn line across the stud,
// nailed first) the middle row stops mindistnails short of that row's reach and its
// stretch keeps the gap spacingmid − mindistnails: the nearest middle-row nails lie
// mindistnails + spacingmid from the drawn row, on both sides.
TEST_F(Nailing, AMiddleRowStopsShortOfARowAlreadyMadeIntoItsPlank) {
  // A plan line lies at height 0: the sheet reaches from 1 m below it (face y 1).
  const API_Guid sheet = Sheet(Rect(0, -1, 1.2, 1.4));
  const API_Guid stud = Stud(0.6, -1, 1.4);
  ASSERT_EQ(Run({sheet, stud}, {},
                [&](CFrameNailing& job) {
                  CLine2D drawn;
                  drawn.Set(0.4, 0, 0.8, 0);
                  job.lines.push_back(drawn);
                }),
            NoError)
      << LogText();
  const double s = settings.spacingmid, m = settings.mindistnails;
  double below = -1e9, above = 1e9;
  bool drawnNail = false;
  for (const auto& [x, y] : Nails(Lines(sheet))) {
    if (std::fabs(y - 1) < 1e-6) drawnNail = true;
    if (std::fabs(x - 0.6) > 1e-6) continue;  // the middle row runs on the stud's middle
    if (y < 1 - 1e-6) below = std::max(below, y);
    if (y > 1 + 1e-6) above = std::min(above, y);
  }
  EXPECT_TRUE(drawnNail);
  // The rows fit an even spacing into stretches ending 2m from the drawn row (its
  // reach, then m more), their gaps towards it at most s − m.
  for (const double gap : {above - 1, 1 - below}) {
    EXPECT_GE(gap, 2 * m - 1e-9);
    EXPECT_LE(gap, s - m + 1e-9);
  }
}

// A plank row across the nailed plank's face keeps plankxdistbottom from its lower and
// plankxdisttop from its upper edge; shorter than the spacing, it puts single nails at
// the ends that have a distance (on the stud's middle line when neither has). A
// 45 × 145 plank: the machine keeps nails 24 mm off a plank's edges.
TEST_F(Nailing, APlankRowAcrossTheFaceKeepsItsEndDistances) {
  settings.doboards = 0;
  const struct {
    double bottom, top, spacing;
    std::vector<double> nails;  // heights on the plank's 145 mm face
  } cases[] = {
      {0, 0, 0.2, {0.0725}},
      {0.03, 0.04, 0.2, {0.03, 0.105}},
      {0.03, 0, 0.2, {0.03}},
      {0, 0.04, 0.2, {0.105}},
      {0.03, 0.04, 0.05, {0.03, 0.0675, 0.105}},  // longer than the spacing: a row between them
  };
  double x0 = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bottom << " / " << c.top << " at " << c.spacing);
    x0 += 5;
    settings.plankxdistbottom = c.bottom;
    settings.plankxdisttop = c.top;
    settings.plankspacingcross = c.spacing;
    const API_Guid stud = Stud(x0 + 0.6);
    const API_Guid plank = Plank({x0, kSheetThickness - 0.0225, 1.2}, {x0 + 1.2, kSheetThickness - 0.0225, 1.2},
                                 {0, 0, 1}, 0.045, 0.145);
    ASSERT_EQ(Run({stud, plank}, {plank}), NoError) << LogText();
    std::vector<double> heights;
    for (const auto& [x, y] : Nails(Lines(plank))) {
      EXPECT_NEAR(x, 0.6, 1e-3) << "over the stud";
      heights.push_back(y);
    }
    std::sort(heights.begin(), heights.end());
    ASSERT_EQ(heights.size(), c.nails.size());
    for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(heights[i], c.nails[i], 1e-6) << i;
  }
}

// Nails the settings put nearer a plank's edge than the machine's 24 mm were left out
// by the plank's save without a word: the run now says how many, naming the plank.
TEST_F(Nailing, NailsTooNearAPlanksEdgeForTheMachineAreReportedNotDroppedSilently) {
  settings.doboards = 0;
  const struct {
    double bottom, top;
    std::vector<double> kept;  // heights on the plank's 145 mm face
    const char* told;          // the count in the log, none when null
  } cases[] = {
      {0.03, 0.04, {0.03, 0.105}, nullptr},
      {0.01, 0.04, {0.105}, "1 nail(s) left out, closer than 24 mm to the plank's edge"},
      {0.01, 0.015, {}, "2 nail(s) left out, closer than 24 mm to the plank's edge"},
  };
  double x0 = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bottom << " / " << c.top);
    x0 += 5;
    settings.plankxdistbottom = c.bottom;
    settings.plankxdisttop = c.top;
    settings.plankspacingcross = 0.2;
    const API_Guid stud = Stud(x0 + 0.6);
    const API_Guid plank = Plank({x0, kSheetThickness - 0.0225, 1.2}, {x0 + 1.2, kSheetThickness - 0.0225, 1.2},
                                 {0, 0, 1}, 0.045, 0.145);
    const std::size_t before = LogText().size();
    ASSERT_EQ(Run({stud, plank}, {plank}), NoError) << LogText();
    std::vector<double> heights;
    for (const auto& [x, y] : Nails(Lines(plank))) heights.push_back(y);
    std::sort(heights.begin(), heights.end());
    ASSERT_EQ(heights.size(), c.kept.size());
    for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(heights[i], c.kept[i], 1e-6) << i;
    const std::string all = LogText();
    const std::string log = all.substr(std::min(before, all.size()));
    if (c.told == nullptr) {
      EXPECT_EQ(log.find("left out"), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find(c.told), std::string::npos) << log;
      EXPECT_NE(log.find(GS::Guid(plank).ToString()), std::string::npos) << "naming the plank\n" << log;
    }
  }
}

// Footprints are grown by a rectangle's own arithmetic where they are rectangles
// along the face's axes: the same corners as offsetting gives (within rounding: the
// offset's exact arithmetic rounds some a unit in the last place the other way),
// also the same area, whichever corner either starts from.
TEST(NailFootprint, ARectangleGrowsAsTheOffsetGrowsIt) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(-20, 20), size(0.001, 10);
  const auto corners = [](const CklgeoPoly& p) {
    std::vector<Seg2D> segs;
    p.GetEdgeSegments(segs, true, true, nullptr, nullptr, false);
    std::vector<std::pair<double, double>> out;
    for (const Seg2D& s : segs) out.emplace_back(s.x1, s.y1);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
      return std::make_pair(std::llround(a.first * 1e9), std::llround(a.second * 1e9)) <
             std::make_pair(std::llround(b.first * 1e9), std::llround(b.second * 1e9));
    });
    return out;
  };
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const double x = at(random), y = at(random), w = size(random), h = size(random);
    CklgeoPoly rect;
    if (i % 2 == 0) {
      rect.SetRect(x, y, x + w, y + h);
    } else {  // clockwise, from another corner
      rect.AddPoint(x + w, y + h);
      rect.AddPoint(x + w, y);
      rect.AddPoint(x, y);
      rect.AddPoint(x, y + h);
      rect.CloseContour();
      rect.Finish();
    }
    CklgeoPolyList set;
    set.push_back(rect);
    ASSERT_TRUE(klgeo::Offset(set, 0.001));
    ASSERT_EQ(set.size(), 1u);
    CklgeoPoly fast;
    ASSERT_TRUE(GrowNailFootprint(rect, 0.001, fast));
    const auto want = corners(set.front()), got = corners(fast);
    ASSERT_EQ(got.size(), 4u);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k].first, want[k].first, 1e-12) << k;
      EXPECT_NEAR(got[k].second, want[k].second, 1e-12) << k;
    }
    double a = 0, b = 0;
    ASSERT_TRUE(fast.GetArea(a) && set.front().GetArea(b));
    EXPECT_NEAR(a, b, 1e-9);
    if (::testing::Test::HasFailure()) break;
  }
  // Anything else goes through the offset: a triangle.
  CklgeoPoly triangle;
  triangle.AddPoint(0, 0);
  triangle.AddPoint(1, 0);
  triangle.AddPoint(0, 1);
  triangle.CloseContour();
  triangle.Finish();
  CklgeoPoly grown;
  ASSERT_TRUE(GrowNailFootprint(triangle, 0.001, grown));
  CklgeoPolyList set;
  set.push_back(triangle);
  ASSERT_TRUE(klgeo::Offset(set, 0.001));
  ASSERT_EQ(grown.vertices.size(), set.front().vertices.size());
  for (std::size_t k = 0; k < grown.vertices.size(); ++k) EXPECT_EQ(grown.vertices[k].x, set.front().vertices[k].x);
}

// Nailing a selection, and removing its nails, are all or nothing.
TEST_F(Nailing, TheCommandIsAllOrNothing) {
  const API_Guid sheet = Sheet(Rect(0, 0, 1.2, 2.4));
  const API_Guid a = Stud(0), b = Stud(0.6), c = Stud(1.2);
  Host().UserSelect({sheet, a, b, c});
  settings.deleteold = 1;
  const auto nail = [&] { return RunNailingCommand(Settings().Services(), settings, EFrameNailingMode::Nail, true); };
  Sweep(nail);
  ASSERT_EQ(nail(), NoError) << LogText();
  ASSERT_FALSE(Lines(sheet).empty());
  Sweep([&] { return RunNailingCommand(Settings().Services(), settings, EFrameNailingMode::RemoveOnly, true); });
}

}  // namespace
