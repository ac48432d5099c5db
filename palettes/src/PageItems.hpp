// Small helpers of the plank tool pages: popups from comma-separated string
// lists, item states, and the selection's GUIDs.
#pragma once
#include <string>
#include <vector>

#include "DG/Panel.hpp"
#include "DG/PopUp.hpp"
#include "DG/StaticText.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"

namespace pageitems {

inline std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return parts;
}

// Replaces the popup's entries and keeps the selected entry where it can.
inline void FillPopup(DG::PopUp& popup, const std::vector<std::string>& entries) {
  const short selected = popup.GetSelectedItem();
  popup.DeleteAllItems();
  for (const std::string& e : entries) popup.AppendItem(e);
  popup.SelectItem(selected >= 1 && selected <= popup.GetItemCount() ? selected : 1);
}

// A zero-based stored value as the popup's entry; out of range: the first entry.
inline void SelectValue(DG::PopUp& popup, long value) {
  const long entry = value + 1;
  popup.SelectItem(entry >= 1 && entry <= popup.GetItemCount() ? static_cast<short>(entry) : 1);
}
inline int ValueOf(const DG::PopUp& popup) { return popup.GetSelectedItem() >= 1 ? popup.GetSelectedItem() - 1 : 0; }

inline void SetEnabled(DG::Item* item, bool enabled) {
  if (item != nullptr) item->SetStatus(enabled);
}
inline void SetShown(DG::Item* item, bool shown) {
  if (item != nullptr) item->SetVisibility(shown);
}

// The selected elements (section elements as what they show); a selection that
// cannot be read is an error.
inline std::vector<API_Guid> SelectedGuids() {
  kl::CElemListHolder selection;
  selection.sectionToParent = true;
  const GSErrCode err = selection.FillFromSelection(0, false, false, false, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "the selection cannot be read");
  std::vector<API_Guid> guids;
  for (std::size_t i = 0; i < selection.Count(); ++i) guids.push_back(selection.GetItem(i)->guid);
  return guids;
}

}  // namespace pageitems
