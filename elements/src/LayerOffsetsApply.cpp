// Layer offset groups applied to, tested against and measured from an opened element
// (Elements/LayerOffsetsApply.hpp).
#include "Elements/LayerOffsetsApply.hpp"

#include <algorithm>
#include <cmath>

#include "Elements/ElemModelGeo.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerEdits.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
#include "KlgeoOps/PolyOffset.hpp"

namespace {

// Cosine limit of about 2.6 degrees: FindLayerSideFacing accepts an axis as facing a direction
// when their dot product passes this value.
constexpr double kFacing = 0.999;
// Serves three places: the kernel tolerance while CloseOutlineAlongLine clips, the gap below which
// CutOut treats two boxes as touching, and the overhang a layer needs before ApplyOpenings
// stretches the core to it.
constexpr double kSideTolerance = 1e-4;
// Offsets smaller than this leave an opening's side where it is, and a span along a line no longer
// than this is not closed.
constexpr double kMinOff = 1e-5;
// Width of the strip that CloseOutlineAlongLine adds outside the outline. It stays below
// kStripMax, so a hole no wider than such a strip is passed over by ReferenceOpening.
constexpr double kStrip = 0.001;
constexpr double kStripMax = 0.0015;
// The cosine of one degree, compared with the z part of a layer's y axis.
constexpr double kVerticalZ = 0.9998477;
constexpr double kReach = 1.0;
constexpr double kOpeningReach = 10.0;

struct SPoint {
  double x = 0, y = 0;
};

// The distance along the plane's normal is dropped, so two parallel planes at different depths
// give the same coordinates. The dot products are coordinates only while the axes are
// perpendicular unit vectors.
SPoint ToPlane(const Vec3D& p, const CFrameElemGeo& geo) {
  const Vec3D d = p - geo.origin;
  return {d.Dot(geo.xAxis), d.Dot(geo.yAxis)};
}

// The polygon (plane coordinates of from) in the plane coordinates of to, the planes
// parallel: an arc stays an arc about its carried centre, turning the other way
// where the two planes' axes are of opposite hands.
bool MapPoly(const CklgeoPoly& poly, const CFrameElemGeo& from, const CFrameElemGeo& to, CklgeoPoly& out) {
  // The target is emptied before the source is read, so out must not be the same object as poly.
  out.Clear();
  // The sign of the determinant of one axis pair expressed in the other. With x reversed and y
  // kept it is (-1)(1) - (0)(0) = -1, so the hands differ and arcs turn the other way.
  const bool flips = from.xAxis.Dot(to.xAxis) * from.yAxis.Dot(to.yAxis) -
                         from.xAxis.Dot(to.yAxis) * from.yAxis.Dot(to.xAxis) <
                     0;
  // Start of the contour being read: the end point of a contour's last arc is its first vertex,
  // not the next one in the list.
  std::size_t first = 0;
  const std::size_t n = poly.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const CklgeoVertex& v = poly.vertices[i];
    if ((v.status & PGEdgeSentinel) != 0) break;
    const SPoint p = ToPlane(from.ToModel(v.x, v.y), to);
    const bool last = (v.status & PGEdgeContourEnd) != 0;
    if ((v.status & PGEdgeArc) != 0) {
      const CklgeoVertex& next = poly.vertices[last ? first : i + 1];
      const SPoint c = ToPlane(from.ToModel(v.cx, v.cy), to);
      const SPoint e = ToPlane(from.ToModel(next.x, next.y), to);
      // Exclusive or: a clockwise arc stays clockwise between planes of the same hand and becomes
      // counter-clockwise when flips is set.
      const bool cw = ((v.status & PGEdgeClockwise) != 0) != flips;
      // Both angles are taken afresh from the carried points about the carried centre, since the
      // old ones refer to the other plane's axes. The radius passes unchanged because the mapping
      // does not scale.
      out.AddArcVertex(p.x, p.y, c.x, c.y, v.r, std::atan2(p.y - c.y, p.x - c.x), std::atan2(e.y - c.y, e.x - c.x),
                       cw);
    } else {
      out.AddPoint(p.x, p.y);
    }
    if (last) {
      out.CloseContour();
      first = i + 1;
    }
  }
  return out.Finish();
}

KlgeoBox Box(const CklgeoPoly& poly) {
  KlgeoBox box;
  poly.GetVertexBounds(box);
  return box;
}

// The sign is dropped, and a polygon whose area cannot be computed counts as 0.
double Area(const CklgeoPoly& poly) {
  double area = 0;
  return poly.GetArea(area) ? std::fabs(area) : 0.0;
}

// Each contour's vertices, sorted, the contours sorted: equal lists are one outline.
std::vector<std::vector<std::pair<double, double>>> Contours(const CklgeoPoly& poly) {
  // One empty contour is open from the start and each contour end opens another, so the list
  // normally ends in an empty one, which is dropped after the loop.
  std::vector<std::vector<std::pair<double, double>>> contours(1);
  for (const CklgeoVertex& v : poly.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) break;
    contours.back().emplace_back(v.x, v.y);
    if ((v.status & PGEdgeContourEnd) != 0) contours.emplace_back();
  }
  if (contours.back().empty()) contours.pop_back();
  // Sorting removes the influence of the start vertex, the direction and the order of the
  // contours, so the same outline written differently gives equal lists.
  for (auto& c : contours) std::sort(c.begin(), c.end());
  std::sort(contours.begin(), contours.end());
  return contours;
}

