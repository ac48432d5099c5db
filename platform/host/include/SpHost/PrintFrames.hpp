// The drawings on a story as the host's pictures find them: objects of a drawing
// frame part (the print frame, or the log drawing frame), each an axis-aligned box
// from its position over its A × B (its size fields when the part has none), with
// the element ID the frame carries and its "name".
//
// A frame lies inside another when each of its sides lies within the other's box
// widened by 0.001, as the drawings' print order nests them; of two frames with the
// same box the one placed first holds the other. A top-level frame lies inside none.
#pragma once
#include <string>
#include <vector>

#include "SpHost/Model.hpp"

namespace SpHost {

// The drawing frame parts' main GUIDs.
constexpr const char* kPrintFrameGuid = "7B0E5D21-3C4A-4F6B-9E2D-1A8C6F4B2E90";
constexpr const char* kLogDrawingFrameGuid = "554B3BEE-962C-4AE9-ACA8-E928A3C731E9";

// How far a frame may stick out of another and still lie inside it.
constexpr double kFrameInsideTolerance = 0.001;

struct PrintFrame {
  API_Guid guid{};
  API_Box box{};
  std::string id;    // the element ID the frame carries (UTF-8); empty when none
  std::string name;  // its "name" parameter (UTF-8)
  double printOrder = 0;  // its "print_order": 1000 element drawings, 3000 plank drawings
};

// Whether the element is an object of a drawing frame part.
bool IsPrintFrame(const Model& m, const Element& e);

// The story's live frames of the floor plan, in creation order.
std::vector<PrintFrame> PrintFramesOf(const Model& m, Int16 story);

// Those of the frames that lie inside no other, in their order.
std::vector<PrintFrame> TopLevelFrames(const std::vector<PrintFrame>& frames);

}  // namespace SpHost
