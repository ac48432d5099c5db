// The clipboard: the last text put there, and every put in order. A put made to
// fail leaves the clipboard as it was and is not recorded.
#include "SpSystem/Clipboard.hpp"

#include "SystemState.hpp"

namespace SpSystem {

namespace {
struct ClipboardState {
  std::optional<ClipboardRecord> current;
  std::vector<ClipboardRecord> log;
  bool failNext = false;
};
ClipboardState& State() {
  static ClipboardState state;
  return state;
}
}  // namespace

bool SetClipboardText(const std::string& utf8, Int32 format) {
  ClipboardState& state = State();
  if (state.failNext) {
    state.failNext = false;
    return false;
  }
  state.current = ClipboardRecord{format, utf8};
  state.log.push_back(*state.current);
  return true;
}

std::optional<ClipboardRecord> GetClipboard() { return State().current; }
const std::vector<ClipboardRecord>& ClipboardLog() { return State().log; }
void FailNextClipboardWrite() { State().failNext = true; }

namespace Internal {
void ClearClipboard() { State() = ClipboardState(); }
}  // namespace Internal

}  // namespace SpSystem
