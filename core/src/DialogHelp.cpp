// Hot keys of pages and dialogs, the shared help key, and the modal dialogs' help.
#include <algorithm>
#include <cstring>

#include "Core/DialogHelp.hpp"
#include "Core/Program.hpp"
#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "DG/Item.hpp"
#include "SpText/TextFormat.hpp"

namespace {
// Large enough for the longest title and suffix together: 127 + 127 = 254 characters.
constexpr std::size_t kTitleMax = 255;
constexpr std::size_t kDialogTitleMax = 127;
constexpr std::size_t kSuffixMax = 127;

// The help key's state, shared by every page and dialog: armed by an idle event,
// taken by the first press of the key after it.
struct SHelpKeyEntry {
  bool armed = false;
};

bool& HelpArmed() { return Program().Get<SHelpKeyEntry>().armed; }
}  // namespace

// Called from catch blocks, so a failure of the logging itself is swallowed here. A null e stands
// for an exception of unknown type.
void LogPanelFailure(const CFrameServices& services, const std::exception* e, const char* where) noexcept {
  try {
    if (e != nullptr)
      services.LogException(*e, "%s", where);
    else
      services.LogF(nullptr, "Sparvik exception (unknown): %s", where);
  } catch (...) {
  }
}

void ArmHelp() { HelpArmed() = true; }

// The panel must outlive this observer, because the destructor still unregisters keys and detaches
// on it. Without an itemPanel, items are looked up on the panel itself.
CFrameHotKeyObserver::CFrameHotKeyObserver(const CFrameServices& services, DG::Panel& panel, DG::Panel* itemPanel)
    : services_(services), panel_(&panel), itemPanel_(itemPanel) {
  panel.Attach(*this);
}

CFrameHotKeyObserver::~CFrameHotKeyObserver() {
  UnregisterHotKeys();
  panel_->Detach(*this);
}

void CFrameHotKeyObserver::RegisterHotKeys(const SHotKey* table) {
  // A second call changes nothing; to switch tables, unregister first. The table isn't copied, so
  // it must stay valid, and an entry with keyCode 0 ends it.
  if (registered_) return;
  table_ = table;
  registered_ = true;
  std::fill(std::begin(keyIds_), std::end(keyIds_), short(0));
  count_ = 0;
  for (; table != nullptr && count_ < kMaxHotKeys && table[count_].keyCode != 0; ++count_) {
    const SHotKey& k = table[count_];
    keyIds_[count_] = panel_->RegisterHotKey(k.keyCode, k.mod1, k.mod2, k.mod3);
  }
  // The help key takes the slot after the table's keys: with three entries they use slots 0 to 2
  // and help uses 3.
  keyIds_[count_] = panel_->RegisterHotKey(DG::Key::F1, DG::Key::Alt, DG::Key::Shift);
}

void CFrameHotKeyObserver::UnregisterHotKeys() {
  if (!registered_) return;
  for (short id : keyIds_)
    if (id != 0) panel_->UnregisterHotKey(id);
  // table_ is kept, so that RestoreHotKeys can register the same keys again.
  registered_ = false;
}

void CFrameHotKeyObserver::RestoreHotKeys() {
  // Keys registered without a table, as the modal dialogs do, aren't restored here.
  if (table_ != nullptr) RegisterHotKeys(table_);
}

void CFrameHotKeyObserver::PanelHotkeyPressed(const DG::PanelHotKeyEvent& ev, bool& handled) {
  handled = false;
  if (!registered_) return;
  try {
    for (int i = 0; table_ != nullptr && i < count_; ++i) {
      if (ev.GetKeyId() != keyIds_[i]) continue;
      // Set before the command runs, so the key counts as handled even if the command throws.
      handled = true;
      DG::Panel* items = itemPanel_ != nullptr ? itemPanel_ : panel_;
      // An itemId with no item on the panel still runs its command.
      DG::Item* item = items->GetItem(static_cast<short>(table_[i].itemId));
      // A disabled or hidden item's key is swallowed.
      if (item == nullptr || (item->IsEnabled() && item->IsVisible())) DoCommand(table_[i].itemId);
      return;
    }
    if (ev.GetKeyId() == keyIds_[count_]) {
      handled = true;
      if (HelpArmed()) {
        // Disarmed before the help opens, so further presses do nothing until an idle event arms
        // it again.
        HelpArmed() = false;
        ShowPageHelp();
      }
    }
  } catch (const std::exception& e) {
    LogPanelFailure(services_, &e, "hot key");
  } catch (...) {
    LogPanelFailure(services_, nullptr, "hot key");
  }
}

// --- modal dialogs -----------------------------------------------------------------

CFrameModalDlgHelp::CFrameModalDlgHelp(const CFrameServices& services, DG::Panel& dialog, const char* anchor)
    : CFrameHotKeyObserver(services, dialog, nullptr), anchor_(anchor != nullptr ? anchor : "") {}

void CFrameModalDlgHelp::OnOpened(DG::Panel& dialog) {
  // Without an anchor the title stays as it is and neither the help key nor idle events are set
  // up.
  if (anchor_.empty()) return;
  std::string title = dialog.GetTitle().substr(0, kDialogTitleMax);
  char suffix[kSuffixMax + 1];
  KeyServices().Texts().HelpKeySuffix(suffix, sizeof suffix);
  char whole[kTitleMax + 1];
  StrPrintf(whole, sizeof whole, "%s%s", title.c_str(), suffix);
  dialog.SetTitle(whole);
  // No table: the help key alone is registered, in slot 0.
  RegisterHotKeys(nullptr);
  dialog.EnableHotKeys();
  // Needed for the help key to work: PanelIdle arms it, and an unarmed press is ignored.
  dialog.EnableIdleEvent(true);
}

void CFrameModalDlgHelp::PanelIdle(const DG::PanelIdleEvent&) { ArmHelp(); }

void CFrameModalDlgHelp::ShowPageHelp() {
  if (!anchor_.empty()) KeyServices().ShowHelp(anchor_.c_str());
}