bool SameOutline(const CklgeoPoly& a, const CklgeoPoly& b) {
  // A cheap rejection before any vertex is compared. It also tells apart many outlines that share
  // their vertices but differ in an arc, which the vertex lists do not record.
  if (std::fabs(Area(a) - Area(b)) > 1e-8) return false;
  // The same vertices contour by contour (the usual answer when nothing changes) is
  // one outline without a boolean operation over every hole.
  const auto ca = Contours(a), cb = Contours(b);
  // Unequal lists do not prove different outlines: an extra vertex on a straight edge changes the
  // list but not the area covered. A mismatch therefore falls through to IsSameArea.
  if (ca.size() == cb.size()) {
    bool same = true;
    for (std::size_t i = 0; same && i < ca.size(); ++i) {
      same = ca[i].size() == cb[i].size();
      for (std::size_t j = 0; same && j < ca[i].size(); ++j)
        same = std::fabs(ca[i][j].first - cb[i][j].first) <= 1e-7 && std::fabs(ca[i][j].second - cb[i][j].second) <= 1e-7;
    }
    if (same) return true;
  }
  return CklgeoPoly::IsSameArea(a, b);
}

// The layer's element-coordinate box corners carried into the master's plane.
void BoxInMaster(CFrameElem& layer, const CFrameElemGeo& master, double& x1, double& y1, double& x2, double& y2) {
  // Two opposite corners are carried, not sorted: where the layer's x axis runs against the
  // master's, x1 comes out larger than x2. ApplyEdges takes the minimum and maximum for this
  // reason.
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  const KlgeoBox box = geo.Bounds();
  const SPoint a = ToPlane(geo.ToModel(box.xMin, box.yMin), master);
  const SPoint b = ToPlane(geo.ToModel(box.xMax, box.yMax), master);
  x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
}

// The line along a side of the box with the outside on its right, reaching beyond it.
CLine2D SideLine(int side, const KlgeoBox& box, double at, double reach) {
  // The direction of each line carries meaning. The left side runs downwards, direction (0, -1),
  // and its right-hand normal (uy, -ux) is (-1, 0), away from the box. Swapping the end points
  // would turn the outside into the inside.
  CLine2D line;
  switch (side) {
    case kSideLeft: line.Set(at, box.yMax + reach, at, box.yMin - reach); break;
    case kSideRight: line.Set(at, box.yMin - reach, at, box.yMax + reach); break;
    case kSideBottom: line.Set(box.xMin - reach, at, box.xMax + reach, at); break;
    default: line.Set(box.xMax + reach, at, box.xMin - reach, at); break;
  }
  return line;
}

void CloseNotches(CklgeoPoly& poly) {
  // The box is taken once, before the first strip is added. Each strip reaches kStrip beyond the
  // outline, so a box taken again between the steps would put the next lines off the real edges.
  const KlgeoBox b = Box(poly);
  CLine2D line;
  // The four edges are walked counter-clockwise, which puts the strip of CloseOutlineAlongLine
  // outside. A notch open to an edge, such as a door at the bottom, then becomes an enclosed hole
  // that Holes can return.
  line.Set(b.xMin, b.yMin, b.xMax, b.yMin);
  CloseOutlineAlongLine(poly, line);
  line.Set(b.xMax, b.yMin, b.xMax, b.yMax);
  CloseOutlineAlongLine(poly, line);
  line.Set(b.xMax, b.yMax, b.xMin, b.yMax);
  CloseOutlineAlongLine(poly, line);
  line.Set(b.xMin, b.yMax, b.xMin, b.yMin);
  CloseOutlineAlongLine(poly, line);
}

// The hole contours, each regularised as a polygon of its own.
std::vector<CklgeoPoly> HolesRegularised(const CklgeoPoly& poly) {
  std::vector<CklgeoPoly> holes;
  CklgeoPolyResultList list;
  // When the split fails the result is empty, which callers cannot tell from an outline without
  // holes.
  if (!klgeo::HolesToPolys(poly, list)) return holes;
  for (std::size_t i = 0; i < list.size(); ++i) holes.push_back(list[i]);
  return holes;
}

