// The CNC markings of a framed layer's plates: where studs stand on a plate, which
// opening lies above or below it, which neighbouring elements meet its ends and
// where two collinear planks are butt-jointed. Each mark is a marking machining
// (type 303) in the machining list of the plank that carries it; the rules come
// from a "markings" node (a layer definition's child, or the XML an element script
// passes with "elem_domarkings"), or from the preset of the element file it names
// by "ref".
//
// Guarantees:
//   - generated markings carry the value 1 in their bit field par10; a run removes
//     exactly those from every plank it marks (once per pass) before marking it
//     again, so a re-run leaves no duplicates and a hand-made mark (without that
//     bit, whatever its other bits) stays;
//   - a preset is found by comparing its "id" attribute, never through a path
//     query; a missing one throws XMLException "Path %s is missing.";
//   - a marking that does not fit its plank is dropped; a label without room is
//     not made; labels keep their order, stay inside the plank and overlap neither
//     each other nor the studs' ranges;
//   - the marks are made again while renumbering the layer's planks changes their
//     IDs, at most five passes;
//   - the studs of a plate come from an index of the planks' boxes along the layer
//     (a plate meets the planks near it, not every plank of the layer), with the
//     result of comparing every pair.
#pragma once
#include <string>
#include <vector>

#include "SpText/IntervalSet.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElem;

// Bit values of a marking's par10 that the element markings set.
constexpr int kMarkBitGenerated = 1;  // made by the element markings; replaced on each run
constexpr int kMarkBitTextDir = 2;    // text parallel with the line ("marktextdir")
constexpr int kMarkBitNoLine = 4;     // a text without its line
constexpr int kMarkBitAcross = 8;     // on a front or back side (2 or 4)

// One text label along a plate: its text, where it starts, its width (positions
// along the plate) and the way it was moved (-1 towards the plate's begin or not
// yet placed, 1 towards its end). `placed` is false for a label without room.
struct SFrameMarkLabel {
  std::string text;
  double start = 0;
  double width = 0;
  int direction = -1;
  bool placed = true;

  double End() const { return start + width; }
};

// The marking run of the layer's opened planks (nothing when it has none).
void MakeElemMarkings(CFrameElem& layer, const XMLItem& markings);

// Lays the labels (sorted by start first) along a plate of length `length` so that
// they keep their order, lie within [0, length] and overlap neither each other nor
// the occupied ranges, each as near its wanted start as the others let it; a label
// that cannot be laid so gets placed = false. The laid labels' ranges are added to
// `occupied`.
void ArrangeMarkLabels(std::vector<SFrameMarkLabel>& labels, CIntervalSet& occupied, double length);

// The text height of a node's labels: "marksize" × 0.01, or 0.01 when it is absent
// or 0.
double GetMarkTextHeight(const XMLItem& node);

// Finds a plate's studs by comparing it with every plank of the layer instead of
// through the box index (for checking that both give one result).
void SetMarkingsAllPairs(bool on);
