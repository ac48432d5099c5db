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

class CFrameServices;

// The help key: F1 with Alt and Shift.
constexpr int kMaxHotKeys = 15;

class CFrameHotKeyObserver : public DG::PanelObserver {
 public:
  struct SHotKey {
    Int32 itemId;
    UInt16 keyCode;
    UInt16 mod1, mod2, mod3;
  };

  // A failure of a key's command goes into the notices of the services handed here.
  CFrameHotKeyObserver(const CFrameServices& services, DG::Panel& panel, DG::Panel* itemPanel);
  ~CFrameHotKeyObserver() override;

  // Registers the table's keys (to the first key code 0, at most 15) and the help
  // key; nothing while keys are registered.
  void RegisterHotKeys(const SHotKey* table);
  void UnregisterHotKeys();
  void RestoreHotKeys();

  void PanelHotkeyPressed(const DG::PanelHotKeyEvent& ev, bool& handled) override;

  virtual void DoCommand(Int32 itemId) = 0;
  virtual void ShowPageHelp() = 0;

 protected:
  const CFrameServices& KeyServices() const { return services_; }

 private:
  const CFrameServices& services_;
  DG::Panel* panel_;
  DG::Panel* itemPanel_;
  const SHotKey* table_ = nullptr;
  short keyIds_[kMaxHotKeys + 1] = {};
  bool registered_ = false;
  int count_ = 0;
};

// The help key and title suffix of a modal dialog, from the texts and the help of
// the services the dialog hands it.
class CFrameModalDlgHelp : public CFrameHotKeyObserver {
 public:
  CFrameModalDlgHelp(const CFrameServices& services, DG::Panel& dialog, const char* anchor);
  void OnOpened(DG::Panel& dialog);
  void PanelIdle(const DG::PanelIdleEvent&) override;
  void DoCommand(Int32) override {}
  void ShowPageHelp() override;

 private:
  std::string anchor_;
};

// Runs an observer's work so that nothing it throws reaches the dialog library: a
// std::exception is logged, anything else logged as unknown with the place, both into
// the notices of the services the page or dialog was made with.
template <class F>
void GuardPanelCall(const CFrameServices& services, const char* where, F&& work) noexcept;

// Arms the help key of every page and dialog (an idle event): the next press of it
// anywhere opens the help, once.
void ArmHelp();
// The failure (null: not a std::exception) into the services' notices log with the
// place. Never throws.
void LogPanelFailure(const CFrameServices& services, const std::exception* e, const char* where) noexcept;

template <class F>
void GuardPanelCall(const CFrameServices& services, const char* where, F&& work) noexcept {
  try {
    work();
  } catch (const std::exception& e) {
    LogPanelFailure(services, &e, where);
  } catch (...) {
    LogPanelFailure(services, nullptr, where);
  }
}
