// File dialogs answered from a queue of paths and cancels.
#include "SpSystem/FileDialogs.hpp"

#include <deque>

#include "SpSystem/UnansweredPrompt.hpp"
#include "SystemState.hpp"

namespace SpSystem {

namespace {
struct FileDialogState {
  // Answers are used in the order queued; an element without a value is a cancel.
  std::deque<std::optional<std::string>> answers;
  std::vector<FileDialogRecord> log;
};
FileDialogState& State() {
  static FileDialogState state;
  return state;
}
const char* KindName(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::Open: return "open file dialog";
    case FileDialogKind::Save: return "save file dialog";
    case FileDialogKind::Folder: return "folder dialog";
  }
  // Reached only by a value outside the enumeration, since each named kind returns above.
  return "file dialog";
}
}  // namespace

std::optional<std::string> RunFileDialog(const FileDialogRequest& request) {
  FileDialogState& state = State();
  if (state.answers.empty()) {
    // Logged before the throw, so the unanswered request is still in the log; its record has no
    // answer and there looks the same as a cancel.
    state.log.push_back(FileDialogRecord{request, std::nullopt});
    throw UnansweredPrompt(KindName(request.kind), request.title, request.initialPath);
  }
  // Copied out because pop_front destroys the queued element.
  std::optional<std::string> answer = state.answers.front();
  state.answers.pop_front();
  state.log.push_back(FileDialogRecord{request, answer});
  return answer;
}

// An empty path still counts as a value here, so it is an answer and not a cancel.
void QueueFileDialogAnswer(const std::string& path) { State().answers.emplace_back(path); }
void QueueFileDialogCancel() { State().answers.emplace_back(std::nullopt); }
std::size_t PendingFileDialogAnswers() { return State().answers.size(); }
const std::vector<FileDialogRecord>& FileDialogLog() { return State().log; }

namespace Internal {
// Drops unused answers along with the log, so they cannot answer a dialog of the next test.
void ClearFileDialogs() { State() = FileDialogState(); }
}  // namespace Internal

}  // namespace SpSystem
