// The renumbering as the script requests use it (see Palettes/RenumElems.hpp).
#include <string>
#include <vector>

#include "Core/Services.hpp"
#include "Core/TextCatalogue.hpp"
#include "Plank/CmdContext.hpp"
#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankTimber.hpp"
#include "Palettes/RenumDlg.hpp"
#include "Palettes/RenumElems.hpp"

// Connects the renumbering to its users: scripts can number planks or just have IDs formatted,
// palettes get the selection command, and the renumbering itself learns how to find a plank's
// parent. The script hooks keep a pointer to the services, which must therefore outlive them. Each
// script call builds its own CFrameRenumElems, so no numbering state passes from one call to the
// next.
void InstallPlankRenumbering(const CFrameServices& services) {
  const CFrameServices* held = &services;
  LuaHooks().renumberPlanks = [held](const std::string& base, std::vector<IFramePlankHandler*>& planks,
                                     std::string& error) {
    CFrameRenumElems renumberer;
    // The base is parsed before the planks are looked at, so a bad one is reported even when there
    // are none.
    if (!ParseIdFormat(held->Texts(), renumberer, base.c_str(), error, 0, -1)) return false;
    if (planks.empty()) return true;
    std::vector<IFrameRenumElem*> objects(planks.begin(), planks.end());
    renumberer.Renumber(nullptr, &objects, kRenumOrderLength);
    return true;
  };
  LuaHooks().moduleIds = [held](const std::string& sample, std::size_t count, bool sameId,
                                std::vector<std::string>& ids, std::string& error) {
    CFrameRenumElems renumberer;
    // Emptied before the parse, so a failed call returns no IDs from earlier.
    ids.clear();
    if (!ParseIdFormat(held->Texts(), renumberer, sample.c_str(), error, -1, -1)) return false;
    for (std::size_t i = 0; i < count; ++i) ids.push_back(renumberer.FormatId(!sameId, nullptr));
    return true;
  };
  RenumSelectionCommand() = RenumberElementSelection;
  // The parent is looked up in the command the plank works for; a plank no command
  // holds has none.
  RenumHooks().parentPlank = [](IFramePlankHandler& plank) -> IFramePlankHandler* {
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&plank);
    if (timber == nullptr || IsNullGuid(timber->parentGuid)) return nullptr;
    const CFrameCmdContext* context = timber->CmdContext();
    if (context == nullptr || context->Innermost() == nullptr) return nullptr;
    return context->GetPlank(timber->parentGuid, false);
  };
}
