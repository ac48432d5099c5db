// The element dialogs' entries (ElemDialogSeams.hpp).
#include "ElementTools/ElemDialogSeams.hpp"

#include "Elements/ElemBlocks.hpp"

CFrameElemDialogs& ElemDialogs() {
  static CFrameElemDialogs dialogs;
  return dialogs;
}

bool RunElemPrefsDlg(CFrameElemSettings& record) {
  const auto& dialog = ElemDialogs().prefs;
  return dialog ? dialog(record) : false;
}
