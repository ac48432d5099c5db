// The planks rule of a layer definition: edge planks along the outline and the
// openings, forced planks with the strips they handle, planks along free edges with
// their corners, and the spacing that follows (Elements/FramingRules.hpp).
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Elements/ElemParent.hpp"
#include "FramingRulesInternal.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpXml/XMLException.hpp"

namespace framing {

namespace {

// The most "handleto%d" attributes a forced line reads.
constexpr int kMaxHandles = 998;
// The corner join of two planks made along free edges: join-ends mode 1, reaching
// up to 99 beyond a plank's end (a fresh join-ends record holds 50).
constexpr Int32 kCornerJoinMode = 1;
constexpr double kCornerJoinReach = 99;
// Lines closer to parallel than this do not cross; a crossing counts on a face
// edge within this share of its length beyond its ends.
constexpr double kParallelDenominator = 1e-12;
constexpr double kOnFaceSlack = 1e-9;
// Both roles of a plank in a join list.
constexpr UInt32 kCornerJoinFlags = 7;

// A missing attribute compares as false with any value, so a rule without "create" still runs and
// one without "extend" keeps its extension.
bool AttrIs(const XMLItem& node, const char* name, const char* value) {
  const char* v = node.GetAttr(name);
  return v != nullptr && std::strcmp(v, value) == 0;
}

// The unit direction of a segment; (0, 0) for one shorter than kNoDirectionLength.
void UnitDir(double x1, double y1, double x2, double y2, double& ux, double& uy) {
  const double length = std::hypot(x2 - x1, y2 - y1);
  // The (0, 0) given here differs by 1 in sum from either axis, so AlongAxis turns such an edge
  // down for any tolerance up to 1.
  if (length < kNoDirectionLength) {
    ux = uy = 0;
    return;
  }
  ux = (x2 - x1) / length;
  uy = (y2 - y1) / length;
}

// Compares by the sum of the component differences, not by an angle: a direction 1 degree off x
// gives about 0.0002 + 0.0175 = 0.0177. Running against the axis matches as well, and `reversed`
// is written only on a match.
bool AlongAxis(double ux, double uy, double ax, double ay, double tolerance, bool* reversed = nullptr) {
  if (std::fabs(ux - ax) + std::fabs(uy - ay) < tolerance) {
    if (reversed != nullptr) *reversed = false;
    return true;
  }
  if (std::fabs(ux + ax) + std::fabs(uy + ay) < tolerance) {
    if (reversed != nullptr) *reversed = true;
    return true;
  }
  return false;
}

// A position already in the list within the tolerance: a search, never an order.
bool HasCoordinate(const std::vector<double>& used, double value) {
  return std::any_of(used.begin(), used.end(),
                     [value](double u) { return std::fabs(u - value) < kUsedCoordTolerance; });
}

// The thickness of a material node: the material record's, else the node's own;
// with "rotangle" "90" its height instead.
double MaterialThickness(const XMLItem& node) {
  // A missing id is looked up as an empty string. A record that gives 0 counts as none, so the
  // node's own attribute takes over, with 0 left when that is absent too.
  const CFrameMaterialRef material = Blocks().FindMaterial(node.GetAttr("id") != nullptr ? node.GetAttr("id") : "");
  const bool turned = AttrIs(node, "rotangle", "90");
  double t = material ? (turned ? material->height : material->thickness) : 0;
  if (t == 0) t = node.GetAttrDouble(turned ? "height" : "thickness", 0);
  return t;
}

// The common area of two polygons, summed over the pieces of their intersection without regard to
// contour direction. An unfinished polygon counts as no overlap.
double StripArea(const CklgeoPoly& a, const CklgeoPoly& b) {
  if (!a.IsFinished() || !b.IsFinished()) return 0;
  CklgeoPolyResultList list;
  Int16 error = 0;
  CklgeoPoly::Intersection(a, b, list, error, nullptr, true);
  double sum = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    double area = 0;
    if (list[i].GetArea(area)) sum += std::fabs(area);
  }
  return sum;
}

// The quadrilateral of a segment and its copy moved by (mx, my).
CklgeoPoly Strip(const Seg2D& s, double mx, double my) {
  CklgeoPoly strip;
  strip.AddPoint(s.x1, s.y1);
  strip.AddPoint(s.x2, s.y2);
  strip.AddPoint(s.x2 + mx, s.y2 + my);
  strip.AddPoint(s.x1 + mx, s.y1 + my);
  strip.CloseContour();
  // A strip that cannot be finished is handed back cleared, so callers test IsFinished before they
  // use it.
  if (!strip.Finish()) strip.Clear();
  return strip;
}

}  // namespace

