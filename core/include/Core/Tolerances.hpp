// The plank model's shared tolerances, in metres, each with the reason for its
// value. A tolerance that belongs to one algorithm stays beside it; one that several
// places must agree on (two faces being one plane, two points one point) lives here,
// so that they cannot drift apart.
#pragma once

#include "KlgeoPoly/Angles.hpp"  // kCosOneDegree, kSinOneDegree: directions within one degree are one direction

// Two planes are one plane (a joint's plane and a plank face, a cut and the face it
// lies on) when their offsets differ by less than this: planks are drawn and placed
// to the millimetre, so faces that meet by design may miss each other by less than
// one, while real steps in a joint (a tenon's shoulder, a housing) are larger.
constexpr double kSamePlane = 0.001;

// Two points are one point (fixed ends, a plank's middle, distances to a reference
// point) when closer than this: a tenth of a millimetre, above what points computed
// through a plank's frame and back lose, below any size a plank or a machining has.
constexpr double kSamePoint = 0.0001;

// Two lengths along a plank are equal when closer than this: a hundredth of a
// millimetre, the rounding of the lengths the machinings store, so that a position
// read back from a machining matches the one it was written from.
constexpr double kSameLength = 0.00001;

// A drawing plane (the plane planks are drawn on and projected onto) is vertical, an
// elevation or a section seen edge-on from above, when its unit normal's z is below
// this: such a plane takes no titles, copies or cuts projected from the plan.
constexpr double kVerticalPlaneNormalZ = 0.001;

// pi, for turning degrees into radians and back: one copy, so that an angle stored by
// one place reads back unchanged in another.
constexpr double kPi = 3.14159265358979323846;
