/*
 * Connects the plank code's hooks to the cutting, grooving and joining functions by storing
 * function pointers in shared tables and running each operation kind's installer.
 */
#include "Operations/Install.hpp"

#include <vector>

#include "Operations/CutJoin.hpp"
#include "Operations/Grooves.hpp"
#include "Operations/JointAdjust.hpp"
#include "Operations/LapJoint.hpp"
#include "Operations/SideCut.hpp"
#include "Operations/Tenons.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/ReinforceRuns.hpp"

namespace {

// Cuts exactly on the plane: the offset is 0, so no joint gap is left.
bool CutReinforceEnd(IFramePlankHandler& plank, bool atStart, const PlaneEq& plane) {
  return CutPlankEnd(plank, 0, atStart, 0, plane, kCutEndAngled, 0, false, nullptr);
}

// Appends to pieces without clearing it; with a null pieces the new planks still get their flags,
// but the caller is not told of them.
bool GrooveReinforce(const CFramePlankBody& solid, IFramePlankHandler& plank, std::vector<IFramePlankHandler*>* pieces) {
  CFrameGrooveParams params;
  params.kind = 2;
  CFramePlankList changed;
  CFrameHandledPairs handled;
  const bool done = CutTargetByOperator(solid, nullptr, plank.flags, params, CFramePlankBodyOffsets(), changed, plank,
                                        handled, 0, 0, false);
  // Every plank the cut made carries the target's flags: a piece of a plank that
  // is never saved is never saved either.
  for (const CFramePlankList::Entry& entry : changed.Entries()) {
    if (entry.plank == nullptr || entry.plank == &plank) continue;
    // OR keeps the flags the piece already has.
    entry.plank->flags |= plank.flags;
    if (pieces != nullptr) pieces->push_back(entry.plank);
  }
  return done;
}

}  // namespace

void InstallReinforceRuns() {
  ReinforceRuns().cutEnd = CutReinforceEnd;
  ReinforceRuns().groove = GrooveReinforce;
}

void InstallOpAppliers() {
// Each row of the table becomes a call of its last column, so a kind added there is installed
// without a change here.
#define SP_OP_KIND(code, Name, Class, name, masterSize, partnerSize, barePartner, reader, stamp, installer) installer();
#include "Plank/OpKinds.def"
#undef SP_OP_KIND
}

void InstallOperations() {
  InstallOpAppliers();
  InstallJoinExecutors();
  InstallReinforceRuns();
}
