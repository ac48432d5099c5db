// The edges an element host publishes: gnPlanks and gtblEdges of the current
// layer's first polygon, the registry sp_hasedgex numbers them by, and the sweep
// test of sp_hasedgex.
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "ElemLuaInternal.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankRefs.hpp"

namespace {

// The frame around the edges' box is this much larger on every side, so a swept
// area always has room beyond the farthest edge.
constexpr double kSweepFrameMargin = 1.0;
// A ray meets a frame side within its extent widened by this.
constexpr double kSweepSideTolerance = 0.0005;
// An edge counts as found when its part inside the swept area exceeds this, or half
// the tested edge's length when that is less.
constexpr double kSweepMinInside = 0.05;
// Below this area (or distance) the swept polygon (or a point on its boundary) is degenerate.
constexpr double kSweepEps = 1e-10;

void PushModelPoint(lua_State* L, const char* x, const char* y, const char* z, const FrameVec& p) {
  LuaSetFieldNumber(L, x, p.x, -3);
  LuaSetFieldNumber(L, y, p.y, -3);
  LuaSetFieldNumber(L, z, p.z, -3);
}

struct Pt {
  double x, y;
};

double Cross(const Pt& o, const Pt& a, const Pt& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Whether the segments ab and cd cross at a point inside both (touching counts).
bool SegmentsMeet(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
  const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  return ((d1 > kSweepEps && d2 < -kSweepEps) || (d1 < -kSweepEps && d2 > kSweepEps)) &&
         ((d3 > kSweepEps && d4 < -kSweepEps) || (d3 < -kSweepEps && d4 > kSweepEps));
}

double DistToSegment(const Pt& p, const Pt& a, const Pt& b) {
  const double vx = b.x - a.x, vy = b.y - a.y;
  const double len2 = vx * vx + vy * vy;
  double t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

// Strictly inside the quadrilateral (its boundary does not count).
bool InsideStrict(const Pt (&poly)[4], const Pt& p) {
  for (int i = 0; i < 4; ++i)
    if (DistToSegment(p, poly[i], poly[(i + 1) % 4]) < 1e-9) return false;
  bool in = false;
  for (int i = 0, j = 3; i < 4; j = i++) {
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  }
  return in;
}

// The length of the parts of ab strictly inside the quadrilateral.
double LengthInside(const Pt (&poly)[4], const Pt& a, const Pt& b) {
  double params[6] = {0, 1};
  int n = 2;
  const double vx = b.x - a.x, vy = b.y - a.y;
  for (int i = 0; i < 4; ++i) {
    const Pt& c = poly[i];
    const Pt& d = poly[(i + 1) % 4];
    const double wx = d.x - c.x, wy = d.y - c.y;
    const double den = vx * wy - vy * wx;
    if (std::fabs(den) < kSweepEps) continue;  // parallel: its ends are found by the others
    const double t = ((c.x - a.x) * wy - (c.y - a.y) * wx) / den;
    const double u = ((c.x - a.x) * vy - (c.y - a.y) * vx) / den;
    if (t > 0 && t < 1 && u >= -1e-12 && u <= 1 + 1e-12) params[n++] = t;
  }
  for (int i = 1; i < n; ++i)  // insertion sort of at most six values
    for (int j = i; j > 0 && params[j] < params[j - 1]; --j) std::swap(params[j], params[j - 1]);
  const double length = std::hypot(vx, vy);
  double inside = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const double m = (params[i] + params[i + 1]) / 2;
    if (params[i + 1] - params[i] > 0 && InsideStrict(poly, Pt{a.x + m * vx, a.y + m * vy}))
      inside += (params[i + 1] - params[i]) * length;
  }
  return inside;
}

// The first frame side (bottom, right, top, left) the ray from p along d meets ahead.
bool FarPoint(const Pt& p, double dx, double dy, double x0, double y0, double x1, double y1, Pt& out) {
  const double tol = kSweepSideTolerance;
  auto onX = [&](double y, Pt& hit) {  // a horizontal side at y
    if (dy == 0) return false;
    const double t = (y - p.y) / dy;
    const double x = p.x + t * dx;
    if (!(t > 0) || x < x0 - tol || x > x1 + tol) return false;
    hit = Pt{x, y};
    return true;
  };
  auto onY = [&](double x, Pt& hit) {  // a vertical side at x
    if (dx == 0) return false;
    const double t = (x - p.x) / dx;
    const double y = p.y + t * dy;
    if (!(t > 0) || y < y0 - tol || y > y1 + tol) return false;
    hit = Pt{x, y};
    return true;
  };
  return onX(y0, out) || onY(x1, out) || onX(y1, out) || onY(x0, out);
}

}  // namespace

namespace elemlua {

bool SweepHitsSegment(const std::vector<SweepSegment>& segments, std::size_t tested, double dx, double dy, double xMin,
                      double yMin, double xMax, double yMax) {
  if (tested >= segments.size()) return false;
  const double x0 = xMin - kSweepFrameMargin, y0 = yMin - kSweepFrameMargin;
  const double x1 = xMax + kSweepFrameMargin, y1 = yMax + kSweepFrameMargin;
  const SweepSegment& e = segments[tested];
  const Pt s{e.x1, e.y1}, t{e.x2, e.y2};
  Pt farS{}, farT{};
  if (!FarPoint(s, dx, dy, x0, y0, x1, y1, farS) || !FarPoint(t, dx, dy, x0, y0, x1, y1, farT)) return false;
  const Pt area[4] = {farS, farT, t, s};
  // No valid polygon: no area, or sides that cross each other.
  double twice = 0;
  for (int i = 0; i < 4; ++i) twice += area[i].x * area[(i + 1) % 4].y - area[(i + 1) % 4].x * area[i].y;
  if (std::fabs(twice) < kSweepEps) return false;
  if (SegmentsMeet(area[0], area[1], area[2], area[3]) || SegmentsMeet(area[1], area[2], area[3], area[0]))
    return false;
  const double limit = std::min(kSweepMinInside, std::hypot(t.x - s.x, t.y - s.y) / 2);
  for (const SweepSegment& other : segments)
    if (LengthInside(area, Pt{other.x1, other.y1}, Pt{other.x2, other.y2}) > limit) return true;
  return false;
}

int LuaHasEdgeX(lua_State* L) {
  auto* host = dynamic_cast<CFrameElemLua*>(CLuaHandler::FromL(L));
  if (host == nullptr) return 0;
  if (lua_gettop(L) < 3) RaiseLuaError(L, "sp_hasedgex params missing");
  for (int i = 1; i <= 3; ++i)
    if (lua_type(L, i) != LUA_TNUMBER) RaiseLuaError(L, "sp_hasedgex: parameter %d is no number", i);
  lua_pushboolean(L, host->HasEdgeX(L, lua_tonumber(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3)));
  return 1;
}

}  // namespace elemlua

// --- the host's edges ----------------------------------------------------------------------

void CFrameElemLua::ClearEdges() { *edges_ = EdgeState(); }

std::size_t CFrameElemLua::EdgeCount() const { return edges_->registry.size(); }

const SEdge* CFrameElemLua::EdgeAt(std::size_t n, int* hole) const {
  if (n < 1 || n > edges_->registry.size()) return nullptr;
  const EdgeState::Entry& entry = edges_->registry[n - 1];
  if (hole != nullptr) *hole = entry.hole;
  return &edges_->At(entry);
}

void CFrameElemLua::PublishPlanksAndEdges(lua_State* L) {
  ClearEdges();
  scriptPlanks_.clear();
  if (layer_ == nullptr) RaiseLuaError(L, "LuaGetPoly: no current layer");
  const CFrameElemGeo& geo = layer_->GetElemCoordGeo();
  if (geo.outline.empty()) RaiseLuaError(L, "LuaGetPoly: Index out of range");
  CFrameElemPlanks* planks = layer_->Planks();
  if (planks == nullptr) RaiseLuaError(L, "LuaGetPoly: Planks not opened");

  // The records' outlines and lines, from the bodies where not yet read.
  for (CFrameElemPlanks::CPlank& record : planks->Planks())
    if (!record.hasOutline) record.UpdateFromBody(geo);
  CollectEdges(planks, geo.outline[0], edges_->outer, edges_->holes, EdgeCollectMode::kLongestRun);
  PushEdges(L);
}

void CFrameElemLua::PublishPolygonEdges(const SEdgeList& outer, const SEdgeHoleLists& holes) {
  lua_State* L = State();
  if (L == nullptr || layer_ == nullptr || layer_->Planks() == nullptr)
    throw std::runtime_error("CFrameElemLua::PublishPolygonEdges: no current layer with open planks");
  ClearEdges();
  scriptPlanks_.clear();
  edges_->outer = outer;
  edges_->holes = holes;
  PushEdges(L);
}

void CFrameElemLua::PushEdges(lua_State* L) {
  CFrameElemPlanks* planks = layer_->Planks();
  EdgeState& edges = *edges_;
  std::unordered_map<const IFramePlankHandler*, int> numbers;  // lookups only, never walked
  for (const CFrameElemPlanks::CPlank& record : planks->Planks()) {
    if (record.IsExternal() || record.handler == nullptr) continue;
    scriptPlanks_.push_back(record.handler);
    numbers.emplace(record.handler, int(scriptPlanks_.size()));
  }
  lua_pushnumber(L, double(scriptPlanks_.size()));
  lua_setglobal(L, "gnPlanks");

  std::size_t total = edges.outer.size();
  for (const SEdgeList& list : edges.holes) total += list.size();
  edges.registry.reserve(total);
  lua_createtable(L, int(total), 0);
  auto push = [&](int hole, std::size_t index) {
    const EdgeState::Entry entry{hole, index};
    const SEdge& edge = edges.At(entry);
    edges.registry.push_back(entry);
    edges.xMin = std::min({edges.xMin, edge.x1, edge.x2});
    edges.yMin = std::min({edges.yMin, edge.y1, edge.y2});
    edges.xMax = std::max({edges.xMax, edge.x1, edge.x2});
    edges.yMax = std::max({edges.yMax, edge.y1, edge.y2});
    lua_createtable(L, 0, 16);
    LuaSetFieldNumber(L, "x1", edge.x1, -3);
    LuaSetFieldNumber(L, "y1", edge.y1, -3);
    LuaSetFieldNumber(L, "x2", edge.x2, -3);
    LuaSetFieldNumber(L, "y2", edge.y2, -3);
    LuaSetFieldNumber(L, "used", edge.used, -3);
    LuaSetFieldNumber(L, "index", double(edges.registry.size()), -3);
    LuaSetFieldNumber(L, "holeindex", hole, -3);
    if (edge.plank != nullptr && edge.plank->handler != nullptr) {
      IFramePlankHandler& plank = *edge.plank->handler;
      const CFramePlankBody body(&plank);
      PushModelPoint(L, "gx1", "gy1", "gz1", body.frame.S);
      PushModelPoint(L, "gx2", "gy2", "gz2", body.frame.E);
      const auto found = numbers.find(&plank);
      lua_createtable(L, 1, 0);
      lua_pushnumber(L, found != numbers.end() ? found->second : 0);
      lua_rawseti(L, -2, 1);
      lua_setfield(L, -2, "tblPlankNums");
      LuaSetFieldString(L, "ptr", MakePlankRef(plank).c_str(), -3);
    }
    lua_rawseti(L, -2, int(edges.registry.size()));
  };
  for (std::size_t i = 0; i < edges.outer.size(); ++i) push(0, i);
  for (std::size_t h = 0; h < edges.holes.size(); ++h)
    for (std::size_t i = 0; i < edges.holes[h].size(); ++i) push(int(h) + 1, i);
  lua_setglobal(L, "gtblEdges");
}

bool CFrameElemLua::HasEdgeX(lua_State* L, double edge, double dx, double dy) {
  // Numbers are checked before they are converted: NaN or infinite values convert to nothing sound.
  const std::size_t count = edges_->registry.size();
  if (!std::isfinite(edge) || edge < 1 || edge >= double(count) + 1) RaiseLuaError(L, "sp_hasedgex: bad edge index");
  if (!std::isfinite(dx) || !std::isfinite(dy)) RaiseLuaError(L, "sp_hasedgex: bad direction");
  std::vector<elemlua::SweepSegment> segments;
  segments.reserve(count);
  for (const EdgeState::Entry& entry : edges_->registry) {
    const SEdge& e = edges_->At(entry);
    segments.push_back({e.x1, e.y1, e.x2, e.y2});
  }
  return elemlua::SweepHitsSegment(segments, std::size_t(edge) - 1, dx, dy, edges_->xMin, edges_->yMin, edges_->xMax,
                                   edges_->yMax);
}
