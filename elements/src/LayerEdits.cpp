// Edits of an opened element's layer geometry (Elements/LayerEdits.hpp).
#include "Elements/LayerEdits.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "KlgeoOps/PolyLineOps.hpp"
#include "KlgeoOps/PolyOffset.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Angles.hpp"

namespace {

constexpr double kCos45 = 0.7071067811865476;
constexpr double kMinMove = 1e-5;
constexpr double kMinOffset = 5e-4;
constexpr double kLineReach = 1.0;
// One minus cos 1 degree: a layer tilted less than this from the horizontal has no level.
constexpr double kMinLevelSine = 0.00015230484360873042;

// The unit outward direction of a side in the layer's plane coordinates.
void SideDirection(int side, double& dx, double& dy) {
  dx = side == kSideLeft ? -1 : side == kSideRight ? 1 : 0;
  dy = side == kSideBottom ? -1 : side == kSideTop ? 1 : 0;
}

// The side's line on the box, directed so that its right-hand normal points outwards.
CLine2D SideLine(int side, const KlgeoBox& box) {
  CLine2D line;
  switch (side) {
    case kSideLeft: line.Set(box.xMin, box.yMax + kLineReach, box.xMin, box.yMin - kLineReach); break;
    case kSideRight: line.Set(box.xMax, box.yMin - kLineReach, box.xMax, box.yMax + kLineReach); break;
    case kSideBottom: line.Set(box.xMin - kLineReach, box.yMin, box.xMax + kLineReach, box.yMin); break;
    default: line.Set(box.xMax + kLineReach, box.yMax, box.xMin - kLineReach, box.yMax); break;
  }
  return line;
}

bool SameArea(const CklgeoPoly& a, const CklgeoPoly& b) {
  double areaA = 0, areaB = 0;
  if (!a.GetArea(areaA) || !b.GetArea(areaB)) return false;
  if (std::fabs(areaA - areaB) > 1e-9 * std::max(1.0, std::fabs(areaA))) return false;
  return CklgeoPoly::IsSameArea(a, b);
}

// The polygon (plane coordinates of from) in the plane coordinates of to; straight
// edges only (an arc's chord).
bool MapPoly(const CklgeoPoly& poly, const CFrameElemGeo& from, const CFrameElemGeo& to, CklgeoPoly& out) {
  out.Clear();
  for (const CklgeoVertex& v : poly.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) break;
    const Vec3D p = from.ToModel(v.x, v.y) - to.origin;
    out.AddPoint(p.Dot(to.xAxis), p.Dot(to.yAxis));
    if ((v.status & PGEdgeContourEnd) != 0) out.CloseContour();
  }
  return out.Finish();
}

struct FacingEdge {
  int vertex = 0;  // 0-based index of the edge's start vertex
  double ax = 0, ay = 0, bx = 0, by = 0;
};

// The straight edges of the outer contour in order (an arc by its chord), each
// with its start vertex.
std::vector<FacingEdge> OuterEdges(const CklgeoPoly& poly) {
  std::vector<FacingEdge> edges;
  const auto& v = poly.vertices;
  int first = 0;
  for (int i = 0; i < static_cast<int>(v.size()); ++i) {
    if ((v[i].status & PGEdgeSentinel) != 0) break;
    const bool last = (v[i].status & PGEdgeContourEnd) != 0;
    const CklgeoVertex& next = last ? v[first] : v[i + 1];
    edges.push_back({i, v[i].x, v[i].y, next.x, next.y});
    if (last) break;  // the outer contour only
  }
  return edges;
}

