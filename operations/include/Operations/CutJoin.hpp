// Cutting planks: one end of a plank by a plane (CutPlankEnd), the cut-and-join
// command that splits every plank crossing a picked place into two pieces with a
// gap or a joint between them (CutAndJoinPlanks), and the re-application of a
// recorded cut pair when one of its pieces changed (ReapplyCutOp, the cut applier
// of the operation kinds).
//
// Guarantees:
//   - a cut is recorded on the plank as end machinings carrying the cutting
//     operation's id (par15), 0 when there is none;
//   - a plank lying wholly beyond the plane, shorter than 0.0005 after the cut or,
//     when asked, a remnant is marked deleted, never removed here (the environment
//     deletes it at its close);
//   - a cut pair recorded by the command already stands where re-applying it from
//     either piece puts it: with automatic update both pieces' ends are moved to
//     the cut when the pair is recorded, so the first dependent update re-makes the
//     same cut instead of giving the anchor piece back the uncut plank's length;
//   - a joint never asks for more than kMaxJointDrills drillings: a larger count
//     (from a settings block or a script) is refused with a log line.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "Plank/PlankFrame.hpp"
#include "GSRoot/Definitions.hpp"
#include "Geometry3D/Records3D.hpp"

class CFrameOpBase;
class CFrameOpEditBase;
class CFramePlankList;
class CFrameServices;
class CklgeoPoly;
class IFramePlankHandler;

// The tool settings of a cut (block "TBCJ", 80 bytes, stored in the cut record).
struct CFrameCutSettings {
  Int32 mode = 1;       // 1 perpendicular cut, 2 perpendicular to the drawing plane, 3+ joint, 100 given plane
  Int32 pickMode = 1;   // 1 a clicked point, 2 a drawn line
  double gap = 0;       // left between the two pieces
  unsigned char autoUpdate = 0;
  unsigned char unused1[7] = {};
  double jointLength = 0;  // overlap of the pieces of a joint
  double jointDim2 = 0;    // copied into the joint ends
  double drillDiameter = 0;
  Int32 drillCount = 0;
  Int32 side = 1;               // side face 1..4 of the first piece carrying the joint
  double middleDrillDist = 0;   // between the two middle drillings; 0 the default
  unsigned char unused2[16] = {};
};
static_assert(sizeof(CFrameCutSettings) == 80, "the cut settings block is 80 bytes");

// Modes of the cut settings.
constexpr Int32 kCutModePerpendicular = 1;
constexpr Int32 kCutModeDrawingPlane = 2;
constexpr Int32 kCutModeScarf = 3;
constexpr Int32 kCutModeGivenPlane = 100;

// A joint with more drillings is refused.
constexpr Int32 kMaxJointDrills = 100;

// CutPlankEnd's end types.
enum EFrameCutEndType : int {
  kCutEndAngled = 0,
  kCutEndAngledNoExtend = 1,
  kCutEndAngledRemoveOld = 2,
  kCutEndStraightShort = 3,
  kCutEndStraightLong = 4,
  kCutEndStraightLongKeep = 5,
};
// CutPlankEnd's flags.
constexpr int kCutRemoveOldEnd = 0x100;
constexpr int kCutKeepEnd = 0x200;

// One cut-and-join command: its settings and the pick.
struct CFrameCutJoinData {
  CFrameCutSettings settings;
  bool pickedInFloorPlan = true;
  FrameVec viewDir{0, 0, 1};
  double pick1[2] = {0, 0};
  double pick2[2] = {0, 0};
  FrameVec point1;  // on the picking plane
  FrameVec point2;
  PlaneEq pickPlane{0, 0, 1, 0};
  Int32 keepSide = 0;                 // board panels: the side kept, 0 both pieces
  const CklgeoPoly* cutShape = nullptr;  // a cut shape instead of a plane
};

// Cuts one end of the plank by the plane, the end staying `offset` short of it.
// False (the plank unchanged) when the axis does not meet the plane.
bool CutPlankEnd(IFramePlankHandler& plank, Int32 opId, bool atBegin, double offset, const PlaneEq& plane,
                 int endType, int flags, bool dropRemnants, double* movedOut);

// Splits every plank of the list (as it is on entry) that the picked place
// crosses; the copies are appended with their source's flags. Answers how many
// planks were cut.
int CutAndJoinPlanks(CFramePlankList& planks, const CFrameCutJoinData& data, bool dropRemnants);
// The command's report for the count: "Cannot find any plank to cut" or "Cut %d pcs",
// in the services' language.
std::string CutAndJoinReport(const CFrameServices& services, int count);

// Re-makes a cut pair through the anchor piece's current end (the master's when
// fromMaster, else the partner's). 0 done; 1 the pieces are no longer in line
// (within one degree) or the master has no cut record.
int ReapplyCutOp(CFrameOpBase& master, IFramePlankHandler& masterPlank, IFramePlankHandler& partnerPlank,
                 CFrameOpBase& partner, bool fromMaster, const CFrameOpEditBase* edit);

// The joint ends of both pieces (the second on the opposite side) with their drillings.
void AddJointEnds(const CFrameCutSettings& settings, IFramePlankHandler& plank1, Int32 opId1, bool atBegin1,
                  IFramePlankHandler& plank2, Int32 opId2, bool atBegin2);
// The drillings of a joint end on side index 0..3.
void AddJointDrills(const CFrameCutSettings& settings, IFramePlankHandler& plank, int sideIndex, Int32 opId,
                    bool atBegin);

// What the cut asks of subsystems built elsewhere: the board panel's own cut and
// the master of a projection copy. Until they are installed a panel is not cut and
// no plank counts as a projection.
struct CFrameCutHooks {
  // (panel, plane, keep side: >0 the plane's back, <0 its front, 0 into itself and a copy)
  std::function<bool(IFramePlankHandler&, const PlaneEq&, Int32)> boardCut;
  // The master to cut instead of the plank (null: the plank is no projection).
  std::function<IFramePlankHandler*(IFramePlankHandler&)> projectionMaster;
};
CFrameCutHooks& CutHooks();

// Puts ReapplyCutOp in place as the cut operations' applier.
void InstallCutApplier();
