// Open, save and folder dialogs: each request is recorded and answered by the
// next queued answer (a path, or a cancel). A dialog with no queued answer
// throws UnansweredPrompt.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace SpSystem {

enum class FileDialogKind { Open, Save, Folder };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  std::string title;             // UTF-8
  std::string filter;            // as the caller gives it
  std::string defaultExtension;  // empty when none
  std::string initialPath;       // UTF-8 path or empty
};

struct FileDialogRecord {
  FileDialogRequest request;
  std::optional<std::string> answer;  // no value: cancelled
};

// The chosen path, or no value when the user cancelled.
std::optional<std::string> RunFileDialog(const FileDialogRequest& request);

void QueueFileDialogAnswer(const std::string& path);
void QueueFileDialogCancel();
std::size_t PendingFileDialogAnswers();
const std::vector<FileDialogRecord>& FileDialogLog();

}  // namespace SpSystem
