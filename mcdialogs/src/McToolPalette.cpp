// The machining palette: sections, pages and the rows of the selection.
#include "McDialogs/McToolPalette.hpp"

#include "ACAPI/HostCalls.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Services.hpp"
#include "KlHost/UiServices.hpp"
#include "McDialogs/McDrillPage.hpp"
#include "McDialogs/McGroovePage.hpp"
#include "McDialogs/McJoinToSidePage.hpp"
#include "McDialogs/McListDlg.hpp"
#include "McDialogs/McOpCutDlg.hpp"
#include "McDialogs/McOpLapDlg.hpp"
#include "McDialogs/McOpSawDlg.hpp"
#include "McDialogs/MitreDlg.hpp"
#include "McDialogs/RafterEndDlg.hpp"
#include "McDialogs/McRawDlg.hpp"
#include "McDialogs/McTopPages.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/OpKinds.hpp"
#include "Palettes/RafterTools.hpp"
#include "Plank/PlankContainer.hpp"
#include "SpSystem/ModifierKeys.hpp"

#include <utility>

namespace {
constexpr Int32 kPaletteOffset = 40;
constexpr Int32 kStrSections = 98;
constexpr const char* kSectionsEnglish = "Machining list,Tools,Manual edit";
// Byte offsets in the settings record, indexed like sections_. A byte other than 0 means that
// section is collapsed.
constexpr std::size_t kCollapsedOffset[3] = {265, 266, 267};
// Starting place of the five tab controls. FitTab later keeps left and top and replaces right and
// bottom by the size of the page.
const DG::Rect kTabRect(0, 0, 100, 100);

// The open palette, or null. ToggleMcPalette sets it; PanelClosed and the destructor clear it, so
// the functions at the end of the file test it before each use.
CFrameMcToolPalette* gPalette = nullptr;

// Splits the section titles at the commas. The text of the language is tried first; when it gives
// fewer than three parts, the English text is split instead, so the constructor can index 0 to 2.
// A text like "A,B" gives two parts and leads to the English titles, while "A,B,C,D" is kept and
// its fourth part ignored.
std::vector<std::string> SectionTitles(const CFrameServices& services) {
  std::string text = services.Str(kStrSections);
  std::vector<std::string> parts;
  for (int pass = 0; pass < 2 && parts.size() < 3; ++pass) {
    parts.clear();
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = text.find(',', from);
      parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    // Takes effect only if the loop runs again, that is when the first pass found fewer than three
    // parts.
    text = kSectionsEnglish;
  }
  return parts;
}

// Both page deletions send this before they destroy the page, so the host handles the request
// while the page still exists.
void CancelInput() { HostInteraction(HostSel("INCA"), nullptr, nullptr, nullptr); }

// The operation page that edits each operation kind.
struct SOpPage {
  Int32 type;
  int page;
};
// An operation kind without an entry gives 0 in OpPageOfOperation, which OnMcTreeSelChanged turns
// into page 1. Page 8 is not in the table, so a selected operation does not lead to it.
constexpr SOpPage kOpPages[] = {{kOpCut, 1}, {kOpTenon, 4}, {kOpLap, 7}, {kOpSideCut, 5}, {kOpGroove, 6}};

int OpPageOfOperation(Int32 type) {
  for (const SOpPage& p : kOpPages)
    if (p.type == type) return p.page;
  return 0;
}
// The operation page of number n; a number without a page of its own yet shows the placeholder.
std::unique_ptr<CFrameMcChildDlg> MakeOpPage(CFrameMcToolPalette& palette, DG::TabControl& tab, int n) {
  switch (n) {
    case 1:
      return std::make_unique<CFrameMcOpCutDlg>(palette, tab);
    case 4:
      return std::make_unique<CFrameOpJoinToSideDlg>(palette, tab);
    case 5:
      return std::make_unique<CFrameMcOpSawDlg>(palette, tab);
    case 6:
      return std::make_unique<CFrameOpGroDlg>(palette, tab);
    case 7:
      return std::make_unique<CFrameMcOpLapDlg>(palette, tab);
    case 8:
      return std::make_unique<CFrameOpDrillDlg>(palette, tab);
    default:
      return std::make_unique<CFrameMcOpPlaceholderDlg>(palette, tab, n);
  }
}
}  // namespace

