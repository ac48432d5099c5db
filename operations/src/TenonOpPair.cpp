// The tenon operation pair of one partner of a tenon joint, and the partner face
// the tenon enters.
#include <cstring>
#include <memory>

#include "Plank/PlankHandler.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Tolerances.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/OpBlock.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "Operations/PlankJoin.hpp"
#include "Operations/Tenons.hpp"

// An explicitly set side wins over any plane comparison. Otherwise the six faces are tried first,
// then the two end planes of the contact, where a hit on end plane 1 gives index 5. Test the
// returned pointer, not the index: a set face that is no side returns null without resetting the
// index to -1.
const CPlanePoly* CFrameJointPartner::FindPartnerFace(const CPlanePoly faces[6], const PlaneEq& plane,
                                                      int& index) const {
  if (face != 0) {
    index = SideToIndex(face);
    return IsSide(face) ? &faces[index] : nullptr;
  }
  for (int i = 0; i < 6; ++i) {
    if (ComparePlanes(faces[i].plane, plane, kSamePlane) != 0) {
      index = i;
      return &faces[i];
    }
  }
  for (int end = 0; end < 2; ++end) {
    if (ComparePlanes(endPlanes[end], plane, kSamePlane) != 0) {
      index = 4 + end;
      return &faces[index];
    }
  }
  index = -1;
  return nullptr;
}

Int32 CreateTenonOpPair(CFrameJointPartner& joint, IFramePlankHandler& plank, const CFrameAdjustSettings& settings,
                        IFramePlankHandler& masterPlank, Int32 masterId, bool atBegin) {
  // While an operation is re-applied, the recorded ids are reused and no new operation is created,
  // even for a plank that is not in the map.
  if (settings.reapply != nullptr) {
    auto found = settings.reapply->partners.find(plank.Guid());
    if (found != settings.reapply->partners.end()) return found->second;
  }
  if (joint.opId != 0 || settings.reapply != nullptr || settings.joint.makeOps == 0 || masterId == 0) return joint.opId;
  CFrameOpContainer& partnerOps = plank.GetOps();
  joint.opId = partnerOps.NewOpId();
  CFrameOpBase* master = masterPlank.GetOps().FindOp(masterId);
  // The first partner creates the master operation under masterId; later partners find it there
  // and only add themselves as targets.
  if (master == nullptr || master->type != kOpTenon || !master->IsMaster()) {
    auto made = std::make_unique<CFrameOpTenon>();
    made->id = masterId;
    made->SetParams(settings.joint);
    made->record[oprec::kTenonEndFlag] = atBegin ? 1 : 0;
    master = masterPlank.GetOps().AddOp(std::move(made));
  }
  auto partner = std::make_unique<CFrameOpTenon>();
  partner->id = joint.opId;
  // The partner's target stores the master plank's guid, so the plank is saved before the guid is
  // read.
  if (IsNullGuid(masterPlank.Guid())) masterPlank.SaveElem(true, false);
  partner->targets.push_back({masterPlank.Guid(), master->id, 0});
  partnerOps.AddOp(std::move(partner));
  master->AddTarget(plank.Guid(), joint.opId);
  return joint.opId;
}
