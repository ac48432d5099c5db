// Outlines read from script tables: a list of polygons, each an array of point
// tables {x = , y = , isendcontour = } (the form scripts and the program
// exchange outlines in). Points are taken in sequence order 1..n, never in
// table traversal order, so a script's outline keeps its vertex order; keys
// outside the sequence are ignored.
#pragma once
#include "lua.hpp"

class CklgeoPolyList;

// Appends the polygons of the table at index; raises "ParsePolyList - need a
// table", "ParsePoly - need a table" or "ParsePoly - polygon table item missing
// field x" (or y). A polygon that cannot be finished (no points) is dropped.
void ParsePolyList(lua_State* L, int index, CklgeoPolyList& list);
