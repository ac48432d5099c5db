// The boards page of the element palette (ElemBoardTool.hpp).
#include "ElementTools/ElemBoardTool.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "Boards/BoardAppearance.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/PanelingCommands.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Program.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElementTools/BoardPageCommands.hpp"
#include "ElementTools/BoardProfileCommand.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemToolRun.hpp"
#include "Elements/Elem.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Marquee.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/ViewPlane.hpp"
#include "KlUi/IconList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {

// Main texts.
constexpr Int32 kStrWorkedOn = 72;  // "Worked on %d element(s)."
// The element filter of the plank list of the selected panel: boards only, a
// projection standing for its master.
constexpr UInt32 kJoinBoardFlags = 0x46005;
// A polygon counts as picked when its normal's components add up to more than this.
constexpr double kPickedNormal = 0.5;
// A board has a panel profile above this pattern width.
constexpr double kProfiledDx = 0.0005;
// The paneling popup's mark of the shown board's paneling.
constexpr UInt32 kMarkedEntry = 0x1u;
// Bytes of a board's paneling id.
constexpr std::size_t kPanelingIdMax = 255;

// The constructor sets this pointer and the destructor clears it if it still names that page, so a
// page built before the old one is destroyed stays registered.
CFrameElemBoardTool* gShownBoardPage = nullptr;

// Alt+3 to Alt+8 map to the command buttons; the all-zero row closes the table, so new keys go
// before it.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {
    {CFrameElemBoardTool::kCut, '3', DG::Key::Alt, 0, 0},      {CFrameElemBoardTool::kJoin, '4', DG::Key::Alt, 0, 0},
    {CFrameElemBoardTool::kNailings, '5', DG::Key::Alt, 0, 0}, {CFrameElemBoardTool::kSetShape, '6', DG::Key::Alt, 0, 0},
    {CFrameElemBoardTool::kExplode, '7', DG::Key::Alt, 0, 0},  {CFrameElemBoardTool::kSawCuts, '8', DG::Key::Alt, 0, 0},
    {0, 0, 0, 0, 0}};

// The wrapper gives the command a type of its own, and Program() looks its slot up by that type.
struct SBoardPageEntry {
  BoardPageCommand command;
};

// Returns a reference, so SetBoardPageCommand and RunPageCommand work on the same slot.
BoardPageCommand& PageCommand() { return Program().Get<SBoardPageEntry>().command; }

// Calls the profile and nailing entry; an unset entry fails the command.
void RunPageCommand(Int32 item, bool remove) {
  const BoardPageCommand& command = PageCommand();
  if (!command) ThrowUnfilledEntry("the boards page's profile and nailing command");
  command(item, remove);
}

}  // namespace

// Replaces whatever was set before. An empty command makes RunPageCommand refuse again.
void SetBoardPageCommand(BoardPageCommand command) { PageCommand() = std::move(command); }

CFrameElemBoardTool* CFrameElemBoardTool::Shown() { return gShownBoardPage; }

// False tells the caller that no page exists and the text was not shown.
bool ShowBoardPageResult(const std::string& text) {
  CFrameElemBoardTool* page = CFrameElemBoardTool::Shown();
  if (page == nullptr) return false;
  page->ShowResult(text);
  return true;
}

// The menu entry of the nailings button runs the same command id as a click on the button, but
// with remove set; the click itself goes through DoCommand with remove false. Settings are saved
// first, so the command finds the current control values in the config.
void CFrameElemBoardTool::SplitEvents::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  if (gToolBusy || ev.GetSource()->GetId() != kNailings) return;
  page->GuardPaletteCommand("boards page: remove nailings", [&] {
    page->SaveSettings();
    page->Result("");
    RunPageCommand(kNailings, true);
  });
}

// Both fields are zeroed first, so a config without the block gives line mode and keep both sides.
void CFrameBoardToolSettings::Read(const CFrameConfigStore& config) {
  polygonMode = 0;
  remove = 0;
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kBoardSettingsTag, &header, 1);
  if (data == nullptr || header == nullptr) return;
  unsigned char bytes[kBoardSettingsSize] = {};
  // The copy is bounded by the smaller size. A stored block of 1 byte sets polygonMode and leaves
  // remove at 0; a longer block is cut off.
  std::memcpy(bytes, data, std::min<std::size_t>(header->length, kBoardSettingsSize));
  polygonMode = bytes[0];
  remove = bytes[1];
}

