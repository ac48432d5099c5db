// The housing option, the key set's housing key, the marking preset attributes and
// the locale-independent numbers of options and copy texts.
#include <charconv>
#include <system_error>
#include <clocale>
#include <cstdlib>
#include <locale.h>

#include "Core/PlankFace.hpp"
#include "Plank/McBase.hpp"
#include "McNumbers.hpp"
#include "SpXml/XMLItem.hpp"

namespace mcnum {

namespace {

template <class Format>
std::string ToChars(double value, Format format, int digits) {
  // 17 significant digits of a double or ten decimals of a value up to 1e308 fit.
  char buffer[400];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, format, digits);
  return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  return c;
}

}  // namespace

std::string Fixed(double value, int digits) { return ToChars(value, std::chars_format::fixed, digits); }
std::string General(double value, int digits) { return ToChars(value, std::chars_format::general, digits); }

double Parse(const char* text) {
  if (text == nullptr) return 0.0;
  const locale_t c = CLocale();
  return c != locale_t(nullptr) ? strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
}

}  // namespace mcnum

namespace {
constexpr const char* kHousingKey = "housing";
constexpr int kHousingDecimals = 10;
// Bit value of par10 of a marking: the text runs parallel with the marking's line.
constexpr long long kMarkTextParallel = 2;
}  // namespace

void AddHousingKey(CFrameMcKeySet& keys) { keys.insert(kHousingKey); }

double CFrameMcBase::GetHousing() const {
  std::string value;
  return GetOption(kHousingKey, value) ? mcnum::Parse(value.c_str()) : 0.0;
}

bool CFrameMcBase::SetHousing(double depth) {
  return SetOption(kHousingKey, mcnum::Fixed(depth, kHousingDecimals).c_str());
}

int CFrameMcMarking::ReadMarkOptions(const XMLItem& preset) {
  if (preset.GetAttr("markxpos") != nullptr) par[5] = preset.GetAttrInt("markxpos", 0);
  if (preset.GetAttr("markypos") != nullptr) par[6] = preset.GetAttrInt("markypos", 0);
  if (const char* size = preset.GetAttr("marksize")) par[7] = mcnum::Parse(size);
  if (preset.GetAttr("marktextdir") != nullptr) {
    long long bits = static_cast<long long>(McInt(par[10]));
    if (preset.GetAttrInt("marktextdir", 0) == 1)
      bits |= kMarkTextParallel;
    else
      bits &= ~kMarkTextParallel;
    par[10] = double(bits);
  }
  if (preset.GetAttr("forceside") == nullptr) return 0;
  const int forced = preset.GetAttrInt("forceside", 0);
  par[8] = forced;
  return forced;
}

void CFrameMcMarking::SetSideFlag() {
  constexpr int kSideFlag = 8;
  const int bits = McInt(par[10]);
  const std::optional<PlankFace> face = GetFace();
  par[10] = double(face == PlankFace::Top || face == PlankFace::Bottom ? bits & ~kSideFlag : bits | kSideFlag);
}
