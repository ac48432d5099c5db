// The "Adjust planks" page of the plank palette.
#include "Palettes/JoinSideTool.hpp"

#include "Core/ConfigStore.hpp"
#include "PageItems.hpp"
#include "Palettes/ToolPalette.hpp"

namespace {

constexpr Int32 kStrCutModes = 56;     // short text, TAB, text with a plane in use
constexpr Int32 kStrMarkLines = 60;    // "To sides,Center only"
constexpr Int32 kStrPosX = 61;         // begin, center, end
constexpr Int32 kStrPosY = 62;         // bottom, center, top
constexpr Int32 kStrEndShapes = 75;    // "Angled", ... "Straight long"
constexpr Int32 kStrSides = 93;        // "Top,Front,Bottom,Back,Begin,End"
constexpr Int32 kStrPlaneInUse = 138;  // "Not selected and drawing plane exists - using it"
constexpr double kLengthLimit = 9999.0;
constexpr double kFontSizeMax = 100.0;
// Used as the length limit of the mark text field, one character less than kMarkTextSize.
constexpr std::size_t kMarkTextMax = CFrameJoinSideToolSettings::kMarkTextSize - 1;

// The first two ids belong to the operator items and are handled by ops_ in DoCommand; the last
// two are this page's own commands.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameOperatorItems::kGetOperators, '1', DG::Key::Alt, 0, 0},
                                                   {CFrameOperatorItems::kGetMarquee, '2', DG::Key::Alt, 0, 0},
                                                   {CFrameJoinSideTool::kDo, '3', DG::Key::Alt, 0, 0},
                                                   {CFrameJoinSideTool::kPickPlane, '4', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

}  // namespace

CFrameJoinSideTool::CFrameJoinSideTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                       const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kJoinSideRes), kKeys),
      services_(services),
      ops_(*this, services),
      do_(*this, kDo),
      pickPlane_(*this, kPickPlane),
      result_(*this, kResult),
      adjust_(*this, kAdjust),
      mark_(*this, kMark),
      textDir_(*this, kTextDir),
      trim_(*this, kTrim),
      gap_(*this, kGap),
      fontSize_(*this, kFontSize),
      cutMode_(*this, kCutMode),
      lines_(*this, kLines),
      posX_(*this, kPosX),
      posY_(*this, kPosY),
      endShape_(*this, kEndShape),
      surface_(*this, kSurface),
      text_(*this, kText),
      gapLabel_(*this, kGapLabel),
      cutModeLabel_(*this, kCutModeLabel),
      linesLabel_(*this, kLinesLabel),
      textLabel_(*this, kTextLabel),
      textNote_(*this, kTextNote),
      posXLabel_(*this, kPosXLabel),
      posYLabel_(*this, kPosYLabel),
      fontLabel_(*this, kFontSizeLabel),
      endShapeLabel_(*this, kEndShapeLabel),
      surfaceLabel_(*this, kSurfaceLabel),
      targetsLabel_(*this, kTargetsLabel),
      separator_(*this, kSeparator) {
  // The operator items live in ops_, so they are registered through it; the list below holds only
  // the page's own controls.
  ops_.ObserveBy(*this);
  Observe({&do_, &pickPlane_, &adjust_, &mark_, &textDir_, &trim_, &cutMode_, &lines_, &posX_, &posY_, &endShape_,
           &surface_, &gap_, &fontSize_, &text_});
  text_.SetMaxLength(static_cast<Int32>(kMarkTextMax));
  gap_.SetRange(-kLengthLimit, kLengthLimit);
  fontSize_.SetRange(0, kFontSizeMax);
  // DrawingPlane may give null, and then plane_ keeps its initial value. Otherwise the four
  // numbers are copied, so a plane picked later on this page replaces only the page's copy.
  if (const double* plane = services_.DrawingPlane())
    for (int i = 0; i < 4; ++i) plane_[std::size_t(i)] = plane[i];
}

CFrameJoinSideTool::~CFrameJoinSideTool() {
  GuardPaletteCommand("adjust planks closed", [&] { StoreSettings(); });
}

void CFrameJoinSideTool::ShowPageHelp() { services_.ShowHelp("sppalplankside"); }

