// The list page: the tree of rows and its commands.
#include "McDialogs/McListDlg.hpp"

#include <cstdio>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/ChangeHandler.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/UiServices.hpp"
#include "Plank/McList.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Palettes/PaletteFramework.hpp"

namespace {
constexpr Int32 kListOffset = 41;
constexpr Int32 kStrTruncated = 143;
constexpr Int32 kStrWorkedOn = 72;
// The conversions must agree in order and type with the "dds" signature used in UpdateButtons:
// plank count, selected item count, then a suffix that is empty unless the rows were truncated.
constexpr const char* kStatusEnglish = "Planks %d pcs, items selected %d pcs%s";
constexpr const char* kTruncatedEnglish = " (TRUNCATED TO %d PCS)";
constexpr const char* kWorkedOnEnglish = "Worked on %d element(s).";
constexpr Int32 kStrClickPosition = 140;
constexpr const char* kClickPositionEnglish = "Click the position";
constexpr Int32 kStrNothingDone = 68;
constexpr const char* kNothingDoneEnglish = "Nothing done";
constexpr const char* kNo3D = "*** Unfortunately 3D window is unsupported currently ***";
constexpr Int32 kThreeDWindow = 4;
// Machining hotspots: code 200000 + 100 * the machining's id.
constexpr Int32 kHotspotCodeBase = 200000;
// For example, id 3 owns the codes 200300 to 200399: SelectRowOfHotspot subtracts the base and
// divides as integers, so each of these 100 codes gives 3 again.
constexpr Int32 kHotspotCodeStep = 100;
constexpr Int32 kStrShowing = 331;
constexpr const char* kShowingEnglish = "*** Press Esc to stop showing the machining(s) ***";

// The lines "Show in AC" publishes for the host's feedback while it waits, and the
// services its failures are logged through.
const std::vector<Sector3D>* gShownLines = nullptr;
// Both pointers are borrowed. CShowScope sets them before it arms the feedback and clears them
// after disarming it, so the callback does not meet a vector that is gone.
const CFrameServices* gShownServices = nullptr;

// Draws every published line as a rubber line; nothing it meets leaves the host's call.
void ShowLinesFeedback(const API_Coord3D*, void*) {
  try {
    if (gShownLines == nullptr) return;
    for (const Sector3D& s : *gShownLines) {
      HostRubberLine line{};
      line.c1 = API_Coord3D{s.c1.x, s.c1.y, s.c1.z};
      line.c2 = API_Coord3D{s.c2.x, s.c2.y, s.c2.z};
      HostInteraction_DrawRubberLine(&line);
    }
  } catch (const std::exception& e) {
    // The try surrounds the whole loop, so a failure drops the remaining lines of this call; the
    // next call starts again from the first line.
    if (gShownServices != nullptr) gShownServices->LogException(e, "ShowLinesFeedback");
  } catch (...) {
    if (gShownServices != nullptr) LogCaughtException(gShownServices->Log(), "ShowLinesFeedback");
  }
}

// The lines published, the feedback armed and the busy counter held for one input;
// all put back however it ends.
class CShowScope {
 public:
  // The old flag value is saved by the initializer before the body overwrites it. The pointers are
  // set before the feedback is armed, because the host may call it from that moment on.
  CShowScope(const CFrameServices& services, const std::vector<Sector3D>& lines) : busy_(InteractiveInputFlag()) {
    InteractiveInputFlag() = 1;
    gShownLines = &lines;
    gShownServices = &services;
    const HostInputFeedback feedback{&ShowLinesFeedback, nullptr, nullptr};
    HostInteraction_SetInputFeedback(&feedback);
  }
  // Undoes the constructor in reverse: the feedback goes first, then the pointers it reads. The
  // flag returns to its saved value and not simply to 0, so an outer input that had set it would
  // stay marked.
  ~CShowScope() {
    const HostInputFeedback none{};
    HostInteraction_SetInputFeedback(&none);
    gShownLines = nullptr;
    gShownServices = nullptr;
    InteractiveInputFlag() = busy_;
  }
  // A copy would run the destructor twice and disarm the feedback while the first scope still
  // needs it.
  CShowScope(const CShowScope&) = delete;
  CShowScope& operator=(const CShowScope&) = delete;

