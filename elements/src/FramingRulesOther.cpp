// The rules of a layer that lay no planks along lines themselves: element scripts,
// XML operations and insulation (Elements/FramingRules.hpp).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Core/Tolerances.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/LayerBoarding.hpp"
#include "Elements/LayerOpsXml.hpp"
#include "FramingRulesInternal.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "WoolDepth.hpp"

namespace framing {

namespace {

// Insulation side offsets: an edge faces -x or +x within 1 degree, -y or +y within
// 45 degrees.
const double kFacesXCos = std::cos(kPi / 180);
const double kFacesYCos = std::cos(kPi / 4);

// The outer contour's straight edges of the polygon, counter-clockwise.
std::vector<Seg2D> OuterEdges(const CklgeoPoly& polygon) {
  std::vector<Seg2D> edges;
  polygon.GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
  double twiceArea = 0;
  for (const Seg2D& e : edges) twiceArea += e.x1 * e.y2 - e.x2 * e.y1;
  if (twiceArea < 0) {
    std::vector<Seg2D> reversed;
    for (auto it = edges.rbegin(); it != edges.rend(); ++it) reversed.push_back(Seg2D{it->x2, it->y2, it->x1, it->y1});
    edges.swap(reversed);
  }
  return edges;
}

// The polygon with the edges facing each side moved inwards by that side's
// offset (measured on the unmoved outline): each corner becomes the crossing of
// its two moved edges.
CklgeoPoly OffsetSides(const CklgeoPoly& polygon, double left, double right, double top, double bottom) {
  const std::vector<Seg2D> edges = OuterEdges(polygon);
  if (edges.size() < 3 || (left == 0 && right == 0 && top == 0 && bottom == 0)) {
    CklgeoPoly copy;
    polygon.CopyOuterContour(copy);
    return copy;
  }
  struct Moved {
    double x, y, dx, dy;
  };
  std::vector<Moved> moved;
  for (const Seg2D& e : edges) {
    const double length = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
    Moved m{e.x1, e.y1, 0, 0};
    if (length > 0) {
      m.dx = (e.x2 - e.x1) / length;
      m.dy = (e.y2 - e.y1) / length;
      // Outward normal of a counter-clockwise contour: to the right of the edge.
      const double nx = m.dy, ny = -m.dx;
      double d = 0;
      if (nx <= -kFacesXCos)
        d = left;
      else if (nx >= kFacesXCos)
        d = right;
      else if (ny >= kFacesYCos)
        d = top;
      else if (ny <= -kFacesYCos)
        d = bottom;
      m.x -= nx * d;
      m.y -= ny * d;
    }
    moved.push_back(m);
  }
  CklgeoPoly out;
  for (std::size_t i = 0; i < moved.size(); ++i) {
    const Moved& a = moved[(i + moved.size() - 1) % moved.size()];
    const Moved& b = moved[i];
    const double denom = a.dx * b.dy - a.dy * b.dx;
    if (std::fabs(denom) < 1e-12) {
      out.AddPoint(b.x, b.y);
      continue;
    }
    const double t = ((b.x - a.x) * b.dy - (b.y - a.y) * b.dx) / denom;
    out.AddPoint(a.x + a.dx * t, a.y + a.dy * t);
  }
  out.CloseContour();
  out.Finish();
  return out;
}

bool BoxesOverlap(const KlgeoBox& a, const KlgeoBox& b) {
  return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

}  // namespace

std::vector<CklgeoPoly> InsulationCavities(const CklgeoPoly& outline, const CklgeoPoly& polygon,
                                           const std::vector<CklgeoPoly>& members) {
  // The outline within the polygon: the polygon's holes, its openings, stay out.
  CklgeoPolyList pieces;
  {
    CklgeoPolyResultList within;
    Int16 error = 0;
    if (!CklgeoPoly::Intersection(outline, polygon, within, error, nullptr, true)) return {};
    pieces.AppendCopies(within);
  }
  for (const CklgeoPoly& member : members) {
    KlgeoBox m{};
    member.GetVertexBounds(m);
    for (std::size_t i = 0; i < pieces.size();) {
      KlgeoBox p{};
      pieces[i].GetVertexBounds(p);
      if (!BoxesOverlap(m, p)) {
        ++i;
        continue;
      }
      CklgeoPolyResultList left;
      Int16 error = 0;
      if (CklgeoPoly::Difference(pieces[i], member, left, error, nullptr, true) && !left.empty()) {
        const CklgeoPoly first = left[0];
        for (std::size_t k = 1; k < left.size(); ++k) pieces.push_back(left[k]);
        pieces[i] = first;
        ++i;
      } else if (error == KLGEO_ERR_NOTHINGLEFT) {
        pieces.erase(pieces.begin() + long(i));
      } else {
        ++i;  // apart, or only touching
      }
    }
  }
  std::vector<std::pair<KlgeoBox, CklgeoPoly>> kept;
  for (const CklgeoPoly& piece : pieces) {
    double area = 0;
    if (!piece.GetArea(area) || std::fabs(area) < kMinCavityArea) continue;
    KlgeoBox box{};
    piece.GetVertexBounds(box);
    kept.emplace_back(box, piece);
  }
  // Left to right, bottom to top, as a carpenter fills a wall.
  const auto key = [](const KlgeoBox& b) {
    return std::pair{std::llround(b.xMin / kUsedCoordTolerance), std::llround(b.yMin / kUsedCoordTolerance)};
  };
  std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) { return key(a.first) < key(b.first); });
  std::vector<CklgeoPoly> out;
  for (auto& [box, piece] : kept) out.push_back(std::move(piece));
  return out;
}

