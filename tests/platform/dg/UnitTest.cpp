// Lengths and angles formatted in each display unit.
#include "DG/Unit.hpp"

#include <gtest/gtest.h>

namespace {

// Formats values through a unit record and compares the exact text. Lengths go in as metres and
// angles as degrees; the kind decides which half of the record is used. The second test covers the
// process-wide units that apply when no record is passed.
TEST(UnitFormat, EachFormatCodeGivesTheHostsText) {
  struct Case {
    const char* name;
    short kind;
    short format;
    short decimals;
    double value;
    const char* text;
  };
  // Worked rows: 1 m is 39.37 inches, to the nearest sixteenth 39 6/16, reduced to 39 3/8, or 3
  // feet 3 3/8. 0.3047 m is 11.996 inches, which rounds to 12 and must carry into 1'-0", not read
  // 0'-12". 45.504166 degrees leaves 30.25 minutes, hence 30'15".
  const Case cases[] = {
      {"millimetres", 6, 1, 0, 1.0, "1000"},
      {"centimetres", 6, 2, 1, 1.0, "100.0"},
      {"decimetres", 6, 3, 2, 1.0, "10.00"},
      {"metres", 6, 4, 3, 1.0, "1.000"},
      {"negative zero is zero", 6, 4, 3, -0.0001, "0.000"},
      {"a half millimetre stored a hair under it", 6, 4, 3, 0.4875, "0.488"},
      {"the same computed a hair over it", 6, 4, 3, 2.6 - 2.1125, "0.488"},
      {"a negative half away from zero", 6, 1, 0, -0.0025, "-3"},
      {"just under a half down", 6, 4, 3, 0.48749, "0.487"},
      {"small with leading zeros", 6, 4, 4, 0.0007, "0.0007"},
      {"decimal inches", 6, 6, 2, 1.0, "39.37"},
      {"fractional inches reduced", 6, 8, 0, 1.0, "39 3/8"},
      {"feet and fractional inches", 6, 7, 0, 1.0, "3'-3 3/8\""},
      {"negative feet and inches", 6, 7, 0, -0.5, "-1'-7 11/16\""},
      {"inches rounding up to a foot", 6, 7, 0, 0.3047, "1'-0\""},
      {"feet and decimal inches", 6, 9, 2, 1.0, "3'-3.37\""},
      {"decimal inches rounding up to a foot", 6, 9, 1, 0.30479, "1'-0.0\""},
      {"decimal feet", 6, 10, 3, 1.0, "3.281'"},
      {"unknown code as metres", 6, 42, 2, 1.5, "1.50"},
      {"decimal degrees", DG::DGUnitAngle, 11, 2, 45.5, "45.50"},
      {"degrees minutes seconds", DG::DGUnitAngle, 12, 0, 45.50416666666667, "45\xC2\xB0" "30'15\""},
      {"grads", DG::DGUnitAngle, 13, 2, 90.0, "100.00"},
      {"radians", DG::DGUnitAngle, 14, 4, 180.0, "3.1416"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each row, so no format carries over from the one before.
    DG::DGUnitData units;
    if (c.kind == DG::DGUnitAngle) {
      units.angleFormat = c.format;
      units.angleDecimals = c.decimals;
    } else {
      units.lengthFormat = c.format;
      units.lengthDecimals = c.decimals;
    }
    EXPECT_EQ(DG::DGDoubleToStringUnit(&units, c.value, c.kind).ToUtf8(), c.text);
  }
}

TEST(UnitFormat, CurrentUnitsAreReadBackAndUsedWithoutData) {
  // The current units outlive this test, so they are kept here and put back at the end.
  DG::DGUnitData saved;
  DG::DGGetUnit(&saved);
  DG::DGUnitData mm;
  mm.lengthFormat = 1;
  mm.lengthDecimals = 0;
  DG::DGSetUnit(mm);
  DG::DGUnitData read;
  DG::DGGetUnit(&read);
  EXPECT_EQ(read.lengthFormat, 1);
  // A null record selects the current units: 0.045 m in millimetres without decimals is 45.
  EXPECT_EQ(DG::DGDoubleToStringUnit(nullptr, 0.045, 6).ToUtf8(), "45");
  // Reached even when a check above fails, because EXPECT does not leave the test.
  DG::DGSetUnit(saved);
}

}  // namespace
