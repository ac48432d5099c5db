// The main palette's selection page (MainSelect.hpp).
#include "Palettes/MainSelect.hpp"

#include <algorithm>

#include "Core/FrameSettings.hpp"
#include "DG/Button.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/Multiply.hpp"
#include "Palettes/SelAutomation.hpp"

namespace {

constexpr Int32 kStrSelectEntry = 122;  // "Select..."
constexpr Int32 kStrDumpEntries = 151;  // the four dumps, comma-separated
constexpr int kDumpEntries = 4;

}  // namespace

CFrameMainSelect::CFrameMainSelect(CFrameToolPaletteBase& palette, DG::TabControl& tab)
    : CFrameToolChild(palette, tab, LangResourceId(kMainSelectRes), nullptr) {
  items_.push_back(std::make_unique<DG::LeftText>(*this, kShowRelatedLabel));
  for (short id : {kShowInPlan, kShowIn3D, kShowElemDrawing, kShowDimDrawing, kSelectSame, kSameUsage, kMultiply,
                   kReserve}) {
    auto button = std::make_unique<DG::Button>(*this, id);
    Observe(*button);
    items_.push_back(std::move(button));
  }
  auto split = std::make_unique<DG::SplitButton>(*this, kShowOwner);
  Observe(*split);
  items_.push_back(std::move(split));
  items_.push_back(std::make_unique<DG::TextEdit>(*this, kUsagePattern));
  items_.push_back(std::make_unique<DG::LeftText>(*this, kOtherLabel));
  automations_ = std::make_unique<DG::PopUp>(*this, kAutomations);
  Observe(*automations_);
}

CFrameMainSelect::~CFrameMainSelect() = default;

// The other selection commands come with the plank model; the page shows their items.
void CFrameMainSelect::DoCommand(Int32 itemId) {
  GuardPaletteCommand("main palette selection", [&] {
    if (itemId == kMultiply) MultiplyObjects();
  });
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

void CFrameMainSelect::ItemEdited(short id) {
  if (id != kAutomations) return;
  const short entry = automations_->GetSelectedItem();
  GuardPaletteCommand("main palette automations", [&] { RunPopupEntry(entry); });
  automations_->SelectItem(1);
}
