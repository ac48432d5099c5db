// The machining palette: opening and the remembered page, the sections and their
// keys, the tree of the selection, the choice of the lower pages, the top pages
// and the list page's buttons.
#include <functional>
#include <optional>
#include <utility>

#include "DG/User.hpp"
#include "GSRoot/GarbageCollector.hpp"
#include "KlHost/ElemNotify.hpp"
#include "McFixture.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpSystem/PointInput.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"

namespace {

using mctest::Drill;
using mctest::Mc;

using McPalettePages = mctest::McFixture;

TEST_F(McPalettePages, OpensFromTheMachiningTypeOrThePlankToggleWithCtrl) {
  EXPECT_TRUE(ToggleToolPalette(kPalMachining, 0)) << "closed";
  EXPECT_EQ(McPalette(), nullptr) << "a query opens nothing";
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, true);
  EXPECT_TRUE(ToggleToolPalette(kPalPlank, 1));
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, false);
  ASSERT_NE(McPalette(), nullptr);
  EXPECT_EQ(McPalette()->GetTitle().rfind("Frame machinings", 0), 0u);
  EXPECT_FALSE(ToggleToolPalette(kPalMachining, 0));
  EXPECT_FALSE(ToggleToolPalette(kPalMachining, 1)) << "a toggle closes it";
  EXPECT_EQ(McPalette(), nullptr);
}

TEST_F(McPalettePages, ARememberedPageWithoutPageOfItsOwnOpensPageOne) {
  for (int stored : {0, 2, 3, 9, 7}) {
    Settings().Block().SetInt(Frs1::kMachiningPage, stored);
    CFrameMcToolPalette& p = Open();
    const int expected = stored == 7 ? 7 : 1;
    EXPECT_EQ(p.OpPageNumber(), expected) << stored;
    EXPECT_EQ(Settings().Block().GetInt(Frs1::kMachiningPage), expected) << stored;
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(p.OpTopPage().Button(n).IsChecked(), n == expected) << stored << " " << n;
    ToggleToolPalette(kPalMachining, 1);
  }
}

TEST_F(McPalettePages, ButtonsTwoAndThreeOfTheOperationTopPageAreNeverEnabled) {
  CFrameMcToolPalette& p = Open();
  DG::User::Check(p.OpTopPage(), DG::ItemRef(4), true);
  EXPECT_EQ(p.OpPageNumber(), 4);
  EXPECT_FALSE(p.OpTopPage().Button(2).IsEnabled());
  EXPECT_FALSE(p.OpTopPage().Button(3).IsEnabled());
  EXPECT_THROW(DG::User::Check(p.OpTopPage(), DG::ItemRef(2), true), std::exception) << "the user cannot press it";
}

TEST_F(McPalettePages, ACollapsedSectionTakesItsPagesKeysAwayAndIsRemembered) {
  CFrameMcToolPalette& p = Open();
  EXPECT_NE(p.FindHotKey('9', DG::Key::Alt), 0) << "the operation top page's key";
  DG::User::Click(p, DG::ItemRef(p.GetSection(CFrameMcToolPalette::kToolsSection).GetHeader()->GetId()));
  EXPECT_EQ(p.FindHotKey('9', DG::Key::Alt), 0);
  EXPECT_EQ(Settings().Block().Byte(265), 0);
  EXPECT_EQ(Settings().Block().Byte(266), 1);
  EXPECT_EQ(Settings().Block().Byte(267), 0);
  ToggleToolPalette(kPalMachining, 1);
  CFrameMcToolPalette& again = Open();
  EXPECT_FALSE(again.GetSection(CFrameMcToolPalette::kToolsSection).IsExpanded());
  EXPECT_EQ(again.FindHotKey('9', DG::Key::Alt), 0);
  DG::User::Click(again, DG::ItemRef(again.GetSection(CFrameMcToolPalette::kToolsSection).GetHeader()->GetId()));
  EXPECT_NE(again.FindHotKey('9', DG::Key::Alt), 0);
  EXPECT_EQ(Settings().Block().Byte(266), 0);
}

