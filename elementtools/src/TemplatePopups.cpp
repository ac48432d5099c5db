// The store's popups of the element dialogs (see TemplatePopups.hpp).
#include "ElementTools/TemplatePopups.hpp"

#include <algorithm>

#include "KlUi/IconList.hpp"

namespace {

// Shared by both popups. The list is made with at least one slot even when the store has no texts,
// and the selection is set after the list, since it refers to an entry in it.
void FillPopup(const CFrameElemTemplates::SPopupEntries& entries, UC::UC257& popup) {
  kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1,
                             std::max<Int32>(1, static_cast<Int32>(entries.texts.size())));
  for (std::size_t i = 0; i < entries.texts.size(); ++i)
    data.SetItem(static_cast<Int32>(i), entries.texts[i].c_str(), 0, 0);
  data.SetToControl(popup);
  popup.SetValue(entries.selected);
}

}  // namespace

// The store fills out and the popup entries in the same call, so the caller can look up the user's
// choice in out afterwards. The mask goes to the store unchanged.
void FillInstancePopup(const CFrameElemTemplates& store, const char* id, CFrameElemTemplates::InstanceList& out,
                       int mask, UC::UC257& popup) {
  CFrameElemTemplates::SPopupEntries entries;
  store.InstancePopupEntries(id, out, mask, entries);
  FillPopup(entries, popup);
}

// Works like FillInstancePopup, but out receives pointers to parsed templates, not instances.
void FillTemplatePopup(const CFrameElemTemplates& store, const char* id,
                       std::vector<const CFrameElemTemplates::CParsedTemplate*>& out, int mask, UC::UC257& popup) {
  CFrameElemTemplates::SPopupEntries entries;
  store.TemplatePopupEntries(id, out, mask, entries);
  FillPopup(entries, popup);
}
