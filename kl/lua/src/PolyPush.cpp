// Polygons pushed to scripts as point tables (see KlLua/PolyPush.hpp).
#include "KlLua/PolyPush.hpp"

#include <cmath>
#include <cstddef>

#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"

namespace {

// Pushes a finished polygon as a Lua array with one table per vertex, holding its coordinates,
// contour flags and two overhang lengths. The vertex status bits mark where contours begin and
// end, and reading stops at the sentinel. Each edge can also be passed to a callback while its
// point table is being built.
constexpr UInt8 kBeginHole = 0x04;
constexpr UInt8 kEndContour = 0x08;
constexpr UInt8 kSentinel = 0x10;

// Inside length of the segment from v continuing the direction from -> v by distance.
double Overhang(const CklgeoPoly& poly, const CklgeoVertex& from, const CklgeoVertex& v, double distance) {
  const double dx = v.x - from.x, dy = v.y - from.y;
  const double len = std::hypot(dx, dy);
  // Too short a segment has no direction, and dividing by its length would fail.
  if (len < CLine2D::kLenEps || distance <= 0) return 0.0;
  double inside = 0.0;
  poly.SegmentHit(0.0, v.x, v.y, v.x + dx / len * distance, v.y + dy / len * distance, false, nullptr, &inside);
  return inside;
}

}  // namespace

// False means nothing was pushed. With a name, the result becomes a field of the table on the
// stack top; without one, it stays on the stack.
bool LuaPushPoly(CLuaHandler& host, const CklgeoPoly& poly, const char* name, double distance,
                 PushPolyEdgeFn callback, void* data) {
  if (!poly.IsFinished()) return false;
  lua_State* L = host.State();
  if (name != nullptr) lua_pushstring(L, name);
  lua_newtable(L);
  const std::vector<CklgeoVertex>& v = poly.vertices;
  std::size_t count = 0;
  while (count < v.size() && (v[count].status & kSentinel) == 0) ++count;
  std::size_t contourStart = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const UInt8 status = v[i].status;
    if ((status & kBeginHole) != 0) contourStart = i;
    const bool endsPolygon = i + 1 == count;
    const std::size_t next = (status & kEndContour) != 0 ? contourStart : i + 1;
    // For i = 0 this wraps around, but the first vertex starts a contour and is replaced below. In
    // a contour of vertices 4 to 7, vertex 4 gets 7 as its predecessor.
    std::size_t prev = i - 1;
    if (i == contourStart) {
      prev = i;
      while (prev + 1 < count && (v[prev].status & kEndContour) == 0) ++prev;
    }
    lua_pushnumber(L, double(i + 1));
    lua_newtable(L);
    LuaSetFieldNumber(L, "x", v[i].x, -3);
    LuaSetFieldNumber(L, "y", v[i].y, -3);
    if ((status & kBeginHole) != 0) LuaSetFieldNumber(L, "isbeghole", 1, -3);
    if ((status & kEndContour) != 0) LuaSetFieldNumber(L, "isendcontour", 1, -3);
    if (endsPolygon) LuaSetFieldNumber(L, "isendpolygon", 1, -3);
    // Extends the outgoing edge backwards past this vertex; the next line extends the incoming
    // edge forwards.
    LuaSetFieldNumber(L, "overbegin", next < count ? Overhang(poly, v[next], v[i], distance) : 0.0, -3);
    LuaSetFieldNumber(L, "overendin", Overhang(poly, v[prev], v[i], distance), -3);
    if (callback != nullptr && next < count) {
      CLine2D edge;
      edge.Set(v[i].x, v[i].y, v[next].x, v[next].y);
      // The point table is on the stack top, so the callback can add fields but must leave the
      // stack height unchanged.
      callback(host, int(i), edge, data);
    }
    lua_settable(L, -3);
  }
  if (name != nullptr) lua_settable(L, -3);
  return true;
}
