// Filling the element pages' controls (PageControls.hpp).
#include "ElementTools/PageControls.hpp"

#include "KlUi/IconList.hpp"

// Empty pieces are kept: with '|' the text "a||b" gives "a", "" and "b", and an empty text gives
// one empty part. The result therefore has at least one part, which FillSplitButton needs for
// front().
std::vector<std::string> SplitText(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(sep, from);
    // On the last piece at is npos, so the count is huge and substr stops at the end of the text.
    parts.push_back(text.substr(from, at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return parts;
}

// The first part is the button's own text and the rest its menu: "Add|One|-|Two" shows Add, with
// the items One and Two and a separator between them.
void FillSplitButton(DG::SplitButton& button, const std::string& text) {
  const std::vector<std::string> parts = SplitText(text, '|');
  button.SetText(parts.front());
  button.DeleteAllItems();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "-")
      button.AppendSeparator();
    else
      button.AppendItem(parts[i]);
  }
}

void FillIconList(UC::UC257& control, const std::vector<std::string>& entries, Int32 selected) {
  kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, static_cast<Int32>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i)
    list.SetItem(static_cast<Int32>(i), entries[i].c_str(), 0, kl::CAcadIconListData::kItemHasText);
  list.SetToControl(control);
  // The control counts entries from 1. A selected value outside the list, such as 0, shows the
  // first entry.
  control.SetValue(selected >= 1 && selected <= static_cast<Int32>(entries.size()) ? selected : 1);
}
