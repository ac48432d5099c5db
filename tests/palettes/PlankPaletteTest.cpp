// The plank palette: its pages, the remembered page, the dimension page switch at
// idle, and the target helpers of the plank tools.
#include <gtest/gtest.h>

#include "DG/User.hpp"
#include "Palettes/AddEditTool.hpp"
#include "Palettes/ToolPalette.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "TimberFixture.hpp"

namespace {

// A quarter turn in radians, 90 degrees, which lays a plank along y instead of x.
constexpr double kHalfTurn = 1.57079632679489661923;

// Unlike a fixture with a shared pointer, each test keeps the palette that Open() returns and must
// fetch it again after closing.
struct PlankPalette : coretest::TimberFixture {
  void SetUp() override {
    coretest::TimberFixture::SetUp();
    InstallPaletteSet(Settings().Services());
  }
  // Expects the palette to be closed: on an open one the toggle would close it and return false.
  CFrameToolPalette* Open() {
    EXPECT_TRUE(ToggleToolPalette(kPalPlank, 1));
    return GetPlankPalette();
  }
  // Gives an empty string when no page is showing, so a comparison fails without reading a null
  // page.
  static std::string PageTitle(CFrameToolPalette& p) {
    return p.CurrentPage() != nullptr ? p.CurrentPage()->GetTitle() : std::string();
  }
};

TEST_F(PlankPalette, OpensOnTheRememberedPageWithTenButtons) {
  CFrameToolPalette* palette = Open();
  ASSERT_NE(palette, nullptr);
  // Compares only the beginning of the title, so anything may follow it.
  EXPECT_EQ(palette->GetTitle().rfind("Frame planks", 0), 0u);
  EXPECT_NE(dynamic_cast<CFrameAddEditTool*>(palette->CurrentPage()), nullptr);
  EXPECT_TRUE(palette->Button(1).IsChecked());
  DG::User::Check(*palette, DG::ItemRef(3), true);
  EXPECT_EQ(PageTitle(*palette), "Cut and join");
  EXPECT_FALSE(palette->Button(1).IsChecked());
  EXPECT_TRUE(palette->Button(3).IsChecked());
  EXPECT_EQ(Settings().Block().GetInt(Frs1::kPlankPage), 3);

  // Closing and opening again makes a new palette, so page 3 can only come from the stored page
  // number.
  EXPECT_FALSE(ToggleToolPalette(kPalPlank, 1));
  EXPECT_EQ(GetPlankPalette(), nullptr);
  palette = Open();
  EXPECT_EQ(PageTitle(*palette), "Cut and join") << "the remembered page";
  // Values below, just above and far below the range 1 to 10. Each falls back to the first page,
  // and 1 is stored in place of the bad number.
  for (int n : {0, 11, -3}) {
    palette->SelectPage(n);
    EXPECT_NE(dynamic_cast<CFrameAddEditTool*>(palette->CurrentPage()), nullptr) << n;
    EXPECT_EQ(Settings().Block().GetInt(Frs1::kPlankPage), 1) << n;
  }
}

TEST_F(PlankPalette, CtrlOpensTheMachiningPaletteInstead) {
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, true);
  EXPECT_TRUE(ToggleToolPalette(kPalPlank, 1));
  // Released straight after the toggle, so that the key does not change the meaning of the toggle
  // below.
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, false);
  EXPECT_EQ(GetPlankPalette(), nullptr);
  // False means that this call closed an open palette, which both proves it was open and leaves
  // none behind.
  EXPECT_FALSE(ToggleToolPalette(kPalMachining, 0)) << "the machining palette is open";
}

TEST_F(PlankPalette, TheDimensionPageSwitchesAtTheNextIdle) {
  CFrameToolPalette* palette = Open();
  palette->SelectPage(9);
  EXPECT_EQ(PageTitle(*palette), "Dimension drawings");
  // Only notes the request. The page is replaced at the next idle, so code of the page that made
  // the request is not left running on a page already gone.
  RequestDimPageMode(1);
  EXPECT_EQ(PageTitle(*palette), "Dimension drawings") << "not while the request runs";
  EXPECT_EQ(Settings().Block().GetInt(Frs1::kDimPageMode), 0);
  DG::User::Idle(*palette);
  EXPECT_EQ(Settings().Block().GetInt(Frs1::kDimPageMode), 1);
  EXPECT_EQ(PageTitle(*palette), "Dimensions");
  // The request has to be used up, or each later idle would switch the page again.
  EXPECT_EQ(palette->PendingDimRequest(), 0);
  // Mode 0 can be requested as well, although a pending value of 0 means no request, so the two
  // numbers must not be mixed up.
  RequestDimPageMode(0);
  DG::User::Idle(*palette);
  EXPECT_EQ(PageTitle(*palette), "Dimension drawings");
}

