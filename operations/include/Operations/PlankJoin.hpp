// Operations on a whole list of planks that make them fit together: joining the
// planks that lie on one line into one plank, joining plank ends where planks
// meet, and adjusting target planks to the sides of the operator planks they run
// into. They run inside an open operation environment and change planks through
// their handlers; planks they make are appended to the list.
//
// The pair loops of the join-ends and adjust runs take the candidates of a pair
// test that needs contact from a box broad phase, kept current as the executors
// change planks; pairs are still visited in list order, so the results are those
// of the walk over every pair.
#pragma once
#include <functional>
#include <set>
#include <vector>

#include "Plank/PlankFrame.hpp"
#include "GSRoot/Definitions.hpp"
#include "KlHost/GuidSet.hpp"
#include "Operations/CandidateMap.hpp"
#include "Operations/ConnFilter.hpp"
#include "Plank/JointParams.hpp"

class CFramePlankBody;
class CFramePlankList;
class CklgeoPoly;
class IFramePlankHandler;
struct CFrameTenonReapply;

// Entry flags of the plank lists of these operations.
constexpr UInt32 kPlankRole1 = 1;  // adjust: a target
constexpr UInt32 kPlankRole2 = 2;  // adjust: an operator
constexpr UInt32 kPlankChosen = 4;

struct CFrameJoinEndsSettings {
  Int32 mode = 0;
  double maxExtension = 0;  // how far beyond a plank's end a joint point may lie
  double jointGap = 0;      // left between the two ends, half on each plank
  FrameVec refPoint;
  bool useRefPoint = false;
  std::vector<FrameVec> fixedPoints;  // plank ends that stay where they are
  bool fromRules = false;
  CFrameConnFilter filter;
};

// Settings of the join-to-side family.
struct CFrameAdjustSettings {
  // Zeroed, the joint parameters' maximum extension 50.
  explicit CFrameAdjustSettings(bool dropRemnants);

  CFrameConnFilter filter;
  kl::GuidSet guids;
  CFrameJointParams joint;
  CFrameJointMarkParams marks;
  const PlaneEq* cutPlane = nullptr;            // a given cutting plane
  const CFrameTenonReapply* reapply = nullptr;  // re-applying a tenon operation
  bool dropRemnants = false;                    // end cuts delete a plank whose remaining piece is a remnant
  UInt32 skipOpSides = 0;                       // bit i leaves out face i of the operator
  Int32 adjustments = 0;                        // made so far (the result)
  Int32 mortises = 0;                           // tenon joints' mortises made in partners

  // The walk over a target's candidates (AdjustTargetToCandidates).
  const FrameVec* secondDir = nullptr;  // chooses the piece kept after a split
  bool endByPosition = false;           // the end nearer to the candidate's start
  Int32 forcedEnd = 0;                  // 0 none, < 0 the begin, > 0 the end
  Int32 chosenEnd = 0;                  // written: -1 the begin, +1 the end
  bool reapplyAtBegin = false;          // the re-application record's end flag
  bool markClip = false;                // joint markings clipped to the face as cut
  Int32 markings = 0;                   // calls that added joint markings
  // Pieces the walk split off in this run: joined at their begin as they were
  // made, so that walked as targets of their own they are not joined there again.
  std::set<const IFramePlankHandler*> splitOff;
};

// Joins the planks of the list that lie on one line into one plank each (the
// first of them in the list), whatever the distance between them; the others are
// marked for deletion. Answers the number of joins.
int JoinCollinearPlanks(CFramePlankList& planks);

// Moves the machinings and operations of the absorbed plank to the kept one: the
// operations with new ids of the kept plank, their partners pointed at it.
void MoveMcsAndOpsToPlank(IFramePlankHandler& kept, IFramePlankHandler& absorbed);

// Joins plank ends where planks of the list meet (the join-ends executor at each
// plank's nearest meeting points). The selection polygon, when given and not
// empty, limits the meeting points. Answers the number of joints.
int JoinPlankEnds(CFramePlankList& planks, CFrameJoinEndsSettings& settings, const CklgeoPoly* selection = nullptr);

// Whether the joint of the plank of frame `frame` with the plank of `other` goes
// to its end (true) or its begin (false).
bool ChooseJointEnd(const CFramePlankFrame& frame, const CFramePlankFrame& other,
                    const CFrameJoinEndsSettings& settings, const CklgeoPoly* selection);

// Adjusts every target of the list (role 1) to the operators it runs into, at the
// places collected in its candidate map. Answers the settings' adjustment count.
int AdjustPlanksToOperators(CFramePlankList& planks, CFrameAdjustSettings& settings,
                            const CklgeoPoly* selection = nullptr);

// Whether the pair loops take their candidates from the broad phase (the
// default) or walk every pair (for comparisons).
void SetPairBroadPhase(bool on);

// The executors the runs hand their work to, and the marking of joints on
// operator faces. An executor that is not installed does nothing (answers 0).
struct CFrameJoinExecutors {
  // (joint point map, plank body, settings, list) -> plank ends cut (0 or 2)
  std::function<int(CFrameJointPointMap&, const CFramePlankBody&, const CFrameJoinEndsSettings&, CFramePlankList&)>
      joinEndsAtPoints;
  // (candidate map, target body, target's entry flags, settings, list)
  std::function<void(CFrameCandidateMap&, const CFramePlankBody&, UInt32, CFrameAdjustSettings&, CFramePlankList&)>
      adjustTargetToCandidates;
  // (meeting body, settings, plane of the marked face, marked plank)
  std::function<void(const CFramePlankBody&, CFrameAdjustSettings&, const PlaneEq&, IFramePlankHandler&)>
      addJointMarking;
};
CFrameJoinExecutors& JoinExecutors();
