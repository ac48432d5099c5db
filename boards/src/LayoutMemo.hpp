// What the board layout search has worked out once and meets again: the polygons
// of the uncovered area held once per content, and the cuts of its columns and
// stud lines against them.
//
// The search completes many candidates that differ only near the openings, so most
// of their columns cut the same polygons with the same rectangle. Every polygon of
// the uncovered area is held once per content, bit for bit (Intern): a polygon that
// two candidates reach by different cuts is one object. A column's cut is then
// keyed by the objects its rectangle's box meets, in order, and by the rectangle's
// bits; its answer is what the boolean operations answered the first time. Those
// answer by their operands' bits alone, so the memo's answer is the one they would
// give again: a memo changes what the search costs, never what it lays.
//
// An entry holds the polygons of its key, so no polygon's address is reused while
// a key names it; the memo is emptied when it grows past kMaxLayoutCuts entries, which costs
// the cuts again and changes nothing else.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "KlgeoPoly/Poly.hpp"

namespace boards_layout {

using PolyRef = std::shared_ptr<const CklgeoPoly>;

// Entries (column cuts and stud lines together) past which the memo starts again:
// the largest searches over framed walls up to 40 m hold under 3,000; the bound
// keeps a pathological area to some tens of megabytes.
constexpr size_t kMaxLayoutCuts = 20000;

// A piece a column lays and what it adds to the rating.
struct CLayoutPiece {
  PolyRef poly;
  double cost = 0, freeEdge = 0, overlap = 0, area = 0;
};

// A column's cut: whether it meets the area, the pieces it lays in placing order,
// and (worked out when first needed) what is left of each polygon it meets.
struct CLayoutCut {
  std::vector<PolyRef> held;  // the key's polygons
  bool covers = false;
  std::vector<size_t> touched;  // positions in the key's polygons the column meets
  std::vector<CLayoutPiece> pieces;
  bool restDone = false;
  std::vector<std::vector<PolyRef>> rest;  // per touched polygon
};

// Polygons that a box meets, in the uncovered area's order, and the box's bits.
struct CLayoutKey {
  std::vector<const CklgeoPoly*> polys;
  std::array<std::uint64_t, 4> box{};
  bool operator==(const CLayoutKey& o) const;
};
struct CLayoutKeyHash {
  size_t operator()(const CLayoutKey& k) const;
};

class CLayoutMemo {
 public:
  // The one object of this content (a copy of p when none is held yet).
  PolyRef Intern(const CklgeoPoly& p);
  // The column cut for the key, its polygons `met`; `fresh` when it was not held
  // (to be worked out).
  CLayoutCut& Cut(const CLayoutKey& key, const std::vector<PolyRef>& met, bool& fresh);
  // The length of a stud line inside the key's polygons, when held.
  const double* Inside(const CLayoutKey& key) const;
  void RememberInside(const CLayoutKey& key, const std::vector<PolyRef>& met, double length);

 private:
  void MakeRoom();

  std::unordered_map<std::uint64_t, std::vector<PolyRef>> interned_;
  std::unordered_map<CLayoutKey, CLayoutCut, CLayoutKeyHash> cuts_;
  struct CInside {
    std::vector<PolyRef> held;
    double length = 0;
  };
  std::unordered_map<CLayoutKey, CInside, CLayoutKeyHash> inside_;
};

// The key of a box over the polygons of `uncovered` whose boxes meet it (margin as
// the caller's box test); the polygons into `met`, their positions into `at`.
void MakeLayoutKey(const std::vector<PolyRef>& uncovered, const KlgeoBox& box, double margin, CLayoutKey& key,
                   std::vector<PolyRef>& met, std::vector<size_t>& at);

}  // namespace boards_layout
