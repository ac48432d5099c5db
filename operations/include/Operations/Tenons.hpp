// Tenon joints: a tenon at one end of a plank (the tenon plank) with the matching
// mortises and housings in the planks it runs into (its partners), recorded as a
// tenon operation pair so that the joint follows the planks.
//
// Guarantees:
//   - every machining of a joint carries the id of its side of the operation pair
//     in par15: the tenon plank's master id on the tenon plank, the partner's own
//     id on each partner;
//   - re-applying a tenon operation that no longer makes a joint removes it and
//     its counterparts, undoing their machinings;
//   - an operation's apply lock is put back on every way out of a re-application,
//     exceptions included;
//   - a hidden shoe's id is read within its 24 stored bytes, whether they end in a
//     terminator or not.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Plank/PlankFrame.hpp"
#include "GSRoot/Definitions.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Operations/CandidateMap.hpp"
#include "Plank/JointParams.hpp"
#include "Plank/OpBase.hpp"

class CFrameMcBase;
class CFrameOpBase;
class CFrameOpEditBase;
class CFramePlankBody;
class IFramePlankHandler;
struct CFrameAdjustSettings;

// Where a tenon stands on its shoulder.
struct CFrameTenonGeometry {
  CPlanePoly face;      // on the shoulder plane, the plank's section there as its outline
  PlaneEq shoulder;     // the joint plane moved out of the end by the housing depth
  PlaneEq joint;        // the partner's face; both normals point out of the plank end
  FrameVec ref;         // middle of the tenon's bottom edge, on the shoulder
  FrameVec heightAxis;  // from the anchor side into the section, turned by the tenon's rotation
  FrameVec widthAxis;   // shoulder normal × height axis
  double width = 0;
  double height = 0;
  Int32 anchorSide = 3;  // 1..4
  double rotation = 0;   // radians, signed
  bool fillsWidth = false;
  bool fillsHeight = false;
};

// A plank the tenon runs into.
struct CFrameJointPartner {
  IFramePlankHandler* plank = nullptr;
  Int32 face = 0;             // side 1..6 receiving the tenon; 0 until found
  bool processed = false;     // its machinings under the mortise have been handled
  PlaneEq endPlanes[2] = {};  // its begin's and its end's planes as the joint sees them
  Int32 opId = 0;             // its side of the operation pair, once made

  // The face of the six that the tenon enters: the recorded one, else the face
  // lying in the plane (either orientation, within 0.001), else the begin or end
  // face when the plane is the entry's begin or end plane; null, index -1, when
  // none is.
  const CPlanePoly* FindPartnerFace(const CPlanePoly faces[6], const PlaneEq& plane, int& index) const;
};
using CFrameJointPartners = std::vector<CFrameJointPartner>;

// What the re-application of a tenon operation hands the joint run.
struct CFrameTenonReapply {
  bool atBegin = false;
  Int32 opId = 0;
  std::map<API_Guid, Int32, kl::GuidLess> partners;  // partner plank -> its counterpart's id
  mutable Int32 madeEnd = 0;                         // -1 begin, +1 end: where the run made the joint
};

// The whole joint at one end: the tenon, the partners' mortises and housings, the
// joint markings when asked for. The operation id is the re-application record's,
// else a new one of the tenon plank when the joint parameters ask for operations,
// else 0. The contacts, when given, are the candidate map of the tenon plank and
// `contactPos` the entry of this joint: partners further along the tenon get their
// mortises too. False when the tenon geometry cannot be made.
bool RunTenonJointEnd(const CFramePlankBody& body, bool atBegin, CFrameAdjustSettings& settings,
                      const PlaneEq& jointPlane, CFrameJointPartners& partners, const CFrameCandidateMap* contacts,
                      CFrameCandidateMap::Map::const_iterator contactPos);

// The tenon's geometry on the joint plane; false when it cannot be made (a plane
// along the axis, no mitre plane).
bool SetupTenonGeometry(CFrameTenonGeometry& geometry, const CFramePlankBody& body, bool atBegin,
                        CFrameAdjustSettings& settings, const PlaneEq& jointPlane, CFrameJointPartners& partners);

// For a plain tenon (type 1, no dovetail angle) the plane becomes the plank's own
// end face moved out to the farthest of the shoulder and the tenon's tip; anything
// else leaves it.
void TenonTipEndPlane(const CFrameTenonGeometry& geometry, const CFramePlankBody& body, bool atBegin,
                      const CFrameAdjustSettings& settings, PlaneEq& plane);

// The end-plane angles of the normal against the frame's section, each plus 90°,
// mirrored (180° − value) at the end; radians. False as CFramePlankFrame::EndPlaneAngles.
bool EndPlaneAnglesForEnd(const CFramePlankFrame& frame, const FrameVec& normal, double& angle1, double& angle2,
                          bool atBegin);

// The tenon operations' applier: kOpRemoveKeepMachinings for an operation that is
// no tenon master or has no partner, kOpRemoveAndUndo when the joint is made
// nowhere any more, else kOpKeep (also when it does not update itself).
EFrameOpOutcome ReapplyTenonOp(CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit);
// Puts ReapplyTenonOp in place as the tenon operations' applier.
void InstallTenonApplier();

// --- the work at one end -------------------------------------------------------------------

bool MakeTenonEnd(CFrameTenonGeometry& geometry, const CFramePlankBody& body, bool atBegin,
                  CFrameAdjustSettings& settings, const PlaneEq& jointPlane, CFrameJointPartners& partners, Int32 opId,
                  const CFrameCandidateMap* contacts, CFrameCandidateMap::Map::const_iterator contactPos);
bool MitreTenonJointPlane(CFrameTenonGeometry& geometry, const CFramePlankBody& body, bool atBegin,
                          CFrameAdjustSettings& settings, CFrameJointPartners& partners);
// The end cut of the tenon plank with the counters and the partners' markings;
// true when the plank was cut.
bool CutTenonPlankEnd(CFrameAdjustSettings& settings, CFrameJointPartners& partners, IFramePlankHandler& plank,
                      bool atBegin, double offset, const PlaneEq& plane, int endType, int flags);

// The partner's side of a tenon pair (made once per partner entry, the master on
// the tenon plank made with it when missing); the id, 0 when no operations are made.
Int32 CreateTenonOpPair(CFrameJointPartner& joint, IFramePlankHandler& plank, const CFrameAdjustSettings& settings,
                        IFramePlankHandler& masterPlank, Int32 masterId, bool atBegin);

// The hidden shoe's id of the parameters: at most 23 characters, ending at the
// first terminator within the 24 stored bytes.
std::string JointShoeId(const CFrameJointParams& params);