// Tells on which side of an edge the material lies by probing one point kSideProbe to each side of
// its middle: 1 for the left of its direction, -1 for the right. For an edge from (0, 0) to (10,
// 0) with the polygon above it, the left probe lies at (5, kSideProbe) and gives 1. The fallback
// holds when neither probe is inside, the edge is too short or no polygon is being processed.
int CFramingRun::MaterialSide(const Seg2D& edge, int fallback) const {
  const double length = std::hypot(edge.x2 - edge.x1, edge.y2 - edge.y1);
  if (run == nullptr || length < kNoDirectionLength) return fallback;
  const double mx = (edge.x1 + edge.x2) / 2, my = (edge.y1 + edge.y2) / 2;
  const double nx = -(edge.y2 - edge.y1) / length * kSideProbe, ny = (edge.x2 - edge.x1) / length * kSideProbe;
  if (run->polygon.IsPointInside(mx + nx, my + ny, false)) return 1;
  if (run->polygon.IsPointInside(mx - nx, my - ny, false)) return -1;
  return fallback;
}

// Runs one planks rule in a fixed order: outline edges, opening edges, forced planks, corners,
// spacing. Each step marks edges or leaves strips that a later one reads, so moving a step changes
// which edges are still free and where the spaced planks stop.
void CFramingRun::ApplyPlanksRule(const XMLItem& rule) {
  if (AttrIs(rule, "create", "0")) return;
  // Any axis other than "y" is laid out as x here; "unused" leaves the method before these
  // directions are used.
  const bool yAxis = AttrIs(rule, "axis", "y");
  const double ax = yAxis ? 0 : 1, ay = yAxis ? 1 : 0;
  const double ox = yAxis ? 1 : 0, oy = yAxis ? 0 : 1;
  const std::string axisSuffix = yAxis ? "_y" : "_x";
  const std::string otherSuffix = yAxis ? "_x" : "_y";
  const CklgeoPoly& outline = run->outline;

  // The free edges are a rule of their own: it takes what earlier rules left unmarked and returns,
  // so "force" and "spacing" have no effect on it. The outline is on unless "contour_unused" says
  // otherwise, the openings are off unless "opening_unused" is "1".
  if (AttrIs(rule, "axis", "unused")) {
    const char* contour = rule.GetAttr("contour_unused");
    if (contour == nullptr || std::strcmp(contour, "1") == 0) CreateFreeEdgePlanks(run->outer, -1, rule, "", true);
    if (AttrIs(rule, "opening_unused", "1"))
      for (SEdgeList& hole : run->holes) CreateFreeEdgePlanks(hole, 1, rule, "_opening", false);
    return;
  }

  // Any value other than "0" skips the outline's edges, an empty one included.
  const char* skip = rule.GetAttr("skipaxis");
  if (skip == nullptr || std::strcmp(skip, "0") == 0)
    CreateEdgePlanks(run->outer, &outline, ax, ay, -1, rule, axisSuffix, true, nullptr, false, 0);

  // Sills and headers made here: the rule's spaced planks stop at them.
  std::vector<CFrameElemPlanks::CPlank*> across;
  // With 1 the planks beside an opening run on through the outline along their line; with 2 they
  // keep the edge's length plus their own thickness at each end.
  const Int32 parallel = rule.GetAttrInt("opening_parallel", 0);
  const bool normal = AttrIs(rule, "opening_normal", "1");
  for (SEdgeList& hole : run->holes) {
    if (parallel == 1 || parallel == 2)
      CreateEdgePlanks(hole, parallel == 2 ? nullptr : &outline, ax, ay, 1, rule, axisSuffix, false, &outline,
                       parallel == 2, 2);
    if (normal) CreateEdgePlanks(hole, nullptr, ox, oy, 1, rule, otherSuffix, false, &outline, false, 1, &across);
  }
  // Their footprints now: the steps until the spacing may change the list.
  std::vector<CklgeoPoly> openingStops;
  for (const CFrameElemPlanks::CPlank* plank : across)
    if (plank != nullptr && plank->hasOutline && plank->handler != nullptr &&
        plank->handler->DeleteState() == kDeleteNone)
      openingStops.push_back(plank->outline);

  // Only the strips named by "handleto" go into run->forced. A forced line without them makes its
  // plank but adds no stop to the spacing.
  const XMLItem force = rule.GetChildByName("force");
  if (!force.IsEmpty()) {
    CklgeoPolyList forced;
    CreateForcedPlanks(ax, ay, force, rule, forced);
    run->forced.AddMergedList(forced);
  }

  if (rule.GetAttr("spacing") == nullptr) return;
  // The corners are applied once per run, by the first rule that has a spacing. The stops are
  // copied from run->forced after that call, so they hold the list as it stands once the corners
  // are done.
  if (!run->cornersApplied) {
    CFrameElem* master = context.element != nullptr ? context.element->GetMasterElem() : nullptr;
    hooks.ApplyCorners(master != nullptr ? *master : layer, layer, run->forced);
    run->cornersApplied = true;
  }
  std::vector<CklgeoPoly> stops(run->forced.begin(), run->forced.end());
  stops.insert(stops.end(), openingStops.begin(), openingStops.end());
  RunSpacing(rule, ax, ay, stops);
}

