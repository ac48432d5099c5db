// The framing rules of a layer: the children of its layer definition ("planks",
// "script", "operations", "insulation") run in document order over every outline
// polygon of the layer and make its planks through the layer's plank maker.
//
// Guarantees:
//   - a rule that makes nothing leaves the plank list as it was; after every rule
//     the planks shorter than the minimum length that this run made are gone (a
//     locked plank or one attached from outside is never touched), and planks
//     marked for deletion leave the list and the edge lists;
//   - every rule expression is finite or the run fails naming it; the first
//     exception ends the layer's run and reaches the caller;
//   - a "script" rule of a type expanded from the project's own instances runs
//     with the restricted script libraries; catalogue types' scripts are trusted;
//   - option ids are compared as attribute values, never put into a path query;
//   - used edge coordinates are found by a search within their tolerance, never
//     through a tolerance comparator in a sort or an ordered set.
#pragma once
#include <string>
#include <vector>

#include "Elements/ElemEdges.hpp"
#include "Elements/ElemOpenings.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlLua/LuaHandler.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpText/Eval.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElem;
class CFrameElemLua;
class CFrameElemParent;

// An insulation panel as a layer's "insulation" rule places it: the outline in
// element coordinates (already moved in by the side offsets), its offset along the
// layer normal, its thickness (the layer's "iThickness" unless the rule gives one)
// and the rule's "settings" child (empty when none).
struct SInsulationPanel {
  CklgeoPoly outline;
  double zoff = 0;
  double thickness = 0;
  XMLItem settings;
};

// The steps of a layer's rules that other parts of the generation carry out. Every
// step does nothing by default.
class IFramingRuleHooks {
 public:
  virtual ~IFramingRuleHooks() = default;
  // The layer's options switched on for the phase (0: before the first spacing).
  virtual void ApplyOptions(CFrameElem& /*layer*/, int /*phase*/) {}
  // The element's corner types before the first spacing of an outline polygon, with
  // the polygon's forced areas published for the call.
  virtual void ApplyCorners(CFrameElem& /*master*/, CFrameElem& /*layer*/, const std::vector<CklgeoPoly>& /*forced*/) {}
  // The planks an element script listed in its creation table.
  virtual void CreatePlanksFromTable(CFrameElemLua& /*host*/, CFrameElem& /*layer*/) {}
  // A new insulation panel of the layer (kept with its boards).
  virtual void AddInsulationPanel(CFrameElem& /*layer*/, const SInsulationPanel& /*panel*/) {}
};

// One layer's rule run.
struct SFramingRunContext {
  CFrameElem* layer = nullptr;          // the layer to fill (required)
  CFrameElemParent* element = nullptr;  // its element when opened with it; null for a lone layer
  CFrameLayerPlanks* maker = nullptr;   // the layer's plank maker (required)
  IFramingRuleHooks* hooks = nullptr;   // null: the default steps
  // The libraries of "script" rules: Embedded for a type expanded from the
  // project's own instances (ScriptLibrariesForLayer); a layer whose own
  // definition was expanded runs Embedded whatever is asked here.
  ScriptLibraries scriptLibraries = ScriptLibraries::Standard;
  double minPlankLength = 0.1;  // planks shorter than this go after every rule
  // The outline edges with the openings they run along (all polygons); null: read
  // from the layer's source walls.
  const std::vector<SEdgeOpening>* edgeOpenings = nullptr;
};

// The libraries a layer definition's scripts run with: restricted when the
// definition comes from an expanded template instance, standard for catalogue types.
ScriptLibraries ScriptLibrariesForLayer(const CFrameElemTypeLayer& def);

// Runs the rules of the layer definition node (the referenced layer node when the
// definition has one) on every outline polygon of the layer's element-coordinate
// geometry. Throws what a rule throws (XMLException, std::runtime_error,
// kl::CAcadException); the planks made before stay in the list for the caller's
// command to roll back.
void RunCreateRules(SFramingRunContext& context, const XMLItem& layerNode);

// The element option symbols of rule expressions:
// options.<this|layer type>.<option id>.<key>, read from the switched-on option's
// settings text ("key=value" lines). Installed on an evaluator for its lifetime, it
// passes names it does not know to the hook it replaced.
class CFrameElemParentEvalSymHandler : public kl::IEvalSymHook {
 public:
  CFrameElemParentEvalSymHandler(kl::CEval& eval, CFrameElemParent* element, CFrameElem* layer);
  CFrameElemParentEvalSymHandler(const CFrameElemParentEvalSymHandler&) = delete;
  CFrameElemParentEvalSymHandler& operator=(const CFrameElemParentEvalSymHandler&) = delete;

  // kEvalSymFound, kEvalSymUnknown (not an option symbol, or the option is not
  // switched on) or kEvalSymFailed with the error set on the evaluator.
  Int32 LookupSymbol(const char* name, double& value) override;

 private:
  kl::CEval& eval_;
  CFrameElemParent* element_;
  CFrameElem* layer_;
  kl::CEvalSymHookHandler chain_;  // last: installed once the handler is whole
};
