// The rule dispatcher of a layer's generation (Elements/FramingRules.hpp): every
// outline polygon in turn gets its edge lists, its edge openings and its forced
// areas, and the rules of the layer definition run on it in document order.
#include "Elements/FramingRules.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "Core/FrameSettings.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "FramingRulesInternal.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"

namespace framing {

namespace {

// A plank shorter than the minimum length by no more than this stays, as the
// plank maker makes it.
constexpr double kMinLengthSlack = 0.0001;

// The material symbols of rule expressions: mat_thickness and mat_height, and
// thickness and height as their short names.
class CRuleMaterialSymbols : public kl::IEvalSymHook {
 public:
  // The evaluator is held by both members, so it must outlive this object; Eval declares its
  // evaluator first for that reason.
  CRuleMaterialSymbols(const XMLItem& node, kl::CEval& eval) : own_(node, eval), chain_(eval, *this) {}
  CRuleMaterialSymbols(const CRuleMaterialSymbols&) = delete;
  CRuleMaterialSymbols& operator=(const CRuleMaterialSymbols&) = delete;
  Int32 LookupSymbol(const char* name, double& value) override {
    // The short names are turned into the long ones before the lookup, so both spellings give the
    // same value; other names pass through unchanged.
    const char* asked = std::strcmp(name, "thickness") == 0 ? "mat_thickness"
                        : std::strcmp(name, "height") == 0  ? "mat_height"
                                                            : name;
    return own_.LookupSymbol(asked, value);
  }

 private:
  CFrameMatEvalSymHandler own_;
  kl::CEvalSymHookHandler chain_;  // last: installed once the hook is whole
};

// Clears the edges' references to plank records that leave the list, while the
// polygon's edge lists live.
class CEdgeWatcher : public CFrameElemPlanks::IWatcher {
 public:
  // Watches for exactly as long as the object lives. Run declares it after the polygon's run, so
  // it is destroyed first and never reaches edge lists that are gone.
  CEdgeWatcher(CFrameElemPlanks& list, SPolygonRun& run) : list_(list), run_(run) { list_.Watch(this); }
  ~CEdgeWatcher() override { list_.Unwatch(this); }
  CEdgeWatcher(const CEdgeWatcher&) = delete;
  CEdgeWatcher& operator=(const CEdgeWatcher&) = delete;
  void ForgetPlank(const CFrameElemPlanks::CPlank& record) override {
    const auto forget = [&record](SEdgeList& edges) {
      for (SEdge& edge : edges)
        if (edge.plank == &record) {
          // Pointer and use mark are reset together: an edge still marked as used would name a
          // plank that no longer exists.
          edge.plank = nullptr;
          edge.used = kEdgeFree;
        }
    };
    forget(run_.outer);
    for (SEdgeList& hole : run_.holes) forget(hole);
  }