// Works in two passes. The first gives each free edge along the axis its plank and marks the edge;
// the second, for the outline only, lays an axis line through the remaining edge starts whose
// position across the axis is not yet taken. `made` collects planks of the first pass only.
void CFramingRun::CreateEdgePlanks(SEdgeList& edges, const CklgeoPoly* extension, double ax, double ay, int side,
                                   const XMLItem& rule, const std::string& suffix, bool outlineFlag,
                                   const CklgeoPoly* clip, bool sideExtend, int mode,
                                   std::vector<CFrameElemPlanks::CPlank*>* made) {
  const int flags = rule.GetAttrDouble("zstagger", 0) != 0 ? kMaterialPlankBothFaces : 0;
  const XMLItem material = rule.GetChildByPathX("material");
  const double spacing = rule.GetAttrDouble("spacing", 0);
  // Without an extension the planks keep the length of their edge, and the gable split further
  // down is off because it needs the outline to clip against.
  if (AttrIs(rule, "extend", "0")) extension = nullptr;
  const bool crossIsX = std::fabs(ay) > std::fabs(ax);
  const auto cross = [crossIsX](double x, double y) { return crossIsX ? x : y; };

  // The farthest point of the contour along the axis, for instance the ridge height when the axis
  // is y. The second pass measures its lines against it.
  double farEnd = -1e100;
  for (const SEdge& e : edges) farEnd = std::max({farEnd, e.x1 * ax + e.y1 * ay, e.x2 * ax + e.y2 * ay});

  std::vector<double> used;
  for (SEdge& e : edges) {
    // An edge marked by an earlier rule keeps its plank; this is what prevents a second one on the
    // same edge.
    if (e.used != kEdgeFree) continue;
    double ux = 0, uy = 0;
    UnitDir(e.x1, e.y1, e.x2, e.y2, ux, uy);
    if (!AlongAxis(ux, uy, ax, ay, kEdgeAxisDirSum)) continue;

    XMLItem node = material;
    const int materialSide = MaterialSide(Seg2D{e.x1, e.y1, e.x2, e.y2}, side);
    const char* replacement = mode == 2 ? "opening_side" : nullptr;
    if (mode == 1) {
      // Below an opening when the material lies below the edge: its left normal
      // (-uy, ux) points into the material for side 1.
      const double up = ux * materialSide;
      // An edge running towards +x with its material on the right has side -1, so `up` is -1 and
      // "opening_bot" applies. A vertical edge has `up` near 0 and keeps the rule's general
      // material.
      replacement = up < -kOpeningMaterialDir ? "opening_bot" : up > kOpeningMaterialDir ? "opening_top" : nullptr;
    }
    if (replacement != nullptr) {
      const XMLItem own = rule.GetChildByPath((std::string(replacement) + "/material").c_str());
      // An opening material that is not defined leaves the rule's general one in place.
      if (!own.IsEmpty()) node = own;
    }

    Seg2D line{e.x1, e.y1, e.x2, e.y2};
    if (extension != nullptr) {
      // In a concave outline the endless line can fall into several pieces. The one that holds the
      // whole edge is taken: an edge from 300 to 900 along a piece 1000 long fits, one ending at
      // 1100 does not. If none fits, the line stays the edge itself.
      const std::vector<Seg2D> pieces = ClipInfiniteLine(*extension, e.x1, e.y1, e.x2 - e.x1, e.y2 - e.y1);
      const double length = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
      if (pieces.size() == 1) {
        line = pieces[0];
      } else {
        for (const Seg2D& piece : pieces) {
          const double start = (e.x1 - piece.x1) * ux + (e.y1 - piece.y1) * uy;
          const double end = (e.x2 - piece.x1) * ux + (e.y2 - piece.y1) * uy;
          const double pieceLength = std::hypot(piece.x2 - piece.x1, piece.y2 - piece.y1);
          if (start > -0.001 && end < pieceLength + 0.001 && length > 0) {
            line = piece;
            break;
          }
        }
      }
    } else if (sideExtend) {
      // Lengthened at both ends by its own thickness: planks beside an opening
      // then reach the outer faces of the planks above and below it.
      const double t = MaterialThickness(node);
      // An edge from 0 to 2100 with a thickness of 45 becomes a line from -45 to 2145.
      line = Seg2D{e.x1 - ux * t, e.y1 - uy * t, e.x2 + ux * t, e.y2 + uy * t};
    }

    CFrameElemPlanks::CPlank* first = nullptr;
    CFrameElemPlanks::CPlank* colliding = nullptr;
    // Forced strips can break one line into several planks, or leave nothing of it. The edge then
    // refers to the first plank made, or failing that to the first one reported as in the way.
    for (const Seg2D& piece : OutsideForced(line)) {
      const char* group = rule.GetAttr("group");
      CFrameElemPlanks::CPlank* hit = nullptr;
      CFrameElemPlanks::CPlank* plank = maker.CreateMaterialPlank(piece.x1, piece.y1, piece.x2, piece.y2, node, 0,
                                                                  std::string(group != nullptr ? group : "") + suffix,
                                                                  materialSide, 0, nullptr, clip, &hit, flags);
      if (first == nullptr) first = plank;
      if (colliding == nullptr) colliding = hit;
      if (plank != nullptr && made != nullptr) made->push_back(plank);
    }
    // An edge without a new plank counts as covered even if no colliding plank was found, so its
    // plank can be null; the corner step tests for that.
    e.used = first != nullptr ? kEdgeCreated : kEdgeCovered;
    e.plank = first != nullptr ? first : colliding;
    if (!HasCoordinate(used, cross(e.x1, e.y1))) used.push_back(cross(e.x1, e.y1));
  }
  if (!outlineFlag) return;

  const Int32 gableHipSplit = rule.GetAttrInt("gablehipsplit", 0);
  // Take a gable with corners (0, 0), (4000, 0), (4000, 2500), (2000, 4000) and (0, 2500) and axis
  // y. Its upright edges take x = 0 and x = 4000, so only the slope starting at the ridge brings a
  // new position, and one line is laid at x = 2000. The edges are not marked here, so a later rule
  // can still claim the slopes.
  for (const SEdge& e : edges) {
    const double at = cross(e.x1, e.y1);
    if (HasCoordinate(used, at)) continue;
    used.push_back(at);
    std::vector<Seg2D> lines;
    if (extension != nullptr)
      lines = ClipInfiniteLine(*extension, e.x1, e.y1, ax, ay);
    else
      lines.push_back(Seg2D{e.x1, e.y1, e.x2, e.y2});
    for (const Seg2D& line : lines) {
      std::vector<Seg2D> made{line};
      const double reach = std::max(line.x1 * ax + line.y1 * ay, line.x2 * ax + line.y2 * ay);
      if (gableHipSplit != 0 && spacing > kMinGableSpacing && lines.size() == 1 && extension != nullptr &&
          reach + kFarEndSlack > farEnd) {
        // An axis line that reaches the far end (a gable's or hip's ridge point)
        // becomes two, half a spacing to each side.
        const double nx = -ay * spacing / 2, ny = ax * spacing / 2;
        const std::vector<Seg2D> a = ClipInfiniteLine(*extension, line.x1 + nx, line.y1 + ny, ax, ay);
        const std::vector<Seg2D> b = ClipInfiniteLine(*extension, line.x1 - nx, line.y1 - ny, ax, ay);
        // With a spacing of 600 the ridge line at x = 2000 becomes lines at 1700 and 2300. If
        // either falls into several pieces or misses the outline, the single line stays.
        if (a.size() == 1 && b.size() == 1) made = {a[0], b[0]};
      }
      for (const Seg2D& m : made)
        for (const Seg2D& piece : OutsideForced(m)) MakePlank(piece, material, rule, suffix, 0, nullptr, flags);
    }
  }
}