 private:
  int busy_;
};

// The list's copied machinings, pasted onto other planks.
struct SMcCopyEntry {
  std::string buffer;
};
}  // namespace

// Returns a reference into the program's entry, not a copy: the assignment in the Copy command
// stores the text through it, and Paste and UpdateButtons read the same text.
std::string& CFrameMcListDlg::CopyBuffer() { return Program().Get<SMcCopyEntry>().buffer; }

CFrameMcListDlg::CFrameMcListDlg(CFrameMcToolPalette& palette, DG::TabControl& tab)
    : CFrameMcChildDlg(palette, tab, kListOffset, nullptr) {
  tree_ = std::make_unique<DG::MultiSelTreeView>(*this, kTree);
  tree_->Attach(static_cast<DG::TreeViewObserver&>(*this));
  for (short id : {kDuplicate, kRemove, kSelectSimilar, kCopy, kPaste, kClickFromAc, kShowInAc}) {
    buttons_[id] = std::make_unique<DG::Button>(*this, id);
    ObserveButton(*buttons_[id]);
  }
  status_ = std::make_unique<DG::LeftText>(*this, kStatus);
  // The label's initial text is the format of the status line. It has to be read here, before
  // UpdateButtons, Paste or a prompt overwrites the label.
  format_ = status_->GetText();
  buttons_[kShowInAc]->SetStatus(false);
}

CFrameMcListDlg::~CFrameMcListDlg() = default;

DG::Button& CFrameMcListDlg::GetButton(Item item) const { return *buttons_[item]; }

// Rebuilds the tree from the palette's rows in passes: top-level rows, then their children, then
// the selection. Every treeItem is assigned anew, since deleting the items makes the old values
// stale.
void CFrameMcListDlg::FillTree() {
  SMcRows& rows = Palette().Rows();
  ++updates_.fills;
  tree_->DeleteAllItems();
  for (SMcRow& row : rows.rows) {
    if (row.parent >= 0) continue;
    row.treeItem = tree_->AppendItem(DG::TreeView::RootItem, McRowText(Services(), row));
    if (row.kind == EMcRowKind::Operation) tree_->SetItemFontStyle(row.treeItem, kOperationStyle);
  }
  // A child needs its parent's item, and row.parent is an index into this same vector. For a row
  // with parent 0, rows[0].treeItem must already come from the first pass.
  for (SMcRow& row : rows.rows) {
    if (row.parent < 0) continue;
    const Int32 parent = rows.rows[std::size_t(row.parent)].treeItem;
    row.treeItem = tree_->AppendItem(parent, McRowText(Services(), row));
    tree_->SetItemFontStyle(row.treeItem, kGeneratedStyle);
    tree_->ExpandItem(parent);
  }
  // Here the rows' flags drive the tree; ReadTreeSelection copies the other way. It runs last
  // because each selected row needs its new item.
  for (SMcRow& row : rows.rows)
    if (row.selected) tree_->SelectItem(row.treeItem);
}

// Overwrites the flag of every row, so a row the user deselected loses it too. Each row's treeItem
// must be current when this runs.
void CFrameMcListDlg::ReadTreeSelection() {
  for (SMcRow& row : Palette().Rows().rows) row.selected = tree_->IsItemSelected(row.treeItem);
}

// Only the size of the set is used here, for the plank count in the status line; the rows are left
// as they are.
void CFrameMcListDlg::OnSelectionUpdated(const kl::GuidSet& guids) {
  plankCount_ = static_cast<int>(guids.size());
  UpdateButtons();
}

void CFrameMcListDlg::TreeViewSelectionChanged(const DG::TreeViewSelectionEvent&) {
  try {
    // The flags must be refreshed before the palette is told and the buttons are updated, so that
    // both work from the new selection.
    ReadTreeSelection();
    Palette().OnMcTreeSelChanged();
    UpdateButtons();
  } catch (const std::exception& e) {
    Services().LogException(e, "CFrameMcListDlg");
  }
}

