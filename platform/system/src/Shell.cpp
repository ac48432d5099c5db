// Shell open: recorded, never executed.
#include "SpSystem/Shell.hpp"

#include "SystemState.hpp"

namespace SpSystem {

namespace {
// ShellOpen appends each target to the log, whatever result it then returns. That result is true
// until SetShellOpenResult changes it, and ClearShell restores it and empties the log.
struct ShellState {
  std::vector<std::string> log;
  bool result = true;
};
ShellState& State() {
  static ShellState state;
  return state;
}
}  // namespace

bool ShellOpen(const std::string& target) {
  State().log.push_back(target);
  return State().result;
}
const std::vector<std::string>& ShellOpenLog() { return State().log; }
void SetShellOpenResult(bool started) { State().result = started; }

namespace Internal {
void ClearShell() { State() = ShellState(); }
}  // namespace Internal

}  // namespace SpSystem
