// Where a plan writes its parts' ID labels (internal to sp_svg). A label is written
// along its part, in the middle of the part's length and width (of its longest
// piece, for a part drawn in pieces), turned with the part but never upside down.
// It is written only on a part long enough at the plan's scale to carry it, and
// never over a label already placed. Labels are placed longest part first, so
// where two would cover each other the longer part keeps its label.
#pragma once
#include <string>
#include <vector>

#include "SpHost/PlanLook.hpp"
#include "SpSvg/Canvas.hpp"

namespace svg {

// A part that asks for a label: its look's primitives and the label's text.
struct LabelRequest {
  const std::vector<SpHost::Primitive>* prims = nullptr;
  std::string text;
};

// A label that fits: its text, the middle of its base line (the text written
// centred on it) and its angle (radians, counter-clockwise, in (-π/2, π/2]).
struct PlacedLabel {
  std::string text;
  Point at;
  double angle = 0.0;
};

// The labels of the requests that fit, in the order they were placed (longest
// part first; parts of one length in the order asked). height: the labels' text
// height in model units.
std::vector<PlacedLabel> PlaceLabels(const std::vector<LabelRequest>& requests, double height);

// The rough width of a label's text: a character about this part of its height.
constexpr double kLabelCharWidth = 0.6;

}  // namespace svg
