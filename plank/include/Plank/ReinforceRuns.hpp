// What applying a parent's machinings to a reinforcing plank needs of the
// operations: the plank's end cut by a plane and a groove solid cut out of it. The
// plank model reaches them only through these entries, as an operation reaches its
// applier; the operations put in the real ones at the add-on's start
// (InstallReinforceRuns, Operations/Install.hpp). An empty entry answers false: the
// machining is not applied.
#pragma once
#include <functional>
#include <vector>

class CFramePlankBody;
class IFramePlankHandler;
struct PlaneEq;

struct CFrameReinforceRuns {
  // (plank, at its start, plane): true when the end was cut at the plane.
  std::function<bool(IFramePlankHandler&, bool, const PlaneEq&)> cutEnd;
  // (groove solid, plank, pieces): true when the solid was cut out of the plank;
  // the planks the cut split off carry the plank's flags and, with pieces, are
  // added there.
  std::function<bool(const CFramePlankBody&, IFramePlankHandler&, std::vector<IFramePlankHandler*>*)> groove;
};

// The entries in use.
CFrameReinforceRuns& ReinforceRuns();
