// The renumbering as the script requests use it (see Palettes/RenumElems.hpp).
#include <string>
#include <vector>

#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankTimber.hpp"
#include "Palettes/RenumElems.hpp"

void InstallPlankRenumbering() {
  LuaHooks().renumberPlanks = [](const std::string& base, std::vector<IFramePlankHandler*>& planks,
                                 std::string& error) {
    CFrameRenumElems renumberer;
    if (!ParseIdFormat(renumberer, base.c_str(), error, 0, -1)) return false;
    if (planks.empty()) return true;
    std::vector<IFrameRenumElem*> objects(planks.begin(), planks.end());
    renumberer.Renumber(nullptr, &objects, kRenumOrderLength);
    return true;
  };
  RenumHooks().parentPlank = [](IFramePlankHandler& plank) -> IFramePlankHandler* {
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&plank);
    if (timber == nullptr || IsNullGuid(timber->parentGuid) || CFrameOpEnv::Newest() == nullptr) return nullptr;
    return GetPlankX(timber->parentGuid, false);
  };
}
