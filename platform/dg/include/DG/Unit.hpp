// Unit formatting of the dialog library: the host's current display units for
// lengths and angles, and numbers formatted in them.
//
// Length format codes (value in metres): 1 mm, 2 cm, 3 dm, 4 m (the number only,
// the caller adds the unit), 6 decimal inches and 8 fractional inches (the number
// only), 7 feet and fractional inches (3'-4 1/2"), 9 feet and decimal inches
// (3'-4.50"), 10 decimal feet (3.375'). Angle format codes (value in degrees):
// 11 decimal degrees, 12 degrees, minutes and seconds (45°30'15"), 13 grads,
// 14 radians. Fractions of an inch are rounded to 1/64 and reduced. The decimal
// separator is always ".". An unknown code formats as metres or decimal degrees.
#pragma once
#include <GSRoot/Definitions.hpp>
#include <GSRoot/UniString.hpp>

namespace DG {

struct DGUnitData {
  short lengthFormat = 4;
  short lengthDecimals = 3;
  short lengthFlag = 0;
  short angleFormat = 11;
  short angleDecimals = 2;
};

// Kind of value for DGDoubleToStringUnit.
constexpr short DGUnitAngle = 4;

// Copies the current units into data (null does nothing).
void DGGetUnit(DGUnitData* data);
// Sets the current units (the stand-in's preferences; tests set them).
void DGSetUnit(const DGUnitData& data);
// The value formatted in the given units: an angle (kind DGUnitAngle, degrees) or
// a length (any other kind, metres). Null data uses the current units.
GS::UniString DGDoubleToStringUnit(const DGUnitData* data, double value, short kind);

}  // namespace DG
