// Deleting the listed elements, with the layer hooks.
//
// Layers that are hidden are shown for the deletion and hidden again afterwards (a
// layer left shown fails the deletion: the caller's command then takes it back);
// elements on layers that are locked or not the user's stay in place (unless a hook
// accepts the layer), stay listed and make the result non-zero.
#include <cstring>
#include <map>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "KlHost/ElemList.hpp"
#include "KlUi/UiHelpers.hpp"

namespace kl {
namespace {

std::vector<LayerHook>& Hooks() {
  static std::vector<LayerHook> hooks;
  return hooks;
}

GSErrCode ReadLayer(Int32 index, HostAttributeRecord& layer) {
  std::memset(&layer, 0, sizeof layer);
  layer.header.typeID = HostAttrType::Layer;
  layer.header.index = index;
  return HostAttributeGet(&layer);
}

GSErrCode SetHidden(Int32 index, bool hidden) {
  HostAttributeRecord layer{};
  const GSErrCode err = ReadLayer(index, layer);
  if (err != NoError) return err;
  if (hidden)
    layer.header.flags = Int16(layer.header.flags | HostLayerFlag::Hidden);
  else
    layer.header.flags = Int16(layer.header.flags & ~HostLayerFlag::Hidden);
  return HostAttributeModify(&layer, nullptr);
}

// Hides the layers shown for a deletion again; the first refusal, or 0.
GSErrCode HideAgain(const std::vector<Int32>& shown) {
  GSErrCode first = NoError;
  for (Int32 l : shown) {
    const GSErrCode err = SetHidden(l, true);
    if (first == NoError) first = err;
  }
  return first;
}

}  // namespace

void RegisterLayerHook(LayerHook hook) {
  if (hook != nullptr) Hooks().push_back(hook);
}
void ClearLayerHooks() { Hooks().clear(); }

GSErrCode CElemListHolder::DeleteElems() {
  if (entries_.empty()) return NoError;
  CAcadWaitCursor wait;
  std::map<Int32, bool> accepted;  // layer index -> usable for this deletion
  std::vector<Int32> shown;        // hidden layers shown for the deletion
  std::vector<API_Guid> taken;
  GSErrCode skippedBecause = NoError;
  try {
    taken.reserve(entries_.size());
    for (const auto& e : entries_) {
      HostElementRecord rec{};
      rec.header.typeID = e->type;
      rec.header.guid = e->guid;
      GSErrCode err = ACAPI_Element_Get(&rec, 0);
      if (err != NoError) {
        if (skippedBecause == NoError) skippedBecause = err;
        continue;
      }
      const Int32 layerIndex = rec.header.layer;
      auto known = accepted.find(layerIndex);
      if (known == accepted.end()) {
        HostAttributeRecord layer{};
        const GSErrCode read = ReadLayer(layerIndex, layer);
        bool usable = read == NoError;
        if (!usable && skippedBecause == NoError) skippedBecause = read;
        const Int16 bad = HostLayerFlag::Hidden | HostLayerFlag::Locked | HostLayerFlag::NotMine;
        if (usable && (layer.header.flags & bad) != 0) {
          bool hooked = false;
          for (LayerHook hook : Hooks())
            if (hook(rec)) {
              hooked = true;
              break;
            }
          // A hook may have changed the layer even when it did not accept it.
          const GSErrCode reread = hooked ? NoError : ReadLayer(layerIndex, layer);
          if (reread != NoError) {
            if (skippedBecause == NoError) skippedBecause = reread;
            continue;
          }
          if (!hooked) {
            if ((layer.header.flags & (HostLayerFlag::Locked | HostLayerFlag::NotMine)) != 0) {
              usable = false;
              if (skippedBecause == NoError)
                skippedBecause = (layer.header.flags & HostLayerFlag::Locked) != 0 ? APIERR_LOCKEDLAY : APIERR_NOTMINE;
              continue;  // checked again for the next element on it
            }
            if ((layer.header.flags & HostLayerFlag::Hidden) != 0 && SetHidden(layerIndex, false) != NoError) {
              if (skippedBecause == NoError) skippedBecause = APIERR_HIDDENLAY;
              continue;
            }
            if ((layer.header.flags & HostLayerFlag::Hidden) != 0) shown.push_back(layerIndex);
          }
        }
        known = accepted.emplace(layerIndex, usable).first;
      }
      if (known->second)
        taken.push_back(e->guid);
      else if (skippedBecause == NoError)
        skippedBecause = APIERR_BADINDEX;  // its layer could not be read
    }
  } catch (const std::bad_alloc&) {
    HideAgain(shown);
    return APIERR_MEMFULL;
  }
  GSErrCode err = taken.empty() ? NoError : HostElementDelete(taken.data(), Int32(taken.size()));
  const GSErrCode hidden = HideAgain(shown);
  if (err == NoError) err = hidden;
  if (err != NoError) return err;
  // The deleted elements leave the list; the skipped ones stay for the caller.
  GuidSet gone(taken.begin(), taken.end());
  std::vector<std::unique_ptr<CElem>> kept;
  for (auto& e : entries_)
    if (gone.count(e->guid) == 0) kept.push_back(std::move(e));
  if (kept.empty()) {
    Clear();
  } else {
    entries_ = std::move(kept);
    if (index_) {
      index_->clear();
      for (auto& e : entries_) (*index_)[e->guid] = e.get();
    }
  }
  return skippedBecause;
}

}  // namespace kl
