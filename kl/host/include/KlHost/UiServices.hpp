// Small user-interface services: unit formatting, snapping to a step or the grid,
// making a layer usable, file and folder dialogs, the host language, modifier keys,
// the current window, rubber-band feedback.
//
// Texts are 8-bit (host default code unless a UTF-8 flag says otherwise). Nothing
// here throws; host failures are values, and questions to the user go through the
// message boxes.
#pragma once
#include <cstddef>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Angles.hpp"

struct UnitFormatInfo {
  int lengthUnit = 0;
  int angleUnit = 0;
  double factor = 0.0;  // model units -> display units; 0 where the unit has none
  int decimals = 0;
};

// Kinds of FormatUnitValue (any other value is a length kind passed to the formatter).
constexpr short kUnitKindArea = -123;
constexpr short kUnitKindVolume = -124;
constexpr short kUnitKindAngle = 4;
// Preference sets.
constexpr int kUnitsWorking = 0;
constexpr int kUnitsDimensions = 2;
constexpr int kUnitsCalculation = 3;

// The value as the host shows it in the set's units; returns the unit suffix.
const char* FormatUnitValue(double value, short kind, char* text, std::size_t size, int prefSet,
                            UnitFormatInfo* info = nullptr);

// One row of the unit tables: suffix, factor and the formatter's code (or printf format).
struct UnitRow {
  const char* suffix;
  double factor;
  int formatCode;          // lengths and angles: the dialog library's format code
  const char* areaFormat;  // areas and volumes: "%.3f" or "%.0f"
};
UnitRow LengthUnitRow(int unit, bool lengthFlag);
UnitRow AngleUnitRow(int unit);
UnitRow AreaUnitRow(int unit);
UnitRow VolumeUnitRow(int unit);

constexpr double kSnapMinStep = 0.0001;        // SnapToStep: smaller steps do not snap
constexpr double kGridMinStep = 0.0005;        // SnapToGrid: smaller grid steps do not snap

double SnapToStep(double value, double step, int direction, double tolerance);

// The host's snap grid ('GGRI') and user origin offset ('GOFS'), as snapping uses them.
struct GridSettings {
  double snapStepX = 0.0;
  double snapStepY = 0.0;
  bool snapOn = false;
  bool rotated = false;
  double angleDegrees = 0.0;
  double originX = 0.0;
  double originY = 0.0;
  double userOriginX = 0.0;  // the user origin offset, subtracted from the origin
  double userOriginY = 0.0;
};
// All zero when the host refuses.
GridSettings& GetGridSettings(GridSettings& grid);
// 0 not snapped, 1 snapped, 2 snapped along a direction within 1 degree of a grid axis.
int SnapToGrid(const GridSettings& grid, double& x, double& y, double dx, double dy, double& step, double tolerance,
               bool force);

// Flags of EnsureLayerUsable.
constexpr int kLayerMayShow = 1;
constexpr int kLayerMayUnlock = 2;
constexpr int kLayerMustExist = 4;
constexpr Int32 kLayerMessagesEnglish = 31202;
bool EnsureLayerUsable(Int32& layer, const char* name, Int32 messageList, bool interactive, GSErrCode* error,
                       int flags);

bool FileDialog(bool save, char* path, std::size_t size, const char* title, const char* filter,
                const char* defaultExtension, bool utf8);
bool BrowseForFolder(char* folder, std::size_t size, const char* title, bool utf8);
bool ShellOpen(const char* target);
const char* GetHostLanguage();
bool IsModifierKeyDown(int key);
Int32 GetCurrWindowType();
void DrawFeedbackRect(double x0, double y0, double x1, double y1);
void FreeHandleIfSet(GSHandle& handle);
