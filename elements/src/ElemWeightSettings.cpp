// The weight settings record (Elements/ElemWeight.hpp): defaults, its XML in the C
// locale, the type's settings, the mask merge, and a layer's settings lookup.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemWeight.hpp"

namespace {

// Weights that differ by no more than this are the same setting.
constexpr double kWeightChangeTolerance = 0.00001;

// Each row ties an XML attribute name to the offset of a one-byte field. Parsing, writing, marking
// and masked merging all loop over the same rows, so a new flag needs only a row here to join all
// four. A field without a row, such as valid, has to be handled by hand.
struct SByteField {
  const char* name;
  std::size_t offset;
};
// As above for fields of type double, with the value that SetDefaults stores.
struct SWeightField {
  const char* name;
  std::size_t offset;
  double defaultValue;
};

// The attributes of "bools" and "floats", in the order the XML writes them.
constexpr SByteField kByteFields[] = {
    {"calc", offsetof(CFrameElemWeightSettings, calc)},
    {"override", offsetof(CFrameElemWeightSettings, useOverride)},
    {"door", offsetof(CFrameElemWeightSettings, door)},
    {"win", offsetof(CFrameElemWeightSettings, window)},
    {"forceframing", offsetof(CFrameElemWeightSettings, forceFraming)},
    {"forceboarding", offsetof(CFrameElemWeightSettings, forceBoarding)},
};
constexpr SWeightField kWeightFields[] = {
    {"framingkg", offsetof(CFrameElemWeightSettings, framingKg), 450.0},
    {"boardingkg", offsetof(CFrameElemWeightSettings, boardingKg), 1100.0},
    {"insulationkg", offsetof(CFrameElemWeightSettings, insulationKg), 30.0},
    {"doorm2kg", offsetof(CFrameElemWeightSettings, doorM2Kg), 15.0},
    {"doorframekg", offsetof(CFrameElemWeightSettings, doorFrameKg), 5.0},
    {"winm2kg", offsetof(CFrameElemWeightSettings, winM2Kg), 20.0},
    {"winframekg", offsetof(CFrameElemWeightSettings, winFrameKg), 5.0},
};

// The offset must be that of a one-byte field, because the returned reference is written through.
UInt8& ByteAt(CFrameElemWeightSettings& s, std::size_t offset) { return reinterpret_cast<UInt8*>(&s)[offset]; }
UInt8 ByteAt(const CFrameElemWeightSettings& s, std::size_t offset) {
  return reinterpret_cast<const UInt8*>(&s)[offset];
}
// Copying the bytes avoids reading a double through a cast pointer, so neither alignment nor
// aliasing rules matter.
double WeightAt(const CFrameElemWeightSettings& s, std::size_t offset) {
  double v;
  std::memcpy(&v, reinterpret_cast<const UInt8*>(&s) + offset, sizeof v);
  return v;
}
void SetWeightAt(CFrameElemWeightSettings& s, std::size_t offset, double v) {
  std::memcpy(reinterpret_cast<UInt8*>(&s) + offset, &v, sizeof v);
}

// The leading digits (after blanks and a sign) as an integer, 0 without any: the
// way the stored flags were always read.
long LeadingInteger(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Stopping just past a million keeps the next multiplication from overflowing on a long run of
    // digits.
    if (value > 1000000) break;
  }
  return negative ? -value : value;
}