TEST_F(PlankPalette, NothingSelectedAsksForTargets) {
  CFramePlankList list;
  CFrameOpEnv env;
  // The answer has to be waiting before the call, which shows its message while it runs.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // The text items and the operator list may be null; a false result tells the caller that there
  // is nothing to work on.
  EXPECT_FALSE(CollectToolTargets(list, kToolTargets, false, nullptr, nullptr, 0, nullptr));
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Please select targets with ArchiCAD selection tool");
}

TEST_F(PlankPalette, TargetsAndAllOperatorsAreCountedInTheirTexts) {
  const API_Guid a = Place(0, {0, 0});
  const API_Guid b = Place(0, {0, 1});
  Place(chair, {3, 3});
  Host().UserSelect({a});
  DG::Palette texts("t", "t", 100, 100);
  DG::LeftText targets(texts, DG::Rect(0, 0, 10, 10)), operators(texts, DG::Rect(0, 0, 10, 10));
  CFramePlankList list;
  CFrameOpEnv env;
  // An empty list, as opposed to a null one, asks for all other planks as operators.
  kl::CElemListHolder none;
  ASSERT_TRUE(CollectToolTargets(list, kToolTargets, false, &targets, &none, kToolOperators, &operators));
  EXPECT_EQ(targets.GetText(), "Picked selected elements (1 pcs)");
  EXPECT_EQ(operators.GetText(), "Picked all elements (1 pcs)") << "the other plank; the chair is no plank";
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[0].plank->Guid(), a);
  // The low two bits hold the role, 1 for a target and 2 for an operator. The mask leaves other
  // flags out of the comparison.
  EXPECT_EQ(list[0].flags & 3u, 1u);
  // Plank a is already a target and is not taken a second time, so the only operator is b.
  EXPECT_EQ(list[1].plank->Guid(), b);
  EXPECT_EQ(list[1].flags & 3u, 2u);
}

// A beam along x (0.2 x 0.2, x from 0 to 2 at y = y0) and a joist along y from
// y0 + joistStart at x = 1, 0.045 x 0.1 standing 0.05 above the beam's bottom.
TEST_F(PlankPalette, APlankAnotherPassesThroughBecomesAnOperator) {
  // Writes the size twice, into the element and into its iWidth and iHeight parameters, so that
  // both agree whichever one is read.
  const auto place = [&](API_Coord pos, double angle, double width, double height, double level) {
    SpHost::Element e = SpHost::MakeObject(timber, pos, angle, width, height, 0);
    e.rec.object().level = level;
    e.memo().params = Host().Db().FindLibPart(timber)->params;
    for (SpHost::Param& p : e.memo().params.Edit()) {
      if (p.Name() == "iWidth") p.rec.value.real = width;
      if (p.Name() == "iHeight") p.rec.value.real = height;
    }
    return Test().Create(e);
  };
  // The beam reaches 0.1 to each side of y0. A joist starting at -0.05 begins inside it, at -0.5
  // it begins before it and goes right through, at 0.1 it only touches the side, and at 0.5 a gap
  // of 0.4 remains.
  const struct {
    const char* what;
    double joistStart;
    bool beamPassed;
  } cases[] = {
      {"the joist's end inside the beam", -0.05, true},
      {"the joist right through the beam and on", -0.5, true},
      {"the joist against the beam's side", 0.1, false},
      {"apart", 0.5, false},
  };
  double y0 = 0;
  for (const auto& c : cases) {
    const API_Guid beam = place({0, y0}, 0, 0.2, 0.2, 0);
    const API_Guid joist = place({1, y0 + c.joistStart}, kHalfTurn, 0.045, 0.1, 0.05);
    // Planks of earlier cases stay in the model, so each case is built 10 further along y to keep
    // them from meeting.
    y0 += 10;
    Host().UserSelect({beam, joist});
    CFrameOpEnv env;
    CFramePlankList list;
    ASSERT_TRUE(CollectToolTargets(list, kToolTargets, true, nullptr, nullptr, 0, nullptr)) << c.what;
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0].plank->Guid(), beam);
    // For a passed beam the flags must be exactly 2. Otherwise they are compared with themselves
    // less bit 2, which holds only if that bit is clear.
    EXPECT_EQ(list[0].flags, c.beamPassed ? 2u : list[0].flags & ~2u) << c.what << ": 2 makes an operator";
    EXPECT_EQ(list[0].flags & 3u, c.beamPassed ? 2u : 1u) << c.what;
    // Only the joist from -0.5 sticks out on both sides of the beam, so there each passes through
    // the other and both become operators. From -0.05 the joist ends inside the beam and stays a
    // target.
    const bool mutual = c.joistStart < -0.1;  // the beam passes through the joist as well
    EXPECT_EQ(list[1].flags & 3u, mutual ? 2u : 1u) << c.what;

    // Not asked for, or with operators of their own: the targets stay targets.
    for (bool withOperators : {false, true}) {
      kl::CElemListHolder operators;
      operators.AddElemByGuid(HostElemType::Object, beam);
      ASSERT_TRUE(CollectToolTargets(list, kToolTargets, withOperators, nullptr, withOperators ? &operators : nullptr,
                                     kToolOperators, nullptr));
      EXPECT_EQ(list[0].flags & 3u, 1u) << c.what;
    }
  }
}

