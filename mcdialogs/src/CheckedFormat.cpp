// Checked formats and UTF-8 cutting.
#include "McDialogs/CheckedFormat.hpp"

#include <cctype>
#include <cstring>

namespace mcdlg {

bool FormatHasConversions(const std::string& format, const char* conversions) {
  std::size_t next = 0;
  const std::size_t count = std::strlen(conversions);
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) ++i;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
    }
    if (i >= format.size() || next >= count || format[i] != conversions[next]) return false;
    ++next;
  }
  return next == count;
}

std::string CutUtf8(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace mcdlg
