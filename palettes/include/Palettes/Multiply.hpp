// Multiply: copies the selected library-part objects along a line the user draws,
// at a fixed spacing ("Increment") or spread evenly over the line ("Distribute",
// "Distribute -1"). All copies are made in one undoable step; the dependent
// updates run for them and they are selected afterwards.
//
// Guarantees:
//   - only library-part objects are copied; walls and other elements are skipped;
//   - a spacing below kMultiplyMinSpacing makes no copies;
//   - more than kMultiplyAskAbove new elements are made only after the user's OK;
//   - a failing read or creation fails the whole step: the model stays as it was;
//   - the interactive-input flag is set only while the host waits for the line and
//     is cleared on every way out.
#pragma once
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class CFrameServices;

// The multiply values, kept in memory while the add-on is loaded.
struct SMultiplySettings {
  enum Mode : Int32 { kIncrement = 0, kDistribute = 1, kDistributeLess = 2 };
  enum SpacingKind : Int32 { kBySpacing = 0, kByCount = 1 };
  Int32 mode = kIncrement;
  Int32 spacingKind = kBySpacing;
  double spacing = 1.0;  // Increment: the spacing; Distribute modes: the maximum spacing
  Int32 copies = 10;     // Distribute modes with kByCount
};

// Spacings below this make no copies (a zero spacing would never end).
constexpr double kMultiplyMinSpacing = 0.0001;
// Lines shorter than this make no copies when counting copies.
constexpr double kMultiplyMinLength = 0.001;
// Multiplying into more new elements than this asks the user first.
constexpr int kMultiplyAskAbove = 1000;

// The values the next multiply starts from.
SMultiplySettings& MultiplySettings();

// The spacing rule: the step along a line of length `length` and the number of
// copies into `copies` (0 and step 0 when none fit).
double GetMultiplyStep(const SMultiplySettings& settings, double length, int& copies);
// The same on the current settings between two points (their 3D distance).
double GetMultiplyStep(const API_Coord3D& start, const API_Coord3D& end, int& copies);

// Moves a point vertically onto the current drawing plane; unchanged when no plane
// is set or the plane is vertical. Answers the distance moved.
double ProjectToDrawingPlane(const CFrameServices& services, API_Coord3D& point);

// The undoable body: the copies of `sources` along start → end on the current
// settings, in one undo step, the new elements' GUIDs into `made` (in creation
// order) and selected. Answers the host's or the command's error; `silent` logs a
// failure instead of alerting.
GSErrCode CreateMultiplyCopies(const CFrameServices& services, const std::vector<API_Guid>& sources,
                               const API_Coord3D& start, const API_Coord3D& end, std::vector<API_Guid>* made,
                               bool silent = false);

// The rubber band during the line input: the collected line items of the selected
// elements moved to every copy's place, for the cursor point.
void DrawMultiplyFeedback(const API_Coord3D& cursor);

// The command of the main palette's "Multiply...": the selection, the dialog, the
// multiply line and the copies.
void MultiplyObjects(const CFrameServices& services);
