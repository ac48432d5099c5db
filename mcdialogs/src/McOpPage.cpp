// The operation pages' common base: settings blocks, change masks, the undoable
// page command and the edit of the operations selected in the list.
#include "McDialogs/McOpPage.hpp"

#include <cmath>
#include <exception>

#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "DG/PopUp.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlUi/UiHelpers.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpEnv.hpp"
#include "Palettes/ToolPalette.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"

namespace {
constexpr Int32 kStrEdit = 123;
constexpr const char* kEditEnglish = "Edit (Alt+3)";
// FillSidePopup takes only the first four of these entries.
constexpr Int32 kStrSides = 93;  // "Top,Front,Bottom,Back,Begin,End"
constexpr const char* kSidesEnglish = "Top,Front,Bottom,Back,Begin,End";
}  // namespace

// --- settings blocks -------------------------------------------------------------------

bool ReadOpPageBlock(const CFrameServices& services, const char* tag, void* record, std::size_t size) {
  // Declared before the lookup so that an environment created here outlives the copy out of the
  // block.
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv::CreateIfNone(owned, services, true);
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(tag, &header, 1);
  // The record is left untouched when there is no block, so callers prepare their defaults
  // beforehand.
  if (data == nullptr || header == nullptr) return false;
  const std::size_t stored = header->length;
  // Copies the shorter of the two sizes. With 40 bytes stored and a 56-byte record, the last 16
  // bytes keep the caller's values; with a longer stored block, the surplus is ignored.
  std::memcpy(record, data, stored < size ? stored : size);
  return true;
}

// Repairs the caller's record in place through the pointers: NaN and infinities become 0, each
// with a log line naming the block and the field.
void RefuseNonFiniteNumbers(const CFrameServices& services, const char* tag,
                            std::initializer_list<StoredNumber> fields) {
  for (const StoredNumber& f : fields) {
    if (std::isfinite(*f.value)) continue;
    services.LogF(nullptr, "Settings block \"%s\": %s is not a finite number; 0 used", tag, f.name);
    *f.value = 0;
  }
}

void WriteOpPageBlock(const CFrameServices& services, const char* tag, const void* record, std::size_t size) {
  services.Config().SetBlock(tag, static_cast<Int32>(size), 0, record, 1);
}

// --- change masks ----------------------------------------------------------------------

void MarkMaskDouble(unsigned char* mask, std::size_t offset) {
  // The mask mirrors the record, so a marked double is the value 1.0 over its full width and not a
  // single byte set to 1. The offset must leave room for the whole value; memcpy makes its
  // alignment irrelevant.
  const double one = 1.0;
  std::memcpy(mask + offset, &one, sizeof one);
}

void MarkMaskInt(unsigned char* mask, std::size_t offset) {
  const Int32 one = 1;
  std::memcpy(mask + offset, &one, sizeof one);
}

void MarkMaskByte(unsigned char* mask, std::size_t offset) { mask[offset] = 1; }

// --- commands --------------------------------------------------------------------------

int RunOpPageCommand(CFrameOpEnv& env, const std::function<int()>& work) {
  // Runs the work as one undo step and reduces the outcome to done, nothing or failed. The value
  // returned by the work counts only when it is kOpPageNothing; otherwise the result depends on
  // closing the environment and on the host's error code.
  const std::string undoName = env.Context().Texts().UndoName();
  std::exception_ptr failure;
  int status = kOpPageDone;
  GSErrCode err = NoError;
  try {
    err = kl::CallUndoableCommand(undoName.c_str(), [&]() -> GSErrCode {
      try {
        env.Begin(true);
        status = work();
      } catch (...) {
        // The exception is kept before it passes through the host call, so that the outer handler
        // can throw the original one again even if a different one arrives there.
        failure = std::current_exception();
        throw;
      }
      // Nothing to do gives the step up: the model stays as it was.
      if (status == kOpPageNothing) return APIERR_CANCEL;
      // A failed Close is turned into a cancel, which the caller sees as kOpPageFailed.
      return env.Close() ? NoError : APIERR_CANCEL;
    });
  } catch (...) {
    if (failure) std::rethrow_exception(failure);
    throw;
  }
  // Tested before the error code, since giving up the step makes that a cancel too and it would
  // otherwise count as a failure.
  if (status == kOpPageNothing) return status;
  // A step the host refused or that could not be saved is logged by the host call.
  return err == NoError ? kOpPageDone : kOpPageFailed;
}

