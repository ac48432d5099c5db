// The bodies of one element of the 3D model, built from the element's own record
// and memo by its kind (ElementKind::bodies). Internal to sp_host.
//
// Each body is closed (see Mesh3D.hpp). Coordinates are the element's own where it
// has a natural frame, and the body's matrix places them; every body's element is
// the element itself (a segment's body names its column or beam, not the segment).
// Heights count from the element's story level. Memo arcs become chords turning by
// at most kArcStep.
#pragma once
#include <vector>

#include "GSRoot/RealMath.hpp"
#include "Mesh3D.hpp"
#include "Shapes3D.hpp"
#include "SpHost/Model.hpp"

namespace SpHost {

// Heights of objects and lamps whose library part has no "ZZYZX" parameter.
constexpr double kDefaultObjectHeight = 1.0;
// Arcs become chords turning by at most this angle (10°): within 0.4% of the
// radius, fine enough for sections and volumes of building parts.
constexpr double kArcStep = GS::Pi / 18;
// Lengths below this are no extent.
constexpr double kTiny3D = 1e-9;

// Appends the element's bodies (none for types without a 3D shape and for
// degenerate elements). `openings` are the live windows and doors of a wall.
// Columns and beams get one body per segment (none for a degenerate segment);
// `segments`, when given, receives the segment GUID of each body appended (empty
// for elements without segments).
void ElementBodies(const Model& model, const Element& e, const std::vector<const Element*>& openings,
                   std::vector<Body3D>& out, std::vector<API_Guid>* segments = nullptr);

// Whether the element is an object or lamp placed from a drawing-only library part
// (one without a 3D script): it has no bodies and no 3D info.
bool IsDrawingOnly(const Model& model, const Element& e);

// --- for the kinds' bodies ---------------------------------------------------------

// The chord points of an arc from a to b turning by `angle`, without a, ending with b.
void ArcPoints(const API_Coord& a, const API_Coord& b, double angle, std::vector<Point2>& out);
// The memo polygon's contours (outline first) with arcs as chords, each ending with
// its closing repeat.
std::vector<std::vector<Point2>> Contours(const Polygon& poly);
// The body made so far, for the element.
Body3D Finish(MeshBuilder& mesh, const Element& e);

}  // namespace SpHost
