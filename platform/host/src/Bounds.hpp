// Bounding boxes of elements ('CABO'). Internal to sp_host.
#pragma once
#include "SpHost/Model.hpp"

namespace SpHost {
// The element's 3D box from its record and outline; false for an element without extent.
bool ElementBounds(const Model& m, const Element& e, API_Box3D& box);
}
