// Point and line input answered from a queue of clicks; rubber lines recorded.
#include "SpSystem/PointInput.hpp"

#include <deque>

#include "SpSystem/UnansweredPrompt.hpp"
#include "SystemState.hpp"

namespace SpSystem {

namespace {
// Queued clicks are handed out in order by TakeClick, which logs every request along with its
// prompt. An empty optional in the queue stands for a cancel and is returned like a click, whereas
// an empty queue throws UnansweredPrompt. Rubber lines are stored separately and trimmed as
// commands end, while their drawn count keeps growing until ClearPointInput.
struct InputState {
  std::deque<std::optional<InputPoint>> clicks;
  std::vector<InputRecord> log;
  std::vector<RubberLine> rubberLines;
  std::size_t rubberLinesKept = 0;  // of rubberLines, those drawn before the last command ended
  std::size_t rubberLinesDrawn = 0;
};
InputState& State() {
  static InputState state;
  return state;
}
}  // namespace

void QueueClick(double x, double y, double z) { State().clicks.emplace_back(InputPoint{x, y, z, std::nullopt}); }
void QueueSurfaceClick(const InputSurface& surface) {
  State().clicks.emplace_back(InputPoint{surface.px, surface.py, surface.pz, surface});
}
void QueueInputCancel() { State().clicks.emplace_back(std::nullopt); }
std::size_t PendingClicks() { return State().clicks.size(); }

std::optional<InputPoint> TakeClick(InputKind kind, const std::string& prompt) {
  InputState& state = State();
  if (state.clicks.empty()) {
    // The record carries no point, just as it does for a cancel; the exception tells the two
    // apart.
    state.log.push_back(InputRecord{kind, prompt, std::nullopt});
    throw UnansweredPrompt(kind == InputKind::Point ? "point input" : "line input", "", prompt);
  }
  std::optional<InputPoint> click = state.clicks.front();
  state.clicks.pop_front();
  state.log.push_back(InputRecord{kind, prompt, click});
  return click;
}

const std::vector<InputRecord>& InputLog() { return State().log; }

void RecordRubberLine(const InputPoint& begin, const InputPoint& end) {
  State().rubberLines.push_back(RubberLine{begin, end});
  ++State().rubberLinesDrawn;
}
const std::vector<RubberLine>& RubberLines() { return State().rubberLines; }
std::size_t RubberLinesDrawn() { return State().rubberLinesDrawn; }

void RubberLinesCommandEnded() {
  InputState& state = State();
  // Lines outlive their own command by one. If the first command draws 2 lines, its end erases
  // none and keeps 2; if the next draws 3, its end erases those 2 and keeps 3.
  state.rubberLines.erase(state.rubberLines.begin(), state.rubberLines.begin() + long(state.rubberLinesKept));
  state.rubberLinesKept = state.rubberLines.size();
}

namespace Internal {
void ClearPointInput() { State() = InputState(); }
}  // namespace Internal

}  // namespace SpSystem
