// Edits of the operations selected in the machining palette's list: the edit data
// of an operation page applied to every selected operation as one undo step.
#pragma once
#include "HostAPI/ErrorCodes.hpp"

class CFrameMcToolPalette;
class CFrameOpEditBase;

// Applies the edit data to every operation selected in the palette's list (in the
// list's order by plank; a plank that cannot be opened is passed over) as one undoable
// command, then rebuilds the palette's rows. Nothing selected: nothing happens. What
// the work throws is thrown again after the step, with its kind and text.
GSErrCode ApplyEditDataToSelectedOps(CFrameMcToolPalette& palette, const CFrameOpEditBase& edit);
