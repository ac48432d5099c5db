// Closing steps of the type dialogs (TypeDlgClose.hpp).
#include "ElementTools/TypeDlgClose.hpp"

#include "KlUi/Messages.hpp"

namespace {
constexpr Int32 kMsgOkCancel = 1;
constexpr Int32 kAnswerOk = 1;
}  // namespace

// True means the dialog may close: at once when the file was parsed, otherwise only on the OK
// answer, so every other answer keeps it open.
bool ConfirmCloseOverUnloadedFile(bool unparsed, const std::string& path) {
  if (!unparsed) return true;
  const std::string text = "The file " + path +
                           " did not load; it is left as it is and your changes are not written to it. Close the "
                           "dialog?";
  return kl::MsgBox(kMsgOkCancel, text.c_str(), nullptr) == kAnswerOk;
}

// A null pointer or an empty function counts as nothing to save and gives true. When saving fails,
// the callback's error text is shown in status.
bool SaveOnClose(const std::function<bool(std::string& error)>* save, DG::LeftText& status) {
  if (save == nullptr || !*save) return true;
  std::string error;
  if ((*save)(error)) return true;
  status.SetText(error);
  return false;
}
