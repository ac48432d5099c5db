// Tab items, their pages and switching between them.
#include "DG/TabControl.hpp"

#include "DG/ScriptError.hpp"

#include <stdexcept>

namespace DG {

// Keeps the tabs of a control, numbered from 1, and the two-way links between tabs and their
// pages. Neither side owns the other: control and page may be destroyed in either order, and each
// destructor clears the pointer held by the other. A page looks up its index when asked, so it
// follows the deletion of earlier tabs. SelectItem changes the tab silently, while UserSelectItem
// tells the observers.
TabControl::~TabControl() {
  for (Tab& tab : tabs_)
    if (tab.page != nullptr) tab.page->tab_ = nullptr;
}

short TabControl::AppendItem(const std::string& text) {
  tabs_.push_back(Tab{text, nullptr});
  if (selected_ == 0) selected_ = 1;
  return GetItemCount();
}

void TabControl::DeleteItem(short index) {
  if (!Valid(index)) return;
  // The page outlives its tab as a detached page; without this its destructor and GetTabIndex
  // would still go through the control.
  if (TabPage* page = tabs_[index - 1].page) page->tab_ = nullptr;
  tabs_.erase(tabs_.begin() + (index - 1));
  // Keeps the same tab selected where possible. Of 4 tabs with 3 selected, deleting tab 2 gives 2,
  // the same tab; deleting tab 3 keeps 3, now the following tab. With 4 selected, deleting tab 4
  // gives 3.
  if (selected_ > index || selected_ > GetItemCount()) --selected_;
  if (selected_ == 0 && !tabs_.empty()) selected_ = 1;
}

void TabControl::SetItemText(short index, const std::string& text) {
  if (Valid(index)) tabs_[index - 1].text = text;
}

std::string TabControl::GetItemText(short index) const { return Valid(index) ? tabs_[index - 1].text : ""; }

TabPage* TabControl::GetTabPage(short index) const { return Valid(index) ? tabs_[index - 1].page : nullptr; }

void TabControl::SelectItem(short index) {
  if (Valid(index)) selected_ = index;
}

void TabControl::UserSelectItem(short index) {
  if (!Valid(index))
    throw ScriptError("DG: tab " + std::to_string(index) + " is not one of the " + std::to_string(GetItemCount()) +
                      " tabs of " + Describe());
  if (index == selected_) return;
  const short previous = selected_;
  // Stored before the observers run, so they read the new tab from the control and the old one
  // from the event.
  selected_ = index;
  TabControlChangeEvent event(*this, previous);
  NotifyEach<TabControlObserver>([&](TabControlObserver& o) { o.TabControlChanged(event); });
  NotifyItemChanged();
}

void TabControl::AttachPage(TabPage& page, short index) {
  if (!Valid(index))
    throw std::logic_error("DG: tab page for tab " + std::to_string(index) + " of " + Describe() + ", which has " +
                           std::to_string(GetItemCount()) + " tabs");
  if (tabs_[index - 1].page != nullptr)
    throw std::logic_error("DG: tab " + std::to_string(index) + " of " + Describe() + " already has a page");
  tabs_[index - 1].page = &page;
}

void TabControl::Unlink(TabPage& page) {
  for (Tab& tab : tabs_)
    if (tab.page == &page) tab.page = nullptr;
}

short TabControl::IndexOf(const TabPage& page) const {
  for (short i = 1; i <= GetItemCount(); ++i)
    if (tabs_[i - 1].page == &page) return i;
  return 0;
}

TabPage::TabPage(TabControl& tab, short index, short width, short height) : Panel("", width, height), tab_(&tab) {
  // If AttachPage throws, no tab has stored the page yet, and the destructor does not run for a
  // half-built object, so no link is left behind.
  tab.AttachPage(*this, index);
}

TabPage::TabPage(TabControl& tab, short index, Int32 resourceId) : Panel(resourceId), tab_(&tab) {
  tab.AttachPage(*this, index);
}

TabPage::~TabPage() {
  if (tab_ != nullptr) tab_->Unlink(*this);
}

short TabPage::GetTabIndex() const { return tab_ == nullptr ? 0 : tab_->IndexOf(*this); }

std::string TabPage::Describe() const {
  if (tab_ == nullptr) return "detached tab page";
  std::string text = "tab page " + std::to_string(GetTabIndex()) + " of " + tab_->Describe();
  return text;
}

bool TabPage::IsShown() const {
  // Derived on each call, so switching tabs needs no update of the pages.
  return tab_ != nullptr && tab_->IsShown() && tab_->GetSelectedItem() == GetTabIndex();
}

}  // namespace DG
