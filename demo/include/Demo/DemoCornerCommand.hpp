// The demo's command "dcor": corners and lintels of the ground floor's walls, until
// the element palette's corner and options pages can assign them. As one undoable
// command: the outer walls' ends get the user's corner types through the corner
// assignment of the corner page (the front and back walls "L through" with find and
// adjust other, which gives the side walls "L butt"), the inner wall's ends the
// catalogue's "t-junction", the outer walls' core the option "lintels" with one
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
