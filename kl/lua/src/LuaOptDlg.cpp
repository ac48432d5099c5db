// The option dialog itself: the list of rows, the in-place editors of the selected
// row, registration in a script host and the script function ac_optiondlg.
// The dialog edits the option set's rows only; nothing reaches the script's table
// or the store unless the dialog closes accepted (or is not shown at all).
#include <cstdio>
#include <cstring>
#include <string>

#include "KlHost/UiServices.hpp"
#include "KlLua/AcadLuaHandler.hpp"
#include "KlLua/LuaOptDlg.hpp"
#include "KlUi/IconList.hpp"

namespace kl {
namespace {

constexpr const char* kGlobalName = "gCAcadLuaOptDlg";
// The dialog's address is kept in the registry under this key, out of the
// script's reach; the script global only says that a dialog is there (true), so
// no script ever holds or can forge the address.
const char kRegistryKey = 0;

// Sets both marks together, or clears both when dialog is null. The key is the address of
// kRegistryKey, not its value, so LuaOptionDlg has to build the same pointer to find the entry.
void SetRegistered(lua_State* L, void* dialog) {
  lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
  if (dialog != nullptr) {
    lua_pushlightuserdata(L, dialog);
  } else {
    lua_pushnil(L);
  }
  lua_rawset(L, LUA_REGISTRYINDEX);
  if (dialog != nullptr) {
    lua_pushboolean(L, 1);
  } else {
    lua_pushnil(L);
  }
  lua_setglobal(L, kGlobalName);
}
constexpr short kLengthKind = 6;        // lengths in working units
constexpr int kHeightMargin = 84;       // room for the buttons below the list
constexpr std::size_t kErrorSize = 256;  // messages to scripts: at most 255 characters

// OK and Cancel keep their distances from the right and bottom edges; the list
// keeps its left, top and width, and its bottom follows the dialog's bottom.
constexpr CAcadItemAnchor kAnchors[] = {{CAcadLuaOptDlg::kOk, 0x0A, 0x0A},
                                        {CAcadLuaOptDlg::kCancel, 0x0A, 0x0A},
                                        {CAcadLuaOptDlg::kList, 0x00, 0x08},
                                        {0, 0, 0}};

// A null suffix counts as empty, which leaves the number followed by a space.
std::string LengthText(double value) {
  char number[64] = "";
  const char* suffix = FormatUnitValue(value, kLengthKind, number, sizeof number, kUnitsWorking);
  return std::string(number) + " " + (suffix != nullptr ? suffix : "");
}

}  // namespace

CAcadLuaOptDlg::CAcadLuaOptDlg(Int32 resourceId)
    : DG::ModalDialog(resourceId),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      popup_(*this, kPopup),
      lengthEdit_(*this, kLengthEdit),
      textEdit_(*this, kTextEdit),
      list_(*this, kList),
      headSetting_(*this, kHeadSetting),
      headValue_(*this, kHeadValue) {
  // The cast picks the panel observer among the dialog's bases. The destructor undoes these
  // attachments in reverse order.
  Attach(static_cast<DG::PanelObserver&>(*this));
  ok_.Attach(*this);
  cancel_.Attach(*this);
  popup_.Attach(*this);
  lengthEdit_.Attach(*this);
  textEdit_.Attach(*this);
  list_.Attach(*this);
  SetGrowType(DG::GrowType::HVGrow);
  // Taken here, before the dialog is resized, so the distances are those of the resource;
  // PanelOpened and PanelResized apply them later.
  anchors_.Init(kAnchors, *this, 0, 0);
}

CAcadLuaOptDlg::~CAcadLuaOptDlg() {
  list_.Detach(*this);
  textEdit_.Detach(*this);
  lengthEdit_.Detach(*this);
  popup_.Detach(*this);
  cancel_.Detach(*this);
  ok_.Detach(*this);
  Detach(static_cast<DG::PanelObserver&>(*this));
  // Without this the registry would keep the address of a destroyed dialog and a later
  // ac_optiondlg would call into it. The host must therefore outlive the dialog.
  if (host_ != nullptr && host_->State() != nullptr) SetRegistered(host_->State(), nullptr);
}

// The host is remembered for the destructor. A state holds one dialog address, so the dialog
// registered last is the one its scripts reach.
void CAcadLuaOptDlg::RegisterLua(CAcadLuaHandler& host) {
  host_ = &host;
  host.RegisterFunction(LuaOptionDlg, "ac_optiondlg");
  if (host.State() != nullptr) SetRegistered(host.State(), this);
}

// --- the list ------------------------------------------------------------------------

void CAcadLuaOptDlg::SetValueCell(short row) {
  // List rows count from 1 and set_.rows from 0. The row is not checked here, so callers pass one
  // that exists.
  const CAcadLuaOptItem& item = set_.rows[static_cast<std::size_t>(row - 1)];
  // The icon is cleared for every type first; only check rows put one back.
  list_.SetTabItemIcon(row, 2, 0);
  switch (item.type) {
    case CAcadLuaOptItem::kList: {
      char label[256];
      item.GetListText(label, sizeof label);
      list_.SetTabItemText(row, 2, label);
      break;
    }
    case CAcadLuaOptItem::kCheck:
      list_.SetTabItemText(row, 2, "");
      list_.SetTabItemIcon(row, 2, item.number != 0.0 ? kCheckOnIcon : kCheckOffIcon);
      break;
    case CAcadLuaOptItem::kLength:
      list_.SetTabItemText(row, 2, LengthText(item.number));
      break;
    case CAcadLuaOptItem::kText:
      list_.SetTabItemText(row, 2, item.text);
      break;
    // The type number comes from the script's table, so an unknown one can arrive here and shows
    // an empty cell.
    default:
      list_.SetTabItemText(row, 2, "");
      break;
  }
}

void CAcadLuaOptDlg::FillList() {
  DisableDraw();
  // In-place editors are taken off the list before the rows they sit on are deleted.
  list_.RemoveOnTabItem(1);
  list_.RemoveOnTabItem(2);
  list_.DeleteAllItems();
  for (std::size_t i = 0; i < set_.rows.size(); ++i) {
    list_.AppendItem();
    const short row = static_cast<short>(i + 1);
    list_.SetTabItemText(row, 1, set_.rows[i].prompt);
    SetValueCell(row);
  }
  EnableDraw();
  Redraw();
  // Counts one row more than the set has: 5 rows of height 20 give 20 * 6 + 84 = 204.
  wantedHeight_ = list_.GetItemHeight() * static_cast<int>(set_.rows.size() + 1) + kHeightMargin;
  // Rows count from 1, so 0 stands for no row.
  previousRow_ = 0;
}

// Gives the selected row its editor. All editors are first taken off the list and hidden, so at
// most the one matching the row's type is shown; with no selection they stay as they are.
void CAcadLuaOptDlg::ShowEditor() {
  const short row = list_.GetSelectedItem();
  if (row == 0) return;
  list_.RemoveOnTabItem(1);
  list_.RemoveOnTabItem(2);
  popup_.Hide();
  lengthEdit_.Hide();
  textEdit_.Hide();
  if (row > static_cast<short>(set_.rows.size())) return;
  CAcadLuaOptItem& item = set_.rows[static_cast<std::size_t>(row - 1)];
  switch (item.type) {
    case CAcadLuaOptItem::kList: {
      const std::vector<std::string> labels = item.ListLabels();
      CAcadIconListData data(CAcadIconListData::kIconSlot1);
      for (std::size_t i = 0; i < labels.size(); ++i) data.SetItem(static_cast<Int32>(i), labels[i].c_str(), 0, 0);
      data.SetToControl(popup_);
      // The first entry is chosen beforehand because GetListText returns 0 when no entry has the
      // row's number. Otherwise it returns the 1-based position among the same non-empty entries
      // that ListLabels supplied.
      popup_.SetValue(1);
      char label[256];
      popup_.SetValue(item.GetListText(label, sizeof label));
      popup_.Show();
      list_.SetOnTabItem(2, &popup_);
      break;
    }
    // A check row needs no editor: ListBoxClicked flips it directly.
    case CAcadLuaOptItem::kCheck:
      SetValueCell(row);
      break;
    case CAcadLuaOptItem::kLength:
      lengthEdit_.SetValue(item.number);
      lengthEdit_.Show();
      list_.SetOnTabItem(2, &lengthEdit_);
      break;
    case CAcadLuaOptItem::kText:
      textEdit_.SetText(item.text);
      textEdit_.Show();
      list_.SetOnTabItem(2, &textEdit_);
      break;
    default:
      break;
  }
  previousRow_ = row;
}

// --- panel -----------------------------------------------------------------------------

void CAcadLuaOptDlg::PanelOpened(const DG::PanelOpenEvent&) {
  // The anchors were taken in the resource's size: place the items for this one.
  SetClientSize(kClientWidth, kClientHeight);
  anchors_.Apply(*this, nullptr, true);
  // The two heading items define the columns: widths of 180 and 120 give columns 0 to 180 and 180
  // to 300. The editors take the second width so that they fill the value column.
  const short width1 = headSetting_.GetWidth();
  const short width2 = headValue_.GetWidth();
  list_.SetTabFieldCount(2);
  list_.SetTabFieldBeginEndPosition(1, 0, width1);
  list_.SetTabFieldBeginEndPosition(2, width1, static_cast<short>(width1 + width2));
  list_.RemoveOnTabItem(1);
  list_.RemoveOnTabItem(2);
  popup_.Hide();
  lengthEdit_.Hide();
  textEdit_.Hide();
  popup_.SetWidth(width2);
  lengthEdit_.SetWidth(width2);
  textEdit_.SetWidth(width2);
  // Rows get the length editor's height so that it fits in place; if it reports none, the list
  // keeps its own. This precedes FillList, which computes wantedHeight_ from the row height.
  list_.SetItemHeight(lengthEdit_.GetHeight() > 0 ? lengthEdit_.GetHeight() : list_.GetItemHeight());
  SetTitle(set_.title);
  FillList();
  EnableIdleEvent(false);
}

void CAcadLuaOptDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  // The row has to be current before Invoke returns, since RunLua writes the rows back right after
  // it.
  if (ev.IsAccepted()) ClearFocus();  // an edit in progress delivers its change first
  *accepted = true;
}

