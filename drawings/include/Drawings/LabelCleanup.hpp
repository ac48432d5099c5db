// The removal of overlapping labels of a view: the ID texts of planks, the 2D IDs
// of boards, the view's own texts and the boxes of dimension texts, each a cleanup
// item (a convex polygon with its kind, its candidate moves and the owner that moves
// the element behind it). Overlapping plank IDs are first resolved cluster by
// cluster (a parallel cluster is spread across its common direction, any other one
// placed item by item along the items' candidate lines), then every remaining item
// of a kind is moved along its cheapest candidate line off the items it overlaps.
//
// Guarantees:
//   - fixed items (kind 1) are never moved; an item moves only through its owner;
//   - a spread label still overlaps its own unmoved place or its owner's outline, or
//     the spreading fails and every label of the cluster stays where it was;
//   - overlapping pairs come from the box index (a grid over the boxes, the pairs
//     of each box read once) and are the same as a test of all pairs would give;
//   - every order is strict weak (quantised keys, then the item's number), so the
//     result does not depend on the order the items came in;
//   - at most (pairs + 100) clusters are resolved, and a cluster grows only by items
//     not yet in it, so the passes end.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Drawings/LabelSlots.hpp"
#include "HostAPI/Records.hpp"

struct CFrameProjSettings;

// Item kinds.
constexpr Int32 kCleanupFixed = 1;     // drawing texts and dimension-text boxes
constexpr Int32 kCleanupIdFrame = 2;   // the frame of a plank ID text
constexpr Int32 kCleanupPlankId = 4;   // plank ID texts
constexpr Int32 kCleanupBoardId = 16;  // board 2D IDs

struct SFrameCleanupItem;

// What made an item: it moves the item (and the element behind it) and knows the
// outline the label belongs to.
class IFrameCleanupOwner {
 public:
  virtual ~IFrameCleanupOwner() = default;
  // Moves the item by the offset; the item's polygon and box are moved by the caller.
  virtual void MoveItem(SFrameCleanupItem& item, const API_Coord& offset) = 0;
  // The outline the label belongs to (the plank's); null when none.
  virtual const std::vector<API_Coord>* ItemOutline(const SFrameCleanupItem& item) = 0;
};

struct SFrameCleanupItem {
  std::vector<API_Coord> polygon;  // convex
  API_Box box{};
  API_Coord dir{1, 0};  // the label's reading direction (unit)
  IFrameCleanupOwner* owner = nullptr;
  // Candidate k: the item may slide from where it is by any part of offset k.
  std::vector<API_Coord> candidates;
  Int32 kind = 0;
  int indexed = -1;  // its number in the box index, -1 when not entered

  // The box of the polygon.
  void UpdateBox();
  // Moves the polygon and the box (not the element).
  void Translate(const API_Coord& offset);
};
using CFrameCleanupItemRef = std::shared_ptr<SFrameCleanupItem>;
using CFrameCleanupList = std::vector<CFrameCleanupItemRef>;

// The box index of the cleanup: a grid over the items' boxes (the label index of
// Drawings/LabelSlots.hpp), items kept by their number in it.
class CFrameCleanupIndex {
 public:
  explicit CFrameCleanupIndex(double cell = 1.0);
  // Enters the item (again, at its place now, when it was entered before).
  void Enter(SFrameCleanupItem& item);
  // The entered items whose boxes meet the box, by number ascending.
  void Query(const API_Box& box, std::vector<SFrameCleanupItem*>& out) const;
  const CFrameLabelIndex& Labels() const { return labels_; }
  SFrameCleanupItem* Item(int n) const { return items_[std::size_t(n)]; }

 private:
  CFrameLabelIndex labels_;
  std::vector<SFrameCleanupItem*> items_;
};

// Whether two convex polygons share interior (touching does not count).
bool ConvexOverlap(const std::vector<API_Coord>& a, const std::vector<API_Coord>& b);

// A new fixed item (or of the kind given) whose polygon is the box, no candidates;
// appended to the list and, with an index, entered into it.
SFrameCleanupItem& AddCleanupRect(CFrameCleanupList& items, const API_Box& box, Int32 kind,
                                  CFrameCleanupIndex* index = nullptr);

// The overlapping pairs (i < j, positions in the list) among the items of `kindMask`,
// from a box index over them.
std::vector<std::pair<int, int>> OverlappingPairs(const CFrameCleanupList& items, Int32 kindMask);
// The same by testing every pair (for tests: one result, two ways).
std::vector<std::pair<int, int>> OverlappingPairsAll(const CFrameCleanupList& items, Int32 kindMask);

// Resolves the clusters of overlapping plank IDs (kind 4). The number of clusters
// resolved.
int ResolveLabelClusters(CFrameCleanupList& items);

// Moves every item of the kind that overlaps an entered item (other than those of
// the kind still waiting) along its cheapest candidate line; the items are taken by
// box xmin, then ymin. The number of items moved.
int PlaceLabelsOfKind(CFrameCleanupList& items, CFrameCleanupIndex& index, Int32 kind);

// The whole removal for a view, in its order: the obstacle boxes larger than 0.001
// both ways as fixed items, the clusters, kinds 1 and 4 entered and kind 4 placed,
// the rest entered and kind 16 placed. Nothing when the settings turn the clean-up
// off. The number of items moved (clusters count as their moves too).
int RunLabelCleanup(const CFrameProjSettings& settings, CFrameCleanupList& items, const std::vector<API_Box>& obstacles,
                    CFrameCleanupIndex& index);

// The estimated box of a drawing text (model units).
struct SFrameTextBoxInput {
  double widthMm = 0, heightMm = 0;  // the text's box on paper
  double fontMm = 2.5;               // its letter size on paper
  double scale = 100;                // the host's drawing scale
  int anchor = 4;                    // 0..8: rows top, middle, bottom of left, centre, right
  bool fixedSize = false;
  double angle = 0;  // radians
  API_Coord at{};    // the text point
  std::string content;
};
API_Box EstimateTextBox(const SFrameTextBoxInput& text);
