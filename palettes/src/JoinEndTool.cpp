// The "Join ends" page of the plank palette.
#include "Palettes/JoinEndTool.hpp"

#include <vector>

#include "Core/ConfigStore.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Palettes/ToolPalette.hpp"

namespace {

// Each row ties an Alt key to an item id that DoCommand also switches on: Alt+2 to kGetMarquee,
// Alt+3 to kDo. A new key needs an id with a case there, since DoCommand ignores unknown ids.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameJoinEndTool::kGetMarquee, '2', DG::Key::Alt, 0, 0},
                                                   {CFrameJoinEndTool::kDo, '3', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

// The selected elements, projection copies' sections by their parents.
std::vector<API_Guid> SelectedElements() {
  kl::CElemListHolderNoDup selection;
  selection.sectionToParent = true;
  const GSErrCode err = selection.FillFromSelection(0, false, true, false, true);
  // APIERR_NOSEL is let through, so having nothing selected is left for JoinEnds to deal with.
  // Other errors throw, which leaves Join before any element is touched.
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "Reading the selection failed");
  std::vector<API_Guid> guids;
  for (std::size_t i = 0; i < selection.Count(); ++i) guids.push_back(selection.GetItem(i)->guid);
  return guids;
}

}  // namespace

CFrameJoinEndTool::CFrameJoinEndTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                     const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kJoinEndPageRes), kKeys),
      services_(services),
      gapLabel_(*this, kGapLabel),
      targets_(*this, kTargets),
      hint_(*this, kHint),
      targetsLabel_(*this, kTargetsLabel),
      settingsLabel_(*this, kSettingsLabel),
      result_(*this, kResult),
      separator_(*this, kSeparator),
      do_(*this, kDo),
      getMarquee_(*this, kGetMarquee),
      show_(*this, kShow),
      gap_(*this, kGap) {
  Observe({&do_, &getMarquee_, &show_, &gap_});
  gap_.SetRange(-9999.0, 9999.0);
}

CFrameJoinEndTool::~CFrameJoinEndTool() {
  // Without filled_, closing a page that was never refreshed would write the gap field's initial
  // value over the stored one.
  if (filled_) GuardPanelCall(services_, "join ends page closed", [&] { StoreSettings(); });
}

void CFrameJoinEndTool::RefreshPage() {
  UpdateTexts();
  CFrameJoinEndToolSettings stored;
  stored.gap = gap_.GetValue();
  ReadJoinEndSettings(services_.Config(), stored);  // a short block keeps the gap shown
  gap_.SetValue(stored.gap);
  // Set last, so if reading the settings throws on the first refresh, the destructor still writes
  // nothing.
  filled_ = true;
}

void CFrameJoinEndTool::StoreSettings() {
  CFrameJoinEndToolSettings s;
  s.gap = gap_.GetValue();
  WriteJoinEndSettings(services_.Config(), s);
}

void CFrameJoinEndTool::UpdateTexts() {
  UpdateTargetsText(*this, &targets_, false, nullptr, nullptr, nullptr, HasMarquee(), &show_);
}

void CFrameJoinEndTool::Join() {
  StoreSettings();
  const std::vector<API_Guid> targets = SelectedElements();
  // The page's marquee, else the host's current one.
  kl::CAcadMarquee current;
  // Points into marquee_ or into the local current, which is declared outside the branches so that
  // its polygon outlives the JoinEnds call. It stays null when neither has a marquee.
  const CklgeoPoly* marquee = nullptr;
  if (HasMarquee())
    marquee = &marquee_.polygon;
  else if (current.Read(false))
    marquee = &current.polygon;
  CFrameJoinToolResult result;
  // On an error, or when the tool did not run, the text of the previous result stays on the page.
  if (JoinEnds(services_, targets, gap_.GetValue(), marquee, &result) != NoError) return;
  if (result.ran) result_.SetText(result.text);
}

void CFrameJoinEndTool::DoCommand(Int32 itemId) {
  GuardPaletteCommand("join ends", [&] {
    switch (itemId) {
      case kDo:
        Join();
        break;
      case kGetMarquee:
        marquee_.Read(false);
        break;
      case kShow:
        marquee_.Restore();
        break;
      default:
        // Unknown ids leave the lambda here and skip the text update below.
        return;
    }
    // Reading or restoring the marquee and joining can all change what the targets text should
    // say, so the three commands share this update.
    UpdateTexts();
  });
}

void CFrameJoinEndTool::ShowPageHelp() { services_.ShowHelp("sppalplankjoin"); }

// The id is not needed: the gap is the only value StoreSettings takes from the page.
void CFrameJoinEndTool::ItemEdited(short) { StoreSettings(); }

void CFrameJoinEndTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPanelCall(services_, "join ends", [&] { UpdateTexts(); });
}
