// The add-on's texts: strings of the current language with the English fallback.
#include "Core/TextCatalogue.hpp"

#include "Core/LangRecord.hpp"
#include "KlHost/ResStrings.hpp"
#include "SpText/TextFormat.hpp"

namespace {

constexpr std::size_t kStrSize = 256;      // Get reads through this much
constexpr std::size_t kFormatSize = 1024;  // a format text: at most 1023 bytes
constexpr std::size_t kResultSize = 4096;  // a formatted text: at most 4095 bytes

constexpr Int32 kStrProduct = 1;
constexpr Int32 kStrHelpSuffix = 176;

// Text (base, index) with the English fallback and the not-found text.
void LookUp(char* buffer, std::size_t size, Int32 index) {
  // The current language is tried first, then English; if both lack the index, the buffer gets a
  // message naming it, so a missing text shows up instead of leaving the buffer unset.
  const Int32 base = EnvOwn().LangRecord().strBase;
  if (kl::LoadResString(buffer, size, base, index) != nullptr) return;
  if (kl::LoadResString(buffer, size, kStrBaseEnglish, index) != nullptr) return;
  StrPrintf(buffer, size, "string #%d/%d not found", kStrBaseEnglish, index);
}

}  // namespace

char* CFrameTextCatalogue::GetBuf(char* buffer, std::size_t size, Int32 index) const {
  if (buffer == nullptr || size == 0) return buffer;
  LookUp(buffer, size, index);
  return buffer;
}

std::string CFrameTextCatalogue::Get(Int32 index) const {
  char buffer[kStrSize];
  return GetBuf(buffer, sizeof buffer, index);
}

// The caller starts and ends args. They are used up here, so a second pass over them needs a fresh
// va_start.
std::string CFrameTextCatalogue::VFormat(Int32 index, va_list args) const {
  char format[kFormatSize];
  // For an index missing in both languages the not-found message itself becomes the format. Its
  // numbers are already filled in and no % is left, so args go unread.
  LookUp(format, sizeof format, index);
  char result[kResultSize];
  StrVPrintf(result, sizeof result, format, args);
  return result;
}

std::string CFrameTextCatalogue::Format(Int32 index, ...) const {
  va_list args;
  va_start(args, index);
  std::string text = VFormat(index, args);
  va_end(args);
  return text;
}

// The text is limited twice: by VFormat's own result buffer, then by size.
char* CFrameTextCatalogue::FormatBuf(char* buffer, std::size_t size, Int32 index, ...) const {
  if (buffer == nullptr || size == 0) return buffer;
  va_list args;
  va_start(args, index);
  const std::string text = VFormat(index, args);
  va_end(args);
  // Going through "%s" keeps a percent sign in the finished text from being taken as a format.
  StrPrintf(buffer, size, "%s", text.c_str());
  return buffer;
}

std::string CFrameTextCatalogue::UndoName() const { return Get(kStrProduct); }

char* CFrameTextCatalogue::HelpKeySuffix(char* buffer, std::size_t size) const {
  if (buffer == nullptr || size == 0) return buffer;
  std::string text = Get(kStrHelpSuffix);
  // Only the part before the first tab counts; without a tab, find gives npos and substr keeps the
  // whole text. "ab \tcd" becomes "ab " here and "ab" after the trailing blanks go.
  text = text.substr(0, text.find('\t'));
  const size_t last = text.find_last_not_of(" \t\r\n");
  text.erase(last == std::string::npos ? 0 : last + 1);
  StrPrintf(buffer, size, "%s", text.c_str());
  return buffer;
}
