// Check items and radio groups.
#include "DG/CheckItem.hpp"

#include "DG/Panel.hpp"

namespace DG {

// Applies the user's changes to check items and radio buttons. A request that changes nothing
// sends no notice; otherwise the state is stored first, so observers already read the new value.
void CheckItem::UserSetState(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  CheckItemChangeEvent event(*this);
  NotifyEach<CheckItemObserver>([&](CheckItemObserver& o) { o.CheckItemChanged(event); });
  NotifyItemChanged();
}

// Sends no notice itself. Without a panel, no other button is cleared.
void RadioButton::Select() {
  if (Panel* panel = GetPanel()) {
    for (Item* item : panel->GetItems()) {
      auto* other = dynamic_cast<RadioButton*>(item);
      if (other != nullptr && other != this && other->group_ == group_) other->selected_ = false;
    }
  }
  selected_ = true;
}

void RadioButton::UserSelect() {
  if (selected_) return;
  Select();
  RadioItemChangeEvent event(*this);
  NotifyEach<RadioItemObserver>([&](RadioItemObserver& o) { o.RadioItemChanged(event); });
  NotifyItemChanged();
}

}  // namespace DG
