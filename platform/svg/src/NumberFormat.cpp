#include "SpSvg/NumberFormat.hpp"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace svg {

std::string FormatNumber(double value) {
  assert(std::isfinite(value));
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", kDecimals, value);
  std::string text(buffer);
  // Drop trailing zeros and a trailing point.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

}  // namespace svg
