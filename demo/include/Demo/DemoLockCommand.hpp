// The demo's command "dlck": the user locks W1's first sheet in its element, until
// the element palette's board page can ("Locked in the element"). As one undoable
// command: the board with the lowest ID of W1's first boarded layer gets
// iElemLocked 1, so a later regeneration keeps it and lays the rest around it.
//
// Guarantees:
//   - either the board is locked or the model is left as the command found it,
//     answering the command's error (logged when silent);
//   - W1 missing, or without boards, fails the command naming it.
#pragma once
#include "GSRoot/Definitions.hpp"

constexpr UInt32 kDemoLockCommandCode = 0x646C636B;  // 'dlck'
constexpr Int32 kDemoLockCommandVersion = 1;

// "dlck".
GSErrCode LockDemoBoard(bool silent);
GSErrCode RegisterDemoLockCommand();