// Applies one edit to many rows inside a single undo step. Rows of the same plank should stand
// next to each other, and the row pointers must stay valid until the step ends. Rows that are not
// operations, planks that cannot be had and indexes out of range are skipped without failing the
// step.
GSErrCode ApplyEditDataToOpRows(const CFrameServices& services, const std::vector<const SMcRow*>& rows,
                                const CFrameOpEditBase& edit) {
  if (rows.empty()) return NoError;
  kl::CAcadWaitCursor wait;
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
  const CFrameCmdContext& scope = env.Context();
  CFrameOpApplyCtx ctx;
  ctx.edit = &edit;
  const int status = RunOpPageCommand(env, [&] {
    std::size_t i = 0;
    while (i < rows.size()) {
      // A run of rows of one plank: the plank is opened once.
      const API_Guid plankGuid = rows[i]->plank;
      // Finds the end of the run, one past its last row. For planks A, A, B the first run is rows
      // 0 to 1 with end 2, and the second is row 2 with end 3. An order of A, B, A would still
      // work but would fetch A twice.
      std::size_t end = i;
      while (end < rows.size() && rows[end]->plank == plankGuid) ++end;
      IFramePlankHandler* plank = scope.GetPlank(plankGuid, true);
      if (plank != nullptr) {
        ctx.plank = plank;
        for (std::size_t k = i; k < end; ++k) {
          const SMcRow& row = *rows[k];
          if (row.kind != EMcRowKind::Operation) continue;
          CFrameOpContainer& ops = plank->GetOps();
          if (row.index >= ops.Count()) continue;
          ops.At(row.index).ApplyEdit(ctx);
        }
      }
      // Moves past the run even when its plank was null, so the loop always advances.
      i = end;
    }
    return int(kOpPageDone);
  });
  return status == kOpPageDone ? NoError : APIERR_CANCEL;
}

// Asks for the rows in plank order, which lets ApplyEditDataToOpRows handle each plank's rows as
// one run. The refresh comes last, after the row pointers have been used, and runs for a failed
// step as well.
GSErrCode ApplyEditDataToSelectedOps(CFrameMcToolPalette& palette, const CFrameOpEditBase& edit) {
  const std::vector<const SMcRow*> rows = palette.GetSelectedRows(EMcRowOrder::Plank);
  if (rows.empty()) return NoError;
  const GSErrCode err = ApplyEditDataToOpRows(palette.Services(), rows, edit);
  palette.RefreshFromSelection(nullptr);
  return err;
}

// --- the page base ---------------------------------------------------------------------

CFrameMcOpPage::CFrameMcOpPage(CFrameMcToolPalette& palette, DG::TabControl& tab, Int32 resourceOffset,
                               const SHotKey* keys, const char* helpAnchor, Int32 opType)
    : CFrameMcChildDlg(palette, tab, resourceOffset, keys), helpAnchor_(helpAnchor), opType_(opType) {}

CFrameMcOpPage::~CFrameMcOpPage() = default;

void CFrameMcOpPage::ShowPageHelp() { ShowToolHelp(helpAnchor_); }

// Remembers the button and its original caption, which ShowSelection puts back after edit mode. It
// has to be called while the button still shows that caption, and the button must live as long as
// the page uses it.
void CFrameMcOpPage::SetMainButton(DG::Button& button) {
  mainButton_ = &button;
  firstCaption_ = button.GetText();
}

