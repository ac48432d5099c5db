// Polygons pushed to scripts: point tables, contour marks and corner overhangs.
#include <gtest/gtest.h>

#include <cmath>

#include "KlLua/PolyPush.hpp"
#include "KlLua/PolyTables.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Uses a bare CLuaHandler without the script functions: the polygons are pushed from C++ and the
// resulting tables are read directly from the Lua stack. LuaPushPoly leaves its table on top,
// where Field expects it.
struct PolyPush : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    ASSERT_TRUE(lua.CreateState());
  }
  CklgeoPoly Make(std::initializer_list<std::pair<double, double>> outer,
                  std::initializer_list<std::pair<double, double>> hole = {}) {
    // The outer contour has to be closed before the first hole point is added, or the hole's
    // points would join it. Finish comes last and must succeed before the polygon is used.
    CklgeoPoly p;
    for (auto [x, y] : outer) p.AddPoint(x, y);
    p.CloseContour();
    for (auto [x, y] : hole) p.AddPoint(x, y);
    if (hole.size() != 0) p.CloseContour();
    EXPECT_TRUE(p.Finish());
    return p;
  }
  // Field of point i (1-based) of the array on top of the stack.
  double Field(int i, const char* field) {
    lua_State* L = lua.State();
    lua_rawgeti(L, -1, i);
    lua_getfield(L, -1, field);
    // A missing field is turned into -1, so that an absent mark can be told from one that is 0.
    const double value = lua_isnil(L, -1) ? -1.0 : lua_tonumber(L, -1);
    // Removes the field and the point, so the array is on top again for the next call.
    lua_pop(L, 2);
    return value;
  }
  CLuaHandler lua;
};

TEST_F(PolyPush, SquareCornersOverhangNothing) {
  CklgeoPoly square = Make({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  ASSERT_TRUE(LuaPushPoly(lua, square, nullptr, 0.5, nullptr, nullptr));
  ASSERT_EQ(lua_objlen(lua.State(), -1), 4u) << "no sentinel";
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(Field(i, "overbegin"), 0.0) << i;
    EXPECT_EQ(Field(i, "overendin"), 0.0) << i;
  }
  EXPECT_EQ(Field(4, "isendcontour"), 1.0);
  EXPECT_EQ(Field(4, "isendpolygon"), 1.0);
  EXPECT_EQ(Field(1, "isendpolygon"), -1.0);
}

TEST_F(PolyPush, InnerCornerOverhangsByTheDistanceOrTheNearerSide) {
  // L shape; the inner corner is (1, 1); both edges through it run on inside for 1.
  CklgeoPoly ell = Make({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
  lua_State* L = lua.State();
  ASSERT_TRUE(LuaPushPoly(lua, ell, nullptr, 0.5, nullptr, nullptr));
  // The corner is searched by its coordinates, so the test does not rely on the vertices keeping
  // the order in which they were given.
  int inner = 0;
  for (int i = 1; i <= 6; ++i)
    if (Field(i, "x") == 1.0 && Field(i, "y") == 1.0) inner = i;
  ASSERT_GT(inner, 0);
  EXPECT_NEAR(Field(inner, "overbegin"), 0.5, 1e-9);
  EXPECT_NEAR(Field(inner, "overendin"), 0.5, 1e-9);
  lua_pop(L, 1);
  // The same polygon is pushed again, so the index found above still applies. The edges run on
  // from (1,1) to x = 0 and to y = 0, 1 each, and this caps the 5.0 asked for.
  ASSERT_TRUE(LuaPushPoly(lua, ell, nullptr, 5.0, nullptr, nullptr));
  EXPECT_NEAR(Field(inner, "overbegin"), 1.0, 1e-9) << "cut where the outline's opposite side is";
  EXPECT_NEAR(Field(inner, "overendin"), 1.0, 1e-9);
}

TEST_F(PolyPush, HolesRoundTripThroughTheTableForm) {
  CklgeoPoly holed = Make({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {2, 2}});
  lua_State* L = lua.State();
  lua_newtable(L);
  int calls = 0;
  // Called once per edge while that point's table is on top of the stack; -3 is its place once the
  // key and the value have been pushed. Four outer and three hole edges make seven calls.
  auto count = [](CLuaHandler& h, int, const CLine2D& edge, void* d) {
    ++*static_cast<int*>(d);
    LuaSetFieldNumber(h.State(), "len", edge.length, -3);
  };
  ASSERT_TRUE(LuaPushPoly(lua, holed, "poly", 0.0, count, &calls));
  EXPECT_EQ(calls, 7);
  lua_getfield(L, -1, "poly");
  EXPECT_EQ(Field(5, "isbeghole"), 1.0);
  EXPECT_EQ(Field(7, "isendcontour"), 1.0);
  // Edge 7 runs from (2,2) back to (1,1), a length of about 1.414. Points 5 to 7 are the hole,
  // after the four outer ones.
  EXPECT_NEAR(Field(7, "len"), std::hypot(Field(7, "x") - Field(5, "x"), Field(7, "y") - Field(5, "y")), 1e-9)
      << "the last hole edge closes to the hole's start";
  // The new table is moved below the polygon, so that lua_rawseti can take the polygon from the
  // top and store it as entry 1.
  lua_newtable(L);
  lua_insert(L, -2);
  lua_rawseti(L, -2, 1);  // {poly}
  CklgeoPolyList list;
  ParsePolyList(L, -1, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].vertices.size(), holed.vertices.size());
  // Finish was never called on this polygon, so the push must refuse it.
  CklgeoPoly unfinished;
  EXPECT_FALSE(LuaPushPoly(lua, unfinished, nullptr, 0.0, nullptr, nullptr));
}

}  // namespace
