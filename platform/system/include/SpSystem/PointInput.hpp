// Point and line input from the user ('IPOI', 'ILIN'): answered from a queue of
// clicks (a point or a cancel). A click may carry the surface under the cursor (a
// point on it and its normal), as a 3D window reports it to a point input's cursor
// callback. Each request is recorded with its prompt; rubber lines drawn as feedback
// are recorded. A request with no queued click throws UnansweredPrompt.
//
// Rubber lines are feedback: they last while the input they belong to runs. The
// record holds the lines drawn up to the end of the last command the host ended and
// those drawn since; at the end of each command the lines of the one before go
// (RubberLinesCommandEnded), so the record stays as large as a command's feedback
// however long the session. RubberLinesDrawn counts every line ever drawn.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace SpSystem {

struct InputSurface {
  double px = 0, py = 0, pz = 0;  // the point on the surface
  double nx = 0, ny = 0, nz = 1;  // its normal, unit length
};

struct InputPoint {
  double x = 0, y = 0, z = 0;
  std::optional<InputSurface> surface;  // the surface under the cursor, when there is one
};

enum class InputKind { Point, Line };

struct InputRecord {
  InputKind kind = InputKind::Point;
  std::string prompt;                // UTF-8
  std::optional<InputPoint> answer;  // no value: cancelled
};

struct RubberLine {
  InputPoint begin, end;
};

void QueueClick(double x, double y, double z = 0);
// A click on a surface: the clicked point is the surface point.
void QueueSurfaceClick(const InputSurface& surface);
void QueueInputCancel();
std::size_t PendingClicks();
// The next click, or no value when the user cancelled.
std::optional<InputPoint> TakeClick(InputKind kind, const std::string& prompt);
const std::vector<InputRecord>& InputLog();

void RecordRubberLine(const InputPoint& begin, const InputPoint& end);
// The lines of the last command ended and those drawn since, in the order drawn.
const std::vector<RubberLine>& RubberLines();
std::size_t RubberLinesDrawn();
void RubberLinesCommandEnded();

}  // namespace SpSystem
