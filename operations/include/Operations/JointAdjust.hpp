// The executors of the adjust and join-ends runs (Operations/PlankJoin.hpp): the
// walk that fits one target plank to the operators of its candidate map, and the
// mitre joint of one plank with the first partner of its joint point map.
//
// The walk always advances: each candidate is handled at most once per piece,
// and a split that would hand the same candidate the same piece again stops the
// target with a log line.
#pragma once
#include <vector>

#include "Operations/CandidateMap.hpp"
#include "Operations/PlankJoin.hpp"

// Fits the target to the candidates of the map, in the map's order: a joint at
// the begin or the end of the current piece at each, splitting the piece at a
// candidate in its middle. Copies are appended to the list with the target's
// entry flags.
void AdjustTargetToCandidates(CFrameCandidateMap& map, const CFramePlankBody& target, UInt32 flags,
                              CFrameAdjustSettings& settings, CFramePlankList& planks);

// A mitre joint of the plank with the first partner of the map that is not
// deleted: both ends cut by their mitre plane. Answers the ends cut (0 or 2); a
// pair joined before in this map's run is not cut again.
int JoinEndsAtPoints(CFrameJointPointMap& map, const CFramePlankBody& body, const CFrameJoinEndsSettings& settings,
                     CFramePlankList& planks);

// The tenon joint at one end of a plank: (tenon plank body, at begin, settings,
// joint plane, partners, contact list, contact position). The walk asks it for
// every joint that is no plain cut.
using CFrameTenonJointRun = void (*)(const CFramePlankBody& body, bool atBegin, CFrameAdjustSettings& settings,
                                     const PlaneEq& plane, const std::vector<IFramePlankHandler*>& partners,
                                     CFrameCandidateMap& contacts, CFrameCandidateMap::Map::iterator position);
// The run in place; until the tenon joints are installed, one that makes nothing.
CFrameTenonJointRun& TenonJointRun();

// Puts the executors and the joint marking into JoinExecutors().
void InstallJoinExecutors();
