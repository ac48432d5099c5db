// Unit formatting in the host's current unit preferences.
//
// The unit tables are data: each row gives the suffix, the factor from model units
// (metres, square and cubic metres, radians) and the formatter's code.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "DG/Unit.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/UiServices.hpp"

namespace {

// Turns a value in model units into text and a unit suffix according to a chosen set of host
// preferences. The preferences are read into one struct, whose unit numbers select rows from the
// tables. Areas and volumes are scaled by the row's factor and printed here, while lengths and
// angles go to the host's dialog formatter with the row's format code.
constexpr double kPi = GS::Pi;

// The initial values are the fallback when preferences cannot be read: unit 0 means metres,
// degrees, square metres and cubic metres in the tables below.
struct UnitPrefs {
  int lengthUnit = 0, lengthDecimals = 3, lengthFlag = 0;
  int angleUnit = 0, angleDecimals = 1;
  int areaUnit = 0, areaDecimals = 3;
  int volumeUnit = 0, volumeDecimals = 3;
};

// kind is a by-value copy, so its address can be passed to the host without touching the caller's
// constant.
bool ReadPrefs(Int32 kind, HostPrefs& prefs) {
  std::memset(&prefs, 0, sizeof prefs);
  return HostEnvironment_GetPrefs(&prefs, &kind) == NoError;
}

// The preferences of the set; false when the last request failed (defaults kept).
// Area and volume units come only from the calculation units; the other sets show
// square and cubic metres.
bool ReadUnitPrefs(int prefSet, UnitPrefs& u) {
  HostPrefs working{};
  // Working units are read first for any set and then overlaid. This matters for dimensions, which
  // bring no area or volume decimals of their own and keep the working ones.
  bool ok = ReadPrefs(HostPrefsKind::WorkingUnits, working);
  if (ok) {
    u.lengthUnit = working.units.lengthUnit;
    u.lengthFlag = working.units.lengthFlag;
    u.lengthDecimals = working.units.lengthDecimals;
    u.angleUnit = working.units.angleUnit;
    u.angleDecimals = working.units.angleDecimals;
    u.areaDecimals = working.units.areaDecimals;
    u.volumeDecimals = working.units.volumeDecimals;
  }
  if (prefSet == kUnitsCalculation) {
    HostPrefs calc{};
    // ok is overwritten here, so the outcome of the calculation request alone decides. That loses
    // nothing when the working units failed, because all nine fields are filled below.
    ok = ReadPrefs(HostPrefsKind::CalcUnits, calc);
    if (ok) {
      u.lengthUnit = calc.calcUnits.lengthUnit;
      u.lengthDecimals = calc.calcUnits.lengthDecimals;
      u.lengthFlag = calc.calcUnits.lengthFlag;
      u.areaUnit = calc.calcUnits.areaUnit;
      u.areaDecimals = calc.calcUnits.areaDecimals;
      u.volumeUnit = calc.calcUnits.volumeUnit;
      u.volumeDecimals = calc.calcUnits.volumeDecimals;
      u.angleUnit = calc.calcUnits.angleUnit;
      u.angleDecimals = calc.calcUnits.angleDecimals;
    }
  } else if (prefSet == kUnitsDimensions) {
    HostPrefs dim{};
    ok = ReadPrefs(HostPrefsKind::Dimensions, dim);
    if (ok) {
      u.lengthUnit = dim.units.lengthUnit;
      u.lengthFlag = dim.units.lengthFlag;
      u.lengthDecimals = dim.units.lengthDecimals;
      u.angleUnit = dim.units.angleUnit;
      u.angleDecimals = dim.units.angleDecimals;
    }
  }
  // Drops working values already stored when the later request failed, so the caller gets plain
  // defaults and not a mix of two sets.
  if (!ok) u = UnitPrefs{};
  return ok;
}

}  // namespace

// A factor of 0 marks formats that have no single multiplier, so code using the factor must test
// for it before multiplying or dividing. The last field is null because lengths are not printed
// through a printf format. Unknown units fall back to metres.
UnitRow LengthUnitRow(int unit, bool lengthFlag) {
  switch (unit) {
    case 1: return {"dm", 10, 3, nullptr};
    case 2: return {"cm", 100, 2, nullptr};
    case 3: return {"mm", 1000, 1, nullptr};
    case 4: return {"", 0, 7, nullptr};
    case 5: return {"", 0, 9, nullptr};
    // The one row that depends on the flag: set, it shares format code 7 with unit 4; clear, it
    // uses 10.
    case 6: return {"", 0, lengthFlag ? 7 : 10, nullptr};
    case 7: return {"\"", 0, 8, nullptr};
    case 8: return {"\"", 0, 6, nullptr};
    default: return {"m", 1, 4, nullptr};
  }
}

