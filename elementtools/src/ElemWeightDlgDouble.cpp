// The weight dialog's stand-in: the installed answer, else Cancel.
#include "ElementTools/ElemWeightDlgDouble.hpp"

namespace {

ElemWeightDlgAnswer& Answer() {
  static ElemWeightDlgAnswer answer;
  return answer;
}

}  // namespace

bool RunElemWeightDlg(std::vector<SFrameElemWeightRow>& rows, int mode) {
  return Answer() ? Answer()(rows, mode) : false;
}

void SetElemWeightDlgAnswer(ElemWeightDlgAnswer answer) { Answer() = std::move(answer); }
