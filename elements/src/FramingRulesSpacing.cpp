// The spacing step of a planks rule: the element's spacing setting or the rule's
// own expression, referenced studs of another layer, stacked or spaced planks
// (Elements/FramingRules.hpp).
#include <strings.h>

#include <cmath>

#include "Core/FrameSettings.hpp"
#include "Elements/ElemParent.hpp"
#include "FramingRulesInternal.hpp"

namespace framing {

namespace {
// The element option that overrides every rule's spacing of a layer.
constexpr const char kElemSettingsSpacing[] = "options.this.elemsettings.spacing";
}  // namespace

void CFramingRun::RunSpacing(const XMLItem& rule, double ax, double ay, const std::vector<CklgeoPoly>& stops) {
  const Seg2D axis{0, 0, ax, ay};
  bool referenced = false;
  // "studs" of the rules' node, else of the element's own layer node that refers
  // to it.
  const char* studs = layerNode.GetAttr("studs");
  if (studs == nullptr && !layer.layerDef.node.IsEmpty()) studs = layer.layerDef.GetAttr("studs", false);
  if (studs != nullptr && studs[0] != '\0') {
    CFrameElem* found = nullptr;
    if (context.element != nullptr)
      for (const auto& other : context.element->layers)
        if (other.get() != &layer && strcasecmp(other->Data().settings.layerType, studs) == 0) {
          found = other.get();
          break;
        }
    if (found != nullptr) {
      CopyReferenced(*found, rule, axis);
      referenced = true;
    } else {
      layer.Ctx().LogF(&layer.GetGuid(), "Cannot find referenced layer studs=\"%s\"", studs);
    }
  }

  hooks.ApplyOptions(layer, 0);
  // The element's spacing setting wins when it is set and not 0.
  double spacing = 0;
  {
    kl::CEval eval;
    CFrameElemParentEvalSymHandler symbols(eval, context.element, &layer);
    double value = 0;
    if (eval.Eval(kElemSettingsSpacing, value) && std::isfinite(value)) spacing = value;
  }
  if (spacing == 0) spacing = Eval(rule.GetAttr("spacing"), nullptr, "spacing");

  if (const char* stacking = rule.GetAttr("stackingoffset")) {
    const XMLItem material = rule.GetChildByPathX("material");
    const double offset = Eval(stacking, &material, "stackingoffset");
    FillStacked(run->polygon, axis, spacing, offset, rule, "_spacing", &stops);
    return;
  }
  FillSpaced(run->polygon, axis, spacing, rule, "_spacing", &stops, referenced);
}

}  // namespace framing
