#include "Core/PlankSteps.hpp"

CFramePlankSteps& PlankSteps() {
  static CFramePlankSteps steps;
  return steps;
}
