// Ordering polygon sets by bounding box with a tolerance.
//
// "Equal within eps" is not transitive (0 ~ 0.6e-5 ~ 1.2e-5 but 0 < 1.2e-5), so a
// comparator that tests it pairwise is not a strict weak order and std::sort may
// misbehave on it. Instead the values are grouped: sorted exactly, a value joins
// the group of its predecessor when the two are within the tolerance. Group
// numbers are then compared exactly, which is a strict weak order, and polygons
// whose values are pairwise within eps still compare equal as before.
#include <algorithm>
#include <vector>

#include "KlgeoOps/PolyTransform.hpp"

namespace klgeo {

namespace {

struct SortKey {
  size_t index;         // position in the input, for stability
  double minX, maxX, minY;
  int minXGroup = 0;    // equal minimum x within eps, chained
  int maxXGroup = 0;    // equal maximum x within eps, chained, inside a minXGroup
};

// Numbers the runs of `keys[first, last)` (sorted by value(k)) whose neighbours
// differ by no more than the tolerance (strictly less with `strict`).
template <class Value, class Assign>
void GroupRuns(std::vector<SortKey>& keys, size_t first, size_t last, Value value, Assign assign, bool strict) {
  int group = 0;
  for (size_t i = first; i < last; ++i) {
    if (i > first) {
      const double gap = value(keys[i]) - value(keys[i - 1]);
      const bool same = strict ? gap < gKlgeoTolerance : gap <= gKlgeoTolerance;
      if (!same) ++group;
    }
    assign(keys[i], group);
  }
}

}  // namespace

void SortByBounds(CklgeoPolyPtrList& list) {
  std::vector<SortKey> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const PGPOLYEXT& d = list[i]->desc;
    keys.push_back(SortKey{i, d.xMin, d.xMax, d.yMin});
  }
  // Minimum x differing by eps or more orders; closer counts as equal.
  std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) { return a.minX < b.minX; });
  GroupRuns(
      keys, 0, keys.size(), [](const SortKey& k) { return k.minX; }, [](SortKey& k, int g) { k.minXGroup = g; },
      true);
  // Within a group, maximum x differing by more than eps orders.
  for (size_t first = 0; first < keys.size();) {
    size_t last = first;
    while (last < keys.size() && keys[last].minXGroup == keys[first].minXGroup) ++last;
    std::stable_sort(keys.begin() + long(first), keys.begin() + long(last),
                     [](const SortKey& a, const SortKey& b) { return a.maxX < b.maxX; });
    GroupRuns(
        keys, first, last, [](const SortKey& k) { return k.maxX; }, [](SortKey& k, int g) { k.maxXGroup = g; },
        false);
    first = last;
  }
  std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
    if (a.minXGroup != b.minXGroup) return a.minXGroup < b.minXGroup;
    if (a.maxXGroup != b.maxXGroup) return a.maxXGroup < b.maxXGroup;
    if (a.minY != b.minY) return a.minY < b.minY;
    return a.index < b.index;
  });
  CklgeoPolyPtrList sorted;
  sorted.reserve(list.size());
  for (const SortKey& k : keys) sorted.push_back(list[k.index]);
  list.swap(sorted);
}

}  // namespace klgeo
