// Side cuts: a wedge taken off a long side of a plank by one plane (a saw cut),
// two planes (a hip or valley cut) or an operator plank lying against it,
// recorded as one sawing machining (305) on that side; the side-cut command over a
// plank list (SideCutPlanks) and the re-application of a recorded side-cut
// operation (ReapplySideCutOp, the side-cut operations' applier).
//
// Guarantees:
//   - a plane counts as picked only when its four coefficients are finite numbers:
//     a stored plane with some of a, b, c not a number, or an infinite one, picks
//     nothing;
//   - a plane more than one degree off the plank's axis, a trace that does not run
//     across the side, or a saw or hip plane facing the wrong way makes nothing and
//     the operation id drawn for it is given back;
//   - the re-applied operation's apply lock is put back on every path.
#pragma once
#include <cstddef>
#include <optional>

#include "Core/PlankFace.hpp"
#include "GSRoot/Definitions.hpp"
#include "Geometry3D/Records3D.hpp"

class CFrameCmdContext;
class CFrameOpBase;
class CFrameOpEditBase;
class CFramePlankBody;
class CFramePlankList;
class IFramePlankHandler;

// Plank list entry flags of the side-cut command.
constexpr UInt32 kSideCutEntryTarget = 1;
constexpr UInt32 kSideCutEntryOperator = 2;

// Kinds of side cut.
constexpr Int32 kSideCutSaw = 1;
constexpr Int32 kSideCutHip = 2;
constexpr Int32 kSideCutValley = 3;
constexpr Int32 kSideCutByPlanks = 4;

// The side-cut settings (block "FOCS", 160 bytes), stored as the side-cut
// operation's record with the side used in targetSurface.
struct CFrameSideCutSettings {
  Int32 kind = kSideCutSaw;
  Int32 unused4 = 0;
  PlaneEq plane1;  // all of a, b, c NaN: not picked
  PlaneEq plane2;  // all of a, b, c 0: none; NaN: not picked
  double gap = 0;
  double overTop = 0, overBottom = 0, overLeft = 0, overRight = 0, overEnds = 0;
  unsigned char autoUpdate = 0;
  unsigned char searchExpanded = 0;
  unsigned char targetSurface = 0;  // 1..4 a long side, anything else: the cut chooses
  signed char sawMode = 0;          // 0 just sawing, 1 cutter for 90° edges
  unsigned char unused124[36] = {};
};
static_assert(sizeof(CFrameSideCutSettings) == 160, "the side-cut block is 160 bytes");
static_assert(offsetof(CFrameSideCutSettings, plane2) == 40, "stored layout");
static_assert(offsetof(CFrameSideCutSettings, autoUpdate) == 120, "stored layout");

// A plane whose four coefficients are finite.
bool IsPickedPlane(const PlaneEq& plane);

// What AddSawCut reports instead of making the machining.
struct CFrameSawCutRecord {
  double par[9] = {};
  double maxDepth = 0;  // the deepest point of the traces
  std::optional<PlankFace> side;
};

// The sawing machining of one or two planes on a long side of the body (see the
// file comment); par2 and par3 are written as handed in. With `out` the machining
// is not made and its parameters go there. The long face used, or none.
std::optional<PlankFace> AddSawCut(const CFramePlankBody& body, Int32 opId, const PlaneEq& plane1,
                                   const PlaneEq* plane2, double par2, double par3,
                                   const CFrameSideCutSettings& settings, double gap, CFrameSawCutRecord* out);

// The cut of the plank by the settings' planes; the face used, or none.
std::optional<PlankFace> SideCutByPlanes(IFramePlankHandler& plank, Int32 opId, const CFrameSideCutSettings& settings);
// The cut of the target by the face of the operator (grown by the oversizes) that
// runs along the target and faces its side; the face used, or none.
std::optional<PlankFace> SideCutByOperator(const CFramePlankBody& targetBody, IFramePlankHandler& operatorPlank,
                                           Int32 opId, const CFrameSideCutSettings& settings);

// The side-cut command: kind 4 cuts every target (flag 1) by every other operator
// (flag 2), other kinds every target by the planes. The number of cuts made.
// Throws kl::CAcadException "Please first pick at least one cutting plane" when a
// cut by planes has none picked.
int SideCutPlanks(const CFrameCmdContext& ctx, CFramePlankList& planks, const CFrameSideCutSettings& settings);

// The first of the gap and the oversizes that is not a finite number, by name
// ("gap", "top oversize" ...); null when all are.
const char* NonFiniteSideCutField(const CFrameSideCutSettings& settings);

// Makes the side cut of the operation's record again on the plank (edit data of
// the side-cut dialog applied first). 0 done, 1 the operation has no record or its
// operator plank is gone. A record (or edit) whose gap or an oversize is not a
// finite number is refused with a log line naming the field, the record and the
// plank's machinings kept; a refused record and a cut that makes nothing answer 0,
// are logged with the plank and the operation and counted in the environment
// (CFrameOpEnv::NoteOpNotApplied).
int ReapplySideCutOp(CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit);

// Puts ReapplySideCutOp in place as the side-cut operations' applier.
void InstallSideCutApplier();
