// The command "dwgt" (DemoWeightCommands.hpp).
#include "Demo/DemoWeightCommands.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Demo/DemoCutCommand.hpp"
#include "Demo/DemoFloorCommands.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemWeight.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/FileText.hpp"

namespace {

// The element layer part "FrameElement".
constexpr const char* kElementLayerPart = "{62E4BE5A-8A8D-4332-BCEF-576D35CFDF77}";

// The ground floor's elements, each once, in ID order.
std::vector<CFrameElemParent*> GroundFloorElements(CFrameElemParentList& elements) {
  const Int32 layerPart = CheckLibPartLoadedX(GS::Guid::Parse(kElementLayerPart));
  kl::CElemListHolder objects;
  if (const GSErrCode listed = objects.Fill(HostElemType::Object, 0, true); listed != NoError)
    kl::ThrowAcadException(listed, "the objects cannot be listed");
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    // The list item already carries the part index, so the full record is read only for element
    // layers.
    const kl::CElemListHolder::CElem* item = objects.GetItem(i);
    if (item == nullptr || item->libInd != layerPart) continue;
    HostElementRecord layer{};
    objects.GetElemX(i, layer);
    // Several layers may lead to the same element, so it is the list of elements, not this loop,
    // that settles how many there are.
    if (layer.header.floorInd == 0) elements.AddElem(layer.header.guid, true, 1, true);
  }
  // Each ID is fetched once and kept beside its element, instead of being asked for in every
  // comparison.
  std::vector<std::pair<std::string, CFrameElemParent*>> byId;
  for (auto& element : elements.elems) byId.emplace_back(element->GetId(), element.get());
  // IDs compare as text, so "W10" comes before "W2"; elements with equal IDs keep the order in
  // which they were added.
  std::stable_sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CFrameElemParent*> out;
  for (auto& [id, element] : byId) out.push_back(element);
  // The pointers are borrowed from the caller's list and are valid only as long as that list
  // lives.
  return out;
}

// Shared frame for commands that turn the model into text. The work takes no arguments and returns
// the text; a host error it throws is reported under the command's name.
template <class Work>
GSErrCode RunReadCommand(const char* name, bool silent, Work work) {
  return GuardedDemoStep(name, [&] {
    try {
      // Declared inside the try block, so it is destroyed before a handler logs or alerts the
      // error.
      CFrameDemoReadEnv read;
      const std::string text = work();
      if (!CopyTextToClipboard(text.c_str(), true))
        kl::ThrowAcadException(kFrameError, "%s: the clipboard refused the text", name);
    } catch (const kl::CAcadException& e) {
      if (silent)
        Settings().LogException(e, name);
      else
        Settings().AlertException(e, name);
      return kl::ErrorCodeOr(e, kFrameError);
    }
    return GSErrCode(NoError);
  });
}

GSErrCode WeightHandler(GSHandle, GSPtr, bool silent) { return RunReadCommand("dwgt", silent, ElementWeightsText); }

}  // namespace

std::string ElementWeightsText() {
  // Owns the elements that the loop's pointers refer to, so it must outlive the loop.
  CFrameElemParentList elements;
  std::string out = std::string(kDemoWeightHeader) + "\n";
  for (CFrameElemParent* element : GroundFloorElements(elements)) {
    // A fresh copy for each element, because the tags are replaced in place and the next element
    // needs them again.
    std::string stamp = kDemoStampText;
    element->ReplaceStampTags(stamp);
    out += "\nelement " + element->GetId() + ": " + stamp + "\n";
    // Made anew for each element, so no weight carries over into the next report.
    CFrameElemWeight weight;
    element->CalcWeight(weight);
    weight.FormatReport(out);
  }
  return out;
}

GSErrCode RegisterDemoWeightCommands() {
  return ACAPI_AddOnCommand_Register(&kSparvikModulId, kDemoWeightCommandCode, kDemoWeightCommandVersion,
                                     &WeightHandler);
}
