// Foldable sections: recording items, placing them under their header, and
// stacking sections in the handler. See RollDown.hpp for the layout invariants.
#include "KlUi/RollDown.hpp"

#include <algorithm>

namespace kl {

namespace {

// The header made when the page gives no rectangle.
const DG::Rect kDefaultHeaderRect(0, 0, 200, 14);
// Font style of header titles (bold in the host's style bits).
constexpr Int32 kHeaderFontStyle = 16;

// Layout sums are done in int and narrowed only here, for DG::Rect; a coordinate beyond the range
// of short is not preserved.
short ToShort(int v) { return static_cast<short>(v); }

// Removes every occurrence and keeps the order of the rest; a child that is not in the list
// changes nothing.
void EraseFrom(std::vector<CAcadRollDownChild*>& list, CAcadRollDownChild* child) {
  list.erase(std::remove(list.begin(), list.end(), child), list.end());
}

}  // namespace

// ---- section ----

CAcadRollDownChild::CAcadRollDownChild(CAcadRollDownHandler* handler) : handler_(handler) {}

CAcadRollDownChild::~CAcadRollDownChild() {
  // The section observes its header, so it detaches while the header still exists.
  if (header_ != nullptr) header_->Detach(*this);
  header_.reset();
  // A section destroyed before its page empties the handler must not leave a
  // dangling entry behind for the next Layout.
  if (handler_ != nullptr) handler_->Forget(this);
}

// Stores the item's position and widens the section's box to enclose it. With relative headers
// both are measured from the panel corner: an item at left 30 in a panel at left 10 is stored as
// 20.
void CAcadRollDownChild::AddItem(DG::Item* item) {
  if (item == nullptr) return;
  DG::Rect r = item->GetRect();
  int refX = 0;
  int refY = 0;
  if (handler_ != nullptr && handler_->IsHeadersRelative()) {
    DG::Rect panel;
    handler_->GetPanelRect(panel);
    refX = panel.left;
    refY = panel.top;
  }
  const int left = r.left - refX;
  const int top = r.top - refY;
  const int right = r.right - refX;
  const int bottom = r.bottom - refY;
  // The first item sets the box outright; merging it with the initial values could stretch the box
  // to a place where no item lies.
  if (items_.empty()) {
    boxLeft_ = left;
    boxRight_ = right;
    boxTop_ = top;
    boxBottom_ = bottom;
  } else {
    boxLeft_ = std::min(boxLeft_, left);
    boxTop_ = std::min(boxTop_, top);
    boxRight_ = std::max(boxRight_, right);
    boxBottom_ = std::max(boxBottom_, bottom);
  }
  // The height at this moment is the reference from which PlaceItems later measures growth.
  items_.push_back({item, left, top, r.GetHeight()});
}

// Run this once, after the last AddItem: it turns stored positions into offsets from the box
// corner in place, and a second run would subtract the corner again. Without a title, handler or
// panel no header is made, but the offsets and height are still computed.
void CAcadRollDownChild::Create(const char* title, const DG::Rect* rect) {
  if (title != nullptr && handler_ != nullptr && handler_->GetPanel() != nullptr) {
    if (header_ != nullptr) header_->Detach(*this);
    header_ = std::make_unique<UC::RollDown>(*handler_->GetPanel(),
                                             rect != nullptr ? *rect : kDefaultHeaderRect);
    header_->Attach(*this);
    header_->SetSizeFlag(1);
    header_->Show();
    header_->SetText(title);
    header_->SetFontStyle(kHeaderFontStyle);
  }
  // Items with tops 40 and 70 in a box starting at 40 become offsets 0 and 30.
  for (ItemPos& pos : items_) {
    pos.left -= boxLeft_;
    pos.top -= boxTop_;
  }
  height_ = boxBottom_ - boxTop_;
}

// Here y is already in the coordinates of the items, since Layout has added the panel top to it;
// only the horizontal position still needs the panel's offset.
void CAcadRollDownChild::PlaceItems(bool expanded, int y) {
  int baseX = 0;
  if (handler_ != nullptr && handler_->IsHeadersRelative()) {
    DG::Rect panel;
    handler_->GetPanelRect(panel);
    baseX = panel.left;
  }
  // Growth adds up in the order the items were added. An item recorded 14 high that is now 34
  // moves each later one down by 20, even one that stood beside it; an item that shrank pulls them
  // up.
  int grow = 0;
  for (const ItemPos& pos : items_) {
    DG::Item* item = pos.item;
    if (!expanded) {
      item->Hide();
      continue;
    }
    const DG::Rect cur = item->GetRect();
    const int w = cur.GetWidth();
    const int h = cur.GetHeight();
    const int left = pos.left + boxLeft_ + baseX;
    const int top = y + grow + pos.top;
    const DG::Rect next(ToShort(left), ToShort(top), ToShort(left + w), ToShort(top + h));
    // Unchanged rectangles and visible items are left alone, which spares the host needless
    // updates.
    if (next != cur) item->SetRect(next);
    if (!item->IsVisible()) item->Show();
    // An item that became taller since it was added pushes the following ones down.
    grow += h - pos.height;
  }
  // The box follows the new place so that Layout can read the section's current height from it.
  // The left edge stays, because the next placement adds it again.
  boxTop_ = y;
  boxBottom_ = y + grow + height_;
}

// Changes the header and tells the handler, but does not call Layout itself as a click on the
// header does.
void CAcadRollDownChild::Expand() {
  if (header_ != nullptr) header_->Expand();
  if (handler_ != nullptr) handler_->OnChildToggle(this);
}

void CAcadRollDownChild::Collapse() {
  if (header_ != nullptr) header_->Collapse();
  if (handler_ != nullptr) handler_->OnChildToggle(this);
}

void CAcadRollDownChild::UserControlChanged(const DG::UserControlChangeEvent& event) {
  // Only this section's own header may toggle it; events from other controls are ignored.
  if (header_ == nullptr || event.GetSource() != header_.get() || handler_ == nullptr) return;
  if (header_->IsExpanded())
    header_->Collapse();
  else
    header_->Expand();
  // The order matters to the handler: OnChildToggle runs while the items still have their old
  // places, OnChildToggled after Layout has moved them.
  handler_->OnChildToggle(this);
  handler_->Layout(this, false);
  handler_->OnChildToggled(this);
}

// ---- handler ----

CAcadRollDownHandler::CAcadRollDownHandler(bool headersRelative) : headersRelative_(headersRelative) {}

// Only the pointers are dropped; the sections themselves are not deleted here.
void CAcadRollDownHandler::RemoveAllChildren() {
  sections_.clear();
  expandedOrder_.clear();
}

void CAcadRollDownHandler::Forget(CAcadRollDownChild* child) {
  EraseFrom(sections_, child);
  EraseFrom(expandedOrder_, child);
}

// Stacks the sections from the top: each header, then its items when expanded, with y carrying the
// next free position. Unless keepSize is set, the panel's height is then fitted to the result.
void CAcadRollDownHandler::Layout(CAcadRollDownChild* changed, bool keepSize) {
  // Moving items or resizing the panel may lead back here, so a nested call returns at once. The
  // scope object clears the flag on every way out, exceptions included.
  if (busy_ != 0) return;
  struct BusyScope {
    int& flag;
    explicit BusyScope(int& f) : flag(f) { flag = 1; }
    ~BusyScope() { flag = 0; }
  } busy(busy_);

  // Moving the section to the end keeps the list ordered by expansion, the latest one last and no
  // section twice.
  if (changed != nullptr && changed->GetHeader() != nullptr && changed->GetHeader()->IsExpanded()) {
    EraseFrom(expandedOrder_, changed);
    expandedOrder_.push_back(changed);
  }

  DG::Rect r;
  GetPanelRect(r);
  int y = topMargin;
  int x = leftMargin;
  int d = 0;
  // Relative headers start at the panel's corner; d keeps the panel top so that it can be taken
  // out of the height again.
  if (headersRelative_) {
    d = r.top;
    y += r.top;
    x += r.left;
  }
  for (size_t i = 0; i < sections_.size(); ++i) {
    CAcadRollDownChild* section = sections_[i];
    if (i > 0) y += gap;
    if (UC::RollDown* header = section->GetHeader()) {
      header->SetRect(DG::Rect(ToShort(x), ToShort(y), ToShort(x + r.GetWidth() - 2 * leftMargin),
                               ToShort(y + headerHeight)));
      y += headerHeight + gap;
    }
    const bool expanded = section->IsExpanded();
    section->PlaceItems(expanded, y);
    // A collapsed section takes no room for its items, although its box keeps its full height.
    if (expanded) y += section->GetBoxBottom() - section->GetBoxTop();
  }
  if (!keepSize) {
    // With the panel top at 100, y ending at 260 and a bottom margin of 4, the wanted height is
    // 260 + 4 - 100 = 164.
    const int wanted = y + bottomMargin - d;
    if (wanted != r.GetHeight()) {
      r.bottom = ToShort(r.top + wanted);
      SetPanelRect(r);
    }
  }
  if (DG::Panel* panel = GetPanel()) {
    for (DG::Item* item : panel->GetItems()) item->Redraw();
  }
}

// Computes the height from the sections' present boxes and resizes the panel without moving any
// item. Each section counts one header height, whether or not it has a header.
void CAcadRollDownHandler::FitPanelHeight() {
  int total = topMargin + bottomMargin;
  for (size_t i = 0; i < sections_.size(); ++i) {
    const CAcadRollDownChild* section = sections_[i];
    if (i > 0) total += gap;
    total += headerHeight;
    if (section->IsExpanded()) total += section->GetBoxBottom() - section->GetBoxTop() + gap;
  }
  DG::Rect r;
  GetPanelRect(r);
  r.bottom = ToShort(r.top + static_cast<short>(total));
  SetPanelRect(r);
}

}  // namespace kl
