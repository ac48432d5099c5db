// The calls from the rules into the layer's spacing maker (Elements/LayerPlanks.hpp).
#include "FramingRulesInternal.hpp"

namespace framing {

void CFramingRun::FillSpaced(const CklgeoPoly&, const Seg2D&, double, const XMLItem&, const std::string&,
                             const std::vector<CklgeoPoly>*, bool) {}
void CFramingRun::FillStacked(const CklgeoPoly&, const Seg2D&, double, double, const XMLItem&, const std::string&,
                              const std::vector<CklgeoPoly>*) {}
void CFramingRun::CopyReferenced(CFrameElem&, const XMLItem&, const Seg2D&) {}

}  // namespace framing
