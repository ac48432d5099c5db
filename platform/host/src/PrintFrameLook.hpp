// The look of the drawing frame parts (the print frame and the log drawing frame):
// the A × B border with its lower left corner at the object's position, and a title
// block in its lower right corner holding the frame's ID text (its "name" when it
// has no ID) over the drawing scale ("1:50"). The title block is sized on paper, so
// it prints the same at every scale; it never reaches out of the border. Internal
// to sp_host; registered in the library-part look registry by both parts' GUIDs.
#pragma once

#include <string>

#include "LibPartLooks.hpp"

namespace SpHost {

// The title block on paper (mm): its width, the height of its ID row and of its
// scale row, and the letter heights of the two.
constexpr double kTitleBlockWidthMm = 30.0;
constexpr double kTitleIdRowMm = 6.0;
constexpr double kTitleScaleRowMm = 4.0;
constexpr double kTitleIdLetterMm = 3.5;
constexpr double kTitleScaleLetterMm = 2.5;

LibPartLook PrintFrameLook();

// The scale as a drawing states it: "1:50", "1:2.5", and "2:1" below 1.
std::string ScaleText(double scale);

}  // namespace SpHost