// Builds the three sections with their fixed pages: the list, the operation top page and the raw
// top page. The exchangeable pages opPage_ and rawPage_ stay null here; SelectOpPage and
// ShowRawPage make them later, so other methods must test both for null.
CFrameMcToolPalette::CFrameMcToolPalette(const CFrameServices& services)
    : CFrameToolPaletteBase(services, LangResourceId(kPaletteOffset), kGuid),
      kl::CAcadRollDownHandler(false),
      services_(services) {
  listening_.emplace(this);
  const std::vector<std::string> titles = SectionTitles(services_);
  for (auto& s : sections_) s = std::make_unique<kl::CAcadRollDownChild>(this);
  // The tab controls take their ids before the section headers take theirs.
  listTab_ = std::make_unique<DG::TabControl>(*this, kListTab);
  opTopTab_ = std::make_unique<DG::TabControl>(*this, kOpTopTab);
  opTab_ = std::make_unique<DG::TabControl>(*this, kOpTab);
  rawTopTab_ = std::make_unique<DG::TabControl>(*this, kRawTopTab);
  rawTab_ = std::make_unique<DG::TabControl>(*this, kRawTab);
  for (DG::TabControl* tab : {listTab_.get(), opTopTab_.get(), opTab_.get(), rawTopTab_.get(), rawTab_.get()})
    tab->SetRect(kTabRect);

  // The tab gets its item before the page is built on it. SelectOpPage and ShowRawPage keep the
  // same order.
  listTab_->AppendItem();
  listPage_ = std::make_unique<CFrameMcListDlg>(*this, *listTab_);
  FitTab(*listTab_, *listPage_);
  sections_[kListSection]->AddItem(listTab_.get());
  sections_[kListSection]->Create(titles[0].c_str(), nullptr);

  opTopTab_->AppendItem();
  opTop_ = std::make_unique<CFrameMcOpTopDlg>(*this, *opTopTab_);
  FitTab(*opTopTab_, *opTop_);
  // Puts the exchangeable page right under the top page, so it must follow FitTab, which sets the
  // height used here. With a top page 60 high, opTopTab_ covers 0 to 60 and opTab_ starts at 60.
  opTab_->Move(0, opTopTab_->GetHeight());
  sections_[kToolsSection]->AddItem(opTopTab_.get());
  sections_[kToolsSection]->AddItem(opTab_.get());
  sections_[kToolsSection]->Create(titles[1].c_str(), nullptr);

  rawTopTab_->AppendItem();
  rawTop_ = std::make_unique<CFrameMcRawTopDlg>(*this, *rawTopTab_);
  FitTab(*rawTopTab_, *rawTop_);
  rawTab_->Move(0, rawTopTab_->GetHeight());
  sections_[kEditSection]->AddItem(rawTopTab_.get());
  sections_[kEditSection]->AddItem(rawTab_.get());
  sections_[kEditSection]->Create(titles[2].c_str(), nullptr);

  for (auto& s : sections_) AddChild(s.get());
  FitPanelHeight();
  // constructed_ is still false here, so a toggle reported by Collapse or Expand is not saved.
  // Otherwise the first toggle would write all three bytes and overwrite the stored states of the
  // sections not yet restored.
  for (int i = 0; i < 3; ++i) {
    if (services_.Config().Record().Byte(kCollapsedOffset[i]) != 0)
      sections_[i]->Collapse();
    else
      sections_[i]->Expand();
  }
  // From here on OnChildToggle saves the states.
  constructed_ = true;
  UpdatePageHotKeys();
}

CFrameMcToolPalette::~CFrameMcToolPalette() {
  // The test keeps the pointer of a newer palette when an older one is destroyed late.
  if (gPalette == this) gPalette = nullptr;
}

