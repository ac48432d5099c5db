// Planks of a rule along segments and spaced across an area (Elements/LayerPlanks.hpp):
// the spacing context (Elements/StudSpacing.hpp) wired to the plank maker.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "ElemTypes/ElemSettings.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/StudSpacing.hpp"
#include "KlHost/UiServices.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpText/Eval.hpp"
#include "SpXml/XMLException.hpp"
#include "KlgeoPoly/Angles.hpp"

namespace {

// The catalogue's defaults of new planks.
constexpr const char* kNewPlankSettingsPath = "elem/settings/newelemplank";
// A plank whose up axis has a vertical component below this points downwards.
constexpr double kUpPointsDown = -0.001;
// Default "spacingtolerance".
constexpr double kDefaultSpacingTolerance = 0.01;
// A plank reaches across the area when both its ends lie this near the boundary.
constexpr double kReachesBoundary = 0.0251;
// ... and stands in the area when its centre line runs at least this inside it.
constexpr double kFixedMinRun = 0.001;
// Unit directions that differ by less than this in summed components are parallel.
constexpr double kFixedParallel = 0.001;
// "mindist" widens a fixed stud from this on.
constexpr double kMinDistFrom = 1e-4;
// Positions across within this are one stud line (pieces of one stud).
constexpr double kSameLine = 0.001;
// The grid snaps within this.
constexpr double kGridTolerance = 0.0001;
// A spacing direction with a larger vertical component in the model is not snapped.
constexpr double kGridMaxVertical = 0.001;

// Returns false and leaves ux and uy untouched for a length of 1e-12 or less; the negated test
// also catches NaN. Callers that ignore the result therefore preset a direction, (0, 1), which
// stays in force for a degenerate axis.
bool UnitDir(double dx, double dy, double& ux, double& uy) {
  const double len = std::hypot(dx, dy);
  if (!(len > 1e-12)) return false;
  ux = dx / len, uy = dy / len;
  return true;
}

// Projects the point on the segment and clamps the parameter to 0..1, so beyond an end the
// distance is to that end. Point (5, 4) against (0, 0)-(2, 0) gives t = 10 / 4 = 2.5, clamped to
// 1, hence hypot(3, 4) = 5. A zero-length segment uses its start point, which avoids dividing by
// zero.
double PointSegDist(double px, double py, const Seg2D& s) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (s.x1 + t * dx), py - (s.y1 + t * dy));
}

// With no edges the result stays 1e300, so nothing counts as near the boundary.
double DistToBoundary(double px, double py, const std::vector<Seg2D>& edges) {
  double best = 1e300;
  for (const Seg2D& e : edges) best = std::min(best, PointSegDist(px, py, e));
  return best;
}

// Adds up the pieces the area's clipping leaves of the segment, so a line that crosses the area in
// several stretches counts with their total, not its longest one.
double RunInside(const CklgeoPoly& area, const Seg2D& s) {
  std::vector<Seg2D> pieces;
  area.ClipLine(s.x1, s.y1, s.x2, s.y2, pieces, false, true, true, 0.0001);
  double run = 0;
  for (const Seg2D& p : pieces) run += std::hypot(p.x2 - p.x1, p.y2 - p.y1);
  return run;
}

// An empty node, a missing attribute and an empty value all give the same empty string. Code that
// must tell presence from emptiness has to ask GetAttr itself, as CopyReferencedStuds does for
// "followstagger".
std::string Attr(const XMLItem& node, const char* name) {
  const char* v = node.IsEmpty() ? nullptr : node.GetAttr(name);
  return v != nullptr ? v : "";
}

// The name of a rule in messages: its "group", else its element name.
std::string RuleName(const XMLItem& rule) {
  std::string name = Attr(rule, "group");
  if (name.empty() && !rule.IsEmpty() && rule.GetName() != nullptr) name = rule.GetName();
  return name;
}

}  // namespace

