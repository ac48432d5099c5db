// How exports of the 3D model show an element kind: the kind's name and its colour.
// Each element kind's is listed in the host's element kinds (src/ElementKinds.hpp).
#pragma once
#include "HostAPI/Types.hpp"

namespace SpHost {

struct ModelKind {
  const char* name = "Element";              // kinds without one of their own are "Element"
  double rgba[4] = {0.75, 0.75, 0.75, 1.0};  // diffuse colour, red green blue alpha in 0..1
};
ModelKind ModelKindOf(Int32 elementType);

}  // namespace SpHost