// The hole contours of a finished outline, each a polygon of its own. A straight
// hole of a regular outline runs clockwise: read backwards it is already a regular
// outer contour and needs no regularisation of its own (one by the exact kernel per
// hole, the bulk of testing a group against a wall of many openings). Arcs, or a
// contour that does not come out plainly, take the general way.
std::vector<CklgeoPoly> Holes(const CklgeoPoly& poly) {
  std::vector<CklgeoPoly> holes;
  std::vector<const CklgeoVertex*> contour;
  // The outer contour comes first and is skipped up to its contour end, or up to the first vertex
  // marked as the beginning of a hole.
  bool inOuter = true;
  for (const CklgeoVertex& v : poly.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) break;
    if ((v.status & PGEdgeHoleBegin) != 0) inOuter = false;
    if (inOuter) {
      if ((v.status & PGEdgeContourEnd) != 0) inOuter = false;
      continue;
    }
    // The general way starts over with the whole polygon, so the holes gathered so far are
    // discarded rather than returned twice.
    if ((v.status & PGEdgeArc) != 0) return HolesRegularised(poly);
    contour.push_back(&v);
    if ((v.status & PGEdgeContourEnd) == 0) continue;
    // Shoelace sum, negative for a clockwise contour: (0,0), (0,1), (1,1), (1,0) gives 0 - 1 - 1 +
    // 0 = -2.
    double twiceArea = 0;
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const CklgeoVertex& a = *contour[i];
      const CklgeoVertex& b = *contour[(i + 1) % contour.size()];
      twiceArea += a.x * b.y - b.x * a.y;
    }
    // Written as a negated comparison so that a zero area and a NaN are turned away as well as a
    // counter-clockwise contour.
    if (contour.size() < 3 || !(twiceArea < 0)) return HolesRegularised(poly);
    CklgeoPoly hole;
    // The first vertex stays first and the rest follow from the end: 0, 1, 2, 3 becomes 0, 3, 2,
    // 1, the same contour counter-clockwise.
    hole.AddPoint(contour[0]->x, contour[0]->y);
    for (std::size_t i = contour.size() - 1; i > 0; --i) hole.AddPoint(contour[i]->x, contour[i]->y);
    hole.CloseContour();
    if (!hole.Finish()) return HolesRegularised(poly);
    holes.push_back(std::move(hole));
    contour.clear();
  }
  // Vertices left over mean the last contour had no end mark, so the quick reading cannot be
  // relied on.
  if (!contour.empty()) return HolesRegularised(poly);
  return holes;
}

// The reference opening of an outline: of its holes that are no thin strips, the one
// with the smallest box xmin.
bool ReferenceOpening(const CklgeoPoly& outline, KlgeoBox& box) {
  // The box is written only when a hole qualifies, so the caller must look at the result before
  // using it. Among equal xMin values the first hole stays.
  bool found = false;
  for (const CklgeoPoly& hole : Holes(outline)) {
    const KlgeoBox b = Box(hole);
    // The smaller side decides: a hole 2.0 high and 0.001 wide is a strip, however long it is.
    if (std::min(b.xMax - b.xMin, b.yMax - b.yMin) <= kStripMax) continue;
    if (!found || b.xMin < box.xMin) box = b, found = true;
  }
  return found;
}

// Whether the opening (master element coordinates) lies in the marquee: its box
// centre's plan position inside it.
bool InMarquee(const CklgeoPoly& opening, const CFrameElemGeo& master, const CklgeoPoly& marquee) {
  // The marquee is compared with the x and y of the model point, its height being ignored. An
  // opening partly inside counts by its centre alone.
  const KlgeoBox b = Box(opening);
  const Vec3D p = master.ToModel((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  return marquee.IsPointInside(p.x, p.y, true);
}

// Cuts the polygons out of F: in one operation when their boxes are pairwise apart
// and they are straight (a rectangle around F with them as holes, intersected with
// F), else one by one.
void CutOut(CklgeoPoly& F, const std::vector<CklgeoPoly>& cuts) {
  if (cuts.empty()) return;
  // Each box keeps the index of its cut, which settles the order of boxes with equal xMin and
  // makes the sort deterministic.
  std::vector<std::pair<KlgeoBox, std::size_t>> boxes;
  for (std::size_t i = 0; i < cuts.size(); ++i) boxes.emplace_back(Box(cuts[i]), i);
  std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) {
    return a.first.xMin < b.first.xMin || (a.first.xMin == b.first.xMin && a.second < b.second);
  });
  // The mask takes straight contours only: a cut with an arc is taken out on its own.
  bool apart = std::none_of(cuts.begin(), cuts.end(), [](const CklgeoPoly& cut) {
    return std::any_of(cut.vertices.begin(), cut.vertices.end(),
                       [](const CklgeoVertex& v) { return (v.status & (PGEdgeArc | PGEdgeSentinel)) == PGEdgeArc; });
  });
  // Because the boxes are sorted by xMin, the inner loop can stop at the first one that starts
  // beyond the current box. Boxes closer than kSideTolerance count as touching: 2.0 and 2.00005
  // are not apart, and the cuts are then taken one by one.
  for (std::size_t i = 0; apart && i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size() && boxes[j].first.xMin <= boxes[i].first.xMax + kSideTolerance; ++j)
      if (boxes[j].first.yMin <= boxes[i].first.yMax + kSideTolerance &&
          boxes[i].first.yMin <= boxes[j].first.yMax + kSideTolerance) {
        apart = false;
        break;
      }
  if (apart) {
    // The rectangle must hold F and every cut with a margin of kReach, so that each cut lies
    // strictly inside it as a hole, even one that reaches beyond F.
    KlgeoBox outer = Box(F);
    for (const auto& [box, i] : boxes) {
      outer.xMin = std::min(outer.xMin, box.xMin), outer.yMin = std::min(outer.yMin, box.yMin);
      outer.xMax = std::max(outer.xMax, box.xMax), outer.yMax = std::max(outer.yMax, box.yMax);
    }
    CklgeoPoly mask;
    mask.AddPoint(outer.xMin - kReach, outer.yMin - kReach);
    mask.AddPoint(outer.xMax + kReach, outer.yMin - kReach);
    mask.AddPoint(outer.xMax + kReach, outer.yMax + kReach);
    mask.AddPoint(outer.xMin - kReach, outer.yMax + kReach);
    mask.CloseContour();
    for (const CklgeoPoly& cut : cuts) {
      for (const CklgeoVertex& v : cut.vertices) {
        if ((v.status & PGEdgeSentinel) != 0) break;
        mask.AddPoint(v.x, v.y);
        if ((v.status & PGEdgeContourEnd) != 0) break;  // the outer contour only
      }
      mask.CloseContour();
    }
    // Worked on a copy: if the mask cannot be finished or the intersection fails, F is untouched
    // and the single differences below still start from the right outline.
    CklgeoPoly result = F;
    if (mask.Finish() && result.ApplyOp(mask, &CklgeoPoly::Intersection)) {
      F = result;
      return;
    }
  }
  for (const CklgeoPoly& cut : cuts) F.ApplyOp(cut, &CklgeoPoly::Difference);
}