std::string CFrameLayerPlanks::LayerName() {
  const CFrameElemSettings& s = layer_.Data().settings;
  // The length is bounded by the array because a name that fills the whole field has no
  // terminating zero.
  std::string name(s.layerType, strnlen(s.layerType, sizeof s.layerType));
  if (name.empty()) name = layer_.GetElemTypeId();
  return name;
}

// The plank's group is the "group" attribute plus the suffix. Unlike RuleName there is no fallback
// to the element name, so a rule without a group passes the suffix alone. The result can be null
// and must be tested before use.
CFrameElemPlanks::CPlank* CFrameLayerPlanks::CreateSegmentPlank(const Seg2D& segment, const XMLItem& material,
                                                                const XMLItem& rule, const std::string& suffix,
                                                                const SSegmentPlank& how) {
  return CreateMaterialPlank(segment.x1, segment.y1, segment.x2, segment.y2, material, how.zOffset,
                             Attr(rule, "group") + suffix, how.side, how.forcing, how.avoid, how.clip, how.colliding,
                             how.code);
}

// Gives a plank its geometry first, then settings from the general to the particular: defaults,
// then the material node. Turning over comes last because it reads the frame of the finished
// plank. TrialWidth runs the same steps on a probe, so a measured width reflects these settings
// too.
void CFrameLayerPlanks::InitSegmentPlank(CFramePlankHandlerPlank& plank, const Seg2D& segment,
                                         const XMLItem& material, double zOffset, int side) {
  const CFrameElemGeo& geo = layer_.GetElemCoordGeo();
  CFramePlankFromMaterial args;
  args.story = layer_.Elem().header.floorInd;
  args.layer = layer_.Elem().header.layer;
  args.node = material;
  args.begin = {segment.x1, segment.y1};
  args.end = {segment.x2, segment.y2};
  args.offset = zOffset;
  // Only the sign of side counts: -5 becomes -1, and 0 stays 0.
  args.alignment = side < 0 ? -1 : side > 0 ? 1 : 0;
  CreatePlankFromMaterial(plank, geo.frame, args);
  plank.ClearId();
  // The defaults of new planks of the layer, then the material node's own settings.
  if (!layerDefRead_) {
    // Read once and kept for the later planks of this object. The layer's own definition is used
    // if either of its two nodes is set; GetLayerDef is asked only when both are empty.
    layerDefRead_ = true;
    layerDef_ = layer_.layerDef.node.IsEmpty() && layer_.layerDef.refNode.IsEmpty() ? layer_.GetLayerDef()
                                                                                    : layer_.layerDef;
  }
  kl::CAcadXmlToElem converter;
  converter.Init(&plank.Elem(), &plank.GetParams());
  const char* id = material.IsEmpty() ? nullptr : material.GetAttr("id");
  // The first plank loads the element types and remembers whether the catalogue has the defaults
  // path. Later planks go by that flag: without the path they skip ApplyPlankDefaults, which would
  // report it again, and collect the remaining defaults by hand below.
  if (!catalogueDefaultsRead_) {
    catalogueDefaultsRead_ = true;
    ElemTypes().Load(false);
    catalogueDefaults_ = !ElemTypes().Root().GetChildByPath(kNewPlankSettingsPath).IsEmpty();
    // The first plank reports a catalogue without them, once.
    ApplyPlankDefaults(layerDef_, id != nullptr ? id : "", NewElemKind::Plank, converter);
  } else if (catalogueDefaults_) {
    ApplyPlankDefaults(layerDef_, id != nullptr ? id : "", NewElemKind::Plank, converter);
  } else {
    // The material's and the element type's own defaults, over none of the catalogue.
    int source = 0;
    const XMLItem own = Blocks().GetSetting("plankdefaults", false, id != nullptr ? id : "", &source);
    // A setting found with another source value is left out here.
    if (source == 2 && !own.IsEmpty()) converter.ParseChildren(own, false);
    // The element type's settings hang two levels above the layer's defining node. They are parsed
    // after the material's defaults and before the material node itself.
    const XMLItem typeOwn =
        layerDef_.DefiningNode().GetParent().GetParent().GetChildByName("settings").GetChildByName("newelemplank");
    if (!typeOwn.IsEmpty()) converter.ParseChildren(typeOwn, false);
  }
  if (!material.IsEmpty()) converter.ParseChildren(material, false);
  converter.Finish();
  // Turned over when its up axis points down: placed from its top face's ends, so
  // that it keeps the depth range it had along the layer normal, inside the layer.
  CFramePlankFrame frame;
  plank.GetBottomLine3D(frame);
  // A bottom start at height 5 with Z = (0, 0, -1) and H = 0.2 gets a lift of -0.2 in height. The
  // new start is at 4.8 with Z pointing up, so the plank still fills 4.8 to 5. The small negative
  // limit keeps rounding noise from turning a plank whose up axis is level.
  if (frame.Z.z < kUpPointsDown) {
    const FrameVec lift = frame.Z * frame.H;
    plank.SetBegEnd(frame.S + lift, frame.E + lift, frame.Z * -1.0, false);
  }
}