// Byte 0 is the mode and byte 1 the side, the same places Read takes them from. The rest of the
// block is written as zeros.
void CFrameBoardToolSettings::Write(CFrameConfigStore& config) const {
  unsigned char bytes[kBoardSettingsSize] = {};
  bytes[0] = polygonMode;
  bytes[1] = remove;
  config.SetBlock(kBoardSettingsTag, Int32(kBoardSettingsSize), 0, bytes, 1);
}

// The value lies as raw bytes inside the record, so it is copied out with memcpy rather than read
// through a double pointer, which would need alignment. NaN and infinity come back as 0.
double GetElemSawMove(const CFrameSettingsBlock& record) {
  double move = 0;
  std::memcpy(&move, &record.bytes[kElemSawMove], sizeof move);
  return std::isfinite(move) ? move : 0;
}

namespace {
// The last move passed to SetElemSawMove, readable without a settings record; 0 until the first
// such call.
double gPageSawMove = 0;
}  // namespace

// The record receives the value as given, and GetElemSawMove filters it on reading. The page's
// copy is filtered here, because PageSawMove returns it unchecked.
void SetElemSawMove(CFrameSettingsBlock& record, double move) {
  std::memcpy(&record.bytes[kElemSawMove], &move, sizeof move);
  gPageSawMove = std::isfinite(move) ? move : 0;
}

double PageSawMove() { return gPageSawMove; }

CFrameElemBoardTool::CFrameElemBoardTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                         const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kBoardPageRes), kKeys),
      services_(services),
      locked_(*this, kLocked),
      shapeHeading_(*this, kShapeHeading),
      removeLabel_(*this, kRemoveLabel),
      profileHeading_(*this, kProfileHeading),
      stackingLabel_(*this, kStackingLabel),
      sawMoveLabel_(*this, kSawMoveLabel),
      result_(*this, kResult),
      cutLine_(*this, kCutLine, 1),
      cutPolygon_(*this, kCutPolygon, 1),
      keepBoth_(*this, kKeepBoth, 2),
      keepLeft_(*this, kKeepLeft, 2),
      keepRight_(*this, kKeepRight, 2),
      pick_(*this, kPick),
      cut_(*this, kCut),
      join_(*this, kJoin),
      toFill_(*this, kToFill),
      pickProfile_(*this, kPickProfile),
      setShape_(*this, kSetShape),
      explode_(*this, kExplode),
      sawCuts_(*this, kSawCuts),
      nailings_(*this, kNailings),
      sawMove_(*this, kSawMove),
      stacking_(*this, kStacking),
      paneling_(*this, kPaneling) {
  shapeHeading_.SetFontStyle(16);
  profileHeading_.SetFontStyle(16);
  // The lower stacking limit of 0.001 lies above kProfiledDx (0.0005), so a width within this
  // range still counts as a profile in MirrorSelectedPanel.
  sawMove_.SetRange(-1.0, 1.0);
  stacking_.SetRange(0.001, 100.0);
  Observe({&locked_, &cutLine_, &cutPolygon_, &keepBoth_, &keepLeft_, &keepRight_, &pick_, &cut_, &join_, &toFill_,
           &pickProfile_, &setShape_, &explode_, &sawCuts_, &nailings_, &sawMove_, &stacking_, &paneling_});
  // The page pointer is set before attaching, because the handler uses it without a null check.
  splitEvents_.page = this;
  nailings_.Attach(splitEvents_);
  gShownBoardPage = this;
}

CFrameElemBoardTool::~CFrameElemBoardTool() {
  if (gShownBoardPage == this) gShownBoardPage = nullptr;
}

Int32 CFrameElemBoardTool::PanelingChoice() const { return paneling_.GetValue(); }

// The marked entry is counted from 1: a value of 3 flags index 2, and 0 flags nothing.
void CFrameElemBoardTool::FillPanelingList(const std::string& chosenId) {
  Int32 marked = 0;
  const std::vector<std::string> entries = ListPanelings(services_, chosenId, marked);
  kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, Int32(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i)
    list.SetItem(Int32(i), entries[i].c_str(), 0, Int32(i + 1) == marked ? kMarkedEntry : 0);
  list.SetToControl(paneling_);
  // The popup works like a menu: it rests on entry 1, and the board's own paneling shows through
  // the mark, not through the selection.
  paneling_.SetValue(1);
}

void CFrameElemBoardTool::ShowPageHelp() { ShowToolHelp("sppalelemboard"); }

