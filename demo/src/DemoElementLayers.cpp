// The ground floor's elements looked up by their IDs (DemoElementLayers.hpp).
#include "Demo/DemoElementLayers.hpp"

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

}  // namespace

// Answers one layer GUID for each ID in kDemoFramedElements, in that table's order, and throws
// instead of returning a shorter list. `command` only prefixes the messages.
std::vector<API_Guid> FindDemoElementLayers(const char* command) {
  const Int32 layerPart = CheckLibPartLoadedX(GS::Guid::Parse(kElementLayerPart));
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "%s: the objects cannot be listed", command);
  std::vector<API_Guid> found;
  for (const char* id : kDemoFramedElements) {
    bool met = false;
    // A match ends the scan, so an ID shared by several layers still gives one GUID: the first in
    // the host's list.
    for (std::size_t i = 0; i < objects.Count() && !met; ++i) {
      const kl::CElemListHolder::CElem* item = objects.GetItem(i);
      // The list item's library index sorts out other objects before the costlier steps of
      // fetching the record and opening the element.
      if (item == nullptr || item->libInd != layerPart) continue;
      HostElementRecord layer{};
      objects.GetElemX(i, layer);
      if (layer.header.floorInd != 0) continue;
      CFrameElemParent element;
      // A layer that will not open is passed over like one with another ID; it matters only if no
      // other layer matches.
      if (!element.Open(layer.header.guid, false) || element.GetId() != id) continue;
      found.push_back(layer.header.guid);
      met = true;
    }
    if (!met) kl::ThrowAcadException(kFrameError, "%s: the element %s is missing", command, id);
  }
  return found;
}
