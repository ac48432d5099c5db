// Modifier keys: three flags, all up at start and after Reset.
#include "SpSystem/ModifierKeys.hpp"

#include "SystemState.hpp"

namespace SpSystem {

namespace {
constexpr int kKeyCount = 3;
bool gKeys[kKeyCount] = {false, false, false};
int Slot(ModifierKey key) { return static_cast<int>(key); }
}  // namespace

void SetModifierKey(ModifierKey key, bool down) { gKeys[Slot(key)] = down; }
bool IsModifierKeyDown(ModifierKey key) { return gKeys[Slot(key)]; }
void ReleaseAllModifierKeys() {
  for (bool& k : gKeys) k = false;
}

namespace Internal {
void ClearModifierKeys() { ReleaseAllModifierKeys(); }
}  // namespace Internal

}  // namespace SpSystem
