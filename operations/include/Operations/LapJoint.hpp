// Lap joints: two crossing planks, a male and a female, notched so that they
// overlap. The female gets a housing groove where the male lies in it, the male
// its own groove (and extra side grooves) where it lies in the female; both are
// groove machinings (301) of a lap operation pair that re-makes them when either
// plank changes (ReapplyLapOp, the lap operations' applier).
//
// Guarantees:
//   - a refused joint logs why for the female plank (when reporting) and changes
//     nothing further; a joint that makes no groove leaves no operation pair;
//   - the apply locks of both operations are put back on every path, exceptions
//     included;
//   - a stored cut side outside 1..4 is refused, also for a lap that does not
//     update automatically: the operation answers 1 (it is removed) with a log line.
#pragma once
#include <cstddef>

#include "GSRoot/Definitions.hpp"

class CFrameCmdContext;
class CFrameMcBase;
class CFrameOpBase;
class CFrameOpEditBase;
class CFramePlankList;
class IFramePlankHandler;

// Plank list entry flags of the lap command.
constexpr UInt32 kLapEntryMale = 1;
constexpr UInt32 kLapEntryFemale = 2;

// The lap settings (block "FOLJ", 56 bytes, also a lap record's bytes 16..71).
struct CFrameLapSettings {
  Int32 cutSide = 3;  // the male's side facing the female, 1..4
  unsigned char autoUpdate = 0;
  unsigned char adjusting = 0;  // 0 none, 1 adjust ends, 2 adjust to side
  unsigned char unused6[2] = {};
  double offset = 0;     // the lap plane off the middle of the male's height
  double clearance = 0;  // growth of the female when the male's groove is cut
  double thickness = 0;  // of the overlap
  double width1 = 0;     // < 0 widens the housing on the left, > 1e-4 an extra male groove
  double width2 = 0;     // the same on the right
  unsigned char unused48[8] = {};
};
static_assert(sizeof(CFrameLapSettings) == 56, "the lap block is 56 bytes");
static_assert(offsetof(CFrameLapSettings, offset) == 8, "stored layout");
static_assert(offsetof(CFrameLapSettings, width2) == 40, "stored layout");

// The male and the female lapped with the settings (see the file comment). Op ids
// 0 make a new operation pair; with ids the pair's grooves are made again.
// `report` lets the refusals reach the log; `replace` lets the new grooves replace
// overlapped older lap grooves. True when a groove of the pair exists afterwards.
bool LapJoint(const CFrameCmdContext& ctx, IFramePlankHandler& male, IFramePlankHandler& female,
              const CFrameLapSettings& settings, Int32 maleOpId, Int32 femaleOpId, bool report, bool replace);

// The lap command: every male candidate (flag 1, not yet a female) with every
// other plank (flag 2 when any plank carries it, else any not yet a male). The
// number of planks changed.
int LapSelectedPlanks(const CFrameCmdContext& ctx, CFramePlankList& planks, const CFrameLapSettings& settings);

// Makes the lap of the operation's record again (edit data of the lap dialog
// applied first). 0 when a groove of the pair remains, 1 otherwise.
int ReapplyLapOp(CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit);

// Removes the lap operations (with their counterparts and grooves) whose groove
// on the same side of the plank overlaps the new one across it by more than 0.01.
void RemoveOverlappedLapGrooves(IFramePlankHandler& plank, Int32 opId, const CFrameMcBase& groove);

// Puts ReapplyLapOp in place as the lap operations' applier.
void InstallLapApplier();