 private:
  CFrameElemPlanks& list_;
  SPolygonRun& run_;
};

// One shared instance of the base hooks stands in when the context brings none, so the run can
// hold a reference and call it without a null check.
IFramingRuleHooks& DefaultHooks() {
  static IFramingRuleHooks none;
  return none;
}

}  // namespace

std::vector<Seg2D> ClipInfiniteLine(const CklgeoPoly& poly, double x, double y, double dx, double dy) {
  std::vector<Seg2D> pieces;
  if (!poly.IsFinished()) return pieces;
  poly.ClipLine(x, y, x + dx, y + dy, pieces, true, true, true, 0);
  // A negative dot product means the piece runs against the asked direction. Along (1, 0), a piece
  // from x = 5 to x = 2 gives -3 and becomes 2 to 5. Only the ends are swapped; the order of the
  // pieces stays as the clip returned it.
  for (Seg2D& s : pieces)
    if ((s.x2 - s.x1) * dx + (s.y2 - s.y1) * dy < 0) {
      std::swap(s.x1, s.x2);
      std::swap(s.y1, s.y2);
    }
  return pieces;
}

// Layer and maker are dereferenced here without a test, so both must be set; RunCreateRules checks
// them first.
CFramingRun::CFramingRun(SFramingRunContext& c, const XMLItem& node)
    : context(c),
      layer(*c.layer),
      maker(*c.maker),
      hooks(c.hooks != nullptr ? *c.hooks : DefaultHooks()),
      layerNode(node) {}

std::string CFramingRun::LayerName() {
  const char* type = layer.Data().settings.layerType;
  return type[0] != '\0' ? std::string(type) : layer.GetElemTypeId();
}

double CFramingRun::Eval(const char* expression, const XMLItem* material, const char* what) {
  // A fresh evaluator for each call, so symbols of one material cannot reach the expression of
  // another. The symbol handlers are declared after it and so are destroyed before it.
  kl::CEval eval;
  std::unique_ptr<CRuleMaterialSymbols> materialSymbols;
  if (material != nullptr && !material->IsEmpty())
    materialSymbols = std::make_unique<CRuleMaterialSymbols>(*material, eval);
  CFrameElemParentEvalSymHandler elementSymbols(eval, context.element, &layer);
  const double value = eval.EvalX(expression != nullptr ? expression : "");
  // Stops a NaN or an infinity, such as from a division by zero, before it becomes a plank
  // position; the message names the attribute and the layer.
  if (!std::isfinite(value))
    throw std::runtime_error(std::string(what) + "=\"" + (expression != nullptr ? expression : "") + "\" of layer " +
                             LayerName() + " is not a finite number");
  return value;
}

CFrameElemPlanks::CPlank* CFramingRun::MakePlank(const Seg2D& line, const XMLItem& material, const XMLItem& rule,
                                                 const std::string& suffix, int side, const CklgeoPoly* clip, int flags,
                                                 const std::vector<CklgeoPoly>* avoid) {
  SSegmentPlank how;
  how.side = side;
  how.clip = clip;
  how.code = flags;
  how.avoid = avoid;
  return maker.CreateSegmentPlank(line, material, rule, suffix, how);
}

std::vector<Seg2D> CFramingRun::OutsideForced(const Seg2D& line) const {
  std::vector<Seg2D> pieces{line};
  // Outside a polygon's processing there are no forced areas, and the line comes back whole.
  if (run == nullptr) return pieces;
  const double length = std::hypot(line.x2 - line.x1, line.y2 - line.y1);
  // Returning early also keeps the division below away from a zero length.
  if (length < kMinLinePiece) return pieces;
  const double ux = (line.x2 - line.x1) / length, uy = (line.y2 - line.y1) / length;
  // Positions along the line that lie inside a forced area, as intervals.
  std::vector<std::pair<double, double>> inside;
  for (const CklgeoPoly& area : run->forced) {
    if (!area.IsFinished()) continue;
    std::vector<Seg2D> in;
    area.ClipLine(line.x1, line.y1, line.x2, line.y2, in, false, true, true, 0);
    for (const Seg2D& s : in) {
      // Distances from the line's start, by projection on its unit direction; the swap below puts
      // them in rising order whichever way the piece runs.
      double a = (s.x1 - line.x1) * ux + (s.y1 - line.y1) * uy;
      double b = (s.x2 - line.x1) * ux + (s.y2 - line.y1) * uy;
      if (a > b) std::swap(a, b);
      if (b - a > kMinLinePiece) inside.emplace_back(a, b);
    }
  }
  if (inside.empty()) return pieces;
  // Sorted by start, so one sweep handles areas that overlap or come in any order.
  std::sort(inside.begin(), inside.end());
  pieces.clear();
  double from = 0;
  for (const auto& [a, b] : inside) {
    if (a - from > kMinLinePiece)
      pieces.push_back(Seg2D{line.x1 + ux * from, line.y1 + uy * from, line.x1 + ux * a, line.y1 + uy * a});
    // The maximum matters when an interval lies within an earlier one: after 2 to 8, the interval
    // 3 to 4 must not move the position back to 4.
    from = std::max(from, b);
  }
  if (length - from > kMinLinePiece)
    pieces.push_back(Seg2D{line.x1 + ux * from, line.y1 + uy * from, line.x2, line.y2});
  return pieces;
}

void CFramingRun::RemoveShortAndDeleted() {
  for (CFrameElemPlanks::CPlank& plank : maker.List().Planks()) {
    IFramePlankHandler* handler = plank.handler;
    if (handler == nullptr || handler->DeleteState() != kDeleteNone) continue;
    // Only what this run made: planks listed before it (locked, attached, kept
    // from an earlier generation) are never touched here.
    if (std::binary_search(before_.begin(), before_.end(), handler)) continue;
    CFramePlankFrame frame;
    handler->GetBottomLine3D(frame);
    // With a minimum of 0.3, a plank of 0.29995 stays and one of 0.2998 is marked deleted.
    if (frame.L + kMinLengthSlack < context.minPlankLength) handler->MarkDeleted(false);
  }
  // Covers planks deleted by the rule itself as well as the short ones above, so the polygon's
  // next rule finds their edges free.
  if (run != nullptr) {
    const auto drop = [](SEdgeList& edges) {
      for (SEdge& edge : edges)
        if (edge.plank != nullptr &&
            (edge.plank->handler == nullptr || edge.plank->handler->DeleteState() != kDeleteNone)) {
          edge.plank = nullptr;
          edge.used = kEdgeFree;
        }
    };
    drop(run->outer);
    for (SEdgeList& hole : run->holes) drop(hole);
  }
  maker.Refresh();
}

void CFramingRun::Run() {
  maker.AdoptGroupGuid();
  // The snapshot is taken once, ahead of all polygons, so planks made for an earlier polygon still
  // count as this run's own. It must be sorted for the binary search in RemoveShortAndDeleted.
  before_.clear();
  for (const CFrameElemPlanks::CPlank& plank : maker.List().Planks())
    if (plank.handler != nullptr) before_.push_back(plank.handler);
  std::sort(before_.begin(), before_.end());

  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  // A copy, so the loop does not depend on the layer's geometry staying unchanged while rules run.
  const std::vector<CklgeoPoly> polygons(geo.outline.begin(), geo.outline.end());
  for (const CklgeoPoly& polygon : polygons) {
    SPolygonRun polygonRun;
    // The rule methods reach the current polygon through this pointer to a local; it is cleared at
    // the end of the pass, before the local goes away.
    run = &polygonRun;
    // The edge lists forget every plank record that leaves the list.
    CEdgeWatcher watcher(maker.List(), polygonRun);
    polygonRun.polygon = polygon;
    CollectEdges(&maker.List(), polygon, polygonRun.outer, polygonRun.holes, EdgeCollectMode::kWholeEdge);
    polygon.CopyOuterContour(polygonRun.outline);
    if (context.edgeOpenings != nullptr)
      polygonRun.edgeOpenings = *context.edgeOpenings;
    else
      GetEdgeOpenings(layer.GetElemCoordGeo(), layer, polygonRun.outline, 0, 1, polygonRun.edgeOpenings);
    // Level sides of doors and windows join the hole edges, so rules that work on holes meet them
    // too. A rise of 0.0004 still counts as level, 0.0006 does not.
    for (const SEdgeOpening& e : polygonRun.edgeOpenings)
      if (std::fabs(e.y2 - e.y1) < kOpeningEdgeHorizontal && IsOpeningSideKind(e.kind))
        AddExtraEdge(polygonRun.holes, e.x1, e.y1, e.x2, e.y2);

    // Document order decides the result: each rule works on the planks and edge marks left by
    // those before it. Elements with other names are skipped, without the cleanup that follows a
    // rule.
    for (Int32 i = 0; i < layerNode.GetChildCount(); ++i) {
      const XMLItem child = layerNode.GetChild(i);
      const char* name = child.GetName();
      if (name == nullptr) continue;
      if (std::strcmp(name, "planks") == 0)
        ApplyPlanksRule(child);
      else if (std::strcmp(name, "script") == 0)
        RunCreateScript(child);
      else if (std::strcmp(name, "operations") == 0)
        RunOperations(child);
      else if (std::strcmp(name, "insulation") == 0)
        CreateInsulation(child);
      else if (std::strcmp(name, "splice") == 0)
        SplicePlanks(child);
      else
        continue;
      RemoveShortAndDeleted();
    }
    run = nullptr;
  }
}

}  // namespace framing

// A definition that carries its own document takes the embedded libraries, one without it the
// standard ones.
ScriptLibraries ScriptLibrariesForLayer(const CFrameElemTypeLayer& def) {
  return def.document.IsEmpty() ? ScriptLibraries::Standard : ScriptLibraries::Embedded;
}

// Throws on a missing layer or maker before any plank is touched.
void RunCreateRules(SFramingRunContext& context, const XMLItem& layerNode) {
  if (context.layer == nullptr || context.maker == nullptr)
    throw std::invalid_argument("RunCreateRules: no layer or plank maker");
  framing::CFramingRun run(context, layerNode);
  run.Run();
}
