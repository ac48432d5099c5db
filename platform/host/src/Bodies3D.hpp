// The bodies of one element of the 3D model, built from the element's own record
// and memo. Internal to sp_host.
#pragma once
#include <vector>

#include "Mesh3D.hpp"
#include "SpHost/Model.hpp"

namespace SpHost {

// Heights of objects and lamps whose library part has no "ZZYZX" parameter.
constexpr double kDefaultObjectHeight = 1.0;

// Appends the element's bodies (none for types without a 3D shape and for
// degenerate elements). `openings` are the live windows and doors of a wall.
// Columns and beams get one body per segment (none for a degenerate segment);
// `segments`, when given, receives the segment GUID of each body appended (empty
// for elements without segments).
void ElementBodies(const Model& model, const Element& e, const std::vector<const Element*>& openings,
                   std::vector<Body3D>& out, std::vector<API_Guid>* segments = nullptr);

}  // namespace SpHost