void CAcadLuaOptDlg::PanelResized(const DG::PanelResizeEvent&) {
  BeginMoveResizeItems();
  anchors_.Apply(*this, nullptr, true);
  EndMoveResizeItems();
}

void CAcadLuaOptDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  // The close is only requested here, so PanelCloseRequested still gets its turn to finish an
  // edit.
  if (ev.GetSource() == &ok_) PostCloseRequest(DG::Accept);
  if (ev.GetSource() == &cancel_) PostCloseRequest(DG::Cancel);
}

// --- editors -----------------------------------------------------------------------------

void CAcadLuaOptDlg::ItemChanged(const DG::ItemChangeEvent& ev) {
  if (ev.GetSource() != &popup_) return;
  const short row = list_.GetSelectedItem();
  // The selection can be 0, for which row - 1 would turn into a huge index. The other edit
  // handlers keep the same test.
  if (row < 1 || row > static_cast<short>(set_.rows.size())) return;
  CAcadLuaOptItem& item = set_.rows[static_cast<std::size_t>(row - 1)];
  // The popup gives a position, not a number: with "5:Left,9:Right" position 2 stores 9.
  item.number = item.NumberAtPosition(popup_.GetValue());
  SetValueCell(row);
}

void CAcadLuaOptDlg::RealEditChanged(const DG::RealEditChangeEvent& ev) {
  if (ev.GetSource() != &lengthEdit_) return;
  const short row = list_.GetSelectedItem();
  if (row < 1 || row > static_cast<short>(set_.rows.size())) return;
  set_.rows[static_cast<std::size_t>(row - 1)].number = lengthEdit_.GetValue();
  SetValueCell(row);
}

