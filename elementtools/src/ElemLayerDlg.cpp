// The element layer dialog.
#include "ElementTools/ElemLayerDlg.hpp"

bool RunElemLayerDlg(CFrameElemTemplates&, std::string&) { return false; }
