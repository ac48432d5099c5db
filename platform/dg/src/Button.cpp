// Button clicks and split-button entries.
#include "DG/Button.hpp"

namespace DG {

// Passes the user's clicks and split-button choices to observers, and guards access to
// split-button entries. Entry numbers count from 1 but entries_ from 0, so each accessor tests
// Valid before subtracting 1. An invalid entry reads as empty text, 0 or false, and writing to it
// does nothing.
void Button::UserClick() {
  ButtonClickEvent event(*this);
  NotifyEach<ButtonItemObserver>([&](ButtonItemObserver& o) { o.ButtonClicked(event); });
}

std::string SplitButton::GetItemText(short entry) const { return Valid(entry) ? entries_[entry - 1].text : ""; }

void SplitButton::SetItemText(short entry, const std::string& text) {
  if (Valid(entry)) entries_[entry - 1].text = text;
}

Int32 SplitButton::GetItemIcon(short entry) const { return Valid(entry) ? entries_[entry - 1].icon : 0; }

void SplitButton::SetItemIcon(short entry, Int32 icon) {
  if (Valid(entry)) entries_[entry - 1].icon = icon;
}

void SplitButton::SetItemFontStyle(short entry, Int32 style) {
  if (Valid(entry)) entries_[entry - 1].style = style;
}

Int32 SplitButton::GetItemFontStyle(short entry) const { return Valid(entry) ? entries_[entry - 1].style : 0; }

bool SplitButton::IsSeparator(short entry) const { return Valid(entry) && entries_[entry - 1].separator; }

// The chosen number travels in the event; no member of the button is changed here.
void SplitButton::UserSelectEntry(short entry) {
  SplitButtonChangeEvent event(*this, entry);
  NotifyEach<SplitButtonObserver>([&](SplitButtonObserver& o) { o.SplitButtonPopupChanged(event); });
}

}  // namespace DG