std::vector<std::string> LayerTypes(CFrameElemParent& element) {
  std::vector<std::string> types;
  for (const auto& layer : element.layers) types.emplace_back(layer->Data().settings.layerType);
  return types;
}

}  // namespace

// Bridges the gaps between the stretches where the polygon meets the line, by uniting it with one
// thin strip over their whole span. The polygon is left as it was when there is no gap to bridge
// or a step fails. The line's direction matters, as the strip goes on its right.
void CloseOutlineAlongLine(CklgeoPoly& polygon, const CLine2D& line) {
  std::vector<Seg2D> parts;
  const double length = std::hypot(line.x2 - line.x1, line.y2 - line.y1);
  // A line of no length has no direction, and the division below would fail.
  if (length <= 0) return;
  const double ux = (line.x2 - line.x1) / length, uy = (line.y2 - line.y1) / length;
  // The tolerance is a global of the geometry kernel. It is loosened for this one clip and put
  // back at once, so that the union below and later operations run with the usual value.
  const double savedTolerance = gKlgeoTolerance;
  gKlgeoTolerance = kSideTolerance;
  polygon.ClipLine(line.x1, line.y1, line.x2, line.y2, parts, false, true, true, 0);
  gKlgeoTolerance = savedTolerance;
  // With fewer than two stretches there is nothing between them to close.
  if (parts.size() < 2) return;
  // The end points are measured as distances along the line. Stretches 0 to 1 and 2 to 5 give lo =
  // 0 and hi = 5, so the strip covers the gap from 1 to 2 as well.
  double lo = 1e300, hi = -1e300;
  for (const Seg2D& s : parts)
    for (const double t : {(s.x1 - line.x1) * ux + (s.y1 - line.y1) * uy, (s.x2 - line.x1) * ux + (s.y2 - line.y1) * uy})
      lo = std::min(lo, t), hi = std::max(hi, t);
  if (hi - lo <= kMinOff) return;
  // The strip on the right of the line: the outside along a counter-clockwise box edge.
  const double nx = uy, ny = -ux;
  CklgeoPoly strip;
  const double ax = line.x1 + ux * lo, ay = line.y1 + uy * lo, bx = line.x1 + ux * hi, by = line.y1 + uy * hi;
  strip.AddPoint(ax, ay);
  strip.AddPoint(ax + nx * kStrip, ay + ny * kStrip);
  strip.AddPoint(bx + nx * kStrip, by + ny * kStrip);
  strip.AddPoint(bx, by);
  strip.CloseContour();
  if (!strip.Finish()) return;
  // United on a copy, so a failed union leaves the caller's polygon intact.
  CklgeoPoly united = polygon;
  if (united.ApplyOp(strip, &CklgeoPoly::Union)) polygon = united;
}

// The polygon is taken by value because closing the notches alters it. The holes are appended, so
// what the list already holds stays.
void CollectClosedHoles(CklgeoPoly polygon, std::vector<CklgeoPoly>& list) {
  CloseNotches(polygon);
  for (CklgeoPoly& hole : Holes(polygon)) list.push_back(std::move(hole));
}

// The layer is judged by its type and its position relative to the master. ApplyEdges and
// ApplyOpenings index group.items with the result directly, which is why both leave early on a
// group without items.
std::size_t FindItemForLayer(CFrameElemParent& element, std::size_t n, const COffsetGroup& group) {
  int master = 0;
  element.GetMasterElemX(&master);
  return COffsetGroup::FindItemForLayer(LayerTypes(element), n, static_cast<std::size_t>(master), group);
}

// Turns a direction of the master's plane into a side of the layer's own model geometry, the one
// MoveSide expects. If the layer's x axis runs against the master's, (-1, 0) gives u = 1 and the
// master's left is the layer's right. The result is 0 when neither axis lines up, and the caller
// then skips that side.
int FindLayerSideFacing(double dx, double dy, CFrameElem& master, CFrameElem& layer) {
  const CFrameElemGeo& m = master.GetElemCoordGeo();
  const Vec3D d = m.xAxis * dx + m.yAxis * dy;
  const CFrameElemGeo& g = layer.ModelGeo();
  const double u = d.Dot(g.xAxis), v = d.Dot(g.yAxis);
  if (u < -kFacing) return kSideLeft;
  if (u > kFacing) return kSideRight;
  if (v < -kFacing) return kSideBottom;
  if (v > kFacing) return kSideTop;
  return 0;
}

