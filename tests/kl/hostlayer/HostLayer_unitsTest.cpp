// Units, snapping, layer-usable questions and the small UI services.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/UiServices.hpp"
#include "GSRoot/Memory.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/Language.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Checks unit formatting, unit tables, snapping, layer questions and small UI services against a
// simulated host. The tests edit the host's database or make one of its functions fail, then call
// the code and compare what it returns with what it writes to its output arguments. Answers for
// message boxes and file dialogs are queued before the call that opens them, and the logs then
// show what the user would have seen.
struct Units : SpTest::HostFixture {};

TEST_F(Units, FormatInTheSetsUnits) {
  auto& db = Host().MutableDb();
  // The calculation, dimension and working sets get different units, so each result shows which
  // set was read.
  db.calcUnits.calcUnits.areaUnit = 1;  // cm2
  db.calcUnits.calcUnits.volumeUnit = 1;  // litres
  db.calcUnits.calcUnits.lengthUnit = 3;  // mm
  db.calcUnits.calcUnits.lengthDecimals = 0;
  db.dimensionUnits.units.lengthUnit = 2;  // cm
  db.dimensionUnits.units.lengthDecimals = 1;
  db.workingUnits.units.areaDecimals = 2;
  char text[32];
  UnitFormatInfo info;
  // The return value is the unit's suffix and the buffer gets the number alone: 2.5 m2 * 10000 =
  // 25000.
  EXPECT_STREQ(FormatUnitValue(2.5, kUnitKindArea, text, sizeof text, kUnitsCalculation, &info), "cm2");
  EXPECT_STREQ(text, "25000");
  EXPECT_STREQ(FormatUnitValue(2.5, kUnitKindArea, text, sizeof text, kUnitsWorking, &info), "m2");
  EXPECT_STREQ(text, "2.500");
  EXPECT_EQ(info.decimals, 2) << "reported, not used for the text";
  EXPECT_STREQ(FormatUnitValue(0.002, kUnitKindVolume, text, sizeof text, kUnitsCalculation, &info), "l");
  EXPECT_STREQ(text, "2.000");
  // Kind 6 is formatted as a length, so the same value takes millimetres from the calculation set
  // and centimetres from the dimension set below.
  EXPECT_STREQ(FormatUnitValue(1.2345, 6, text, sizeof text, kUnitsCalculation, &info), "mm");
  EXPECT_DOUBLE_EQ(info.factor, 1000);
  EXPECT_STREQ(FormatUnitValue(1.2345, 6, text, sizeof text, kUnitsDimensions, &info), "cm");
  EXPECT_EQ(info.decimals, 1);
  EXPECT_EQ(info.lengthUnit, 2);
}

TEST_F(Units, FormatInWorkingUnits) {
  char text[32];
  UnitFormatInfo info;
  EXPECT_STREQ(FormatUnitValue(2.5, 6, text, sizeof text, kUnitsWorking, &info), "m");
  EXPECT_STREQ(text, "2.500");
  EXPECT_EQ(info.decimals, 3);
  EXPECT_DOUBLE_EQ(info.factor, 1.0);
  EXPECT_STREQ(FormatUnitValue(2.5, kUnitKindArea, text, sizeof text, kUnitsWorking, &info), "m2");
  EXPECT_STREQ(text, "2.500");
  EXPECT_STREQ(FormatUnitValue(M_PI / 2, kUnitKindAngle, text, sizeof text, kUnitsDimensions, &info), "deg");
  EXPECT_DOUBLE_EQ(info.factor, 57.29577951308232);
  // Only the start is compared, pi/2 * 57.29578 = 90, which leaves the number of decimals open.
  EXPECT_EQ(std::string(text).rfind("90.", 0), 0u) << text;
  // From here the preferences cannot be read. Formatting still goes on, with built-in defaults in
  // place of an error.
  Host().FailFunction(HostAPI::Slot::HostEnvironment, APIERR_GENERAL);
  FormatUnitValue(0.1234, 6, text, sizeof text, kUnitsCalculation, &info);
  EXPECT_EQ(info.decimals, 3) << "metres with 3 decimals when the preferences cannot be read";
  FormatUnitValue(1.0, kUnitKindAngle, text, sizeof text, kUnitsWorking, &info);
  EXPECT_EQ(info.decimals, 1);
}