TEST_F(McPalettePages, TheTreeFollowsTheSelectionAndChoosesTheRawPage) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.3));
  mcs.push_back(Drill(0.6));
  mcs.push_back(Mc(401, {0.9, 0.1, 0.01, 0.01, 0.01}));
  mcs.push_back(Mc(300, {1.2}));
  const API_Guid plank = PlankWith(std::move(mcs));
  CFrameMcToolPalette& p = Open();
  Select({plank});
  ASSERT_EQ(p.Rows().rows.size(), 4u) << LogText();
  EXPECT_EQ(p.ListPage().Tree().GetItemCount(), 4);
  EXPECT_NE(p.ListPage().StatusText().find("Planks 1 pcs, items selected 0 pcs"), std::string::npos)
      << p.ListPage().StatusText();

  SelectRows({0, 1});  // two drillings: the drill page shows the first
  ASSERT_NE(p.RawPage(), nullptr);
  EXPECT_STREQ(p.RawPage()->Kind().className, "CFrameMcRawDrillDlg");
  EXPECT_EQ(static_cast<DG::RealEdit*>(p.RawPage()->GetField(4))->GetValue(), 0.3);
  EXPECT_TRUE(p.RawPage()->GetField(4)->IsEnabled());
  EXPECT_TRUE(p.ListPage().GetButton(CFrameMcListDlg::kCopy).IsEnabled());
  EXPECT_FALSE(p.ListPage().GetButton(CFrameMcListDlg::kDuplicate).IsEnabled()) << "two machinings";

  SelectRows({1, 2});  // two codes: the page stays, disabled
  ASSERT_NE(p.RawPage(), nullptr);
  EXPECT_FALSE(p.RawPage()->GetField(4)->IsEnabled());
  EXPECT_EQ(static_cast<DG::RealEdit*>(p.RawPage()->GetField(4))->GetValue(), 0.6) << "the first row is a drilling";

  SelectRows({0});
  EXPECT_TRUE(p.ListPage().GetButton(CFrameMcListDlg::kDuplicate).IsEnabled());
  SelectRows({3});  // code 300: no page
  EXPECT_EQ(p.RawPage(), nullptr);
}

// The list follows the host's selection without building what did not change: a
// selection change that changes nothing builds no rows and touches no item; a plank
// added inserts its rows' items only, and the rows shown before keep theirs with
// the user's selection; an edited machining replaces its own item only, one added
// adds its own; a plank taken away or deleted takes its items. Only a plank whose
// stamp moved is opened: one selected again, or brought back by an undo, lists the
// rows kept for it. The tree then reads as a fill of the same rows.
TEST_F(McPalettePages, TheListFollowsTheSelectionTouchingOnlyWhatChanged) {
  std::vector<std::unique_ptr<CFrameMcBase>> onA, onB;
  onA.push_back(Drill(0.3));
  onA.push_back(Drill(0.6));
  onB.push_back(Drill(0.2));
  onB.push_back(Mc(401, {0.9, 0.1, 0.01, 0.01, 0.01}));
  const API_Guid a = PlankWith(std::move(onA));
  const API_Guid b = PlankWith(std::move(onB), 1);
  CFrameMcToolPalette& p = Open();
  DG::MultiSelTreeView& tree = p.ListPage().Tree();
  Select({a});
  ASSERT_EQ(p.Rows().rows.size(), 2u) << LogText();
  SelectRows({1});
  Int32 chosen = p.Rows().rows[1].treeItem;

  const auto changeB = [&](bool add) {
    CFrameOpEnv env;
    env.Begin(false);
    IFramePlankHandler* plank = GetPlankX(b, true);
    ASSERT_NE(plank, nullptr);
    if (add)
      plank->GetMcList().Add(Drill(0.5), kMcStateNew);
    else
      plank->GetMcList().At(0).par[1] = 0.25;
    ASSERT_TRUE(env.Close());
    ASSERT_EQ(Stored(b).size(), add ? 3u : 2u);
  };
  const auto deleteB = [&] {
    ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&] { return HostElementDelete(&b, 1); }), NoError);
  };
  const struct Step {
    const char* what;
    std::function<void()> act;
    int builds, opened, inserted, deleted;
    std::size_t rows;
  } steps[] = {
      {"the same selection again", [&] { Select({a}); }, 0, 0, 0, 0, 2},
      {"a plank added", [&] { Select({a, b}); }, 1, 1, 2, 0, 4},
      {"nothing changed", [&] { Select({b, a}); }, 0, 0, 0, 0, 4},
      {"a machining edited", [&] { changeB(false), Select({a, b}); }, 1, 1, 1, 1, 4},
      {"a machining added", [&] { changeB(true), Select({b, a}); }, 1, 1, 1, 0, 5},
      {"a plank taken away", [&] { Select({a}); }, 1, 0, 0, 3, 2},
      {"the plank selected again", [&] { Select({a, b}); }, 1, 0, 3, 0, 5},
      {"the plank deleted", [&] { deleteB(), Select({a}); }, 1, 0, 0, 3, 2},
      {"the deletion undone", [&] { ASSERT_EQ(Host().Undo(), NoError); Select({a, b}); }, 1, 0, 3, 0, 5},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int builds = p.RowBuilds();
    const int opened = p.RowCache().PlankBuilds();
    const CFrameMcListDlg::SUpdates before = p.ListPage().Updates();
    step.act();
    EXPECT_EQ(p.RowBuilds() - builds, step.builds);
    EXPECT_EQ(p.RowCache().PlankBuilds() - opened, step.opened);
    EXPECT_EQ(p.ListPage().Updates().fills, before.fills) << "no fill";
    EXPECT_EQ(p.ListPage().Updates().inserted - before.inserted, step.inserted);
    EXPECT_EQ(p.ListPage().Updates().deleted - before.deleted, step.deleted);
    ASSERT_EQ(p.Rows().rows.size(), step.rows) << LogText();
    EXPECT_EQ(tree.GetItemCount(), Int32(step.rows));
    EXPECT_TRUE(tree.IsItemSelected(chosen)) << "the user's row stays chosen";
    const std::vector<const SMcRow*> selected = p.GetSelectedRows(EMcRowOrder::List);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_TRUE(selected[0]->plank == a);
    EXPECT_EQ(selected[0]->treeItem, chosen);
    const std::vector<std::string> followed = TreeTexts();
    p.ListPage().FillTree();
    EXPECT_EQ(TreeTexts(), followed) << "as a fill shows the rows";
    chosen = p.GetSelectedRows(EMcRowOrder::List).at(0)->treeItem;  // the fill's item
  }
}

