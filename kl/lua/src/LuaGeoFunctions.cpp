// ac_geo: plane geometry and 3D transforms for scripts, computed with the
// program's own line, transform, polygon and interval code so that scripts get
// exactly the add-on's results. Numbers are read without a type check (a
// non-number reads as 0), as scripts have always relied on.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "AcadLuaFunctions.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Tran3D.hpp"
#include "KlLua/LuaHandler.hpp"
#include "KlLua/PolyTables.hpp"
#include "SpText/IntervalSet.hpp"

namespace kl {
namespace {

constexpr std::size_t kSelectorSize = 256;
// Pieces of a line inside polygons shorter than this are dropped.
constexpr double kMinPieceLength = 1e-4;
// Pieces along the line closer than this merge.
constexpr double kPieceTolerance = 1e-5;
// Scripts see a transform as a flat array of 12 numbers, row by row, three rows of four.
constexpr int kTranNumbers = 12;

double Num(lua_State* L, int index) { return lua_tonumber(L, index); }

// Takes four consecutive arguments from first on: x1, y1, x2, y2.
CLine2D LineAt(lua_State* L, int first) {
  CLine2D line;
  line.SetXY(Num(L, first), Num(L, first + 1), Num(L, first + 2), Num(L, first + 3));
  return line;
}

// x, y, z of the table at index; a boolean reads as 0 or 1.
Vec3D VectorAt(lua_State* L, int index) {
  double v[3] = {0, 0, 0};
  const char* fields[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    // index must be an absolute stack position, since each field is pushed on top before it is
    // read.
    lua_getfield(L, index, fields[i]);
    if (lua_isnumber(L, -1))
      v[i] = lua_tonumber(L, -1);
    else if (lua_isboolean(L, -1))
      v[i] = lua_toboolean(L, -1) ? 1.0 : 0.0;
    else
      RaiseLuaError(L, "ac_environment/calctranworld3: bad param");
    lua_pop(L, 1);
  }
  return Vec3D{v[0], v[1], v[2]};
}

void PushTran(lua_State* L, const CTran3D& t) {
  lua_createtable(L, kTranNumbers, 0);
  for (int i = 0; i < kTranNumbers; ++i) {
    // Row i / 4, column i % 4: i = 7 is m[1][3], which the script finds at index 8.
    lua_pushnumber(L, t.m[i / 4][i % 4]);
    lua_rawseti(L, -2, i + 1);
  }
}

// The inverse of PushTran, with the same layout. An entry that is missing or no number reads as 0.
// The key is pushed before the lookup, so a negative index would point at the wrong slot.
CTran3D TranAt(lua_State* L, int index) {
  CTran3D t;
  for (int i = 0; i < kTranNumbers; ++i) {
    lua_pushinteger(L, i + 1);
    lua_gettable(L, index);  // a non-table raises Lua's own indexing error
    t.m[i / 4][i % 4] = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  return t;
}

int LineX(lua_State* L, int n) {
  if (n < 9) RaiseLuaError(L, "ac_geo/linex: missing param");
  const CLine2D a = LineAt(L, 2), b = LineAt(L, 6);
  double x = 0, y = 0;
  // Without an intersection the script gets no results at all, unlike linepolyx, which returns an
  // explicit nil.
  if (!a.IntersectLines(b, x, y)) return 0;
  lua_pushnumber(L, x);
  lua_pushnumber(L, y);
  return 2;
}

int LineDist(lua_State* L, int n) {
  if (n < 7) RaiseLuaError(L, "ac_geo/linedist: missing param");
  const CLine2D line = LineAt(L, 2);
  double position = 0;
  const double distance = line.Project(Num(L, 6), Num(L, 7), false, &position);
  lua_pushnumber(L, distance);
  lua_pushnumber(L, position);
  lua_pushnumber(L, line.length);
  return 3;
}

int CalcTranWorld3(lua_State* L, int n) {
  if (n < 9) RaiseLuaError(L, "ac_environment/calctranworld3: missing param");
  Vec3D v[8];
  // The eight vectors are arguments 2 to 9, hence the minimum of nine with the selector.
  for (int i = 0; i < 8; ++i) v[i] = VectorAt(L, i + 2);
  CTran3D t;
  CTran3D::SetAxesTransform(&t, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], false);
  PushTran(L, t);
  return 1;
}

int MatMul(lua_State* L, int n) {
  if (n < 3) RaiseLuaError(L, "ac_environment/calctranworld3: missing param");
  const CTran3D a = TranAt(L, 2), b = TranAt(L, 3);
  CTran3D out;
  // The argument order is kept: the first matrix is the one combined with the second, and swapping
  // them generally gives another transform.
  a.Combine(b, &out);
  PushTran(L, out);
  return 1;
}

// Clips the line against each polygon, turns the pieces into position intervals along the line so
// that overlapping or touching ones from different polygons merge, then converts the intervals
// back to points.
int LinePolyX(lua_State* L, int n) {
  if (n < 6) RaiseLuaError(L, "ac_geo/linepolyx: missing param");
  const CLine2D line = LineAt(L, 2);
  CklgeoPolyList polygons;
  ParsePolyList(L, 6, polygons);
  std::vector<Seg2D> pieces;
  for (const CklgeoPoly& poly : polygons)
    poly.ClipLine(line.x1, line.y1, line.x2, line.y2, pieces, false, true, false, kMinPieceLength);
  CIntervalSet along(kPieceTolerance);
  for (const Seg2D& s : pieces) {
    double a = 0, b = 0;
    line.Project(s.x1, s.y1, false, &a);
    line.Project(s.x2, s.y2, false, &b);
    // A piece may run against the line's direction, so its ends are ordered first: positions 5 and
    // 2 are added as 2 to 5.
    along.Add(std::min(a, b), std::max(a, b));
  }
  if (along.GetCount() == 0) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, along.GetCount(), 0);
  for (int i = 0; i < along.GetCount(); ++i) {
    double x1, y1, x2, y2;
    // Project measured these positions on the same line, so PointAt must be asked of that line
    // too.
    line.PointAt(along[i].from, x1, y1);
    line.PointAt(along[i].to, x2, y2);
    lua_createtable(L, 4, 0);
    const double xy[4] = {x1, y1, x2, y2};
    for (int k = 0; k < 4; ++k) {
      lua_pushnumber(L, xy[k]);
      lua_rawseti(L, -2, k + 1);
    }
    // Each piece is its own {x1, y1, x2, y2} table, stored from index 1 in the interval set's
    // order.
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

}  // namespace

int LuaGeo(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 1) RaiseLuaError(L, "ac_geo: missing param");
  char selector[kSelectorSize] = "";
  // A selector that is neither string nor number gives null here, is treated as empty and ends in
  // the bad selector error.
  const char* given = lua_tostring(L, 1);
  // Copies at most 255 characters; the zeroed last byte keeps a longer selector terminated.
  std::strncpy(selector, given != nullptr ? given : "", sizeof selector - 1);
  for (char* p = selector; *p != '\0'; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  // Each handler returns the number of values it pushed, which Lua takes as the result count.
  if (std::strcmp(selector, "linex") == 0) return LineX(L, n);
  if (std::strcmp(selector, "linedist") == 0) return LineDist(L, n);
  if (std::strcmp(selector, "calctranworld3") == 0) return CalcTranWorld3(L, n);
  if (std::strcmp(selector, "matmul") == 0) return MatMul(L, n);
  if (std::strcmp(selector, "linepolyx") == 0) return LinePolyX(L, n);
  // RaiseLuaError leaves by an exception or a Lua error, so no return value is needed after it.
  RaiseLuaError(L, "lua_geo: bad selector");
}

}  // namespace kl
