// UnansweredPrompt: the message names the kind of question, its caption and its
// text, so the failing test says what it did not answer. It is kept in the log and
// said by whoever reports the failure (the test host, the scenario runner), not
// printed here.
#include "SpSystem/UnansweredPrompt.hpp"

#include "SystemState.hpp"

namespace SpSystem {

namespace {
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

std::string Describe(const std::string& kind, const std::string& caption, const std::string& text) {
  return "unanswered " + kind + " (no scripted answer queued): caption \"" + caption + "\", text \"" + text + "\"";
}
}  // namespace

UnansweredPrompt::UnansweredPrompt(const std::string& kind, const std::string& caption, const std::string& text)
    : std::runtime_error(Describe(kind, caption, text)), kind_(kind), caption_(caption), text_(text) {
  Log().push_back(what());
}

const std::vector<std::string>& UnansweredPromptLog() { return Log(); }

namespace Internal {
void ClearUnansweredPrompts() { Log().clear(); }
}  // namespace Internal

}  // namespace SpSystem