// Keeps exceptions of the page's command from leaving through the event handler: they are logged
// or shown, depending on LogsCommandExceptions. AfterCommand then runs whether the command
// succeeded or not.
void CFrameMcOpPage::DoCommand(Int32 item) {
  try {
    RunCommand(item);
  } catch (const std::exception& e) {
    if (LogsCommandExceptions())
      Services().LogException(e);
    else
      Services().AlertException(e);
  } catch (...) {
    LogPanelFailure(Services(), nullptr, "operation page command");
  }
  try {
    AfterCommand();
  } catch (const std::exception& e) {
    Services().LogException(e);
  }
}

void CFrameMcOpPage::ClearEditData() {}

void CFrameMcOpPage::PosIntEditChanged(const DG::PosIntEditChangeEvent& ev) {
  GuardPaletteCommand("item change", [&] { ItemEdited(ev.GetSource()->GetId()); });
}

void CFrameMcOpPage::IntEditChanged(const DG::IntEditChangeEvent& ev) {
  GuardPaletteCommand("item change", [&] { ItemEdited(ev.GetSource()->GetId()); });
}

// Puts the page into one of three conditions. State 0 enables it for new operations, state 2 with
// an operation of this page's type opens edit mode, and everything else disables it. Edit mode and
// old change marks are dropped first, so nothing carries over from the previous selection.
void CFrameMcOpPage::ShowSelection(const SMcSelection& selection) {
  selectionState_ = selection.state;
  editMode_ = false;
  ClearEditData();
  if (selection.state == 0) {
    EnableItems(true);
    if (mainButton_ != nullptr) mainButton_->SetText(firstCaption_);
    return;
  }
  if (selection.state == 2 && opType_ != 0 && selection.operation != nullptr && selection.operationType == opType_) {
    // Edit mode from here on, so that the page's enable rules run as in edit mode.
    editMode_ = true;
    EnableItems(true);
    ShowOperation(*selection.operation);
    if (mainButton_ != nullptr) {
      const std::string caption = Services().Str(kStrEdit);
      mainButton_->SetText(caption.empty() ? std::string(kEditEnglish) : caption);
    }
    DisableForEdit();
    // Cleared a second time because filling the controls may have left marks; from here on the
    // mask should hold only the user's changes.
    ClearEditData();
    return;
  }
  EnableItems(false);
}

// Puts the values beside the change marks gathered so far and applies both to the selected
// operations. A page without edit data does nothing.
void CFrameMcOpPage::ApplyEdit(const void* values, std::size_t size) {
  CFrameOpEditBase* edit = EditData();
  if (edit == nullptr) return;
  SetEditValues(values, size);
  ApplyEditDataToSelectedOps(Palette(), *edit);
}

// Replaces the list with the planks of the current host selection. Only GUIDs are kept, so the
// list does not depend on the environment, which may end with this call. If nothing suitable is
// selected, the list ends up empty.
void CFrameMcOpPage::TakeSelectedPlanks(kl::CElemListHolderNoDup& list, UInt32 flags) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, Services(), true);
  CFramePlankList picked(env.GetContainer());
  CollectSelectedPlanks(Services(), picked, flags);
  std::vector<API_Guid> guids;
  for (const CFramePlankList::Entry& e : picked.Entries()) guids.push_back(e.plank->Guid());
  list.Clear();
  list.AddGuidVector(guids);
}

// Old entries go first, so filling a popup twice does not double them.
void CFrameMcOpPage::FillPopup(DG::PopUp& popup, const std::vector<std::string>& names) {
  popup.DeleteAllItems();
  for (const std::string& n : names) popup.AppendItem(n);
}

// Takes four entries, so the popup items 1 to 4 are Top, Front, Bottom and Back in the English
// text, the same range the pages accept for a stored side.
void CFrameMcOpPage::FillSidePopup(DG::PopUp& popup) {
  FillPopup(popup, mcdlg::ResourceEntries(Services().Str(kStrSides), kSidesEnglish, 4));
}
