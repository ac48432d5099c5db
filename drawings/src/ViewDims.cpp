// The dimension lines of one view of an element drawing (Drawings/ViewDims.hpp).
#include "Drawings/ViewDims.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "Core/BlocksXml.hpp"
#include "Core/XmlBase.hpp"
#include "Drawings/ElemDrawChildren.hpp"
#include "Drawings/HostDimension.hpp"
#include "Drawings/LabelSlots.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "Drawings/ProjGroupScript.hpp"
#include "ACAPI/HostCalls.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemOpenings.hpp"
#include "Elements/ElemParent.hpp"
#include "KlgeoOps/PolyShape.hpp"
#include "KlgeoPoly/Angles.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlLua/LuaHandler.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpText/Eval.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// A print frame → an arm line of a stored angle dimension (between the dimension
// line's title, 3003, and the drawing's texts, 3006).
constexpr Int32 kRelFrameArmLine = 3007;
// Lines a view may relate: its indices run from view x 25 to view x 25 + 24.
constexpr int kLinesPerView = 25;
// A plank runs along the add vector when the components differ by less than this in sum.
constexpr double kSameDirection = 2e-5;
// A later extreme replaces an earlier one only when it lies further by more than this.
constexpr double kExtremeStep = 1e-5;
// The limits before a line's "addmin/maxplankmindistfrom" narrows them.
constexpr double kNoLimit = 1e100;
// A dimension measures between two points at least.
constexpr int kFewestPoints = 2;
// Room a line's values take beyond it, in letters.
constexpr double kValueRoom = 1.5;
// The dimension texts' size (mm on paper) when no line gives one.
constexpr double kDefaultTextSize = 2.5;
constexpr const char* kDefaultsPath = "elem/settings/dimlinesettings";
constexpr const char* kProjBasePath = "misc/projections/projbase";

// A number attribute: `fallback` when absent; an XMLException naming it when it is
// not a finite number.
double Number(const XMLItem& node, const char* name, double fallback) {
  const char* text = node.IsEmpty() ? nullptr : node.GetAttr(name);
  if (text == nullptr || text[0] == '\0') return fallback;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || !std::isfinite(v)) XMLException::Throw(node, "Bad number in attribute %s: %s", name, text);
  return v;
}