// The parts of edge e that the contour does not hide: seen from outside along its
// outward normal, an edge of the contour standing in front of it hides what lies
// behind. Positions along e from its start, ascending.
std::vector<std::pair<double, double>> VisibleSpans(const FacingEdge& e, const std::vector<FacingEdge>& contour) {
  constexpr double kFront = 1e-9, kMinSpan = 1e-6;
  const double ex = e.bx - e.ax, ey = e.by - e.ay;
  const double len = std::hypot(ex, ey);
  const double ux = ex / len, uy = ey / len, nx = uy, ny = -ux;
  std::vector<std::pair<double, double>> shadows;
  for (const FacingEdge& f : contour) {
    double px = f.ax, py = f.ay, qx = f.bx, qy = f.by;
    double hp = (px - e.ax) * nx + (py - e.ay) * ny, hq = (qx - e.ax) * nx + (qy - e.ay) * ny;
    if (hp <= kFront && hq <= kFront) continue;
    // Only the part in front of e's line casts a shadow on it.
    if (hp <= kFront) {
      const double t = (kFront - hp) / (hq - hp);
      px += (qx - px) * t, py += (qy - py) * t;
    } else if (hq <= kFront) {
      const double t = (kFront - hq) / (hp - hq);
      qx += (px - qx) * t, qy += (py - qy) * t;
    }
    double sp = (px - e.ax) * ux + (py - e.ay) * uy, sq = (qx - e.ax) * ux + (qy - e.ay) * uy;
    if (sp > sq) std::swap(sp, sq);
    sp = std::max(sp, 0.0), sq = std::min(sq, len);
    if (sq - sp > kMinSpan) shadows.emplace_back(sp, sq);
  }
  std::sort(shadows.begin(), shadows.end());
  std::vector<std::pair<double, double>> visible;
  double at = 0;
  for (const auto& [from, to] : shadows) {
    if (from - at > kMinSpan) visible.emplace_back(at, from);
    at = std::max(at, to);
  }
  if (len - at > kMinSpan) visible.emplace_back(at, len);
  return visible;
}

// The outer edges of one side: the straight outer-contour edges whose outward normal
// has at least the cosine minCos with (dx, dy) and that the contour does not hide
// wholly (an edge of a notch behind another part of the outline is no edge of that
// side), in contour order. The outer contour runs counter-clockwise: outward is
// right. With `visiblePartsOnly` each edge comes as its visible parts. Every edge of
// the side is given, not only the first and the last: following an outline moves
// each of them. True when there is any.
bool FindOuterEdgeRange(const CklgeoPoly& poly, std::vector<FacingEdge>& edges, double dx, double dy, double minCos,
                        bool visiblePartsOnly = false) {
  edges.clear();
  const std::vector<FacingEdge> contour = OuterEdges(poly);
  for (const FacingEdge& e : contour) {
    if ((poly.vertices[e.vertex].status & PGEdgeArc) != 0) continue;
    const double ex = e.bx - e.ax, ey = e.by - e.ay;
    const double len = std::hypot(ex, ey);
    if (len <= 1e-9) continue;
    const double nx = ey / len, ny = -ex / len;  // right-hand normal
    if (nx * dx + ny * dy < minCos) continue;
    const std::vector<std::pair<double, double>> spans = VisibleSpans(e, contour);
    if (spans.empty()) continue;
    if (!visiblePartsOnly) {
      edges.push_back(e);
      continue;
    }
    for (const auto& [from, to] : spans)
      edges.push_back({e.vertex, e.ax + ex / len * from, e.ay + ey / len * from, e.ax + ex / len * to,
                       e.ay + ey / len * to});
  }
  return !edges.empty();
}

bool FitToLevel(CFrameElem& layer, double level, bool top) {
  CFrameElemGeo geo = layer.ModelGeo();
  if (geo.outline.size() != 1) return false;
  const double sine = std::sin(geo.TiltAngle());
  if (std::fabs(sine) < kMinLevelSine) return false;
  const double y = (level - geo.origin.z) / sine;
  const KlgeoBox box = geo.Bounds();
  CLine2D line;
  if (top)
    line.Set(box.xMax + kLineReach, y, box.xMin - kLineReach, y);
  else
    line.Set(box.xMin - kLineReach, y, box.xMax + kLineReach, y);
  CklgeoPoly poly = geo.outline.front();
  if (!klgeo::TrimOrExtendToLine(poly, line, nullptr) || SameArea(poly, geo.outline.front())) return false;
  CFrameElemGeo& edit = layer.ModelGeoForEdit();
  edit.outline.front() = poly;
  edit.Normalize();
  return true;
}

}  // namespace