// A decimal number in the C locale; false when the text does not begin with one.
bool ParseCDouble(const char* text, double& out) {
  while (*text == ' ' || *text == '\t') ++text;
  // std::from_chars accepts a leading minus but not a plus, so the plus is skipped here.
  if (*text == '+') ++text;
  const char* end = text + std::strlen(text);
  double v = 0;
  const std::from_chars_result r = std::from_chars(text, end, v);
  // std::from_chars also accepts "inf" and "nan", which the finite check rejects. Text after the
  // number is ignored: "12.5kg" gives 12.5 and "12,5" gives 12.
  if (r.ec != std::errc() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// "%.3f" in the C locale.
void AppendFixed3(std::string& out, double v) {
  char buffer[64];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
  // A number too long for the buffer appends nothing, which leaves an empty attribute. ParseXml
  // cannot parse that and keeps the default.
  out.append(buffer, r.ec == std::errc() ? std::size_t(r.ptr - buffer) : 0);
}

}  // namespace

void CFrameElemWeightSettings::SetDefaults() {
  // This clears the whole record, including valid and any padding, so it must come before the
  // defaults are stored.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  calc = 1;
  for (const SWeightField& f : kWeightFields) SetWeightAt(*this, f.offset, f.defaultValue);
}

void CFrameElemWeightSettings::ParseXml(const XMLItem& node) {
  // Starting from the defaults means that a missing element, a missing attribute or an unparsable
  // weight keeps its default. It also leaves valid at 0.
  SetDefaults();
  const XMLItem bools = node.GetChildByName("bools");
  if (!bools.IsEmpty())
    for (const SByteField& f : kByteFields)
      if (const char* v = bools.GetAttr(f.name)) ByteAt(*this, f.offset) = UInt8(LeadingInteger(v));
  const XMLItem floats = node.GetChildByName("floats");
  if (!floats.IsEmpty())
    for (const SWeightField& f : kWeightFields) {
      double v = 0;
      if (const char* text = floats.GetAttr(f.name); text != nullptr && ParseCDouble(text, v))
        SetWeightAt(*this, f.offset, v);
    }
}

void CFrameElemWeightSettings::ToXml(std::string& out) const {
  out = "<elemweight>\n<bools";
  for (const SByteField& f : kByteFields) {
    out += ' ';
    out += f.name;
    out += "=\"";
    // The byte is written as signed, so a flag read from "-1" is stored as 255 and comes out as
    // "-1" again.
    out += std::to_string(int(Int8(ByteAt(*this, f.offset))));
    out += '"';
  }
  out += "></bools>\n<floats";
  for (const SWeightField& f : kWeightFields) {
    out += ' ';
    out += f.name;
    out += "=\"";
    AppendFixed3(out, WeightAt(*this, f.offset));
    out += '"';
  }
  out += "></floats>\n</elemweight>\n";
}

// On false the record still holds usable defaults, so a caller may ignore the result.
bool CFrameElemWeightSettings::LoadForElemType(const char* typeId) {
  SetDefaults();
  if (typeId == nullptr || *typeId == 0) return false;
  const XMLItem type = ElemTypes().GetElemType(typeId, nullptr, true);
  if (type.IsEmpty()) return false;
  const XMLItem node = type.GetChildByName("elemweight");
  if (node.IsEmpty()) return false;
  ParseXml(node);
  return true;
}

// Builds a mask for MergeMasked, where any nonzero field means "take this one"; the 1.0 weights
// are markers, not kilograms.
void CFrameElemWeightSettings::MarkAll() {
  for (const SByteField& f : kByteFields) ByteAt(*this, f.offset) = 1;
  valid = 1;
  for (const SWeightField& f : kWeightFields) SetWeightAt(*this, f.offset, 1.0);
}

bool CFrameElemWeightSettings::MergeMasked(const CFrameElemWeightSettings& values,
                                           const CFrameElemWeightSettings& mask) {
  // With nothing valid to merge into, all of values is taken, whatever the mask says, and this
  // counts as a change.
  if (valid == 0) {
    *this = values;
    // The copy may have brought in a zero valid flag, so it is set afterwards.
    valid = 1;
    return true;
  }
  bool changed = false;
  for (const SByteField& f : kByteFields) {
    if (ByteAt(mask, f.offset) == 0 || ByteAt(*this, f.offset) == ByteAt(values, f.offset)) continue;
    ByteAt(*this, f.offset) = ByteAt(values, f.offset);
    changed = true;
  }
  for (const SWeightField& f : kWeightFields) {
    if (WeightAt(mask, f.offset) == 0) continue;
    const double v = WeightAt(values, f.offset);
    // With 450.0 stored, 450.000005 is skipped and reports no change, while 450.001 is written.
    if (std::fabs(WeightAt(*this, f.offset) - v) <= kWeightChangeTolerance) continue;
    SetWeightAt(*this, f.offset, v);
    changed = true;
  }
  return changed;
}

// The source must hold at least sizeof(CFrameElemWeightSettings) bytes, but needs no particular
// alignment.
CFrameElemWeightSettings CFrameElemWeightSettings::FromBytes(const void* bytes) {
  CFrameElemWeightSettings s;
  std::memcpy(static_cast<void*>(&s), bytes, sizeof s);
  return s;
}

void CFrameElemWeightSettings::ToBytes(void* bytes) const { std::memcpy(bytes, static_cast<const void*>(this), sizeof *this); }

// --- a layer's settings ---------------------------------------------------------------

double CFrameElem::GetWeightSettings(CFrameElemWeightSettings& out) {
  const CFrameElemWeightSettings stored = CFrameElemWeightSettings::FromBytes(data_.settings.weight);
  if (stored.valid != 0 && stored.useOverride != 0) {
    out = stored;
    return stored.overrideWeight;
  }
  out.LoadForElemType(GetElemTypeId().c_str());
  // Loading resets valid to 0, so it has to be set after the call.
  out.valid = 1;
  if (stored.valid != 0) {
    out.calc = stored.calc;
    // A nonzero stored flag has already returned above, so this writes 0 and clears any override
    // flag that came from the type's XML.
    out.useOverride = stored.useOverride;
  }
  return 0;
}
