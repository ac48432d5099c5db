// The wait cursor flag and the number of times it was switched on.
#include "SpSystem/WaitCursor.hpp"

#include "SystemState.hpp"

namespace SpSystem {

namespace {
bool gShown = false;
int gShowCount = 0;
}  // namespace

void SetWaitCursor(bool shown) {
  if (shown && !gShown) ++gShowCount;
  gShown = shown;
}
bool IsWaitCursorShown() { return gShown; }
int WaitCursorShowCount() { return gShowCount; }

namespace Internal {
void ClearWaitCursor() {
  gShown = false;
  gShowCount = 0;
}
}  // namespace Internal

}  // namespace SpSystem