// One routine both applies and tests. Without a counter the sides are moved; with one nothing is
// to be moved, the counter receives the number of layers whose item has an offset, and the result
// says whether applying would change anything. FindBestGroup relies on the second use.
bool ApplyEdges(const COffsetGroup& group, CFrameElemParent& element, int* counter) {
  if (group.items.empty()) return false;
  CFrameElem& master = element.GetMasterElemX();
  // Kept as a copy, so that all layers are measured against the master as it stood before the
  // loop.
  const CFrameElemGeo masterGeo = master.GetElemCoordGeo();
  const KlgeoBox mb = masterGeo.Bounds();
  const bool apply = counter == nullptr;
  if (counter != nullptr) *counter = 0;
  bool changed = false;
  for (std::size_t n = 0; n < element.layers.size(); ++n) {
    CFrameElem& layer = *element.layers[n];
    const CFrameCustomLayerOffsets::SOffsetItem& item = group.items[FindItemForLayer(element, n, group)];
    double x1, y1, x2, y2;
    BoxInMaster(layer, masterGeo, x1, y1, x2, y2);
    // Present offsets, positive where the layer reaches past the master. A master from 0 to 5 and
    // a layer from -0.02 to 5.1 give 0.02 on the left and 0.1 on the right. The order left, right,
    // bottom, top must match sides and dirs below.
    const double current[4] = {mb.xMin - std::min(x1, x2), std::max(x1, x2) - mb.xMax, mb.yMin - std::min(y1, y2),
                               std::max(y1, y2) - mb.yMax};
    const CFrameCustomLayerOffsets::SSide* sides[4] = {&item.left, &item.right, &item.bottom, &item.top};
    const double dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      if (!sides[i]->is) continue;
      const int side = FindLayerSideFacing(dirs[i][0], dirs[i][1], master, layer);
      if (side == 0) continue;
      const double target = sides[i]->off;
      // The side is moved by the difference, not by the offset itself: a target of 0.05 with 0.02
      // present asks for 0.03. Reaching the target already therefore asks for a zero move.
      if (MoveSide(layer, apply, side, target - current[i], nullptr, &target)) changed = true;
    }
    if (counter != nullptr && item.HasOffset()) ++*counter;
  }
  return changed;
}

