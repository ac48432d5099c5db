// The command "dfrm" (DemoFrameCommand.hpp).
#include "Demo/DemoFrameCommand.hpp"

#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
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

// Passes nullptr because a command run from the host has no caller waiting for the number of
// layers.
GSErrCode DemoFrameCommandHandler(GSHandle, GSPtr, bool silentMode) {
  return GuardedDemoStep("DemoFrameCommandHandler", [&] { return FrameDemoElements(silentMode, nullptr); });
}

}  // namespace

// The outer loop runs over the wanted IDs and the inner one over the host's objects, so the answer
// follows the table's order and not the order in which the host lists the objects.
std::vector<API_Guid> FindDemoElementLayers(const char* command) {
  const Int32 layerPart = CheckLibPartLoadedX(GS::Guid::Parse(kElementLayerPart));
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "%s: the objects cannot be listed", command);
  std::vector<API_Guid> found;
  for (const char* id : kDemoFramedElements) {
    bool met = false;
    for (std::size_t i = 0; i < objects.Count() && !met; ++i) {
      const kl::CElemListHolder::CElem* item = objects.GetItem(i);
      if (item == nullptr || item->libInd != layerPart) continue;
      HostElementRecord layer{};
      objects.GetElemX(i, layer);
      // Only the ground floor counts: a layer with a wanted ID on another story is ignored.
      if (layer.header.floorInd != 0) continue;
      CFrameElemParent element;
      if (!element.Open(layer.header.guid, false) || element.GetId() != id) continue;
      found.push_back(layer.header.guid);
      met = true;
    }
    // One missing ID fails the whole search, so a caller never goes on with part of the elements.
    if (!met) kl::ThrowAcadException(kFrameError, "%s: the element %s is missing", command, id);
  }
  return found;
}

// Finds the layers first, then hands them all to one RegenerateElements call that creates their
// planks. `layers` may be null.
GSErrCode FrameDemoElements(bool silent, int* layers) {
  std::vector<API_Guid> found;
  {
    // The reading environment lasts only for this block and is gone before the regeneration
    // starts.
    CFrameDemoReadEnv read;
    try {
      found = FindDemoElementLayers("dfrm");
    } catch (const kl::CAcadException& e) {
      // The search runs outside RegenerateElements, so its failure has to be reported here: logged
      // when silent, shown as an alert otherwise.
      if (silent)
        Settings().LogException(e, "dfrm");
      else
        Settings().AlertException(e, "dfrm");
      return kl::ErrorCodeOr(e, kFrameError);
    }
  }
  SFrameRegenerateResult result;
  // The story is passed by address, so it needs a variable that outlives the call.
  const Int16 drawingStory = kDemoDrawingStory;
  const GSErrCode err = RegenerateElements(found, kRegenerateCreatePlanks, 0, silent, &result, &drawingStory);
  // After an error the caller's count keeps its old value.
  if (err == NoError && layers != nullptr) *layers = result.layers;
  return err;
}

GSErrCode RegisterDemoFrameCommand() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoFrameCommandCode, kDemoFrameCommandVersion,
                                     &DemoFrameCommandHandler);
}
