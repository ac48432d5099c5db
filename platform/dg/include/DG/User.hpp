// The user's actions on a live panel: what a person does with the mouse and the
// keyboard, played in code by tests, by the host program's scenarios and by the
// scripted user of modal dialogs. Every action names its item by id (optionally
// on a tab page: tab control id, tab index, item id) and checks that the item
// exists, is of a kind that takes the action, is enabled and is shown; anything
// else is a ScriptError naming the panel and the item. Actions send the notices
// the real user's action would; nothing here blocks or waits.
#pragma once
#include "DG/Geometry.hpp"

#include <string>
#include <vector>

namespace DG {

class Panel;
class Item;

// An item of a panel, or of one of its tab pages.
struct ItemRef {
  short item = 0;
  short tabControl = 0;  // 0: the item is on the panel itself
  short tabIndex = 0;

  ItemRef(short id) : item(id) {}  // NOLINT: implicit, so plain ids read naturally
  static ItemRef OnPage(short tabControl, short tabIndex, short item) {
    ItemRef ref(item);
    ref.tabControl = tabControl;
    ref.tabIndex = tabIndex;
    return ref;
  }
  std::string Describe() const;
};

namespace User {

// The item an action would act on (exists, enabled and shown), or ScriptError.
Item& Find(Panel& panel, const ItemRef& ref);

// Buttons, split buttons, check items (flip), radio buttons, static texts and
// user controls (a click notice).
void Click(Panel& panel, const ItemRef& ref);
// Check items: the given state.
void Check(Panel& panel, const ItemRef& ref, bool checked);
// Numeric edits, popups (entry), user controls (value), check items (0 or 1),
// tab controls (tab index).
void SetValue(Panel& panel, const ItemRef& ref, double value);
// Text edits and rich edits: the text typed in place of the old one.
void SetText(Panel& panel, const ItemRef& ref, const std::string& text);
// Popup entry, split-button entry, list row, tree node or tab, by kind.
void SelectItem(Panel& panel, const ItemRef& ref, Int32 index);
// The first entry with exactly this text: popups, split buttons, UC257 popups,
// tab controls (tab text) and lists (text of column 1).
void SelectText(Panel& panel, const ItemRef& ref, const std::string& text);
// Several rows of a multi-selection list at once.
void SelectRows(Panel& panel, const ItemRef& ref, const std::vector<short>& rows);
// A tree's rows (from 1, in the order TreeView::GetRows lists them) become its selection.
void SelectTreeRows(Panel& panel, const ItemRef& ref, const std::vector<Int32>& rows);
// A click on a list row, in a column (0: outside the columns).
void ClickListItem(Panel& panel, const ItemRef& ref, short row, short column);
// A list row dragged, grabbed in a column, and dropped on another row; a drag the list
// refuses moves nothing.
void DragListRow(Panel& panel, const ItemRef& ref, short from, short to, short column = 1);
// A double click on a list row or a tree node.
void DoubleClick(Panel& panel, const ItemRef& ref, Int32 index);

// The pointer resting on an item (any kind, shown; enabled or not): the tool tip it
// shows.
std::string HoverTooltip(Panel& panel, const ItemRef& ref);
// A hot key with the OR of its modifiers. The key must be registered on the panel
// and hot keys enabled; answers whether an observer handled it.
bool PressHotKey(Panel& panel, UInt16 code, UInt16 modifiers);
void Idle(Panel& panel);
// Resizes a growable dialog by the differences and sends PanelResized.
void Resize(Panel& panel, short dw, short dh);
// The close box (palettes; accept is ignored), Enter (accept) or Escape on a
// modal dialog. For a modal dialog the close happens when the current action ends.
void RequestClose(Panel& panel, bool accept);

}  // namespace User
}  // namespace DG
