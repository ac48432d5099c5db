// Indexes of element boxes in plan, so that a click, a pick or an area selection
// looks at the elements near the point or the area instead of every element.
// Internal to sp_host.
//
// An index keeps, per element position (creation order), the box one function
// derives from the element, and files the element under the grid cells its box
// covers in plan. It is brought up to date on each question from the element
// store's change marks, the way the 3D model's cache is: only the elements
// changed since the last question are derived again, together with those whose
// box reads them (a wall's windows and doors and the wall of a window or door).
// A store that no longer knows its changes that far back has every element's
// revision compared instead; a changed store identity, stories or library
// (DerivedSetup.hpp) derives every box again.
//
// The index of 3D boxes answers an element's box for whoever asks (BoundsOf) as
// well: between two changes of an element, and of what its box reads, its bodies
// are built once, not at every question.
//
// What a question answers is a superset of the elements whose box holds the
// point: callers still test each candidate as they would without the index, so
// an answer through the index is the answer of a scan in creation order.
//
// The index of areas files each element under a box that holds a point of its
// plan look, found without drawing it where the element's kind allows (a timber
// plank's uncut frame holds everything its look draws; a wall's or board's body
// holds its footprint): an element whose look lies wholly inside an area has a
// point there, so its box meets the area. An element whose kind gives no such box
// is filed by the extent of its look, built when the element is derived; one
// without any point in its look is filed nowhere, as no area takes it. It keeps
// the plan looks as well, each built at its first ask (or when derived) and
// dropped with the box when the element (or what its box reads) changes; the
// index of plan looks takes its looks from there, so a look is built once per
// change of its element whoever asks first.
//
// The index of plan looks files by the looks' extents, for clicks, which must find
// a look wherever it reaches. A look kept is for geometry only (where lines and
// areas lie): a change of an attribute leaves it as it was, pens and fills included.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "DerivedSetup.hpp"
#include "DimensionFollow.hpp"
#include "SpHost/Model.hpp"
#include "SpHost/PlanLook.hpp"

namespace SpHost {

class ElementBoxIndex {
 public:
  enum class Boxes {
    Bounds,  // the elements' 3D boxes (ElementBounds)
    Looks,   // the extents of their plan looks, the looks kept
    Areas,   // boxes that hold a point of their plan looks; the looks kept
  };
  // `lookSource`: for the index of plan looks, the index of areas it takes looks from.
  explicit ElementBoxIndex(Boxes boxes, ElementBoxIndex* lookSource = nullptr)
      : boxes_(boxes), lookSource_(lookSource) {}
  ElementBoxIndex(const ElementBoxIndex&) = delete;
  ElementBoxIndex& operator=(const ElementBoxIndex&) = delete;

  // Positions, ascending, of the elements whose box grown by `reach` may hold the
  // point in plan; the index is brought up to date first.
  void Candidates(const Model& m, const API_Coord& point, double reach, std::vector<size_t>& out);
  // Index of areas: positions, ascending, of the elements whose plan look may lie
  // wholly inside the area (edges included); the index is brought up to date first.
  void AreaCandidates(const Model& m, const API_Box& area, std::vector<size_t>& out);
  // The plan look of the element at a position as the index derived it at its last
  // question (index of looks only); null where the look must be built afresh (a
  // look that reads another element, or an element not derived).
  const std::vector<Primitive>* Look(size_t position) const {
    return position < entries_.size() && entries_[position].look != nullptr ? entries_[position].look.get() : nullptr;
  }
  // Index of areas, after a question: the plan look of the element at a position,
  // built at the first ask and kept until the element changes; a look that reads
  // another element is built into `built` on every ask.
  const std::vector<Primitive>& LookAt(const Model& m, size_t position, std::vector<Primitive>& built);
  // Looks kept now (index of areas).
  size_t LooksKept() const;
  // Index of 3D boxes: the element's box as ElementBounds answers it now, from the
  // box derived since the element (or what it reads) last changed; the index is
  // brought up to date first. An element that is not the store's own (a copy being
  // made) or whose box reads an element not tracked is bounded afresh.
  bool BoundsOf(const Model& m, const Element& e, API_Box3D& box);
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
    std::shared_ptr<const std::vector<Primitive>> look;  // the look kept (indexes of looks and areas)
  };
  void Update(const Model& m);
  void Derive(const Model& m, const Element& e, size_t position, Entry& entry);
  // Index of areas: the kept look at a position, built now if it is not yet; null for
  // a look that reads another element.
  std::shared_ptr<const std::vector<Primitive>> SharedLook(const Model& m, size_t position);
  void File(size_t position);
  void Unfile(size_t position);

  Boxes boxes_;
  ElementBoxIndex* lookSource_;
  bool built_ = false;
  UInt64 store_ = 0, revision_ = 0, changeMark_ = 0;
  DerivedSetup setup_;
  std::vector<Entry> entries_;
  std::unordered_map<UInt64, std::vector<size_t>> cells_;
  std::vector<size_t> large_;   // boxes too large or too far out for the grid
  std::vector<size_t> always_;
};

// The boxes questions about points and areas use. The index of plan looks takes
// its looks from the index of areas, so `areas` comes first. With them, the
// associative dimensions and the elements they follow, for the end of each command.
struct SpatialIndexes {
  SpatialIndexes();
  ElementBoxIndex bounds;
  ElementBoxIndex areas;
  ElementBoxIndex looks;
  DimensionIndex dimensions;
};

}  // namespace SpHost
