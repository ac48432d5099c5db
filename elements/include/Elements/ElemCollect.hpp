// The source walls a drawn segment runs along, for a new element placed along a
// line: each wall is taken at most once.
#pragma once
#include <utility>
#include <vector>

#include "HostAPI/Records.hpp"

class CFrameElemFromLinesCollect {
 public:
  struct Source {
    HostElementRecord wall{};
    bool used = false;
  };
  // The collected walls, in the order given.
  std::vector<Source> sources;
  void AddWall(const HostElementRecord& wall);

  using Edge = std::pair<API_Coord, API_Coord>;
  // Every unused wall whose reference line runs parallel to the segment (within
  // 5e-4), overlaps it, and between whose faces the segment lies: marked used,
  // the four edges of its faces' quadrilateral over the overlap appended to
  // `edges`; with `items`, the wall and then every unused wall on the same line
  // that meets or overlaps a chained one (a gap under 0.001; each marked used). The number of
  // walls the segment runs along.
  int CollectAlong(const API_Coord& a, const API_Coord& b, std::vector<Edge>* edges, std::vector<API_Guid>* items);
};
