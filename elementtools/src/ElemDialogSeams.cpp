// The element dialogs' entries (ElemDialogSeams.hpp).
#include "ElementTools/ElemDialogSeams.hpp"

#include "Core/Program.hpp"
#include "Elements/ElemBlocks.hpp"

// Looks up the program's shared element dialogs and runs the preferences one, answering false when
// none is set.
CFrameElemDialogs& ElemDialogs() { return Program().Get<CFrameElemDialogs>(); }

bool RunElemPrefsDlg(CFrameElemSettings& record) {
  const auto& dialog = ElemDialogs().prefs;
  return dialog ? dialog(record) : false;
}
