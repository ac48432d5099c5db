// The top pages of the machining palette's lower sections: the operation top page
// (eight icon buttons choosing the operation page; buttons 2 and 3 have no page and
// stay disabled) and the raw top page ("Add new single:" with the addable
// machining types, which starts a new machining of the chosen type).
#pragma once
#include <memory>

#include "DG/CheckItem.hpp"
#include "DG/StaticText.hpp"
#include "DG/UserControl.hpp"
#include "McDialogs/McChildDlg.hpp"
#include "UC/UC.hpp"

class CFrameMcOpTopDlg : public CFrameMcChildDlg {
 public:
  static constexpr int kButtons = 8;
  // The page has no item 100: its Alt+9 key is taken and does nothing.
  enum Item : short { kFirstButton = 1, kNoItem = 100 };

  CFrameMcOpTopDlg(CFrameMcToolPalette& palette, DG::TabControl& tab);
  ~CFrameMcOpTopDlg() override;

  // Exactly button n pressed.
  void SetPressed(int n);
  DG::IconPushCheck& Button(int n) const { return *buttons_[n - 1]; }

 protected:
  void ItemEdited(short item) override;

 private:
  std::unique_ptr<DG::IconPushCheck> buttons_[kButtons];
};

class CFrameMcRawTopDlg : public CFrameMcChildDlg {
 public:
  enum Item : short { kLabel = 1, kPopup = 2 };

  CFrameMcRawTopDlg(CFrameMcToolPalette& palette, DG::TabControl& tab);
  ~CFrameMcRawTopDlg() override;

  UC::UC257& Popup() const { return *popup_; }

 protected:
  void ItemEdited(short item) override;

 private:
  std::unique_ptr<DG::LeftText> label_;
  std::unique_ptr<UC::UC257> popup_;
};
