// The command "dcor" (DemoCornerCommand.hpp).
#include "Demo/DemoCornerCommand.hpp"

#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Demo/DemoElementLayers.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/RegenerateElements.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// The walls are kDemoFramedElements: W1 to W4 the outer walls, W5 the inner wall.

void LintelsAndPlanks(const std::vector<API_Guid>& walls) {
  // Entries 0 to 3 are W1 to W4, because FindDemoElementLayers keeps the table's order; W5 at
  // index 4 gets no lintel option but is still regenerated below.
  for (std::size_t i = 0; i < 4; ++i) {
    CFrameElemParent element;
    element.Open(walls[i], true);
    SetLayerOption(element.GetMasterElemX(), "lintels", true, "studs=1");
    // Saved here because the regeneration below is handed only the GUIDs in walls, not these open
    // element objects.
    element.Save();
  }
  // The drawings on the drawing floor follow the walls' new frames.
  const Int16 drawingStory = kDemoDrawingStory;
  RegenerateElementsInCommand(walls, kRegenerateCreatePlanks, 0, &drawingStory);
}

GSErrCode DemoCornerCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoCornerCommandHandler", [&] { return CornerDemoElements(silentMode); });
}

}  // namespace

GSErrCode CornerDemoElements(bool silent) {
  std::vector<API_Guid> walls;
  {
    // The read environment lives only in this block, so its destructor ends it before the changing
    // environment runs, on the early return too.
    CFrameDemoReadEnv read;
    try {
      // Looked up before RunEnvCommand, so a missing element returns its error without any change
      // having been started.
      walls = FindDemoElementLayers("dcor");
    } catch (const kl::CAcadException& e) {
      if (silent)
        Settings().LogException(e, "dcor");
      else
        Settings().AlertException(e, "dcor");
      return kl::ErrorCodeOr(e, kFrameError);
    }
  }
  CFrameOpEnv env;
  // The option change and the regeneration share one RunEnvCommand, so they form a single command.
  return RunEnvCommand(env, true, [&] { LintelsAndPlanks(walls); }, silent);
}

GSErrCode RegisterDemoCornerCommand() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoCornerCommandCode, kDemoCornerCommandVersion,
                                     &DemoCornerCommandHandler);
}
