// CFramePlankBody: the solid of one plank, as far as the placement edits read it:
// the plank it was built from and that plank's frame (start and end point, length,
// axes X, Y, Z, width and height). A value type, built on the stack and rebuilt
// after the plank changes. The six faces come with the body's geometry.
#pragma once
#include "Core/PlankFrame.hpp"

class IFramePlankHandler;

class CFramePlankBody {
 public:
  CFramePlankBody() = default;
  explicit CFramePlankBody(IFramePlankHandler* plank) { SetPlank(plank); }
  explicit CFramePlankBody(const CFramePlankFrame& frame) : frame(frame) {}

  // Stores the plank (not owned) and takes its frame; a null plank leaves a zero
  // frame.
  void SetPlank(IFramePlankHandler* plank);

  IFramePlankHandler* plank = nullptr;
  CFramePlankFrame frame;
};
