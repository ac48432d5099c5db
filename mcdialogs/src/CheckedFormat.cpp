// UTF-8 cutting and comma-separated resource texts.
#include "McDialogs/CheckedFormat.hpp"

namespace mcdlg {

std::string CutUtf8(const std::string& text, std::size_t bytes) {
  std::size_t end = text.size() <= bytes ? text.size() : bytes;
  // The start of the last character before the cut, and whether it ends there.
  std::size_t start = end;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) {
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (end - (start - 1) < length) end = start - 1;
  }
  return text.substr(0, end);
}

std::vector<std::string> CommaTokens(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return parts;
}

std::vector<std::string> ResourceEntries(const std::string& text, const char* english, std::size_t count) {
  std::vector<std::string> names = CommaTokens(text);
  if (names.size() < count) names = CommaTokens(english);
  names.resize(count);
  return names;
}

}  // namespace mcdlg
