// Text to the clipboard of the system stand-in.
#include "GSRoot/UniString.hpp"
#include "SpSystem/Clipboard.hpp"
#include "SpText/FileText.hpp"

bool CopyTextToClipboard(const char* text, bool utf8) {
  if (text == nullptr) text = "";
  if (utf8) return SpSystem::SetClipboardText(text, SpSystem::kClipboardUnicodeText);
  // Both formats are handed over as UTF-8, so text in the default code is converted first; only
  // the format constant differs.
  std::string asUtf8 = GS::UniString(text, CC_Default).ToCStr(CC_UTF8).Str();
  return SpSystem::SetClipboardText(asUtf8, SpSystem::kClipboardPlainText);
}
