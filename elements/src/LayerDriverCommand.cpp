// The regeneration of chosen elements as one command (Elements/RegenerateElements.hpp).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Elements/ElemParent.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerEdits.hpp"
#include "Elements/RegenerateElements.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/SettingsBlock.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// The main settings block's bytes of the drawing updates' options.
constexpr std::size_t kFrs1UpdateDimensionLines = 269;
constexpr std::size_t kFrs1CleanupElevations = 270;

}  // namespace

SFrameRegenerateResult RegenerateElementsInCommand(const CFrameCmdContext& ctx, const std::vector<API_Guid>& layers,
                                                   int kind, int flags, const Int16* drawingStory) {
  SFrameRegenerateResult result;
  CFrameElemParentList list;
  for (const API_Guid& guid : layers) list.AddElem(ctx, guid, true);

  // The selected layers (only they are rebuilt with kRegenerateFlagOnlyLayers).
  kl::GuidSet selected(layers.begin(), layers.end());
  const bool onlyLayers = (flags & kRegenerateFlagOnlyLayers) != 0;
  const bool regenerate = kind != kRegenerateUpdate;

  CFrameProjSettings settings;
  settings.LoadPrefs();
  const CFrameSettingsBlock& record = ctx.Config().Record();
  const bool drawingOptions = !((kind != kRegenerateUpdate && !onlyLayers) || (flags & 3) != 0);
  settings.SetKeepsDimLines(drawingOptions && record.Byte(kFrs1UpdateDimensionLines) != 0);
  settings.SetNoCleanup(drawingOptions && record.Byte(kFrs1CleanupElevations) != 0);
  settings.notRegenerating = (kind == kRegenerateUpdate || onlyLayers) && (flags & kRegenerateFlagReposition) == 0;
  settings.makeAnew = (flags & kRegenerateFlagRebuild) != 0 || (kind == kRegenerateCreatePlanks && !onlyLayers);

  SortById(list);
  const bool writeGrid = (flags & kRegenerateFlagWriteGrid) != 0;

  CFrameDrawingList drawings;
  bool haveDrawings = false;
  for (auto& owned : list.elems) {
    CFrameElemParent* element = owned.get();
    CFrameElem* master = element->GetMasterElem();
    if (master == nullptr) continue;
    // A damaged element is left as it is stored; the others still regenerate.
    if (element->RefuseDamaged(ctx, "regeneration")) continue;
    // The page's grid choice goes into every layer before its planks are made.
    bool gridChanged = false;
    if (writeGrid) {
      const UInt8 want = (flags & kRegenerateFlagUseGrid) != 0 ? 1 : 0;
      for (auto& layer : element->layers) gridChanged = gridChanged || layer->Data().settings.useGrid != want;
      if (gridChanged) SetUseGrid(*element, want != 0);
    }
    Int16 story = master->Elem().header.floorInd;
    settings.layerName = master->Data().settings.hostLayerName;
    settings.layer = settings.ResolveLayer(ctx);
    std::vector<API_Guid> projections;
    if (!element->CollectPlankExtents(ctx, projections, &story)) {
      // Without drawings yet: they are made anew from here on.
      settings.notRegenerating = false;
      settings.makeAnew = true;
      settings.SetKeepsDimLines(false);
      settings.SetNoCleanup(false);
    }
    settings.story = story;
    settings.drawingContext = false;
    HostElementRecord frame{};
    if (drawingStory != nullptr) {
      settings.story = story = *drawingStory;
      settings.drawingContext = true;
    } else if (!IsNullGuid(OwnDrawingFrame(*master, frame))) {
      // No drawing story named: an elevation drawing the element already has is
      // redrawn where it stands.
      settings.story = story = frame.header.floorInd;
      settings.drawingContext = true;
    }
    if (!haveDrawings || drawings.story != story) {
      drawings.CollectStory(ctx, story, ctx.Scope().GetAllObjects(), false, false);
      haveDrawings = true;
    }
    // A refresh saves the layers only when it changed what they store (their
    // relations, or the free projections the drawing dropped): an unchanged
    // element is not written.
    std::vector<std::vector<unsigned char>> before;
    std::vector<std::size_t> freeBefore;
    for (auto& layer : element->layers) {
      before.push_back(layer->Relations().Serialize());
      freeBefore.push_back(layer->Data().projections.size());
    }
    const bool updated = UpdateLayersAndPlanks(ctx, *element, &drawings, settings, regenerate,
                                               onlyLayers ? &selected : nullptr, nullptr);
    bool changed = regenerate || gridChanged;
    for (std::size_t i = 0; i < element->layers.size() && !changed; ++i)
      changed = element->layers[i]->Relations().Serialize() != before[i] ||
                element->layers[i]->Data().projections.size() != freeBefore[i];
    if (updated && changed) element->Save();
    if (GenerationSteps().CheckPlankCollisions(*element)) ++result.collisions;
    ++result.elements;
  }
  // An element without layers has no master and was passed over: it adds none.
  result.layers = int(CountElemLayers(list));
  return result;
}

GSErrCode RegenerateElements(const CFrameServices& services, const std::vector<API_Guid>& layers, int kind, int flags,
                             bool silent, SFrameRegenerateResult* result, const Int16* drawingStory) {
  CFrameOpEnv env(services);
  SFrameRegenerateResult made;
  const GSErrCode err = RunEnvCommand(
      env, true, [&] { made = RegenerateElementsInCommand(env.Context(), layers, kind, flags, drawingStory); }, silent);
  if (err == NoError && result != nullptr) *result = made;
  return err;
}