// Measures the width a stud of this material will have by building a probe plank of length 1 along
// the axis and taking the extent of its outline across it. Gives 0 when the handler is of another
// type, the body yields no outline or the outline has no extent.
double CFrameLayerPlanks::TrialWidth(const XMLItem& material, const Seg2D& axis) {
  CFramePlankHandlerPlank* probe = nullptr;
  std::unique_ptr<IFramePlankHandler> fresh = layer_.Ctx().Container().NewPlankOwned();
  probe = dynamic_cast<CFramePlankHandlerPlank*>(fresh.get());
  if (probe == nullptr) return 0;
  double ux = 0, uy = 1;
  UnitDir(axis.x2 - axis.x1, axis.y2 - axis.y1, ux, uy);
  InitSegmentPlank(*probe, Seg2D{0, 0, ux, uy}, material, 0, 0);
  CFrameElemPlanks::CPlank trial;
  // The probe stays owned by fresh; trial just points at it and, being declared later, is
  // destroyed first.
  trial.handler = probe;
  if (!trial.UpdateFromBody(layer_.GetElemCoordGeo())) return 0;
  std::vector<Seg2D> segs;
  trial.outline.GetEdgeSegments(segs, true, true, nullptr, nullptr, false);
  double lo = 1e300, hi = -1e300;
  // x * uy - y * ux is the coordinate across the axis, growing to its right. For the axis
  // direction (0, 1) it is simply x, so an outline from -0.0225 to 0.0225 gives the width 0.045.
  for (const Seg2D& s : segs)
    for (const double t : {s.x1 * uy - s.y1 * ux, s.x2 * uy - s.y2 * ux}) lo = std::min(lo, t), hi = std::max(hi, t);
  return hi > lo ? hi - lo : 0;
}

// Shifts the plank along the layer normal by the thickness it leaves free: a height of 0.05 in a
// layer of 0.2 moves by 0.15. The shift is relative to where the plank lies now, so a second call
// would move it again.
void CFrameLayerPlanks::MoveToFarFace(CFrameElemPlanks::CPlank& plank) {
  const double thickness = layer_.Params().GetNumX("iThickness");
  double height = 0;
  // A missing or zero "iHeight" falls back to the height of the body's own frame.
  if (!plank.handler->GetParams().GetNum("iHeight", height) || height == 0) {
    CFramePlankFrame frame;
    plank.handler->GetBottomLine3D(frame);
    height = frame.H;
  }
  const CFrameElemGeo& geo = layer_.GetElemCoordGeo();
  MovePlankInPlane(geo.frame, *plank.handler, 0, 0, thickness - height);
  // The body has moved, so the data derived from it are refreshed.
  plank.UpdateFromBody(geo);
}

