// Indexes of element boxes in plan, so that a click or a pick looks at the
// elements near the point instead of every element. Internal to sp_host.
//
// An index keeps, per element position (creation order), the box one function
// derives from the element, and files the element under the grid cells its box
// covers in plan. It is brought up to date on each question from the element
// store's change marks, the way the 3D model's cache is: only the elements
// changed since the last question are derived again, together with those whose
// box reads them (a wall's windows and doors and the wall of a window or door).
// A changed store identity, story levels or library, or a store that no longer
// knows its changes, derives every box again.
//
// What a question answers is a superset of the elements whose box holds the
// point: callers still test each candidate as they would without the index, so
// an answer through the index is the answer of a scan in creation order.
//
// The index of plan looks keeps each element's look as well (the primitives its
// extent was taken from), derived again exactly when the extent is: a click or an
// area asks it for the looks it tests instead of building them anew. A look kept
// so is for geometry only (where lines and areas lie): a change of an attribute
// leaves it as it was, pens and fills included.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "SpHost/Model.hpp"
#include "SpHost/PlanLook.hpp"

namespace SpHost {

class ElementBoxIndex {
 public:
  // The box of an element; false when it has none (then it is never a candidate).
  using BoxOf = bool (*)(const Model& m, const Element& e, API_Box3D& box);
  explicit ElementBoxIndex(BoxOf boxOf) : boxOf_(boxOf) {}
  // The index of plan looks: boxes are the looks' extents, and the looks are kept.
  struct KeepLooks {};
  explicit ElementBoxIndex(KeepLooks) : boxOf_(nullptr), keepsLooks_(true) {}

  // Positions, ascending, of the elements whose box grown by `reach` may hold the
  // point in plan; the index is brought up to date first.
  void Candidates(const Model& m, const API_Coord& point, double reach, std::vector<size_t>& out);
  // Positions, ascending, of the elements whose box may meet the area (edges
  // included); the index is brought up to date first.
  void CandidatesInBox(const Model& m, const API_Box& area, std::vector<size_t>& out);
  // The plan look of the element at a position as the index derived it at its last
  // question (index of looks only); null where the look must be built afresh (a
  // look that reads another element, or an element not derived).
  const std::vector<Primitive>* Look(size_t position) const {
    return position < entries_.size() && entries_[position].look != nullptr ? entries_[position].look.get() : nullptr;
  }
  // The box of the element at a position as of the last question; null when it has none.
  const API_Box3D* Box(size_t position) const {
    return position < entries_.size() && entries_[position].has ? &entries_[position].box : nullptr;
  }

 private:
  struct Entry {
    UInt64 revision = ~UInt64(0);  // the store's slot revision derived from; never a real one at first
    bool has = false;
    bool large = false;   // filed in large_ instead of the grid
    bool always = false;  // a candidate for every point (its box reads an element not tracked)
    API_Box3D box{};
    Int32 x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // the cells filed under
    GS::Guid openingOwner;                  // a window's or door's wall when derived
    std::shared_ptr<const std::vector<Primitive>> look;  // index of looks: the look derived from
  };
  void Update(const Model& m);
  void File(size_t position);
  void Unfile(size_t position);

  BoxOf boxOf_;
  bool keepsLooks_ = false;
  bool built_ = false;
  UInt64 store_ = 0, revision_ = 0, changeMark_ = 0;
  std::vector<double> storyLevels_;
  size_t libraryParts_ = 0;
  const void* library_ = nullptr;
  std::vector<Entry> entries_;
  std::unordered_map<UInt64, std::vector<size_t>> cells_;
  std::vector<size_t> large_;   // boxes too large or too far out for the grid
  std::vector<size_t> always_;
};

// The boxes questions about a point use: the elements' 3D boxes (ElementBounds)
// and the extents of their plan looks.
struct SpatialIndexes {
  SpatialIndexes();
  ElementBoxIndex bounds;
  ElementBoxIndex looks;
};

}  // namespace SpHost
