// Planks passing through each other (PassThrough.hpp).
#include "Plank/PassThrough.hpp"

#include <utility>
#include <vector>

#include "Plank/BodyIntersect.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"

namespace {

// Positions along an axis within this of its ends still lie on it: a crossing
// exactly at a plank's end face counts as on the plank.
constexpr double kAxisTolerance = 0.001;

}  // namespace

bool PlankPassesThrough(const CFramePlankBody& through, const CFramePlankBody& plank) {
  CFrameBodyIntersection onThrough, onPlank;
  if (!Intersect(plank, through, onThrough) || !Intersect(through, plank, onPlank)) return false;
  const auto onAxis = [&](const CFrameFaceIntersection& f) {
    return f.crossing && f.distance >= -kAxisTolerance && f.distance <= plank.frame.L + kAxisTolerance;
  };
  for (const auto& [a, b] : {std::pair<int, int>{0, 2}, {1, 3}, {4, 5}})
    if (onAxis(onThrough.faces[a]) && onAxis(onThrough.faces[b])) return true;
  return false;
}

void MarkPassedThrough(CFramePlankList& list, UInt32 flags) {
  std::vector<CFramePlankBody> bodies;
  bodies.reserve(list.Count());
  for (const CFramePlankList::Entry& e : list.Entries()) bodies.emplace_back(e.plank);
  std::vector<bool> passed(bodies.size(), false);
  for (std::size_t i = 0; i < bodies.size(); ++i)
    for (std::size_t j = 0; j < bodies.size() && !passed[i]; ++j)
      if (j != i && PlankPassesThrough(bodies[j], bodies[i])) passed[i] = true;
  for (std::size_t i = 0; i < passed.size(); ++i)
    if (passed[i]) list.SetFlags(i, flags);
}