// Gathers what the spacing context needs from the rule and the layer. The axis direction is passed
// with its full length, not as a unit vector. A null forced leaves the setup's list as it is by
// default. Each call builds a probe plank through TrialWidth.
SStudSpacingSetup CFrameLayerPlanks::SpacingSetup(const CklgeoPoly& area, const Seg2D& axis, const XMLItem& rule,
                                                  const XMLItem& material, const std::vector<CklgeoPoly>* forced) {
  SStudSpacingSetup setup;
  setup.axisX = axis.x1;
  setup.axisY = axis.y1;
  setup.axisDx = axis.x2 - axis.x1;
  setup.axisDy = axis.y2 - axis.y1;
  setup.area = area;
  if (forced != nullptr) setup.forced = *forced;
  setup.studWidth = TrialWidth(material, axis);
  // Cut to a whole number: "1.9" gives 1, and a missing or non-numeric value gives 0.
  // SpacingStagger converts the same way, so the two agree on whether a rule staggers.
  setup.zstagger = int(std::atof(Attr(rule, "zstagger").c_str()));
  setup.ruleName = RuleName(rule);
  setup.layerName = LayerName();
  return setup;
}

// Spaces the rule's planks across the area around the planks already there. The order matters: the
// existing studs are handed to the context before Fill, the results are read after it, and planks
// are made only once the fixed studs have been collected.
void CFrameLayerPlanks::CreateSpacedPlanks(const CklgeoPoly& area, const Seg2D& axis, double spacing,
                                           const XMLItem& rule, const std::string& suffix,
                                           const std::vector<CklgeoPoly>* forced, bool referencedStuds) {
  const XMLItem material = rule.GetChildByPathX("material");
  CFrameStudSpacing context(SpacingSetup(area, axis, rule, material, forced));
  context.CheckSpacing(spacing);
  context.SetStudClearance(GetStudMinDist());
  const double tolerance = rule.GetAttrDouble("spacingtolerance", kDefaultSpacingTolerance);
  const int framingRule = rule.GetAttrInt("framingrule", 0);

  double ux = 0, uy = 1;
  UnitDir(axis.x2 - axis.x1, axis.y2 - axis.y1, ux, uy);
  const CFrameElemGeo& geo = layer_.GetElemCoordGeo();

  // Fixed studs: the planks along the axis that reach across the area, or are locked,
  // and stand in it. The edge planks stop at the forced planks' strips (the plates),
  // so a strip's edges count as the area's boundary there.
  std::vector<Seg2D> boundary;
  area.GetEdgeSegments(boundary, false, true, nullptr, nullptr, false);
  if (forced != nullptr)
    for (const CklgeoPoly& strip : *forced)
      if (strip.IsFinished()) strip.GetEdgeSegments(boundary, false, false, nullptr, nullptr, false);
  const double minDist = ElemPlankMiscSettings(layer_.Ctx()).minDistance;
  double thickness = 0;
  layer_.Params().GetNum("iThickness", thickness);
  std::vector<SFixedStud> fixed;
  for (CFrameElemPlanks::CPlank& plank : planks_.Planks()) {
    if (plank.handler == nullptr || plank.handler->DeleteState() != kDeleteNone) continue;
    // The outline is built on demand; a plank that yields none is passed over, since its ends and
    // width come from it.
    if (!plank.hasOutline && !plank.UpdateFromBody(geo)) continue;
    double fx = 0, fy = 0;
    if (!UnitDir(plank.x2 - plank.x1, plank.y2 - plank.y1, fx, fy)) continue;
    // A plank may run either way along the axis, so it is skipped only if it differs from both
    // senses. Against the axis (0, 1), a plank along (0, -1) has the sums 2 and 0 and is kept; one
    // along (0.6, 0.8) has 0.8 and 2.4 and is skipped.
    if (std::fabs(fx - ux) + std::fabs(fy - uy) >= kFixedParallel &&
        std::fabs(fx + ux) + std::fabs(fy + uy) >= kFixedParallel)
      continue;
    const bool reaches = DistToBoundary(plank.x1, plank.y1, boundary) <= kReachesBoundary &&
                         DistToBoundary(plank.x2, plank.y2, boundary) <= kReachesBoundary;
    // A lock replaces reaching the boundary, but a locked plank must still be parallel to the axis
    // and run inside the area.
    if (!reaches && plank.lockMask == 0) continue;
    const Seg2D line = plank.GetCentreLine();
    if (RunInside(area, line) < kFixedMinRun) continue;
    SFixedStud stud;
    stud.line = line;
    std::vector<Seg2D> segs;
    plank.outline.GetEdgeSegments(segs, true, true, nullptr, nullptr, false);
    double lo = 1e300, hi = -1e300;
    for (const Seg2D& s : segs)
      for (const double t : {s.x1 * uy - s.y1 * ux, s.x2 * uy - s.y2 * ux}) lo = std::min(lo, t), hi = std::max(hi, t);
    stud.width = hi > lo ? hi - lo : 0;
    // The clearance is added on both sides: a stud 0.045 wide with a minimum distance of 0.01
    // counts as 0.065.
    if (minDist > kMinDistFrom) stud.width += 2 * minDist;
    stud.lockMask = plank.lockMask;
    double dlo = 0, dhi = 0;
    CFramePlankBody(plank.handler).GetPlaneDistRange(geo.plane, dlo, dhi);
    // Goes by the middle of the stud's depth range. In a layer of 0.2, a stud from 0.15 to 0.2 has
    // its middle at 0.175, above 0.1, and is on the far face; one of full depth has it at 0.1 and
    // is not. The absolute value makes the side of the plane irrelevant, and a layer without
    // thickness has no far face.
    stud.farFace = thickness > 0 && std::fabs(dlo + dhi) / 2 > thickness / 2;
    fixed.push_back(stud);
  }
  context.AddExistingOrdered(fixed);
  if (framingRule >= 1 && framingRule <= 4) context.MarkStretchEnds();

  // The host grid, when the layer snaps to it and the spacing runs level in the model.
  CFrameStudSpacing::GridSnapFn snap;
  // The direction across the axis, to its right, in model axes; for an axis along (0, 1) it is the
  // layer's x axis.
  const Vec3D across = geo.xAxis * uy + geo.yAxis * -ux;
  // The grid is given only x and y of the model, so a sloping spacing direction is not snapped.
  // Fill then receives an empty function.
  if (layer_.Data().settings.useGrid != 0 && std::fabs(across.z) < kGridMaxVertical) {
    // Captures locals by reference, so it must not be called after this function has returned.
    snap = [&](double& position, double& step) {
      GridSettings grid;
      GetGridSettings(grid);
      // From a position across to a point of the layer plane: with the axis starting at (1, 0)
      // along (0, 1), position 0.6 is (1.6, 0).
      const double px = axis.x1 + uy * position, py = axis.y1 - ux * position;
      const Vec3D model = geo.ToModel(px, py);
      double x = model.x, y = model.y;
      const int snapped = SnapToGrid(grid, x, y, across.x, across.y, step, kGridTolerance, true);
          // Without a snap the position stays as it came in.
          if (snapped == 0) return 0;
      double sx = 0, sy = 0;
      // The snapped x and y go back through the layer plane at the old model height, and the
      // context measures the new position in its own terms.
      geo.frame.WorldToPlane(Vec3D{x, y, model.z}, &sx, &sy);
      position = context.Across(sx, sy);
      return snapped;
    };
  }
  context.Fill(spacing, tolerance, framingRule, snap);
  // Set only when this fill used the grid; otherwise the flag keeps its earlier value.
  if (context.GridUsed()) layer_.Ctx().Scope().GetElemOpEnvData().studsOnGrid = true;

  // The pieces, across the axis when staggered (pieces of one stud line together).
  const std::vector<SStudRecord>& results = context.Results();
  // Indices are sorted rather than the records, which belong to the context. Without stagger the
  // planks are made in the order of the results.
  std::vector<std::size_t> order(results.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  const bool stagger = SpacingStagger(rule);
  if (stagger) {
    std::vector<std::pair<long long, long long>> key(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      const Seg2D& s = results[i].seg;
      // Middles are rounded to whole steps of 0.001 so that the comparison is a consistent
      // ordering, which a tolerance test inside the sort would not be. Pieces at 0.5998 and 0.6002
      // across both become 600 and are then ordered along the axis.
      key[i] = {std::llround(context.Across((s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2) / kSameLine),
                std::llround(context.Along((s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2) / kSameLine)};
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  }
  SSegmentPlank how;
  how.avoid = forced;
  for (const std::size_t i : order) {
    const SStudRecord& r = results[i];
    if (referencedStuds && InReferencedGap(r.seg, spacing)) continue;
    // Assigned anew for each record, since how is shared by the loop. The far-face bit is masked
    // out here and handled after creation by moving the plank.
    how.code = r.code & kMaterialPlankBothFaces;
    CFrameElemPlanks::CPlank* plank = CreateSegmentPlank(r.seg, material, rule, suffix, how);
    if (plank != nullptr && stagger && (r.code & kStudFarFace) != 0) MoveToFarFace(*plank);
  }
}

bool CFrameLayerPlanks::SpacingStagger(const XMLItem& rule) { return int(std::atof(Attr(rule, "zstagger").c_str())) != 0; }

bool CFrameLayerPlanks::InReferencedGap(const Seg2D& seg, double spacing) {
  double ux = 0, uy = 0;
  if (!UnitDir(seg.x2 - seg.x1, seg.y2 - seg.y1, ux, uy)) return false;
  double left = -1e100, right = 1e100;
  for (const CFrameElemPlanks::CPlank& plank : planks_.Planks()) {
    if (plank.handler == nullptr || plank.handler->DeleteState() != kDeleteNone || !plank.hasOutline) continue;
    double fx = 0, fy = 0;
    // The absolute value lets planks running the opposite way count as parallel.
    if (!UnitDir(plank.x2 - plank.x1, plank.y2 - plank.y1, fx, fy) || std::fabs(fx * ux + fy * uy) < kCosOneDegree)
      continue;
    std::vector<Seg2D> segs;
    plank.outline.GetEdgeSegments(segs, true, true, nullptr, nullptr, false);
    double n = 1e300, m = -1e300;
    for (const Seg2D& s : segs)
      for (const auto& p : {std::pair<double, double>{s.x1, s.y1}, std::pair<double, double>{s.x2, s.y2}}) {
        // Signed distance across the segment's line, negative on its left.
        const double d = (p.first - seg.x1) * uy - (p.second - seg.y1) * ux;
        n = std::min(n, d), m = std::max(m, d);
      }
    // The limit is the plank's edge facing the segment. A plank that straddles the segment's line
    // sets both limits to 0, so the gap is 0 and any positive spacing gives true.
    if (n < 0 && n > left) left = m > 0 ? 0 : m;
    if (m > 0 && m < right) right = n < 0 ? 0 : n;
  }
  return spacing > right - left;
}

// A simpler course than CreateSpacedPlanks: the layer's existing planks are not handed over as
// fixed studs, and there is no grid snapping and no move to the far face. The stacking offset goes
// straight to the context.
void CFrameLayerPlanks::CreateStackedPlanks(const CklgeoPoly& area, const Seg2D& axis, double spacing,
                                            double stackingOffset, const XMLItem& rule, const std::string& suffix,
                                            const std::vector<CklgeoPoly>* forced) {
  const XMLItem material = rule.GetChildByPathX("material");
  CFrameStudSpacing context(SpacingSetup(area, axis, rule, material, forced));
  context.SetStudClearance(GetStudMinDist());
  context.FillStacked(spacing, stackingOffset, rule.GetAttrDouble("spacingtolerance", kDefaultSpacingTolerance));
  SSegmentPlank how;
  how.avoid = forced;
  for (const SStudRecord& r : context.Results()) CreateSegmentPlank(r.seg, material, rule, suffix, how);
}

// Carries the centre lines of another element's studs into this layer's plane and lets the context
// make this rule's pieces from them. The material, and so the width, is this rule's own; only the
// lines come from the other element.
void CFrameLayerPlanks::CopyReferencedStuds(CFrameElem& referenced, const CklgeoPoly& area, const Seg2D& axis,
                                            const XMLItem& rule, const std::string& suffix,
                                            const std::vector<CklgeoPoly>* forced) {
  const XMLItem material = rule.GetChildByPathX("material");
  // Planks that are already open are used as they are; otherwise they are opened here.
  CFrameElemPlanks& theirs =
      referenced.Planks() != nullptr ? *referenced.Planks() : referenced.OpenPlanks(false, false);
  const CFrameElemGeo& from = referenced.GetElemCoordGeo();
  const CFrameElemGeo& to = layer_.GetElemCoordGeo();
  std::vector<Seg2D> studs;
  for (CFrameElemPlanks::CPlank& plank : theirs.Planks()) {
    if (plank.handler == nullptr || plank.handler->DeleteState() != kDeleteNone || plank.IsExternal()) continue;
    // A plank without an owner counts as the referenced element's own.
    if (plank.owner != nullptr && plank.owner != &referenced) continue;
    CFramePlankFrame frame;
    plank.handler->GetBottomLine3D(frame);
    const double cosine = frame.Z.x * from.normal.x + frame.Z.y * from.normal.y + frame.Z.z * from.normal.z;
    // Keeps planks whose up axis lies within one degree of their layer's normal, either way round,
    // so a plank turned over still counts.
    if (std::fabs(cosine) < kCosOneDegree) continue;
    if (!plank.hasOutline && !plank.UpdateFromBody(from)) continue;
    const Seg2D centre = plank.GetCentreLine();
    Seg2D s{};
    // The two layers have their own planes, so the points pass through model coordinates. Only the
    // two in-plane coordinates are kept; the depth is dropped.
    to.frame.WorldToPlane(from.ToModel(centre.x1, centre.y1), &s.x1, &s.y1);
    to.frame.WorldToPlane(from.ToModel(centre.x2, centre.y2), &s.x2, &s.y2);
    studs.push_back(s);
  }
  CFrameStudSpacing context(SpacingSetup(area, axis, rule, material, forced));
  // Each segment's ends ordered by their distance across the axis.
  for (Seg2D& s : studs)
    if (context.Across(s.x2, s.y2) < context.Across(s.x1, s.y1)) std::swap(s.x1, s.x2), std::swap(s.y1, s.y2);
  // It is the presence of "followstagger" that counts, not its value: even "0" turns it on.
  context.CopyReferenced(studs, !rule.IsEmpty() && rule.GetAttr("followstagger") != nullptr);
  SSegmentPlank how;
  how.avoid = forced;
  for (const SStudRecord& r : context.Results()) CreateSegmentPlank(r.seg, material, rule, suffix, how);
}

// A settings value other than zero wins over the rule; a null pointer or zero falls through to the
// rule's "spacing", which is evaluated as an expression.
double RuleSpacing(const XMLItem& rule, kl::CEval& eval, const double* settingsSpacing, const std::string& ruleName,
                   const std::string& layerName) {
  double spacing = 0;
  if (settingsSpacing != nullptr && *settingsSpacing != 0)
    spacing = *settingsSpacing;
  else
    spacing = eval.EvalX(rule.GetAttrStrX("spacing"));
  SStudSpacingSetup setup;
  setup.ruleName = ruleName;
  setup.layerName = layerName;
  // This context exists only for the check, so it gets no area or axis, just the names of the rule
  // and layer.
  CFrameStudSpacing(setup).CheckSpacing(spacing);
  return spacing;
}
