// The conversion check of texts used as formats.
#include "SpText/CheckedFormat.hpp"

#include <cctype>
#include <cstring>

// Compares the letter of each conversion with the next one expected, after skipping flags, width
// and precision. "%5.2f of %d" passes for "fd"; "%ld" fails for "d" because length modifiers are
// not skipped, and so does "%*d".
bool FormatHasConversions(const std::string& format, const char* conversions) {
  std::size_t next = 0;
  const std::size_t count = std::strlen(conversions);
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    // "%%" prints a percent sign and takes no argument, so it uses up no expected letter.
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
