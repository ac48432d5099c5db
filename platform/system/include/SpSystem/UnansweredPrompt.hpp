// The failure of a test or scenario that let the program ask the user something
// (a message box, a file dialog, a click) without a scripted answer. It is thrown
// at the question, never waited on. Every one thrown is also kept in a log and
// written to stderr, so that a caller catching all exceptions cannot hide it.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace SpSystem {

class UnansweredPrompt : public std::runtime_error {
 public:
  // kind: "message box", "file dialog", "point input", ...
  UnansweredPrompt(const std::string& kind, const std::string& caption, const std::string& text);
  const std::string& Kind() const { return kind_; }
  const std::string& Caption() const { return caption_; }
  const std::string& Text() const { return text_; }

 private:
  std::string kind_, caption_, text_;
};

// The messages of every UnansweredPrompt since the last Reset.
const std::vector<std::string>& UnansweredPromptLog();

}  // namespace SpSystem
