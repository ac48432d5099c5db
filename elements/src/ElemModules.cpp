// Wall modules of a layer (Elements/ElemModules.hpp).
#include "Elements/ElemModules.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Elements/Elem.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/PlankHandler.hpp"
#include "Script/LuaHandler.hpp"
#include "SpText/Tokens.hpp"

namespace {

// Patterns are separated by a bar, the separator that Matches passes on. Planks of the first set
// found the modules, those of the second never enter one, and planks of other groups can only
// widen or bridge modules that already exist.
constexpr const char* kModulePlanks = "vertical_x*|contourtilted_opening*";
constexpr const char* kForcePlanks = "bottom_force*|2ndbottom_force*|top_force*|2ndtop_force*";
// Module minimums are compared on this grid.
constexpr double kKeyQuantum = 1e-6;

// Zero is the matching answer of MatchAnyPattern here, so testing the result as a plain boolean
// would invert the plank filters.
bool Matches(const char* patterns, const std::string& group) {
  return MatchAnyPattern(patterns, group.c_str(), '|') == 0;
}

// Both ends are inclusive and stretched by the tolerance, so ranges that touch, or leave a gap no
// wider than it, count as overlapping.
bool Overlap(double aMin, double aMax, double bMin, double bMax) {
  return bMin <= aMax + kModuleTolerance && aMin <= bMax + kModuleTolerance;
}

}  // namespace