void CAcadLuaOptDlg::TextEditChanged(const DG::TextEditChangeEvent& ev) {
  if (ev.GetSource() != &textEdit_) return;
  const short row = list_.GetSelectedItem();
  if (row < 1 || row > static_cast<short>(set_.rows.size())) return;
  CAcadLuaOptItem& item = set_.rows[static_cast<std::size_t>(row - 1)];
  const std::string text = textEdit_.GetText();
  // Leaves room for the terminator, so longer text is cut to the field's size less one byte.
  const std::size_t n = text.size() < sizeof item.text ? text.size() : sizeof item.text - 1;
  std::memcpy(item.text, text.data(), n);
  item.text[n] = '\0';
  SetValueCell(row);
}

void CAcadLuaOptDlg::ListBoxClicked(const DG::ListBoxClickEvent& ev) {
  const short row = list_.GetSelectedItem();
  const short x = ev.GetXPos();
  // The column includes its left edge but not its right one: for 180 to 300, x = 180 counts and x
  // = 300 does not.
  const bool inValueColumn = ev.GetTabIndex() != 0 && x >= list_.GetTabFieldBeginPosition(2) &&
                             x < list_.GetTabFieldEndPosition(2);
  if (inValueColumn && row >= 1 && row <= static_cast<short>(set_.rows.size())) {
    CAcadLuaOptItem& item = set_.rows[static_cast<std::size_t>(row - 1)];
    if (item.type == CAcadLuaOptItem::kCheck) {
      // Any non-zero number counts as checked, so 1 and 2 both become 0, and 0 becomes 1.
      item.number = item.number != 0.0 ? 0.0 : 1.0;
      SetValueCell(row);
    }
  }
  // Called on every click, so the editor also appears when the click leaves the selection
  // unchanged.
  ShowEditor();
}

