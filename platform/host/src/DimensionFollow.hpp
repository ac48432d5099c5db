// Associative dimensions (DimensionFollow.cpp). Internal to sp_host.
#pragma once
#include "SpHost/Model.hpp"

namespace SpHost {

// Brings the attached points of linear dimensions onto their hotspots after the
// changes since the element store's change mark `mark` (ElementStore::ChangeMark):
// points on changed elements and points of changed dimensions follow their
// hotspots; points on deleted elements or on hotspots that are gone become free
// where they stand. Runs inside the command, so its changes are part of it.
void FollowDimensionPoints(Model& m, UInt64 mark);

}  // namespace SpHost