// Gives the tab the client size of its page without moving its top left corner. A tab at (0, 60)
// with a page of 200 by 300 ends at right 200 and bottom 360.
void CFrameMcToolPalette::FitTab(DG::TabControl& tab, CFrameMcChildDlg& page) {
  DG::Rect r = tab.GetRect();
  r.right = static_cast<short>(r.left + page.GetClientWidth());
  r.bottom = static_cast<short>(r.top + page.GetClientHeight());
  tab.SetRect(r);
}

// --- the framework ---------------------------------------------------------------------

void CFrameMcToolPalette::ReselectPage(const CFrameSettingsBlock*) {
  // Builds the page anew from the stored number; SelectOpPage also brings a number out of range
  // back to 1.
  SelectOpPage(services_.Config().Record().GetInt(Frs1::kMachiningPage));
}

// The exchangeable pages refer to this palette and its tabs, so they go before the base class
// detaches.
void CFrameMcToolPalette::DetachObservers() {
  DeleteOpPage();
  DeleteRawPage();
  CFrameToolPaletteBase::DetachObservers();
}

void CFrameMcToolPalette::PanelOpened(const DG::PanelOpenEvent& ev) {
  CFrameToolPaletteBase::PanelOpened(ev);
  GuardPanelCall(services_, "machining palette opened", [&] {
    // Held until the refresh is done, so the nested CreateIfNone calls work in this environment.
    // RefreshFromSelection does not report it as fresh, so this first list is built without a key
    // and the next selection change builds it again.
    std::unique_ptr<CFrameOpEnv> owned;
    CFrameOpEnv::CreateIfNone(owned, services_, true);
    Layout(nullptr, false);
    RefreshFromSelection(nullptr);
  });
}

void CFrameMcToolPalette::PanelClosed(const DG::PanelCloseEvent& ev) {
  // Cleared first, so that McPalette and ToggleMcPalette no longer find a palette that is closing.
  if (gPalette == this) gPalette = nullptr;
  listening_.reset();
  CFrameToolPaletteBase::PanelClosed(ev);
}

void CFrameMcToolPalette::GetPanelRect(DG::Rect& rect) const {
  rect = DG::Rect(0, 0, GetClientWidth(), GetClientHeight());
}
// Only the height follows the rectangle; its position and width are ignored.
void CFrameMcToolPalette::SetPanelRect(const DG::Rect& rect) { SetClientHeight(rect.GetHeight()); }
DG::Panel* CFrameMcToolPalette::GetPanel() const { return const_cast<CFrameMcToolPalette*>(this); }

// Saves the state of all three sections, whichever one was toggled, with 1 for collapsed.
void CFrameMcToolPalette::OnChildToggle(kl::CAcadRollDownChild*) {
  if (!constructed_) return;
  for (int i = 0; i < 3; ++i)
    services_.Config().Record().Byte(kCollapsedOffset[i]) = sections_[i]->IsExpanded() ? 0 : 1;
}

// Calls f with each page and the section it belongs to. The exchangeable pages may be null, and f
// has to test for that.
template <class F>
void CFrameMcToolPalette::ForEachPage(F&& f) {
  f(static_cast<CFrameMcChildDlg*>(listPage_.get()), kListSection);
  f(static_cast<CFrameMcChildDlg*>(opTop_.get()), kToolsSection);
  f(opPage_.get(), kToolsSection);
  f(static_cast<CFrameMcChildDlg*>(rawTop_.get()), kEditSection);
  f(static_cast<CFrameMcChildDlg*>(rawPage_.get()), kEditSection);
}

// Pages of a collapsed section give up their hot keys, so a key does not act on a page that is out
// of sight. It runs again after a page is exchanged, because the new page has not been matched to
// its section yet.
void CFrameMcToolPalette::UpdatePageHotKeys() {
  ForEachPage([&](CFrameMcChildDlg* page, Section s) {
    if (page == nullptr) return;
    if (sections_[s]->IsExpanded())
      page->RestoreHotKeys();
    else
      page->UnregisterHotKeys();
  });
}

