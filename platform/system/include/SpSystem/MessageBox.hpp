// Message boxes: each one is recorded (caption, type, text) and answered by the
// next queued answer. Types and answers use the Windows numbers, as the add-on's
// callers do: the low four bits choose the buttons, 0x10..0x40 the icon.
// A box with no queued answer throws UnansweredPrompt; an answer that is not
// one of the box's buttons throws std::logic_error (the script is wrong).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"

namespace SpSystem {

// Box types (buttons) and icons.
constexpr Int32 MB_OK = 0x0;
constexpr Int32 MB_OKCANCEL = 0x1;
constexpr Int32 MB_ABORTRETRYIGNORE = 0x2;
constexpr Int32 MB_YESNOCANCEL = 0x3;
constexpr Int32 MB_YESNO = 0x4;
constexpr Int32 MB_RETRYCANCEL = 0x5;
constexpr Int32 MB_ICONERROR = 0x10;
constexpr Int32 MB_ICONQUESTION = 0x20;
constexpr Int32 MB_ICONWARNING = 0x30;
constexpr Int32 MB_ICONINFORMATION = 0x40;
// Answers (the pressed button).
constexpr Int32 IDOK = 1;
constexpr Int32 IDCANCEL = 2;
constexpr Int32 IDABORT = 3;
constexpr Int32 IDRETRY = 4;
constexpr Int32 IDIGNORE = 5;
constexpr Int32 IDYES = 6;
constexpr Int32 IDNO = 7;

struct MessageBoxRecord {
  std::string caption;  // UTF-8
  std::string text;     // UTF-8
  Int32 type = 0;
  Int32 answer = 0;
};

// Shows a box: records it and returns the next queued answer.
Int32 ShowMessageBox(const std::string& caption, const std::string& text, Int32 type);

void QueueMessageBoxAnswer(Int32 answer);
std::size_t PendingMessageBoxAnswers();
const std::vector<MessageBoxRecord>& MessageBoxLog();
void ClearMessageBoxes();  // log and queue

}  // namespace SpSystem
