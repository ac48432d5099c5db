// The boards page's "Nailings for selection..." and "Remove nailings": the selected
// boards nailed to the planks behind them with the settings the nailing dialog
// confirms, or the nails of earlier runs removed.
//
// Guarantees:
//   - the settings start from the defaults with the stored "FENA" block over them
//     (a short block keeps the defaults for the rest; the greatest distance from a
//     nail target to the framing is at least 0.001);
//   - a selection without a board or a plank writes "Please select target elements"
//     into the page's result line (or shows it when the page is not open) and opens
//     no dialog and changes nothing;
//   - nailing opens the nailing dialog first: Cancel changes nothing and stores
//     nothing; OK stores its settings as "FENA", then nails as one undoable command
//     (all of it or nothing), the planks of the element types chosen in the dialog
//     nailed themselves;
//   - removing opens no dialog and stores nothing: it removes, as one undoable
//     command, the nails earlier runs made on the selected boards and planks.
#pragma once
#include "Core/Services.hpp"
#include "GSRoot/Definitions.hpp"

// NoError when done, cancelled or nothing selected; else the command's error (the
// failure was shown and the model is as it was).
GSErrCode RunBoardNailingCommand(const CFrameServices& services, bool remove);
