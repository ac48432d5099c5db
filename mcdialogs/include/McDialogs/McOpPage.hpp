// CFrameMcOpPage: what the machining palette's operation pages share. A page does
// one kind of work on the planks selected in the host, each command one undo step,
// and while the list page shows operations of its kind selected it edits them
// instead: its main button reads "Edit (Alt+3)" and pressing it writes the fields
// the user touched since the selection was shown into every selected operation.
//
// Invariants:
//   - the selection state is the one of the last ShowSelection (0 after
//     construction): 0 new mode, everything enabled and the main button's first
//     caption; 2 with an operation of the page's type edit mode; anything else
//     every item disabled;
//   - the edit data's value record and change mask are zeroed at each
//     ShowSelection, so only changes made after it reach the operations; a mask
//     field is non-zero (integers and bytes 1, doubles 1.0) exactly where the user
//     changed the matching dialog field;
//   - nothing a command throws leaves DoCommand: it is alerted (or logged, for the
//     pages that log) and the page's after-command rules run all the same.
//
// Settings blocks: a page's record starts zeroed with the page's defaults; a stored
// block overlays min(stored length, record size) bytes, so a block from an older
// version keeps the defaults of the missing tail and a longer one is cut.
#pragma once
#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "DG/Button.hpp"
#include "DG/Edit.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "McDialogs/McChildDlg.hpp"
#include "Plank/OpBase.hpp"

class CFrameOpEnv;
class CFrameServices;
namespace DG {
class PopUp;
}
namespace kl {
class CElemListHolderNoDup;
}

// --- settings blocks -------------------------------------------------------------------
// Overlays the stored block `tag` on the record's first min(stored, size) bytes;
// false (record untouched) when there is no block. Opens an operation environment
// for the read when none is open.
bool ReadOpPageBlock(const CFrameServices& services, const char* tag, void* record, std::size_t size);
// A page record with every byte zero (the built records carry other defaults).
template <class Record>
Record ZeroedRecord() {
  static_assert(std::is_trivially_copyable<Record>::value, "a stored record");
  Record r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  return r;
}
// A stored block is untrusted: each named number of it that is not finite is
// refused, its default 0 kept, and logged with the block's tag and the field's name.
struct StoredNumber {
  const char* name;
  double* value;
};
void RefuseNonFiniteNumbers(const CFrameServices& services, const char* tag,
                            std::initializer_list<StoredNumber> fields);
// Writes the record as the block `tag` (its size as length, version 0).
void WriteOpPageBlock(const CFrameServices& services, const char* tag, const void* record, std::size_t size);

// --- change masks ----------------------------------------------------------------------
// Marks the field at `offset` of a mask with the record's layout.
void MarkMaskDouble(unsigned char* mask, std::size_t offset);
void MarkMaskInt(unsigned char* mask, std::size_t offset);
void MarkMaskByte(unsigned char* mask, std::size_t offset);

// --- commands --------------------------------------------------------------------------
// Status word of an undoable page command.
enum EOpPageStatus : int { kOpPageDone = 0, kOpPageFailed = 1, kOpPageNothing = 2 };

// Runs `work` as one undo step named after the add-on, inside `env` (the command's
// outermost environment, so that its Close saves; Begin with the
// switch to the floor plan before, Close after). The work answers kOpPageDone, or
// kOpPageNothing to give the step up (the model stays as it was, no save). What the
// work throws fails the whole step and is thrown again afterwards with its kind and
// text; a Close that could not save everything fails the step and is logged with
// the host's answer. Answers the status word.
int RunOpPageCommand(CFrameOpEnv& env, const std::function<int()>& work);

class CFrameMcToolPalette;

// Applies the edit data to every operation selected in the palette's list page
// (operations of another kind re-apply themselves by their own rules), as one undo
// step; nothing happens when none is selected. After the step the palette's list is
// rebuilt. Throws what the step threw; answers the host's answer.
GSErrCode ApplyEditDataToSelectedOps(CFrameMcToolPalette& palette, const CFrameOpEditBase& edit);
// The same on rows in the list's order by plank (EMcRowOrder::Plank): each run of
// rows of one plank opens the plank once; machining rows, rows of a plank that is
// not one of ours and rows beyond the plank's operations are passed over. The step
// runs in the open environment, else in one of its own over the services.
GSErrCode ApplyEditDataToOpRows(const CFrameServices& services, const std::vector<const SMcRow*>& rows,
                                const CFrameOpEditBase& edit);