// A closed palette waits for the host's garbage collector; until it is collected
// the host's selection changes reach only the palette open now, however often the
// palette was opened and closed before.
TEST_F(McPalettePages, AClosedPaletteFollowsNoSelectionWhileItWaitsToBeCollected) {
  std::vector<std::unique_ptr<CFrameMcBase>> onA;
  onA.push_back(Drill(0.3));
  const API_Guid a = PlankWith(std::move(onA));
  const API_Guid b = PlankWith({}, 1);
  kl::CAcadElemNotify* notify = kl::CAcadElemNotify::Get();
  ASSERT_NE(notify, nullptr);
  const std::size_t listeners = notify->ListenerCount();
  CFrameMcToolPalette& closed = Open();
  const std::size_t listenersOpen = notify->ListenerCount();
  EXPECT_GT(listenersOpen, listeners);
  EXPECT_FALSE(ToggleToolPalette(kPalMachining, 1));
  ASSERT_EQ(McPalette(), nullptr);
  ASSERT_GT(GS::defaultGarbageCollector.PendingCount(), 0u) << "the closed palette is not deleted yet";
  EXPECT_EQ(notify->ListenerCount(), listeners) << "closing gives back what opening took";
  const int closedBuilds = closed.RowBuilds();

  CFrameMcToolPalette& open = Open();
  EXPECT_EQ(notify->ListenerCount(), listenersOpen);
  Select({a});
  Select({a, b});
  EXPECT_EQ(closed.RowBuilds(), closedBuilds) << "the closed palette built no rows";
  EXPECT_EQ(open.Rows().rows.size(), 1u) << LogText();
}

TEST_F(McPalettePages, AddNewSingleOffersTheTypesAndShowsSelectAgain) {
  CFrameMcToolPalette& p = Open();
  UC::UC257& popup = p.RawTopPage().Popup();
  ASSERT_EQ(popup.GetItemCount(), 23);
  EXPECT_EQ(popup.GetItemText(1), "Select...");
  EXPECT_EQ(popup.GetItemText(2), "Angled begin");
  EXPECT_EQ(popup.GetItemText(13), "Drilling");
  EXPECT_EQ(popup.GetItemText(23), "Cut shape");
  DG::User::SelectItem(p.RawTopPage(), DG::ItemRef(CFrameMcRawTopDlg::kPopup), 7);  // 201 Angled end
  EXPECT_EQ(popup.GetValue(), 1);
  CFrameMcRawDlg* page = p.RawPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->AddMode());
  EXPECT_EQ(page->Held()->TypeCode(), 201);
  DG::User::SelectItem(p.RawTopPage(), DG::ItemRef(CFrameMcRawTopDlg::kPopup), 2);  // 101 on the same page
  EXPECT_EQ(p.RawPage(), page) << "the page serves 101 and 201";
  EXPECT_TRUE(page->AddMode());
  EXPECT_EQ(page->Held()->TypeCode(), 101);
  DG::User::SelectItem(p.RawTopPage(), DG::ItemRef(CFrameMcRawTopDlg::kPopup), 1);
  EXPECT_EQ(p.RawPage(), page) << "Select... does nothing";
}

