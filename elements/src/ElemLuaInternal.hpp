// What the element hosts' sources share: the edge state of a host and small
// helpers on the Lua state.
#pragma once
#include <vector>

#include "Elements/ElemLua.hpp"

// The edge lists of the current layer's first polygon and the registry over them.
// The registry names edges by place (list, index), so nothing points into the lists.
struct CFrameElemLua::EdgeState {
  struct Entry {
    int hole;           // 0: the outer list, n: hole list n
    std::size_t index;  // in that list
  };
  SEdgeList outer;
  SEdgeHoleLists holes;
  std::vector<Entry> registry;
  // The edges' box: empty until an edge widens it.
  double xMin = 1e100, yMin = 1e100, xMax = -1e100, yMax = -1e100;

  const SEdge& At(const Entry& e) const { return e.hole == 0 ? outer[e.index] : holes[std::size_t(e.hole) - 1][e.index]; }
};

namespace elemlua {

// Sets the global to the text, or to nil for null.
void SetGlobalString(lua_State* L, const char* name, const char* value);
// Whether the text is the GUID text of guid (a null GUID matches nothing).
bool SameGuidText(const char* text, const API_Guid& guid);
// sp_hasedgex.
int LuaHasEdgeX(lua_State* L);

struct SweepSegment {
  double x1, y1, x2, y2;
};
// The sweep test of sp_hasedgex over plain segments: whether any segment runs
// inside the area that segment `tested` sweeps moving in (dx, dy) to the frame (the
// box grown by 1 on every side) for more than min(0.05, half its length).
bool SweepHitsSegment(const std::vector<SweepSegment>& segments, std::size_t tested, double dx, double dy,
                      double xMin, double yMin, double xMax, double yMax);

}  // namespace elemlua
