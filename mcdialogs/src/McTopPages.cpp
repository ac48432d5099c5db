// The operation top page and the raw top page.
#include "McDialogs/McTopPages.hpp"

#include "Core/Services.hpp"
#include "DG/Panel.hpp"
#include "KlUi/IconList.hpp"
#include "McDialogs/McRawKinds.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "McDialogs/McTypeNames.hpp"

namespace {
constexpr Int32 kOpTopOffset = 42;
constexpr Int32 kRawTopOffset = 43;
constexpr Int32 kStrSelect = 122;
// Icon i belongs to operation page i + 1.
constexpr Int32 kIcons[CFrameMcOpTopDlg::kButtons] = {32632, 32633, 32634, 32635, 32644, 32637, 32642, 32643};
// Buttons without an operation page of their own.
constexpr bool kDisabled[CFrameMcOpTopDlg::kButtons] = {false, true, true, false, false, false, false, false};

// The row of zeros ends the table, since the base class gets no count.
constexpr CFrameHotKeyObserver::SHotKey kOpTopKeys[] = {{CFrameMcOpTopDlg::kNoItem, '9', DG::Key::Alt, 0, 0},
                                                        {0, 0, 0, 0, 0}};
}  // namespace

CFrameMcOpTopDlg::CFrameMcOpTopDlg(CFrameMcToolPalette& palette, DG::TabControl& tab)
    : CFrameMcChildDlg(palette, tab, kOpTopOffset, kOpTopKeys) {
  for (int i = 0; i < kButtons; ++i) {
    buttons_[i] = std::make_unique<DG::IconPushCheck>(*this, short(kFirstButton + i));
    buttons_[i]->SetIcon(kIcons[i]);
    // These are the buttons of pages 2 and 3, which SelectOpPage would turn into page 1.
    if (kDisabled[i]) buttons_[i]->SetStatus(false);
    Observe(*buttons_[i]);
  }
}

CFrameMcOpTopDlg::~CFrameMcOpTopDlg() = default;

// Presses button n and releases the others, so 4 presses index 3. A number outside 1 to kButtons
// releases them all.
void CFrameMcOpTopDlg::SetPressed(int n) {
  for (int i = 0; i < kButtons; ++i) buttons_[i]->SetState(i + 1 == n);
}

void CFrameMcOpTopDlg::ItemEdited(short item) {
  for (int i = 0; i < kButtons; ++i) {
    if (item != kFirstButton + i) continue;
    try {
      // SelectOpPage calls SetPressed in turn, so a click on the button already pressed leaves it
      // pressed.
      Palette().SelectOpPage(i + 1);
    } catch (const std::exception& e) {
      Services().LogException(e, "CFrameMcOpTopDlg");
    }
    return;
  }
}

CFrameMcRawTopDlg::CFrameMcRawTopDlg(CFrameMcToolPalette& palette, DG::TabControl& tab)
    : CFrameMcChildDlg(palette, tab, kRawTopOffset, nullptr) {
  label_ = std::make_unique<DG::LeftText>(*this, kLabel);
  popup_ = std::make_unique<UC::UC257>(*this, kPopup);
  const CFrameMcTypeNames names;
  const std::vector<int> codes = GetAddableMcTypes();
  // One entry more than there are types, for the prompt at index 0.
  kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1, Int32(codes.size() + 1));
  data.SetItem(0, Services().Str(kStrSelect).c_str(), 0, 0);
  for (std::size_t i = 0; i < codes.size(); ++i)
    data.SetItem(Int32(i + 1), names.GetName(codes[i], true).c_str(), 0, 0);
  data.SetToControl(*popup_);
  popup_->SetValue(1);
  Observe(*popup_);
}

CFrameMcRawTopDlg::~CFrameMcRawTopDlg() = default;

void CFrameMcRawTopDlg::ItemEdited(short item) {
  if (item != kPopup) return;
  // Read before the popup is set back. The popup counts from 1 and its first entry is the prompt,
  // so value 2 means codes[0] and value 4 means codes[2].
  const Int32 chosen = popup_->GetValue();
  // Must give the same order as the list the constructor filled in.
  const std::vector<int> codes = GetAddableMcTypes();
  // Back to the prompt, so the same type can be chosen twice in a row.
  popup_->SetValue(1);
  if (chosen < 2 || std::size_t(chosen - 2) >= codes.size()) return;
  try {
    Palette().StartNewMachining(codes[std::size_t(chosen - 2)]);
  } catch (const std::exception& e) {
    Services().LogException(e, "CFrameMcRawTopDlg");
  }
}
