// Foldable sections of long palette pages.
//
// A CAcadRollDownHandler stacks its sections from top to bottom: each section
// is an optional header (UC::RollDown) followed, when expanded, by its items.
// Invariants kept by Layout:
//  - sections follow each other in display order, separated by the gap;
//  - a header is followed by the gap and then the section's items (when the
//    section is expanded); a collapsed section's items are hidden;
//  - a section without header is always expanded and adds no header height;
//  - Layout never re-enters itself (a resize triggered by SetPanelRect while
//    laying out returns at once).
// The handler lists sections but does not own them; a section owns its header,
// leaves the handler's lists when destroyed, and must not outlive its handler.
#pragma once
#include <DG/Geometry.hpp>
#include <DG/Item.hpp>
#include <DG/Panel.hpp>
#include <DG/UserControl.hpp>
#include <UC/UC.hpp>

#include <memory>
#include <vector>

namespace kl {

class CAcadRollDownHandler;

class CAcadRollDownChild : public DG::UserControlObserver {
 public:
  struct ItemPos {
    DG::Item* item;
    int left;    // relative to the reference point until Create, then to the box
    int top;
    int height;  // height when the item was added
  };

  explicit CAcadRollDownChild(CAcadRollDownHandler* handler);
  ~CAcadRollDownChild() override;
  CAcadRollDownChild(const CAcadRollDownChild&) = delete;
  CAcadRollDownChild& operator=(const CAcadRollDownChild&) = delete;

  // Records the item at its current position and widens the box around it.
  void AddItem(DG::Item* item);
  // With a title: makes the header on the handler's panel (in rect, or a
  // default 200 x 14 header at the origin). Always: item positions become
  // relative to the box's top-left corner.
  void Create(const char* title, const DG::Rect* rect);
  // Expanded: places the items below y, keeping each one's current size;
  // collapsed: hides them. Updates the box to the placed extent.
  void PlaceItems(bool expanded, int y);
  // Set the header state (when there is one) and tell the handler; they do
  // not lay out.
  void Expand();
  void Collapse();

  // A click on this section's header folds or unfolds it and lays out again.
  void UserControlChanged(const DG::UserControlChangeEvent& event) override;

  UC::RollDown* GetHeader() const { return header_.get(); }
  // True without header.
  bool IsExpanded() const { return header_ == nullptr || header_->IsExpanded(); }
  int GetBoxTop() const { return boxTop_; }
  int GetBoxBottom() const { return boxBottom_; }
  int GetHeight() const { return height_; }
  const std::vector<ItemPos>& GetItems() const { return items_; }

 private:
  CAcadRollDownHandler* handler_;
  std::unique_ptr<UC::RollDown> header_;
  int boxLeft_ = 0;
  int boxRight_ = 0;
  int boxTop_ = 0;
  int boxBottom_ = 0;
  int height_ = 0;
  std::vector<ItemPos> items_;
};

class CAcadRollDownHandler {
 public:
  explicit CAcadRollDownHandler(bool headersRelative);
  virtual ~CAcadRollDownHandler() = default;
  CAcadRollDownHandler(const CAcadRollDownHandler&) = delete;
  CAcadRollDownHandler& operator=(const CAcadRollDownHandler&) = delete;

  // The rectangle the sections fill, and resizing to it.
  virtual void GetPanelRect(DG::Rect& rect) const = 0;
  virtual void SetPanelRect(const DG::Rect& rect) = 0;
  // The panel that holds the items and headers.
  virtual DG::Panel* GetPanel() const = 0;
  // After a section was folded or unfolded by the user and laid out.
  virtual void OnChildToggled(CAcadRollDownChild*) {}
  // When a section's state is about to be or has been set.
  virtual void OnChildToggle(CAcadRollDownChild*) {}

  void AddChild(CAcadRollDownChild* child) { sections_.push_back(child); }
  // Forgets every section (deletes nothing).
  void RemoveAllChildren();
  // Stacks the sections; changed (may be null) is the section just toggled.
  // Unless keepSize, the panel is resized to the content height.
  void Layout(CAcadRollDownChild* changed, bool keepSize);
  // Sets the panel height from the sections without placing them.
  void FitPanelHeight();

  bool IsHeadersRelative() const { return headersRelative_; }
  const std::vector<CAcadRollDownChild*>& GetSections() const { return sections_; }
  // Sections in the order they were last expanded, most recent last.
  const std::vector<CAcadRollDownChild*>& GetExpandedOrder() const { return expandedOrder_; }
  bool IsBusy() const { return busy_ != 0; }
  // Drops a section from both lists (a section calls it when destroyed).
  void Forget(CAcadRollDownChild* child);

  int topMargin = 0;
  int bottomMargin = 0;
  int headerHeight = 14;
  int gap = 5;
  int leftMargin = 0;

 private:
  std::vector<CAcadRollDownChild*> sections_;
  std::vector<CAcadRollDownChild*> expandedOrder_;
  int busy_ = 0;
  bool headersRelative_;
};

}  // namespace kl
