// What a memo's polygon and parameters must satisfy wherever they enter the model:
// through the API (Memo.cpp) and from a project file (ProjectFile.cpp). Everything
// that reads the model (hotspots, plan primitives, bodies, pictures) relies on these
// and indexes without checking again. Internal to sp_host.
#pragma once
#include <string>

#include "GSRoot/RealMath.hpp"
#include "SpHost/Model.hpp"

namespace SpHost {

// The largest sweep of one arc edge: a full turn either way.
constexpr double kMaxArcAngle = GS::TwoPi;

// Empty when the polygon is sound, else what is wrong with it. Sound: empty (no
// coordinates and no contour ends; nothing reads its arcs then), or coordinates 1..
// with contour ends beginning at 0, rising, the last one at the last coordinate, each
// of them finite; every arc on an edge of a contour (endIndex = begIndex + 1, both in
// one contour) with a finite sweep within +-2 pi; vertex identifiers absent or one
// per coordinate.
std::string PolygonFault(const Polygon& p);

// What the API asks more of a polygon it is given for an element type whose
// contours enclose an area: each closed by a repeat of its first point, with at
// least three corners. (The program side may build others, such as a half disc of
// two corners and an arc, and project files keep what the model held.)
bool NeedsClosedContours(Int32 type);
std::string ClosureFault(const Polygon& p, Int32 type);

// Empty when the parameter's values agree with its record, else what is wrong: an
// array's dimensions are not negative and give exactly the values stored (texts for
// a text array, numbers otherwise) and at most 2^24 of them; a parameter that is not
// an array stores no array values.
std::string ParamFault(const Param& p);

// Empty when the dimension point is sound, else what is wrong: its location, text
// position, text angle and witness gap finite, its custom text terminated within
// its field.
std::string DimPointFault(const HostDimPoint& p);
// Empty when a linear dimension's points agree with its record: as many as its
// point count, each sound.
std::string DimensionFault(const Element& e);
// Empty when a text's record and paragraphs are sound: location, size, angle, box
// and factors finite, the box not negative; every paragraph's bytes, tab stops and
// runs inside the content and the memo's lists, runs inside their paragraph, every
// number finite; a multi-style text's line count its paragraphs'. Other elements
// hold no paragraphs.
std::string TextFault(const Element& e);
constexpr size_t kMaxArrayCells = size_t(1) << 24;

// A number of a record that is not finite: its field's name (with the index of the
// number within a field of several, "endC[1]") and its byte in the record.
struct NumberFault {
  std::string field;  // empty: every number is finite
  size_t offset = 0;
  explicit operator bool() const { return !field.empty(); }
};
// The first number of an element record's named fields (its kind's field list) that
// is not finite. The plan, the 3D model and the user's edits compute with every one
// of them: the API refuses such a record and a project file holding one is refused.
NumberFault RecordNumberFault(const ElementRecord& rec);
// The same for a column's or beam's segment record: its section sizes, which draw
// the element in the plan and build its body.
NumberFault SegmentNumberFault(const HostSegmentRecord& seg);

}  // namespace SpHost
