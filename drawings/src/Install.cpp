// The drawings library's installer (Drawings/Install.hpp).
#include "Drawings/Install.hpp"

#include <map>
#include <memory>

#include "Drawings/AccessoryIndex.hpp"
#include "Drawings/ElemElevation.hpp"
#include "Elements/GenerationServices.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Script/LuaHandler.hpp"

namespace {

// The print frames of each drawing story as this command's drawings left them. A
// regeneration draws every element it touches: reading the story's objects afresh
// for each would cost each drawing as much as the whole story holds.
struct SCommandDrawingRows {
  std::map<Int16, CFrameDrawingRow> byStory;
};

void DrawElement(CFrameCmdContext& ctx, CFrameElem& master, CFrameDrawingList& drawings,
                 CFrameProjSettings& settings, const XMLItem& projections, CFramePlankMap& map) {
  std::shared_ptr<void>& held = ctx.Scope().Caches().ElemOpData().drawingRows;
  if (held == nullptr) held = std::make_shared<SCommandDrawingRows>();
  auto& rows = static_cast<SCommandDrawingRows*>(held.get())->byStory;
  const Int16 story = settings.story;
  CFrameProjEnv env(ctx);
  if (auto it = rows.find(story); it != rows.end()) {
    env.printOrder = it->second;
  } else {
    env.printOrder.CollectStory(story);
  }
  env.drawings = &drawings;
  // A drawing that fails part way may have left frames the row does not know of:
  // the next one reads the story again.
  rows.erase(story);
  UpdateElemElevation(master, &env, settings, projections, map);
  if (env.printOrder.FoldRecorded()) rows.emplace(story, std::move(env.printOrder));
}

}  // namespace

void InstallDrawings() {
  SetElemDrawingEntry(&DrawElement);
  // "mc_getacc" answers from the accessory index.
  LuaHooks().accessories = &FindElementAccessories;
}
