// The renumbering the script requests borrow, lent as the add-on's start lends it
// (the palettes' renumbering, built on the core's renumbering engine): the tests of
// the script host and of the element requests get it without the palettes.
//   - "renumberPlanks": the planks numbered in length order from the ID base;
//   - "moduleIds": count IDs from a sample, the counter advancing unless sameId;
//   - "parentid" in IDs: the plank a reinforcement plank was made from, while a
//     command holds it.
#pragma once
#include <string>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Core/RenumElems.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankTimber.hpp"
#include "Script/LuaHandler.hpp"

namespace coretest {

inline void InstallScriptRenumbering() {
  LuaHooks().renumberPlanks = [](const std::string& base, std::vector<IFramePlankHandler*>& planks,
                                 std::string& error) {
    CFrameRenumElems renumberer;
    if (!ParseIdFormat(Settings().Texts(), renumberer, base.c_str(), error, 0, -1)) return false;
    if (planks.empty()) return true;
    std::vector<IFrameRenumElem*> objects(planks.begin(), planks.end());
    renumberer.Renumber(nullptr, &objects, kRenumOrderLength);
    return true;
  };
  LuaHooks().moduleIds = [](const std::string& sample, std::size_t count, bool sameId, std::vector<std::string>& ids,
                            std::string& error) {
    CFrameRenumElems renumberer;
    ids.clear();
    if (!ParseIdFormat(Settings().Texts(), renumberer, sample.c_str(), error, -1, -1)) return false;
    for (std::size_t i = 0; i < count; ++i) ids.push_back(renumberer.FormatId(!sameId, nullptr));
    return true;
  };
  RenumHooks().parentPlank = [](IFramePlankHandler& plank) -> IFramePlankHandler* {
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&plank);
    if (timber == nullptr || IsNullGuid(timber->parentGuid) || CFrameOpEnv::Newest() == nullptr) return nullptr;
    return GetPlankX(timber->parentGuid, false);
  };
}

}  // namespace coretest
