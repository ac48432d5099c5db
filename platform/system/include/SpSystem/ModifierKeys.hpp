// Modifier keys held down, as set by the test or scenario. All up after Reset.
#pragma once

namespace SpSystem {

enum class ModifierKey { Shift = 0, Alt = 1, Ctrl = 2 };

void SetModifierKey(ModifierKey key, bool down);
bool IsModifierKeyDown(ModifierKey key);
void ReleaseAllModifierKeys();

}  // namespace SpSystem
