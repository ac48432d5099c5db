// The command "dlck" (DemoLockCommand.hpp).
#include "Demo/DemoLockCommand.hpp"

#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Core/FrameSettings.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Demo/DemoFrameCommand.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// "Locked in the element": every lock bit (GetPlankLockMask 15).
constexpr double kLockedInElement = 1;

// Locks a single board: the one with the smallest ID in the first layer that has boards. The
// change is made on the open board, so this has to run inside the command environment that
// LockDemoBoard sets up.
void LockFirstSheet(const API_Guid& wall) {
  CFrameElemParent element;
  element.Open(wall, true);
  for (auto& layer : element.layers) {
    std::vector<CFrameBoardPanel*> boards = CollectLayerBoards(layer->GetGuid(), layer->Relations());
    CFrameBoardPanel* first = nullptr;
    std::string firstId;
    for (CFrameBoardPanel* board : boards) {
      const std::string id = board->GetId();
      // IDs compare as text, not as numbers, so "10" comes before "9". With equal IDs the earlier
      // board stays, as the comparison is strict.
      if (first == nullptr || id < firstId) {
        first = board;
        firstId = id;
      }
    }
    // A layer without boards is passed over and the next one is tried.
    if (first == nullptr) continue;
    first->GetParams().SetNum("iElemLocked", kLockedInElement);
    first->GetParams().SetChanged();
    return;
  }
  // Reached only when no layer of the element has a board.
  kl::ThrowAcadException(kFrameError, "dlck: element %s has no boards", element.GetId().c_str());
}

GSErrCode DemoLockCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoLockCommandHandler", [&] { return LockDemoBoard(silentMode); });
}

}  // namespace

// Looks the walls up under a reading environment, which closes before the changing one opens
// below.
GSErrCode LockDemoBoard(bool silent) {
  std::vector<API_Guid> walls;
  {
    CFrameDemoReadEnv read;
    try {
      walls = FindDemoElementLayers("dlck");
    } catch (const kl::CAcadException& e) {
      if (silent)
        Settings().LogException(e, "dlck");
      else
        Settings().AlertException(e, "dlck");
      return kl::ErrorCodeOr(e, kFrameError);
    }
  }
  CFrameOpEnv env;
  // front() needs a filled list; the search throws when an ID is missing, so the first wall is the
  // first ID in the table.
  return RunEnvCommand(env, true, [&] { LockFirstSheet(walls.front()); }, silent);
}

GSErrCode RegisterDemoLockCommand() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoLockCommandCode, kDemoLockCommandVersion,
                                     &DemoLockCommandHandler);
}
