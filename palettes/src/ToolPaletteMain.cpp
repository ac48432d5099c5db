// The main palette and its two pages.
#include "Palettes/ToolPaletteMain.hpp"

#include <algorithm>

#include "Core/FrameSettings.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/PrefsDlg.hpp"
#include "KlUi/LogWnd.hpp"
#include "KlUi/Messages.hpp"
#include "Palettes/DaeExport.hpp"
#include "Palettes/Multiply.hpp"
#include "Palettes/SelAutomation.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

CFrameToolPaletteMain* gMain = nullptr;

enum MainButton { kBtnTools = 1, kBtnSelect = 2, kBtnSettings = 3, kBtnRender = 4, kBtnHelp = 5 };
// The selection page's "Multiply..." button.
constexpr Int32 kCmdMultiply = 11;
constexpr short kSeparatorItem = 6;
constexpr short kTabItem = 7;

// Tools page commands of its hot keys.
constexpr Int32 kCmdDumpSwitch = 1000;
constexpr Int32 kCmdFascia = 1001;
constexpr Int32 kStrAutomationWarning = 97;
constexpr Int32 kMsgOkCancel = 1;
// The selection page's popup of automations and dumps: its first entry and the
// dumps after the automations.
constexpr short kAutomationPopup = 12;
constexpr Int32 kStrSelectEntry = 122;  // "Select..."
constexpr Int32 kStrDumpEntries = 151;  // the four dumps, comma-separated
constexpr int kDumpEntries = 4;
constexpr Int32 kAnswerOk = 1;

constexpr CFrameHotKeyObserver::SHotKey kToolsKeys[] = {
    {kCmdDumpSwitch, '0', DG::Key::Alt, 0, 0}, {kCmdFascia, '9', DG::Key::Alt, 0, 0}, {0, 0, 0, 0, 0}};

CFrameToolChild* BuildMainPage(CFrameToolPaletteBase& palette, DG::TabControl& tab, int& n) {
  if (n == 2) return new CFrameMainSelect(palette, tab);
  n = 1;
  return new CFrameMainTools(palette, tab);
}

}  // namespace

CFrameToolPaletteMain* MainPalette() { return gMain; }

CFrameToolPaletteMain::CFrameToolPaletteMain()
    : CFrameToolPaletteBase(LangResourceId(kMainPaletteRes),
                            EnvOwn().LangRecord().paletteGuids[static_cast<int>(PaletteId::Main)]),
      separator_(*this, kSeparatorItem),
      tab_(*this, kTabItem) {
  for (int i = 0; i < 5; ++i) {
    buttons_[i] = std::make_unique<DG::IconPushCheck>(*this, static_cast<short>(i + 1));
    buttons_[i]->Attach(*this);
  }
}

CFrameToolPaletteMain::~CFrameToolPaletteMain() {
  if (gMain == this) gMain = nullptr;
  page_.reset();
}

void CFrameToolPaletteMain::SelectPage(int n) {
  SelectPageCommon(n, tab_, kMainPaletteTop, Frs1::kMainPage, &BuildMainPage);
}

void CFrameToolPaletteMain::ReselectPage(const CFrameSettingsBlock*) {
  SelectPage(Settings().Block().GetInt(Frs1::kMainPage));
}

void CFrameToolPaletteMain::SetPageButtons(int n) {
  for (int i = 0; i < 5; ++i) buttons_[i]->SetState(i + 1 == n);
}

void CFrameToolPaletteMain::DetachObservers() {
  RemovePage(tab_);
  for (auto& b : buttons_) b->Detach(*this);
  CFrameToolPaletteBase::DetachObservers();
}

void CFrameToolPaletteMain::PanelOpened(const DG::PanelOpenEvent& ev) {
  CFrameToolPaletteBase::PanelOpened(ev);
  SetClientHeight(kMainPaletteTop);
}

void CFrameToolPaletteMain::PanelClosed(const DG::PanelCloseEvent& ev) {
  if (gMain == this) gMain = nullptr;
  CFrameToolPaletteBase::PanelClosed(ev);
}

void CFrameToolPaletteMain::PanelResized(const DG::PanelResizeEvent&) {
  GuardPanelCall("palette resized", [&] { LayoutPage(tab_, kMainPaletteTop); });
}

void CFrameToolPaletteMain::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  const short id = ev.GetSource()->GetId();
  GuardPaletteCommand("main palette button", [&] {
    switch (id) {
      case kBtnTools:
      case kBtnSelect:
        SelectPage(id);
        break;
      case kBtnSettings:
        CFramePrefsDlg::Run();
        break;
      case kBtnHelp:
        Settings().ShowHelp(nullptr);
        break;
      case kBtnRender:
        ExportDaeAndRender();
        break;
      default:
        break;
    }
  });
  // A command button springs back on every path, also when its command failed.
  if (id >= kBtnSettings && id <= kBtnHelp) buttons_[id - 1]->SetState(false);
}

bool ToggleMainPalette(int action) {
  if (action == 0) return gMain == nullptr;
  if (gMain != nullptr) {
    gMain->SendCloseRequest();
    return false;
  }
  auto* palette = new (std::nothrow) CFrameToolPaletteMain();
  if (palette == nullptr) return true;
  gMain = palette;
  if (!palette->EventsStarted()) {
    palette->StartEvents();
    palette->SelectPage(Settings().Block().GetInt(Frs1::kMainPage));
  }
  palette->Show();
  return true;
}

// --- tools page ------------------------------------------------------------------------

