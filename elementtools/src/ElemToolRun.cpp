// What the element palette's pages share (ElemToolRun.hpp).
#include "ElementTools/ElemToolRun.hpp"

#include <string>

#include "Boards/BoardOwner.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/KindRegistry.hpp"
#include "Core/TextCatalogue.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// The own plank kinds: timber planks, logs and boards.
constexpr UInt32 kOwnPlankKinds = 7;

}  // namespace

// With no stored block, Read still runs, on null data and length 0, so the caller gets whatever
// options it leaves for empty input. The length comes from the chunk header, which is why data and
// header must both be present before it is used.
CFrameElemOptionXml LoadGlobalOptionXml(const CFrameConfigStore& config) {
  CFrameElemOptionXml xml;
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kElemXmlPrefsTag, &header, 1);
  xml.Read(data, data != nullptr && header != nullptr ? header->length : 0);
  return xml;
}

// Uses the same tag and the same last argument, 1, as LoadGlobalOptionXml; change them together or
// the stored options are no longer found.
void StoreGlobalOptionXml(CFrameConfigStore& config, const CFrameElemOptionXml& xml) {
  const std::vector<unsigned char> bytes = xml.Write();
  config.SetBlock(kElemXmlPrefsTag, Int32(bytes.size()), 0, bytes.data(), 1);
}

// An empty selection is no failure: APIERR_NOSEL leaves the list empty and the caller decides what
// that means. Any other error throws.
void ReadSelection(kl::CElemListHolder& selection, Int32 type) {
  selection.sectionToParent = true;
  const GSErrCode err = selection.FillFromSelection(type, false, true, false, true);
  if (err != NoError && err != APIERR_NOSEL)
    kl::ThrowAcadException(err, "The selection cannot be read");
}

// Layers come back in the order they are first met, each once. The count in selected is taken
// before any filtering, so a caller can tell an empty selection from one that holds no layer.
std::vector<API_Guid> CollectSelectedLayers(const CFrameCmdContext& ctx, std::size_t* selected) {
  kl::CElemListHolder selection;
  ReadSelection(selection, 0);
  if (selected != nullptr) *selected = selection.Count();
  std::vector<API_Guid> layers;
  kl::GuidSet seen;
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    const kl::CElemListHolder::CElem* item = selection.GetItem(i);
    if (item == nullptr) continue;
    API_Guid layer{};
    if (item->type == HostElemType::Object && ctx.Services().Kinds().IsLibPartOf(item->libInd, FramePart::Element)) {
      layer = item->guid;
    } else if (IFramePlankHandler* plank = dynamic_cast<IFramePlankHandler*>(ctx.GetElem(item->guid, kOwnPlankKinds))) {
      // A plank stands for the layer that owns it; one without an owner relation adds nothing.
      if (!FindOwnerRelation(plank->GetRelations(), layer)) continue;
    } else {
      continue;
    }
    // With a layer and two of its own planks selected, selected is 3 and one guid is returned.
    if (seen.insert(layer).second) layers.push_back(layer);
  }
  return layers;
}

// Work that returns false ends the environment without Close and still yields NoError, so nothing
// is thrown for it.
void RunElemToolCommand(CFrameOpEnv& env, const std::function<bool()>& work) {
  const std::string undoName = env.Context().Texts().UndoName();
  const GSErrCode err = kl::CallUndoableCommand(undoName.c_str(), [&]() -> GSErrCode {
    env.Begin(true);
    if (!work()) {
      env.End();
      return NoError;
    }
    return env.Close(nullptr, false) ? NoError : APIERR_CANCEL;
  });
  if (err != NoError) {
    // A failed Close reaches this point only as APIERR_CANCEL, so the exception kept by the
    // environment is thrown first, as it names the real cause.
    if (const std::exception* failure = env.CloseFailure()) kl::RethrowCopy(*failure);
    kl::ThrowAcadException(err, "The command was not completed");
  }
}