// With run false this only answers whether Duplicate is possible. The text built by BuildClipText
// is dropped; just its count matters, and anything but exactly 1 gives false.
bool CFrameMcListDlg::Duplicate(bool run) {
  std::unique_ptr<CFrameOpEnv> owned;
  const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, Services(), true).Context();
  const std::vector<const SMcRow*> rows = Palette().GetSelectedRows(EMcRowOrder::Plank);
  int count = 0;
  BuildClipText(ctx, rows, count);
  if (count != 1) return false;
  if (!run) return true;
  for (const SMcRow* row : rows) {
    if (!row->IsMachining()) continue;
    // The type is copied out before the environment opened here is released, so starting the new
    // machining needs neither the row nor ctx. After the reset ctx must not be used.
    const int code = row->type;
    owned.reset();
    Palette().StartNewMachining(code);
    break;
  }
  return true;
}

void CFrameMcListDlg::Remove() {
  // Descending order keeps the remaining indexes valid while rows go. With indexes 1 and 4 on one
  // plank, removing 4 first leaves 1 in place; removing 1 first would move 4 to 3.
  const std::vector<const SMcRow*> rows = Palette().GetSelectedRows(EMcRowOrder::PlankDescending);
  if (rows.empty()) return;
  RemoveMcRows(Services(), rows);
  // The rows' indexes are stale now: a second Remove must not reach other machinings.
  Palette().RefreshFromSelection(nullptr);
}

// Extends the selection and never shrinks it: a row is added when some selected row has its kind
// and type, with a further type test for operations.
void CFrameMcListDlg::SelectSimilar() {
  std::unique_ptr<CFrameOpEnv> owned;
  const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, Services(), true).Context();
  // Taken once before the loop. The pointers lead into the same rows the loop walks, which is fine
  // as long as only flags change there and no row is added or removed.
  const std::vector<const SMcRow*> selected = Palette().GetSelectedRows(EMcRowOrder::List);
  CFrameOpBase* reference = nullptr;
  const auto opOf = [&ctx](const SMcRow& row) -> CFrameOpBase* {
    IFramePlankHandler* plank = ctx.GetPlank(row.plank, true);
    // The row's index was stored earlier, so it is checked against the plank's present operation
    // count before it is used.
    if (plank == nullptr || row.index >= plank->GetOps().Count()) return nullptr;
    return &plank->GetOps().At(row.index);
  };
  for (SMcRow& row : Palette().Rows().rows) {
    for (const SMcRow* s : selected) {
      if (s->kind != row.kind || s->type != row.type) continue;
      if (row.kind == EMcRowKind::Operation) {
        CFrameOpBase* op = opOf(row);
        if (reference == nullptr) reference = opOf(*s);
        if (op != nullptr && reference != nullptr && !reference->IsSameType(*op)) continue;
      }
      row.selected = true;
      tree_->SelectItem(row.treeItem);
      break;
    }
  }
}

void CFrameMcListDlg::Paste() {
  int changed = 0;
  // With this error code the rows and the status line stay untouched.
  if (PasteClipText(Services(), CopyBuffer(), changed) == APIERR_BADPARS) return;
  Palette().RefreshFromSelection(nullptr);
  // Set after the refresh, so that a status text written during the refresh cannot replace the
  // result. DoCommand skips UpdateButtons after a paste for the same reason.
  statusLine_ = mcdlg::FormatChecked(Services().Str(kStrWorkedOn), kWorkedOnEnglish, "d", changed);
  status_->SetText(statusLine_);
}

