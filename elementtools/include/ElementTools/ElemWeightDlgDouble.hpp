// The element weight dialog's entry as the type dialogs call it. Until the weight
// dialog is built, a double stands in: it answers Cancel unless a test or the demo
// installs an answer (the rows changed as the user would, true for OK).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Elements/ElemWeight.hpp"

// One row of the weight dialog: a title, the element type's id and its settings.
struct SFrameElemWeightRow {
  std::string title;
  std::string typeId;
  CFrameElemWeightSettings settings;
};

// Mode 1: one layer type of the element type editor. True on OK, rows changed.
bool RunElemWeightDlg(std::vector<SFrameElemWeightRow>& rows, int mode);

using ElemWeightDlgAnswer = std::function<bool(std::vector<SFrameElemWeightRow>&, int mode)>;
// Installs the answer of the double (an empty one: Cancel).
void SetElemWeightDlgAnswer(ElemWeightDlgAnswer answer);