void CFrameJoinSideTool::RefreshPage() {
  // Filling and selecting may report edits. While filling_ is set StoreSettings does nothing, so a
  // half-filled page cannot overwrite the settings that are about to be read.
  filling_ = true;
  pageitems::FillPopup(endShape_, pageitems::SplitList(services_.Str(kStrEndShapes)));
  pageitems::FillPopup(surface_, pageitems::SplitList(services_.Str(kStrSides)));
  pageitems::FillPopup(lines_, pageitems::SplitList(services_.Str(kStrMarkLines)));
  pageitems::FillPopup(posX_, pageitems::SplitList(services_.Str(kStrPosX)));
  pageitems::FillPopup(posY_, pageitems::SplitList(services_.Str(kStrPosY)));
  // The popups are filled before the settings are applied, because SelectValue needs the entries
  // to be there. The cut mode texts also depend on whether a plane is in use at this moment.
  pageitems::FillPopup(cutMode_, CutModeTexts(services_.Str(kStrCutModes), PlaneInUse()));
  CFrameJoinSideToolSettings s;
  ReadJoinSideSettings(services_.Config(), s);
  s.ForRefresh();
  gap_.SetValue(s.gap);
  pageitems::SelectValue(cutMode_, s.cutMode);
  pageitems::SelectValue(endShape_, s.endShape);
  adjust_.SetState(s.adjust);
  mark_.SetState(s.mark);
  textDir_.SetState(s.textInLineDir);
  trim_.SetState(s.trimLines);
  pageitems::SelectValue(lines_, s.markLines);
  pageitems::SelectValue(surface_, s.targetSurface);
  text_.SetText(s.markText);
  pageitems::SelectValue(posX_, s.textPosX);
  pageitems::SelectValue(posY_, s.textPosY);
  fontSize_.SetValue(s.fontSize);
  // Cleared before UpdateItems, which sets and clears filling_ itself. Calling UpdateItems in the
  // middle of a fill would end the protection too early.
  filling_ = false;
  UpdateItems();
}

// The counterpart of RefreshPage: each setting shown there is read back here. A new setting has to
// be added to both, or each store would write its default value.
CFrameJoinSideToolSettings CFrameJoinSideTool::ReadItems() const {
  CFrameJoinSideToolSettings s;
  s.gap = gap_.GetValue();
  s.cutMode = pageitems::ValueOf(cutMode_);
  s.endShape = pageitems::ValueOf(endShape_);
  s.adjust = adjust_.IsChecked();
  s.mark = mark_.IsChecked();
  s.textInLineDir = textDir_.IsChecked();
  s.trimLines = trim_.IsChecked();
  s.markLines = pageitems::ValueOf(lines_);
  s.targetSurface = pageitems::ValueOf(surface_);
  s.markText = text_.GetText();
  s.textPosX = pageitems::ValueOf(posX_);
  s.textPosY = pageitems::ValueOf(posY_);
  s.fontSize = fontSize_.GetValue();
  return s;
}

void CFrameJoinSideTool::StoreSettings() {
  if (!filling_) WriteJoinSideSettings(services_.Config(), ReadItems());
}

// Builds a temporary operator set from the picked elements and the page's plane and lets it
// decide, so the page shows a plane as in use by the same test that the operator type provides.
bool CFrameJoinSideTool::PlaneInUse() const {
  CFrameJoinSideOperators ops;
  ops.picked = ops_.OperatorGuids();
  ops.plane = plane_;
  return ops.PlaneInUse();
}

