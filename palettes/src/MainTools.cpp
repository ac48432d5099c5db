// The main palette's tools page (MainTools.hpp).
#include "Palettes/MainTools.hpp"

#include "Core/ConfigStore.hpp"
#include "Core/PaletteSet.hpp"
#include "KlUi/LogWnd.hpp"
#include "KlUi/Messages.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

// Runs a tools page whose commands toggle the other tool palettes, flip the dump switch and turn
// automatic updates off. DoCommand chooses by item id, while a change of the check box ends in
// ItemEdited. Both write straight to the shared settings record, and RefreshPage copies the
// record's update-off byte back into the check box, so the record and not the box holds the state.
constexpr Int32 kStrAutomationWarning = 97;
constexpr Int32 kMsgOkCancel = 1;
constexpr Int32 kAnswerOk = 1;

// The table is handed on as a pointer without a length, so the row of zeros must stay last to end
// it.
constexpr CFrameHotKeyObserver::SHotKey kToolsKeys[] = {{CFrameMainTools::kDumpSwitch, '0', DG::Key::Alt, 0, 0},
                                                        {CFrameMainTools::kFasciaPalette, '9', DG::Key::Alt, 0, 0},
                                                        {0, 0, 0, 0, 0}};

}  // namespace

CFrameMainTools::CFrameMainTools(CFrameToolPaletteBase& palette, DG::TabControl& tab)
    : CFrameToolChild(palette, tab, LangResourceId(kMainToolsRes), kToolsKeys), automationOff_(*this, kAutomationOff) {
  Observe(automationOff_);
  for (int i = 0; i < 5; ++i) {
    // The five buttons take consecutive item ids, kPlankPaletteButton + 0 to + 4, so these ids
    // must stay contiguous.
    buttons_[i] = std::make_unique<DG::IconButton>(*this, static_cast<short>(kPlankPaletteButton + i));
    Observe(*buttons_[i]);
  }
}

CFrameMainTools::~CFrameMainTools() = default;

void CFrameMainTools::DoCommand(Int32 itemId) {
  GuardPaletteCommand("main palette tools", [&] {
    ClearFocus();
    switch (itemId) {
      case kDumpSwitch: {
        unsigned char& dump = Services().Config().Record().Byte(Frs1::kDumpSwitch);
        // A stored 0 becomes 1 and anything else becomes 0; only switching on is written to the
        // log.
        dump = dump != 0 ? 0 : 1;
        if (dump != 0)
          kl::CAcadLogWnd::AddText(
              "Alt+0 pressed: Enables dumping internal information. Press Alt+0 again to stop dumping.\n");
        break;
      }
      case kFasciaPalette:
        ToggleToolPalette(kPalFascia, 1);
        break;
      case kPlankPaletteButton:
        ToggleToolPalette(kPalPlank, 1);
        break;
      case kElementPaletteButton:
        ToggleToolPalette(kPalElement, 1);
        break;
      case kTrussPaletteButton:
        ToggleToolPalette(kPalTruss, 1);
        break;
      case kWeatherboardPaletteButton:
        ToggleToolPalette(kPalWeatherboard, 1);
        break;
      case kFoundationPaletteButton:
        ToggleToolPalette(kPalFoundation, 1);
        break;
      default:
        break;
    }
  });
}

void CFrameMainTools::ShowPageHelp() { ShowToolHelp("sptoc"); }

void CFrameMainTools::RefreshPage() {
  automationOff_.SetState(Services().Config().Record().Byte(Frs1::kUpdateOff) != 0);
}

void CFrameMainTools::ItemEdited(short) {
  GuardPaletteCommand("update automation switch", [&] {
    CFrameSettingsBlock& record = Services().Config().Record();
    const bool wantOff = automationOff_.IsChecked();
    bool apply = true;
    // The warning comes only while the stored byte is 0; holding Shift, or a byte already set,
    // skips it and applies at once.
    if (record.Byte(Frs1::kUpdateOff) == 0 && !SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift))
      apply = kl::MsgBox(kMsgOkCancel, Services().Str(kStrAutomationWarning).c_str(), nullptr) == kAnswerOk;
    if (apply) {
      // The switch is in every palette's title.
      record.Byte(Frs1::kUpdateOff) = wantOff ? 1 : 0;
      UpdateAllToolPaletteTitles();
    }
    // After Cancel the record still holds 0, so this takes back the tick the user has just set.
    automationOff_.SetState(record.Byte(Frs1::kUpdateOff) != 0);
  });
}