// Shows the lines of the selected machinings until one point input ends. The lines are collected
// first, then the feedback is armed, then the host waits.
void CFrameMcListDlg::ShowInHost() {
  // A nonzero flag means another interactive input is running; a second one must not start inside
  // it.
  if (InteractiveInputFlag() != 0) return;
  std::vector<Sector3D> lines;
  int found = 0;
  {
    // The block ends the environment opened here before the wait begins. The lines outlive it
    // because they are held by value outside.
    std::unique_ptr<CFrameOpEnv> owned;
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, Services(), true).Context();
    lines = CollectMcShowLines(ctx, Palette().Rows(), found);
  }
  if (found == 0) return;
  // The scope keeps the address of lines, so lines has to be declared before it and thus destroyed
  // after it.
  CShowScope scope(Services(), lines);
  const std::string text = Services().Str(kStrShowing);
  const std::string prompt = text.empty() ? kShowingEnglish : text;
  status_->SetText(prompt);
  struct ClearStatus {
    DG::LeftText& status;
    // Runs on an exception as well, so the prompt does not outlast the input. DoCommand then
    // writes the usual counts through UpdateButtons.
    ~ClearStatus() { status.SetText(""); }
  } clear{*status_};
  HostGetPointRecord point{};
  // The prompt goes through "%s" so that a percent sign in a translated text is not taken as a
  // conversion; a text longer than the field is cut and still terminated.
  std::snprintf(point.prompt, sizeof point.prompt, "%s", prompt.c_str());
  CFramePaletteInputScope inactive(Palette());
  HostInteraction_GetPoint(&point);  // the click only ends the display
}

void CFrameMcListDlg::ClickFromHost() {
  if (InteractiveInputFlag() != 0) return;
  struct BusyScope {
    // A default member initializer runs before the constructor's body, so old holds the value from
    // before the 1 is written.
    int old = InteractiveInputFlag();
    BusyScope() { InteractiveInputFlag() = 1; }
    ~BusyScope() { InteractiveInputFlag() = old; }
  } busy;
  std::unique_ptr<CFrameOpEnv> owned;
  const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, Services(), true).Context();
  if (GetCurrWindowType() == kThreeDWindow) {
    // This message stays visible, because DoCommand returns before UpdateButtons for this command.
    status_->SetText(kNo3D);
    return;
  }
  const std::string text = Services().Str(kStrClickPosition);
  const std::string prompt = text.empty() ? kClickPositionEnglish : text;
  HostGetPointRecord point{};
  std::snprintf(point.prompt, sizeof point.prompt, "%s", prompt.c_str());
  GSErrCode asked = NoError;
  {
    // The inner block ends the prompt and the palette's input scope before the result is handled.
    // Otherwise ClearStatus would erase the "Nothing done" text set below.
    status_->SetText(prompt);
    struct ClearStatus {
      DG::LeftText& status;
      ~ClearStatus() { status.SetText(""); }
    } clear{*status_};
    CFramePaletteInputScope inactive(Palette());
    asked = HostInteraction_GetPoint(&point);
  }
  // An input that ended without a point leaves the status line blank and the selection as it was.
  if (asked != NoError) return;
  if (SelectRowOfHotspot(ctx, point.neig)) {
    Palette().OnMcTreeSelChanged();
    UpdateButtons();
    return;
  }
  const std::string nothing = Services().Str(kStrNothingDone);
  status_->SetText(nothing.empty() ? kNothingDoneEnglish : nothing);
}