TEST_F(McPalettePages, DuplicateStartsANewMachiningFromTheSelectedOne) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.3));
  const API_Guid plank = PlankWith(std::move(mcs));
  CFrameMcToolPalette& p = Open();
  Select({plank});
  SelectRows({0});
  DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kDuplicate));
  ASSERT_NE(p.RawPage(), nullptr);
  EXPECT_TRUE(p.RawPage()->AddMode());
  DG::User::SetValue(*p.RawPage(), DG::ItemRef(4), 0.6);
  DG::User::Click(*p.RawPage(), DG::ItemRef(CFrameMcRawDlg::kApply));
  const auto stored = Stored(plank);
  ASSERT_EQ(stored.size(), 2u) << LogText();
  EXPECT_EQ(stored[1]->par[1], 0.6);
  EXPECT_EQ(stored[1]->par[3], 0.016) << "the duplicate keeps the other values";
  EXPECT_FALSE(p.RawPage()->AddMode()) << "the refresh leaves add mode";
  EXPECT_EQ(p.Rows().rows.size(), 2u);
}

TEST_F(McPalettePages, RemoveRebuildsTheRowsSoNoStaleRowReachesAnotherMachining) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  for (double x : {0.2, 0.4, 0.6}) mcs.push_back(Drill(x));
  const API_Guid plank = PlankWith(std::move(mcs));
  CFrameMcToolPalette& p = Open();
  Select({plank});
  SelectRows({0});
  DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kRemove));
  EXPECT_EQ(Stored(plank).size(), 2u);
  EXPECT_EQ(p.Rows().rows.size(), 2u) << "the list shows the plank as it is now";
  EXPECT_EQ(p.ListPage().Tree().GetSelectedCount(), 0);
  EXPECT_FALSE(p.ListPage().GetButton(CFrameMcListDlg::kRemove).IsEnabled());
}

TEST_F(McPalettePages, CopyAndPasteThroughTheListPage) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.3));
  const API_Guid source = PlankWith(std::move(mcs));
  const API_Guid a = PlankWith({}, 1);
  const API_Guid b = PlankWith({}, 2);
  CFrameMcToolPalette& p = Open();
  Select({source});
  EXPECT_FALSE(p.ListPage().GetButton(CFrameMcListDlg::kPaste).IsEnabled()) << "empty copy buffer";
  SelectRows({0});
  DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kCopy));
  EXPECT_TRUE(p.ListPage().GetButton(CFrameMcListDlg::kPaste).IsEnabled());
  Select({a, b});
  DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kPaste));
  EXPECT_EQ(p.ListPage().StatusText(), "Worked on 2 element(s).");
  EXPECT_EQ(Stored(a).size(), 1u);
  EXPECT_EQ(Stored(b).size(), 1u);
}

}  // namespace

namespace {

// A lap master and a groove master on one plank (the lap's partner on another), and
// a drilling the lap generated.
struct McOperationRows : mctest::McFixture {
  API_Guid a{}, b{};
  void SetUp() override {
    McFixture::SetUp();
    a = Place(0, {0, 0});
    b = Place(0, {1, 0});
    CFrameOpEnv env;
    env.Begin(false);
    IFramePlankHandler* pa = GetPlankX(a, true);
    IFramePlankHandler* pb = GetPlankX(b, true);
    CFrameOpBase& lap = AddMaster(*pa, kOpLap);
    std::unique_ptr<CFrameOpBase> partner = CFrameOpBase::CreateInstance(kOpLap);
    partner->endRecord.assign(partner->Kind().partnerSize, 0);
    partner->id = pb->GetOps().NewOpId();
    partner->AddTarget(a, lap.id);
    lap.AddTarget(b, partner->id);
    pb->GetOps().AddOp(std::move(partner));
    AddMaster(*pa, kOpGroove);
    std::unique_ptr<CFrameMcBase> drill = Drill(0.5);
    drill->par[kMcOpPar] = lap.id;
    pa->GetMcList().Add(std::move(drill), kMcStateNew);
    pa->GetMcList().Add(Drill(1.5), kMcStateNew);
    ASSERT_TRUE(env.Close());
  }
  static CFrameOpBase& AddMaster(IFramePlankHandler& plank, Int32 type) {
    std::unique_ptr<CFrameOpBase> op = CFrameOpBase::CreateInstance(type);
    op->record.assign(op->Kind().masterSize, 0);
    op->id = plank.GetOps().NewOpId();
    return *plank.GetOps().AddOp(std::move(op));
  }
  std::size_t RowOf(EMcRowKind kind, int type) {
    const auto& rows = McPalette()->Rows().rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].kind == kind && rows[i].type == type) return i;
    ADD_FAILURE() << "no row of type " << type;
    return 0;
  }
};