bool FollowOutline(const CklgeoPoly& reference, CklgeoPoly& outline, double distance, double dx, double dy,
                   double tolerance) {
  const double minCos = std::sqrt(1 - tolerance * tolerance);
  std::vector<FacingEdge> targets, own;
  if (!FindOuterEdgeRange(reference, targets, dx, dy, minCos, true)) return false;
  if (!FindOuterEdgeRange(outline, own, dx, dy, minCos)) return false;
  const double savedTolerance = gKlgeoTolerance;
  gKlgeoTolerance = 0.001;
  CklgeoPoly copy = outline;
  bool ok = true;
  // Offsets from the last edge backwards, so earlier vertex numbers stay valid as
  // long as each offset keeps the vertex count.
  for (std::size_t k = own.size(); ok && k-- > 0;) {
    const FacingEdge& e = own[k];
    const double ex = e.bx - e.ax, ey = e.by - e.ay;
    const double len = std::hypot(ex, ey);
    const double ux = ex / len, uy = ey / len;
    const double nx = uy, ny = -ux;
    double bestOverlap = -1, offset = 0;
    for (const FacingEdge& r : targets) {
      const double rx = r.bx - r.ax, ry = r.by - r.ay;
      const double rlen = std::hypot(rx, ry);
      if (std::fabs((rx * ux + ry * uy) / rlen) < kCosOneDegree) continue;
      const double s1 = (r.ax - e.ax) * ux + (r.ay - e.ay) * uy, s2 = (r.bx - e.ax) * ux + (r.by - e.ay) * uy;
      const double overlap = std::min(len, std::max(s1, s2)) - std::max(0.0, std::min(s1, s2));
      if (overlap > bestOverlap) {
        bestOverlap = overlap;
        offset = (r.ax - e.ax) * nx + (r.ay - e.ay) * ny + distance;
      }
    }
    if (bestOverlap < 0) {
      ok = false;
      break;
    }
    if (std::fabs(offset) <= kMinOffset) continue;
    CklgeoPolyResultList list;
    if (!klgeo::OffsetEdge(copy, e.vertex, offset, list) || list.size() != 1) {
      ok = false;
      break;
    }
    const std::size_t before = copy.vertices.size();
    copy = list[0];
    if (copy.vertices.size() != before) {
      // The edge numbering changed: the remaining edges are found again.
      gKlgeoTolerance = savedTolerance;
      const bool rest = FollowOutline(reference, copy, distance, dx, dy, tolerance);
      std::vector<FacingEdge> left;
      if (rest || !FindOuterEdgeRange(copy, left, dx, dy, minCos)) {
        outline = copy;
        return true;
      }
      return false;
    }
  }
  gKlgeoTolerance = savedTolerance;
  if (!ok) return false;
  outline = copy;
  return true;
}

