// The command "dcor" (DemoCornerCommand.hpp).
#include "Demo/DemoCornerCommand.hpp"

#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Demo/DemoFrameCommand.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/RegenerateElements.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// The element layer part "FrameElement".
constexpr const char* kElementLayerPart = "{62E4BE5A-8A8D-4332-BCEF-576D35CFDF77}";
// W1 the front wall, W3 the back wall (they run through), W2 and W4 the side walls,
// W5 the inner wall.
constexpr const char* kWalls[] = {"W1", "W2", "W3", "W4", "W5"};
// An element's start and end along its length (the element x of a wall).
constexpr int kCornerStart = 1;
constexpr int kCornerEnd = 2;

// One layer of each wall of the table on the ground floor, in the table's order.
std::vector<API_Guid> FindWalls() {
  const Int32 layerPart = CheckLibPartLoadedX(GS::Guid::Parse(kElementLayerPart));
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "dcor: the objects cannot be listed");
  std::vector<API_Guid> found;
  for (const char* id : kWalls) {
    bool met = false;
    for (std::size_t i = 0; i < objects.Count() && !met; ++i) {
      const kl::CElemListHolder::CElem* item = objects.GetItem(i);
      if (item == nullptr || item->libInd != layerPart) continue;
      HostElementRecord layer{};
      objects.GetElemX(i, layer);
      if (layer.header.floorInd != 0) continue;
      CFrameElemParent element;
      if (!element.Open(layer.header.guid, false) || element.GetId() != id) continue;
      found.push_back(layer.header.guid);
      met = true;
    }
    if (!met) kl::ThrowAcadException(kFrameError, "dcor: the element %s is missing", id);
  }
  return found;
}

void CornersAndLintels(const std::vector<API_Guid>& walls) {
  for (const int corner : {kCornerStart, kCornerEnd}) {
    AssignElementCornerInCommand({walls[0], walls[2]}, corner, "L through", OptionType::CustomCorner, true, true, false);
    AssignElementCornerInCommand({walls[4]}, corner, "t-junction", OptionType::Corner, false, false, false);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    CFrameElemParent element;
    element.Open(walls[i], true);
    SetLayerOption(element.GetMasterElemX(), "lintels", true, "studs=1");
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
    CFrameDemoReadEnv read;
    try {
      walls = FindWalls();
    } catch (const kl::CAcadException& e) {
      if (silent)
        Settings().LogException(e, "dcor");
      else
        Settings().AlertException(e, "dcor");
      return kl::ErrorCodeOr(e, kFrameError);
    }
  }
  CFrameOpEnv env;
  return RunEnvCommand(env, true, [&] { CornersAndLintels(walls); }, silent);
}

GSErrCode RegisterDemoCornerCommand() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoCornerCommandCode, kDemoCornerCommandVersion,
                                     &DemoCornerCommandHandler);
}
