// The user's actions: find and check the item, then act as the real control would.
#include "DG/User.hpp"

#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "DG/ListBox.hpp"
#include "DG/PopUp.hpp"
#include "DG/ScriptError.hpp"
#include "DG/StaticText.hpp"
#include "DG/TabControl.hpp"
#include "DG/TreeView.hpp"
#include "DG/UserControl.hpp"
#include "UC/UC.hpp"

#include <cmath>
#include <limits>
#include <sstream>

namespace DG {

// Performs on panels and their items what a user could do by hand, and throws ScriptError for what
// a user could not. An item action goes through Find, which has Locate check that the window is
// open and active and that the item exists, is enabled and is shown. The action then casts the
// item to the control classes it supports, calls the matching User method and ends with
// AfterAction, where a modal dialog carries out a close posted meanwhile. Hot keys, idle events,
// resizing and closing address the panel itself and do their own checks.
std::string ItemRef::Describe() const {
  std::string text = "item " + std::to_string(item);
  if (tabControl != 0)
    text += " on tab " + std::to_string(tabIndex) + " of tab control " + std::to_string(tabControl);
  return text;
}

namespace User {
namespace {

// The panel that owns the window: the dialog or palette of a tab page.
Panel& TopPanel(Panel& panel) {
  Panel* current = &panel;
  // Loops because a tab page may lie on another tab page. If the link to the control or its panel
  // is gone, the climb stops and the page itself is returned.
  while (auto* page = dynamic_cast<TabPage*>(current)) {
    if (page->GetTabControl() == nullptr || page->GetTabControl()->GetPanel() == nullptr) break;
    current = page->GetTabControl()->GetPanel();
  }
  return *current;
}

// Lets a close posted during the action take effect, as after a real event.
void AfterAction(Panel& panel) {
  // Works on the owning dialog, so an action on a tab page can close it too. The dialog may be
  // closed afterwards, which is why the actions call this last.
  if (auto* modal = dynamic_cast<ModalDialog*>(&TopPanel(panel))) modal->ProcessPendingClose();
}

// Being noreturn, it lets callers use a cast pointer right after the null test that leads here.
[[noreturn]] void Refuse(const Item& item, const std::string& action) {
  throw ScriptError("DG: " + item.Describe() + " does not take the action: " + action);
}

short ToShort(const Item& item, double value) {
  // The range is tested on the double, because casting a value that does not fit is undefined. 2.5
  // and 40000 are refused, and so is NaN, which differs from itself.
  if (std::floor(value) != value || value < std::numeric_limits<short>::min() ||
      value > std::numeric_limits<short>::max()) {
    std::ostringstream out;
    out << value;
    throw ScriptError("DG: " + out.str() + " is no valid entry of " + item.Describe());
  }
  return static_cast<short>(value);
}

Int32 ToInt(const Item& item, double value) {
  // Same rule as ToShort for the 32-bit range, so 40000 passes here while 2.5 does not.
  if (std::floor(value) != value || value < std::numeric_limits<Int32>::min() ||
      value > std::numeric_limits<Int32>::max()) {
    std::ostringstream out;
    out << value;
    throw ScriptError("DG: " + out.str() + " is no whole value for " + item.Describe());
  }
  return static_cast<Int32>(value);
}

void CheckPanelShown(Panel& panel) {
  // Tests the owning window, not the page, so a page on a tab that is not selected passes this
  // check.
  if (!TopPanel(panel).IsShown()) throw ScriptError("DG: " + TopPanel(panel).Describe() + " is not open");
}

// The user's actions on a palette need it active: while a command of it waits for
// input in the model it is inactive (idle events still reach it).
void CheckPanelActive(Panel& panel) {
  // A panel whose window is not a palette passes, as the cast gives null.
  auto* palette = dynamic_cast<Palette*>(&TopPanel(panel));
  if (palette != nullptr && palette->GetStatus() != Palette::Active)
    throw ScriptError("DG: " + palette->Describe() + " is inactive while the host waits for input");
}

// The item of the reference on a shown, active panel, shown itself and, when asked,
// enabled; else ScriptError.
Item& Locate(Panel& panel, const ItemRef& ref, bool enabled) {
  CheckPanelShown(panel);
  CheckPanelActive(panel);
  Panel* target = &panel;
  // A reference without a tab control names an item directly on the panel. Otherwise the control
  // is looked up on this panel and the item on the page of the given tab.
  if (ref.tabControl != 0) {
    auto* tab = dynamic_cast<TabControl*>(panel.GetItem(ref.tabControl));
    if (tab == nullptr)
      throw ScriptError("DG: " + panel.Describe() + " has no tab control " + std::to_string(ref.tabControl));
    // Null both for a tab number out of range and for a tab that has no page; the same message
    // covers the two.
    target = tab->GetTabPage(ref.tabIndex);
    if (target == nullptr)
      throw ScriptError("DG: " + tab->Describe() + " has no page on tab " + std::to_string(ref.tabIndex));
  }
  Item* item = target->GetItem(ref.item);
  if (item == nullptr) throw ScriptError("DG: " + target->Describe() + " has no item " + std::to_string(ref.item));
  // Tested before visibility, so an item that is both disabled and hidden is reported as disabled.
  if (enabled && !item->IsEnabled()) throw ScriptError("DG: " + item->Describe() + " is disabled");
  if (!item->IsShown()) throw ScriptError("DG: " + item->Describe() + " is not shown");
  return *item;
}
}  // namespace

Item& Find(Panel& panel, const ItemRef& ref) { return Locate(panel, ref, true); }

// Passes false because a disabled item can still be asked for its tooltip. The item must be shown
// all the same.
std::string HoverTooltip(Panel& panel, const ItemRef& ref) { return Locate(panel, ref, false).RequestTooltip(); }

void Click(Panel& panel, const ItemRef& ref) {
  Item& item = Find(panel, ref);
  // The first class that fits takes the click. A check item is toggled from its present state,
  // while a radio button is selected, whatever its state.
  if (auto* button = dynamic_cast<Button*>(&item)) button->UserClick();
  else if (auto* check = dynamic_cast<CheckItem*>(&item)) check->UserSetState(!check->IsChecked());
  else if (auto* radio = dynamic_cast<RadioButton*>(&item)) radio->UserSelect();
  else if (auto* text = dynamic_cast<StaticText*>(&item)) text->UserClick();
  else if (auto* control = dynamic_cast<UserControl*>(&item)) control->UserClick();
  else Refuse(item, "click");
  AfterAction(panel);
}

void Check(Panel& panel, const ItemRef& ref, bool checked) {
  Item& item = Find(panel, ref);
  auto* check = dynamic_cast<CheckItem*>(&item);
  if (check == nullptr) Refuse(item, "check");
  // Sets the wanted state, so checking a checked item does not clear it as a Click would.
  check->UserSetState(checked);
  AfterAction(panel);
}

void SetValue(Panel& panel, const ItemRef& ref, double value) {
  Item& item = Find(panel, ref);
  // Edits get the number as it is, while pop-ups, tabs and user controls need a whole one: 2.5 on
  // a pop-up is refused by ToShort before the control sees it.
  if (auto* real = dynamic_cast<RealEdit*>(&item)) real->UserSetValue(value);
  else if (auto* posInt = dynamic_cast<PosIntEdit*>(&item)) posInt->UserSetValue(value);
  else if (auto* integer = dynamic_cast<IntEdit*>(&item)) integer->UserSetValue(value);
  else if (auto* popup = dynamic_cast<PopUp*>(&item)) popup->UserSelectItem(ToShort(item, value));
  else if (auto* control = dynamic_cast<UserControl*>(&item)) control->UserSetValue(ToInt(item, value));
  else if (auto* tab = dynamic_cast<TabControl*>(&item)) tab->UserSelectItem(ToShort(item, value));
  else if (auto* check = dynamic_cast<CheckItem*>(&item)) {
    // Guards the conversion below, which would take any nonzero number as checked.
    if (value != 0.0 && value != 1.0) Refuse(item, "value other than 0 or 1");
    check->UserSetState(value != 0.0);
  } else {
    Refuse(item, "set value");
  }
  AfterAction(panel);
}

void SetText(Panel& panel, const ItemRef& ref, const std::string& text) {
  Item& item = Find(panel, ref);
  auto* edit = dynamic_cast<TextEditBase*>(&item);
  if (edit == nullptr) Refuse(item, "type text");
  edit->UserSetText(text);
  AfterAction(panel);
}

void SelectItem(Panel& panel, const ItemRef& ref, Int32 index) {
  Item& item = Find(panel, ref);
  if (auto* popup = dynamic_cast<PopUp*>(&item)) {
    // The 32-bit index fits a double exactly, so ToShort can check its range without loss.
    popup->UserSelectItem(ToShort(item, index));
  } else if (auto* split = dynamic_cast<SplitButton*>(&item)) {
    const short entry = ToShort(item, index);
    // The entry is checked here, separators included, before the button is touched. Tabs and trees
    // do such a check in their own User methods.
    if (entry < 1 || entry > split->GetItemCount() || split->IsSeparator(entry))
      throw ScriptError("DG: entry " + std::to_string(index) + " is no choice of " + item.Describe());
    split->UserSelectEntry(entry);
  } else if (auto* list = dynamic_cast<ListBox*>(&item)) {
    list->UserSelectItems({ToShort(item, index)});
  } else if (auto* tree = dynamic_cast<TreeView*>(&item)) {
    // For a tree the index is a node id, not a row number; SelectTreeRows takes rows.
    tree->UserSelectItem(index);
  } else if (auto* tab = dynamic_cast<TabControl*>(&item)) {
    tab->UserSelectItem(ToShort(item, index));
  } else if (auto* control = dynamic_cast<UserControl*>(&item)) {
    // A user control receives the index as its value. SelectText relies on this branch for a
    // UC257, which is a user control.
    control->UserSetValue(index);
  } else {
    Refuse(item, "select an entry");
  }
  AfterAction(panel);
}

void SelectText(Panel& panel, const ItemRef& ref, const std::string& text) {
  Item& item = Find(panel, ref);
  // Collected in entry order, so position i here is entry i + 1 of the control, as these controls
  // count from 1.
  std::vector<std::string> texts;
  if (auto* popup = dynamic_cast<PopUp*>(&item)) {
    for (short i = 1; i <= popup->GetItemCount(); ++i) texts.push_back(popup->GetItemText(i));
  } else if (auto* split = dynamic_cast<SplitButton*>(&item)) {
    for (short i = 1; i <= split->GetItemCount(); ++i) texts.push_back(split->GetItemText(i));
  } else if (auto* list = dynamic_cast<UC::UC257*>(&item)) {
    for (Int32 i = 1; i <= list->GetItemCount(); ++i) texts.push_back(list->GetItemText(i));
  } else if (auto* tab = dynamic_cast<TabControl*>(&item)) {
    for (short i = 1; i <= tab->GetItemCount(); ++i) texts.push_back(tab->GetItemText(i));
  } else if (auto* box = dynamic_cast<ListBox*>(&item)) {
    // A list is searched by the text of its first column alone.
    for (short i = 1; i <= box->GetItemCount(); ++i) texts.push_back(box->GetTabItemText(i, 1));
  } else {
    Refuse(item, "choose by text");
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    // The match is exact and the first one wins: among "A", "B", "B" the text "B" selects entry 2.
    if (texts[i] == text) {
      // Hands over to SelectItem, which locates the item again and runs AfterAction, so neither is
      // needed here.
      SelectItem(panel, ref, static_cast<Int32>(i + 1));
      return;
    }
  }
  // The message lists the entries that do exist, which shows a misspelt text at once.
  std::string known;
  for (const std::string& t : texts) known += (known.empty() ? "\"" : ", \"") + t + "\"";
  throw ScriptError("DG: " + item.Describe() + " has no entry \"" + text + "\" (entries: " + known + ")");
}

void SelectRows(Panel& panel, const ItemRef& ref, const std::vector<short>& rows) {
  Item& item = Find(panel, ref);
  auto* list = dynamic_cast<ListBox*>(&item);
  if (list == nullptr) Refuse(item, "select rows");
  list->UserSelectItems(rows);
  AfterAction(panel);
}

void SelectTreeRows(Panel& panel, const ItemRef& ref, const std::vector<Int32>& rows) {
  Item& item = Find(panel, ref);
  auto* tree = dynamic_cast<TreeView*>(&item);
  if (tree == nullptr) Refuse(item, "select tree rows");
  // Rows count from 1 in the order of GetRows, children of collapsed nodes included. With a root A
  // that has a child C and a second root B, row 3 is B.
  const std::vector<TreeView::Row> shown = tree->GetRows();
  std::vector<Int32> nodes;
  for (Int32 row : rows) {
    // The test for less than 1 stands first, so the cast to an unsigned size gets a positive
    // number. A bad row throws before the selection changes.
    if (row < 1 || std::size_t(row) > shown.size())
      throw ScriptError("DG: row " + std::to_string(row) + " is not a row of " + item.Describe());
    nodes.push_back(shown[std::size_t(row - 1)].node);
  }
  tree->UserSelectItems(nodes);
  AfterAction(panel);
}

void ClickListItem(Panel& panel, const ItemRef& ref, short row, short column) {
  Item& item = Find(panel, ref);
  auto* list = dynamic_cast<ListBox*>(&item);
  if (list == nullptr) Refuse(item, "click a row");
  list->UserClick(row, column);
  AfterAction(panel);
}

void DragListRow(Panel& panel, const ItemRef& ref, short from, short to, short column) {
  Item& item = Find(panel, ref);
  auto* list = dynamic_cast<ListBox*>(&item);
  if (list == nullptr) Refuse(item, "drag a row");
  list->UserDragRow(from, to, column);
  AfterAction(panel);
}

void DoubleClick(Panel& panel, const ItemRef& ref, Int32 index) {
  Item& item = Find(panel, ref);
  // The index is a row for a list but a node id for a tree.
  if (auto* list = dynamic_cast<ListBox*>(&item)) list->UserDoubleClick(ToShort(item, index));
  else if (auto* tree = dynamic_cast<TreeView*>(&item)) tree->UserDoubleClick(index);
  else Refuse(item, "double click");
  AfterAction(panel);
}

bool PressHotKey(Panel& panel, UInt16 code, UInt16 modifiers) {
  CheckPanelShown(panel);
  CheckPanelActive(panel);
  // Looked up before the enabled test, so an unknown key and a switched-off one give different
  // messages. FindHotKey returns 0 for a key that is not registered.
  const short keyId = panel.FindHotKey(code, modifiers);
  if (keyId == 0)
    throw ScriptError("DG: hot key " + Key::Describe(code, modifiers) + " is not registered on " + panel.Describe());
  if (!panel.AreHotKeysEnabled())
    throw ScriptError("DG: hot keys are not enabled on " + panel.Describe() + " (pressed " +
                      Key::Describe(code, modifiers) + ")");
  // Kept before AfterAction, which may close the dialog. A key the panel did not handle is
  // reported by the result and is no error.
  const bool handled = panel.SendHotKey(keyId);
  AfterAction(panel);
  return handled;
}

void Idle(Panel& panel) {
  // There is no test for an active palette here, unlike in the other panel actions that go through
  // the keyboard or the close box.
  CheckPanelShown(panel);
  panel.SendIdle();
  AfterAction(panel);
}

void Resize(Panel& panel, short dw, short dh) {
  CheckPanelShown(panel);
  auto* dialog = dynamic_cast<Dialog*>(&panel);
  // The panel itself is cast, not its owner, so a tab page counts as not growable and refuses any
  // nonzero change.
  const GrowType grow = dialog == nullptr ? GrowType::NoGrow : dialog->GetGrowType();
  const bool h = grow == GrowType::HGrow || grow == GrowType::HVGrow;
  const bool v = grow == GrowType::VGrow || grow == GrowType::HVGrow;
  // Each direction needs its own permission: with HGrow, 10 by 0 passes and 10 by 5 throws. A
  // change of 0 by 0 passes for every grow type and is still sent.
  if ((dw != 0 && !h) || (dh != 0 && !v))
    throw ScriptError("DG: " + panel.Describe() + " cannot be resized by " + std::to_string(dw) + ", " +
                      std::to_string(dh));
  // Exactly zero is allowed: a width of 200 accepts -200 and refuses -201.
  if (panel.GetClientWidth() + dw < 0 || panel.GetClientHeight() + dh < 0)
    throw ScriptError("DG: " + panel.Describe() + " cannot shrink below zero size");
  panel.SendResized(dw, dh);
  AfterAction(panel);
}

void RequestClose(Panel& panel, bool accept) {
  CheckPanelShown(panel);
  CheckPanelActive(panel);
  // The panel itself is cast, so a tab page ends in the last branch even when a dialog owns it.
  // The OK button matters for accepting alone; cancelling goes ahead while it is disabled.
  if (auto* modal = dynamic_cast<ModalDialog*>(&panel)) {
    // Enter presses the OK button (item 1); a user cannot press it while it is
    // disabled, so nothing closes the dialog and the step fails naming it by its id,
    // the number an answer gives it.
    if (accept)
      if (auto* ok = dynamic_cast<Button*>(modal->GetItem(1)); ok != nullptr && !ok->IsEnabled()) {
        // Chosen like the id in DialogScript::Matches, so the number in the message is one an
        // answer can be queued for.
        const Int32 id = modal->GetResourceId() != 0 ? modal->GetResourceId() : modal->GetId();
        throw ScriptError("DG: Enter on " + modal->Describe() + " (id " + std::to_string(id) + "): its OK, " +
                          ok->Describe() + ", is disabled; the dialog stays open");
      }
    // The result is posted and then processed at once, because this function does not go through
    // AfterAction.
    modal->PostCloseRequest(accept ? Accept : Cancel);
    modal->ProcessPendingClose();
  } else if (auto* palette = dynamic_cast<Palette*>(&panel)) {
    // A palette is just sent the request, and accept makes no difference to it.
    palette->SendCloseRequest();
  } else {
    throw ScriptError("DG: " + panel.Describe() + " has no close box");
  }
}

}  // namespace User
}  // namespace DG
