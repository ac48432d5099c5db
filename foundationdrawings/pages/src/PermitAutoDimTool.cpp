// The foundation palette's automatic dimensions page (PermitAutoDimTool.hpp).
#include "FoundationPages/PermitAutoDimTool.hpp"

#include "FoundationDrawings/AutoDims.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ExceptionReport.hpp"
#include "Plank/OpEnv.hpp"

// Runs the automatic dimensioning behind the page's button: a click reaches DoCommand, which calls
// RunAutoDims and reports whatever it throws. The run reloads the settings, lists the walls, then
// hands that list to CPermitAutoDims inside one environment command. The message and the final
// selection follow only after that command has succeeded.
CPermitAutoDimTool::CPermitAutoDimTool(CPermitToolPalette& palette, DG::TabControl& tab)
    : CPermitToolChild(palette, tab, kPermitAutoDimDialog, nullptr), create(*this, kCreate) {
  Observe(create);
}

void CPermitAutoDimTool::ShowPageHelp() { ShowToolHelp("sppalfounddim"); }

void CPermitAutoDimTool::DoCommand(Int32 itemId) {
  if (itemId != kCreate) return;
  try {
    RunAutoDims();
  } catch (const std::exception& e) {
    kl::ReportException(PermitLangRecord().msgBase, e);
  }
}

void CPermitAutoDimTool::RunAutoDims() {
  CPermitSettings& settings = PermitSettings();
  CFrameOpEnv env(Services());
  settings.LoadSettings();
  kl::CElemListHolderNoDup list;
  if (const GSErrCode err = list.Fill(HostElemType::Wall, HostFilter::OnVisLayer | HostFilter::OnActFloor, true);
      err != NoError)
    kl::ThrowAcadException(err);
  CPermitWallLines plinths(settings), wood(settings);
  CPermitDimContainer container(PermitLangRecord().msgBase);
  // The command's body fills this in by reference. A result of 0 shows no message; any other value
  // is used as the number of the text to show.
  Int32 outcome = 0;
  const GSErrCode done = RunEnvCommand(env, false, [&] {
    CPermitAutoDims run(env.Context(), settings, container, plinths, wood);
    outcome = run.Run(list);
  });
  if (done != NoError) return;
  if (outcome != 0) settings.AlertResF(outcome);
  // Targets left without dimensions are selected once the step stands.
  if (outcome == PermitText::kUnhandled) container.Select();
}