TEST_F(McOperationRows, GeneratedMachiningsListUnderTheirOperationAndOperationRowsChooseTheOperationPage) {
  CFrameMcToolPalette& p = Open();
  Select({a});
  ASSERT_EQ(p.Rows().rows.size(), 4u) << LogText();
  DG::TreeView& tree = p.ListPage().Tree();
  const SMcRow& lapRow = p.Rows().rows[RowOf(EMcRowKind::Operation, kOpLap)];
  EXPECT_EQ(tree.GetItemFontStyle(lapRow.treeItem), CFrameMcListDlg::kOperationStyle);
  const std::vector<Int32> children = tree.GetChildren(lapRow.treeItem);
  ASSERT_EQ(children.size(), 1u) << "the lap's drilling below it";
  EXPECT_EQ(tree.GetItemFontStyle(children[0]), CFrameMcListDlg::kGeneratedStyle);
  EXPECT_TRUE(tree.IsItemExpanded(lapRow.treeItem));

  SelectRows({RowOf(EMcRowKind::Operation, kOpLap)});
  EXPECT_EQ(p.OpPageNumber(), 7) << "a lap row shows the lap page";
  EXPECT_FALSE(p.ListPage().GetButton(CFrameMcListDlg::kCopy).IsEnabled()) << "operations write no copy text";
  SelectRows({RowOf(EMcRowKind::Operation, kOpGroove)});
  EXPECT_EQ(p.OpPageNumber(), 6);
  SelectRows({RowOf(EMcRowKind::Operation, kOpLap), RowOf(EMcRowKind::Operation, kOpGroove)});
  EXPECT_EQ(p.OpPageNumber(), 6) << "two kinds leave the page as it was";

  std::size_t plain = 0;
  for (std::size_t i = 0; i < p.Rows().rows.size(); ++i)
    if (p.Rows().rows[i].IsMachining() && p.Rows().rows[i].parent < 0) plain = i;
  SelectRows({plain});
  ASSERT_NE(p.RawPage(), nullptr);
  EXPECT_TRUE(p.RawPage()->GetField(4)->IsEnabled());
  SelectRows({plain, RowOf(EMcRowKind::Operation, kOpLap)});
  EXPECT_FALSE(p.RawPage()->GetField(4)->IsEnabled()) << "a machining with an operation disables the raw page";
  EXPECT_EQ(p.OpPageNumber(), 6);
}

// A partner's rows are built again when its master's plank changed, though only the
// partner is selected: the master's machinings are what a partner's row may read.
// (The host announces no such change of an unselected plank; the palette is told
// here as the host tells it of a selection.)
TEST_F(McOperationRows, APartnersRowsFollowItsMastersPlank) {
  CFrameMcToolPalette& p = Open();
  Select({b});
  ASSERT_EQ(p.Rows().rows.size(), 1u) << LogText();
  const int builds = p.RowBuilds();
  p.OnSelectionChanged(nullptr, nullptr);
  EXPECT_EQ(p.RowBuilds(), builds) << "nothing changed";
  {
    CFrameOpEnv env;
    env.Begin(false);
    IFramePlankHandler* master = GetPlankX(a, true);
    ASSERT_NE(master, nullptr);
    master->GetMcList().At(1).par[1] = 1.6;
    ASSERT_TRUE(env.Close());
  }
  p.OnSelectionChanged(nullptr, nullptr);
  EXPECT_EQ(p.RowBuilds(), builds + 1) << "the master's plank changed";
}

}  // namespace

