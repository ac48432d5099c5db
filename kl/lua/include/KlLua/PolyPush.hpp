// Outlines handed to scripts: a polygon as an array of point tables {x, y,
// isbeghole, isendcontour, isendpolygon, overbegin, overendin}, one per vertex in
// vertex order, without the end sentinel; an arc edge appears as its start vertex.
//
// "overbegin" and "overendin" tell a script how far the polygon continues past a
// corner: the length inside the polygon (boundary not counted) of the segment that
// extends the vertex's own edge backwards, or the previous edge forwards, by the
// extension distance beyond the vertex. Both are 0 at every convex corner.
#pragma once
#include "KlLua/LuaHandler.hpp"

class CklgeoPoly;
struct CLine2D;

// Called with the vertex's point table on top of the stack; may add fields to it.
using PushPolyEdgeFn = void (*)(CLuaHandler& host, int vertex, const CLine2D& edge, void* data);

// Pushes the array (with name: stores it as field name of the table on top of the
// stack instead). False, pushing nothing, when the polygon is not finished.
bool LuaPushPoly(CLuaHandler& host, const CklgeoPoly& poly, const char* name, double distance,
                 PushPolyEdgeFn callback, void* data);
