// Popup menus: a list of entries (from 1), one of them selected (0 = none).
// A separator entry cannot be chosen by the user.
#pragma once
#include "DG/Item.hpp"

#include <string>
#include <vector>

namespace DG {

class PopUpChangeEvent : public ItemEvent {
 public:
  PopUpChangeEvent(Item& source, short previous) : ItemEvent(source), previous_(previous) {}
  short GetPreviousSelection() const { return previous_; }

 private:
  short previous_;
};

class PopUpObserver : public virtual ItemObserver {
 public:
  virtual void PopUpChanged(const PopUpChangeEvent&) {}
};

class PopUp : public Item {
 public:
  PopUp(Panel& panel, short id) : Item(panel, id, Kind::PopUp) {}
  PopUp(Panel& panel, const Rect& rect) : Item(panel, rect, Kind::PopUp) {}

  void AppendItem(const std::string& text = "") { entries_.push_back({text, false}); }
  void AppendSeparator() { entries_.push_back({"", true}); }
  // Inserts before entry pos (pos past the end appends).
  void InsertItem(short pos, const std::string& text = "");
  void DeleteItem(short pos);
  void DeleteAllItems();
  short GetItemCount() const { return static_cast<short>(entries_.size()); }
  void SetItemText(short pos, const std::string& text);
  std::string GetItemText(short pos) const;
  bool IsSeparator(short pos) const;

  // From code: an entry out of range selects nothing (0).
  void SelectItem(short pos) { selected_ = Valid(pos) ? pos : 0; }
  short GetSelectedItem() const { return selected_; }

  void UserSelectItem(short pos);

 private:
  struct Entry {
    std::string text;
    bool separator;
  };
  bool Valid(short pos) const { return pos >= 1 && pos <= GetItemCount(); }
  std::vector<Entry> entries_;
  short selected_ = 0;
};

}  // namespace DG
