// The plank palette's ninth slot shows one of two pages, the dimension drawings and
// the dimensioning tool; each carries the popup that switches to the other.
#pragma once
#include <string>
#include <vector>

#include "KlUi/IconList.hpp"
#include "SpText/CharCodes.hpp"
#include "UC/UC.hpp"

namespace slotmodes {

// Text split at each separator (an empty text is one empty part).
inline std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

// Fills the mode popup with the first two of the comma-separated names (UTF-8) and
// shows the page's own mode.
inline void FillModePopup(UC::UC257& popup, const std::string& names, Int32 current) {
  kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, 2);
  const std::vector<std::string> modes = SplitText(names, ',');
  for (std::size_t i = 0; i < modes.size() && i < 2; ++i)
    list.SetItem(Int32(i), Utf8ToMbs(modes[i].c_str()).c_str(), 0, kl::CAcadIconListData::kItemHasText);
  list.SetToControl(popup);
  popup.SetValue(current);
}

}  // namespace slotmodes
