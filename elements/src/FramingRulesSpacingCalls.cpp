// The calls from the rules into the layer's spacing maker (Elements/LayerPlanks.hpp).
#include "FramingRulesInternal.hpp"

namespace framing {

// `referencedStuds` is true when RunSpacing has already copied another layer's studs through
// CopyReferenced, which must therefore run first.
void CFramingRun::FillSpaced(const CklgeoPoly& area, const Seg2D& axis, double spacing, const XMLItem& rule,
                             const std::string& suffix, const std::vector<CklgeoPoly>* forced, bool referencedStuds) {
  maker.CreateSpacedPlanks(area, axis, spacing, rule, suffix, forced, referencedStuds);
}

// Takes no flag for referenced studs, so the maker is not told here whether RunSpacing copied any
// beforehand.
void CFramingRun::FillStacked(const CklgeoPoly& area, const Seg2D& axis, double spacing, double offset,
                              const XMLItem& rule, const std::string& suffix, const std::vector<CklgeoPoly>* forced) {
  maker.CreateStackedPlanks(area, axis, spacing, offset, rule, suffix, forced);
}

// Reads the area and the forced polygons from `run`, which must be set, not from the `stops`
// RunSpacing hands to the fills.
void CFramingRun::CopyReferenced(CFrameElem& referenced, const XMLItem& rule, const Seg2D& axis) {
  maker.CopyReferencedStuds(referenced, run->polygon, axis, rule, "_spacing", &run->forced);
}

}  // namespace framing
