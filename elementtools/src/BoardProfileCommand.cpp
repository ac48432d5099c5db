// The boards page's panel profile commands (BoardProfileCommand.hpp).
#include "ElementTools/BoardProfileCommand.hpp"

#include <cstdio>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Boards/PanelingCommands.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Program.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElementTools/ElemBoardTool.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemToolRun.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/OpEnv.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

// Main texts.
constexpr Int32 kStrSelectTargets = 3;  // "Please select targets with ArchiCAD selection tool"
constexpr Int32 kStrEnterPoint = 22;    // "Enter line for the object"
constexpr Int32 kStrWorkedOn = 72;      // "Worked on %d element(s)."
constexpr Int32 kStrSelect = 122;       // "Select..."

constexpr const char* kPanelingsPath = "elem/panelings";

// A command can run with no page shown; its text is then dropped.
void Result(CFrameElemBoardTool* page, const std::string& text) {
  if (page != nullptr) page->ShowResult(text);
}

// A negative count is shown as 0.
void WorkedOn(const CFrameServices& services, CFrameElemBoardTool* page, int count) {
  Result(page, services.Format(kStrWorkedOn, count < 0 ? 0 : count));
}

// The GUIDs are copied out because the holder ends with this function. Null items are skipped, so
// the result can be shorter than the holder's count.
std::vector<API_Guid> SelectedGuids() {
  kl::CElemListHolder selection;
  ReadSelection(selection, 0);
  std::vector<API_Guid> guids;
  for (std::size_t i = 0; i < selection.Count(); ++i)
    if (const kl::CElemListHolder::CElem* item = selection.GetItem(i)) guids.push_back(item->guid);
  return guids;
}

XMLItem Panelings() { return ElemTypes().Root().GetChildByPath(kPanelingsPath); }

void PickProfile(const CFrameServices& services, CFrameElemBoardTool* page) {
  // Shift is read before the pick runs, so letting the key go during the command changes nothing.
  const bool shift = SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift);
  const std::vector<API_Guid> selected = SelectedGuids();
  if (selected.empty()) {
    Result(page, services.Str(kStrSelectTargets));
    return;
  }
  int count = 0;
  XMLItem picked;
  CFrameOpEnv env(services);
  RunElemToolCommand(env, [&] {
    count = PickPanelingFromSelection(env.Context(), selected, Panelings(), picked);
    return true;
  });
  // The current paneling is replaced only after a successful pick; with a count of 0 the earlier
  // choice stays in force.
  if (count > 0) {
    BoardProfile().current = picked;
    if (shift) services.Log(nullptr, FormatPanelingText(picked).c_str());
  }
  WorkedOn(services, page, count);
}

void SetShape(const CFrameServices& services, CFrameElemBoardTool* page) {
  Result(page, "");
  const std::vector<API_Guid> selected = SelectedGuids();
  if (selected.empty()) {
    Result(page, services.Str(kStrSelectTargets));
    return;
  }
  // The item is disabled without a paneling; its hot key still reaches here.
  const XMLItem paneling = BoardProfile().current;
  // Boards are selected but there is no paneling to give them, so the page shows a count of 0 and
  // no command is started.
  if (paneling.IsEmpty()) {
    WorkedOn(services, page, 0);
    return;
  }
  int count = 0;
  CFrameOpEnv env(services);
  RunElemToolCommand(env, [&] {
    count = ApplyPanelingToBoards(env.Context(), selected, paneling);
    return true;
  });
  WorkedOn(services, page, count);
}

// The paneling the preview draws: set only while the point input runs.
const XMLItem* gPlacing = nullptr;

// The host calls this while the point input runs, so it reads the paneling through gPlacing and
// lets no exception out into the host.
void DrawPlacingFeedback(const API_Coord3D* cursor, void*) {
  if (cursor == nullptr || gPlacing == nullptr) return;
  try {
    DrawPanelingFeedback(*gPlacing, cursor->x, cursor->y);
  } catch (...) {
    // No preview of a paneling that cannot be read; the drawing will say why.
  }
}

// The feedback armed for one point input and disarmed after it, however it ends.
struct PlacingScope {
  // Only the address is kept, so the paneling must outlive this scope. The pointer is set before
  // the feedback is registered, so the first call already finds it.
  explicit PlacingScope(const XMLItem& paneling) {
    gPlacing = &paneling;
    const HostInputFeedback record{&DrawPlacingFeedback, nullptr, nullptr};
    HostInteraction_SetInputFeedback(&record);
  }
  ~PlacingScope() {
    // An all-null record takes the callback away; only then is the pointer cleared.
    const HostInputFeedback none{};
    HostInteraction_SetInputFeedback(&none);
    gPlacing = nullptr;
  }
  PlacingScope(const PlacingScope&) = delete;
  PlacingScope& operator=(const PlacingScope&) = delete;
};

