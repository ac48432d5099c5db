// Point and line input from the user ('IPOI', 'ILIN'): answered from a queue of
// clicks (a point or a cancel). Each request is recorded with its prompt; rubber
// lines drawn as feedback are recorded. A request with no queued click throws
// UnansweredPrompt.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace SpSystem {

struct InputPoint {
  double x = 0, y = 0, z = 0;
};

enum class InputKind { Point, Line };

struct InputRecord {
  InputKind kind = InputKind::Point;
  std::string prompt;  // UTF-8
  std::optional<InputPoint> answer;  // no value: cancelled
};

struct RubberLine {
  InputPoint begin, end;
};

void QueueClick(double x, double y, double z = 0);
void QueueInputCancel();
std::size_t PendingClicks();
// The next click, or no value when the user cancelled.
std::optional<InputPoint> TakeClick(InputKind kind, const std::string& prompt);
const std::vector<InputRecord>& InputLog();

void RecordRubberLine(const InputPoint& begin, const InputPoint& end);
const std::vector<RubberLine>& RubberLines();

}  // namespace SpSystem
