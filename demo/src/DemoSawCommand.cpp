// The command "dsaw" (DemoSawCommand.hpp).
#include "Demo/DemoSawCommand.hpp"

#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Demo/DemoElementLayers.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// The selection's options: the floor plan's selection replaced, no questions.
constexpr Int32 kSelectLayerOptions = kl::CAcadElemSelect::kClearSelection | kl::CAcadElemSelect::kSilent;

// Expects a null GUID in sawn: the test after the loop takes a GUID that is still null as the sign
// that no layer was sawn.
void SawWall(const API_Guid& wall, API_Guid& sawn) {
  CFrameElemParent element;
  element.Open(wall, true);
  // Handed to every attempt below; its Select is not called here, as the caller selects the sawn
  // layer itself.
  kl::CAcadElemSelect made(0, kSelectLayerOptions);
  // The sheathing: the first boarded layer that a drawing shows.
  for (auto& layer : element.layers) {
    if (layer->Boards().empty()) continue;
    // A false answer moves on to the next layer. With an unboarded layer, a boarded one that
    // answers false and two more boarded ones, the third is sawn and the fourth is not tried.
    if (layer->CreateSawCuts({}, made, 0)) {
      sawn = layer->GetGuid();
      break;
    }
  }
  if (IsNullGuid(sawn))
    kl::ThrowAcadException(kFrameError, "dsaw: element %s has no board in a drawing", element.GetId().c_str());
}

GSErrCode DemoSawCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoSawCommandHandler", [&] { return SawDemoBoards(silentMode); });
}

}  // namespace

GSErrCode SawDemoBoards(bool silent) {
  std::vector<API_Guid> walls;
  {
    // Lives only in this block, so reading has ended before the operation environment is opened.
    CFrameDemoReadEnv read;
    try {
      walls = FindDemoElementLayers("dsaw");
    } catch (const kl::CAcadException& e) {
      if (silent)
        Settings().LogException(e, "dsaw");
      else
        Settings().AlertException(e, "dsaw");
      return kl::ErrorCodeOr(e, kFrameError);
    }
  }
  API_Guid sawn{};
  CFrameOpEnv env;
  // Only the first wall found is sawn. The GUID comes back through the captured reference.
  const GSErrCode err = RunEnvCommand(env, true, [&] { SawWall(walls.front(), sawn); }, silent);
  // After a failure the user's selection stays as it was, since the replacing selection is built
  // only further down.
  if (err != NoError) return err;
  // The layer sawn, selected for the automations that list its saw lines.
  kl::CAcadElemSelect layer(0, kSelectLayerOptions);
  layer.AddElemByGuid(sawn);
  layer.Select();
  return NoError;
}

GSErrCode RegisterDemoSawCommand() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoSawCommandCode, kDemoSawCommandVersion,
                                     &DemoSawCommandHandler);
}
