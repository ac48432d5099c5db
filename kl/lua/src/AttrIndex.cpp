// Attribute lookup by number, name or name pattern, and the nearest material to
// a colour. Names are cut to the host's 255 characters before a search, so a long
// text can never reach past the record's name field.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "KlLua/ElemParams.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpText/Tokens.hpp"

namespace {

// Turns a text into a host attribute index, with 0 for nothing found. FindAttrIndex takes digits
// and points as a number and other text as a name, trying the exact name before a scan with
// patterns. ParamAttrIndex picks the attribute type for a parameter kind and calls it.
// FindNearestMaterial stands apart: it reads three colour components and compares them with each
// material the host can read.
constexpr std::size_t kAttrNameChars = 255;
// A colour component closer to 0 than this counts as 0 before rounding.
constexpr double kColourZero = 0.00001;

bool IsNumberText(const char* text) {
  // Empty text passes too, and atof then reads it as 0, which gives no index. A minus sign makes
  // the text a name.
  for (const char* p = text; *p != '\0'; ++p)
    if ((*p < '0' || *p > '9') && *p != '.') return false;
  return true;
}

Int32 SearchByName(Int32 type, const char* name) {
  HostAttributeRecord attr{};
  attr.header.typeID = type;
  std::strncpy(attr.header.name, name, kAttrNameChars);
  attr.header.name[kAttrNameChars] = '\0';
  return HostAttributeSearch(&attr) == NoError ? attr.header.index : 0;
}

bool Exists(Int32 type, Int32 index) {
  HostAttributeRecord attr{};
  attr.header.typeID = type;
  attr.header.index = index;
  return HostAttributeGet(&attr) == NoError;
}

// Scaled by 255 and rounded half away from zero.
long Scale255(double v) {
  if (std::fabs(v) < kColourZero) return 0;
  return std::lround(v * 255.0);
}

}  // namespace

Int32 FindAttrIndex(Int32 attrType, const char* text, kl::CAcadXmlToElem* converter) {
  if (text == nullptr) text = "";
  if (IsNumberText(text)) {
    double number = 0.0;
    if (converter != nullptr) {
      if (!converter->ParseNumber(text, &number)) return 0;
    } else {
      number = std::atof(text);
    }
    // The fraction is dropped, so "12.7" looks up attribute 12.
    const Int32 index = static_cast<Int32>(number);
    return index != 0 && Exists(attrType, index) ? index : 0;
  }
  const Int32 exact = SearchByName(attrType, text);
  // An exact name wins even if it contains *, ? or |. Only when there is none does the pattern
  // scan run, and it returns the lowest matching index.
  if (exact != 0 || std::strpbrk(text, "*?|") == nullptr) return exact;
  Int32 count = 0;
  if (HostAttributeGetCount(attrType, &count) != NoError) return 0;
  for (Int32 i = 1; i <= count; ++i) {
    HostAttributeRecord attr{};
    attr.header.typeID = attrType;
    attr.header.index = i;
    if (HostAttributeGet(&attr) != NoError) continue;
    const std::string name(attr.header.name, strnlen(attr.header.name, sizeof attr.header.name));
    if (MatchAnyPattern(text, name.c_str(), '|') == 0) return i;
  }
  return 0;
}

Int32 ParamAttrIndex(Int32 paramKind, const char* text, bool* handled, kl::CAcadXmlToElem* converter) {
  if (handled != nullptr) *handled = true;
  switch (paramKind) {
    case HostParType::LineTyp: return FindAttrIndex(HostAttrType::Linetype, text, converter);
    case HostParType::Material: return FindAttrIndex(HostAttrType::Material, text, converter);
    case HostParType::FillPat: {
      const Int32 fill = FindAttrIndex(HostAttrType::Filltype, text, converter);
      // The sign tells a composite from a fill: composite 12 gives -12, and 0 means neither was
      // found.
      return fill != 0 ? fill : -FindAttrIndex(HostAttrType::Composite, text, converter);
    }
    default:
      if (handled != nullptr) *handled = false;
      return 0;
  }
}

namespace kl {

Int32 FindNearestMaterial(HostAttributeRecord& record, const char* text) {
  double rgb[3] = {0, 0, 0};
  const char* p = text != nullptr ? text : "";
  for (double& c : rgb) {
    char* end = nullptr;
    // When no number can be read, strtod gives 0 and leaves p in place, so missing components
    // count as 0.
    c = std::strtod(p, &end);
    p = end;
    while (*p == ' ' || *p == ',') ++p;
  }
  const double R = Scale255(rgb[0]), G = Scale255(rgb[1]), B = Scale255(rgb[2]);
  const double m = (R + G + B) / 3.0;
  Int32 count = 0;
  HostAttributeGetCount(HostAttrType::Material, &count);
  double best = 1e100;
  Int32 chosen = 1;
  for (Int32 i = 1; i <= count; ++i) {
    HostAttributeRecord attr{};
    attr.header.typeID = HostAttrType::Material;
    attr.header.index = i;
    if (HostAttributeGet(&attr) != NoError) continue;
    const double r = Scale255(attr.material.red), g = Scale255(attr.material.green), b = Scale255(attr.material.blue);
    const double n = (r + g + b) / 3.0;
    // Adds the squared distance of the components to that of their offsets from each colour's own
    // mean, so a change of hue weighs more than an even change of brightness. For 255, 0, 0 black
    // scores 65025 + 43350 = 108375 and white 130050 + 43350 = 173400, so black is nearer.
    const double d = (R - r) * (R - r) + (G - g) * (G - g) + (B - b) * (B - b) + ((R - m) - (r - n)) * ((R - m) - (r - n)) +
                     ((G - m) - (g - n)) * ((G - m) - (g - n)) + ((B - m) - (b - n)) * ((B - m) - (b - n));
    // Ties keep the lower index; with no readable material, chosen stays 1.
    if (d < best) {
      best = d;
      chosen = i;
    }
  }
  record = HostAttributeRecord{};
  record.header.typeID = HostAttrType::Material;
  record.header.index = chosen;
  if (HostAttributeGet(&record) != NoError) record.header.index = chosen;
  return 0;
}

}  // namespace kl
