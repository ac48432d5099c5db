// Internal: the clear functions of each SpSystem concern, called by Reset so that
// one call returns the whole stand-in system to its start state.
#pragma once

namespace SpSystem::Internal {
void ClearFolders();
void ClearUnansweredPrompts();
void ClearMessageBoxState();
void ClearModifierKeys();
void ClearClipboard();
void ClearShell();
void ClearFileDialogs();
void ClearLanguage();
void ClearPointInput();
void ClearWaitCursor();
void ClearResources();
void ClearPrograms();
}  // namespace SpSystem::Internal