// --- pages -------------------------------------------------------------------------------

void CFrameMcToolPalette::DeleteOpPage() {
  // Without a page there is no input to cancel, so a second call does nothing.
  if (!opPage_) return;
  CancelInput();
  // The page goes before the tab item it was built on.
  opPage_.reset();
  if (opTab_->GetItemCount() >= 1) opTab_->DeleteItem(1);
}

void CFrameMcToolPalette::DeleteRawPage() {
  if (!rawPage_) return;
  CancelInput();
  rawPage_.reset();
  if (rawTab_->GetItemCount() >= 1) rawTab_->DeleteItem(1);
}

int CFrameMcToolPalette::SelectOpPage(int n) {
  // Pages 2 and 3 have no page of their own and numbers outside 1 to 8 are not valid, so a stored
  // 0, 3 or 12 becomes 1, while 8 stays.
  if (n < 1 || n > 8 || n == 2 || n == 3) n = 1;
  // The old item has to be gone before the new one is appended: SelectItem below counts on the new
  // page being item 1.
  DeleteOpPage();
  opTab_->AppendItem();
  opPage_ = MakeOpPage(*this, *opTab_, n);
  opNumber_ = n;
  opTop_->SetPressed(n);
  // A page that fails to fill itself is logged but still shown, and the layout below is still
  // done.
  try {
    opPage_->RefreshPage();
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
  opTab_->SelectItem(1);
  FitTab(*opTab_, *opPage_);
  // The section takes its height from the tab, so the layout follows FitTab.
  Layout(nullptr, false);
  UpdatePageHotKeys();
  // Stored last: when building the page throws, the record keeps the former number.
  // OnMcTreeSelChanged compares with this number to see whether the page must change.
  services_.Config().Record().SetInt(Frs1::kMachiningPage, n);
  return n;
}

void CFrameMcToolPalette::ShowRawPage(int code) {
  // A page that already handles this type stays, so stepping between rows of one type does not
  // rebuild it.
  if (rawPage_ && rawPage_->IsMcType(code)) return;
  DeleteRawPage();
  const SMcRawKind* kind = FindMcRawKind(code);
  // For an unknown code the old page is already deleted and rawPage_ stays null, which
  // StartNewMachining tests.
  if (kind == nullptr) return;
  rawTab_->AppendItem();
  rawPage_ = std::make_unique<CFrameMcRawDlg>(*this, *rawTab_, *kind);
  rawPage_->EnableItems(true);
  try {
    rawPage_->RefreshPage();
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
  rawTab_->SelectItem(1);
  FitTab(*rawTab_, *rawPage_);
  Layout(nullptr, false);
  UpdatePageHotKeys();
}

// Opens the raw page for the type and lets it start from its default machining. The environment is
// held over both steps so that they share it.
void CFrameMcToolPalette::StartNewMachining(int code) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv::CreateIfNone(owned, services_, true);
  ShowRawPage(code);
  if (!rawPage_) return;
  // ShowRawPage may have kept a page that OnMcTreeSelChanged had disabled.
  rawPage_->EnableItems(true);
  rawPage_->SetDefaultMc(code);
}

// --- rows ---------------------------------------------------------------------------------

void CFrameMcToolPalette::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord* clicked) {
  try {
    // Whether the environment was created here is passed on as the last argument of Refresh.
    // Refresh would find it already present and could not tell that no other work was done in it.
    std::unique_ptr<CFrameOpEnv> owned;
    CFrameOpEnv::CreateIfNone(owned, services_, true);
    // A click in the 3D window names no mark of the plan.
    Refresh(GetCurrWindowType() == HostDatabaseType::ThreeD ? nullptr : clicked, true, owned != nullptr);
    // Asked for after Refresh, which may have replaced opPage_. The page gets the click as it
    // came, also from the 3D window.
    if (opPage_) opPage_->OnSelectionChanged(nullptr, clicked);
  } catch (const std::exception& e) {
    services_.LogException(e, "CFrameMcToolPalette::OnSelectionChanged");
  }
}

