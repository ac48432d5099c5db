// Reset of the library's process-wide state.
#include "DG/LibraryState.hpp"

#include "DG/Dialog.hpp"
#include "DG/DialogResource.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/Unit.hpp"

namespace DG {

void ResetLibraryState() {
  // Closing may close or open other palettes from their handlers: repeat until none is open,
  // bounded so that a handler that keeps reopening its palette cannot loop for ever.
  constexpr int MaxRounds = 100;
  for (int round = 0; round < MaxRounds && !Palette::GetOpenPalettes().empty(); ++round) {
    Palette* newest = Palette::GetOpenPalettes().back();
    newest->EndEventProcessing();
  }
  ScriptedUser::Reset();
  ClearDialogResources();
  DGSetUnit(DGUnitData{});
}

}  // namespace DG