void CFramingRun::RunCreateScript(const XMLItem& node) {
  // A layer whose definition was expanded from an instance never runs trusted,
  // whatever the caller asked.
  ScriptLibraries libraries = context.scriptLibraries;
  if (!layer.layerDef.node.IsEmpty() && ScriptLibrariesForLayer(layer.layerDef) == ScriptLibraries::Embedded)
    libraries = ScriptLibraries::Embedded;
  CFrameElemLua host(layer.Ctx(), &layer, libraries);
  // The script sees the edges of the polygon being processed, as the rules left them.
  if (run != nullptr) host.PublishPolygonEdges(run->outer, run->holes);
  host.RunFromXml(node);
  hooks.CreatePlanksFromTable(host, layer);
}

void CFramingRun::RunOperations(const XMLItem& node) { RunLayerOperations(layer, maker, context.element, node); }

namespace {

// An insulation rule's outline of the polygon: its sides offset as the rule says.
CklgeoPoly WoolOutline(const XMLItem& node, const CklgeoPoly& polygon) {
  return OffsetSides(polygon, node.GetAttrDouble("leftoff", 0), node.GetAttrDouble("rightoff", 0),
                     node.GetAttrDouble("topoff", 0), node.GetAttrDouble("botoff", 0));
}

// The rule's depth from the layer's face: its own thickness, else the layer's.
void WoolDepth(const XMLItem& node, CFrameElem& layer, double& zoff, double& depth) {
  double thickness = 0;
  layer.Params().GetNum("iThickness", thickness);
  const double own = node.GetAttrDouble("thickness", 0);
  depth = own != 0 ? own : thickness;
  zoff = node.GetAttrDouble("zoff", 0);
}

}  // namespace

void CFramingRun::CreateInsulation(const XMLItem& node) {
  if (node.GetAttrInt("create", 0) == 0) return;
  // The wool fills what the frame leaves: the polygon being processed (its side
  // offsets applied), out of its openings and of the footprints of the layer's
  // members, one panel per cavity.
  const CklgeoPoly outline = WoolOutline(node, run->polygon);
  double zoff = 0, depth = 0;
  WoolDepth(node, layer, zoff, depth);
  // Only the members standing through the wool's whole depth bound its cavities;
  // the others stay inside a piece and its cut table takes them out of its volume.
  const CPlanePoly face = LayerFacePlane(layer);
  std::vector<CklgeoPoly> members;
  for (const CFrameElemPlanks::CPlank& plank : maker.List().Planks()) {
    if (!plank.hasOutline || plank.handler == nullptr || plank.handler->DeleteState() != kDeleteNone) continue;
    CklgeoPoly seen;
    double from = 0, to = 0;
    if (CFramePlankBody(plank.handler).GetFaceOutline(face, seen, false, nullptr, nullptr, &from, &to) &&
        !FillsWoolDepth(zoff, zoff + depth, from, to))
      continue;
    members.push_back(plank.outline);
  }
  const std::vector<CklgeoPoly> cavities = InsulationCavities(outline, run->polygon, members);
  if (cavities.empty()) return;
  for (const CklgeoPoly& cavity : cavities) {
    SInsulationPanel panel;
    panel.outline = cavity;
    panel.thickness = depth;
    panel.zoff = zoff;
    panel.settings = node.GetChildByName("settings");
    hooks.AddInsulationPanel(layer, panel);
  }
}

}  // namespace framing

std::vector<SWoolBand> LayerWoolBands(CFrameElem& layer, const std::vector<IFramePlankHandler*>& members) {
  std::vector<SWoolBand> bands;
  const CFrameElemTypeLayer definition = layer.GetLayerDef();
  const XMLItem rules = definition.DefiningNode();  // the rules generation runs
  if (rules.IsEmpty()) return bands;
  const CPlanePoly face = LayerFacePlane(layer);
  // The members seen on the layer's face once: their outlines and depths.
  struct Seen {
    CklgeoPoly outline;
    double from = 0, to = 0;
  };
  std::vector<Seen> seen;
  for (IFramePlankHandler* member : members) {
    if (member == nullptr || member->DeleteState() != kDeleteNone) continue;
    Seen s;
    if (CFramePlankBody(member).GetFaceOutline(face, s.outline, false, nullptr, nullptr, &s.from, &s.to))
      seen.push_back(std::move(s));
  }
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  for (Int32 i = 0; i < rules.GetChildCount(); ++i) {
    const XMLItem node = rules.GetChild(i);
    const char* name = node.GetName();
    if (name == nullptr || std::strcmp(name, "insulation") != 0 || node.GetAttrInt("create", 0) == 0) continue;
    SWoolBand band;
    framing::WoolDepth(node, layer, band.zoff, band.depth);
    std::vector<CklgeoPoly> through;
    for (const Seen& s : seen)
      if (FillsWoolDepth(band.zoff, band.zoff + band.depth, s.from, s.to)) through.push_back(s.outline);
    for (const CklgeoPoly& polygon : geo.outline) {
      const std::vector<CklgeoPoly> cavities =
          framing::InsulationCavities(framing::WoolOutline(node, polygon), polygon, through);
      band.cavities.insert(band.cavities.end(), cavities.begin(), cavities.end());
    }
    bands.push_back(std::move(band));
  }
  return bands;
}