TEST_F(Units, UnitTables) {
  // Length unit 6 has no suffix and a factor of 0, so scaling by it would give 0; its flag changes
  // only the format code, 7 or 10. Length 12 answers with metres and angle 9 with radians.
  struct Row {
    UnitRow row;
    const char* suffix;
    double factor;
    int code;
  } rows[] = {
      {LengthUnitRow(3, false), "mm", 1000, 1},  {LengthUnitRow(6, true), "", 0, 7},
      {LengthUnitRow(6, false), "", 0, 10},      {LengthUnitRow(12, false), "m", 1, 4},
      {AngleUnitRow(2), "grad", 63.66197723675813, 13}, {AngleUnitRow(9), "rad", 1, 14},
      {AreaUnitRow(1), "cm2", 10000, 0},         {VolumeUnitRow(7), "usgal", 264.172052, 0},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(r.row.suffix, r.suffix);
    EXPECT_NEAR(r.row.factor, r.factor, 1e-9) << r.suffix;
    EXPECT_EQ(r.row.formatCode, r.code) << r.suffix;
  }
  EXPECT_STREQ(AreaUnitRow(2).areaFormat, "%.0f");
}

TEST_F(Units, SnapToStep) {
  // Direction 1 goes up and -1 goes down by sign, not by distance from zero: -0.7 down gives -1.0.
  // With direction 0, 0.98 is within the 0.05 tolerance of 1.0 and lands there, while 0.7 goes to
  // 0.5.
  struct Case {
    double v, step;
    int dir;
    double tol, expected;
  } cases[] = {
      {0.98, 0.5, 0, 0.05, 1.0}, {0.7, 0.5, 1, 0.05, 1.0},  {0.7, 0.5, -1, 0.05, 0.5}, {0.7, 0.5, 0, 0.05, 0.5},
      {0.7, 0.00005, 1, 0.05, 0.7}, {-0.7, 0.5, -1, 0.05, -1.0}, {-0.7, 0.5, 0, 0.05, -0.5}, {-0.52, 0.5, 1, 0.05, -0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(SnapToStep(c.v, c.step, c.dir, c.tol), c.expected, 1e-12) << c.v << " " << c.dir;
}

TEST_F(Units, SnapToGrid) {
  GridSettings grid;
  // The step starts at -1 so that the later check for 0.5 proves that a successful snap writes it.
  double x = 0.3, y = 0.2, step = -1;
  EXPECT_EQ(SnapToGrid(GetGridSettings(grid), x, y, 1, 0, step, 0.01, false), 0) << "snapping is off";
  Host().MutableDb().grid.snapStepX = 0.5;
  Host().MutableDb().grid.snapStepY = 0.4;
  Host().MutableDb().grid.snapOn = 1;
  GetGridSettings(grid);
  EXPECT_EQ(SnapToGrid(grid, x, y, 0.0005, 0, step, 0.01, false), 0) << "too short a direction";
  // The refused calls left the point alone. Moving along x, 0.3 goes on to the next multiple of
  // 0.5, and y keeps its 0.2 although that is no multiple of 0.4.
  EXPECT_EQ(SnapToGrid(grid, x, y, 1, 0, step, 0.01, false), 2);
  EXPECT_DOUBLE_EQ(step, 0.5);
  EXPECT_NEAR(x, 0.5, 1e-12);
  EXPECT_NEAR(y, 0.2, 1e-12);
  x = 0.1;
  y = 0.1;
  EXPECT_EQ(SnapToGrid(grid, x, y, M_SQRT1_2, M_SQRT1_2, step, 0.01, false), 1);
  // Along the diagonal to x = 0.5 first, then on to y = 0.8.
  EXPECT_NEAR(x, 0.8, 1e-9);
  // The point stays on its line of travel: 0.8 is a multiple of the y step but not of the x step,
  // so it meets one grid line and not a grid node.
  EXPECT_NEAR(y, 0.8, 1e-9);
  Host().MutableDb().grid.flags = 1;
  Host().MutableDb().grid.angle = 90;
  Host().MutableDb().grid.originX = 1.5;
  Host().MutableDb().originOffset.x = 0.5;  // the origin moves back by the user offset to x = 1
  // The settings are read again after the edits, since grid still holds the values of the previous
  // call.
  GetGridSettings(grid);
  x = 1.0;
  y = 0.1;
  // Turned by 90 degrees, the grid's x axis points along world y, so snapStepX applies: y goes
  // from 0.1 to 0.5, not to the 0.4 that snapStepY would give.
  EXPECT_EQ(SnapToGrid(grid, x, y, 0, 1, step, 0.01, false), 2) << "the rotated grid's x axis";
  EXPECT_NEAR(y, 0.5, 1e-9);
  EXPECT_NEAR(x, 1.0, 1e-9);
}

struct Layers : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    // Stands in for the host's string lookup. Index 0 is a filler so that messages count from 1,
    // and the test on list and index keeps the array access in range.
    Host().GetServices().loadString = [](Int32 list, Int32 index, std::string& text) {
      const char* texts[] = {"", "You may not edit the selected layer - please select another.", "Layer %s is hidden.",
                             "Layer %s is locked.",
                             "Change layer settings so that the layer will be visible and unlocked?",
                             "Layer %s does not exist - it must be created."};
      if (list != kLayerMessagesEnglish || index < 1 || index > 5) return false;
      text = texts[index];
      return true;
    };
  }
  // Returns a reference into the database, so a test can both set the flags and see what the code
  // did to them. The layer must exist, because the lookup result is dereferenced unchecked.
  Int16& Flags(Int32 layer) { return Host().MutableDb().FindAttribute(HostAttrType::Layer, layer)->rec.header.flags; }
};

