// The drawings library's part of the module's start: the element model's drawing
// entry (SetElemDrawingEntry) is filled with the elevation drawing of
// Drawings/ElemElevation.hpp.
#pragma once

void InstallDrawings();
