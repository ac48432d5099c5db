// Tab controls and tab pages.
// A tab control has tab items (from 1), one selected (0 only while it has none);
// a tab page is a panel attached to one tab item and shown exactly while that item
// is selected and the tab control itself is shown. The page ids of a tab page are
// its own: item 3 of a page is not item 3 of the dialog.
// Invariant: a page and its tab control point at each other until either is
// destroyed or the tab item is deleted; then the page is detached and never shown.
#pragma once
#include "DG/Item.hpp"
#include "DG/Panel.hpp"

#include <string>
#include <vector>

namespace DG {

class TabPage;

class TabControlChangeEvent : public ItemEvent {
 public:
  TabControlChangeEvent(Item& source, short previous) : ItemEvent(source), previous_(previous) {}
  short GetPreviousItem() const { return previous_; }

 private:
  short previous_;
};

class TabControlObserver : public virtual ItemObserver {
 public:
  virtual void TabControlChanged(const TabControlChangeEvent&) {}
};

class TabControl : public Item {
 public:
  TabControl(Panel& panel, short id) : Item(panel, id, Kind::TabControl) {}
  TabControl(Panel& panel, const Rect& rect) : Item(panel, rect, Kind::TabControl) {}
  ~TabControl() override;

  // Appends a tab item; the first one becomes the selected one. Answers its index.
  short AppendItem(const std::string& text = "");
  // Deletes the tab item; its page is detached. Later items move down by one.
  void DeleteItem(short index);
  short GetItemCount() const { return static_cast<short>(tabs_.size()); }
  void SetItemText(short index, const std::string& text);
  std::string GetItemText(short index) const;
  // The page attached to the tab item, or null.
  TabPage* GetTabPage(short index) const;

  void SelectItem(short index);
  short GetSelectedItem() const { return selected_; }
  TabPage* GetSelectedPage() const { return GetTabPage(selected_); }

  void UserSelectItem(short index);

 private:
  friend class TabPage;
  struct Tab {
    std::string text;
    TabPage* page = nullptr;
  };
  bool Valid(short index) const { return index >= 1 && index <= GetItemCount(); }
  void AttachPage(TabPage& page, short index);
  void Unlink(TabPage& page);
  short IndexOf(const TabPage& page) const;

  std::vector<Tab> tabs_;
  short selected_ = 0;
};

class SimpleTab : public TabControl {
 public:
  using TabControl::TabControl;
};

class TabPage : public Panel {
 public:
  // A page in an existing tab item; an item that does not exist or already has
  // a page is a program fault (std::logic_error).
  TabPage(TabControl& tab, short index, short width, short height);
  TabPage(TabControl& tab, short index, Int32 resourceId);
  ~TabPage() override;

  std::string Describe() const override;
  bool IsShown() const override;
  TabControl* GetTabControl() const { return tab_; }
  // The tab item the page is attached to, or 0 when detached.
  short GetTabIndex() const;

 private:
  friend class TabControl;
  TabControl* tab_;
};

}  // namespace DG
