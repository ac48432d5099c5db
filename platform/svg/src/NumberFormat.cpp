#include "SpSvg/NumberFormat.hpp"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

namespace svg {

std::string FormatNumber(double value) {
  assert(std::isfinite(value));
  if (!std::isfinite(value)) return "0";
  // to_chars rounds the exact binary value to nearest as printf's "%.*f" does, at a
  // fraction of its cost (a plan writes every coordinate through here); a value too
  // long for the buffer keeps printf's cut text.
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, kDecimals);
  std::string text = r.ec == std::errc() ? std::string(buffer, r.ptr)
                                         : (std::snprintf(buffer, sizeof buffer, "%.*f", kDecimals, value), buffer);
  // Drop trailing zeros and a trailing point.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

}  // namespace svg
