// List boxes: rows (from 1) of texts in columns (tab fields, from 1), each column
// with a begin and end position in pixels; a row value per row; a selection of
// rows (one at most in a single-selection list). An item placed "on a tab" is an
// editor shown in that column of the selected row.
// Invariant: the selection holds only existing rows, in ascending order; inserting
// and deleting rows moves it with the rows.
#pragma once
#include "DG/Item.hpp"

#include <map>
#include <string>
#include <vector>

namespace DG {

class ListBoxSelectionEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

class ListBoxClickEvent : public ItemEvent {
 public:
  ListBoxClickEvent(Item& source, short row, short column, short x)
      : ItemEvent(source), row_(row), column_(column), x_(x) {}
  short GetListItem() const { return row_; }
  // The clicked column (0 when the click was outside every column).
  short GetTabIndex() const { return column_; }
  // Horizontal position of the click in the list, in pixels.
  short GetXPos() const { return x_; }

 private:
  short row_;
  short column_;
  short x_;
};

class ListBoxDoubleClickEvent : public ItemEvent {
 public:
  ListBoxDoubleClickEvent(Item& source, short row) : ItemEvent(source), row_(row) {}
  short GetListItem() const { return row_; }

 private:
  short row_;
};

// The mouse over a row and column of a list, and a drag starting there.
class ListBoxMouseMoveEvent : public ItemEvent {
 public:
  ListBoxMouseMoveEvent(Item& source, short row, short column, short x)
      : ItemEvent(source), row_(row), column_(column), x_(x) {}
  short GetListItem() const { return row_; }
  short GetTabIndex() const { return column_; }
  short GetXPos() const { return x_; }

 private:
  short row_;
  short column_;
  short x_;
};

// A dragged row dropped on another: source and target rows.
class ListBoxDropEvent : public ItemEvent {
 public:
  ListBoxDropEvent(Item& source, short from, short to) : ItemEvent(source), from_(from), to_(to) {}
  short GetSourceItem() const { return from_; }
  short GetTargetItem() const { return to_; }

 private:
  short from_;
  short to_;
};

class ListBoxObserver : public virtual ItemObserver {
 public:
  virtual void ListBoxSelectionChanged(const ListBoxSelectionEvent&) {}
  virtual void ListBoxClicked(const ListBoxClickEvent&) {}
  virtual void ListBoxDoubleClicked(const ListBoxDoubleClickEvent&) {}
  virtual void ListBoxMouseMoved(const ListBoxMouseMoveEvent&) {}
  // Whether a drag may start at the event's row and column; a list nobody lets drag
  // refuses it.
  virtual bool ListBoxDragStarting(const ListBoxMouseMoveEvent&) { return false; }
  virtual void ListBoxItemDropped(const ListBoxDropEvent&) {}
};

class ListBox : public Item {
 public:
  enum SelectionType { SingleSelection, MultiSelection };
  static constexpr short AllItems = 0;

  ListBox(Panel& panel, short id, SelectionType selection = SingleSelection)
      : Item(panel, id, Kind::ListBox), multi_(selection == MultiSelection) {}
  ListBox(Panel& panel, const Rect& rect, SelectionType selection = SingleSelection)
      : Item(panel, rect, Kind::ListBox), multi_(selection == MultiSelection) {}
  ~ListBox() override;

  bool IsMultiSelection() const { return multi_; }

  // Columns.
  void SetTabFieldCount(short count);
  short GetTabFieldCount() const { return static_cast<short>(columns_.size()); }
  void SetTabFieldBeginEndPosition(short column, short begin, short end);
  short GetTabFieldBeginPosition(short column) const;
  short GetTabFieldEndPosition(short column) const;
  short GetTabFieldWidth(short column) const;
  // The column whose span holds x, or 0.
  short FindTabField(short x) const;
  void SetHeaderItemText(short column, const std::string& text);
  std::string GetHeaderItemText(short column) const;
  // The editor shown in a column of the selected row: placed, it is shown (while the
  // list shows) so the user can act on it; removed or replaced, it is hidden.
  void SetOnTabItem(short column, Item* editor);
  void RemoveOnTabItem(short column) { SetOnTabItem(column, nullptr); }
  Item* GetOnTabItem(short column) const;

  // Rows.
  void AppendItem();
  // Inserts an empty row before pos (pos past the end appends).
  void InsertItem(short pos);
  // AllItems deletes every row.
  void DeleteItem(short pos);
  void DeleteAllItems() { DeleteItem(AllItems); }
  short GetItemCount() const { return static_cast<short>(rows_.size()); }
  void SetTabItemText(short row, short column, const std::string& text);
  std::string GetTabItemText(short row, short column) const;
  // An icon resource number shown in the cell (0 = none).
  void SetTabItemIcon(short row, short column, Int32 icon);
  Int32 GetTabItemIcon(short row, short column) const;
  void SetItemValue(short row, Int64 value);
  Int64 GetItemValue(short row) const;
  void SetItemHeight(short height) { rowHeight_ = height; }
  short GetItemHeight() const { return rowHeight_; }

  // Selection from code (no notice). In a single-selection list SelectItem
  // replaces the selection.
  void SelectItem(short row);
  void DeselectItem(short row);
  void DeselectAll() { selection_.clear(); }
  // The first selected row, or 0.
  short GetSelectedItem() const { return selection_.empty() ? 0 : selection_.front(); }
  std::vector<short> GetSelectedItems() const { return selection_; }
  short GetSelectedCount() const { return static_cast<short>(selection_.size()); }
  bool IsSelected(short row) const;

  // The user's actions; rows are checked against the list.
  void UserSelectItems(const std::vector<short>& rows);
  void UserClick(short row, short column);
  void UserDoubleClick(short row);
  // A drag of row from, grabbed in column, dropped on row to: the mouse move over the
  // grabbed cell, the drag start the observers may refuse, then the drop (both rows
  // must exist). True when the drag started.
  bool UserDragRow(short from, short to, short column);

 private:
  struct Column {
    short begin = 0;
    short end = 0;
    std::string header;
    Item* editor = nullptr;
  };
  struct Row {
    std::map<short, std::string> texts;
    std::map<short, Int32> icons;
    Int64 value = 0;
  };
  bool ValidRow(short row) const { return row >= 1 && row <= GetItemCount(); }
  bool ValidColumn(short column) const { return column >= 1 && column <= GetTabFieldCount(); }
  void CheckRow(short row) const;

  bool multi_;
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  std::vector<short> selection_;
  short rowHeight_ = 16;
};

class SingleSelListBox : public ListBox {
 public:
  SingleSelListBox(Panel& panel, short id) : ListBox(panel, id, SingleSelection) {}
  SingleSelListBox(Panel& panel, const Rect& rect) : ListBox(panel, rect, SingleSelection) {}
};

class MultiSelListBox : public ListBox {
 public:
  MultiSelListBox(Panel& panel, short id) : ListBox(panel, id, MultiSelection) {}
  MultiSelListBox(Panel& panel, const Rect& rect) : ListBox(panel, rect, MultiSelection) {}
};

}  // namespace DG