// --- the page base ---------------------------------------------------------------------
class CFrameMcOpPage : public CFrameMcChildDlg, public DG::PosIntEditObserver, public DG::IntEditObserver {
 public:
  // opType 0: the page edits no operations (the list's selection of operations
  // disables it).
  CFrameMcOpPage(CFrameMcToolPalette& palette, DG::TabControl& tab, Int32 resourceOffset, const SHotKey* keys,
                 const char* helpAnchor, Int32 opType);
  ~CFrameMcOpPage() override;

  void ShowPageHelp() override;
  void DoCommand(Int32 item) override;
  void ShowSelection(const SMcSelection& selection) override;

  int SelectionState() const { return selectionState_; }
  bool IsEditMode() const { return editMode_; }
  // The main button's caption when the page was built.
  const std::string& FirstCaption() const { return firstCaption_; }
  // The page's edit data; null on a page that edits nothing.
  virtual CFrameOpEditBase* EditData() { return nullptr; }

 protected:
  // Integer edits reach ItemEdited as the other items do.
  void PosIntEditChanged(const DG::PosIntEditChangeEvent& ev) override;
  void IntEditChanged(const DG::IntEditChangeEvent& ev) override;
  // Takes the main button (its first caption kept); call once the items exist.
  void SetMainButton(DG::Button& button);
  // The page's command of the item; exceptions are reported by DoCommand.
  virtual void RunCommand(Int32 item) = 0;
  // True for pages that log a command's exception instead of alerting it.
  virtual bool LogsCommandExceptions() const { return false; }
  // Edit mode came: show the operation's data (the page reads it).
  virtual void ShowOperation(CFrameOpBase& op) {}
  // Edit mode came: disable what cannot be edited.
  virtual void DisableForEdit() {}
  // Zeroes the edit data's value record and mask.
  virtual void ClearEditData();
  // After every command, also after a reported exception.
  virtual void AfterCommand() {}
  // Copies the record into the edit data's value record (at most its size).
  virtual void SetEditValues(const void* values, std::size_t size) {}
  // In edit mode: `values` (the page's record) becomes the edit data's value record
  // and the edits are applied to the selected operations as one undo step.
  void ApplyEdit(const void* values, std::size_t size);
  // The selected planks that pass `flags` become the list (a page's operators or
  // planks to cut), replacing what it held.
  void TakeSelectedPlanks(kl::CElemListHolderNoDup& list, UInt32 flags);
  // The popup holds exactly the names.
  static void FillPopup(DG::PopUp& popup, const std::vector<std::string>& names);
  // The four long sides (the first four names of main string 93, the English ones
  // when the language has fewer): "Top", "Front", "Bottom", "Back", values 1 to 4.
  void FillSidePopup(DG::PopUp& popup);

 private:
  const char* helpAnchor_;
  Int32 opType_;
  DG::Button* mainButton_ = nullptr;
  std::string firstCaption_;
  int selectionState_ = 0;
  bool editMode_ = false;
};

// A page whose edit data is `Edit` (a CFrameOpEditData: value record and mask).
template <class Edit>
class CFrameMcOpEditPage : public CFrameMcOpPage {
 public:
  using CFrameMcOpPage::CFrameMcOpPage;
  CFrameOpEditBase* EditData() override { return &edit_; }
  const Edit& Data() const { return edit_; }
  unsigned char* Mask() { return edit_.mask; }
  const unsigned char* Mask() const { return edit_.mask; }

 protected:
  void ClearEditData() override {
    std::memset(edit_.values, 0, sizeof edit_.values);
    std::memset(edit_.mask, 0, sizeof edit_.mask);
  }
  void SetEditValues(const void* values, std::size_t size) override {
    std::memcpy(edit_.values, values, size < sizeof edit_.values ? size : sizeof edit_.values);
  }
  void MarkDouble(std::size_t offset) { MarkMaskDouble(edit_.mask, offset); }
  void MarkInt(std::size_t offset) { MarkMaskInt(edit_.mask, offset); }
  void MarkByte(std::size_t offset) { MarkMaskByte(edit_.mask, offset); }

 private:
  Edit edit_;
};
