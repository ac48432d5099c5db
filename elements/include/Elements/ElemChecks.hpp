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