namespace {

// "Show in AC": the selected drilling drawn as rubber lines while the host waits for a
// point; a click or Esc ends it, and the feedback, the busy counter and the status
// line are put back either way.
TEST_F(McPalettePages, ShowInAcDrawsTheSelectedMachiningsUntilAClickOrEsc) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.3));
  mcs.push_back(Drill(0.8));
  const API_Guid plank = PlankWith(std::move(mcs));
  CFrameMcToolPalette& p = Open();
  Select({plank});
  EXPECT_FALSE(p.ListPage().GetButton(CFrameMcListDlg::kShowInAc).IsEnabled()) << "no row selected";
  SelectRows({0});
  ASSERT_TRUE(p.ListPage().GetButton(CFrameMcListDlg::kShowInAc).IsEnabled());
  std::size_t expected = 0;
  {
    CFrameOpEnv env;
    int found = 0;
    expected = CollectMcShowLines(env.Context(), p.Rows(), found).size();
    EXPECT_EQ(found, 1);
  }
  ASSERT_GT(expected, 0u);

  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "Esc" : "a click");
    if (cancel)
      SpSystem::QueueInputCancel();
    else
      SpSystem::QueueClick(50, 50);
    const std::size_t before = SpSystem::RubberLinesDrawn();
    DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kShowInAc));
    // The stand-in asks for feedback at a click's cursor, not before an Esc.
    EXPECT_EQ(SpSystem::RubberLinesDrawn(), before + (cancel ? 0 : expected)) << "the drilling's lines, once";
    EXPECT_EQ(InteractiveInputFlag(), 0);
    EXPECT_EQ(p.ListPage().StatusText().find("Press Esc"), std::string::npos) << "the status line cleared";
    EXPECT_EQ(SpSystem::PendingClicks(), 0u);
  }
  // The next point input runs without the lines.
  const std::size_t before = SpSystem::RubberLinesDrawn();
  SpSystem::QueueClick(1, 1);
  HostGetPointRecord point{};
  ASSERT_EQ(HostInteraction_GetPoint(&point), NoError);
  EXPECT_EQ(SpSystem::RubberLinesDrawn(), before);
  EXPECT_EQ(Stored(plank).size(), 2u) << "nothing changed";

  // While another input holds the busy counter nothing is shown.
  InteractiveInputFlag() = 1;
  DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kShowInAc));
  InteractiveInputFlag() = 0;
  EXPECT_EQ(SpSystem::RubberLinesDrawn(), before);
}

}  // namespace

