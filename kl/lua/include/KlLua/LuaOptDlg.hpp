// kl::CAcadLuaOptDlg: the dialog in which a script asks the user for its options
// (ac_optiondlg). A script passes a four-character id, a title and a table of rows;
// the dialog shows them as a two-column list (prompt, value) with an in-place
// editor for the selected row and writes the values back into the script's table.
// Values are remembered under the id as a packed value text:
//   key \0 value \0 ... key \0 value \0 \0      (the length counts the last zero)
// numbers written with "%f", texts as they are.
//
// Invariants:
// - Rows are read from tblData[1], tblData[2], ... up to the first nil, and written
//   back to the same positions, so row i is always the script's entry i whatever
//   order Lua's traversal would give.
// - An option set's id is exactly four non-zero bytes.
// - Where the values live is left to a subclass (SaveValues / LoadValues). The
//   ready-made CAcadLuaOptChunkDlg keeps them in a chunk store of their own, so a
//   script's id can never name, and so never overwrite, a settings block of the
//   add-on (its configuration lives in another store).
// - Every text copied into a fixed field is cut to the field's size minus one.
#pragma once
#include <string>
#include <vector>

#include "DG/Button.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/ListBox.hpp"
#include "DG/UserControl.hpp"
#include "GSRoot/Definitions.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlUi/ItemAnchors.hpp"
#include "UC/UC.hpp"
#include "lua.hpp"

namespace kl {

class CAcadLuaHandler;
class CAcadLuaOptDlg;

// A remembered value: key and value text.
struct CAcadLuaOptValue {
  char key[64] = {};
  char value[256] = {};
};
using CAcadLuaOptValues = std::vector<CAcadLuaOptValue>;

// One row of the dialog.
struct CAcadLuaOptItem {
  enum Type { kList = 1, kCheck = 2, kLength = 3, kText = 4 };

  char key[32] = {};
  std::string prompt;     // program text (UTF-8)
  std::string valueList;  // choices of a list row: "1:Small,2:Large"
  int type = 0;           // other values: a row without editor and value
  double number = 0.0;    // types 1 to 3 (type 2: 0 off, anything else on)
  char text[256] = {};    // type 4

  bool HasNumber() const { return type >= kList && type <= kLength; }
  // Reads the Lua value on the stack top into the row; false when not accepted
  // (nil, a type without value, or a non-text for a text row).
  bool ReadLuaValue(lua_State* L);
  // Takes the value remembered under the row's key (ASCII case ignored).
  bool SetFromValues(const CAcadLuaOptValues& values);
  // Positions count the non-empty entries from 1, as the popup shows them, so a
  // popup item and a position always name the same entry.
  // The label of the list entry whose number equals the row's number truncated
  // (entries without ":" and number 0 never match) and its position; empty text
  // and 0 when none. buffer holds at least size bytes.
  int GetListText(char* buffer, std::size_t size) const;
  // The number of the list entry at position, 0 for an entry without ":" or a
  // position beyond the list.
  double NumberAtPosition(int position) const;
  // The labels of the non-empty entries, in order (what the popup shows).
  std::vector<std::string> ListLabels() const;
  // The value as it is remembered: "%f" of the number, the text, or "".
  std::string ValueText() const;
};

// What the current ac_optiondlg call asked for.
struct CAcadLuaOptSet {
  char id[64] = {};
  char title[128] = {};
  std::vector<CAcadLuaOptItem> rows;
  bool show = true;