bool MoveSide(CFrameElem& layer, bool apply, int side, double distance, const Vec3D* direction,
              const double* toMaster) {
  const CFrameElemGeo& geo = layer.ModelGeo();
  if (geo.outline.size() != 1) return false;
  if (direction != nullptr) {
    const Vec3D dirs[4] = {-geo.xAxis, geo.xAxis, -geo.yAxis, geo.yAxis};
    double best = kCos45;
    side = 0;
    for (int i = 0; i < 4; ++i) {
      const double dot = dirs[i].Dot(*direction);
      if (dot > best) {
        best = dot;
        side = i + 1;
      }
    }
    if (side == 0) return false;
  }
  if (side < kSideLeft || side > kSideTop) return false;
  const CklgeoPoly& original = geo.outline.front();
  CklgeoPoly copy = original;
  bool followed = false;
  if (toMaster != nullptr && (side == kSideBottom || side == kSideTop) && layer.owner != nullptr) {
    CFrameElem& master = layer.owner->GetMasterElemX();
    if (&master != &layer) {
      const CklgeoPoly& masterPoly = master.ModelGeo().GetFirstPolyX();
      CklgeoPoly mapped;
      if (MapPoly(masterPoly, master.ModelGeo(), geo, mapped)) {
        double dx = 0, dy = 0;
        SideDirection(side, dx, dy);
        followed = FollowOutline(mapped, copy, *toMaster, dx, dy, kSinOneDegree);
      }
    }
  }
  if (!followed) {
    if (std::fabs(distance) < kMinMove) return false;
    CLine2D line = SideLine(side, geo.Bounds());
    double dx = 0, dy = 0;
    SideDirection(side, dx, dy);
    line.Set(line.x1 + dx * distance, line.y1 + dy * distance, line.x2 + dx * distance, line.y2 + dy * distance);
    if (!klgeo::TrimOrExtendToLine(copy, line, nullptr)) return false;
  }
  if (SameArea(copy, original)) return false;
  if (apply) {
    CFrameElemGeo& edit = layer.ModelGeoForEdit();
    edit.outline.front() = copy;
    edit.Normalize();
  }
  return true;
}

bool SetBottomLevel(CFrameElemParent& element, double level) {
  bool all = !element.layers.empty();
  for (auto& layer : element.layers) all = FitToLevel(*layer, level, false) && all;
  return all;
}

bool SetTopLevel(CFrameElemParent& element, double level) {
  bool all = !element.layers.empty();
  for (auto& layer : element.layers) all = FitToLevel(*layer, level, true) && all;
  return all;
}

void SwapViewingDirection(CFrameElemParent& element, bool flipNormal) {
  CFrameElem& master = element.GetMasterElemX();
  const Vec3D masterOrigin = master.ModelGeo().origin, masterNormal = master.ModelGeo().normal;
  std::vector<double> distances;
  for (auto& layer : element.layers) distances.push_back((layer->ModelGeo().origin - masterOrigin).Dot(masterNormal));
  const auto flip = [flipNormal](CFrameElem& layer) {
    double thickness = 0;
    if (flipNormal && !layer.Params().GetNum("iThickness", thickness)) thickness = 0;
    layer.ModelGeoForEdit().Flip(flipNormal, thickness);
  };
  flip(master);
  const CFrameElemGeo& flipped = master.ModelGeo();
  for (std::size_t i = 0; i < element.layers.size(); ++i) {
    CFrameElem& layer = *element.layers[i];
    if (&layer == &master) continue;
    flip(layer);
    CFrameElemGeo& geo = layer.ModelGeoForEdit();
    const double off = (geo.origin - flipped.origin).Dot(flipped.normal);
    geo.origin = geo.origin - flipped.normal * off + flipped.normal * distances[i];
    geo.SetPlane();
  }
}

void SetSourceElems(CFrameElemParent& element, const kl::GuidSet& sources) {
  for (auto& layer : element.layers) layer->Data().sources = sources;
}

void SetUseGrid(CFrameElemParent& element, bool useGrid) {
  for (auto& layer : element.layers) layer->Data().settings.useGrid = useGrid ? 1 : 0;
}

void SortById(CFrameElemParentList& list) {
  // Each ID read once (reading it asks the host): the folded text, then the text.
  struct Keyed {
    std::string folded, id;
    std::unique_ptr<CFrameElemParent> element;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(list.elems.size());
  for (auto& element : list.elems) {
    Keyed k{std::string(), element->GetId(), std::move(element)};
    k.folded = k.id;
    for (char& c : k.folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    keyed.push_back(std::move(k));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.folded != b.folded ? a.folded < b.folded : a.id < b.id;
  });
  list.elems.clear();
  for (Keyed& k : keyed) list.elems.push_back(std::move(k.element));
}

std::size_t CountElemLayers(const CFrameElemParentList& list) {
  std::size_t n = 0;
  for (const auto& element : list.elems) n += element->layers.size();
  return n;
}
