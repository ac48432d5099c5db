// Item anchors: dialog items that keep their edges at fixed distances from the
// left, right or horizontal centre, and from the top or bottom, of a panel.
//
// Init records, for each entry of an anchor table, the distances of the item's
// four edges from the reference edges the entry's flags name; Apply moves and
// resizes the items so that those distances hold in a new rectangle. An item
// never gets a negative width or height: right >= left and bottom >= top.
#pragma once
#include <vector>

#include "DG/Geometry.hpp"
#include "GSRoot/Definitions.hpp"

namespace DG {
class Panel;
}

namespace kl {

// One anchor table entry; a table ends with an entry whose item is 0.
// flagsLT holds the flags of the left and top edges, flagsRB those of the right
// and bottom edges.
struct CAcadItemAnchor {
  UInt16 item;
  UInt8 flagsLT;
  UInt8 flagsRB;
};

class CAcadItemAnchors {
 public:
  static constexpr UInt8 kFromRight = 0x02;   // horizontal edge measured from the right
  static constexpr UInt8 kFromBottom = 0x08;  // vertical edge measured from the bottom
  static constexpr UInt8 kFromCentre = 0x10;  // horizontal edge from the centre (wins over kFromRight)

  // Records the distances in the panel's client rectangle moved by (dx, dy).
  void Init(const CAcadItemAnchor* table, const DG::Panel& panel, short dx, short dy);
  // Moves and resizes the items into rect (null: the panel's client rectangle);
  // with bracket the moves are bracketed as one batch. std::out_of_range when the
  // table has more entries than recorded distances.
  void Apply(DG::Panel& panel, const DG::Rect* rect, bool bracket);

 private:
  struct Distances {
    Int32 left;
    Int32 top;
    Int32 right;
    Int32 bottom;
  };
  std::vector<Distances> distances_;
  const CAcadItemAnchor* table_ = nullptr;
};

}  // namespace kl