TEST_F(Layers, AnsweredThroughMessageBoxes) {
  Flags(3) = HostLayerFlag::Hidden | HostLayerFlag::Locked;
  Int32 layer = 0;
  GSErrCode err = NoError;
  // A last argument of 0 permits neither showing nor unlocking the layer, so it is refused without
  // a question. Of the two obstacles, the hidden one is reported.
  EXPECT_FALSE(EnsureLayerUsable(layer, "Timber", kLayerMessagesEnglish, true, &err, 0));
  EXPECT_EQ(err, APIERR_HIDDENLAY);
  EXPECT_TRUE(SpSystem::MessageBoxLog().empty()) << "a refusal by flags asks nothing";

  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  EXPECT_FALSE(EnsureLayerUsable(layer, "Timber", kLayerMessagesEnglish, true, &err, 3));
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  // Both obstacles are gathered into one box, a line for each, followed by a single question.
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text,
            "Layer Timber is hidden.\nLayer Timber is locked.\n\n"
            "Change layer settings so that the layer will be visible and unlocked?");
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].type, 1);
  // OK makes the code clear both flags in the host and hand back the number found for the name.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_TRUE(EnsureLayerUsable(layer, "Timber", kLayerMessagesEnglish, true, &err, 3));
  EXPECT_EQ(layer, 3);
  EXPECT_EQ(Flags(3), 0);

  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // For a name that is not there, a last argument of 0 still leads to a question, and OK creates
  // the layer under the new number 6.
  EXPECT_TRUE(EnsureLayerUsable(layer, "Planks", kLayerMessagesEnglish, true, &err, 0));
  EXPECT_EQ(layer, 6);
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text.rfind("Layer Planks does not exist - it must be created.", 0), 0u);
  EXPECT_FALSE(EnsureLayerUsable(layer, "Other", kLayerMessagesEnglish, false, &err, kLayerMustExist));

  EXPECT_TRUE(EnsureLayerUsable(layer, "", kLayerMessagesEnglish, true, &err, 0));
  EXPECT_EQ(layer, 1);

  Flags(2) = HostLayerFlag::NotMine;
  layer = 2;
  // Without a name, the number in layer picks the layer. Permission 3 covers hidden and locked but
  // not a layer owned by someone else.
  EXPECT_FALSE(EnsureLayerUsable(layer, nullptr, kLayerMessagesEnglish, false, &err, 3));
  EXPECT_EQ(err, APIERR_NOTMINE);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // The box only informs here: the answer is false even after OK.
  EXPECT_FALSE(EnsureLayerUsable(layer, nullptr, kLayerMessagesEnglish, true, &err, 3));
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, "You may not edit the selected layer - please select another.");
}