// Modules hold indices into planks, not copies, so the caller's list must keep its order while the
// result is in use. With no founding plank the result stays empty, whatever else the list holds.
void GroupElemModules(const std::vector<CFrameModulePlank>& planks, std::vector<CFrameElemModule>& modules) {
  modules.clear();
  // The module planks swept in order of their minimum: a range that starts within
  // the tolerance of the running module's maximum joins it.
  std::vector<std::size_t> studs;
  for (std::size_t i = 0; i < planks.size(); ++i)
    if (Matches(kModulePlanks, planks[i].group)) studs.push_back(i);
  // The index breaks ties, so planks with equal minimums keep their list order.
  std::sort(studs.begin(), studs.end(), [&](std::size_t a, std::size_t b) {
    return planks[a].xMin != planks[b].xMin ? planks[a].xMin < planks[b].xMin : a < b;
  });
  for (std::size_t i : studs) {
    const CFrameModulePlank& p = planks[i];
    // The test uses the module's running maximum, not the previous plank's end: with ranges 0 to
    // 10, 2 to 4 and 9 to 12, the third still joins because 9 lies below 10, although the second
    // ended at 4.
    if (!modules.empty() && p.xMin <= modules.back().xMax + kModuleTolerance) {
      modules.back().xMax = std::max(modules.back().xMax, p.xMax);
    } else {
      modules.push_back({p.xMin, p.xMax, {}});
    }
    modules.back().planks.push_back(i);
  }
  // The modules are now ordered, and apart by more than the tolerance. Every other
  // plank but the force planks, in list order, joins the modules it overlaps (which
  // become one, since the plank bridges them), else stays outside.
  for (std::size_t i = 0; i < planks.size(); ++i) {
    const CFrameModulePlank& p = planks[i];
    // The sweep has already placed the founding planks; taking them again would list their indices
    // twice.
    if (Matches(kModulePlanks, p.group) || Matches(kForcePlanks, p.group)) continue;
    // The first module whose maximum reaches the plank's minimum.
    auto first = std::lower_bound(modules.begin(), modules.end(), p.xMin - kModuleTolerance,
                                  [](const CFrameElemModule& m, double v) { return m.xMax < v; });
    auto last = first;
    while (last != modules.end() && Overlap(last->xMin, last->xMax, p.xMin, p.xMax)) ++last;
    // A plank passed over here is not tried again when a later one widens a module, so list order
    // can affect membership.
    if (first == last) continue;
    CFrameElemModule& into = *first;
    into.xMin = std::min(into.xMin, p.xMin);
    into.xMax = std::max(into.xMax, p.xMax);
    into.planks.push_back(i);
    for (auto it = first + 1; it != last; ++it) {
      into.xMin = std::min(into.xMin, it->xMin);
      into.xMax = std::max(into.xMax, it->xMax);
      into.planks.insert(into.planks.end(), it->planks.begin(), it->planks.end());
    }
    // Erasing starts behind first, so first and the reference into stay valid; when only one
    // module was met, nothing is erased.
    modules.erase(first + 1, last);
    // Widened, the module may now reach its neighbours.
    const std::size_t at = static_cast<std::size_t>(first - modules.begin());
    while (at + 1 < modules.size() && Overlap(modules[at].xMin, modules[at].xMax, modules[at + 1].xMin,
                                              modules[at + 1].xMax)) {
      // The minimum needs no update, since the next module starts further along.
      modules[at].xMax = std::max(modules[at].xMax, modules[at + 1].xMax);
      modules[at].planks.insert(modules[at].planks.end(), modules[at + 1].planks.begin(),
                                modules[at + 1].planks.end());
      modules.erase(modules.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    }
    if (at > 0 && Overlap(modules[at - 1].xMin, modules[at - 1].xMax, modules[at].xMin, modules[at].xMax)) {
      modules[at - 1].xMin = std::min(modules[at - 1].xMin, modules[at].xMin);
      modules[at - 1].xMax = std::max(modules[at - 1].xMax, modules[at].xMax);
      modules[at - 1].planks.insert(modules[at - 1].planks.end(), modules[at].planks.begin(),
                                    modules[at].planks.end());
      modules.erase(modules.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  // Numbering order: quantised minimum, then the module's least plank GUID.
  for (CFrameElemModule& m : modules) std::sort(m.planks.begin(), m.planks.end());
  // Reading the front plank is valid because a module is created together with its first plank and
  // merging only adds more.
  auto leastGuid = [&](const CFrameElemModule& m) {
    GS::Guid least = planks[m.planks.front()].guid;
    for (std::size_t i : m.planks)
      if (GS::Guid(planks[i].guid) < least) least = planks[i].guid;
    return least;
  };
  // Rounding to whole steps keeps the order consistent, which a comparison within a tolerance
  // would not: minimums 1.2000001 and 1.2000004 both give 1200000, and the GUIDs decide.
  std::sort(modules.begin(), modules.end(), [&](const CFrameElemModule& a, const CFrameElemModule& b) {
    const long long ka = std::llround(a.xMin / kKeyQuantum), kb = std::llround(b.xMin / kKeyQuantum);
    if (ka != kb) return ka < kb;
    return leastGuid(a) < leastGuid(b);
  });
}

// Success guarantees one id per module, so the caller may index ids by module number. If the hook
// returns another count, the result is false and error holds only what the hook wrote.
bool MakeModuleIds(const std::string& sample, std::size_t count, bool sameId, std::vector<std::string>& ids,
                   std::string& error) {
  ids.clear();
  if (!LuaHooks().moduleIds) {
    error = "elem_automodules: no ID numbering";
    return false;
  }
  return LuaHooks().moduleIds(sample, count, sameId, ids, error) && ids.size() == count;
}

// Ranges are gathered first, then grouped and numbered, and only then are parameters written.
void DoElemAutoModules(CFrameElem& layer, const std::string& sample, bool sameId) {
  CFrameElemPlanks* list = layer.Planks();
  if (list == nullptr) return;
  std::vector<CFrameElemPlanks::CPlank*> own;
  std::vector<CFrameModulePlank> ranges;
  for (CFrameElemPlanks::CPlank& plank : list->Planks()) {
    if (plank.IsExternal() || plank.handler == nullptr) continue;
    // An entry goes into own and ranges for the same planks in the same order, so a module's index
    // also addresses own and idOf.
    own.push_back(&plank);
    if (!plank.hasOutline) plank.UpdateFromBody(layer.GetElemCoordGeo());
    CFrameModulePlank range;
    range.guid = plank.relation.guid;
    if (plank.hasOutline) {
      KlgeoBox box;
      plank.outline.GetVertexBounds(box);
      range.group = plank.group;
      range.xMin = box.xMin;
      range.xMax = box.xMax;
    }
    // A plank without an outline has no place along the layer: it joins no module.
    ranges.push_back(std::move(range));
  }
  std::vector<CFrameElemModule> modules;
  GroupElemModules(ranges, modules);
  std::vector<std::string> ids;
  std::string error;
  // Throwing here comes before the first parameter is written, so a failed numbering leaves the
  // planks' module ids as they were.
  if (!MakeModuleIds(sample, modules.size(), sameId, ids, error)) throw std::runtime_error(error);
  // The pointers refer to strings inside ids, which must not be resized from here on. A null entry
  // marks a plank outside the modules.
  std::vector<const std::string*> idOf(own.size(), nullptr);
  for (std::size_t m = 0; m < modules.size(); ++m)
    for (std::size_t i : modules[m].planks) idOf[i] = &ids[m];
  static const std::string kNone;
  for (std::size_t i = 0; i < own.size(); ++i) {
    IFramePlankHandler& plank = *own[i]->handler;
    if (!plank.HasParams()) continue;
    // Planks outside the modules are written too, so an id from an earlier run does not linger.
    plank.GetParams().SetStrIfChanged("iElemModule", idOf[i] != nullptr ? idOf[i]->c_str() : kNone.c_str());
  }
}