// Replaces the whole selection with the one row whose machining owns the clicked hotspot. On false
// the selection has not been touched.
bool CFrameMcListDlg::SelectRowOfHotspot(const CFrameCmdContext& ctx, const API_Neig& clicked) {
  if (IsNullGuid(clicked.guid)) return false;
  IFramePlankHandler* plank = ctx.GetPlank(clicked.guid, false);
  if (plank == nullptr) return false;
  std::vector<kl::ElemHotspot> spots;
  kl::GetElemHotspots(plank->GetElemRecord(), spots);
  for (const kl::ElemHotspot& spot : spots) {
    if (spot.neig.inIndex != clicked.inIndex) continue;
    // Code 200300 gives 300 / 100 = 3. Code 200050 gives 0 and codes below the base give 0 or
    // less, so the test for id < 1 turns away hotspots that belong to no machining.
    const Int32 id = (kl::ElemHotspotUserCode(spot) - kHotspotCodeBase) / kHotspotCodeStep;
    if (id < 1) return false;
    const CFrameMcList& list = plank->ReadMcList();
    for (SMcRow& row : Palette().Rows().rows) {
      // The index is checked against the list just read, since a row may be older than the plank's
      // present list.
      if (!row.IsMachining() || !(row.plank == clicked.guid) || row.index >= list.Count()) continue;
      const CFrameMcBase& mc = list.At(row.index);
      // A machining with usesId 0 is skipped, so its par[14] is never compared as an id.
      if (mc.usesId == 0 || McInt(mc.par[14]) != id) continue;
      // The tree and the rows' flags are two records of one selection, so both are cleared before
      // the single row is set in both.
      tree_->DeselectAllItems();
      for (SMcRow& other : Palette().Rows().rows) other.selected = false;
      row.selected = true;
      tree_->SelectItem(row.treeItem);
      return true;
    }
    // The first hotspot with the clicked index decides; later ones are not tried.
    return false;
  }
  return false;
}

void CFrameMcListDlg::DoCommand(Int32 item) {
  try {
    switch (item) {
      case kDuplicate:
        Duplicate(true);
        break;
      case kRemove:
        Remove();
        break;
      case kSelectSimilar:
        SelectSimilar();
        break;
      case kCopy: {
        std::unique_ptr<CFrameOpEnv> owned;
        const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, Services(), true).Context();
        int count = 0;
        // The buffer is replaced only once the new text is complete; if building it throws, the
        // earlier copy remains available to Paste.
        CopyBuffer() = BuildClipText(ctx, Palette().GetSelectedRows(EMcRowOrder::Plank), count);
        break;
      }
      case kPaste:
        Paste();
        break;
      case kShowInAc:
        ShowInHost();
        break;
      case kClickFromAc:
        ClickFromHost();
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    Services().LogException(e, "CFrameMcListDlg::DoCommand");
  }
  // The status line shows the paste's or the click's result; a found click updated the buttons.
  if (item == kPaste || item == kClickFromAc) return;
  // A separate try, so the buttons are brought up to date even when the command itself threw and
  // was logged above.
  try {
    UpdateButtons();
  } catch (const std::exception& e) {
    Services().LogException(e, "CFrameMcListDlg::UpdateButtons");
  }
}

void CFrameMcListDlg::UpdateButtons() {
  std::unique_ptr<CFrameOpEnv> owned;
  const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, Services(), true).Context();
  const std::vector<const SMcRow*> rows = Palette().GetSelectedRows(EMcRowOrder::Plank);
  const bool any = !rows.empty();
  int count = 0;
  // The returned text is not needed; count tells how much of the selection can be copied.
  // Duplicate needs exactly 1 and Copy at least 1, while the commands tested with any need just a
  // selected row.
  BuildClipText(ctx, rows, count);
  buttons_[kDuplicate]->SetStatus(count == 1);
  buttons_[kRemove]->SetStatus(any);
  buttons_[kSelectSimilar]->SetStatus(any);
  buttons_[kCopy]->SetStatus(count > 0);
  buttons_[kPaste]->SetStatus(!CopyBuffer().empty());
  buttons_[kShowInAc]->SetStatus(any);
  buttons_[kClickFromAc]->SetStatus(true);
  const std::string suffix = Palette().Rows().truncated ? mcdlg::FormatChecked(Services().Str(kStrTruncated),
                                                                               kTruncatedEnglish, "d", int(kMcRowLimit))
                                                        : std::string();
  // With 2 planks and 5 selected items the English text reads "Planks 2 pcs, items selected 5
  // pcs". The suffix is a named string because its c_str() must stay valid during the call.
  statusLine_ =
      mcdlg::FormatChecked(format_, kStatusEnglish, "dds", plankCount_, int(tree_->GetSelectedCount()), suffix.c_str());
  status_->SetText(statusLine_);
}
