// Item identity, state and the two-way item/observer links.
#include "DG/Item.hpp"

#include "DG/DialogResource.hpp"
#include "DG/Panel.hpp"

#include <algorithm>

namespace DG {

// Items and observers keep plain pointers to each other, and Attach and Detach change both lists
// together, so whichever side is destroyed first can take itself out of the other. An item also
// registers with its panel on construction, which settles its id and, for items made by id, may
// supply a rectangle and text from the dialog resource. The panel can go away before the item, so
// the methods that use panel_ test it for null.
ItemObserver::~ItemObserver() {
  // Detach erases from attached_, which would upset a loop running over that list itself, so the
  // loop walks a copy.
  const std::vector<Item*> items = attached_;
  for (Item* item : items) item->Detach(*this);
}

Item::Item(Panel& panel, short id, Kind kind) : panel_(&panel), id_(0), kind_(kind) {
  // AddItem returns the id really used, which differs from the argument when that is 0. The
  // resource lookup below therefore has to use id_. An id missing from the resource leaves the
  // rectangle and text at their defaults.
  id_ = panel.AddItem(*this, id);
  if (const DialogResource* res = panel.GetResource()) {
    auto it = res->items.find(id_);
    if (it != res->items.end()) {
      rect_ = it->second.rect;
      text_ = it->second.text;
    }
  }
}

Item::Item(Panel& panel, const Rect& rect, Kind kind) : panel_(&panel), id_(0), kind_(kind), rect_(rect) {
  // Passing 0 makes the panel choose the next id. The resource is not consulted here, so the given
  // rectangle stands.
  id_ = panel.AddItem(*this, 0);
}

Item::~Item() {
  // Detach shortens observers_, hence the copy.
  const std::vector<ItemObserver*> observers = observers_;
  for (ItemObserver* observer : observers) Detach(*observer);
  if (panel_ != nullptr) panel_->RemoveItem(*this);
}

const char* Item::KindName(Kind kind) {
  switch (kind) {
    case Kind::Button: return "button";
    case Kind::IconButton: return "icon button";
    case Kind::SplitButton: return "split button";
    case Kind::CheckBox: return "check box";
    case Kind::IconPushCheck: return "icon push check";
    case Kind::RadioButton: return "radio button";
    case Kind::PopUp: return "popup";
    case Kind::TextEdit: return "text edit";
    case Kind::RichEdit: return "rich edit";
    case Kind::RealEdit: return "real edit";
    case Kind::LengthEdit: return "length edit";
    case Kind::AngleEdit: return "angle edit";
    case Kind::PosIntEdit: return "positive integer edit";
    case Kind::IntEdit: return "integer edit";
    case Kind::StaticText: return "static text";
    case Kind::Separator: return "separator";
    case Kind::GroupBox: return "group box";
    case Kind::ListBox: return "list box";
    case Kind::TreeView: return "tree view";
    case Kind::TabControl: return "tab control";
    case Kind::UserControl: return "user control";
  }
  // Reached only by a value that matches none of the cases above.
  return "item";
}

std::string Item::Describe() const {
  std::string text = std::string(KindName(kind_)) + " " + std::to_string(id_);
  if (panel_ != nullptr) text += " of " + panel_->Describe();
  return text;
}

void Item::Attach(ItemObserver& observer) {
  // Attaching twice keeps a single link, so an observer is not listed, and hence not called,
  // twice.
  if (IsAttached(observer)) return;
  observers_.push_back(&observer);
  observer.attached_.push_back(this);
}

void Item::Detach(ItemObserver& observer) {
  // Erasing something absent changes nothing, so detaching an observer that is not attached has no
  // effect.
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
  observer.attached_.erase(std::remove(observer.attached_.begin(), observer.attached_.end(), this),
                           observer.attached_.end());
}

bool Item::IsAttached(const ItemObserver& observer) const {
  return std::find(observers_.begin(), observers_.end(), &observer) != observers_.end();
}

void Item::SetFocus() {
  // The panel holds one focus pointer, so taking the focus also removes it from the item that had
  // it. No observer is told.
  if (panel_ != nullptr) panel_->focus_ = this;
}

bool Item::HasFocus() const { return panel_ != nullptr && panel_->focus_ == this; }

bool Item::IsShown() const {
  // An editor placed in a list cell also depends on its host list being shown, which in turn asks
  // the host's own panel.
  return visible_ && panel_ != nullptr && panel_->IsShown() && (cellHost_ == nullptr || cellHost_->IsShown());
}

void Item::SetPosition(short left, short top) {
  // Turning the target into an offset keeps the size: an item spanning 10 to 60 and set to left 30
  // moves by 20 and spans 30 to 80.
  Move(static_cast<short>(left - rect_.left), static_cast<short>(top - rect_.top));
}

void Item::Move(short dx, short dy) {
  rect_.left = static_cast<short>(rect_.left + dx);
  rect_.right = static_cast<short>(rect_.right + dx);
  rect_.top = static_cast<short>(rect_.top + dy);
  rect_.bottom = static_cast<short>(rect_.bottom + dy);
}

void Item::Resize(short dw, short dh) {
  rect_.right = static_cast<short>(rect_.right + dw);
  rect_.bottom = static_cast<short>(rect_.bottom + dh);
}

std::string Item::RequestTooltip() {
  GS::UniString text(tooltip_.c_str(), CC_UTF8);
  ItemHelpEvent event(*this);
  // The observers share one text that starts as the stored tooltip, so a later one sees what an
  // earlier one wrote. tooltip_ itself stays unchanged.
  NotifyEach<ItemObserver>([&](ItemObserver& o) { o.ItemToolTipRequested(event, &text); });
  return text.ToUtf8();
}

void Item::NotifyItemChanged() {
  ItemChangeEvent event(*this);
  NotifyEach<ItemObserver>([&](ItemObserver& o) { o.ItemChanged(event); });
}

}  // namespace DG