// Rebuilds each layer's openings from the master's: the layer is filled solid, then the master's
// openings, widened by the item's offsets, are cut from it. An opening of the layer that matches
// none of the master's is thereby closed. A counter selects testing as in ApplyEdges, but here it
// is added to and not reset, so the caller starts it at zero.
bool ApplyOpenings(const COffsetGroup& group, CFrameElemParent& element, int* counter, const CklgeoPoly* marquee) {
  if (group.items.empty()) return false;
  const bool apply = counter == nullptr;
  CFrameElem& master = element.GetMasterElemX();
  const CFrameElemGeo masterGeo = master.GetElemCoordGeo();
  bool changed = false;
  for (std::size_t n = 0; n < element.layers.size(); ++n) {
    CFrameElem& layer = *element.layers[n];
    const CFrameCustomLayerOffsets::SOffsetItem& item = group.items[FindItemForLayer(element, n, group)];
    // A copy, because own below refers into it and must keep showing the old outline while the
    // layer is edited.
    const CFrameElemGeo layerGeo = layer.GetElemCoordGeo();
    // Taken afresh for each layer, since the stretching below fits it to that layer alone.
    CklgeoPoly M = masterGeo.GetFirstPolyX();
    // The core stretched to the layer where the layer reaches past it: the layer's
    // outline box carried into the master's plane.
    KlgeoBox lb;
    {
      // All four corners are carried and their extremes taken, so the box is right even where the
      // layer's axes are turned or mirrored against the master's.
      const KlgeoBox own = Box(layerGeo.GetFirstPolyX());
      const SPoint corners[4] = {ToPlane(layerGeo.ToModel(own.xMin, own.yMin), masterGeo),
                                 ToPlane(layerGeo.ToModel(own.xMax, own.yMin), masterGeo),
                                 ToPlane(layerGeo.ToModel(own.xMax, own.yMax), masterGeo),
                                 ToPlane(layerGeo.ToModel(own.xMin, own.yMax), masterGeo)};
      lb.xMin = lb.xMax = corners[0].x, lb.yMin = lb.yMax = corners[0].y;
      for (const SPoint& c : corners) {
        lb.xMin = std::min(lb.xMin, c.x), lb.xMax = std::max(lb.xMax, c.x);
        lb.yMin = std::min(lb.yMin, c.y), lb.yMax = std::max(lb.yMax, c.y);
      }
    }
    // Box(M) is read again for every side, because an earlier stretch has changed the outline and
    // the next line must span its present extent.
    const auto stretch = [&](int side, bool past, double at) {
      if (!past) return;
      klgeo::TrimOrExtendToLine(M, SideLine(side, Box(M), at, kReach), nullptr);
    };
    stretch(kSideBottom, lb.yMin < Box(M).yMin - kSideTolerance, lb.yMin);
    stretch(kSideRight, lb.xMax > Box(M).xMax + kSideTolerance, lb.xMax);
    stretch(kSideTop, lb.yMax > Box(M).yMax + kSideTolerance, lb.yMax);
    stretch(kSideLeft, lb.xMin < Box(M).xMin - kSideTolerance, lb.xMin);
    // Openings that run out through the core's edge become holes here. This has to follow the
    // stretching, so that they are closed at the layer's edge and not at the core's.
    CloseNotches(M);
    const std::vector<CklgeoPoly> masterOpenings = Holes(M);
    if (masterOpenings.empty()) return false;

    const CklgeoPoly& own = layerGeo.GetFirstPolyX();
    std::vector<CklgeoPoly> layerOpenings;
    CollectClosedHoles(own, layerOpenings);
    // F becomes the layer without openings. Removing the holes does not fill notches, which belong
    // to the outer contour, so the closed openings are united with it as well.
    CklgeoPoly F = own;
    if (klgeo::RemoveHoles(F)) F.Finish();
    for (const CklgeoPoly& opening : layerOpenings) F.ApplyOp(opening, &CklgeoPoly::Union);

    // A layer opening taken for one master opening is not offered to the next, so it cannot be
    // kept twice.
    std::vector<bool> used(layerOpenings.size(), false);
    std::vector<CklgeoPoly> cuts;
    for (const CklgeoPoly& O : masterOpenings) {
      if (marquee != nullptr && !InMarquee(O, masterGeo, *marquee)) {
        // Outside the marquee the layer keeps its own opening there.
        CklgeoPoly carried;
        if (!MapPoly(O, masterGeo, layerGeo, carried)) continue;
        // Of the layer's free openings the one sharing the largest area wins, the first on a tie.
        // If none shares any area, nothing is cut at this place.
        double best = 0;
        std::size_t at = layerOpenings.size();
        const KlgeoBox cb = Box(carried);
        for (std::size_t i = 0; i < layerOpenings.size(); ++i) {
          if (used[i]) continue;
          const KlgeoBox ob = Box(layerOpenings[i]);
          // Comparing boxes first spares the kernel the overlap test and intersection for openings
          // that lie apart.
          if (ob.xMax < cb.xMin || ob.xMin > cb.xMax || ob.yMax < cb.yMin || ob.yMin > cb.yMax) continue;
          if (!CklgeoPoly::Overlaps(carried, layerOpenings[i])) continue;
          CklgeoPoly common = carried;
          if (!common.ApplyOp(layerOpenings[i], &CklgeoPoly::Intersection)) continue;
          const double area = Area(common);
          if (area > best) best = area, at = i;
        }
        if (at < layerOpenings.size()) {
          used[at] = true;
          cuts.push_back(layerOpenings[at]);
        }
        continue;
      }
      CklgeoPoly widened = O;
      // The offsets are those of the master's plane, in which the opening still lies, so no facing
      // side of the layer has to be found as in ApplyEdges. The order must match sideOf.
      const CFrameCustomLayerOffsets::SSide* sides[4] = {&item.left, &item.bottom, &item.right, &item.top};
      const int sideOf[4] = {kSideLeft, kSideBottom, kSideRight, kSideTop};
      for (int i = 0; i < 4; ++i) {
        if (!sides[i]->is || std::fabs(sides[i]->off) < kMinOff) continue;
        const KlgeoBox b = Box(widened);
        const double off = sides[i]->off;
        // A positive offset widens the opening: with xMin = 1.0 and xMax = 2.0, an offset of 0.02
        // puts the left side at 0.98 and the right at 2.02. A negative one narrows it.
        const double at = sideOf[i] == kSideLeft ? b.xMin - off
                          : sideOf[i] == kSideRight ? b.xMax + off
                          : sideOf[i] == kSideBottom ? b.yMin - off
                                                     : b.yMax + off;
        klgeo::TrimOrExtendToLine(widened, SideLine(sideOf[i], b, at, kOpeningReach), nullptr);
      }
      CklgeoPoly carried;
      if (MapPoly(widened, masterGeo, layerGeo, carried)) cuts.push_back(std::move(carried));
    }
    CutOut(F, cuts);
    // Comparing finished outlines lets testing and applying share the whole calculation, and an
    // unchanged layer is not edited at all.
    if (!SameOutline(F, own)) {
      changed = true;
      if (apply) {
        CklgeoPoly model;
        // F lies in the layer's element coordinates while the stored outline uses the model
        // geometry's own. The frame is copied before editing starts, and a failed mapping leaves
        // the stored outline alone.
        const CFrameElemGeo modelGeo = layer.ModelGeo();
        if (MapPoly(F, layerGeo, modelGeo, model)) {
          CFrameElemGeo& edit = layer.ModelGeoForEdit();
          edit.outline.clear();
          edit.outline.push_back(model);
          edit.Normalize();
        }
      }
    }
    if (counter != nullptr && item.HasOffset()) ++*counter;
  }
  return changed;
}