// The components of a unit normal add up to at least 1 in absolute value, those of a zero normal
// to 0, so the limit of 0.5 separates a picked polygon from none.
bool CFrameElemBoardTool::HasCutPolygon() const {
  const Vec3D n = cutShape_.Normal();
  return std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z) > kPickedNormal;
}

// Brings the controls in line with the config first and the selected board second. UpdateStatus
// stands outside the try, so the buttons are set even after a failure.
void CFrameElemBoardTool::RefreshPage() {
  try {
    // The menu is emptied first, since this method runs repeatedly and would otherwise append the
    // entry again each time.
    nailings_.DeleteAllItems();
    nailings_.AppendItem("Remove nailings");
    sawMove_.SetValue(GetElemSawMove(services_.Config().Record()));
    CFrameBoardToolSettings settings;
    settings.Read(services_.Config());
    if (settings.polygonMode != 0)
      cutPolygon_.Select();
    else
      cutLine_.Select();
    // 1 keeps left and 2 keeps right; any other stored value falls back to both, matching what
    // SaveSettings writes.
    if (settings.remove == 1)
      keepLeft_.Select();
    else if (settings.remove == 2)
      keepRight_.Select();
    else
      keepBoth_.Select();
    MirrorSelectedPanel();
  } catch (const std::exception& e) {
    services_.AlertException(e);
  }
  UpdateStatus();
}

void CFrameElemBoardTool::MirrorSelectedPanel() {
  try {
    // Declared before the list, because locals are destroyed in reverse order and the environment
    // has to outlive the planks read under it.
    std::unique_ptr<CFrameOpEnv> own;
    CFrameOpEnv::CreateIfNone(own, services_, true);
    CFramePlankList list;
    list.AddSelection(HostElemType::Object, kJoinBoardFlags);
    if (list.Count() == 0) {
      // With no board selected the paneling list carries no board's id and stacking is off; the
      // lock box keeps its last state.
      FillPanelingList(std::string());
      stacking_.Disable();
      return;
    }
    // With several boards selected the last one in the list is mirrored. The reference points into
    // the list and is good only while the list lives.
    IFramePlankHandler& plank = *list[list.Count() - 1].plank;
    double dx = 0, lockedValue = 0;
    plank.GetParams().GetNum("iPanelProfDX", dx);
    plank.GetParams().GetNum("iElemLocked", lockedValue);
    // A width of 0.12 shows the board's paneling and its stacking value; a width of 0 disables
    // stacking and lists the panelings without a chosen id.
    if (dx > kProfiledDx) {
      std::string id;
      plank.GetTextProp(kTextPropMaterialId, id);
      // Cut on a character boundary.
      if (id.size() > kPanelingIdMax) id = CutUtf8(id, kPanelingIdMax);
      FillPanelingList(id);
      stacking_.Enable();
      stacking_.SetValue(dx);
    } else {
      FillPanelingList(std::string());
      stacking_.Disable();
    }
    locked_.SetState(lockedValue != 0);
  } catch (const std::exception& e) {
    // Logged without an alert, since this runs on every selection change and a message box each
    // time would block the work.
    services_.LogException(e, "CFrameElemBoardTool::MirrorSelectedPanel");
  }
}

void CFrameElemBoardTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPanelCall(services_, "boards page", [&] {
    MirrorSelectedPanel();
    UpdateStatus();
  });
}

// Picking needs polygon mode, while filling and setting the shape need a held profile. Call this
// after a change to either one.
void CFrameElemBoardTool::UpdateStatus() {
  if (cutPolygon_.IsSelected()) pick_.Enable(); else pick_.Disable();
  const bool held = !BoardProfile().current.IsEmpty();
  for (DG::Button* button : {&toFill_, &setShape_}) {
    if (held)
      button->Enable();
    else
      button->Disable();
  }
}

void CFrameElemBoardTool::SaveSettings() {
  CFrameBoardToolSettings settings;
  settings.polygonMode = cutPolygon_.IsSelected() ? 1 : 0;
  // The reverse of the choice in RefreshPage: 1 for left, 2 for right, 0 for both. The two places
  // must change together.
  settings.remove = keepLeft_.IsSelected() ? 1 : keepRight_.IsSelected() ? 2 : 0;
  settings.Write(services_.Config());
  SetElemSawMove(services_.Config().Record(), sawMove_.GetValue());
}

