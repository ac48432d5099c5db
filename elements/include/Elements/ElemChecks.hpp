// The collision check of a generated layer: planks of the layer that sit inside
// each other are selected for the user.
//
// Guarantees:
//   - a pair is looked at only when the broad phase puts the planks' boxes within
//     reach (CFramePlankBroadPhase), and the result is the all-pairs walk's: both
//     planks of every pair whose offset bodies lie within each other;
//   - a layer checks its own planks: records listed for another layer or element
//     (relation flag bits 0 and 1) are checked where they belong;
//   - planks only touching are not found (the offset bodies overlap by a thin slab,
//     never within the depth on every side), nor planks whose property 10 is set;
//   - the result is in list order, each plank once.
//
// The balk tops: the plank above a plank's upper end (the balk) and a plank's
// neighbours are joined by the cutting adjustment (kind 1000, mode 2) of
// AdjustPlanksToOperators, the list's targets flagged 5 (role 1, chosen), its
// operators 2 (role 2):
//   - AdjustToBalkTop finds the balk on the layer's plank list in order: the first
//     plank running towards +x whose outline holds the point 0.001 above the
//     reference plank's upper end (its boundary not), passing over planks listed
//     for another layer or element and planks of a "balktop*" group; the operator
//     plank is adjusted to it at its end (the second option, 1). No balk: nothing;
//   - AdjustBalkNeighbours adjusts the plank to the given neighbours; none given:
//     nothing.
#pragma once
#include <cstddef>
#include <vector>

#include "Elements/Elem.hpp"

class CFrameElemParent;

// Bodies are grown by this on every long face before they are compared (metres).
constexpr double kCollisionFaceOffset = 0.001;
// Two boxes overlap when they share more than this on every axis.
constexpr double kCollisionBoxOverlap = 0.00001;
// Axes are parallel (or opposite) when their components differ (or add up) by
// less than this in sum.
constexpr double kCollisionDirTolerance = 0.001;
// The depth within which one body lies inside the other.
constexpr double kCollisionDepth = 0.0001;

// The list indices of the planks that collide, ascending. With allPairs every
// pair is looked at (the reference the broad phase is checked against).
std::vector<std::size_t> FindCollidingPlanks(CFrameElemPlanks& planks, bool allPairs = false);
// Selects the colliding planks of the layer in the operation environment; true
// when any collide.
bool CheckCollisions(CFrameElemPlanks& planks);
// Every layer whose planks are open; true when any plank collides.
bool CheckElementCollisions(CFrameElemParent& element);

// Above the reference plank's upper end (element coordinates of the layer).
constexpr double kBalkTopProbe = 0.001;
// A balk runs towards +x by more than this.
constexpr double kBalkTopMinDx = 0.001;

// The balk over the reference plank, or null (see the head comment).
CFrameElemPlanks::CPlank* FindBalkTop(CFrameElem& layer, const CFrameElemPlanks::CPlank& reference);
// Adjusts the operator plank to the balk over the reference plank; the balk, or null
// when there is none (nothing is adjusted then).
CFrameElemPlanks::CPlank* AdjustToBalkTop(CFrameElem& layer, CFrameElemPlanks::CPlank& operatorPlank,
                                          const CFrameElemPlanks::CPlank& reference);
// Adjusts the plank to the given other planks (either may be null); the number of
// adjustments made.
int AdjustBalkNeighbours(IFramePlankHandler& plank, IFramePlankHandler* first, IFramePlankHandler* second);
