/*
 * Reads doubles and integers from XML attributes and writes doubles with a point as decimal mark,
 * whatever the process locale. Reading and writing doubles share one C locale, created on first
 * use and kept.
 */
#include "Plank/XmlNumbers.hpp"

#include <locale.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "SpXml/XMLItem.hpp"

namespace {
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}
}  // namespace

double CLocaleToDouble(const char* text) {
  if (text == nullptr) return 0;
  return strtod_l(text, nullptr, CLocale());
}

double AttrDoubleC(const XMLItem& node, const char* name, double defaultValue) {
  const char* v = node.GetAttr(name);
  return v != nullptr ? CLocaleToDouble(v) : defaultValue;
}

Int32 AttrIntC(const XMLItem& node, const char* name, Int32 defaultValue) {
  const char* v = node.GetAttr(name);
  if (v == nullptr) return defaultValue;
  // Out-of-range text clamps: "3000000000" gives 2147483647. A present attribute without leading
  // digits gives 0, not the default.
  const long long n = std::strtoll(v, nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<Int32>(n);
}

std::string FormatTrimmed(double value) {
  // The longest finite double takes 317 characters here: sign, 309 digits, point, six decimals.
  char buffer[400];
  // Switches the calling thread only; the previous locale must be restored afterwards.
  const locale_t previous = uselocale(CLocale());
  std::snprintf(buffer, sizeof buffer, "%0.6f", value);
  uselocale(previous);
  std::string text(buffer);
  // "2.500000" becomes "2.5", "3.000000" becomes "3".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A negative value that rounds to zero is written as zero, not "-0".
  if (text == "-0") text = "0";
  return text;
}
