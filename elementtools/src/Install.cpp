// Start-up of the element tools (Install.hpp).
#include "ElementTools/Install.hpp"

#include "ElementTools/ElemCornerDlg.hpp"
#include "ElementTools/ElemCornerTool.hpp"

void InstallElementTools() {
  // The corner page's "Custom corners...": the corner dialog over the page's picks. The
  // page's run reloads, snapshots and saves the list; the dialog saves on OK as well, so
  // a write that fails keeps it open with the message.
  SetCornerDialogRun([](CFrameElemCorners& list, const SFrameCornerPicks& picks) {
    SFrameCornerPick pick;
    pick.pieces.assign(picks.planks.begin(), picks.planks.end());
    pick.edge = picks.edgePlank;
    pick.other = picks.connecting;
    const ElemCornersSave save = [&list](std::string& error) { return list.Save(&error, false); };
    CFrameElemCornerDlg dialog(list, pick, &save);
    return dialog.Invoke();
  });
}