// Lays a plank for each "parallel" or "normal" child along every recorded edge that runs its way
// and has the outline's outside on the asked side. The strips these planks handle are returned in
// `forced`; run->forced is left for the caller to extend.
void CFramingRun::CreateForcedPlanks(double ax, double ay, const XMLItem& force, const XMLItem& rule,
                                     CklgeoPolyList& forced) {
  XMLItem material = force.GetChildByName("material");
  if (material.IsEmpty()) material = rule.GetChildByPathX("material");
  const CklgeoPoly& outline = run->outline;
  KlgeoBox box;
  outline.GetVertexBounds(box);
  // Twice the larger side of the bounding box, so a probe strip starting at any edge passes right
  // across the outline: 8000 for one of 4000 by 2500.
  const double reach = 2 * std::max(box.xMax - box.xMin, box.yMax - box.yMin);
  const char* group = rule.GetAttr("group");
  const std::string groupText = group != nullptr ? group : "";
  const bool plate = groupText == "bottom" || groupText == "top" || groupText == "2ndbottom" || groupText == "2ndtop";

  for (Int32 c = 0; c < force.GetChildCount(); ++c) {
    const XMLItem child = force.GetChild(c);
    const char* name = child.GetName();
    if (name == nullptr) continue;
    const bool isParallel = std::strcmp(name, "parallel") == 0;
    if (!isParallel && std::strcmp(name, "normal") != 0) continue;
    const double dx = isParallel ? ax : ay, dy = isParallel ? ay : -ax;
    const double nx = -dy, ny = dx;  // left normal of the direction
    const char* x1off = child.GetAttr("x1off");
    const char* x2off = child.GetAttr("x2off");
    // Thrown before this child makes anything, but planks of the children before it are already in
    // the list.
    if (x1off == nullptr && x2off == nullptr) throw XMLException("Missing x1off or x2off attribute", child);
    const double probe = x1off != nullptr ? 1 : -1;
    const double offset = -Eval(x1off != nullptr ? x1off : x2off, &material, x1off != nullptr ? "x1off" : "x2off");
    // Read and checked, not applied: "zoff" never moves a forced plank.
    if (const char* zoff = child.GetAttr("zoff")) Eval(zoff, &material, "zoff");
    const bool extend = AttrIs(child, "extend", "1");
    // The plank lies on the outline's side of its line.
    const int side = x1off != nullptr ? -1 : 1;

    for (const SEdgeOpening& record : run->edgeOpenings) {
      Seg2D edge{record.x1, record.y1, record.x2, record.y2};
      const double length = std::hypot(edge.x2 - edge.x1, edge.y2 - edge.y1);
      if (length < kMinForceEdge) continue;
      double ux = 0, uy = 0;
      UnitDir(edge.x1, edge.y1, edge.x2, edge.y2, ux, uy);
      bool reversed = false;
      if (!AlongAxis(ux, uy, dx, dy, kForceAxisDirSum, &reversed)) continue;
      // Turning the edge to the child's direction gives the normal the same meaning for all edges,
      // whichever way the contour runs.
      if (reversed) edge = Seg2D{edge.x2, edge.y2, edge.x1, edge.y1};
      // Only edges with the outline's outside on the probe side are forced.
      const CklgeoPoly strip = Strip(edge, nx * probe * reach, ny * probe * reach);
      // On the outer side the strip only touches the outline and the area is about 0. The edge of
      // a recess is passed over as well when another part of the outline lies beyond it.
      if (!strip.IsFinished() || StripArea(strip, outline) > kMinOverlapArea) continue;
      // A plate never runs along the head or foot of an opening that covers its edge.
      if (plate && std::fabs(edge.y2 - edge.y1) < kForceHorizontal && IsOpeningSideKind(record.kind) &&
          length < record.overlap + kOpeningCoverSlack)
        continue;

      Seg2D line{edge.x1 + nx * offset, edge.y1 + ny * offset, edge.x2 + nx * offset, edge.y2 + ny * offset};
      if (extend) {
        const std::vector<Seg2D> pieces = ClipInfiniteLine(outline, line.x1, line.y1, dx, dy);
        // If the line leaves and re-enters the outline, or misses it, the plank keeps the edge's
        // length.
        if (pieces.size() == 1) line = pieces[0];
      }

      CklgeoPolyList handled;
      char attr[32];
      for (int k = 1; k <= kMaxHandles; ++k) {
        std::snprintf(attr, sizeof attr, "handleto%d", k);
        const char* handle = child.GetAttr(attr);
        // The numbering must have no gaps: with "handleto1" and "handleto3" alone, the third is
        // not read.
        if (handle == nullptr) break;
        const double h = Eval(handle, &material, attr);
        // Measured from the shifted line, not from the edge, and in the same sense as the offsets:
        // for "parallel" with axis y a value of 300 covers the 300 on the +x side of the line.
        const CklgeoPoly area = Strip(line, -nx * h, -ny * h);
        if (!area.IsFinished()) continue;
        CklgeoPolyList one;
        one.push_back(area);
        // Added before the fill is looked at, so a strip without a "planks" child still keeps the
        // spaced planks out.
        handled.AddMergedList(one);

        std::snprintf(attr, sizeof attr, "planks%d", k);
        const XMLItem fill = child.GetChildByName(attr);
        if (fill.IsEmpty() || StripArea(area, outline) <= kMinOverlapArea) continue;
        CklgeoPolyResultList inside;
        Int16 error = 0;
        CklgeoPoly::Intersection(area, outline, inside, error, nullptr, true);
        const double spacing = Eval(fill.GetAttrStrX("spacing"), nullptr, "spacing");
        const bool fillY = AttrIs(fill, "axis", "y");
        Seg2D axis;
        // This segment gives the fill its starting point and direction. It begins at the line's
        // first end for a negative value and at its second end otherwise; a fill along x points
        // left or right with that sign, one along y always points up.
        axis.x1 = h < 0 ? line.x1 : line.x2;
        axis.y1 = h < 0 ? line.y1 : line.y2;
        axis.x2 = axis.x1 + (fillY ? 0 : (h < 0 ? -1 : 1));
        axis.y2 = axis.y1 + (fillY ? 1 : 0);
        for (std::size_t i = 0; i < inside.size(); ++i)
          FillSpaced(inside[i], axis, spacing, fill, "_spacing", nullptr, false);
      }
      forced.AddMergedList(handled);
      maker.CreateMaterialPlank(line.x1, line.y1, line.x2, line.y2, material, 0, groupText + "_force", side, 0, nullptr,
                                &outline, nullptr, 0);
    }
  }
}

