// Remembered layer states: saved before a layer is shown or unlocked, written
// back only when they differ from the layer's current state.
#include "ACAPI/HostCalls.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/LayerStates.hpp"

namespace kl {

void CAcadLayerStates::Save(const HostAttributeRecord& layer, bool unique) {
  if (unique) {
    for (const State& s : states)
      if (s.index == layer.header.index) return;
  }
  states.push_back({layer.header.index, layer.header.flags, layer.layer.conClassId});
}

void CAcadLayerStates::Restore() {
  for (const State& s : states) {
    HostAttributeRecord rec{};
    rec.header.typeID = HostAttrType::Layer;
    rec.header.index = s.index;
    if (HostAttributeGet(&rec) != NoError) continue;
    if (rec.header.flags == s.flags && rec.layer.conClassId == s.value) continue;
    rec.header.flags = s.flags;
    rec.layer.conClassId = s.value;
    HostAttributeModify(&rec, nullptr);
  }
  states.clear();
}

}  // namespace kl
