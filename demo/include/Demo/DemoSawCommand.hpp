// The demo's command "dsaw": saw cuts along W1's sheathing as its element drawing
// shows it, until the element palette's board page can ("Create saw cuts"). As one
// undoable command: every boarded layer of W1 that a drawing shows gets its saw-cut
// objects (CFrameElem::CreateSawCuts with no projections chosen and no saw move),
// and the first such layer is left selected for the automations that read its saw
// lines.
//
// Guarantees:
//   - either every saw cut is made or the model is left as the command found it,
//     answering the command's error (logged when silent);
//   - W1 missing, or without a drawn board, fails the command naming it.
#pragma once
#include "GSRoot/Definitions.hpp"

constexpr UInt32 kDemoSawCommandCode = 0x64736177;  // 'dsaw'
constexpr Int32 kDemoSawCommandVersion = 1;

// "dsaw".
GSErrCode SawDemoBoards(bool silent);
GSErrCode RegisterDemoSawCommand();
