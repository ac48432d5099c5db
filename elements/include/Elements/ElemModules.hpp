// Wall modules of a layer: its studs grouped by their x ranges, each group numbered
// with one ID text written into the planks' "iElemModule".
//
// Guarantees:
//   - the grouping depends only on the planks' groups, ranges and list order, never
//     on the order of a sort: modules are merged by sort and sweep (any two ranges
//     that overlap within 0.001 end in one module, through any chain of them);
//   - modules are numbered by ascending minimum x (keys quantised to 1e-6, ties by
//     the least plank GUID of the module), so one layer always gets the same IDs;
//   - a plank in no module gets the empty text; a plank's "iElemModule" is written
//     only when it changes;
//   - a sample that is no ID format (string 18, also for one over 255 characters)
//     changes nothing.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"

class CFrameElem;

// Two ranges overlap when each starts at most this far past the other's end.
constexpr double kModuleTolerance = 0.001;

// One plank as the grouping reads it.
struct CFrameModulePlank {
  std::string group;  // "iElemGroup"
  double xMin = 0, xMax = 0;
  API_Guid guid{};
};

struct CFrameElemModule {
  double xMin = 0, xMax = 0;
  std::vector<std::size_t> planks;  // indices into the plank list, ascending
};

// The modules of the planks: every plank of the groups "vertical_x*" and
// "contourtilted_opening*" founds or joins one; then, in list order, every other
// plank but those of the four force groups ("bottom_force*", "2ndbottom_force*",
// "top_force*", "2ndtop_force*") joins the module it overlaps (widening it), else
// stays outside. Modules in numbering order (see the head comment).
void GroupElemModules(const std::vector<CFrameModulePlank>& planks, std::vector<CFrameElemModule>& modules);

// The ID texts of the modules from the sample (at most 255 characters each),
// through the hook the renumbering installs at start; false with the reason.
bool MakeModuleIds(const std::string& sample, std::size_t count, bool sameId, std::vector<std::string>& ids,
                   std::string& error);

// Numbers the layer's own planks (relation flag bits 0 and 1 clear) by module and
// writes "iElemModule"; nothing without a plank list. Throws std::runtime_error
// with the reason when the sample is no ID format (nothing written then).
void DoElemAutoModules(CFrameElem& layer, const std::string& sample, bool sameId);
