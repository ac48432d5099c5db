// Popup entries and the user's choice.
#include "DG/PopUp.hpp"

#include "DG/ScriptError.hpp"

namespace DG {

// Entries are numbered from 1, and a selected_ of 0 means no choice. Inserting and deleting
// renumber selected_ silently so that it keeps naming the same entry, whereas a choice by the user
// is checked and announced.
void PopUp::InsertItem(short pos, const std::string& text) {
  if (pos < 1) pos = 1;
  if (pos > GetItemCount()) {
    AppendItem(text);
    return;
  }
  entries_.insert(entries_.begin() + (pos - 1), Entry{text, false});
  if (selected_ >= pos) ++selected_;
}

void PopUp::DeleteItem(short pos) {
  if (!Valid(pos)) return;
  entries_.erase(entries_.begin() + (pos - 1));
  // Deleting the chosen entry leaves no choice instead of passing it to a neighbour. With entry 3
  // chosen, deleting entry 1 makes it 2.
  if (selected_ == pos) selected_ = 0;
  else if (selected_ > pos) --selected_;
}

void PopUp::DeleteAllItems() {
  entries_.clear();
  selected_ = 0;
}

void PopUp::SetItemText(short pos, const std::string& text) {
  if (Valid(pos)) entries_[pos - 1].text = text;
}

std::string PopUp::GetItemText(short pos) const { return Valid(pos) ? entries_[pos - 1].text : ""; }

bool PopUp::IsSeparator(short pos) const { return Valid(pos) && entries_[pos - 1].separator; }

void PopUp::UserSelectItem(short pos) {
  if (!Valid(pos))
    throw ScriptError("DG: entry " + std::to_string(pos) + " is not one of the " + std::to_string(GetItemCount()) +
                      " entries of " + Describe());
  // Separators occupy a position like other entries, so a valid number alone is not enough.
  if (IsSeparator(pos)) throw ScriptError("DG: entry " + std::to_string(pos) + " of " + Describe() + " is a separator");
  if (pos == selected_) return;
  // Saved before selected_ is overwritten, because the event reports the former choice too.
  const short previous = selected_;
  selected_ = pos;
  PopUpChangeEvent event(*this, previous);
  NotifyEach<PopUpObserver>([&](PopUpObserver& o) { o.PopUpChanged(event); });
  NotifyItemChanged();
}

}  // namespace DG