void ProfileToFloorPlan(const CFrameServices& services, CFrameElemBoardTool* page) {
  // The command works on its own copy, so the preview and the drawing use the same paneling even
  // if the current one is replaced during the input.
  const XMLItem paneling = BoardProfile().current;
  // A non-null gPlacing means a point input is already running. A nested one would clear the
  // pointer on its end and leave the outer input without its preview.
  if (paneling.IsEmpty() || gPlacing != nullptr) return;
  HostGetPointRecord point{};
  {
    // This block ends before the drawing command starts, so the busy state and the preview are
    // gone by then; the early return undoes them too.
    CFrameToolBusyScope busy;
    PlacingScope placing(paneling);
    std::snprintf(point.prompt, sizeof point.prompt, "%s", services.Str(kStrEnterPoint).c_str());
    if (HostInteraction_GetPoint(&point) != NoError) return;
  }
  int count = 0;
  CFrameOpEnv env(services);
  RunElemToolCommand(env, [&] {
    count = DrawPanelingToFloorPlan(env.Context(), paneling, point.pos.x, point.pos.y);
    return true;
  });
  WorkedOn(services, page, count);
}

// Entry 1 of the popup is "Select...", so paneling n of the list has the value n + 2. With two
// panelings, value 3 takes list[1], while 1 and 4 are ignored. A valid choice is applied to the
// selected boards at once.
void ChoosePaneling(const CFrameServices& services, CFrameElemBoardTool* page) {
  if (page == nullptr) return;
  const Int32 value = page->PanelingChoice();
  const std::vector<XMLItem>& list = BoardProfile().panelings;
  if (value < 2 || std::size_t(value - 2) >= list.size()) return;
  BoardProfile().current = list[std::size_t(value - 2)];
  SetShape(services, page);
}

}  // namespace

CFrameBoardProfile& BoardProfile() { return Program().Get<CFrameBoardProfile>(); }

// Drops the current paneling together with the list behind the popup.
void ForgetBoardProfile() { BoardProfile() = CFrameBoardProfile(); }

// Fills the popup texts and the stored list in step, which ChoosePaneling relies on to turn a
// value back into a paneling. marked stays 0 when no id matches.
std::vector<std::string> ListPanelings(const CFrameServices& services, const std::string& chosenId, Int32& marked) {
  marked = 0;
  // The types are loaded before Panelings() looks into their tree.
  ElemTypes().Load(true);
  std::vector<XMLItem>& list = BoardProfile().panelings;
  list.clear();
  std::vector<std::string> entries{services.Str(kStrSelect)};
  const XMLItem panelings = Panelings();
  const std::string local = std::string("name_") + EnvOwn().LangRecord().code;
  for (Int32 i = 0; i < panelings.GetChildCount(); ++i) {
    const XMLItem node = panelings.GetChild(i);
    // Other child nodes are skipped, so a position in the list can differ from the child index i.
    if (node.GetName() == nullptr || std::strcmp(node.GetName(), "paneling") != 0) continue;
    const char* id = node.GetAttrStrX("id");
    const char* name = node.GetAttr(local.c_str());
    // The text is the name in the current language, then the plain name, then the id.
    if (name == nullptr) name = node.GetAttr("name");
    list.push_back(node);
    entries.emplace_back(name != nullptr ? name : id);
    // The size is read after the push, which makes it the 1-based popup value: the first paneling
    // gives 2. If an id occurs twice, the last one is marked.
    if (!chosenId.empty() && chosenId == id) marked = Int32(entries.size());
  }
  return entries;
}

void RunBoardProfileCommandX(const CFrameServices& services, Int32 item) {
  // The page may be null here: the first three commands still run without it, while ChoosePaneling
  // needs its popup and returns.
  CFrameElemBoardTool* page = CFrameElemBoardTool::Shown();
  switch (item) {
    case CFrameElemBoardTool::kToFill:
      ProfileToFloorPlan(services, page);
      break;
    case CFrameElemBoardTool::kPickProfile:
      PickProfile(services, page);
      break;
    case CFrameElemBoardTool::kSetShape:
      SetShape(services, page);
      break;
    case CFrameElemBoardTool::kPaneling:
      ChoosePaneling(services, page);
      break;
    default: break;
  }
}

void RunBoardProfileCommand(const CFrameServices& services, Int32 item) {
  GuardPaletteCommand(services, "boards page: panel profile", [&] { RunBoardProfileCommandX(services, item); });
  // The page is asked for again, since the one the command started with may no longer be shown.
  if (CFrameElemBoardTool* shown = CFrameElemBoardTool::Shown()) shown->UpdateStatus();
}