namespace {

// The plank's hotspot coded for the machining id, or none.
std::optional<kl::ElemHotspot> HotspotOfId(const API_Guid& plank, int id) {
  HostElementRecord record{};
  if (kl::GetElemByGuid(HostElemType::Object, plank, record) != NoError) return std::nullopt;
  std::vector<kl::ElemHotspot> spots;
  kl::GetElemHotspots(record, spots);
  for (const kl::ElemHotspot& h : spots)
    if (kl::ElemHotspotUserCode(h) == 200000 + 100 * id) return h;
  return std::nullopt;
}

// "Click from AC": the timber plank marks each machining with a hotspot where it
// lies (its end for an end kind, par1 along the plank else); a click on the mark
// selects that machining's row alone and shows its page; a click on no mark says
// "Nothing done"; the palette is inactive while the host waits.
TEST_F(McPalettePages, ClickFromAcSelectsTheMachiningWhoseHotspotWasClicked) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.3));
  mcs.push_back(Drill(0.8));
  mcs.push_back(Mc(201, {60, 90}));
  const API_Guid plank = PlankWith(std::move(mcs), 5.0);
  const auto stored = Stored(plank);
  ASSERT_EQ(stored.size(), 3u);
  CFrameMcToolPalette& p = Open();
  Select({plank});
  ASSERT_TRUE(p.ListPage().GetButton(CFrameMcListDlg::kClickFromAc).IsEnabled());

  struct Case {
    std::size_t machining;
    double along;  // where its mark lies from the plank's begin
  };
  for (const Case& c : {Case{1, 0.8}, Case{0, 0.3}, Case{2, 2.0}}) {
    SCOPED_TRACE(c.machining);
    const int id = McInt(stored[c.machining]->par[14]);
    ASSERT_GE(id, 1);
    const std::optional<kl::ElemHotspot> spot = HotspotOfId(plank, id);
    ASSERT_TRUE(spot.has_value());
    EXPECT_NEAR(spot->coord.x, 5.0 + c.along, 1e-9);
    SpSystem::QueueClick(spot->coord.x - 0.01, spot->coord.y + 0.01);  // within 0.02, on the plank
    {
      mctest::PaletteStatusWatch watch(Host());
      DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kClickFromAc));
      ASSERT_EQ(watch.seen.size(), 1u);
      EXPECT_EQ(watch.seen[0].status, DG::Palette::Inactive);
      EXPECT_TRUE(watch.seen[0].refused) << "no palette command while the host waits";
    }
    EXPECT_EQ(p.GetStatus(), DG::Palette::Active);
    EXPECT_EQ(InteractiveInputFlag(), 0);
    const std::vector<const SMcRow*> selected = p.GetSelectedRows(EMcRowOrder::List);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->index, c.machining);
    EXPECT_EQ(p.ListPage().Tree().GetSelectedCount(), 1);
    ASSERT_NE(p.RawPage(), nullptr);
    EXPECT_EQ(p.RawPage()->Held()->TypeCode(), stored[c.machining]->TypeCode());
  }

  // Off the marks (on the plank, and away from every element), and Esc.
  for (double x : {5.55, 50.0}) {
    SpSystem::QueueClick(x, 0);
    DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kClickFromAc));
    EXPECT_EQ(p.ListPage().StatusText(), "Nothing done") << x;
    EXPECT_EQ(p.GetSelectedRows(EMcRowOrder::List).size(), 1u) << "the selection stays";
  }
  SpSystem::QueueInputCancel();
  DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kClickFromAc));
  EXPECT_EQ(p.GetStatus(), DG::Palette::Active);
  EXPECT_EQ(SpSystem::PendingClicks(), 0u);

  // The 3D window: only the message, no input.
  Host().MutableDb().windowType = HostDatabaseType::ThreeD;
  const std::size_t asked = SpSystem::InputLog().size();
  DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kClickFromAc));
  Host().MutableDb().windowType = HostDatabaseType::FloorPlan;
  EXPECT_EQ(SpSystem::InputLog().size(), asked);
  EXPECT_EQ(p.ListPage().StatusText(), "*** Unfortunately 3D window is unsupported currently ***");
  EXPECT_EQ(Stored(plank).size(), 3u) << "nothing changed";
}

// A point input names the clicked element's hotspot within 0.02 of the click by its
// index, the index the element's hotspot list gives it; farther off, none.
TEST_F(McPalettePages, APointInputNamesTheHotspotWithinTwoCentimetres) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(1.2));
  const API_Guid plank = PlankWith(std::move(mcs));
  const std::optional<kl::ElemHotspot> spot = HotspotOfId(plank, McInt(Stored(plank)[0]->par[14]));
  ASSERT_TRUE(spot.has_value());
  ASSERT_GT(spot->neig.inIndex, 4) << "after the part's corners";
  for (const auto& [dx, expected] : std::vector<std::pair<double, Int32>>{{0.0, spot->neig.inIndex},
                                                                          {0.019, spot->neig.inIndex},
                                                                          {0.03, 0}}) {
    SpSystem::QueueClick(spot->coord.x + dx, spot->coord.y);
    HostGetPointRecord point{};
    ASSERT_EQ(HostInteraction_GetPoint(&point), NoError);
    EXPECT_TRUE(point.neig.guid == plank) << dx;
    EXPECT_EQ(point.neig.inIndex, expected) << dx;
  }
  // The neighbour's point is the hotspot's.
  API_Coord3D at{};
  ASSERT_EQ(HostUtility_NeigToCoord(&spot->neig, &at), NoError);
  EXPECT_NEAR(at.x, spot->coord.x, 1e-12);
  EXPECT_NEAR(at.y, spot->coord.y, 1e-12);
}

