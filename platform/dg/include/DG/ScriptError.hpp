// Errors of the user's actions: a scripted or direct user action that names a
// missing, disabled, hidden or wrong kind of item, a value out of range, or a
// modal dialog that no script answers. They are test or scenario faults, so they
// are thrown (with the dialog and item named) rather than ignored.
#pragma once
#include <stdexcept>
#include <string>

namespace DG {

class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A modal dialog was invoked and the scripted user had no answer for it.
class UnansweredDialog : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

}  // namespace DG
