// Planks of a rule along segments and spaced across an area (Elements/LayerPlanks.hpp):
// the spacing context (Elements/StudSpacing.hpp) wired to the plank maker.
#include <cmath>
#include <cstdio>

#include "Elements/LayerPlanks.hpp"
#include "Elements/StudSpacing.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpText/Eval.hpp"
#include "SpXml/XMLException.hpp"

CFrameElemPlanks::CPlank* CFrameLayerPlanks::CreateSegmentPlank(const Seg2D& segment, const XMLItem& material,
                                                                const XMLItem& rule, const std::string& suffix,
                                                                const SSegmentPlank& how) {
  const char* group = rule.IsEmpty() ? nullptr : rule.GetAttr("group");
  return CreateMaterialPlank(segment.x1, segment.y1, segment.x2, segment.y2, material, how.zOffset,
                             std::string(group != nullptr ? group : "") + suffix, how.side, how.forcing, how.avoid,
                             how.clip, how.colliding, how.code);
}

void CFrameLayerPlanks::InitSegmentPlank(CFramePlankHandlerPlank&, const Seg2D&, const XMLItem&, double, int) {}

void CFrameLayerPlanks::CreateSpacedPlanks(const CklgeoPoly&, const Seg2D&, double, const XMLItem&,
                                           const std::string&, const std::vector<CklgeoPoly>*, bool) {}

void CFrameLayerPlanks::CreateStackedPlanks(const CklgeoPoly&, const Seg2D&, double, double, const XMLItem&,
                                            const std::string&, const std::vector<CklgeoPoly>*) {}

void CFrameLayerPlanks::CopyReferencedStuds(CFrameElem&, const CklgeoPoly&, const Seg2D&, const XMLItem&,
                                            const std::string&, const std::vector<CklgeoPoly>*) {}

double RuleSpacing(const XMLItem&, kl::CEval&, const double*, const std::string&, const std::string&) { return 0; }