// A click that selects a plank on one of its marks chooses that machining's row; a
// click elsewhere on it, or one in the 3D window, lists the plank with no row chosen.
TEST_F(McPalettePages, ClickingAPlankOnAMarkChoosesItsRow) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.3));
  mcs.push_back(Drill(0.8));
  mcs.push_back(Mc(201, {60, 90}));
  const API_Guid plank = PlankWith(std::move(mcs), 5.0);
  const auto stored = Stored(plank);
  ASSERT_EQ(stored.size(), 3u);
  CFrameMcToolPalette& p = Open();
  const auto markOf = [&](std::size_t machining) {
    const std::optional<kl::ElemHotspot> spot = HotspotOfId(plank, McInt(stored[machining]->par[14]));
    EXPECT_TRUE(spot.has_value()) << machining;
    return spot.has_value() ? API_Coord{spot->coord.x, spot->coord.y} : API_Coord{};
  };
  struct Case {
    const char* what;
    API_Coord at;
    Int32 window;
    std::optional<std::size_t> row;
  };
  const API_Coord second = markOf(1), end = markOf(2);
  for (const Case& c : {Case{"the second drilling's mark", {second.x - 0.01, second.y + 0.01},
                             HostDatabaseType::FloorPlan, 1},
                        Case{"the angled end's mark", {end.x - 0.015, end.y}, HostDatabaseType::FloorPlan, 2},
                        Case{"no mark", {5.55, 0.0}, HostDatabaseType::FloorPlan, std::nullopt},
                        Case{"a mark in 3D", second, HostDatabaseType::ThreeD, std::nullopt}}) {
    SCOPED_TRACE(c.what);
    Select({});
    Host().MutableDb().windowType = c.window;
    Host().UserClickSelect({plank}, plank, c.at);
    Host().MutableDb().windowType = HostDatabaseType::FloorPlan;
    ASSERT_EQ(p.Rows().rows.size(), 3u) << LogText();
    const std::vector<const SMcRow*> selected = p.GetSelectedRows(EMcRowOrder::List);
    if (!c.row) {
      EXPECT_TRUE(selected.empty());
      continue;
    }
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->index, *c.row);
    EXPECT_EQ(p.ListPage().Tree().GetSelectedCount(), 1);
    ASSERT_NE(p.RawPage(), nullptr);
    EXPECT_EQ(p.RawPage()->Held()->TypeCode(), stored[*c.row]->TypeCode());
    EXPECT_TRUE(p.ListPage().GetButton(CFrameMcListDlg::kRemove).IsEnabled()) << "the buttons follow";
  }
  EXPECT_EQ(Stored(plank).size(), 3u) << "nothing changed";
}

// A point input off every element's extent still finds a plank whose drawn look
// passes within 0.02, so a click just beyond its begin names the mark there; a plank
// not drawn on the plan is not found so, nor anything farther off.
TEST_F(McPalettePages, AClickJustBeyondAPlanksEndFindsItsMark) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Mc(101, {60, 90}));
  const API_Guid plank = PlankWith(std::move(mcs), 5.0);
  const std::optional<kl::ElemHotspot> spot = HotspotOfId(plank, McInt(Stored(plank)[0]->par[14]));
  ASSERT_TRUE(spot.has_value());
  EXPECT_NEAR(spot->coord.x, 5.0, 1e-9) << "the begin's mark";
  struct Case {
    const char* what;
    bool shown;
    double dx;  // from the mark, beyond the begin
    bool found;
  };
  for (const Case& c : {Case{"hidden in plan", false, -0.015, false}, Case{"drawn", true, -0.015, true},
                        Case{"drawn, farther", true, -0.03, false}}) {
    SCOPED_TRACE(c.what);
    if (c.shown) ShowInPlan(plank);
    SpSystem::QueueClick(spot->coord.x + c.dx, spot->coord.y);
    HostGetPointRecord point{};
    ASSERT_EQ(HostInteraction_GetPoint(&point), NoError);
    EXPECT_EQ(point.neig.guid == plank, c.found);
    EXPECT_EQ(point.neig.inIndex, c.found ? spot->neig.inIndex : 0);
  }
}

// Show in AC keeps the palette inactive while the host waits, and active after.
TEST_F(McPalettePages, ShowInAcLeavesThePaletteInactiveOnlyWhileItWaits) {
  std::vector<std::unique_ptr<CFrameMcBase>> mcs;
  mcs.push_back(Drill(0.3));
  const API_Guid plank = PlankWith(std::move(mcs));
  CFrameMcToolPalette& p = Open();
  Select({plank});
  SelectRows({0});
  for (bool cancel : {false, true}) {
    if (cancel)
      SpSystem::QueueInputCancel();
    else
      SpSystem::QueueClick(50, 50);
    mctest::PaletteStatusWatch watch(Host());
    DG::User::Click(p.ListPage(), DG::ItemRef(CFrameMcListDlg::kShowInAc));
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].status, DG::Palette::Inactive);
    EXPECT_TRUE(watch.seen[0].refused);
    EXPECT_EQ(p.GetStatus(), DG::Palette::Active) << cancel;
  }
}

}  // namespace
