// The rafter tools of the "Add and edit planks" page's special operations
// ("Rafter endings", "Roof valley/hip beam"). Their dialogs live with the machining
// palette, a layer above the plank palette, which fills these entries at start;
// an entry left empty answers "not available" on the page.
#pragma once
#include <functional>

struct CFrameRafterTools {
  std::function<void()> endings;    // "Rafter endings"
  std::function<void()> hipValley;  // "Roof valley/hip beam"
};

CFrameRafterTools& RafterTools();
