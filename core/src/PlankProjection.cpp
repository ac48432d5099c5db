/*
 * Answers projection calls without touching a plank: updating does nothing, mirroring reports
 * false and comparing gives 0 for every pair.
 */
#include "Core/PlankProjection.hpp"

#include "Core/PlankHandler.hpp"

void UpdateFromMaster(IFramePlankHandler&, int, IFramePlankHandler&, IFramePlankHandler*, IFramePlankHandler*) {}

bool MirrorMasterFromProjection(IFramePlankHandler&, IFramePlankHandler&, IFramePlankHandler*,
                                const HostEditTransformation&) {
  return false;
}

int CompareProjectionWithMaster(IFramePlankHandler&, IFramePlankHandler&) { return 0; }
