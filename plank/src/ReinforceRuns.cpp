// The reinforcement runs' entries (Plank/ReinforceRuns.hpp).
#include "Plank/ReinforceRuns.hpp"

#include "Core/Program.hpp"

CFrameReinforceRuns& ReinforceRuns() { return Program().Get<CFrameReinforceRuns>(); }
