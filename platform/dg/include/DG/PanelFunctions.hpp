// Item access by panel id, for code that holds a panel's id rather than the panel.
// A panel id or item id that names nothing answers false and changes nothing.
#pragma once
#include "DG/Geometry.hpp"

namespace DG {

bool DGGetItemRect(Int32 panelId, short itemId, Rect* rect);
bool DGMoveGrowItem(Int32 panelId, short itemId, short dx, short dy, short dw, short dh);
// Brackets for moving many items at once; drawing is not simulated.
void DGBeginMoveGrowItems(Int32 panelId);
void DGEndMoveGrowItems(Int32 panelId);

}  // namespace DG
