// The "Cut and join" page of the plank palette.
#include "Palettes/CutTool.hpp"

#include <memory>

#include "Core/ConfigStore.hpp"
#include "Core/TextCatalogue.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Palettes/ToolPalette.hpp"

namespace {

constexpr Int32 kStrSearchAll = 33;    // "Searching all planks from the cutting place"
constexpr Int32 kStrCutSelected = 34;  // "Cut or join selected planks"
// The operator flags CollectToolTargets gets without an operator list.
constexpr UInt32 kNoOperatorFlags = 2;

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {
    {CFrameCutTool::kCut, '3', DG::Key::Alt, 0, 0}, {CFrameCutTool::kJoin, '4', DG::Key::Alt, 0, 0}, {0, 0, 0, 0, 0}};

// The gap is compared exactly, so even a tiny difference between the control and the block counts
// as a changed page.
bool SamePage(const CFrameCutToolPage& a, const CFrameCutToolPage& b) {
  return a.jointEntry == b.jointEntry && a.cutType == b.cutType && a.gap == b.gap;
}

}  // namespace

CFrameCutTool::CFrameCutTool(CFrameToolPaletteBase& palette, DG::TabControl& tab, const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kCutPageRes), kKeys),
      services_(services),
      jointLabel_(*this, kJointLabel),
      cutTypeLabel_(*this, kCutTypeLabel),
      gapLabel_(*this, kGapLabel),
      targetsLabel_(*this, kTargetsLabel),
      targets_(*this, kTargets),
      status_(*this, kStatus),
      cut_(*this, kCut),
      join_(*this, kJoin),
      joint_(*this, kJoint),
      click_(*this, kClick, 1),
      drawLine_(*this, kDrawLine, 1),
      gap_(*this, kGap) {
  Observe({&cut_, &join_, &joint_, &click_, &drawLine_, &gap_});
  // A gap may be negative as well as positive.
  gap_.SetRange(-9999.0, 9999.0);
}

CFrameCutTool::~CFrameCutTool() {
  // Only a value the block does not hold yet is written: looking at the page does
  // not clear the operation cut dialog's fields.
  if (filled_)
    GuardPanelCall(services_, "cut page closed", [&] {
      // The block is read afresh here, not remembered from when the page was filled, so the
      // comparison is with what it holds at closing. The controls can still be read because
      // members outlive the destructor's body. Without the filled_ test, a page that was never
      // filled would store its blank controls as settings.
      if (!SamePage(ReadPage(), RefreshCutToolPage(services_.Config()))) StoreSettings();
    });
}

// Fills the controls from the settings block. The joint names must be in the list before an entry
// can be selected, and filled_ is set only once every control has its value.
void CFrameCutTool::RefreshPage() {
  joint_.DeleteAllItems();
  for (const std::string& name : CutToolJointNames(services_.Texts())) joint_.AppendItem(name);
  const CFrameCutToolPage page = RefreshCutToolPage(services_.Config());
  joint_.SelectItem(static_cast<short>(page.jointEntry));
  // Entries count from 1, and 0 means nothing is selected. If the stored entry selects nothing,
  // the first name is taken instead.
  if (joint_.GetSelectedItem() == 0) joint_.SelectItem(1);
  if (page.cutType == 1)
    click_.Select();
  else
    drawLine_.Select();
  gap_.SetValue(page.gap);
  filled_ = true;
  UpdateTexts();
}

CFrameCutToolPage CFrameCutTool::ReadPage() const {
  CFrameCutToolPage page;
  // With no joint selected the page reports entry 1, the same fallback RefreshPage uses, so
  // callers never get 0.
  page.jointEntry = joint_.GetSelectedItem() >= 1 ? joint_.GetSelectedItem() : 1;
  page.cutType = click_.IsSelected() ? 1 : 2;
  page.gap = gap_.GetValue();
  return page;
}

void CFrameCutTool::StoreSettings() { WriteCutToolSettings(services_.Config(), CutToolSettingsFromPage(ReadPage())); }

bool CFrameCutTool::GetNoSelectionText(char* buffer, std::size_t size) {
  services_.Texts().GetBuf(buffer, size, kStrSearchAll);
  return true;
}

bool CFrameCutTool::GetSelectionText(char* buffer, std::size_t size) {
  services_.Texts().GetBuf(buffer, size, kStrCutSelected);
  return true;
}

void CFrameCutTool::UpdateTexts() {
  UpdateTargetsText(*this, &targets_, false, nullptr, nullptr, nullptr, false, nullptr);
}

// Both commands work on the values now in the controls, not on the stored settings. Other item ids
// are ignored.
void CFrameCutTool::DoCommand(Int32 itemId) {
  if (itemId != kCut && itemId != kJoin) return;
  GuardPaletteCommand("cut and join", [&] {
    const CFrameCutToolPage page = ReadPage();
    std::string status;
    GSErrCode err = NoError;
    if (itemId == kCut) {
      err = CutToolDoCut(services_, page, &status);
    } else {
      // Join is given a function that collects its targets into the list it passes in; cut takes
      // no such function.
      err = CutToolDoJoin(services_, page, &status, [](CFramePlankList& list) {
        return CollectToolTargets(list, kJoinToolTargetFlags, false, nullptr, nullptr, kNoOperatorFlags, nullptr);
      });
    }
    // After an error or an empty status the previous status text stays on the page.
    if (err == NoError && !status.empty()) status_.SetText(status);
    UpdateTexts();
  });
}

void CFrameCutTool::ShowPageHelp() { services_.ShowHelp("sppalplankcut"); }

// Whichever control was edited, the whole page is written.
void CFrameCutTool::ItemEdited(short) { StoreSettings(); }

void CFrameCutTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPanelCall(services_, "cut and join", [&] { UpdateTexts(); });
}
