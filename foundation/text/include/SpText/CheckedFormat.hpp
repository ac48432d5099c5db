// Texts with conversions that come from resources (a translator's file) are
// formatted only when they hold exactly the conversions the caller passes, in
// order; any other text is replaced by the caller's English one, so a wrong or
// missing conversion in a resource never reaches printf.
#pragma once
#include <cstdio>
#include <string>

// True when every '%' of the format starts "%%" or one conversion with optional
// flags, width and precision, and the conversions' letters are exactly
// `conversions` in order ("dds": an int, an int, a text).
bool FormatHasConversions(const std::string& format, const char* conversions);

// The format filled with the arguments when it has exactly the conversions, else
// the English format filled with them (the English text must have them).
template <class... Args>
std::string FormatChecked(const std::string& format, const char* english, const char* conversions, Args... args) {
  const std::string& use = FormatHasConversions(format, conversions) ? format : std::string(english);
  char buffer[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  std::snprintf(buffer, sizeof buffer, use.c_str(), args...);
#pragma GCC diagnostic pop
  return buffer;
}