void CAcadLuaOptDlg::ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) { ShowEditor(); }

// --- the script function ------------------------------------------------------------------

int CAcadLuaOptDlg::RunLua(lua_State* L) {
  // The script gets false and a message for bad arguments, false alone when the dialog is
  // cancelled, and true once the results were handled.
  char error[kErrorSize] = "";
  if (!set_.ParseArgs(*this, values_, L, error, sizeof error)) {
    lua_pushboolean(L, 0);
    lua_pushstring(L, error);
    return 2;
  }
  // A nil title clears show, and the values parsed from the table and the store are then written
  // back without a dialog.
  if (set_.show && !Invoke()) {
    lua_pushboolean(L, 0);
    return 1;
  }
  // ParseArgs has already made sure that argument 3 is a table.
  StoreOptResults(L, 3);
  lua_pushboolean(L, 1);
  return 1;
}

int LuaOptionDlg(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kRegistryKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  void* dialog = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
  lua_pop(L, 1);
  if (dialog == nullptr) RaiseLuaError(L, "ac_optiondlg: missing gCAcadLuaOptDlg");
  // RegisterLua stored the address as a CAcadLuaOptDlg pointer, so casting back to that same type
  // is right for derived dialogs too.
  return static_cast<CAcadLuaOptDlg*>(dialog)->RunLua(L);
}

// --- storage of its own ---------------------------------------------------------------------

void CAcadLuaOptChunkDlg::SaveValues(const CAcadLuaOptSet& set, Int32 length, Int32 version, const char* packed) {
  store_.SetChunk(set.id, length, version, packed);
}

// The last parameter is ignored, so the saved and the configuration values both come from the
// chunk under set.id.
const char* CAcadLuaOptChunkDlg::LoadValues(const CAcadLuaOptSet& set, const CAcadChunk** header, int) {
  return static_cast<const char*>(store_.GetChunk(set.id, header));
}

}  // namespace kl
