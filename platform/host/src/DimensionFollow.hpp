// Associative dimensions (DimensionFollow.cpp). Internal to sp_host.
#pragma once
#include <unordered_map>
#include <vector>

#include "SpHost/Model.hpp"

namespace SpHost {

// The linear dimensions with attached points and the elements those points stand
// on, so that the end of a command looks at the dimensions its changes concern
// instead of at every element. Brought up to date on each question from the element
// store's change marks: only the positions changed since the last question are
// looked at again. A changed store identity, or a store that no longer knows its
// changes, looks at every element again.
class DimensionIndex {
 public:
  // Positions, ascending, of the live associative dimensions with an attached
  // point that the changes at `changed` (store positions; repeats and positions
  // past the end allowed) concern: the dimension itself changed, or an element one
  // of its attached points stands on. `known` false: every such dimension.
  void Concerned(const Model& m, bool known, const std::vector<size_t>& changed, std::vector<size_t>& out);

 private:
  void Update(const Model& m);
  void File(const Element& e, size_t position);
  void Unfile(size_t position);

  bool built_ = false;
  UInt64 store_ = 0, changeMark_ = 0;
  size_t size_ = 0;  // the store's size at the last question
  // Dimension position -> the elements its attached points stand on, each once.
  std::unordered_map<size_t, std::vector<GS::Guid>> follows_;
  // Element -> positions of the dimensions with a point on it.
  std::unordered_map<GS::Guid, std::vector<size_t>> followers_;
};

// Brings the attached points of linear dimensions onto their hotspots after the
// changes since the element store's change mark `mark` (ElementStore::ChangeMark):
// points on changed elements and points of changed dimensions follow their
// hotspots; points on deleted elements or on hotspots that are gone become free
// where they stand. Runs inside the command, so its changes are part of it.
void FollowDimensionPoints(Model& m, UInt64 mark);

}  // namespace SpHost
