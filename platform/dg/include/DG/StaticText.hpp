// Static texts, separators and group boxes. A static text may be clicked.
#pragma once
#include "DG/Item.hpp"

namespace DG {

// Passive dialog items, each created from an item id or a rectangle and told apart by the Kind
// passed to Item. A static text fixes its alignment at construction, while its font style may
// change later. A click is the one user action declared here, and it has its own event type and
// observer hook.
class StaticTextClickEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

// Virtual inheritance lets one class observe several kinds of item and still hold a single
// ItemObserver base. The empty body means an observer overrides just the notices it wants.
class StaticTextObserver : public virtual ItemObserver {
 public:
  virtual void StaticTextClicked(const StaticTextClickEvent&) {}
};

// Drawn by the caller; not simulated beyond its observers.
class UserItemObserver : public virtual ItemObserver {};

class StaticText : public Item {
 public:
  enum class Align { Left, Center, Right };
  StaticText(Panel& panel, short id, Align align = Align::Left) : Item(panel, id, Kind::StaticText), align_(align) {}
  StaticText(Panel& panel, const Rect& rect, Align align = Align::Left)
      : Item(panel, rect, Kind::StaticText), align_(align) {}
  Align GetAlign() const { return align_; }
  void SetFontStyle(Int32 style) { style_ = style; }
  Int32 GetFontStyle() const { return style_; }

  void UserClick();

 private:
  Align align_;
  // Kept and returned as given, with no range check.
  Int32 style_ = 0;
};

// Adds no state: code holding a StaticText can tell the alignment from GetAlign.
class LeftText : public StaticText {
 public:
  LeftText(Panel& panel, short id) : StaticText(panel, id, Align::Left) {}
  LeftText(Panel& panel, const Rect& rect) : StaticText(panel, rect, Align::Left) {}
};

class CenterText : public StaticText {
 public:
  CenterText(Panel& panel, short id) : StaticText(panel, id, Align::Center) {}
  CenterText(Panel& panel, const Rect& rect) : StaticText(panel, rect, Align::Center) {}
};

class RightText : public StaticText {
 public:
  RightText(Panel& panel, short id) : StaticText(panel, id, Align::Right) {}
  RightText(Panel& panel, const Rect& rect) : StaticText(panel, rect, Align::Right) {}
};

class Separator : public Item {
 public:
  Separator(Panel& panel, short id) : Item(panel, id, Kind::Separator) {}
  Separator(Panel& panel, const Rect& rect) : Item(panel, rect, Kind::Separator) {}
};

class GroupBox : public Item {
 public:
  GroupBox(Panel& panel, short id) : Item(panel, id, Kind::GroupBox) {}
  GroupBox(Panel& panel, const Rect& rect) : Item(panel, rect, Kind::GroupBox) {}
};

}  // namespace DG
