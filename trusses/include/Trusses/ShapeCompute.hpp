// The truss shape computation: one shape record and three placement values give the
// truss's outline in its own vertical plane and the record with its derived values
// (apex height, lower apex height, clerestory step values, overhangs less their
// offsets). Pure geometry: no state, no host calls.
//
// Coordinates: x runs along the truss from the left support line (x = 0) to the right
// one (x = W); y is vertical, from the same origin as the base levels zL and zR.
//
// Guarantees:
//   - a computation that throws leaves the result record untouched and adds nothing
//     to the polygon, but for "invalid attic shape", whose outer contour is already
//     added; the callers pass an empty polygon;
//   - nothing it yields is infinite or not a number: a record with such a value, a
//     roof as steep as a wall, a cut angle of 0 or any other input whose formulas
//     divide by zero fails with "invalid roof shape";
//   - the result may be the very record passed as shape (the copy is built first).
#pragma once
#include <vector>

#include "Trusses/TrussShape.hpp"

class CklgeoPoly;

// The messages of the computation's failures (kl::CAcadException, APIERR_GENERAL).
constexpr const char* kInvalidRoofShape = "invalid roof shape";
constexpr const char* kInvalidLowerChord = "invalid lower chord shape";
constexpr const char* kInvalidAttic = "invalid attic shape";

// The outline (appended to poly: the outer contour, then at most one inner contour,
// each closed, the polygon not finished) and the result record; either may be null.
void ComputeTrussShape(const CFrameTrussShape& shape, double zL, double zR, double W, CklgeoPoly* poly,
                       CFrameTrussShape* result);

// Offsets count when "hasoffsets" is set and one of the top, bottom, side, second
// side and eave offsets is not 0 (a value that is not a number counts as not 0); the
// top eave offset does not count.
bool HasEffectiveOffsets(const CFrameTrussShape& shape);

// The clerestory's roof meeting height, step height and top rise.
struct STrussClerestoryHeights {
  double meeting = 0;
  double step = 0;
  double topRise = 0;
};
STrussClerestoryHeights ComputeClerestoryHeights(const CFrameTrussShape& shape, double W, double zL, double zR);
// Whether the left roof stands higher at the clerestory's step (false where a value is
// not a number).
bool IsLeftRoofHigherAtStep(const CFrameTrussShape& shape, double W, double zL, double zR);

// The contours of one computation as point lists, for callers and tests that read the
// points in order; the same points ComputeTrussShape appends.
struct STrussOutline {
  struct Point {
    double x = 0, y = 0;
  };
  std::vector<Point> outer;
  std::vector<Point> inner;  // empty: no inner contour
};
// As ComputeTrussShape; throws the same failures, with outline holding the outer
// contour already when the attic fails.
void ComputeTrussOutline(const CFrameTrussShape& shape, double zL, double zR, double W, STrussOutline& outline,
                         CFrameTrussShape* result);