// The counterpart of ApplyEdges: writes one item per layer, in layer order, with the same signs,
// positive where the layer reaches past the master. What the group held before, its id included,
// is discarded.
void MeasureEdges(COffsetGroup& group, CFrameElemParent& element, bool vertical) {
  group.id.clear();
  group.items.clear();
  int m = 0;
  CFrameElem& master = element.GetMasterElemX(&m);
  const CFrameElemGeo masterGeo = master.GetElemCoordGeo();
  const KlgeoBox mb = masterGeo.Bounds();
  for (std::size_t n = 0; n < element.layers.size(); ++n) {
    CFrameElem& layer = *element.layers[n];
    CFrameCustomLayerOffsets::SOffsetItem item;
    item.layerType = layer.Data().settings.layerType;
    // Position relative to the master: with the master at 2, layer 0 gets -2 and layer 3 gets 1.
    item.layerIndex = static_cast<int>(n) - m;
    const bool isMaster = &layer == &master;
    // When vertical is set, a layer whose y axis is within one degree of upright has its left and
    // right offsets switched off. Their values are still recorded below.
    const bool upright = vertical && std::fabs(layer.GetElemCoordGeo().yAxis.z) > kVerticalZ;
    item.left.is = item.right.is = !isMaster && !upright;
    item.bottom.is = item.top.is = !isMaster;
    double x1, y1, x2, y2;
    BoxInMaster(layer, masterGeo, x1, y1, x2, y2);
    item.left.off = mb.xMin - x1;
    item.right.off = x2 - mb.xMax;
    item.bottom.off = mb.yMin - y1;
    item.top.off = y2 - mb.yMax;
    group.items.push_back(item);
  }
}

// Measures one reference opening per layer against the master's, with the signs ApplyOpenings
// uses. Where the master or the layer has no such opening, the item is still added with its sides
// switched on and its offsets at their initial values.
void MeasureOpenings(COffsetGroup& group, CFrameElemParent& element) {
  group.id.clear();
  group.items.clear();
  int m = 0;
  CFrameElem& master = element.GetMasterElemX(&m);
  const CFrameElemGeo masterGeo = master.GetElemCoordGeo();
  KlgeoBox mo;
  const bool masterHas = ReferenceOpening(masterGeo.GetFirstPolyX(), mo);
  for (std::size_t n = 0; n < element.layers.size(); ++n) {
    CFrameElem& layer = *element.layers[n];
    CFrameCustomLayerOffsets::SOffsetItem item;
    item.layerType = layer.Data().settings.layerType;
    item.layerIndex = static_cast<int>(n) - m;
    const bool isMaster = &layer == &master;
    item.left.is = item.right.is = item.bottom.is = item.top.is = !isMaster;
    const CFrameElemGeo& geo = layer.GetElemCoordGeo();
    KlgeoBox lo;
    if (masterHas && !geo.Empty() && ReferenceOpening(geo.GetFirstPolyX(), lo)) {
      const SPoint a = ToPlane(geo.ToModel(lo.xMin, lo.yMin), masterGeo);
      const SPoint b = ToPlane(geo.ToModel(lo.xMax, lo.yMax), masterGeo);
      item.left.off = mo.xMin - a.x;
      item.right.off = b.x - mo.xMax;
      item.bottom.off = mo.yMin - a.y;
      item.top.off = b.y - mo.yMax;
    }
    group.items.push_back(item);
  }
}

// A group fits when testing it would change nothing and at least one layer has an offset in it.
// The counters passed make both appliers test only.
std::shared_ptr<COffsetGroup> FindBestGroup(CFrameCustomLayerOffsets& list, CFrameElemParent& element, int* entry) {
  std::shared_ptr<COffsetGroup> best;
  // Groups occupy the entries 2 to size + 1, so size + 2 stands for no fitting group.
  int bestEntry = static_cast<int>(list.groups.size()) + 2;
  long long bestScore = -1;
  for (std::size_t i = 0; i < list.groups.size(); ++i) {
    const std::shared_ptr<COffsetGroup>& group = list.groups[i];
    if (!list.opening && group->builtIn) continue;
    int count = 0;
    const bool change = list.opening ? ApplyOpenings(*group, element, &count) : ApplyEdges(*group, element, &count);
    if (change || count == 0) continue;
    // The number of layers with offsets outweighs the number of items while a group has fewer than
    // 1000: 3 layers and 4 items score 3004, 2 layers and 9 items 2009. On a tie the earlier group
    // stays.
    const long long score = static_cast<long long>(count) * 1000 + static_cast<long long>(group->items.size());
    if (score > bestScore) {
      bestScore = score;
      best = group;
      bestEntry = static_cast<int>(i) + 2;
    }
  }
  if (entry != nullptr) *entry = bestEntry;
  return best;
}

