// The main palette's selection page (MainSelect.hpp).
#include "Palettes/MainSelect.hpp"

#include <algorithm>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "DG/Button.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/Multiply.hpp"
#include "Palettes/SelAutomation.hpp"
#include "Plank/Relations.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/SelectionKeeper.hpp"

namespace {

constexpr Int32 kStrSelectEntry = 122;  // "Select..."
constexpr Int32 kStrDumpEntries = 151;  // the four dumps, comma-separated
constexpr int kDumpEntries = 4;
// The settings block's bytes of the "Elem. object" options.
constexpr std::size_t kAllCompositeLayers = 306;  // every layer of each element
constexpr std::size_t kNoZoom = 307;               // no zoom to the selected elements
constexpr Int32 kStrSelectTargets = 3;  // "Please select targets with ArchiCAD selection tool"
constexpr Int32 kRelElemPart = 4002;    // element part → its element
constexpr UInt8 kOwnerNotCounting = 0x2;
constexpr short kStyleEmphasised = 16;
constexpr Int32 kIconOptionOn = 32674, kIconOptionOff = 32675;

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
  owner_ = split.get();
  // The resource text holds the button's text and its options, split by '|'.
  ownerText_ = split->GetText();
  for (std::size_t from = 0, bar = 0; bar != std::string::npos; from = bar + 1) {
    bar = ownerText_.find('|', from);
    const std::string part = ownerText_.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
    if (from == 0)
      split->SetText(part);
    else
      split->AppendItem(part);
  }
  ownerEvents_.page = this;
  split->Attach(ownerEvents_);
  ShowOwnerOptions();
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
    if (itemId == kShowOwner) SelectOwners();
  });
}
void CFrameMainSelect::SelectOwners() {
  kl::CElemListHolder selection;
  const GSErrCode read = selection.FillFromSelection(0, false, false, false, true);
  if (read != NoError && read != APIERR_NOSEL) kl::ThrowAcadException(read, "the selection cannot be read");
  const bool allLayers = Settings().Block().Byte(kAllCompositeLayers) != 0;
  std::vector<API_Guid> owners;
  kl::GuidSet seen;
  auto add = [&](const API_Guid& g) {
    if (!seen.insert(g).second) return false;
    owners.push_back(g);
    return true;
  };
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    CFrameElemRelations element;
    if (!element.OpenGuid(selection.GetItem(i)->guid, false)) continue;
    for (const auto& [key, r] : element.relations.Relations()) {
      const bool owner = r.type == kRelInDrawing || r.type == kRelElemPart ||
                         (r.type == kRelMemberOf && (r.flag2 & kOwnerNotCounting) == 0);
      if (!owner || !add(r.guid) || !allLayers) continue;
      // The element's other layers: each layer relates to every other one.
      CFrameElemRelations layer;
      if (!layer.OpenGuid(r.guid, false)) continue;
      for (const auto& [k, l] : layer.relations.Relations())
        if (l.type == kRelLayerLayer) add(l.guid);
    }
  }
  if (owners.empty()) {
    Settings().AlertResF(kStrSelectTargets);
    return;
  }
  Int32 flags = kl::CAcadElemSelect::kClearSelection;
  if (Settings().Block().Byte(kNoZoom) == 0) flags |= kl::CAcadElemSelect::kZoom;
  kl::CAcadElemSelect select(EnvOwn().LangRecord().msgBase, flags);
  for (const API_Guid& g : owners) select.AddElemByGuid(g);
  select.Select();
}

void CFrameMainSelect::OwnerOptionChosen(short entry) {
  const std::size_t byte = entry == 1 ? kAllCompositeLayers : entry == 2 ? kNoZoom : 0;
  if (byte == 0) return;
  unsigned char& flag = Settings().Block().Byte(byte);
  flag = flag != 0 ? 0 : 1;
  ShowOwnerOptions();
}

void CFrameMainSelect::ShowOwnerOptions() {
  if (owner_ == nullptr || owner_->GetItemCount() < 2) return;
  const bool on[2] = {Settings().Block().Byte(kAllCompositeLayers) != 0,
                      Settings().Block().Byte(kNoZoom) == 0};
  for (short k = 0; k < 2; ++k) {
    owner_->SetItemIcon(short(k + 1), on[k] ? kIconOptionOn : kIconOptionOff);
    owner_->SetItemFontStyle(short(k + 1), on[k] ? kStyleEmphasised : 0);
  }
}

void CFrameMainSelect::OwnerEvents::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  const short entry = ev.GetSelectedItem();
  GuardPaletteCommand("main palette selection: options", [&] { page->OwnerOptionChosen(entry); });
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