// Here unit 0 has its own row and unknown numbers fall to radians, unlike the other tables, where
// the default row also serves unit 0. The factors turn radians into the unit, so pi / 2 times 180
// / pi gives 90 degrees.
UnitRow AngleUnitRow(int unit) {
  switch (unit) {
    case 0: return {"deg", 180.0 / kPi, 11, nullptr};
    case 1: return {"deg min sec", 0, 12, nullptr};
    case 2: return {"grad", 200.0 / kPi, 13, nullptr};
    default: return {"rad", 1, 14, nullptr};
  }
}

// These rows carry their own printf format and no formatter code. In unit 1, 2.5 square metres
// become 2.5 * 10000 and print as "25000".
UnitRow AreaUnitRow(int unit) {
  switch (unit) {
    case 1: return {"cm2", 10000, 0, "%.0f"};
    case 2: return {"mm2", 1000000, 0, "%.0f"};
    case 3: return {"sqf", 10.763910417, 0, "%.3f"};
    case 4: return {"sqinch", 1550.0031, 0, "%.3f"};
    default: return {"m2", 1, 0, "%.3f"};
  }
}

// Works like the area table: in unit 1, 0.5 cubic metres become 500 and print as "500.000".
UnitRow VolumeUnitRow(int unit) {
  switch (unit) {
    case 1: return {"l", 1000, 0, "%.3f"};
    case 2: return {"cm3", 1000000, 0, "%.3f"};
    case 3: return {"mm3", 1000000000, 0, "%.3f"};
    case 4: return {"ft3", 35.3146667, 0, "%.3f"};
    case 5: return {"inch3", 61023.7441, 0, "%.3f"};
    case 6: return {"yd3", 1.307951, 0, "%.3f"};
    case 7: return {"usgal", 264.172052, 0, "%.3f"};
    default: return {"m3", 1, 0, "%.3f"};
  }
}

// Expects value in metres, square or cubic metres, or radians. Both text and info are optional;
// with a null text or zero size the call still returns the suffix, a string literal the caller
// must not free. The suffix is not part of what is printed for areas and volumes.
const char* FormatUnitValue(double value, short kind, char* text, std::size_t size, int prefSet, UnitFormatInfo* info) {
  DG::DGUnitData data;
  DG::DGGetUnit(&data);
  UnitPrefs u;
  // The result can be ignored because a failed read leaves usable defaults in u.
  ReadUnitPrefs(prefSet, u);
  if (prefSet != kUnitsCalculation) u.areaUnit = u.volumeUnit = 0;
  if (info != nullptr) {
    info->lengthUnit = u.lengthUnit;
    info->angleUnit = u.angleUnit;
    info->factor = 0.0;
  }
  if (kind == kUnitKindArea || kind == kUnitKindVolume) {
    const UnitRow row = kind == kUnitKindArea ? AreaUnitRow(u.areaUnit) : VolumeUnitRow(u.volumeUnit);
    if (info != nullptr) {
      info->factor = row.factor;
      info->decimals = kind == kUnitKindArea ? u.areaDecimals : u.volumeDecimals;
    }
    // The decimals printed come from the row's format; the preference's decimals are reported
    // through info. snprintf cuts text that is too long and still terminates it.
    if (text != nullptr && size > 0) std::snprintf(text, size, row.areaFormat, value * row.factor);
    return row.suffix;
  }
  const UnitRow length = LengthUnitRow(u.lengthUnit, u.lengthFlag != 0);
  const UnitRow angle = AngleUnitRow(u.angleUnit);
  // Only these five fields replace what DGGetUnit supplied; the rest of data stays as the host
  // gave it.
  data.lengthFormat = short(length.formatCode);
  data.lengthDecimals = short(u.lengthDecimals);
  data.lengthFlag = short(u.lengthFlag);
  data.angleFormat = short(angle.formatCode);
  data.angleDecimals = short(u.angleDecimals);
  const bool isAngle = kind == kUnitKindAngle;
  if (info != nullptr) {
    info->factor = isAngle ? angle.factor : length.factor;
    info->decimals = isAngle ? u.angleDecimals : u.lengthDecimals;
  }
  if (text != nullptr && size > 0) {
    // The formatter is handed degrees for any angle unit and metres for lengths; the format code
    // selects the unit shown. The row's factor is therefore not applied here, which is why a
    // factor of 0 does no harm.
    const double shown = isAngle ? value * 180.0 / kPi : value;
    const GS::UniString formatted = DG::DGDoubleToStringUnit(&data, shown, kind);
    CHUnicode2ANSI(formatted.ToUtf16().c_str(), -1, text, Int32(size), CC_Default);
  }
  return isAngle ? angle.suffix : length.suffix;
}