// Gives each edge still free either the plank that already lies along it or a new one, then closes
// the corners. The corners need a pass of their own because an edge's neighbour may get its plank
// later in the first loop. Edges must be in contour order, since neighbours are found by index.
void CFramingRun::CreateFreeEdgePlanks(SEdgeList& edges, int side, const XMLItem& rule, const std::string& suffix,
                                       bool outlineFlag) {
  const XMLItem materialNode = rule.GetChildByPathX("material");
  for (SEdge& e : edges) {
    if (e.used != kEdgeFree) continue;
    const int material = MaterialSide(Seg2D{e.x1, e.y1, e.x2, e.y2}, side);
    CFrameElemPlanks::CPlank* covering = nullptr;
    // The search does not stop at the first match, so the last covering plank in the list is kept.
    // Planks made for earlier edges in this loop count too.
    for (CFrameElemPlanks::CPlank& plank : maker.List().Planks()) {
      if (plank.IsExternal() || plank.handler == nullptr || plank.handler->DeleteState() != kDeleteNone) continue;
      // The covering test probes along the edge's right-hand normal times its side.
      if (LiesAlongEdge(plank, e.x1, e.y1, e.x2, e.y2, -material)) covering = &plank;
    }
    if (covering != nullptr) {
      e.used = kEdgeCovered;
      e.plank = covering;
      continue;
    }
    // When no plank comes out, the edge stays free and a later rule can still take it.
    if (CFrameElemPlanks::CPlank* made =
            MakePlank(Seg2D{e.x1, e.y1, e.x2, e.y2}, materialNode, rule, suffix, material, nullptr, 0)) {
      e.used = kEdgeCreated;
      e.plank = made;
    }
  }

  const std::size_t n = edges.size();
  if (n < 2) return;
  for (std::size_t i = 0; i < n; ++i) {
    // Edges that an earlier axis rule filled take part as well, so their planks are also closed
    // against these neighbours.
    if (edges[i].used != kEdgeCreated || edges[i].plank == nullptr) continue;
    for (int which = 0; which < 2; ++which) {
      const bool atStart = which == 0;
      SEdge& e = edges[i];
      SEdge& other = edges[atStart ? (i + n - 1) % n : (i + 1) % n];
      bool& done = atStart ? e.startCornerDone : e.endCornerDone;
      // A neighbour without a plank leaves the corner open and unmarked, so a later call can
      // finish it once a plank is there.
      if (done || other.plank == nullptr || &other == &e) continue;
      // The corner is marked on both edges, because the neighbour reaches the same corner from its
      // other end and would otherwise join it again.
      done = true;
      (atStart ? other.endCornerDone : other.startCornerDone) = true;
      const double cx = atStart ? e.x1 : e.x2, cy = atStart ? e.y1 : e.y2;
      if (other.used == kEdgeCreated)
        JoinAtCorner(*e.plank, *other.plank);
      else if (other.used == kEdgeCovered)
        CutAtNeighbour(*e.plank, *other.plank, cx, cy);
    }
  }
}

