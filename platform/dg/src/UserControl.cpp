// User control values and notices.
#include "DG/UserControl.hpp"

#include <algorithm>

#include "DG/ScriptError.hpp"

namespace DG {

void UserControl::SetData(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // A null pointer stores an empty block whatever size was passed, so no range is formed from
  // null.
  if (bytes == nullptr) size = 0;
  data_.assign(bytes, bytes + size);
}

void UserControl::UserSetValue(Int32 value) {
  // Both limits are inclusive. Each check throws before value_ is written, so a rejected value
  // changes nothing and notifies nobody.
  if (value < min_ || value > max_)
    throw ScriptError("DG: value " + std::to_string(value) + " is outside the range " + std::to_string(min_) + " to " +
                      std::to_string(max_) + " of " + Describe());
  // With no entries, range alone decides.
  if (!entries_.empty() &&
      std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.value == value; }))
    throw ScriptError("DG: value " + std::to_string(value) + " is no entry of " + Describe());
  if (value == value_) return;
  value_ = value;
  NotifyChanged();
}

// Notifies even though no value changes, unlike setting an equal value.
void UserControl::UserClick() { NotifyChanged(); }

void UserControl::NotifyChanged() {
  UserControlChangeEvent event(*this);
  // Control observers hear of the change before the item-level notification.
  NotifyEach<UserControlObserver>([&](UserControlObserver& o) { o.UserControlChanged(event); });
  NotifyItemChanged();
}

}  // namespace DG
