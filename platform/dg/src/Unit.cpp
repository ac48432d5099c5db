// Formatting of lengths and angles in display units.
#include "DG/Unit.hpp"
#include "GSRoot/RealMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace DG {
namespace {

// Turns lengths in metres and angles in degrees into display text. DGDoubleToStringUnit takes the
// caller's units or the shared current ones, sorts out non-finite values and passes the rest to
// Length or Angle, which choose by format code and do their decimal rounding in Fixed. The current
// units are one static object, so DGSetUnit affects later calls that pass no units of their own.
// Formats made of several parts must carry a rounded-up part into the next one.
constexpr double MetresPerInch = 0.0254;
constexpr double MetresPerFoot = 0.3048;
constexpr double Pi = GS::Pi;
// Finest fraction of an inch shown by the fractional formats.
constexpr int InchFractionDenominator = 64;
// More decimals than a double holds are noise.
constexpr int MaxDecimals = 15;

DGUnitData& Current() {
  static DGUnitData units;
  return units;
}

// Half a unit of the last decimal rounds away from zero, also when arithmetic left
// the value a hair under the half (a 487.5 mm piece as 0.48749999999999999 m): one
// length is printed alike wherever it was computed.
std::string Fixed(double value, int decimals) {
  decimals = std::clamp(decimals, 0, MaxDecimals);
  char buffer[64];
  const double scaled = std::fabs(value) * std::pow(10.0, decimals);
  // Below this limit a double still holds every whole number and the count fits a long long;
  // larger values go to snprintf.
  if (scaled < 1e15) {
    // The factor lifts a value just under a half over it: 0.4875 m at 3 decimals may scale to
    // 487.49999999999994, becomes about 487.5000000004 and rounds to 488, printed "0.488".
    const long long units = std::llround(scaled * (1.0 + 1e-12));
    std::string digits = std::to_string(units);
    if (decimals > 0) {
      // Pads with zeros until one digit stands before the point: 5 units at 2 decimals go from "5"
      // to "005" and then "0.05".
      if (digits.size() <= std::size_t(decimals)) digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
      digits.insert(digits.size() - std::size_t(decimals), ".");
    }
    // The sign depends on the rounded count, so -0.001 at 2 decimals prints "0.00".
    return units != 0 && value < 0 ? "-" + digits : digits;
  }
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);  // no "-0.00"
  return text;
}

// Whole inches and a reduced fraction of 1/64: "4 1/2", "4", "1/64".
std::string FractionalInches(double inches, int* carryFeet = nullptr) {
  long long sixtyFourths = std::llround(inches * InchFractionDenominator);
  // Rounding can fill up a foot: 11.995 inches are 767.68 sixty-fourths, rounded to 768, which is
  // 12 inches. The caller's feet go up by one and the inches become 0.
  if (carryFeet != nullptr && sixtyFourths >= 12LL * InchFractionDenominator) {
    *carryFeet += 1;
    sixtyFourths -= 12LL * InchFractionDenominator;
  }
  long long whole = sixtyFourths / InchFractionDenominator;
  long long numerator = sixtyFourths % InchFractionDenominator;
  long long denominator = InchFractionDenominator;
  // Halving is enough to reduce the fraction, as the denominator is a power of two: 48/64 ends at
  // 3/4.
  while (numerator != 0 && numerator % 2 == 0) {
    numerator /= 2;
    denominator /= 2;
  }
  std::string text;
  // A zero whole part is written just when there is no fraction either, giving "0" but "1/64".
  if (whole != 0 || numerator == 0) text = std::to_string(whole);
  if (numerator != 0) {
    if (!text.empty()) text += ' ';
    text += std::to_string(numerator) + "/" + std::to_string(denominator);
  }
  return text;
}

std::string Length(const DGUnitData& u, double metres) {
  const std::string sign = metres < 0 ? "-" : "";
  const double m = std::fabs(metres);
  switch (u.lengthFormat) {
    case 1: return Fixed(metres * 1000.0, u.lengthDecimals);
    case 2: return Fixed(metres * 100.0, u.lengthDecimals);
    case 3: return Fixed(metres * 10.0, u.lengthDecimals);
    case 6: return Fixed(metres / MetresPerInch, u.lengthDecimals);
    case 8: {
      const std::string in = FractionalInches(m / MetresPerInch);
      return in == "0" ? in : sign + in;
    }
    case 7: {
      // If the division lands a hair under a whole foot, the remainder is close to 12 inches and
      // the carry in FractionalInches corrects it.
      int feet = static_cast<int>(std::floor(m / MetresPerFoot));
      const double inches = m / MetresPerInch - feet * 12.0;
      // Must run before feet is printed, since it may raise it. For 1.5 m, feet is 4 and 11.055
      // inches round to 708 sixty-fourths, giving 4'-11 1/16".
      const std::string in = FractionalInches(inches, &feet);
      return (feet == 0 && in == "0" ? "" : sign) + std::to_string(feet) + "'-" + in + "\"";
    }
    case 9: {
      int feet = static_cast<int>(std::floor(m / MetresPerFoot));
      double inches = m / MetresPerInch - feet * 12.0;
      std::string in = Fixed(inches, u.lengthDecimals);
      // Tests the printed text, because that is where the rounding happens: 11.996 inches at 2
      // decimals print "12.00", which becomes one more foot and "0.00".
      if (std::stod(in) >= 12.0) {  // rounding reached the next foot
        ++feet;
        in = Fixed(0.0, u.lengthDecimals);
      }
      return sign + std::to_string(feet) + "'-" + in + "\"";
    }
    case 10: return Fixed(metres / MetresPerFoot, u.lengthDecimals) + "'";
    default: return Fixed(metres, u.lengthDecimals);
  }
}

std::string Angle(const DGUnitData& u, double degrees) {
  switch (u.angleFormat) {
    case 12: {
      const std::string sign = degrees < 0 ? "-" : "";
      // Rounds to whole seconds before splitting, so 60 seconds or minutes cannot appear: 29.99999
      // degrees are 107999.964 seconds, rounded to 108000, shown as 30 degrees 0'0".
      long long seconds = std::llround(std::fabs(degrees) * 3600.0);
      const long long d = seconds / 3600;
      seconds %= 3600;
      return sign + std::to_string(d) + "\xC2\xB0" + std::to_string(seconds / 60) + "'" +
             std::to_string(seconds % 60) + "\"";
    }
    case 13: return Fixed(degrees * 200.0 / 180.0, u.angleDecimals);
    case 14: return Fixed(degrees * Pi / 180.0, u.angleDecimals);
    default: return Fixed(degrees, u.angleDecimals);
  }
}

}  // namespace

void DGGetUnit(DGUnitData* data) {
  if (data != nullptr) *data = Current();
}

void DGSetUnit(const DGUnitData& data) { Current() = data; }

GS::UniString DGDoubleToStringUnit(const DGUnitData* data, double value, short kind) {
  const DGUnitData& u = data != nullptr ? *data : Current();
  // Must come first, because the roundings below give no meaningful integer for infinity or NaN.
  if (!std::isfinite(value)) return GS::UniString(std::string(std::isnan(value) ? "nan" : "inf"));
  // Any kind other than the angle is formatted as a length.
  return GS::UniString(kind == DGUnitAngle ? Angle(u, value) : Length(u, value));
}

}  // namespace DG
