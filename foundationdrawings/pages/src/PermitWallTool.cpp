// The foundation palette's wall and column pages (PermitWallTool.hpp).
#include "FoundationPages/PermitWallTool.hpp"

#include "ACAPI/HostCalls.hpp"
#include "FoundationDrawings/Columns.hpp"
#include "FoundationDrawings/PermitItems.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ExceptionReport.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/OpEnv.hpp"

namespace {
// The selection collector's options: clear the selection, ask about hidden layers,
// zoom to the elements, and the program's usual 0x80.
constexpr Int32 kSelectOptions = 141;
// The column markers are selected without questions.
constexpr Int32 kMarkerSelectOptions = 330;
}  // namespace

// APIERR_NOSEL is let through, so callers have to test for an empty list themselves; other
// failures are thrown.
void PermitFillSelection(kl::CElemListHolder& list, Int32 type) {
  if (const GSErrCode err = list.FillFromSelection(type, false, true, true, true); err != NoError && err != APIERR_NOSEL)
    kl::ThrowAcadException(err);
}

// The wall and column pages share this class. The section names the settings branch a page works
// on, and columns decides what Select gathers.
CPermitWallTool::CPermitWallTool(CPermitToolPalette& palette, DG::TabControl& tab, const char* section,
                                 Int32 dialogOffset, Int32 hintText, const char* helpAnchor, bool columns)
    : CPermitToolChild(palette, tab, dialogOffset, nullptr),
      select(*this, kSelect),
      create(*this, kCreate),
      hint(*this, kHint),
      section_(section),
      anchor_(helpAnchor),
      columns_(columns) {
  // The column page gets no lines_. The Create below dereferences it, so that method is for wall
  // pages; the column page has its own.
  if (!columns_) lines_ = std::make_unique<CPermitWallLines>(PermitSettings());
  if (hintText != 0) hint.SetText(PermitSettings().GetStr(hintText));
  Observe({&select, &create});
}

void CPermitWallTool::ShowPageHelp() { ShowToolHelp(anchor_); }

void CPermitWallTool::RefreshPage() {
  const std::string path = section_ + "/item/findgroup";
  // Selecting needs the section's rules, so the button is off without them. For the bearing page
  // the path is "loadbearing/item/findgroup".
  select.SetStatus(!PermitSettings().GetNode(path.c_str()).IsEmpty());
}

Int32 CPermitWallTool::GetInfoText(const HostElementRecord*, std::vector<std::string>& texts) {
  texts.clear();
  return 0;
}

void CPermitWallTool::DoCommand(Int32 itemId) {
  try {
    if (itemId == kSelect) Select();
    if (itemId == kCreate) Create();
  } catch (const std::exception& e) {
    Services().AlertException(e);
  }
}

void CPermitWallTool::ShowStory(Int16 story) {
  HostStoryCmd cmd{};
  cmd.action = 0;
  cmd.index = story;
  HostEnvironment_StoryCommand(&cmd);
}

// Gathers the candidates on visible layers of the active floor, lets CPermitItems pick those that
// match the section's node, and selects the result.
void CPermitWallTool::Select() {
  CPermitSettings& settings = PermitSettings();
  settings.LoadSettings();
  kl::CElemListHolderNoDup candidates;
  const UInt32 filter = HostFilter::OnVisLayer | HostFilter::OnActFloor;
  if (columns_) {
    // Both library objects and column elements can match, so the two kinds are gathered into one
    // list.
    if (const GSErrCode err = candidates.Fill(HostElemType::Object, filter, true); err != NoError)
      kl::ThrowAcadException(err);
    if (const GSErrCode err = candidates.Fill(HostElemType::Column, filter, false); err != NoError)
      kl::ThrowAcadException(err);
  } else if (const GSErrCode err = candidates.Fill(HostElemType::Wall, filter, true); err != NoError) {
    kl::ThrowAcadException(err);
  }
  const XMLItem node = settings.Root().GetChildByPathX(section_.c_str());
  // A set, so an element found more than once is handed to the collector once.
  kl::GuidSet found;
  CPermitItems(settings.Services()).CollectMatchingElems(found, node, candidates);
  kl::CAcadElemSelect collector(PermitLangRecord().msgBase, kSelectOptions);
  for (const API_Guid& guid : found) collector.AddElemByGuid(guid);
  collector.Select();
}

void CPermitWallTool::Create() {
  CPermitSettings& settings = PermitSettings();
  CFrameOpEnv env(Services());
  settings.LoadSettings();
  kl::CElemListHolder walls;
  PermitFillSelection(walls, HostElemType::Wall);
  // An empty selection arrives here as a count of 0 and not as an exception, because
  // PermitFillSelection lets that code through.
  if (walls.Count() == 0) {
    kl::ErrorBox("%s", settings.GetStr(PermitText::kSelectWalls).c_str());
    return;
  }
  const XMLItem node = settings.Root().GetChildByPathX(section_.c_str());
  CPermitWallLines& lines = *lines_;
  // lines_ lives as long as the page, so a story left from an earlier press would otherwise be
  // shown after this one.
  lines.lastStory.reset();
  const GSErrCode done = RunEnvCommand(env, false, [&] {
    CFrameCmdContext& ctx = env.Context();
    // Building and creating run in the same command, so its one result code covers both.
    lines.Build(ctx, walls, node, node, true, nullptr, true, false);
    lines.CreateAll(ctx, this);
  });
  // The view changes after the command has succeeded, and just when this run recorded a story.
  if (done == NoError && lines.lastStory) ShowStory(*lines.lastStory);
}

CPermitBearingTool::CPermitBearingTool(CPermitToolPalette& palette, DG::TabControl& tab)
    : CPermitWallTool(palette, tab, "loadbearing", kPermitWallsDialog, PermitText::kBearingHint, "sppalfoundwall") {}

CPermitStiffTool::CPermitStiffTool(CPermitToolPalette& palette, DG::TabControl& tab)
    : CPermitWallTool(palette, tab, "stiffwalls", kPermitWallsDialog, PermitText::kStiffHint, "sppalfoundwall") {}

CPermitColumnTool::CPermitColumnTool(CPermitToolPalette& palette, DG::TabControl& tab)
    : CPermitWallTool(palette, tab, "columns", kPermitWallsDialog, 0, "sppalfoundcol", true) {}

// Reads column records from the selection, creates one marker for each and selects the new markers
// at the end.
void CPermitColumnTool::Create() {
  CPermitSettings& settings = PermitSettings();
  CFrameOpEnv env(Services());
  kl::CElemListHolder selection;
  PermitFillSelection(selection, 0);
  // Collected before the command starts, so a selection without usable columns ends in a message
  // and creates nothing.
  const std::vector<CPermitColumnRecord> records = PermitCollectColumns(settings, selection);
  if (records.empty()) {
    settings.AlertResF(PermitText::kNoColumnSource);
    return;
  }
  // Declared outside the command because it is filled inside and used after it.
  kl::CAcadElemSelect collector(0, kMarkerSelectOptions);
  const GSErrCode done = RunEnvCommand(env, true, [&] {
    CFrameCmdContext& ctx = env.Context();
    for (const CPermitColumnRecord& r : records) collector.AddElemByGuid(CreateCol(ctx, settings, r.element, r.create));
  });
  // The markers are selected once the step stands: after a failed one there are none.
  if (done == NoError) collector.Select();
}