TEST_F(Layers, HostFailureGoesToTheErrorOrABox) {
  Flags(4) = HostLayerFlag::Hidden;
  Host().FailFunction(HostAPI::Slot::HostAttributeModify, APIERR_NOACCESSRIGHT);
  Int32 layer = 4;
  GSErrCode err = NoError;
  EXPECT_FALSE(EnsureLayerUsable(layer, nullptr, kLayerMessagesEnglish, false, &err, 1));
  EXPECT_EQ(err, APIERR_NOACCESSRIGHT);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // With no error pointer the failure has nowhere to go, so a box appears although asking is
  // switched off.
  EXPECT_FALSE(EnsureLayerUsable(layer, nullptr, kLayerMessagesEnglish, false, nullptr, 1));
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, "ArchiCad error [81060133]: Unknown error.");
}

TEST_F(Units, DialogsAndSmallServices) {
  SpSystem::QueueFileDialogAnswer("/tmp/out.txt");
  char path[64] = "";
  ASSERT_TRUE(FileDialog(true, path, sizeof path, "Save", "Text|*.txt|All|*.*|", nullptr, true));
  EXPECT_STREQ(path, "/tmp/out.txt");
  // No default extension was passed, so it is taken from the first filter pattern, *.txt.
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.defaultExtension, "txt");
  SpSystem::QueueFileDialogAnswer("/a/very/long/path/that/does/not/fit.txt");
  char small[8] = "";
  // The user did choose a file, so false can mean a buffer that is too small as well as a cancel.
  EXPECT_FALSE(FileDialog(false, small, sizeof small, "Open", "*.txt", "txt", true)) << "never a cut path";
  SpSystem::QueueFileDialogCancel();
  EXPECT_FALSE(BrowseForFolder(path, sizeof path, "Folder", true));

  SpSystem::SetHostLanguage("ger");
  EXPECT_STREQ(GetHostLanguage(), "ger");
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Alt, true);
  EXPECT_TRUE(IsModifierKeyDown(1));
  EXPECT_FALSE(IsModifierKeyDown(0));
  EXPECT_FALSE(IsModifierKeyDown(7));
  EXPECT_EQ(GetCurrWindowType(), HostDatabaseType::FloorPlan);
  // Clearing first makes the count cover just the rectangle's four sides.
  Host().ClearRecordings();
  DrawFeedbackRect(0, 0, 2, 1);
  ASSERT_EQ(Host().Recordings().size(), 4u);
  // The second side runs from (2, 0, 0) to (2, 1, 0), stored as two x, y, z triples.
  EXPECT_EQ(Host().Recordings()[1].values, (std::vector<double>{2, 0, 0, 2, 1, 0}));
  GSHandle h = BMAllocateHandle(8, 0, 0);
  FreeHandleIfSet(h);
  EXPECT_EQ(h, nullptr);
  // The first call set the handle to null, so this repeat has nothing to free and must do no harm.
  FreeHandleIfSet(h);
}

}  // namespace
