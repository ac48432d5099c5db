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

  // --- the walls of a level range (ElemCollectRange.cpp) ---
  // Collects the walls once (later calls do nothing): the range is the given bottom
  // (else the story's level) up to the given top (else the next story's level, or 99
  // above the bottom without one), at least 0.01 high (a given bottom keeps its
  // place, else the top does). The selected walls when any are selected; else every
  // wall of the range's story and every other wall reaching more than 0.001 into the
  // range. Each wall once, in the host's order. Throws kl::CAcadException when the
  // selection or the walls cannot be read.
  void Collect();
  bool hasBottom = false, hasTop = false;
  double bottom = 0, top = 0;  // given before, the range used after
  Int16 story = 0;             // the range's story (the current one unless storyGiven)
  bool storyGiven = false;
  bool collected = false;
};
