// Dialog items and their observers.
// An Item lives on exactly one Panel under an id unique in that panel; it is not
// owned by the panel (items are members of the dialog class or owned by the code
// that created them). Items and observers know each other both ways: whichever is
// destroyed first unlinks itself, so no notice ever reaches a dead object.
//
// Notices are sent only for the user's actions (a click, typed text, a chosen row,
// played by DG::User or the scripted user). Setting a value, a text or a selection
// from code notifies nobody, so an observer that sets values cannot loop on itself.
// A user change of an item's value reaches the item kind's own notice first
// (CheckItemChanged, RealEditChanged, ...) and then ItemObserver::ItemChanged.
#pragma once
#include "DG/Geometry.hpp"

#include <GSRoot/UniString.hpp>

#include <string>
#include <vector>

namespace DG {

class Panel;
class Item;

// Base of every item event: the item the user acted on.
class ItemEvent {
 public:
  explicit ItemEvent(Item& source) : source_(&source) {}
  Item* GetSource() const { return source_; }

 private:
  Item* source_;
};

// Event of a user change of any item's value, text or selection.
class ItemChangeEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

// Event of the pointer resting on an item: its observers are asked for the tool tip.
class ItemHelpEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

// Base of all item observers. The kind-specific observers derive from it
// virtually, so a class observing several kinds holds one ItemObserver.
class ItemObserver {
 public:
  ItemObserver() = default;
  ItemObserver(const ItemObserver&) = delete;
  ItemObserver& operator=(const ItemObserver&) = delete;
  virtual ~ItemObserver();

  // After the kind's own change notice, for every user change of value or text.
  virtual void ItemChanged(const ItemChangeEvent&) {}
  // The pointer rests on the item: the text holds the item's own tool tip, which an
  // observer may replace; observers are asked in the order they attached.
  virtual void ItemToolTipRequested(const ItemHelpEvent&, GS::UniString* /*toolTipText*/) {}

 private:
  friend class Item;
  std::vector<Item*> attached_;
};

class Item {
 public:
  enum class Kind {
    Button, IconButton, SplitButton, CheckBox, IconPushCheck, RadioButton, PopUp,
    TextEdit, RichEdit, RealEdit, LengthEdit, AngleEdit, PosIntEdit, IntEdit,
    StaticText, Separator, GroupBox, ListBox, TreeView, TabControl, UserControl
  };

  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;
  virtual ~Item();

  short GetId() const { return id_; }
  Panel* GetPanel() const { return panel_; }
  Kind GetKind() const { return kind_; }
  static const char* KindName(Kind kind);
  // "button 3 of dialog "Title"": names the item in messages.
  std::string Describe() const;

  void Attach(ItemObserver& observer);
  void Detach(ItemObserver& observer);
  bool IsAttached(const ItemObserver& observer) const;

  void Enable() { enabled_ = true; }
  void Disable() { enabled_ = false; }
  void SetStatus(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }
  void Show() { visible_ = true; }
  void Hide() { visible_ = false; }
  void SetVisibility(bool visible) { visible_ = visible; }
  bool IsVisible() const { return visible_; }
  // Visible and on a panel that is shown (an open dialog, the selected tab page); an
  // editor placed in a list's cell only while that list is shown too.
  bool IsShown() const;
  // The list whose cell holds this item as its editor, or null (ListBox::SetOnTabItem).
  Item* GetCellHost() const { return cellHost_; }
  void SetCellHost(Item* list) { cellHost_ = list; }

  Rect GetRect() const { return rect_; }
  void SetRect(const Rect& rect) { rect_ = rect; }
  short GetWidth() const { return rect_.GetWidth(); }
  short GetHeight() const { return rect_.GetHeight(); }
  void SetWidth(short width) { rect_.right = static_cast<short>(rect_.left + width); }
  void SetHeight(short height) { rect_.bottom = static_cast<short>(rect_.top + height); }
  void SetSize(short width, short height) { SetWidth(width); SetHeight(height); }
  void SetPosition(short left, short top);
  void Move(short dx, short dy);
  void Resize(short dw, short dh);
  void MoveAndResize(short dx, short dy, short dw, short dh) { Move(dx, dy); Resize(dw, dh); }

  // Texts are UTF-8; a GS::UniString is converted.
  void SetText(const std::string& text) { text_ = AcceptText(text); }
  void SetText(const char* text) { SetText(std::string(text == nullptr ? "" : text)); }
  void SetText(const GS::UniString& text) { SetText(text.ToUtf8()); }
  std::string GetText() const { return text_; }
  void SetTooltip(const std::string& text) { tooltip_ = text; }
  void SetTooltip(const GS::UniString& text) { tooltip_ = text.ToUtf8(); }
  std::string GetTooltip() const { return tooltip_; }
  // The tool tip shown when the pointer rests on the item: its own, as the
  // observers leave it (ItemToolTipRequested).
  std::string RequestTooltip();

  // The keyboard focus of the item's panel. User edits deliver their change at
  // once, so taking the focus away has nothing to flush.
  void SetFocus();
  bool HasFocus() const;

  // Drawing is not simulated; these exist so that callers can bracket updates.
  void Redraw() {}
  void Invalidate() {}

  // Called by the dialog library when its panel goes away before the item.
  void DetachFromPanel() { panel_ = nullptr; }

 protected:
  // An item with this id on the panel; its rectangle and text come from the
  // panel's dialog resource when that describes the id.
  Item(Panel& panel, short id, Kind kind);
  // An item created at run time in the rectangle, under the panel's next free id.
  Item(Panel& panel, const Rect& rect, Kind kind);

  // The text an item keeps when given this one (an edit cuts it to its length).
  virtual std::string AcceptText(const std::string& text) const { return text; }
  // Appends to the text in place, for items whose AcceptText keeps any text whole
  // (a rich edit): a long text grows without being copied for every piece.
  void AppendAcceptedText(const std::string& tail) { text_ += tail; }
  std::size_t TextSize() const { return text_.size(); }

  // Calls fn(observer) for every attached observer of type Obs, in attach order.
  // Observers detached by an earlier call are skipped.
  template <class Obs, class Fn>
  void NotifyEach(Fn&& fn) {
    const std::vector<ItemObserver*> copy = observers_;
    for (ItemObserver* observer : copy) {
      if (!IsAttached(*observer)) continue;
      if (auto* typed = dynamic_cast<Obs*>(observer)) fn(*typed);
    }
  }
  // The generic ItemChanged notice to every observer.
  void NotifyItemChanged();

 private:
  friend class ItemObserver;
  Panel* panel_;
  short id_;
  Kind kind_;
  bool enabled_ = true;
  bool visible_ = true;
  Rect rect_;
  std::string text_;
  std::string tooltip_;
  std::vector<ItemObserver*> observers_;
  Item* cellHost_ = nullptr;
};

}  // namespace DG