void CFrameElemBoardTool::ItemEdited(short id) {
  if (gToolBusy) return;
  switch (id) {
    case kCutLine: case kCutPolygon: case kKeepBoth: case kKeepLeft: case kKeepRight:
      SaveSettings();
      UpdateStatus();
      break;
    case kSawMove:
      SetElemSawMove(services_.Config().Record(), sawMove_.GetValue());
      break;
    // The lock box applies mode 0 and the stacking field mode 1; ApplyBoardSetting hands on both
    // control values in either case.
    case kLocked:
      SaveSettings();
      ApplyBoardSetting(0);
      break;
    case kStacking:
      SaveSettings();
      ApplyBoardSetting(1);
      break;
    case kPaneling:
      SaveSettings();
      Result("");
      // The command runs before the popup goes back to entry 1, because PanelingChoice reads the
      // live control and would otherwise report 1. MirrorSelectedPanel then rebuilds the list with
      // the new mark.
      RunPageCommand(kPaneling, false);
      paneling_.SetValue(1);
      MirrorSelectedPanel();
      UpdateStatus();
      break;
    default:
      break;
  }
}

void CFrameElemBoardTool::DoCommand(Int32 itemId) {
  if (gToolBusy) return;
  GuardPaletteCommand("boards page", [&] {
    try {
      // Saving comes before RefreshPage, which loads the controls from the config and would
      // otherwise undo what the user has just set.
      SaveSettings();
      if (ElemTypes().Load(true)) RefreshPage();
      Result("");
      switch (itemId) {
        case kPick: PickCutPolygon(); break;
        case kCut: CutBoards(); break;
        case kJoin: JoinBoards(); break;
        case kExplode: ExplodeBoards(); break;
        case kSawCuts: CreateSawCuts(); break;
        case kToFill: case kPickProfile: case kSetShape: case kNailings: RunPageCommand(itemId, false); break;
        default: break;
      }
    } catch (...) {
      // The buttons are brought up to date on the failure path too, then the exception goes on to
      // the guard.
      UpdateStatus();
      throw;
    }
    UpdateStatus();
  });
}

// --- the operations ---------------------------------------------------------------------

void CFrameElemBoardTool::PickCutPolygon() {
  kl::CAcadMarquee marquee;
  // A marquee that is not read reports 0 and leaves the earlier polygon in place.
  if (!marquee.Read(true)) {
    Result(services_.Format(kStrWorkedOn, 0));
    return;
  }
  const kl::CAcadViewPlane view;
  if (view.valid) {
    const Vec3D n{view.plane.a, view.plane.b, view.plane.c};
    const double d = view.plane.d;
    // The foot of the perpendicular from the world origin onto the plane ax+by+cz+d=0. Dividing by
    // the squared length lets the normal have any nonzero length: (0,0,1,-3) and (0,0,2,-6) both
    // give (0,0,3).
    const Vec3D origin = n * (-d / (n.x * n.x + n.y * n.y + n.z * n.z));
    cutShape_.Set(view.plane, view.xDir, view.up, origin, marquee.polygon);
  } else {
    // Without a valid view the polygon is taken to lie in the world's XY plane at height 0.
    cutShape_.Set(PlaneEq{0, 0, 1, 0}, Vec3D{1, 0, 0}, Vec3D{0, 1, 0}, Vec3D{0, 0, 0}, marquee.polygon);
  }
  Result(services_.Format(kStrWorkedOn, 1));
}

void CFrameElemBoardTool::CutBoards() {
  std::string text;
  // Null stands for no picked polygon. The chosen mode and side are not passed here; DoCommand has
  // already saved them to the config. The shape is kept afterwards, so later cuts can use it
  // again.
  boardcmd::CutBoards(services_, HasCutPolygon() ? &cutShape_ : nullptr, text);
  Result(text);
}

int CFrameElemBoardTool::JoinBoards() {
  std::string text;
  // The text goes to the page's result line and the count to the caller; DoCommand uses only the
  // text.
  const int count = boardcmd::JoinBoards(services_, text);
  Result(text);
  return count;
}

int CFrameElemBoardTool::ExplodeBoards() {
  std::string text;
  const int count = boardcmd::ExplodeBoards(services_, text);
  Result(text);
  return count;
}

// Called from ItemEdited, outside DoCommand, so it updates the buttons itself.
int CFrameElemBoardTool::ApplyBoardSetting(int mode) {
  std::string text;
  const int count = boardcmd::ApplyBoardSetting(services_, mode, locked_.IsChecked(), stacking_.GetValue(), text);
  Result(text);
  UpdateStatus();
  return count;
}

int CFrameElemBoardTool::CreateSawCuts() {
  std::string text;
  const int count = boardcmd::CreateSawCuts(services_, text);
  Result(text);
  return count;
}
