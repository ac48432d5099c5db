// Panel state, items by id, observers and hot keys.
#include "DG/Panel.hpp"

#include "DG/DialogResource.hpp"
#include "DG/Item.hpp"

#include <algorithm>
#include <stdexcept>

namespace DG {
namespace {

// Panels are entered in a process-wide map under a running number, so that code holding just an id
// can find them. A panel does not own its items or observers: items are listed by id, and
// observers are linked in both directions so that either side may go first. The Send methods build
// an event and pass it to the observers attached at that moment. Numbers start at 1 and are not
// handed out again, so the id of a destroyed panel finds nothing.
Int32 NextPanelId() {
  static Int32 next = 0;
  return ++next;
}

// Never destroyed: panels held by other libraries' statics (a log window waiting in
// the garbage collector) may be destroyed after this library's statics at exit.
std::map<Int32, Panel*>& LivePanels() {
  static auto* panels = new std::map<Int32, Panel*>;
  return *panels;
}

}  // namespace

PanelObserver::~PanelObserver() {
  // Detach erases from attached_, so the loop needs its own copy.
  const std::vector<Panel*> panels = attached_;
  for (Panel* panel : panels) panel->Detach(*this);
}

Panel::Panel(const std::string& title, short width, short height)
    : id_(NextPanelId()), title_(title), width_(width), height_(height) {
  LivePanels()[id_] = this;
}

Panel::Panel(Int32 resourceId) : id_(NextPanelId()), resourceId_(resourceId) {
  const DialogResource* res = FindDialogResource(resourceId);
  // The check comes before the panel enters the map, because no destructor would remove the entry
  // after a throw from here.
  if (res == nullptr)
    throw std::invalid_argument("DG: no dialog resource " + std::to_string(resourceId));
  title_ = res->title;
  width_ = res->width;
  height_ = res->height;
  LivePanels()[id_] = this;
}

Point Panel::GetClientPosition() const {
  if (positioned_) return position_;
  constexpr short kScreenWidth = 1920, kScreenHeight = 1080;
  // A panel that was never positioned is reported as centred on an assumed screen: 400 by 300
  // gives left 760 and top 390.
  return Point{static_cast<short>((kScreenWidth - width_) / 2), static_cast<short>((kScreenHeight - height_) / 2)};
}

Panel* Panel::FindById(Int32 id) {
  auto it = LivePanels().find(id);
  return it == LivePanels().end() ? nullptr : it->second;
}

Panel::~Panel() {
  LivePanels().erase(id_);
  const std::vector<PanelObserver*> observers = observers_;
  for (PanelObserver* observer : observers) Detach(*observer);
  // Items may outlive their panel, so each is told to let go of it before the panel disappears.
  for (auto& entry : items_) entry.second->DetachFromPanel();
}

std::string Panel::Describe() const { return "panel \"" + title_ + "\""; }

const DialogResource* Panel::GetResource() const {
  // Looked up by number on each call instead of keeping a pointer, since the resources can be
  // cleared while the panel lives.
  return resourceId_ == 0 ? nullptr : FindDialogResource(resourceId_);
}

Item* Panel::GetItem(short id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

std::vector<Item*> Panel::GetItems() const {
  std::vector<Item*> items;
  for (auto& entry : items_) items.push_back(entry.second);
  return items;
}

short Panel::AddItem(Item& item, short id) {
  // Id 0 asks for one more than the highest id in use: with items 1, 2 and 7 the next is 8, and
  // gaps are not filled.
  if (id == 0) id = items_.empty() ? 1 : static_cast<short>(items_.rbegin()->first + 1);
  // Also catches automatic numbering that runs past 32767, where the narrowed sum turns negative.
  if (id <= 0) throw std::invalid_argument("DG: item id " + std::to_string(id) + " on " + Describe());
  if (items_.count(id) != 0)
    throw std::logic_error("DG: item " + std::to_string(id) + " created twice on " + Describe());
  items_[id] = &item;
  return id;
}

void Panel::RemoveItem(Item& item) {
  auto it = items_.find(item.GetId());
  // The pointer is compared as well as the id, so an item cannot remove another one registered
  // under the same number.
  if (it != items_.end() && it->second == &item) items_.erase(it);
  // Without this the panel would keep a focus pointer to an item that is being destroyed.
  if (focus_ == &item) focus_ = nullptr;
}

void Panel::Attach(PanelObserver& observer) {
  if (IsAttached(observer)) return;
  observers_.push_back(&observer);
  observer.attached_.push_back(this);
}

void Panel::Detach(PanelObserver& observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
  observer.attached_.erase(std::remove(observer.attached_.begin(), observer.attached_.end(), this),
                           observer.attached_.end());
}

bool Panel::IsAttached(const PanelObserver& observer) const {
  return std::find(observers_.begin(), observers_.end(), &observer) != observers_.end();
}

short Panel::RegisterHotKey(UInt16 code, UInt16 mod1, UInt16 mod2, UInt16 mod3) {
  // Code 0 registers nothing, and the returned 0 stands for no hot key, as in FindHotKey.
  if (code == 0) return 0;
  const short keyId = nextHotKeyId_++;
  // The modifiers are merged into one mask, so their order and any repetition do not matter.
  hotKeys_[keyId] = HotKey{code, static_cast<UInt16>(mod1 | mod2 | mod3)};
  return keyId;
}

void Panel::UnregisterHotKey(short keyId) { hotKeys_.erase(keyId); }

short Panel::FindHotKey(UInt16 code, UInt16 modifiers) const {
  // The modifiers must match exactly: a key registered with Command alone is not found when Shift
  // is held too.
  for (auto& entry : hotKeys_)
    if (entry.second.code == code && entry.second.modifiers == modifiers) return entry.first;
  return 0;
}

template <class Fn>
void Panel::NotifyEach(Fn&& fn) {
  // Handlers may attach or detach observers. The copy keeps the loop valid, and the test skips
  // those detached by an earlier handler; ones attached meanwhile wait for the next event.
  const std::vector<PanelObserver*> copy = observers_;
  for (PanelObserver* observer : copy)
    if (IsAttached(*observer)) fn(*observer);
}

void Panel::SendOpened() {
  PanelOpenEvent event(*this);
  NotifyEach([&](PanelObserver& o) { o.PanelOpened(event); });
}

void Panel::SendClosed(bool accepted) {
  PanelCloseEvent event(*this, accepted);
  NotifyEach([&](PanelObserver& o) { o.PanelClosed(event); });
}

bool Panel::SendCloseRequested(bool accept) {
  PanelCloseRequestEvent event(*this, accept);
  // Closing is allowed unless an observer objects. They share this one flag, so a later observer
  // can overrule an earlier one.
  bool accepted = true;
  NotifyEach([&](PanelObserver& o) { o.PanelCloseRequested(event, &accepted); });
  return accepted;
}

void Panel::SendIdle() {
  PanelIdleEvent event(*this);
  NotifyEach([&](PanelObserver& o) { o.PanelIdle(event); });
}

void Panel::SendResized(short dw, short dh) {
  // The new size is stored first, so handlers that read the panel's size see the result of the
  // change.
  width_ = static_cast<short>(width_ + dw);
  height_ = static_cast<short>(height_ + dh);
  PanelResizeEvent event(*this, dw, dh);
  NotifyEach([&](PanelObserver& o) { o.PanelResized(event); });
}

bool Panel::SendHotKey(short keyId) {
  auto it = hotKeys_.find(keyId);
  if (it == hotKeys_.end()) return false;
  PanelHotKeyEvent event(*this, keyId, it->second.code, it->second.modifiers);
  bool handled = false;
  // Has its own loop instead of NotifyEach because the first observer that handles the key ends
  // the round.
  const std::vector<PanelObserver*> copy = observers_;
  for (PanelObserver* observer : copy) {
    if (!IsAttached(*observer)) continue;
    observer->PanelHotkeyPressed(event, handled);
    if (handled) break;
  }
  return handled;
}

}  // namespace DG