// Brings the page in line with its check boxes, operators and selection. Disabled items keep their
// values, and ReadItems still reads and stores them, so switching a group off and on again loses
// nothing.
void CFrameJoinSideTool::UpdateItems() {
  const bool adjust = adjust_.IsChecked();
  for (DG::Item* item :
       std::initializer_list<DG::Item*>{&gapLabel_, &gap_, &cutModeLabel_, &cutMode_, &endShapeLabel_, &endShape_})
    pageitems::SetEnabled(item, adjust);
  const bool mark = mark_.IsChecked();
  for (DG::Item* item : std::initializer_list<DG::Item*>{&linesLabel_, &lines_, &textLabel_, &text_, &textNote_,
                                                         &posXLabel_, &posX_, &posYLabel_, &posY_, &fontLabel_,
                                                         &fontSize_, &textDir_, &surfaceLabel_, &surface_, &trim_})
    pageitems::SetEnabled(item, mark);
  const bool plane = PlaneInUse();
  // Refilling the popup may report an edit of kCutMode; the flag keeps that from being stored as a
  // choice of the user.
  filling_ = true;
  pageitems::FillPopup(cutMode_, CutModeTexts(services_.Str(kStrCutModes), plane));
  filling_ = false;
  ops_.UpdateTexts(*this, true);
  // Has to come after UpdateTexts, so that the plane note replaces the operators text instead of
  // being overwritten by it.
  if (plane) ops_.operatorsText.SetText(services_.Str(kStrPlaneInUse));
}

void CFrameJoinSideTool::Run() {
  // Read once, so the values stored and the values used for the run are the same, and the settings
  // are kept even if the run fails.
  const CFrameJoinSideToolSettings s = ReadItems();
  WriteJoinSideSettings(services_.Config(), s);
  CFrameJoinSideOperators operators;
  operators.picked = ops_.OperatorGuids();
  operators.plane = plane_;
  // Handed to MarqueeFor and kept as a local of Run, so it is still alive while AdjustPlanks uses
  // the marquee.
  kl::CAcadMarquee host;
  CFrameJoinToolResult result;
  AdjustPlanks(services_, s, pageitems::SelectedGuids(), operators, ops_.MarqueeFor(host), &result);
  // Runs before the result texts are set, because it rewrites the targets and operators texts. In
  // the other order the counts or notes of the run would be lost at once. When the tool did not
  // run, these refreshed texts are what remains.
  UpdateItems();
  if (!result.ran) return;
  result_.SetText(result.text);
  ops_.targetsText.SetText(result.targetsText);
  ops_.operatorsText.SetText(result.operatorsText);
}

void CFrameJoinSideTool::PickPlane() {
  // The pick works on a local copy, so plane_ and the picked operators stay as they were when
  // PickAdjustPlane returns false.
  CFrameJoinSideOperators operators;
  operators.picked = ops_.OperatorGuids();
  operators.plane = plane_;
  std::string status;
  if (PickAdjustPlane(services_.Texts(), operators, planePicker, status)) {
    // A picked plane takes the place of the operators picked before; both would otherwise be
    // passed together to the next run.
    ops_.Operators().Clear();
    plane_ = operators.plane;
  }
  // Shown after a successful and a failed pick alike; an empty status leaves the earlier result
  // text.
  if (!status.empty()) result_.SetText(status);
  UpdateItems();
}

void CFrameJoinSideTool::DoCommand(Int32 itemId) {
  GuardPaletteCommand("adjust planks", [&] {
    // The operator items get the id first, and true means they handled it. Run and PickPlane call
    // UpdateItems themselves, so only this branch needs the call. Other ids do nothing.
    if (ops_.DoCommand(itemId)) {
      UpdateItems();
    } else if (itemId == kDo) {
      Run();
    } else if (itemId == kPickPlane) {
      PickPlane();
    }
  });
}

void CFrameJoinSideTool::ItemEdited(short id) {
  switch (id) {
    case kAdjust:
    case kMark:
    case kTextDir:
    case kTrim:
      // The check boxes decide which items are enabled, so they need UpdateItems after the store.
      // For example, clearing kMark stores the new state and then disables the text, position and
      // font items.
      StoreSettings();
      UpdateItems();
      return;
    case kCutMode:
    case kLines:
    case kPosX:
    case kPosY:
    case kEndShape:
    case kSurface:
      // A popup changes no other item, so storing is enough. Edits reported while the lists are
      // being filled are skipped.
      if (!filling_) StoreSettings();
      return;
    default:
      // The remaining observed items, such as the gap, font size and mark text, are stored on each
      // edit without touching the rest of the page.
      StoreSettings();
      return;
  }
}

void CFrameJoinSideTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  // The selection supplies the targets and can alter the texts, but no setting, so nothing is
  // stored here.
  GuardPaletteCommand("adjust planks", [&] { UpdateItems(); });
}