  // Parses the call's three arguments; false with the message in error.
  bool ParseArgs(CAcadLuaOptDlg& dialog, CAcadLuaOptValues& values, lua_State* L, char* error,
                 std::size_t errorSize);
};

// Packed value text of the list (see the head comment).
std::string PackOptValues(const CAcadLuaOptValues& values);
// Appends or replaces the pairs of a packed text of length bytes; a pair without
// its zero byte inside the length is dropped and ends the walk.
void UnpackOptValues(const char* packed, std::size_t length, CAcadLuaOptValues& values);
// Sets key's value, updating an entry whose key equals it ignoring ASCII case.
void PutOptValue(CAcadLuaOptValues& values, const char* key, const char* value);

class CAcadLuaOptDlg : public DG::ModalDialog,
                       public DG::PanelObserver,
                       public DG::ButtonItemObserver,
                       public DG::RealEditObserver,
                       public DG::TextEditBaseObserver,
                       public DG::UserControlObserver,
                       public DG::ListBoxObserver {
 public:
  enum ItemId : short {
    kOk = 1, kCancel = 2, kPopup = 3, kLengthEdit = 4, kTextEdit = 5, kList = 6, kHeadSetting = 7, kHeadValue = 8
  };
  enum Which { kSavedValues = 0, kConfigValues = 1 };
  static constexpr Int32 kCheckOnIcon = 65533;
  static constexpr Int32 kCheckOffIcon = 65532;
  static constexpr short kClientWidth = 769;
  static constexpr short kClientHeight = 227;

  explicit CAcadLuaOptDlg(Int32 resourceId);
  ~CAcadLuaOptDlg() override;

  // Registers ac_optiondlg in the host's state (made already) and sets the global
  // gCAcadLuaOptDlg to true. The dialog's address stays in the state's registry:
  // scripts never see it. The destructor sets the global back to nil.
  void RegisterLua(CAcadLuaHandler& host);

  // Storage of the packed value text; version is 0.
  virtual void SaveValues(const CAcadLuaOptSet& set, Int32 length, Int32 version, const char* packed) = 0;
  // The packed text and its header (length, version) or null; which: kSavedValues
  // or kConfigValues.
  virtual const char* LoadValues(const CAcadLuaOptSet& set, const CAcadChunk** header, int which) = 0;

  // Fills values from the store (which as LoadValues); only version 0 is read.
  void LoadOptValues(CAcadLuaOptValues& values, int which);
  // Writes the rows' values back into the table at index and saves them; false
  // (nothing saved) when an entry is missing.
  bool StoreOptResults(lua_State* L, int index);
  // Body of ac_optiondlg.
  int RunLua(lua_State* L);

  CAcadLuaOptSet& OptionSet() { return set_; }
  CAcadLuaOptValues& Values() { return values_; }
  CAcadLuaHandler* Host() const { return host_; }
  int WantedHeight() const { return wantedHeight_; }

  // Observer operations.
  void PanelOpened(const DG::PanelOpenEvent& ev) override;
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
  void PanelResized(const DG::PanelResizeEvent& ev) override;
  void ButtonClicked(const DG::ButtonClickEvent& ev) override;
  void ItemChanged(const DG::ItemChangeEvent& ev) override;
  void RealEditChanged(const DG::RealEditChangeEvent& ev) override;
  void TextEditChanged(const DG::TextEditChangeEvent& ev) override;
  void ListBoxClicked(const DG::ListBoxClickEvent& ev) override;
  void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent& ev) override;

 protected:
  void FillList();
  void ShowEditor();
  // Column 2 of row (from 1) as the row's value shows.
  void SetValueCell(short row);

  DG::Button ok_;
  DG::Button cancel_;
  UC::UC257 popup_;
  DG::LengthEdit lengthEdit_;
  DG::TextEdit textEdit_;
  DG::SingleSelListBox list_;
  DG::Button headSetting_;
  DG::Button headValue_;

 private:
  CAcadItemAnchors anchors_;
  short previousRow_ = 0;
  CAcadLuaHandler* host_ = nullptr;
  CAcadLuaOptSet set_;
  CAcadLuaOptValues values_;
  int wantedHeight_ = 0;
};

// The dialog with its values in a chunk store of its own: each option set is the
// chunk tagged with its id, holding the packed value text, version 0. The store is
// the owner's and must outlive the dialog; it must not be the store of the
// add-on's settings, which is what keeps scripts away from those blocks. Saved and
// configured values are the same chunk.
class CAcadLuaOptChunkDlg : public CAcadLuaOptDlg {
 public:
  CAcadLuaOptChunkDlg(Int32 resourceId, CAcadChunkStore& optionStore)
      : CAcadLuaOptDlg(resourceId), store_(optionStore) {}

  void SaveValues(const CAcadLuaOptSet& set, Int32 length, Int32 version, const char* packed) override;
  const char* LoadValues(const CAcadLuaOptSet& set, const CAcadChunk** header, int which) override;

 private:
  CAcadChunkStore& store_;
};

// Body of the script function ac_optiondlg.
int LuaOptionDlg(lua_State* L);

}  // namespace kl
