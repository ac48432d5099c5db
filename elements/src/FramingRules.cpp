// The rule dispatcher of a layer's generation (Elements/FramingRules.hpp).
#include "Elements/FramingRules.hpp"

#include "Elements/Elem.hpp"

ScriptLibraries ScriptLibrariesForLayer(const CFrameElemTypeLayer& def) {
  return def.document.IsEmpty() ? ScriptLibraries::Standard : ScriptLibraries::Embedded;
}

void RunCreateRules(SFramingRunContext& /*context*/, const XMLItem& /*layerNode*/) {}