// The entry is both read and written. kPopupOwn keeps the present selection and rewrites entry to
// the position that shows it; other values select a group or clear the selection. Whatever is
// selected at the end is applied to the element.
void ApplyPopupChoice(CFrameCustomLayerOffsets& list, CFrameElemParent& element, int& entry, const CklgeoPoly* marquee) {
  const int groups = static_cast<int>(list.groups.size());
  if (entry == CFrameCustomLayerOffsets::kPopupOwn) {
    entry = list.selected != nullptr ? list.PopupEntryOf(list.selected->id.c_str()) : groups + 2;
    // The selected group shows again at its first position of that id.
    if (list.selected != nullptr) {
      for (int i = 0; i < groups; ++i)
        if (list.groups[static_cast<std::size_t>(i)]->id == list.selected->id) {
          entry = i + 2;
          break;
        }
    }
  } else {
    list.selected = nullptr;
    // With 3 groups the entries 2 to 4 select groups 0 to 2. Any other value leaves nothing
    // selected, and the element is not touched.
    if (entry >= 2 && entry <= groups + 1) list.selected = list.groups[static_cast<std::size_t>(entry - 2)];
  }
  if (list.selected == nullptr) return;
  if (list.opening)
    ApplyOpenings(*list.selected, element, nullptr, marquee);
  else
    ApplyEdges(*list.selected, element, nullptr);
}

namespace {

// The group the dialog shows first: with an element, the best group, the group
// measured from it taking part (it joins the list); else none (the caller's).
std::shared_ptr<COffsetGroup> WorkingGroup(CFrameCustomLayerOffsets& list, CFrameElemParent* element) {
  std::shared_ptr<COffsetGroup> working;
  if (element != nullptr) {
    auto measured = std::make_shared<COffsetGroup>();
    if (list.opening)
      MeasureOpenings(*measured, *element);
    else
      MeasureEdges(*measured, *element, true);
    // It must join the list before the search to take part. Standing last, it loses a tie to an
    // earlier group that describes the element equally well.
    list.groups.push_back(measured);
    working = FindBestGroup(list, *element);
    // Reached for instance when no layer has an offset, as every group then counts 0 and is passed
    // over.
    if (working == nullptr) working = measured;
  }
  return working;
}

}  // namespace

// WorkingGroup is evaluated before the call, so the measured group is already in the list when the
// dialog starts. Without an element no group is measured and a null working group is passed on.
bool RunLayerOffsetsDlgForElement(
    CFrameCustomLayerOffsets& list, CFrameElemParent* element, std::shared_ptr<COffsetGroup>& selected,
    const std::function<bool(CFrameCustomLayerOffsets&, std::shared_ptr<COffsetGroup>&)>& dialog) {
  return RunLayerOffsetsDlg(list, selected, WorkingGroup(list, element), dialog);
}

bool RunLayerOffsetsDlgForElement(CFrameCustomLayerOffsets& list, CFrameElemParent* element,
                                  std::shared_ptr<COffsetGroup>& selected, const LayerOffsetsDialog& dialog) {
  return RunLayerOffsetsDlg(list, selected, WorkingGroup(list, element), dialog);
}

// Recalculates the layers, then the openings, then the planks. Each step needs the result of the
// one before: openings are cut into the new outlines, and planks are laid on layers that already
// have their openings. Returns false when no layer's geometry changed, in which case the last two
// steps are skipped.
bool RecalcFromSources(const CFrameCmdContext& ctx, CFrameElemParent& element, int mode, CFrameDrawingList* drawings,
                       CFrameProjSettings& settings, const COffsetGroup* openingGroup) {
  for (auto& layer : element.layers) layer->OpenPlanks(true, true);
  // The master's place before the change, in plan: its outline's extent, grown a little
  // so that a wall's line holds its openings.
  CklgeoPoly region;
  {
    const CFrameElemGeo& master = element.GetMasterElemX().ModelGeo();
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
    for (const CklgeoPoly& poly : master.outline)
      for (const CklgeoVertex& v : poly.vertices) {
        if ((v.status & PGEdgeSentinel) != 0) break;
        const Vec3D p = master.ToModel(v.x, v.y);
        x1 = std::min(x1, p.x), y1 = std::min(y1, p.y), x2 = std::max(x2, p.x), y2 = std::max(y2, p.y);
      }
    // Without any vertex x1 stays above x2 and the region is left unfinished. ApplyOpenings then
    // gets no marquee and treats all openings alike.
    if (x1 <= x2) region.SetRect(x1 - kReach / 100, y1 - kReach / 100, x2 + kReach / 100, y2 + kReach / 100);
  }
  bool changed = false, withPlanks = false;
  // Holds an entry for each layer by its index: the areas to rebuild, or an empty list.
  LayerUpdateAreas areas;
  for (std::size_t i = 0; i < element.layers.size(); ++i) {
    CFrameElem& layer = *element.layers[i];
    SFrameElemUpdateArea area;
    if (!layer.CalcElemGeo(mode, area)) {
      areas[static_cast<int>(i)];  // nothing of an unchanged layer is rebuilt
      continue;
    }
    changed = true;
    // Planks or boards on one changed layer are enough to have the update run for the element.
    if ((layer.Planks() != nullptr && !layer.Planks()->Planks().empty()) || !layer.Boards().empty()) withPlanks = true;
    std::vector<CklgeoPoly>& polys = areas[static_cast<int>(i)];
    for (const CklgeoPoly& p : area.areas) polys.push_back(p);
  }
  if (!changed) return false;
  if (openingGroup != nullptr) ApplyOpenings(*openingGroup, element, nullptr, region.IsFinished() ? &region : nullptr);
  if (withPlanks) UpdateLayersAndPlanks(ctx, element, drawings, settings, true, nullptr, &areas);
  return true;
}