CFrameMainTools::CFrameMainTools(CFrameToolPaletteBase& palette, DG::TabControl& tab)
    : CFrameToolChild(palette, tab, LangResourceId(kMainToolsRes), kToolsKeys), automationOff_(*this, kAutomationOff) {
  automationOff_.Attach(static_cast<DG::CheckItemObserver&>(*this));
  for (int i = 0; i < 5; ++i) {
    buttons_[i] = std::make_unique<DG::IconButton>(*this, static_cast<short>(kPlankPaletteButton + i));
    buttons_[i]->Attach(static_cast<DG::ButtonItemObserver&>(*this));
  }
}

CFrameMainTools::~CFrameMainTools() = default;

void CFrameMainTools::DoCommand(Int32 itemId) {
  GuardPaletteCommand("main palette tools", [&] {
    ClearFocus();
    switch (itemId) {
      case kCmdDumpSwitch: {
        unsigned char& dump = Settings().Block().Byte(Frs1::kDumpSwitch);
        dump = dump != 0 ? 0 : 1;
        if (dump != 0)
          kl::CAcadLogWnd::AddText(
              "Alt+0 pressed: Enables dumping internal information. Press Alt+0 again to stop dumping.\n");
        break;
      }
      case kCmdFascia:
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

void CFrameMainTools::ShowPageHelp() { Settings().ShowHelp("sptoc"); }

void CFrameMainTools::RefreshPage() { automationOff_.SetState(Settings().Block().Byte(Frs1::kUpdateOff) != 0); }

void CFrameMainTools::ButtonClicked(const DG::ButtonClickEvent& ev) { DoCommand(ev.GetSource()->GetId()); }

void CFrameMainTools::CheckItemChanged(const DG::CheckItemChangeEvent&) {
  GuardPaletteCommand("update automation switch", [&] {
    CFrameSettings& settings = Settings();
    const bool wantOff = automationOff_.IsChecked();
    bool apply = true;
    if (settings.Block().Byte(Frs1::kUpdateOff) == 0 && !SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift))
      apply = kl::MsgBox(kMsgOkCancel, settings.GetStr(kStrAutomationWarning).c_str(), nullptr) == kAnswerOk;
    if (apply) settings.SetUpdateAutomationOff(wantOff);
    automationOff_.SetState(settings.Block().Byte(Frs1::kUpdateOff) != 0);
  });
}

// --- selection page ----------------------------------------------------------------------

CFrameMainSelect::CFrameMainSelect(CFrameToolPaletteBase& palette, DG::TabControl& tab)
    : CFrameToolChild(palette, tab, LangResourceId(kMainSelectRes), nullptr) {
  items_.push_back(std::make_unique<DG::LeftText>(*this, 1));
  for (short id : {2, 3, 4, 6, 7, 8, 11, 13}) {
    auto button = std::make_unique<DG::Button>(*this, id);
    button->Attach(static_cast<DG::ButtonItemObserver&>(*this));
    items_.push_back(std::move(button));
  }
  auto split = std::make_unique<DG::SplitButton>(*this, 5);
  split->Attach(static_cast<DG::ButtonItemObserver&>(*this));
  items_.push_back(std::move(split));
  items_.push_back(std::make_unique<DG::TextEdit>(*this, 9));
  items_.push_back(std::make_unique<DG::LeftText>(*this, 10));
  automations_ = std::make_unique<DG::PopUp>(*this, kAutomationPopup);
  automations_->Attach(static_cast<DG::PopUpObserver&>(*this));
}

CFrameMainSelect::~CFrameMainSelect() { automations_->Detach(static_cast<DG::PopUpObserver&>(*this)); }

// The other selection commands come with the plank model; the page shows their items.
void CFrameMainSelect::DoCommand(Int32 itemId) {
  if (itemId == kCmdMultiply) MultiplyObjects();
}
void CFrameMainSelect::ShowPageHelp() { Settings().ShowHelp("sppalselect"); }
void CFrameMainSelect::RefreshPage() { FillAutomations(); }

void CFrameMainSelect::FillAutomations() {
  DG::PopUp& popup = *automations_;
  popup.DeleteAllItems();
  CFrameSettings& settings = Settings();
  popup.AppendItem(settings.GetStr(kStrSelectEntry));
  for (const XMLItem& node : SelAutomationNodes()) popup.AppendItem(SelAutomationName(node));
  popup.AppendSeparator();
  const std::string dumps = settings.GetStr(kStrDumpEntries);
  std::size_t from = 0;
  for (int i = 0; i < kDumpEntries; ++i) {
    const std::size_t comma = i + 1 < kDumpEntries ? dumps.find(',', from) : std::string::npos;
    popup.AppendItem(
        dumps.substr(std::min(from, dumps.size()), comma == std::string::npos ? std::string::npos : comma - from));
    from = comma == std::string::npos ? dumps.size() : comma + 1;
  }
  popup.SelectItem(1);
}

void CFrameMainSelect::RunPopupEntry(short entry) {
  const short count = automations_->GetItemCount();
  // Entries: "Select...", the automations, a separator, the four dumps.
  if (entry >= 2 && entry <= count - kDumpEntries - 1) {
    const std::vector<XMLItem> nodes = SelAutomationNodes();
    const std::size_t index = static_cast<std::size_t>(entry - 2);
    if (index < nodes.size()) RunSelAutomation(nodes[index]);
  }
  // The dumps are not part of this build; the first entry and the separator do nothing.
}

void CFrameMainSelect::PopUpChanged(const DG::PopUpChangeEvent& ev) {
  if (ev.GetSource() != automations_.get()) return;
  const short entry = automations_->GetSelectedItem();
  GuardPaletteCommand("main palette automations", [&] { RunPopupEntry(entry); });
  automations_->SelectItem(1);
}
void CFrameMainSelect::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPaletteCommand("main palette selection", [&] { DoCommand(ev.GetSource()->GetId()); });
}
