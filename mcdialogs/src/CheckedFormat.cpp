// Comma-separated resource texts.
#include "McDialogs/CheckedFormat.hpp"

namespace mcdlg {

// Splits resource texts at commas and gives callers a fixed number of entries: "a,,b" yields "a",
// "" and "b", and an empty text yields one empty entry.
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
  // Too few entries replace the whole text by the English one, so the two are not mixed.
  if (names.size() < count) names = CommaTokens(english);
  // Pads with empty strings or drops surplus entries: callers can index up to count - 1.
  names.resize(count);
  return names;
}

}  // namespace mcdlg
