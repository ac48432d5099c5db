// Message boxes answered from a queue. The answer must be one of the box's
// buttons: a script that answers "Yes" to an OK box is wrong and is told so.
#include "SpSystem/MessageBox.hpp"

#include <deque>
#include <stdexcept>

#include "SpSystem/UnansweredPrompt.hpp"
#include "SystemState.hpp"

namespace SpSystem {

namespace {

// Answers are queued ahead of time and each ShowMessageBox call takes the oldest one. The call
// logs the box, checks the answer against the buttons that its type offers, and returns it. An
// empty queue or an unsuitable answer ends in an exception instead. Queue and log share one static
// state, which ClearMessageBoxes replaces as a whole.
struct MessageBoxState {
  std::deque<Int32> answers;
  std::vector<MessageBoxRecord> log;
};

MessageBoxState& State() {
  static MessageBoxState state;
  return state;
}

constexpr Int32 kButtonMask = 0xF;

// Only the low four bits select the buttons, so other flags do not disturb the match: 0x24 is
// handled as 4. An unlisted button set accepts no answer.
bool IsButtonOf(Int32 type, Int32 answer) {
  switch (type & kButtonMask) {
    case MB_OK: return answer == IDOK;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    default: return false;
  }
}

}  // namespace

Int32 ShowMessageBox(const std::string& caption, const std::string& text, Int32 type) {
  MessageBoxState& state = State();
  MessageBoxRecord record{caption, text, type, 0};
  if (state.answers.empty()) {
    // Logged before the throw, with answer 0, so the log also shows the box nobody answered.
    state.log.push_back(record);
    throw UnansweredPrompt("message box", caption, text);
  }
  Int32 answer = state.answers.front();
  // Removed before the check, so a rejected answer is used up and cannot reach the next box.
  state.answers.pop_front();
  record.answer = answer;
  state.log.push_back(record);
  if (!IsButtonOf(type, answer))
    throw std::logic_error("message box \"" + caption + "\" (type " + std::to_string(type) + ", text \"" + text +
                           "\") has no button for the queued answer " + std::to_string(answer));
  return answer;
}

void QueueMessageBoxAnswer(Int32 answer) { State().answers.push_back(answer); }
std::size_t PendingMessageBoxAnswers() { return State().answers.size(); }
const std::vector<MessageBoxRecord>& MessageBoxLog() { return State().log; }
void ClearMessageBoxes() { State() = MessageBoxState(); }

namespace Internal {
void ClearMessageBoxState() { ClearMessageBoxes(); }
}  // namespace Internal

}  // namespace SpSystem
