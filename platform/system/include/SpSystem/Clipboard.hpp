// The clipboard: holds one text; every text put there is recorded. A test can
// make the next put fail, to run the callers' failure paths.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"

namespace SpSystem {

constexpr Int32 kClipboardPlainText = 1;     // 8-bit text in the default character code
constexpr Int32 kClipboardUnicodeText = 13;  // UTF-16 text

struct ClipboardRecord {
  Int32 format = 0;
  std::string text;  // UTF-8 whatever the format
};

// Puts a UTF-8 text there in the given format; false when made to fail.
bool SetClipboardText(const std::string& utf8, Int32 format = kClipboardUnicodeText);
std::optional<ClipboardRecord> GetClipboard();
const std::vector<ClipboardRecord>& ClipboardLog();
void FailNextClipboardWrite();

}  // namespace SpSystem
