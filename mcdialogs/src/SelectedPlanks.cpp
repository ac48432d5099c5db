// The rafter tools' selection (McDialogs/SelectedPlanks.hpp).
#include "McDialogs/SelectedPlanks.hpp"

#include "Plank/PlankContainer.hpp"

void AddSelectedPlanks(CFramePlankList& planks, UInt32 flags) { planks.AddSelection(0, flags); }
