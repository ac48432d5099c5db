// Push buttons, icon buttons and split buttons.
// A split button is a button with a list of entries beside it: a click on the
// button is a ButtonClicked notice, choosing an entry a SplitButtonPopupChanged.
#pragma once
#include "DG/Item.hpp"

#include <string>
#include <vector>

namespace DG {

class Button;
class SplitButton;

class ButtonClickEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

class ButtonItemObserver : public virtual ItemObserver {
 public:
  virtual void ButtonClicked(const ButtonClickEvent&) {}
};

class SplitButtonChangeEvent : public ItemEvent {
 public:
  SplitButtonChangeEvent(Item& source, short entry) : ItemEvent(source), entry_(entry) {}
  // The chosen entry, from 1.
  short GetSelectedItem() const { return entry_; }

 private:
  short entry_;
};

class SplitButtonObserver : public ButtonItemObserver {
 public:
  virtual void SplitButtonPopupChanged(const SplitButtonChangeEvent&) {}
};

class Button : public Item {
 public:
  Button(Panel& panel, short id) : Item(panel, id, Kind::Button) {}
  Button(Panel& panel, const Rect& rect) : Item(panel, rect, Kind::Button) {}

  // The user's click; DG::User checks the item first.
  void UserClick();
  // The title's font style (16 bold, 0 plain).
  void SetFontStyle(Int32 style) { style_ = style; }
  Int32 GetFontStyle() const { return style_; }

 protected:
  Button(Panel& panel, short id, Kind kind) : Item(panel, id, kind) {}
  Button(Panel& panel, const Rect& rect, Kind kind) : Item(panel, rect, kind) {}

 private:
  Int32 style_ = 0;
};

class IconButton : public Button {
 public:
  IconButton(Panel& panel, short id, Int32 icon = 0) : Button(panel, id, Kind::IconButton), icon_(icon) {}
  IconButton(Panel& panel, const Rect& rect, Int32 icon = 0)
      : Button(panel, rect, Kind::IconButton), icon_(icon) {}
  void SetIcon(Int32 icon) { icon_ = icon; }
  Int32 GetIcon() const { return icon_; }

 private:
  Int32 icon_;
};

class SplitButton : public Button {
 public:
  SplitButton(Panel& panel, short id) : Button(panel, id, Kind::SplitButton) {}
  SplitButton(Panel& panel, const Rect& rect) : Button(panel, rect, Kind::SplitButton) {}

  void AppendItem(const std::string& text, Int32 icon = 0) { entries_.push_back({text, icon, false}); }
  void AppendSeparator() { entries_.push_back({"", 0, true}); }
  void DeleteAllItems() { entries_.clear(); }
  short GetItemCount() const { return static_cast<short>(entries_.size()); }
  // Entries count from 1; an out-of-range entry reads as empty.
  std::string GetItemText(short entry) const;
  void SetItemText(short entry, const std::string& text);
  Int32 GetItemIcon(short entry) const;
  void SetItemIcon(short entry, Int32 icon);
  void SetItemFontStyle(short entry, Int32 style);
  Int32 GetItemFontStyle(short entry) const;
  bool IsSeparator(short entry) const;

  // The user chose an entry; DG::User checks the range first.
  void UserSelectEntry(short entry);

 private:
  struct Entry {
    std::string text;
    Int32 icon;
    bool separator;
    Int32 style = 0;
  };
  bool Valid(short entry) const { return entry >= 1 && entry <= GetItemCount(); }
  std::vector<Entry> entries_;
};

}  // namespace DG