TEST_F(PlankPalette, SelectedPlanksAreCollectedWithTheirFlags) {
  const API_Guid a = Place(0, {0, 0});
  const API_Guid chairGuid = Place(chair, {3, 3});
  // The chair comes first in the selection, so the plank ending up at index 0 shows that the chair
  // was left out and holds no empty place.
  Host().UserSelect({chairGuid, a});
  CFramePlankList list;
  CFrameOpEnv env;
  CollectSelectedPlanks(Settings().Services(), list, kToolPickedOperators);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0].plank->Guid(), a);
  // The flag passed in decides the role, so the same selection that could serve as targets is
  // collected here as operators.
  EXPECT_EQ(list[0].flags & 3u, 2u);
}

TEST_F(PlankPalette, TargetsTextsFollowTheSelectionAndTheOperators) {
  CFrameToolPalette* palette = Open();
  // Stands for the first page only; after the switch to page 2 the current page is asked for
  // again.
  CFrameToolChild& page = *palette->CurrentPage();
  DG::Palette texts("t", "t", 100, 100);
  DG::LeftText targets(texts, DG::Rect(0, 0, 10, 10)), operators(texts, DG::Rect(0, 0, 10, 10));
  DG::Button select(texts, DG::Rect(0, 0, 10, 10)), marquee(texts, DG::Rect(0, 0, 10, 10));
  kl::CElemListHolder none;
  // With an empty operator list the first flag picks the wording, a search of all planks here and
  // a prompt to select in the next call. The later flag says whether there is a marquee to show.
  UpdateTargetsText(page, &targets, true, &none, &operators, &select, false, &marquee);
  EXPECT_EQ(targets.GetText(), "No AC-selection - new plank will be added.") << "the page's own text";
  EXPECT_EQ(operators.GetText(), "Not selected - searching all Frame planks intersecting targets");
  EXPECT_FALSE(select.IsEnabled());
  EXPECT_FALSE(marquee.IsEnabled());
  EXPECT_EQ(marquee.GetText(), "Empty");
  UpdateTargetsText(page, &targets, false, &none, &operators, &select, true, &marquee);
  EXPECT_EQ(operators.GetText(), "Select operators.");
  EXPECT_TRUE(marquee.IsEnabled());
  EXPECT_EQ(marquee.GetText(), "Show");

  const API_Guid a = Place(0, {0, 0});
  Host().UserSelect({a});
  kl::CElemListHolder some;
  ASSERT_EQ(some.AddElemByGuid(HostElemType::Object, a), NoError);
  palette->SelectPage(2);
  // The marquee button is null here, as for a page that has none, and the other items must still
  // be updated.
  UpdateTargetsText(*palette->CurrentPage(), &targets, true, &some, &operators, &select, false, nullptr);
  EXPECT_EQ(targets.GetText(), "ArchiCAD selection(1 elements)") << "a page without texts of its own";
  EXPECT_EQ(operators.GetText(), "1 elements");
  // The button becomes usable once the operator list holds an element; with the empty list above
  // it was disabled.
  EXPECT_TRUE(select.IsEnabled());
}

}  // namespace