// Joins the ends of both planks through a list of just these two, which must have their handlers.
// The stored lines and outlines are then read back from the bodies, since later corners and
// covering tests work from them.
void CFramingRun::JoinAtCorner(CFrameElemPlanks::CPlank& a, CFrameElemPlanks::CPlank& b) {
  CFramePlankList list;
  list.Add(*a.handler, kCornerJoinFlags);
  list.Add(*b.handler, kCornerJoinFlags);
  CFrameJoinEndsSettings settings;
  settings.mode = kCornerJoinMode;
  settings.maxExtension = kCornerJoinReach;
  settings.fromRules = true;
  JoinPlankEnds(list, settings);
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  a.UpdateFromBody(geo);
  b.UpdateFromBody(geo);
}

// Cuts or lengthens one plank's end to a side face of its neighbour, which stays unchanged. The
// choice is made in layer coordinates; the cut plane is then set up in model coordinates.
void CFramingRun::CutAtNeighbour(CFrameElemPlanks::CPlank& plank, const CFrameElemPlanks::CPlank& neighbour, double cx,
                                 double cy) {
  if (!neighbour.hasOutline || plank.handler == nullptr) return;
  // The neighbour's side faces meet the layer plane in its outline's edges. The
  // plank's end at the corner goes to the face that lies deepest into the plank
  // seen from the corner: it then stands against the neighbour without running
  // into it, or reaches it when the neighbour lies beyond the corner.
  const double lx = plank.x2 - plank.x1, ly = plank.y2 - plank.y1;
  const double length = std::hypot(lx, ly);
  if (length < kNoDirectionLength) return;
  const double ux = lx / length, uy = ly / length;
  // The plank may run either way along its edge, so the end to cut is the one nearer the corner; a
  // tie goes to the beginning.
  const bool atBegin = std::hypot(plank.x1 - cx, plank.y1 - cy) <= std::hypot(plank.x2 - cx, plank.y2 - cy);
  std::vector<Seg2D> sides;
  neighbour.outline.GetEdgeSegments(sides, false, true, nullptr, nullptr, true);
  bool any = false;
  double best = 0;
  Seg2D face;
  for (const Seg2D& side : sides) {
    const double sx = side.x2 - side.x1, sy = side.y2 - side.y1;
    const double denom = ux * sy - uy * sx;
    if (std::fabs(denom) < kParallelDenominator) continue;
    // t along the plank's line from its start, u along the face edge.
    const double t = ((side.x1 - plank.x1) * sy - (side.y1 - plank.y1) * sx) / denom;
    const double u = ((side.x1 - plank.x1) * uy - (side.y1 - plank.y1) * ux) / denom;
    // The crossing must lie on the face edge itself, not on its continuation past the neighbour's
    // outline.
    if (u < -kOnFaceSlack || u > 1 + kOnFaceSlack) continue;
    // Take a plank from (0, 0) to (1000, 0) with the corner at its start and neighbour faces at x
    // = -45 and x = 45. They give -45 and 45, so the end is cut at x = 45. At the far end a face
    // at 955 counts as 1000 - 955 = 45 in the same way.
    const double intoPlank = atBegin ? t : length - t;
    if (!any || intoPlank > best) {
      best = intoPlank;
      face = side;
      any = true;
    }
  }
  // No face is crossed by the plank's line, so the plank keeps its end.
  if (!any) return;
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  const Vec3D p = geo.ToModel(face.x1, face.y1);
  const Vec3D q = geo.ToModel(face.x2, face.y2);
  Vec3D along = q - p;
  // The edge's direction crossed with the layer's normal gives a plane that contains the edge and
  // stands square to the layer.
  Vec3D normal{along.y * geo.normal.z - along.z * geo.normal.y, along.z * geo.normal.x - along.x * geo.normal.z,
               along.x * geo.normal.y - along.y * geo.normal.x};
  const double nl = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  // A face edge without length gives no plane to cut with.
  if (nl < 1e-12) return;
  PlaneEq plane;
  plane.a = normal.x / nl;
  plane.b = normal.y / nl;
  plane.c = normal.z / nl;
  // Chosen so that the plane's equation is 0 at p, which puts the face edge in the plane.
  plane.d = -(plane.a * p.x + plane.b * p.y + plane.c * p.z);
  CutPlankEnd(*plank.handler, 0, atBegin, 0, plane, kCutEndAngled, 0, false, nullptr);
  // Reads the new length and outline back, so that a cut at the plank's other end starts from the
  // shortened body.
  plank.UpdateFromBody(geo);
}

}  // namespace framing
