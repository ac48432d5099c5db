// CFrameBoardType: one size of board a boarding layer may use, read from the
// "board" children of a boarding definition, and the choice of the type for a
// piece of a given size.
//
// Guarantees:
//   - every type read has a finite width and height above kMinBoardTypeSize; any
//     other is refused when read, the error naming the board (its "id" or its
//     place) and the attribute, so the layout search never loops on a zero step;
//   - FindBoardType is total over a non-empty list: the first type is the
//     fallback, so a piece larger than every type still gets one.
#pragma once
#include <string>
#include <vector>

#include "SpXml/XMLItem.hpp"

// Board types whose width or height is not above this are refused.
constexpr double kMinBoardTypeSize = 0.01;

struct CFrameBoardType {
  XMLItem node;              // the "board" element (empty for types made in code)
  std::string id;            // its "id" (the material), empty when missing
  std::string panelingRef;   // its "panelingref", empty when missing
  double width = 0;          // along the layer's x axis, across the studs
  double height = 0;         // along the studs
  double cost = 0;           // "cost", else width x height
  // The cost the types are compared by: a cost of 0 counts as the area.
  double EffectiveCost() const { return cost != 0 ? cost : width * height; }
};

// Throws std::runtime_error "Board type %s: %s must be a number above 0.01, is %s"
// naming the type (its id, else "#<place from 1>") when width or height is unusable.
void CheckBoardTypeSize(const CFrameBoardType& type, int place);
// Every child named exactly "board", in order, each checked (above); the XML's own
// "XML-Attribute %s missing." for a board without "width" or "height".
std::vector<CFrameBoardType> ReadBoardTypes(const XMLItem& boarding);
// The cheapest type that covers width x height (0.0001 to spare), the first type
// when none is cheaper by more than 0.00001. The list must not be empty.
const CFrameBoardType& FindBoardType(const std::vector<CFrameBoardType>& types, double width, double height);
