// Running a modal dialog against the scripted user's answer.
#include "DG/Dialog.hpp"

#include "DG/ScriptError.hpp"
#include "DG/ScriptedUser.hpp"

#include <stdexcept>

namespace DG {

// Runs the dialog to its end within this call, driven by the scripted user's answer.
// PostCloseRequest merely records a wish to close, ProcessPendingClose later lets the observers
// refuse it, and ForceClose closes without asking.
bool ModalDialog::Invoke() {
  if (running_) throw std::logic_error("DG: " + Describe() + " invoked while it runs");
  running_ = true;
  closed_ = false;
  accepted_ = false;
  pendingClose_ = 0;
  // The destructor also runs when a handler or the script throws, so the dialog can be invoked
  // again.
  struct Reset {
    ModalDialog& d;
    ~Reset() { d.running_ = false; d.pendingClose_ = 0; }
  } reset{*this};

  SendOpened();
  // An observer may have asked to close during opening; the dialog then ends without taking a
  // scripted answer.
  ProcessPendingClose();
  if (closed_) return accepted_;
  DialogScript script = ScriptedUser::TakeAnswerFor(*this);
  script.Play(*this);
  if (!closed_)
    ScriptedUser::FailStep("DG: the scripted user's answer for " + Describe() + " ended with the dialog still open");
  return accepted_;
}

void ModalDialog::PostCloseRequest(ModalResponse response) { pendingClose_ = response; }

void ModalDialog::ProcessPendingClose() {
  if (!running_ || closed_ || pendingClose_ == 0) return;
  const bool accept = pendingClose_ == Accept;
  // Cleared before the observers are asked, so a refused request is not repeated.
  pendingClose_ = 0;
  if (!SendCloseRequested(accept)) return;
  ForceClose(accept ? Accept : Cancel);
}

void ModalDialog::ForceClose(ModalResponse response) {
  if (!running_ || closed_) return;
  // Set before the observers hear of it, so a nested close returns at the guard.
  closed_ = true;
  accepted_ = response == Accept;
  SendClosed(accepted_);
}

}  // namespace DG
