#include "Plank/ReinforceRuns.hpp"

CFrameReinforceRuns& ReinforceRuns() {
  static CFrameReinforceRuns runs;
  return runs;
}
