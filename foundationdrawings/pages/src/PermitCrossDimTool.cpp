// The foundation palette's cross dimensions page (PermitCrossDimTool.hpp).
#include "FoundationPages/PermitCrossDimTool.hpp"

#include "ACAPI/HostCalls.hpp"
#include "FoundationDrawings/CrossDims.hpp"
#include "FoundationDrawings/PermitScript.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ExceptionReport.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/TextFormat.hpp"

namespace {

// Measures between pairs of clicked corners until the user cancels or a click finds no corner.
// RunCrossDims first collects the plinth lines, wood lines and dimension targets, then snaps each
// click to them and makes one dimension per pair. DoCommand wraps the run: it keeps the button
// disabled meanwhile and afterwards puts back the status text that RefreshPage remembered, so
// RefreshPage has to come first.
constexpr std::size_t kStatusBytes = 255;

// The interactive-input flag for the clicks, set back on every path.
struct InputScope {
  InputScope() { ++InteractiveInputFlag(); }
  ~InputScope() { --InteractiveInputFlag(); }
};

// A click: false when the user cancelled.
bool GetPoint(const std::string& prompt, API_Coord& at) {
  HostGetPointRecord point{};
  StrPrintf(point.prompt, sizeof point.prompt, "%s", prompt.c_str());
  // Every error counts as a cancel, and the output point is then left untouched.
  if (HostInteraction_GetPoint(&point) != NoError) return false;
  at = {point.pos.x, point.pos.y};
  return true;
}

}  // namespace

CPermitCrossDimTool::CPermitCrossDimTool(CPermitToolPalette& palette, DG::TabControl& tab)
    : CPermitToolChild(palette, tab, kPermitCrossDimDialog, nullptr), create(*this, kCreate), status(*this, kStatus) {
  Observe(create);
}

void CPermitCrossDimTool::ShowPageHelp() { ShowToolHelp("sppalfounddimx"); }

void CPermitCrossDimTool::RefreshPage() { remembered_ = PermitCutText(status.GetText(), kStatusBytes); }

void CPermitCrossDimTool::DoCommand(Int32 itemId) {
  if (itemId != kCreate) return;
  // Disabled for as long as the click loop runs; since exceptions are caught below, the button and
  // the status text are restored on every ending.
  create.Disable();
  try {
    RunCrossDims();
  } catch (const std::exception& e) {
    kl::ReportException(PermitLangRecord().msgBase, e);
  }
  create.Enable();
  status.SetText(remembered_);
}

void CPermitCrossDimTool::RunCrossDims() {
  CPermitSettings& settings = PermitSettings();
  const std::string first = settings.GetStr(PermitText::kFirstCorner);
  const std::string second = settings.GetStr(PermitText::kSecondCorner);
  settings.LoadSettings();
  CPermitWallLines plinths(settings), wood(settings);
  CPermitDimContainer container(PermitLangRecord().msgBase);
  const CPermitCrossTexts texts = PermitCrossTexts(settings);
  {
    // The corners are read once, before the first click.
    CFrameOpEnv env(Services());
    kl::CElemListHolderNoDup list;
    const UInt32 filter = HostFilter::OnVisLayer | HostFilter::OnActFloor;
    if (const GSErrCode err = list.Fill(HostElemType::Wall, filter, true); err != NoError) kl::ThrowAcadException(err);
    plinths.BuildFromPath(env.Context(), list, "settings/findplinth", false, false, false);
    wood.BuildFromPath(env.Context(), list, "autodim/wood", false, false, false);
    if (const GSErrCode err = list.Fill(HostElemType::Object, filter, true); err != NoError)
      kl::ThrowAcadException(err);
    container.CollectTargets(env.Context(), settings, list, "autodim/dimwalls", "autodim/dimobjs", "autodim/dimcols");
  }
  bool slabs = false;
  for (const auto& t : container.targets) slabs = slabs || t->kind == CPermitDimTarget::kSlab;
  // Only when there are no slab targets, no plinth lines and no wood lines is there nothing to
  // snap to; one of the three is enough to go on.
  if (!slabs && plinths.Lines().empty() && wood.Lines().empty()) {
    settings.AlertResF(PermitText::kNothingToMeasure);
    return;
  }
  // Leaving in the middle of a pair makes nothing for that pair, while earlier dimensions stay,
  // because each was made by its own command.
  for (;;) {
    CPermitCrossClick clicks[2];
    for (int k = 0; k < 2; ++k) {
      const std::string& prompt = k == 0 ? first : second;
      status.SetText(prompt);
      API_Coord at{};
      {
        // The inner block ends both input scopes before the click is snapped, so they are also
        // over when the alert for a missing corner appears.
        InputScope input;
        CFramePaletteInputScope inactive(*GetToolPalette());
        if (!GetPoint(prompt, at)) return;
      }
      clicks[k] = PermitSnapClick(plinths, wood, container, at.x, at.y);
      if (!clicks[k].Any()) {
        settings.AlertResF(PermitText::kNoCorner);
        return;
      }
    }
    // A new environment for every pair gives each dimension its own step.
    CFrameOpEnv env(Services());
    const GSErrCode done = RunEnvCommand(
        env, false, [&] { PermitCreateCrossDim(env.Context(), settings, texts, clicks[0], clicks[1]); });
    // A refused or failed pair is reported by the command; the user goes on.
    (void)done;
  }
}