// Forces a full rebuild: with follow false the shortcut for unchanged rows is skipped and the tree
// is filled anew.
void CFrameMcToolPalette::RefreshFromSelection(const HostSelectionChangeRecord* clicked) {
  Refresh(clicked, false, false);
}

// Brings the rows, the tree and the pages in line with the selection. With follow set, an
// unchanged key ends the work early; otherwise the rows are built, through the cache when a key
// could be read and from the planks when not. Errors are logged and do not reach the caller.
void CFrameMcToolPalette::Refresh(const HostSelectionChangeRecord* clicked, bool follow, bool freshEnv) {
  try {
    std::unique_ptr<CFrameOpEnv> owned;
    CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services_, true);
    // An environment made just now has run no other work.
    if (owned) freshEnv = true;
    // Read once, so the key and the rows built under it agree about the Alt key.
    const bool all = SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Alt);
    // The host names the element last selected; a click on one of its marks names
    // the mark too (hotspots count from 1).
    const bool click = clicked != nullptr && !IsNullGuid(clicked->guid);
    const bool onMark = click && clicked->hotspotIndex > 0;
    // Planks opened in an environment that ran other work may hold changes not saved
    // yet, which no stamp tells: no key is read or kept there.
    SMcRowsKey key;
    const bool keyed = freshEnv && ReadMcSelectionKey(services_, all, key);
    // The choice is held twice, in the tree and in the selected flags of rows_, and both have to
    // be cleared together.
    const auto deselectRows = [&] {
      listPage_->Tree().DeselectAllItems();
      for (SMcRow& row : rows_.rows) row.selected = false;
    };
    // Reads clicked without a test, so it may run only when click is true.
    const auto selectClickedRow = [&] {
      API_Neig neig{};
      neig.guid = clicked->guid;
      neig.inIndex = clicked->hotspotIndex;
      listPage_->SelectRowOfHotspot(env.Context(), neig);
    };
    if (follow && keyed && rowsKeyKnown_ && SameMcRows(rowsKey_, key)) {
      // The same rows: nothing to build, nothing for the pages; a click on a mark
      // still chooses its row.
      if (!onMark) return;
      // Cleared first, so the clicked row ends up as the only chosen one.
      deselectRows();
      env.SwitchToFloorPlan();
      selectClickedRow();
      listPage_->UpdateButtons();
      OnMcTreeSelChanged();
      return;
    }
    // The rows shown stay as they are when building the new ones fails.
    kl::GuidSet guids;
    SMcRows built;
    if (keyed) {
      env.SwitchToFloorPlan();
      built = rowCache_.Build(env.Context(), all, key, guids);
    } else {
      // The selection is collected and its guids are taken before the environment switches to the
      // floor plan; the rows are built after the switch.
      CFramePlankList planks(env.GetContainer());
      CollectSelectedMcPlanks(planks);
      planks.CollectGuids(guids);
      env.SwitchToFloorPlan();
      built = BuildRows(env.Context(), guids, &planks, all);
    }
    // The former rows are kept in shown because SyncTree needs them next to the new ones to carry
    // the tree over.
    SMcRows shown = std::exchange(rows_, std::move(built));
    ++rowBuilds_;
    // When no key was read this is false, so the next call cannot match its key against rows that
    // were built without one.
    rowsKeyKnown_ = keyed;
    rowsKey_ = std::move(key);
    if (follow)
      listPage_->SyncTree(shown);
    else
      listPage_->FillTree();
    // A click on a mark chooses the row of its machining alone, or none.
    if (follow && onMark) deselectRows();
    // Also runs for a click on an element without a mark; then the choice made so far is not
    // cleared first.
    if (click) selectClickedRow();
    listPage_->UpdateButtons();
    // May exchange either page, so it comes before the loop below, which then reaches the pages
    // that are really shown.
    OnMcTreeSelChanged();
    ForEachPage([&](CFrameMcChildDlg* page, Section) {
      if (page != nullptr) page->OnSelectionUpdated(guids);
    });
  } catch (const std::exception& e) {
    services_.LogException(e, "CFrameMcToolPalette::RefreshFromSelection");
  }
}

