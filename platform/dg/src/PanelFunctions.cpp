// Item access by panel id.
#include "DG/PanelFunctions.hpp"

#include "DG/Item.hpp"
#include "DG/Panel.hpp"

namespace DG {
namespace {

// Reaches items through a panel id and an item id, so callers need no pointers. If either is
// unknown, the functions return false and change nothing. The begin and end calls do nothing, as
// each move is passed to its item at once.
Item* Find(Int32 panelId, short itemId) {
  Panel* panel = Panel::FindById(panelId);
  return panel == nullptr ? nullptr : panel->GetItem(itemId);
}

}  // namespace

bool DGGetItemRect(Int32 panelId, short itemId, Rect* rect) {
  Item* item = Find(panelId, itemId);
  if (item == nullptr || rect == nullptr) return false;
  *rect = item->GetRect();
  return true;
}

bool DGMoveGrowItem(Int32 panelId, short itemId, short dx, short dy, short dw, short dh) {
  Item* item = Find(panelId, itemId);
  if (item == nullptr) return false;
  item->MoveAndResize(dx, dy, dw, dh);
  return true;
}

void DGBeginMoveGrowItems(Int32) {}
void DGEndMoveGrowItems(Int32) {}

}  // namespace DG
