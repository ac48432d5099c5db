// Hot keys of pages and dialogs, the shared help key Alt+Shift+F1 and the help
// behaviour of modal dialogs: every palette page and help-enabled dialog of the
// add-on registers its keys through CFrameHotKeyObserver.
//
// Invariants:
//   - a table's keys are registered on the panel while the observer registered them;
//   - the help key is armed by an idle event and disarmed by its use, so a held or
//     repeated key opens the help once per idle;
//   - nothing thrown by a command or a handler leaves an observer call.
#pragma once
#include <exception>
#include <string>

#include "DG/Panel.hpp"

// The help key: F1 with Alt and Shift.
constexpr int kMaxHotKeys = 15;

class CFrameHotKeyObserver : public DG::PanelObserver {
 public:
  struct SHotKey {
    Int32 itemId;
    UInt16 keyCode;
    UInt16 mod1, mod2, mod3;
  };

  CFrameHotKeyObserver(DG::Panel& panel, DG::Panel* itemPanel);
  ~CFrameHotKeyObserver() override;

  // Registers the table's keys (to the first key code 0, at most 15) and the help
  // key; nothing while keys are registered.
  void RegisterHotKeys(const SHotKey* table);
  void UnregisterHotKeys();
  void RestoreHotKeys();

  void PanelHotkeyPressed(const DG::PanelHotKeyEvent& ev, bool& handled) override;

  virtual void DoCommand(Int32 itemId) = 0;
  virtual void ShowPageHelp() = 0;

 private:
  DG::Panel* panel_;
  DG::Panel* itemPanel_;
  const SHotKey* table_ = nullptr;
  short keyIds_[kMaxHotKeys + 1] = {};
  bool registered_ = false;
  int count_ = 0;
};

// The help key and title suffix of a modal dialog, from the texts and the help of
// the program's services (the dialogs hand their help nothing).
class CFrameModalDlgHelp : public CFrameHotKeyObserver {
 public:
  CFrameModalDlgHelp(DG::Panel& dialog, const char* anchor);
  void OnOpened(DG::Panel& dialog);
  void PanelIdle(const DG::PanelIdleEvent&) override;
  void DoCommand(Int32) override {}
  void ShowPageHelp() override;

 private:
  std::string anchor_;
};

// Runs an observer's work so that nothing it throws reaches the dialog library: a
// std::exception is logged, anything else logged as unknown with the place.
template <class F>
void GuardPanelCall(const char* where, F&& work) noexcept;

void ArmHelp();
// The failure into the notices log of the program's services: the guards run in
// every page and dialog, which hand them nothing.
void LogPanelFailure(const std::exception* e, const char* where) noexcept;

template <class F>
void GuardPanelCall(const char* where, F&& work) noexcept {
  try {
    work();
  } catch (const std::exception& e) {
    LogPanelFailure(&e, where);
  } catch (...) {
    LogPanelFailure(nullptr, where);
  }
}
