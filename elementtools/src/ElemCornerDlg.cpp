// The corner dialog.
#include "ElementTools/ElemCornerDlg.hpp"

bool RunElemCornerDialog(CFrameElemCorners& list, const SFrameCornerPick&) {
  return RunElemCornerDlg(list, [](CFrameElemCorners&) { return false; });
}