bool IsOne(const XMLItem& node, const char* name) {
  const char* text = node.GetAttr(name);
  return text != nullptr && std::strcmp(text, "1") == 0;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether one of the comma-separated wildcard patterns matches the text (both
// lower-cased; items may start with "!", which is left out of the match).
bool MatchesList(const char* patterns, const std::string& text, bool* negatedLast = nullptr) {
  if (patterns == nullptr) return false;
  const std::string list = Lower(patterns), lowered = Lower(text);
  bool matched = false;
  std::size_t at = 0;
  while (at <= list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(at, end - at);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    const bool negated = !item.empty() && item.front() == '!';
    if (negated) item.erase(item.begin());
    if (!item.empty() && WildcardMatch(item.c_str(), lowered.c_str())) {
      matched = true;
      if (negatedLast != nullptr) *negatedLast = negated;
    }
    at = end + 1;
  }
  return matched;
}

API_Coord Add(API_Coord a, API_Coord b) { return {a.x + b.x, a.y + b.y}; }
API_Coord Scale(API_Coord a, double k) { return {a.x * k, a.y * k}; }

// The convex hull of points, counter-clockwise (the outline a box of a plank draws).
std::vector<API_Coord> Hull(std::vector<API_Coord> p) {
  std::sort(p.begin(), p.end(), [](const API_Coord& a, const API_Coord& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (p.size() < 3) return p;
  std::vector<API_Coord> h(2 * p.size());
  std::size_t k = 0;
  const auto cross = [](const API_Coord& o, const API_Coord& a, const API_Coord& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 1e-12) --k;
    h[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 1e-12) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k > 0 ? k - 1 : 0);
  return h;
}

// The view's transformation of model points into drawing coordinates.
struct ViewMap {
  FrameVec x, y;
  double zoom = 1;
  double dx = 0, dy = 0;
  API_Coord Point(const FrameVec& p) const { return {p.Dot(x) * zoom + dx, p.Dot(y) * zoom + dy}; }
  API_Coord Direction(const FrameVec& d) const { return {d.Dot(x), d.Dot(y)}; }
};

ViewMap MapOf(const CFrameProjGroup& group) {
  ViewMap m;
  m.x = FrameVec(group.axisX.x, group.axisX.y, group.axisX.z);
  m.y = FrameVec(group.axisY.x, group.axisY.y, group.axisY.z);
  m.zoom = group.zoom;
  m.dx = group.posX - group.box.xMin;
  m.dy = group.posY - group.box.yMin;
  return m;
}

FrameVec Vec(const Vec3D& v) { return FrameVec(v.x, v.y, v.z); }

std::string ParamText(kl::CParamHandler& params, const char* name) {
  char text[256] = "";
  if (!params.GetStr(name, text, sizeof text)) return std::string();
  return text;
}

// The stored item of a type and 16-bit index; null when there is none.
CFrameProjItem* StoredItem(std::vector<CFrameProjItem>& items, Int32 type, int index) {
  for (CFrameProjItem& item : items)
    if (item.relation.type == type && (int(item.relation.flag1) | (int(item.relation.flag2) << 8)) == index)
      return &item;
  return nullptr;
}

// Errors by which the host refuses an element for its own data.
bool RefusedForItsData(GSErrCode err) {
  return err == APIERR_BADPARS || err == APIERR_BADPOLY || err == APIERR_BADINDEX || err == APIERR_BADPLANE;
}

// Records the made or reused element as a kept item of the drawing.
void KeepItem(std::vector<CFrameProjItem>& items, Int32 type, int index, const API_Guid& guid) {
  for (CFrameProjItem& item : items)
    if (item.relation.type == type && item.relation.guid == guid) {
      item.keep = true;
      return;
    }
  CFrameRelation relation;
  relation.type = type;
  relation.guid = guid;
  relation.flag1 = UInt8(index & 0xFF);
  relation.flag2 = UInt8((index >> 8) & 0xFF);
  items.push_back(CFrameProjItem{relation, true});
}

// A plank reaches the cut plane when one of its corners lies below it and one
// above it, each within this.
constexpr double kCutPlaneTolerance = 1e-4;

// The direction "limitdist" looks in from a line's "side": down for "bottom" (and
// none), up for "top", right, left; nothing for any other side.
API_Coord SideDirection(const XMLItem& def) {
  const char* side = def.GetAttr("side");
  if (side == nullptr || std::strcmp(side, "bottom") == 0) return {0, -1};
  if (std::strcmp(side, "top") == 0) return {0, 1};
  if (std::strcmp(side, "right") == 0) return {1, 0};
  if (std::strcmp(side, "left") == 0) return {-1, 0};
  return {0, 0};
}

// The areas the free edges of the layer's outline sweep towards the line's side:
// each straight edge (outer and hole contours) not along the direction whose
// sweep to its polygon's box, widened by max(L, 0) + 1, meets no other edge.
struct SSweptArea {
  CklgeoPoly area;
  KlgeoBox box;
};
std::vector<SSweptArea> FreeEdgeAreas(const std::vector<CklgeoPoly>& outline, API_Coord direction, double limit) {
  std::vector<SSweptArea> areas;
  if (direction.x == 0 && direction.y == 0) return areas;
  std::vector<Seg2D> edges;
  for (const CklgeoPoly& poly : outline) {
    poly.GetEdgeSegments(edges, true, true, nullptr, nullptr, true);
    for (std::size_t i = 0; i < edges.size(); ++i) {
      SSweptArea swept;
      if (!klgeo::IsEdgeSweepFree(poly, edges, i, direction.x, direction.y, std::max(limit, 0.0) + 1, &swept.area))
        continue;
      swept.area.GetVertexBounds(swept.box);
      areas.push_back(std::move(swept));
    }
  }
  return areas;
}

// Whether one end of the plank's centre line, lengthened by L at both ends, lies
// in one of the areas (its boundary included).
bool ReachesFreeEdge(const SFrameDimPlank& plank, const std::vector<SSweptArea>& areas, double limit) {
  const API_Coord a = plank.planeAxis[0], b = plank.planeAxis[1];
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  const API_Coord u = len > 0 ? API_Coord{(b.x - a.x) / len, (b.y - a.y) / len} : API_Coord{0, 0};
  const API_Coord ends[] = {{a.x - u.x * limit, a.y - u.y * limit}, {b.x + u.x * limit, b.y + u.y * limit}};
  constexpr double kBoxSlack = 1e-9;
  for (const SSweptArea& swept : areas)
    for (const API_Coord& p : ends)
      if (p.x >= swept.box.xMin - kBoxSlack && p.x <= swept.box.xMax + kBoxSlack &&
          p.y >= swept.box.yMin - kBoxSlack && p.y <= swept.box.yMax + kBoxSlack &&
          swept.area.IsPointInside(p.x, p.y, true))
        return true;
  return false;
}

}  // namespace

void CollectDimPoints(const SFrameDimSource& source, const XMLItem& def, const CFrameProjGroupScriptRes* script,
                      CFrameDimPoints& line) {
  // Openings: their lower-left and upper-right corners.
  const bool openingMin = IsOne(def, "addopeningmin"), openingMax = IsOne(def, "addopeningmax");
  for (const auto& corners : source.openings) {
    if (openingMin) line.AddPoint(nullptr, corners[0].x, corners[0].y, false);
    if (openingMax) line.AddPoint(nullptr, corners[1].x, corners[1].y, false);
  }

  const bool anchorFirst = IsOne(def, "anchorfirst"), anchorMid = IsOne(def, "anchormid"),
             anchorLast = IsOne(def, "anchorlast");
  const double addX = Number(def, "addx", 0), addY = Number(def, "addy", 0), addZ = Number(def, "addz", 0);
  // The add vector as the view shows it: an axis the view looks along shows as
  // nothing and takes the planks that run along it (a plan view's studs).
  const API_Coord add = Add(Add(Scale(source.elemX, addX), Scale(source.elemY, addY)), Scale(source.elemZ, addZ));
  const bool noAdd = addX == 0 && addY == 0 && addZ == 0;
  const int minMax = int(Number(def, "addminmax", 0));
  const char* exclude = def.GetAttr("exclude");
  const char* include = def.GetAttr("include");
  const char* excludeGroup = def.GetAttr("excludegroup");
  const char* includeGroup = def.GetAttr("includegroup");
  const char* includeElem = def.GetAttr("includeelem");
  const Int32 objType = Int32(Number(def, "objtype", -1));
  const double limit = Number(def, "limitdist", 0);
  double lower = -kNoLimit, upper = kNoLimit;

  // Element extremes: each layer's two corners ordered along the line.
  Int32 lowId = 0, highId = 0;
  if (minMax != 0) {
    bool any = false;
    API_Coord lowest{}, highest{};
    double lowPos = 0, highPos = 0;
    bool remembered = false;
    for (const SFrameDimLayer& layer : source.layers) {
      if (exclude != nullptr && MatchesList(exclude, layer.type)) {
        bool negated = false;
        const char* rescue = includeElem != nullptr ? includeElem : include;
        if (!MatchesList(rescue, layer.type, &negated)) continue;
        (void)negated;
      }
      API_Coord a = layer.origin, b = layer.far;
      double pa = line.PositionOf(a.x, a.y), pb = line.PositionOf(b.x, b.y);
      if (pb < pa) {
        std::swap(a, b);
        std::swap(pa, pb);
      }
      Int32 idLow = 0, idHigh = 0;
      if (minMax == 1 || minMax == 2) idLow = line.AddPoint(nullptr, a.x, a.y, false);
      if (minMax == 1 || minMax == 3) idHigh = line.AddPoint(nullptr, b.x, b.y, false);
      if (!any || pa < lowPos) {
        lowest = a;
        lowPos = pa;
      }
      if (!any || pb > highPos) {
        highest = b;
        highPos = pb;
      }
      any = true;
      if (layer.own || !remembered) {
        if (idLow != 0) lowId = idLow;
        if (idHigh != 0) highId = idHigh;
        if (def.GetAttr("addminplankmindistfrom") != nullptr)
          lower = pa + Number(def, "addminplankmindistfrom", 0);
        if (def.GetAttr("addmaxplankmindistfrom") != nullptr)
          upper = pb - Number(def, "addmaxplankmindistfrom", 0);
        remembered = layer.own;
      }
    }
    if (any && (minMax == 11 || minMax == 12)) lowId = line.AddPoint(nullptr, lowest.x, lowest.y, false);
    if (any && (minMax == 11 || minMax == 13)) highId = line.AddPoint(nullptr, highest.x, highest.y, false);
  }

  if (IsOne(def, "onlyelem")) return;
  if (script != nullptr)
    // A script's free points are view coordinates: drawn at the zoom, where the view stands.
    for (const API_Coord& p : script->points)
      line.AddPoint(nullptr, p.x * source.zoom + source.offset.x, p.y * source.zoom + source.offset.y, false);
  const bool anyKind = include != nullptr || script != nullptr;
  // The free edges' areas, swept once for the line.
  std::vector<SSweptArea> freeEdges;
  if (limit != 0) freeEdges = FreeEdgeAreas(source.layerOutline, SideDirection(def), limit);
  double lowestPlank = kNoLimit, highestPlank = -kNoLimit;
  Int32 lowestPlankId = 0, highestPlankId = 0;
  for (std::size_t k = 0; k < source.planks.size(); ++k) {
    const SFrameDimPlank& plank = source.planks[k];
    if (IsNullGuid(plank.copy.guid) && plank.outline.empty()) continue;
    if (!anyKind && plank.kind != 1) continue;
    if (plank.kind == 1 && !plank.copyShown) continue;
    if ((plank.kind & objType) == 0) continue;
    if (!plank.inDimensions) continue;
    if (excludeGroup != nullptr && MatchesList(excludeGroup, plank.group) &&
        !(includeGroup != nullptr && MatchesList(includeGroup, plank.group)))
      continue;
    std::array<UInt8, 6> flags{UInt8(anchorFirst), 0, UInt8(anchorMid), 0, UInt8(anchorLast), 0};
    if (script != nullptr) {
      const auto entry = script->planks.find(int(k));
      if (entry == script->planks.end()) continue;
      flags = entry->second;
    } else {
      const double same = std::fabs(plank.axis.x - add.x) + std::fabs(plank.axis.y - add.y);
      const double opposite = std::fabs(plank.axis.x + add.x) + std::fabs(plank.axis.y + add.y);
      if (!(same < kSameDirection || opposite < kSameDirection)) continue;
      if (noAdd) continue;  // no add vector measures nothing
    }
    if (exclude != nullptr && MatchesList(exclude, plank.layerType) &&
        !(include != nullptr && MatchesList(include, plank.layerType)))
      continue;
    // A plan view measures what its cut plane cuts.
    if (source.planView && plank.cut &&
        !(plank.zMin < plank.cutZ + kCutPlaneTolerance && plank.zMax > plank.cutZ - kCutPlaneTolerance))
      continue;
    if (plank.outline.empty()) continue;
    if (limit != 0 && !ReachesFreeEdge(plank, freeEdges, limit)) continue;
    // The extremes along the line.
    API_Coord low = plank.outline.front(), high = low;
    double lowPos = line.PositionOf(low.x, low.y), highPos = lowPos;
    for (const API_Coord& v : plank.outline) {
      const double p = line.PositionOf(v.x, v.y);
      if (p < lowPos - kExtremeStep) {
        low = v;
        lowPos = p;
      }
      if (p > highPos + kExtremeStep) {
        high = v;
        highPos = p;
      }
    }
    const API_Coord mid{(low.x + high.x) / 2, (low.y + high.y) / 2};
    const struct {
      bool on;
      bool nextEmpty;
      API_Coord at;
    } points[] = {{flags[0] != 0, flags[1] != 0, low}, {flags[2] != 0, flags[3] != 0, mid},
                  {flags[4] != 0, flags[5] != 0, high}};
    for (const auto& p : points) {
      if (!p.on) continue;
      double pos = 0;
      const double at = line.PositionOf(p.at.x, p.at.y);
      if (!(at > lower && at < upper)) continue;
      const Int32 id = line.AddPoint(&plank.copy, p.at.x, p.at.y, p.nextEmpty, &pos, &plank.outline);
      if (id == 0) continue;
      if (pos < lowestPlank) {
        lowestPlank = pos;
        lowestPlankId = id;
      }
      if (pos > highestPlank) {
        highestPlank = pos;
        highestPlankId = id;
      }
    }
  }
  // A plank point too near the element's own end point goes.
  const auto positionOf = [&](Int32 id, double& pos) {
    for (const SFrameDimPoint& p : line.Points())
      if (p.id == id) {
        pos = p.pos;
        return true;
      }
    return false;
  };
  double at = 0;
  if (def.GetAttr("addminplankmindist") != nullptr && lowId != 0 && lowestPlankId != 0 && positionOf(lowId, at) &&
      lowestPlank < at + Number(def, "addminplankmindist", 0))
    line.RemovePoint(lowestPlankId);
  if (def.GetAttr("addmaxplankmindist") != nullptr && highId != 0 && highestPlankId != 0 && positionOf(highId, at) &&
      highestPlank > at - Number(def, "addmaxplankmindist", 0))
    line.RemovePoint(highestPlankId);
}

API_Coord DimTitlePoint(const CFrameDimPoints& line, int anchor, double marg) {
  if (anchor < 0 || anchor > 8) anchor = 5;
  const std::vector<SFrameDimPoint>& pts = line.Points();
  const double first = pts.empty() ? 0 : pts.front().pos, last = pts.empty() ? 0 : pts.back().pos;
  double along = first - marg, across = 0;
  switch (anchor) {
    case 0: case 3: case 6: along = last + marg; break;
    case 1: along = (first + last) / 2; across = -marg; break;
    case 4: along = (first + last) / 2; break;
    case 7: along = (first + last) / 2; across = marg; break;
    default: break;
  }
  const API_Coord d = line.Direction();
  return API_Coord{line.Start().x + d.x * along - d.y * across, line.Start().y + d.y * along + d.x * across};
}

// --- special dimensions ----------------------------------------------------------------

namespace {

// sin 1 degree: directions closer than this to square are square.
constexpr double kSquare = 0.01745240643728351;
constexpr double kCornerTolerance = 0.0005;
// A vertical line stands this far in from its opening's left side.
constexpr double kVertOffset = 0.2;
// A point this far beyond a plate's edge lies in the space the edge borders.
constexpr double kBeyondEdge = 0.001;

// A view looks along the vertical when its direction's z is above this (unit).
constexpr double kPlanView = 0.999;

// An opening's corner lies at its bottom or top when within this of the box's edge.
constexpr double kOpeningCornerTolerance = 1e-4;

bool Near(const API_Coord& a, double x, double y) {
  return std::fabs(a.x - x) <= kCornerTolerance && std::fabs(a.y - y) <= kCornerTolerance;
}

// The box of a plank's outline as drawn.
API_Box OutlineBox(const SFrameDimPlank& p) {
  API_Box b{1e100, 1e100, -1e100, -1e100};
  for (const API_Coord& v : p.outline) {
    b.xMin = std::min(b.xMin, v.x);
    b.yMin = std::min(b.yMin, v.y);
    b.xMax = std::max(b.xMax, v.x);
    b.yMax = std::max(b.yMax, v.y);
  }
  return b;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool CrossDimLine(const SFrameDimSource& source, const XMLItem& spec, SFrameSpecialLine& out) {
  if (source.outline.empty()) return false;
  API_Box b{1e100, 1e100, -1e100, -1e100};
  for (const auto& e : source.outline)
    for (const API_Coord& p : e) {
      b.xMin = std::min(b.xMin, p.x);
      b.yMin = std::min(b.yMin, p.y);
      b.xMax = std::max(b.xMax, p.x);
      b.yMax = std::max(b.yMax, p.y);
    }
  bool ll = false, lr = false, ur = false, ul = false;
  const std::size_t n = source.outline.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& e = source.outline[i];
    const auto& before = source.outline[(i + n - 1) % n];
    const double dx = e[1].x - e[0].x, dy = e[1].y - e[0].y, len = std::hypot(dx, dy);
    const double bx = before[1].x - before[0].x, by = before[1].y - before[0].y, blen = std::hypot(bx, by);
    if (len <= 0 || blen <= 0 || std::fabs((dx * bx + dy * by) / (len * blen)) >= kSquare) continue;
    const double ux = dx / len, uy = dy / len;
    if (Near(e[0], b.xMin, b.yMin) && ux > 1 - kSquare) ll = true;
    if (Near(e[0], b.xMax, b.yMin) && uy > 1 - kSquare) lr = true;
    if (Near(e[0], b.xMax, b.yMax) && ux < -1 + kSquare) ur = true;
    if (Near(e[0], b.xMin, b.yMax) && uy < -1 + kSquare) ul = true;
  }
  const char* anchor = spec.GetAttr("anchor");
  const bool rb = anchor != nullptr && std::strcmp(anchor, "rb") == 0;
  API_Coord from{}, to{};
  if (rb) {
    if (!lr || !ul) return false;
    from = {b.xMax, b.yMin};
    to = {b.xMin, b.yMax};
  } else {
    if (!ll || !ur) return false;
    from = {b.xMin, b.yMin};
    to = {b.xMax, b.yMax};
  }
  out.line.SetLine(from, {to.x - from.x, to.y - from.y});
  out.line.AddPoint(nullptr, from.x, from.y, false);
  out.line.AddPoint(nullptr, to.x, to.y, false);
  out.settings = spec.GetChildByName("dimlinesettings");
  return true;
}

std::vector<SFrameSpecialLine> OpeningCrossDimLines(const SFrameDimSource& source, const XMLItem& spec) {
  std::vector<SFrameSpecialLine> lines;
  for (const std::vector<API_Coord>& corners : source.openingCorners) {
    if (corners.empty()) continue;
    API_Box b{1e100, 1e100, -1e100, -1e100};
    for (const API_Coord& p : corners) {
      b.xMin = std::min(b.xMin, p.x);
      b.yMin = std::min(b.yMin, p.y);
      b.xMax = std::max(b.xMax, p.x);
      b.yMax = std::max(b.yMax, p.y);
    }
    const API_Coord* low = nullptr;
    const API_Coord* high = nullptr;
    for (const API_Coord& p : corners) {
      if (std::fabs(p.y - b.yMin) <= kOpeningCornerTolerance && (low == nullptr || p.x < low->x)) low = &p;
      if (std::fabs(p.y - b.yMax) <= kOpeningCornerTolerance && (high == nullptr || p.x > high->x)) high = &p;
    }
    API_Coord from{b.xMin, b.yMin}, to{b.xMax, b.yMax};
    if (low != nullptr && high != nullptr) {
      from = *low;
      to = *high;
    }
    if (std::hypot(to.x - from.x, to.y - from.y) <= kOpeningCornerTolerance) continue;
    SFrameSpecialLine line;
    line.line.SetLine(from, {to.x - from.x, to.y - from.y});
    line.line.AddPoint(nullptr, from.x, from.y, false);
    line.line.AddPoint(nullptr, to.x, to.y, false);
    line.settings = spec.GetChildByName("dimlinesettings_cross");
    line.moveLine = true;
    lines.push_back(std::move(line));
  }
  return lines;
}

namespace {

// A tilted plank rises by at least this over its length in x and y.
constexpr double kTiltStep = 0.001;
// Pieces of a plate lie on one line within this.
constexpr double kPieceTolerance = 0.001;
// A stud's axis end looks this far beyond itself for the plank it stands against.
constexpr double kContactStep = 0.001;
// Outlines overlap when they share more than this across every separating axis.
constexpr double kOverlapSlack = 1e-6;

double Dot(API_Coord a, API_Coord b) { return a.x * b.x + a.y * b.y; }
double Cross(API_Coord a, API_Coord b) { return a.x * b.y - a.y * b.x; }
API_Coord Sub(API_Coord a, API_Coord b) { return {a.x - b.x, a.y - b.y}; }
API_Coord Unit(API_Coord a) {
  const double len = std::hypot(a.x, a.y);
  return len > 0 ? API_Coord{a.x / len, a.y / len} : API_Coord{0, 0};
}

// Whether two convex outlines overlap by more than `slack` (a negative slack lets
// outlines that far apart count as touching): no edge normal of either separates them.
bool ConvexOverlap(const std::vector<API_Coord>& a, const std::vector<API_Coord>& b, double slack) {
  if (a.empty() || b.empty()) return false;
  const auto separated = [&](const std::vector<API_Coord>& edges) {
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const API_Coord e = Sub(edges[(i + 1) % edges.size()], edges[i]);
      const API_Coord n = Unit({-e.y, e.x});
      if (n.x == 0 && n.y == 0) continue;
      double aMin = 1e100, aMax = -1e100, bMin = 1e100, bMax = -1e100;
      for (const API_Coord& p : a) aMin = std::min(aMin, Dot(p, n)), aMax = std::max(aMax, Dot(p, n));
      for (const API_Coord& p : b) bMin = std::min(bMin, Dot(p, n)), bMax = std::max(bMax, Dot(p, n));
      if (aMax <= bMin + slack || bMax <= aMin + slack) return true;
    }
    return false;
  };
  return !separated(a) && !separated(b);
}

// Whether the point lies in a convex outline, its boundary included.
bool InConvex(const std::vector<API_Coord>& outline, API_Coord p) {
  if (outline.size() < 3) return false;
  double sign = 0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const double c = Cross(Sub(outline[(i + 1) % outline.size()], outline[i]), Sub(p, outline[i]));
    if (std::fabs(c) <= 1e-12) continue;
    if (sign == 0) sign = c;
    else if ((c > 0) != (sign > 0)) return false;
  }
  return true;
}

// Whether segment b lies on the line of segment a (both ends within the tolerance)
// and the two overlap along it (touching within the tolerance counts).
bool CollinearOverlapping(const std::array<API_Coord, 2>& a, const std::array<API_Coord, 2>& b) {
  const API_Coord u = Unit(Sub(a[1], a[0]));
  if (u.x == 0 && u.y == 0) return false;
  if (std::fabs(Cross(u, Sub(b[0], a[0]))) > kPieceTolerance || std::fabs(Cross(u, Sub(b[1], a[0]))) > kPieceTolerance)
    return false;
  const double aEnd = Dot(u, Sub(a[1], a[0]));
  const double b0 = Dot(u, Sub(b[0], a[0])), b1 = Dot(u, Sub(b[1], a[0]));
  return std::max(b0, b1) >= -kPieceTolerance && std::min(b0, b1) <= aEnd + kPieceTolerance;
}

// A top plank: its pieces' outline, corner lines and axis ends (the lower first),
// each end with the piece it belongs to.
struct STopPlank {
  std::vector<std::size_t> pieces;
  std::vector<API_Coord> outline;
  std::array<std::array<API_Coord, 2>, 4> corners{};
  std::array<API_Coord, 2> ends{};
  std::array<std::size_t, 2> endPiece{};
};

// The plank's outline seen with its end cuts (its outline when none was found).
const std::vector<API_Coord>& SeenOutline(const SFrameDimPlank& p) {
  return p.viewOutline.empty() ? p.outline : p.viewOutline;
}

// The plank's axis ends with the lower one first.
std::array<API_Coord, 2> LowerFirst(const std::array<API_Coord, 2>& ends) {
  return ends[1].y < ends[0].y ? std::array<API_Coord, 2>{ends[1], ends[0]} : ends;
}

}  // namespace

std::vector<SFrameSpecialLine> TopTiltedDimLines(const SFrameDimSource& source, const XMLItem& spec) {
  std::vector<SFrameSpecialLine> lines;
  const std::vector<SFrameDimPlank>& planks = source.planks;
  const auto plain = [](const SFrameDimPlank& p) { return p.kind == 1 && p.hasBody && !SeenOutline(p).empty(); };
  double top = -1e100;
  for (const SFrameDimPlank& p : planks)
    for (const API_Coord& v : SeenOutline(p)) top = std::max(top, v.y);
  top += 1;

  // Tilted planks with no plank's outline in the region above them.
  std::vector<STopPlank> found;
  for (std::size_t k = 0; k < planks.size(); ++k) {
    const SFrameDimPlank& p = planks[k];
    if (!plain(p)) continue;
    const std::array<API_Coord, 2> ends = LowerFirst(p.axisEnds);
    if (std::fabs(ends[1].y - ends[0].y) < kTiltStep || std::fabs(ends[1].x - ends[0].x) < kTiltStep) continue;
    const bool risesRight = ends[1].x > ends[0].x;
    double lowY = -1e100, highY = -1e100, x0 = risesRight ? -1e100 : 1e100, x1 = risesRight ? 1e100 : -1e100;
    std::array<std::array<API_Coord, 2>, 4> corners = p.cornerLines;
    for (auto& line : corners) {
      if (line[1].y < line[0].y) std::swap(line[0], line[1]);
      lowY = std::max(lowY, line[0].y);
      highY = std::max(highY, line[1].y);
      x0 = risesRight ? std::max(x0, line[0].x) : std::min(x0, line[0].x);
      x1 = risesRight ? std::min(x1, line[1].x) : std::max(x1, line[1].x);
    }
    const std::vector<API_Coord> above{{x0, lowY}, {x1, highY}, {x1, top}, {x0, top}};
    bool covered = false;
    for (std::size_t j = 0; j < planks.size() && !covered; ++j)
      covered = j != k && ConvexOverlap(SeenOutline(planks[j]), above, kOverlapSlack);
    if (covered) continue;
    found.push_back(STopPlank{{k}, SeenOutline(p), corners, ends, {k, k}});
  }

  // Pieces of one plate become one plank.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t r = 0; r < found.size() && !merged; ++r)
      for (std::size_t s = r + 1; s < found.size() && !merged; ++s) {
        STopPlank& a = found[r];
        const STopPlank& b = found[s];
        const SFrameDimPlank& pa = planks[a.pieces.front()];
        const SFrameDimPlank& pb = planks[b.pieces.front()];
        if (!(pa.layerGuid == pb.layerGuid) || pa.layerId != pb.layerId) continue;
        const API_Coord ua = Unit(Sub(a.ends[1], a.ends[0])), ub = Unit(Sub(b.ends[1], b.ends[0]));
        if (std::fabs(Dot(ua, ub)) < kCosOneDegree || !CollinearOverlapping(a.ends, b.ends)) continue;
        bool corners = true;
        for (const auto& line : b.corners) {
          bool any = false;
          for (const auto& own : a.corners) any = any || CollinearOverlapping(own, line);
          corners = corners && any;
        }
        if (!corners || !ConvexOverlap(a.outline, b.outline, -kPieceTolerance)) continue;
        std::vector<API_Coord> both = a.outline;
        both.insert(both.end(), b.outline.begin(), b.outline.end());
        a.outline = Hull(both);
        a.pieces.insert(a.pieces.end(), b.pieces.begin(), b.pieces.end());
        // The plate runs from its lowest end to its highest.
        if (b.ends[0].y < a.ends[0].y) {
          a.ends[0] = b.ends[0];
          a.endPiece[0] = b.endPiece[0];
          a.corners = b.corners;
        }
        if (b.ends[1].y > a.ends[1].y) {
          a.ends[1] = b.ends[1];
          a.endPiece[1] = b.endPiece[1];
        }
        found.erase(found.begin() + std::ptrdiff_t(s));
        merged = true;
      }
  }

  const bool ltor = IsOne(spec, "ltor");
  const double margin = Number(spec, "margin", 0.5);
  const int minMax = int(Number(spec, "addminmax", 0));
  const bool anchorFirst = IsOne(spec, "anchorfirst"), anchorMid = IsOne(spec, "anchormid"),
             anchorLast = IsOne(spec, "anchorlast");
  const API_Coord studDir = Unit(source.elemY);
  for (const STopPlank& tilted : found) {
    API_Coord from = tilted.ends[0], to = tilted.ends[1];
    std::size_t fromPiece = tilted.endPiece[0], toPiece = tilted.endPiece[1];
    if (ltor && to.x < from.x - kTiltStep) {
      std::swap(from, to);
      std::swap(fromPiece, toPiece);
    }
    const API_Coord d = Unit(Sub(to, from));
    API_Coord n{-d.y, d.x};
    if (n.y < 0) n = {-n.x, -n.y};
    SFrameSpecialLine line;
    line.line.SetLine({from.x + n.x * margin, from.y + n.y * margin}, d);
    line.settings = spec.GetChildByName("dimlinesettings");
    for (std::size_t j = 0; j < planks.size(); ++j) {
      const SFrameDimPlank& stud = planks[j];
      if (!plain(stud) || std::find(tilted.pieces.begin(), tilted.pieces.end(), j) != tilted.pieces.end()) continue;
      const API_Coord u = Unit(Sub(stud.axisEnds[1], stud.axisEnds[0]));
      if (std::fabs(Dot(u, d)) > kCosOneDegree || std::fabs(Dot(u, studDir)) < kCosOneDegree) continue;
      const API_Coord before{stud.axisEnds[0].x - u.x * kContactStep, stud.axisEnds[0].y - u.y * kContactStep};
      const API_Coord beyond{stud.axisEnds[1].x + u.x * kContactStep, stud.axisEnds[1].y + u.y * kContactStep};
      if (!InConvex(tilted.outline, before) && !InConvex(tilted.outline, beyond) &&
          !ConvexOverlap(SeenOutline(stud), tilted.outline, kOverlapSlack))
        continue;
      // The tilted plank's corner line nearest the stud's middle, and where the
      // stud's corner lines cross it.
      const API_Coord middle{(stud.axisEnds[0].x + stud.axisEnds[1].x) / 2,
                             (stud.axisEnds[0].y + stud.axisEnds[1].y) / 2};
      const std::array<API_Coord, 2>* nearest = nullptr;
      double best = 1e100;
      for (const auto& corner : tilted.corners) {
        const API_Coord cu = Unit(Sub(corner[1], corner[0]));
        const double dist = std::fabs(Cross(cu, Sub(middle, corner[0])));
        if (dist < best) best = dist, nearest = &corner;
      }
      if (nearest == nullptr) continue;
      CLine2D edge;
      edge.Set((*nearest)[0].x, (*nearest)[0].y, (*nearest)[1].x, (*nearest)[1].y);
      const API_Coord eu = Unit(Sub((*nearest)[1], (*nearest)[0]));
      bool hit = false;
      API_Coord first{}, last{};
      double firstPos = 1e100, lastPos = -1e100;
      for (const auto& corner : stud.cornerLines) {
        CLine2D side;
        side.Set(corner[0].x, corner[0].y, corner[1].x, corner[1].y);
        double x = 0, y = 0;
        if (!edge.IntersectLines(side, x, y)) continue;
        const double pos = Dot(eu, Sub({x, y}, (*nearest)[0]));
        if (pos < firstPos) firstPos = pos, first = {x, y};
        if (pos > lastPos) lastPos = pos, last = {x, y};
        hit = true;
      }
      if (!hit) continue;
      const API_Coord mid{(first.x + last.x) / 2, (first.y + last.y) / 2};
      if (anchorFirst) line.line.AddPoint(&stud.copy, first.x, first.y, false, nullptr, &stud.outline);
      if (anchorMid) line.line.AddPoint(&stud.copy, mid.x, mid.y, false, nullptr, &stud.outline);
      if (anchorLast) line.line.AddPoint(&stud.copy, last.x, last.y, false, nullptr, &stud.outline);
    }
    // A plank no stud meets gets no line.
    if (line.line.Count() == 0) continue;
    if (minMax == 1 || minMax == 2)
      line.line.AddPoint(&planks[fromPiece].copy, from.x, from.y, false, nullptr, &planks[fromPiece].outline);
    if (minMax == 1 || minMax == 3)
      line.line.AddPoint(&planks[toPiece].copy, to.x, to.y, false, nullptr, &planks[toPiece].outline);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<SFrameSpecialLine> OpeningVertDimLines(const SFrameDimSource& source, const XMLItem& spec,
                                                   const API_Box& box) {
  std::vector<SFrameSpecialLine> lines;
  const int grouping = int(Number(spec, "grouping", 0));
  const char* include = spec.GetAttr("include");
  const char* botAnchor = spec.GetAttr("vertanchorbot");
  const char* topAnchor = spec.GetAttr("vertanchortop");
  const bool botAtTop = botAnchor != nullptr && std::strcmp(botAnchor, "top") == 0;
  const char* sillAttr = spec.GetAttr("vertopeningbot");
  const bool sillLower = sillAttr != nullptr && std::strcmp(sillAttr, "-1") == 0;
  const char* headAttr = spec.GetAttr("vertopeningtop");
  const bool headUpper = headAttr != nullptr && std::strcmp(headAttr, "-1") != 0;

  // The plates: planks lying along the element's x axis.
  struct Plate {
    std::size_t plank;
    API_Box box;
    bool bottom = false, top = false;
  };
  std::vector<Plate> plates;
  const double xl = std::hypot(source.elemX.x, source.elemX.y);
  for (std::size_t k = 0; k < source.planks.size(); ++k) {
    const SFrameDimPlank& p = source.planks[k];
    if (p.kind != 1 || p.outline.empty() || xl <= 0) continue;
    if (include != nullptr && !MatchesList(include, p.layerType)) continue;
    if (StartsWith(p.group, "balk")) continue;
    const double c = (p.axis.x * source.elemX.x + p.axis.y * source.elemX.y) / xl;
    if (std::fabs(c) < 1 - kSquare * kSquare / 2) continue;  // within 1 degree of the x axis
    plates.push_back(Plate{k, OutlineBox(p)});
  }
  // Ranks: the lowest plates are bottom plates, the highest top plates, besides
  // those their groups name.
  double lowestY = std::numeric_limits<double>::infinity(), highestY = -lowestY;
  for (const Plate& plate : plates) {
    lowestY = std::min(lowestY, plate.box.yMin);
    highestY = std::max(highestY, plate.box.yMax);
  }
  for (Plate& plate : plates) {
    const bool lowest = !(lowestY < plate.box.yMin - kOpeningTolerance);
    const bool highest = !(highestY > plate.box.yMax + kOpeningTolerance);
    const std::string& group = source.planks[plate.plank].group;
    plate.bottom = lowest || StartsWith(group, "bottom_force") || (botAtTop && StartsWith(group, "2ndbottom"));
    plate.top = topAnchor != nullptr &&
                (highest || StartsWith(group, "top_force") ||
                 (std::strcmp(topAnchor, "top") != 0 && StartsWith(group, "2ndtop")));
  }

  SFrameSpecialLine window, door;
  bool windowSet = false, doorSet = false;
  const auto common = [&](SFrameSpecialLine& line, bool& set, const char* name) {
    if (set) return;
    set = true;
    const XMLItem node = spec.GetChildByName(name);
    const char* side = node.IsEmpty() ? nullptr : node.GetAttr("side");
    const double margin = node.IsEmpty() ? 0.0 : Number(node, "margin", 0);
    const bool left = side != nullptr && std::strcmp(side, "left") == 0;
    line.line.SetLine({left ? box.xMin - margin : box.xMax + margin, box.yMin}, source.elemY);
    line.settings = node.IsEmpty() ? XMLItem() : node.GetChildByName("dimlinesettings");
    line.moveLine = true;
  };
  // The plates by their boxes, so that each opening looks only at those along its
  // own stretch (a long wall has a nogging in every stud bay).
  CFrameLabelIndex index;
  for (const Plate& plate : plates)
    index.Add({{{plate.box.xMin, plate.box.yMin}, {plate.box.xMax, plate.box.yMax}}, 0});
  std::vector<bool> measured(source.planks.size(), false);
  std::vector<int> near;
  for (std::size_t i = 0; i < source.openings.size(); ++i) {
    const API_Coord lo = source.openings[i][0], hi = source.openings[i][1];
    const bool isDoor = i < source.openingKinds.size() && source.openingKinds[i] == 1;
    SFrameSpecialLine own;
    SFrameSpecialLine* target = &own;
    if (!isDoor && (grouping & 1) != 0) {
      common(window, windowSet, "dimline_win");
      target = &window;
    } else if (isDoor && (grouping & 2) != 0) {
      common(door, doorSet, "dimline_door");
      target = &door;
    } else {
      const double q = std::min(kVertOffset, 0.9 * (hi.x - lo.x));
      own.line.SetLine({lo.x + q, box.yMin}, source.elemY);
      own.settings = spec.GetChildByName("dimlinesettings_vert");
      own.moveLine = true;
    }
    const double middle = (lo.x + hi.x) / 2;
    // Only the plates along the opening's stretch can span its middle or meet it;
    // they are taken in their order.
    const API_Box stretch{std::min({lo.x, hi.x, middle}), lowestY, std::max({lo.x, hi.x, middle}), highestY};
    near.clear();
    if (std::isfinite(stretch.xMin) && std::isfinite(stretch.xMax) && !plates.empty()) index.Query(stretch, near);
    const Plate* bottom = nullptr;
    const Plate* top = nullptr;
    for (int n : near) {
      const Plate& plate = plates[std::size_t(n)];
      const bool spans = plate.box.xMin <= middle && plate.box.xMax >= middle;
      if (plate.bottom && spans &&
          (bottom == nullptr || (botAtTop ? plate.box.yMax > bottom->box.yMax : plate.box.yMin < bottom->box.yMin)))
        bottom = &plate;
      if (plate.top && spans && (top == nullptr || plate.box.yMax > top->box.yMax)) top = &plate;
    }
    const auto add = [&](const Plate& plate, double y, bool anchor) {
      if (measured[plate.plank] && !anchor) return;
      measured[plate.plank] = true;
      target->line.AddPoint(&source.planks[plate.plank].copy, plate.box.xMin, y, false, nullptr,
                            &source.planks[plate.plank].outline);
    };
    if (bottom != nullptr) add(*bottom, botAtTop ? bottom->box.yMax : bottom->box.yMin, true);
    for (int n : near) {
      const Plate& plate = plates[std::size_t(n)];
      if (plate.bottom || plate.top) continue;
      const double from = std::max(plate.box.xMin, lo.x), to = std::min(plate.box.xMax, hi.x);
      if (to - from <= kOpeningTolerance) continue;
      const double x = (from + to) / 2;
      const auto inside = [&](double y) { return x > lo.x && x < hi.x && y > lo.y && y < hi.y; };
      if (inside(plate.box.yMax + kBeyondEdge)) add(plate, sillLower ? plate.box.yMin : plate.box.yMax, false);
      if (inside(plate.box.yMin - kBeyondEdge)) add(plate, headUpper ? plate.box.yMax : plate.box.yMin, false);
    }
    if (top != nullptr)
      add(*top, std::strcmp(topAnchor, "top") == 0 ? top->box.yMax : top->box.yMin, true);
    if (target == &own && own.line.Count() > 0) lines.push_back(std::move(own));
  }
  if (door.line.Count() > 0) lines.push_back(std::move(door));
  if (window.line.Count() > 0) lines.push_back(std::move(window));
  return lines;
}

SFrameDimSource ViewDimSource(CFrameProjGroup& group, CFrameElem& layer, const CFrameCmdContext& ctx,
                              bool viewOutlines) {
  (void)ctx;
  SFrameDimSource source;
  const double viewLength = std::sqrt(group.axisN.Dot(group.axisN));
  source.planView = viewLength > 0 && std::fabs(group.axisN.z / viewLength) > kPlanView;
  const ViewMap map = MapOf(group);
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  source.elemX = map.Direction(Vec(geo.xAxis));
  source.elemY = map.Direction(Vec(geo.yAxis));
  source.elemZ = map.Direction(Vec(geo.normal));
  source.zoom = map.zoom;
  source.offset = API_Coord{map.dx, map.dy};

  // The element's layers (the drawn one alone without an element).
  std::vector<CFrameElem*> layers;
  if (layer.owner != nullptr)
    for (auto& each : layer.owner->layers) layers.push_back(each.get());
  if (layers.empty()) layers.push_back(&layer);
  for (CFrameElem* each : layers) {
    if (each == nullptr) continue;
    const CFrameElemGeo& g = each->GetElemCoordGeo();
    const KlgeoBox b = g.Bounds();
    double thickness = 0;
    if (!each->Params().GetNum("iThickness", thickness) || !std::isfinite(thickness)) thickness = 0;
    const Vec3D far = g.origin + g.xAxis * b.xMax + g.yAxis * b.yMax + g.normal * thickness;
    source.layers.push_back(SFrameDimLayer{LayerTypeOf(*each), map.Point(Vec(g.origin)), map.Point(Vec(far)), each == &layer});
  }

  // The drawn layer's openings.
  std::vector<SFrameElemOpening> records;
  std::vector<SFrameElemOpening*> sorted;
  CollectLayerOpenings(records, sorted, layer, layer.Data().sources);
  for (const SFrameElemOpening* opening : sorted) {
    source.openingKinds.push_back(opening->kind);
    KlgeoBox b{};
    opening->outline.GetVertexBounds(b);
    const API_Coord a = map.Point(Vec(geo.ToModel(b.xMin, b.yMin))), c = map.Point(Vec(geo.ToModel(b.xMax, b.yMax)));
    source.openings.push_back({API_Coord{std::min(a.x, c.x), std::min(a.y, c.y)},
                               API_Coord{std::max(a.x, c.x), std::max(a.y, c.y)}});
    std::vector<Seg2D> edges;
    opening->outline.GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
    std::vector<API_Coord> corners;
    for (const Seg2D& e : edges) corners.push_back(map.Point(Vec(geo.ToModel(e.x1, e.y1))));
    source.openingCorners.push_back(std::move(corners));
  }

  // The drawn layer's outline in its plane.
  for (const CklgeoPoly& poly : geo.outline) source.layerOutline.push_back(poly);
  const auto inPlane = [&](const FrameVec& p) {
    const Vec3D d{p.x - geo.origin.x, p.y - geo.origin.y, p.z - geo.origin.z};
    return API_Coord{d.Dot(geo.xAxis), d.Dot(geo.yAxis)};
  };

  // The drawn layer's outer contour.
  if (!geo.outline.empty()) {
    std::vector<Seg2D> edges;
    geo.outline[0].GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
    for (const Seg2D& e : edges)
      source.outline.push_back({map.Point(Vec(geo.ToModel(e.x1, e.y1))), map.Point(Vec(geo.ToModel(e.x2, e.y2)))});
  }

  // The planks whose copies the view shows, in the view's order.
  CPlanePoly viewPlane;
  viewPlane.SetFrame(PlaneEq{group.axisN.x, group.axisN.y, group.axisN.z, 0}, group.axisX, group.axisY, Vec3D(0, 0, 0));
  for (const CFrameProjPlank& record : group.planks) {
    SFrameDimPlank plank;
    auto* base = dynamic_cast<CFrameElemBase*>(record.handler);
    if (record.handler == nullptr || base == nullptr || base->DeleteState() != kDeleteNone) {
      source.planks.push_back(plank);
      continue;
    }
    plank.kind = Int32(base->kindMask);
    if (record.copy != nullptr) {
      plank.copy = record.copy->Elem().header;
      double noCopy = 0;
      if (record.copy->HasParams() && record.copy->GetParams().GetNum("iFlagsNoCopy", noCopy))
        plank.copyShown = (Int32(noCopy) & 1) != 0;
    }
    double include = 1;
    if (record.handler->GetProp(kPropInDimensions, include)) plank.inDimensions = include != 0;
    if (base->HasParams()) plank.group = ParamText(base->GetParams(), "iElemGroup");
    if (record.layer != nullptr) {
      plank.layerType = LayerTypeOf(*record.layer);
      plank.layerGuid = record.layer->GetGuid();
      plank.layerId = record.layer->GetIdText();
    }
    FrameVec corners[8];
    if (record.copy != nullptr && GetPlankBodyCorners(record.handler, corners)) {
      std::vector<API_Coord> drawn;
      for (const FrameVec& c : corners) drawn.push_back(map.Point(c));
      plank.outline = Hull(drawn);
      // Corners 0..3 are the top face's, 4..7 the bottom face's, each (begin right,
      // end right, end left, begin left): the corner lines run 0-1, 3-2, 4-5, 7-6.
      plank.hasBody = true;
      const int lines[4][2] = {{0, 1}, {3, 2}, {4, 5}, {7, 6}};
      FrameVec begin(0, 0, 0), end(0, 0, 0);
      for (int k = 0; k < 4; ++k) {
        plank.cornerLines[std::size_t(k)] = {drawn[std::size_t(lines[k][0])], drawn[std::size_t(lines[k][1])]};
        begin = begin + corners[lines[k][0]] * 0.25;
        end = end + corners[lines[k][1]] * 0.25;
      }
      plank.axisEnds = {map.Point(begin), map.Point(end)};
      plank.planeAxis = {inPlane(begin), inPlane(end)};
      plank.zMin = plank.zMax = corners[0].z;
      for (const FrameVec& c : corners) {
        plank.zMin = std::min(plank.zMin, c.z);
        plank.zMax = std::max(plank.zMax, c.z);
      }
      if (source.planView && record.copy->HasParams()) plank.cut = record.copy->GetCutPlaneZ(plank.cutZ, true);
      // Its outline seen in the view with its end cuts.
      if (viewOutlines) {
        CklgeoPoly seen;
        const CFramePlankBody body(record.handler);
        if (body.GetFaceOutline(viewPlane, seen, true)) {
          std::vector<API_Coord> points;
          for (const CklgeoVertex& v : seen.vertices) {
            if (v.status & (PGEdgeSentinel | PGEdgeHoleBegin)) break;
            points.push_back(API_Coord{v.x * map.zoom + map.dx, v.y * map.zoom + map.dy});
            if (v.status & PGEdgeContourEnd) break;
          }
          plank.viewOutline = Hull(points);
        }
        if (plank.viewOutline.size() < 3) plank.viewOutline = plank.outline;
      }
      CFramePlankFrame frame;
      record.handler->GetBottomLine3D(frame);
      const API_Coord axis = map.Direction(frame.X);
      const double len = std::hypot(axis.x, axis.y);
      if (len > 1e-9) plank.axis = API_Coord{axis.x / len, axis.y / len};
    }
    source.planks.push_back(std::move(plank));
  }
  return source;
}

static SFrameDimView ViewOfGroup(CFrameProjGroup& group, CFrameElem& layer, const CFrameCmdContext& ctx,
                          const CFrameProjSettings& settings) {
  SFrameDimView view;
  const ViewMap map = MapOf(group);
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  view.elemX = map.Direction(Vec(geo.xAxis));
  view.elemY = map.Direction(Vec(geo.yAxis));
  view.elemZ = map.Direction(Vec(geo.normal));
  view.rotation = 0;  // the view's axes are turned already
  view.projBox = API_Box{group.posX, group.posY, group.posX + (group.box.xMax - group.box.xMin),
                         group.posY + (group.box.yMax - group.box.yMin)};
  view.story = settings.story;
  view.layer = settings.layer > 0 ? settings.layer : 1;
  view.elementData = ElemTypes().Root();
  view.defaults = view.elementData.GetChildByPath(kDefaultsPath);
  view.projBase = Blocks().GetSetting(kProjBasePath, false, nullptr, nullptr);
  view.plankCount = Int32(group.planks.size());
  view.makeScript = [&](const XMLItem& scriptNode) -> std::unique_ptr<CLuaHandler> {
    auto host = std::make_unique<CFrameProjGroupScript>(ctx, group, ProjScriptLibraries(group, scriptNode));
    try {
      host->RunFromXml(scriptNode);
    } catch (const std::exception& e) {
      ctx.LogException(e, "Dimension line script");
      return nullptr;
    }
    return host;
  };
  return view;
}

namespace {

// Makes the view's lines one after another, numbering them: line n of view v is
// related with index v x 25 + n while n is below 25.
class CViewDimMaker {
 public:
  CViewDimMaker(CFrameProjGroup& group, CFrameElem& layer, CFrameProjEnv& env, const CFrameProjSettings& settings,
                const SFrameDimView& view)
      : group_(group), layer_(layer), env_(env), settings_(settings), view_(view) {}

  // The next number; false (logged) past the view's 25.
  bool Next(int& n) {
    n = counter_++;
    if (n < kLinesPerView) return true;
    env_.ctx.LogF(nullptr, "View %d: dimension line %d is past the view's %d lines and is not made\n", group_.number,
                  n + 1, kLinesPerView);
    return false;
  }

  // A record for a line of a "dimspec": the defaults, projbase, the view's defaults
  // and the node's settings.
  HostElementRecord Record(const XMLItem& settings) const {
    HostElementRecord record{};
    record.header.typeID = HostElemType::Dimension;
    if (const GSErrCode err = HostElementGetDefaults(&record, nullptr); err != NoError)
      kl::ThrowAcadException(err, "CFrameDimElem::Init");
    record.header.typeID = HostElemType::Dimension;
    record.header.layer = view_.layer;
    record.header.floorInd = view_.story;
    ApplyElemSettings(record, view_.projBase);
    ApplyElemSettings(record, view_.defaults);
    ApplyElemSettings(record, settings);
    return record;
  }

  // Makes (or reuses) line n's host dimension; false when the host refused it.
  bool Make(int n, HostElementRecord& record, CFrameDimPoints& line, const XMLItem& definition, bool moveLine) {
    const int index = group_.number * kLinesPerView + n;
    // A new drawing (its copies made anew) makes its dimensions anew too.
    const bool reuse = !settings_.makeAnew;
    SFrameHostDimArgs args;
    // The view's copies are drawn at its "zoom": a length measured on them is the
    // model's times the zoom, and off scale the host dimension shows the model's.
    args.zoom = group_.zoom;
    if (const CFrameProjItem* stored = reuse ? StoredItem(env_.items, kRelFrameDimLine, index) : nullptr)
      args.previous = stored->relation.guid;
    args.armLines = true;
    args.moveLine = moveLine;
    args.definition = definition;
    args.defaults = view_.defaults;
    args.projBase = view_.projBase;
    const SFrameHostDimResult made = CreateHostDimension(record, line, args);
    if (!made.created && !made.reused) {
      // A dimension the host refuses for what it is stays out and the others are
      // made; any other failure (memory, the host's state) fails the drawing whole.
      if (!RefusedForItsData(made.error))
        kl::ThrowAcadException(made.error, "View %d: dimension line %d cannot be made", group_.number, n + 1);
      env_.ctx.LogF(nullptr, "View %d: dimension line %d was refused by the host (error %d)\n", group_.number, n + 1,
                    int(made.error));
      return false;
    }
    if (made.error != NoError)
      env_.ctx.LogF(nullptr, "View %d: dimension line %d could not be moved onto its line (error %d)\n",
                    group_.number, n + 1, int(made.error));
    if (made.created) RelateToLayer(made.guid);
    KeepItem(env_.items, kRelFrameDimLine, index, made.guid);
    for (const API_Guid& arm : made.arms) KeepItem(env_.items, kRelFrameArmLine, 0, arm);
    changed_ = changed_ || made.created;
    return true;
  }

  // The line's title (its "text" node): placed by its anchor beside the points,
  // reading along the line, its index the evaluated "textid".
  void Title(const XMLItem& node, const CFrameDimPoints& line, const HostElementRecord& record) {
    if (node.IsEmpty() || line.Count() == 0) return;
    const char* anchorText = node.GetAttr("anchor");
    int anchor = anchorText != nullptr ? int(Number(node, "anchor", 6)) - 1 : 5;
    if (anchor < 0 || anchor > 8) anchor = 5;
    kl::CEval eval;
    eval.hook = &group_;
    const char* textId = node.GetAttrStrX("textid");
    double id = 0;
    if (!eval.Eval(textId, id) || !std::isfinite(id) || id < 0 || id > 0xFFFF)
      XMLException::Throw(node, "Bad number in attribute %s: %s", "textid", textId);
    const int titleIndex = int(id);
    CFrameTextElem title;
    const API_Coord at = DimTitlePoint(line, anchor, Number(node, "marg", 0));
    title.Init(kRelFrameDimTitle, titleIndex, record.header.layer, record.header.floorInd, node, at.x, at.y, 0, 0,
               anchor, true, true);
    title.content = GetXmlAttrLangOrEmpty(node, "content");
    if (title.content.empty()) title.content = node.GetAttrStrX("content");
    title.record.text.angle = std::atan2(line.Direction().y, line.Direction().x);
    if (title.record.header.layer == settings_.layer) title.record.header.layer = record.header.layer;
    std::vector<CFrameProjItem>* previous = settings_.makeAnew ? nullptr : &env_.items;
    const bool made = title.CreateElem(previous, false);
    if (made) RelateToLayer(title.record.header.guid);
    changed_ = made || changed_;
    if (!IsNullGuid(title.record.header.guid))
      KeepItem(env_.items, kRelFrameDimTitle, titleIndex, title.record.header.guid);
  }

  bool Changed() const { return changed_; }

 private:
  // Relates a made element back to the drawn layer (2002), so that a later build
  // that no longer makes it deletes it.
  void RelateToLayer(const API_Guid& guid) {
    CFrameElemRelations relations;
    relations.OpenGuid(guid, false);
    relations.relations.Add(kRelInDrawing, layer_.GetGuid(), UInt8(group_.number));
    if (const GSErrCode err = relations.Save(true); err != NoError)
      kl::ThrowAcadExceptionGuid(err, guid, "The drawing's dimension cannot be related to its element");
  }

  CFrameProjGroup& group_;
  CFrameElem& layer_;
  CFrameProjEnv& env_;
  const CFrameProjSettings& settings_;
  const SFrameDimView& view_;
  int counter_ = 0;
  bool changed_ = false;
};

}  // namespace

bool CreateViewDimLines(CFrameProjGroup& group, CFrameElem& layer, CFrameProjEnv& env,
                        const CFrameProjSettings& settings) {
  const CFrameCmdContext& ctx = env.ctx;
  const XMLItem dimlines = group.node.IsEmpty() ? XMLItem() : group.node.GetChildByName("dimlines");
  // The definitions the room was measured with (their script host) live no longer
  // than this build of the view's lines.
  std::shared_ptr<CFrameDimLineDefs> read = std::move(group.dimDefs);
  if (settings.KeepsDimLines()) {
    for (CFrameProjItem& item : env.items)
      if (item.relation.type == kRelFrameDimLine || item.relation.type == kRelFrameDimTitle) item.keep = true;
    return false;
  }
  if (dimlines.IsEmpty()) return false;

  const SFrameDimView view = ViewOfGroup(group, layer, ctx, settings);
  // The definitions the room was measured with, moved to where the group stands now;
  // read here only when the room was not measured.
  API_Box box = view.projBox;
  if (read != nullptr) {
    const double dx = group.posX - group.dimDefsX, dy = group.posY - group.dimDefsY;
    for (SFrameDimLineDef& def : read->Lines()) def.line.Move(dx, dy);
    box = API_Box{group.dimDefsBox.xMin + dx, group.dimDefsBox.yMin + dy, group.dimDefsBox.xMax + dx,
                  group.dimDefsBox.yMax + dy};
  } else {
    read = std::make_shared<CFrameDimLineDefs>(ctx, view);
    read->Read(dimlines, box);
  }
  CFrameDimLineDefs& defs = *read;

  // The planks' outlines with their end cuts only for the set's top plank lines.
  const XMLItem& set = defs.CurrentSet();
  bool tilted = false;
  for (Int32 i = 0; i < set.GetChildCount() && !tilted; ++i) {
    const XMLItem spec = set.GetChild(i);
    const char* name = spec.GetName();
    const char* type = name != nullptr && std::strcmp(name, "dimspec") == 0 ? spec.GetAttr("type") : nullptr;
    tilted = type != nullptr && std::strcmp(type, "toptilted") == 0;
  }
  const SFrameDimSource source = ViewDimSource(group, layer, ctx, tilted);
  CViewDimMaker maker(group, layer, env, settings, view);
  for (SFrameDimLineDef& def : defs.Lines()) {
    int n = 0;
    if (!maker.Next(n)) continue;
    CFrameProjGroupScriptRes found;
    const CFrameProjGroupScriptRes* script = def.script.get();
    if (script == nullptr && defs.Script() != nullptr && !IsOne(def.node, "onlyelem"))
      if (const char* fn = def.node.GetAttr("scriptfind")) {
        DoDimFindScript(ctx, *defs.Script(), fn, found);
        script = &found;
      }
    const API_Coord start = def.line.Start();
    CollectDimPoints(source, def.node, script, def.line);
    const int wanted = std::max(int(Number(def.node, "minpoints", 0)), kFewestPoints);
    if (int(def.line.Count()) < wanted) continue;
    def.line.PlaceLineAt(start.x, start.y);
    if (maker.Make(n, def.record, def.line, def.node, false)) maker.Title(def.title, def.line, def.record);
  }

  // The special dimensions of the set: the top planks, the layer's diagonal, the
  // openings' heights.
  const double normal = std::hypot(source.elemZ.x, source.elemZ.y);
  for (Int32 i = 0; i < set.GetChildCount(); ++i) {
    const XMLItem spec = set.GetChild(i);
    const char* name = spec.GetName();
    if (name == nullptr || std::strcmp(name, "dimspec") != 0) continue;
    const char* type = spec.GetAttrStrX("type");
    std::vector<SFrameSpecialLine> lines;
    if (std::strcmp(type, "toptilted") == 0) {
      lines = TopTiltedDimLines(source, spec);
    } else if (std::strcmp(type, "cross") == 0 && normal < kSquare) {
      SFrameSpecialLine line;
      if (CrossDimLine(source, spec, line)) lines.push_back(std::move(line));
    } else if (std::strcmp(type, "opening") == 0) {
      if (IsOne(spec, "vertdim")) lines = OpeningVertDimLines(source, spec, box);
      if (IsOne(spec, "crossdim"))
        for (SFrameSpecialLine& line : OpeningCrossDimLines(source, spec)) lines.push_back(std::move(line));
    }
    for (SFrameSpecialLine& line : lines) {
      if (line.line.Count() < std::size_t(kFewestPoints)) continue;
      int n = 0;
      if (!maker.Next(n)) continue;
      HostElementRecord record = maker.Record(line.settings);
      line.line.PlaceLineAt(line.line.Start().x, line.line.Start().y);
      maker.Make(n, record, line.line, spec, line.moveLine);
    }
  }
  return maker.Changed();
}

void MeasureViewDimRoom(CFrameProjGroup& group, CFrameElem& layer, const CFrameCmdContext& ctx,
                        const CFrameProjSettings& settings) {
  group.dimLeft = group.dimRight = group.dimTop = group.dimBottom = 0;
  const XMLItem dimlines = group.node.IsEmpty() ? XMLItem() : group.node.GetChildByName("dimlines");
  // Kept lines keep their room too.
  if (dimlines.IsEmpty()) return;
  const SFrameDimView view = ViewOfGroup(group, layer, ctx, settings);
  auto read = std::make_shared<CFrameDimLineDefs>(ctx, view);
  CFrameDimLineDefs& defs = *read;
  API_Box box = view.projBox;
  defs.Read(dimlines, box);
  // Kept for the lines themselves: the set and its script are read once per build.
  group.dimDefs = read;
  group.dimDefsX = group.posX;
  group.dimDefsY = group.posY;
  group.dimDefsBox = box;
  double scale = 0;
  if (const GSErrCode err = HostDatabase_GetDrawingScale(&scale); err != NoError)
    kl::ThrowAcadException(err, "The view's dimension lines: the drawing scale");
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  const API_Box& p = view.projBox;
  for (const SFrameDimLineDef& def : defs.Lines()) {
    const double letter = def.record.dimension.textSize * scale / 1000.0;
    // The values stand on the line's left; a title beyond it by its "marg".
    double beyond = kValueRoom * letter;
    if (!def.title.IsEmpty()) beyond = std::max(beyond, Number(def.title, "marg", 0) + letter);
    const API_Coord s0 = def.line.Start(), d = def.line.Direction();
    if (std::fabs(d.x) >= std::fabs(d.y)) {
      if (s0.y < p.yMin) group.dimBottom = std::max(group.dimBottom, p.yMin - s0.y + beyond);
      if (s0.y > p.yMax) group.dimTop = std::max(group.dimTop, s0.y - p.yMax + beyond);
    } else {
      if (s0.x > p.xMax) group.dimRight = std::max(group.dimRight, s0.x - p.xMax + beyond);
      if (s0.x < p.xMin) group.dimLeft = std::max(group.dimLeft, p.xMin - s0.x + beyond);
    }
  }
  // The openings' common lines stand beyond the lines.
  const XMLItem& set = defs.CurrentSet();
  for (Int32 i = 0; i < set.GetChildCount(); ++i) {
    const XMLItem spec = set.GetChild(i);
    const char* name = spec.GetName();
    if (name == nullptr || std::strcmp(name, "dimspec") != 0 || !IsOne(spec, "vertdim")) continue;
    const int grouping = int(Number(spec, "grouping", 0));
    for (const auto& [bit, child] : {std::pair<int, const char*>{1, "dimline_win"}, {2, "dimline_door"}}) {
      const XMLItem node = spec.GetChildByName(child);
      if ((grouping & bit) == 0 || node.IsEmpty()) continue;
      const char* side = node.GetAttr("side");
      const double margin = Number(node, "margin", 0);
      const double letter =
          (defs.Lines().empty() ? kDefaultTextSize : defs.Lines().back().record.dimension.textSize) * scale / 1000.0;
      if (side != nullptr && std::strcmp(side, "left") == 0)
        group.dimLeft = std::max(group.dimLeft, p.xMin - box.xMin + margin + kValueRoom * letter);
      else
        group.dimRight = std::max(group.dimRight, box.xMax - p.xMax + margin + kValueRoom * letter);
    }
  }
}
