// Two-state items: check boxes, icon push checks and radio buttons.
// A click flips a check item. Radio buttons of one group on one panel are
// exclusive: the user's click selects one and clears the others; only the newly
// selected button notifies, and a click on the selected button changes nothing.
#pragma once
#include "DG/Item.hpp"

namespace DG {

class CheckItemChangeEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

class CheckItemObserver : public virtual ItemObserver {
 public:
  virtual void CheckItemChanged(const CheckItemChangeEvent&) {}
};

class CheckItem : public Item {
 public:
  void Check() { checked_ = true; }
  void Uncheck() { checked_ = false; }
  void SetState(bool checked) { checked_ = checked; }
  bool IsChecked() const { return checked_; }

  // The user set the state; a state equal to the current one notifies nobody.
  void UserSetState(bool checked);
  // The title's font style (16 bold, 0 plain).
  void SetFontStyle(Int32 style) { style_ = style; }
  Int32 GetFontStyle() const { return style_; }

 protected:
  CheckItem(Panel& panel, short id, Kind kind) : Item(panel, id, kind) {}
  CheckItem(Panel& panel, const Rect& rect, Kind kind) : Item(panel, rect, kind) {}

 private:
  bool checked_ = false;
  Int32 style_ = 0;
};

class CheckBox : public CheckItem {
 public:
  CheckBox(Panel& panel, short id) : CheckItem(panel, id, Kind::CheckBox) {}
  CheckBox(Panel& panel, const Rect& rect) : CheckItem(panel, rect, Kind::CheckBox) {}
};

class IconPushCheck : public CheckItem {
 public:
  IconPushCheck(Panel& panel, short id, Int32 icon = 0) : CheckItem(panel, id, Kind::IconPushCheck), icon_(icon) {}
  IconPushCheck(Panel& panel, const Rect& rect, Int32 icon = 0)
      : CheckItem(panel, rect, Kind::IconPushCheck), icon_(icon) {}
  void SetIcon(Int32 icon) { icon_ = icon; }
  Int32 GetIcon() const { return icon_; }

 private:
  Int32 icon_;
};

class RadioItemChangeEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

class RadioItemObserver : public virtual ItemObserver {
 public:
  virtual void RadioItemChanged(const RadioItemChangeEvent&) {}
};

class RadioButton : public Item {
 public:
  RadioButton(Panel& panel, short id, short group = 1) : Item(panel, id, Kind::RadioButton), group_(group) {}
  RadioButton(Panel& panel, const Rect& rect, short group = 1)
      : Item(panel, rect, Kind::RadioButton), group_(group) {}

  short GetGroup() const { return group_; }
  void SetGroup(short group) { group_ = group; }
  // Selecting clears the other buttons of the group on the panel.
  void Select();
  bool IsSelected() const { return selected_; }

  void UserSelect();

 private:
  short group_;
  bool selected_ = false;
};

}  // namespace DG
