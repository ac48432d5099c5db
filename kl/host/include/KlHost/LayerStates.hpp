// Layer flags remembered before a command shows or unlocks layers, and put back
// afterwards. Only layers whose flags or value really changed are written back.
#pragma once
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

class CAcadLayerStates {
 public:
  struct State {
    Int32 index = 0;
    Int16 flags = 0;
    Int32 value = 0;  // the layer's intersection group
  };

  // Remembers the layer's state; with unique, a layer already remembered keeps its first state.
  void Save(const HostAttributeRecord& layer, bool unique);
  // Writes back every remembered layer that changed, then forgets them all.
  // Layers that cannot be read are skipped; write failures are ignored.
  void Restore();

  std::vector<State> states;
};

}  // namespace kl
