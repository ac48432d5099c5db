// List box rows, columns and selection.
#include "DG/ListBox.hpp"

#include "DG/ScriptError.hpp"

#include <algorithm>

namespace DG {

// Rows and columns are numbered from 1 outside and stored from 0 inside, which explains the many
// subtractions of 1. The plain methods ignore a bad row or column or return an empty value,
// whereas the User methods throw ScriptError and notify observers. selection_ holds row numbers in
// ascending order without duplicates, and inserting or deleting rows renumbers it so that the same
// rows stay selected.
void ListBox::SetTabFieldCount(short count) { columns_.resize(count < 0 ? 0 : static_cast<size_t>(count)); }

void ListBox::SetTabFieldBeginEndPosition(short column, short begin, short end) {
  if (!ValidColumn(column)) return;
  columns_[column - 1].begin = begin;
  // An end before the begin is raised to it, giving a column of width 0 rather than a negative
  // one.
  columns_[column - 1].end = std::max(begin, end);
}

short ListBox::GetTabFieldBeginPosition(short column) const { return ValidColumn(column) ? columns_[column - 1].begin : 0; }

short ListBox::GetTabFieldEndPosition(short column) const { return ValidColumn(column) ? columns_[column - 1].end : 0; }

short ListBox::GetTabFieldWidth(short column) const {
  return static_cast<short>(GetTabFieldEndPosition(column) - GetTabFieldBeginPosition(column));
}

// The begin belongs to a column and the end does not: with columns 0 to 50 and 50 to 120, x = 50
// gives column 2. Where columns overlap the lowest number wins, and 0 means that no column was
// hit.
short ListBox::FindTabField(short x) const {
  for (short c = 1; c <= GetTabFieldCount(); ++c)
    if (x >= columns_[c - 1].begin && x < columns_[c - 1].end) return c;
  return 0;
}

void ListBox::SetHeaderItemText(short column, const std::string& text) {
  if (ValidColumn(column)) columns_[column - 1].header = text;
}

std::string ListBox::GetHeaderItemText(short column) const { return ValidColumn(column) ? columns_[column - 1].header : ""; }

ListBox::~ListBox() {
  // An editor may have been handed to another list since, so only one that still names this list
  // as its host is released.
  for (Column& column : columns_)
    if (column.editor != nullptr && column.editor->GetCellHost() == this) column.editor->SetCellHost(nullptr);
}

void ListBox::SetOnTabItem(short column, Item* editor) {
  if (!ValidColumn(column)) return;
  Item* old = columns_[column - 1].editor;
  if (old == editor) return;
  columns_[column - 1].editor = editor;
  // One item may serve several columns, and it is hidden only when the last of them gives it up.
  // The search must run after the new editor is stored, or the column being changed would count as
  // still using the old one.
  bool oldElsewhere = false;
  for (const Column& c : columns_) oldElsewhere = oldElsewhere || (old != nullptr && c.editor == old);
  if (old != nullptr && !oldElsewhere) {
    old->SetCellHost(nullptr);
    old->Hide();
  }
  if (editor != nullptr) {
    // With this list as its host, the editor counts as shown only while the list is shown too.
    editor->SetCellHost(this);
    editor->Show();
  }
}

Item* ListBox::GetOnTabItem(short column) const { return ValidColumn(column) ? columns_[column - 1].editor : nullptr; }

void ListBox::AppendItem() { rows_.emplace_back(); }

void ListBox::InsertItem(short pos) {
  if (pos < 1) pos = 1;
  // A position past the end appends. No selected row lies behind the new one, so nothing needs
  // renumbering.
  if (pos > GetItemCount()) {
    AppendItem();
    return;
  }
  rows_.insert(rows_.begin() + (pos - 1), Row{});
  // Rows at or behind the new one move down by one: inserting at 2 turns the selection 1, 2, 3
  // into 1, 3, 4.
  for (short& row : selection_)
    if (row >= pos) ++row;
}

void ListBox::DeleteItem(short pos) {
  if (pos == AllItems) {
    rows_.clear();
    selection_.clear();
    return;
  }
  if (!ValidRow(pos)) return;
  rows_.erase(rows_.begin() + (pos - 1));
  // The deleted row must leave the selection before the rest is renumbered. Deleting row 2 from
  // the selection 2, 3 leaves 2; with the order reversed, row 3 would become 2 and be erased as
  // well.
  selection_.erase(std::remove(selection_.begin(), selection_.end(), pos), selection_.end());
  for (short& row : selection_)
    if (row > pos) --row;
}

void ListBox::SetTabItemText(short row, short column, const std::string& text) {
  // Only the lower bound of the column is checked, so a row can hold text for a column that has
  // not been declared yet.
  if (ValidRow(row) && column >= 1) rows_[row - 1].texts[column] = text;
}

std::string ListBox::GetTabItemText(short row, short column) const {
  if (!ValidRow(row)) return "";
  // Uses find because indexing the map would insert an entry, which a const method cannot do.
  auto it = rows_[row - 1].texts.find(column);
  return it == rows_[row - 1].texts.end() ? "" : it->second;
}

void ListBox::SetTabItemIcon(short row, short column, Int32 icon) {
  if (ValidRow(row) && column >= 1) rows_[row - 1].icons[column] = icon;
}

Int32 ListBox::GetTabItemIcon(short row, short column) const {
  if (!ValidRow(row)) return 0;
  auto it = rows_[row - 1].icons.find(column);
  return it == rows_[row - 1].icons.end() ? 0 : it->second;
}

void ListBox::SetItemValue(short row, Int64 value) {
  if (ValidRow(row)) rows_[row - 1].value = value;
}

Int64 ListBox::GetItemValue(short row) const { return ValidRow(row) ? rows_[row - 1].value : 0; }

// Selecting from code notifies nobody. In single-selection mode the former row is dropped first,
// but an invalid row returns before that and leaves the selection alone.
void ListBox::SelectItem(short row) {
  if (!ValidRow(row)) return;
  if (!multi_) selection_.clear();
  if (!IsSelected(row)) {
    selection_.push_back(row);
    // UserSelectItems compares its own sorted list with selection_, so the order has to be kept
    // here.
    std::sort(selection_.begin(), selection_.end());
  }
}

void ListBox::DeselectItem(short row) {
  selection_.erase(std::remove(selection_.begin(), selection_.end(), row), selection_.end());
}

bool ListBox::IsSelected(short row) const {
  return std::find(selection_.begin(), selection_.end(), row) != selection_.end();
}

void ListBox::CheckRow(short row) const {
  if (!ValidRow(row))
    throw ScriptError("DG: row " + std::to_string(row) + " is not one of the " + std::to_string(GetItemCount()) +
                      " rows of " + Describe());
}

// The given rows replace the whole selection, and an empty list clears it. Everything is checked
// before the first change, so a refused call leaves the old selection in place.
void ListBox::UserSelectItems(const std::vector<short>& rows) {
  if (!multi_ && rows.size() > 1)
    throw ScriptError("DG: " + std::to_string(rows.size()) + " rows chosen in single-selection " + Describe());
  for (short row : rows) CheckRow(row);
  std::vector<short> wanted = rows;
  std::sort(wanted.begin(), wanted.end());
  // Rows 3, 1, 3 become 1, 3, so neither order nor repetition makes an unchanged selection look
  // new.
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  if (wanted == selection_) return;
  selection_ = wanted;
  ListBoxSelectionEvent event(*this);
  NotifyEach<ListBoxObserver>([&](ListBoxObserver& o) { o.ListBoxSelectionChanged(event); });
  NotifyItemChanged();
}

void ListBox::UserClick(short row, short column) {
  CheckRow(row);
  // Column 0 is accepted as a click on the row without a particular column.
  if (column != 0 && !ValidColumn(column))
    throw ScriptError("DG: column " + std::to_string(column) + " is not one of the " +
                      std::to_string(GetTabFieldCount()) + " columns of " + Describe());
  // A click selects the row first, as a mouse click on a row does.
  if (selection_ != std::vector<short>{row}) UserSelectItems({row});
  // The reported x is the middle of the column, for example 70 for a column from 40 to 100, and 0
  // when no column is given.
  const short x = column == 0 ? 0
                              : static_cast<short>((columns_[column - 1].begin + columns_[column - 1].end) / 2);
  ListBoxClickEvent event(*this, row, column, x);
  NotifyEach<ListBoxObserver>([&](ListBoxObserver& o) { o.ListBoxClicked(event); });
}

void ListBox::UserDoubleClick(short row) {
  CheckRow(row);
  // The selection change is announced before the double click, and only if this row was not
  // already the sole one selected. No single click is sent.
  if (selection_ != std::vector<short>{row}) UserSelectItems({row});
  ListBoxDoubleClickEvent event(*this, row);
  NotifyEach<ListBoxObserver>([&](ListBoxObserver& o) { o.ListBoxDoubleClicked(event); });
}

// Plays a whole drag: a mouse move, the question whether a drag starts, and the drop. The rows are
// not reordered here; that is up to the observers of the drop event. Returns false when no
// observer starts the drag.
bool ListBox::UserDragRow(short from, short to, short column) {
  CheckRow(from);
  CheckRow(to);
  if (!ValidColumn(column))
    throw ScriptError("DG: column " + std::to_string(column) + " is not one of the " +
                      std::to_string(GetTabFieldCount()) + " columns of " + Describe());
  const short x = GetTabFieldBeginPosition(column);
  ListBoxMouseMoveEvent move(*this, from, column, x);
  NotifyEach<ListBoxObserver>([&](ListBoxObserver& o) { o.ListBoxMouseMoved(move); });
  bool started = false;
  // The call stands left of the || so that each observer is asked even after one has agreed; the
  // other way round, short-circuiting would skip the rest.
  NotifyEach<ListBoxObserver>([&](ListBoxObserver& o) { started = o.ListBoxDragStarting(move) || started; });
  if (!started) return false;
  ListBoxDropEvent drop(*this, from, to);
  NotifyEach<ListBoxObserver>([&](ListBoxObserver& o) { o.ListBoxItemDropped(drop); });
  return true;
}

}  // namespace DG