std::vector<const SMcRow*> CFrameMcToolPalette::GetSelectedRows(EMcRowOrder order) const {
  return SelectedMcRows(rows_, order);
}

void CFrameMcToolPalette::OnMcTreeSelChanged() {
  try {
    std::unique_ptr<CFrameOpEnv> owned;
    CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services_, true);
    // Only an environment made here is switched; one that was already there keeps the state its
    // owner gave it.
    if (owned) owned->SwitchToFloorPlan();
    // State 1 comes with a raw machining, whose type code chooses the raw page; state 2 comes with
    // an operation type. In other states the operation page stays and the raw page is disabled.
    const SMcSelection selection = SummarizeMcSelection(env.Context(), GetSelectedRows(EMcRowOrder::List));
    if (selection.state == 1) {
      ShowRawPage(selection.machining->TypeCode());
      if (rawPage_) rawPage_->EnableItems(true);
    } else if (rawPage_) {
      rawPage_->EnableItems(false);
    }
    if (selection.state == 2) {
      // A lap row gives page 7: with 5 stored the page is exchanged, with 7 stored it stays as it
      // is.
      const int page = OpPageOfOperation(selection.operationType);
      if (page == 0)
        SelectOpPage(1);
      else if (page != services_.Config().Record().GetInt(Frs1::kMachiningPage))
        SelectOpPage(page);
      if (opPage_) opPage_->EnableItems(true);
    }
    // Both pages get the selection after any exchange, so that a new page shows it too.
    if (opPage_) opPage_->ShowSelection(selection);
    if (rawPage_) rawPage_->ShowSelection(selection);
  } catch (const std::exception& e) {
    services_.LogException(e, "OnMcTreeSelChanged");
  }
}

// --- the palette set ----------------------------------------------------------------------

CFrameMcToolPalette* McPalette() { return gPalette; }

// Action 0 changes nothing and tells whether no palette is open. Another action closes an open
// palette and returns false, or opens one and returns true.
bool ToggleMcPalette(const CFrameServices& services, int action) {
  if (action == 0) return gPalette == nullptr;
  if (gPalette != nullptr) {
    gPalette->SendCloseRequest();
    return false;
  }
  auto* palette = new CFrameMcToolPalette(services);
  // Set before the events start and the palette shows, so that code called during PanelOpened
  // finds it through McPalette.
  gPalette = palette;
  palette->StartEvents();
  palette->Show();
  // Opening may already have chosen a page for the selected rows; SelectOpPage stored its number,
  // so reading the record here keeps that choice.
  palette->SelectOpPage(services.Config().Record().GetInt(Frs1::kMachiningPage));
  return true;
}

void CloseMcPalette() {
  if (gPalette != nullptr) gPalette->SendCloseRequest();
}

void RefreshMcPalette(const CFrameSettingsBlock* previous) {
  if (gPalette != nullptr) gPalette->UpdateTitleAndPage(previous);
}

void RetitleMcPalette() {
  if (gPalette != nullptr) gPalette->UpdateTitle();
}

void InstallMcPalette(const CFrameServices& services) {
  // The callbacks below run long after this function returns and keep only this pointer, so
  // services must live as long as they are installed.
  const CFrameServices* held = &services;
  RafterTools().endings = [held] { RunRafterEndDlg(*held); };
  RafterTools().hipValley = [held] { RunMitreDlg(*held); };
  // The first function decides which palette types are handled here. The plank type counts too
  // while Ctrl is down, and the key is read at each call.
  AddToPaletteSet({[](int type) {
                     return type == kPalMachining ||
                            (type == kPalPlank && SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Ctrl));
                   },
                   [held](int action) { return ToggleMcPalette(*held, action); }, &CloseMcPalette, &RefreshMcPalette,
                   &RetitleMcPalette});
}
