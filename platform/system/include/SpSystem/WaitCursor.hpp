// The wait cursor: shown or not, and how many times it was switched on.
#pragma once

namespace SpSystem {

void SetWaitCursor(bool shown);
bool IsWaitCursorShown();
int WaitCursorShowCount();

}  // namespace SpSystem
