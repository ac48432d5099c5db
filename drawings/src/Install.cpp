// The drawings library's installer (Drawings/Install.hpp).
#include "Drawings/Install.hpp"

#include "Drawings/AccessoryIndex.hpp"
#include "Drawings/ElemElevation.hpp"
#include "Elements/GenerationServices.hpp"
#include "Script/LuaHandler.hpp"

namespace {

void DrawElement(CFrameCmdContext& ctx, CFrameElem& master, CFrameDrawingList& drawings,
                 CFrameProjSettings& settings, const XMLItem& projections, CFramePlankMap& map) {
  CFrameProjEnv env(ctx);
  env.printOrder.CollectStory(settings.story);
  env.drawings = &drawings;
  UpdateElemElevation(master, &env, settings, projections, map);
}

}  // namespace

void InstallDrawings() {
  SetElemDrawingEntry(&DrawElement);
  // "mc_getacc" answers from the accessory index.
  LuaHooks().accessories = &FindElementAccessories;
}
