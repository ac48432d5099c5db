// The demo's command "dcor": lintels of the ground floor's walls, until the element
// palette's options page can set them (the corners are set on its corner page). As
// one undoable command: the outer walls' core gets the option "lintels" with one
// extra stud, and the five walls are regenerated.
//
// Guarantees:
//   - either all of it is done or the model is left as the command found it,
//     answering the command's error (logged when silent);
//   - a wall of the table that is missing fails the command with its ID named.
#pragma once
#include "GSRoot/Definitions.hpp"

constexpr UInt32 kDemoCornerCommandCode = 0x64636F72;  // 'dcor'
constexpr Int32 kDemoCornerCommandVersion = 1;

// "dcor".
GSErrCode CornerDemoElements(bool silent);
GSErrCode RegisterDemoCornerCommand();
