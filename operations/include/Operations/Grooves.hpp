// Grooving and balk-cutting target planks where operator planks pass into them:
// the groove tool run (GroovePlanksByOperators: kind 1 bordered balk cuts along
// each operator, kind 2 grooves and cuts for every touching target and operator
// pair), the work on one pair (CutTargetByOperator), the groove operation pair
// that records it (CreateGrooveOpPair) and its re-application (ReapplyGrooveOp,
// the groove operations' applier).
//
// Guarantees:
//   - a pair that does not touch, a body that cannot be built or a pair handled
//     before in the run changes nothing;
//   - a target the operator passes right through is split: the target keeps the
//     part before the operator, a copy (appended to the plank list) the part after;
//     a target lying wholly inside the operator is marked deleted;
//   - a groove covered by an existing one of the target is not added, a groove
//     covering existing ones replaces them (with a groove job);
//   - once a run split a target, the cuts and grooves it makes carry operation id 0;
//   - the pair loops visit pairs in the list's order (targets outer, operators
//     inner), whether the box broad phase picks the candidates or every pair is
//     tried, so both give the same result;
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <vector>

#include "Plank/PlankFrame.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "Operations/CandidateMap.hpp"
#include "Plank/OpBlock.hpp"
#include "Plank/PlankBody.hpp"

class CFrameMcGroove;
class CFrameOpBase;
class CFrameOpEditBase;
class CFramePlankList;
class IFramePlankHandler;
class CFrameConnFilter;
class XMLItem;

// Plank list entry flags of the groove tool: role 1 operators, role 2 targets.
constexpr UInt32 kGroEntryOperator = 1;
constexpr UInt32 kGroEntryTarget = 2;
constexpr UInt32 kGroEntryChosen = 4;

// The groove record (152 bytes, the settings block "FOGR" of the groove dialog),
// stored as a groove operation's master record.
namespace grorec {
constexpr std::size_t kSize = 152;
constexpr std::size_t kByOversize = 0;     // byte: dimensioning by oversize
constexpr std::size_t kSearch = 1;         // byte: search targets grown by the oversizes
constexpr std::size_t kForce90 = 2;        // byte: always perpendicular groove
constexpr std::size_t kAsymmetric = 3;     // byte: left and right oversizes differ
constexpr std::size_t kTargetSide = 4;     // byte: target surface, 0 any
constexpr std::size_t kGrooveType = 5;     // byte
constexpr std::size_t kAutoUpdate = 6;     // byte
constexpr std::size_t kFlagBytes = 7;      // the bytes above
constexpr std::size_t kTop = 8;            // doubles from here on
constexpr std::size_t kBottom = 16;
constexpr std::size_t kLeft = 24;
constexpr std::size_t kWidth = 32;         // forced width, 0 the plank's own
constexpr std::size_t kHeight = 40;        // forced height
constexpr std::size_t kMoveZ = 48;
constexpr std::size_t kMoveY = 56;
constexpr std::size_t kForcedDepth = 64;
constexpr std::size_t kEndOversize = 72;
constexpr std::size_t kRight = 80;
constexpr std::size_t kDoublesEnd = 88;
}  // namespace grorec

// The ids a groove run has made so far and the record its master operations get:
// one master per operator, holding a partner per plank it grooved.
struct CFrameGrooveJob {
  const unsigned char* record = nullptr;  // grorec::kSize bytes
  Int32 masterId = 0;                     // the master made (or re-applied) on masterPlank
  API_Guid masterPlank{};
  Int32 partnerId = 0;                    // its partner made (or re-applied) on partnerPlank
  API_Guid partnerPlank{};
  std::map<API_Guid, Int32, kl::GuidLess> masters;  // the run's masters by operator
  unsigned char removePartnerFromCopies = 0;  // a split's copy loses the partner
  bool split = false;                         // set when a run split a target
};

// Settings of one groove run.
struct CFrameGrooveParams {
  // The sizes of a rule's (or the balk-joint page's) parameter node: "balkcut" and
  // "groove" give kind 2, any other name (or none) a bordered balk cut whose
  // borders default to 0.01. The connection filter is read by the caller.
  void ReadXml(const XMLItem& node);
  // The body offsets for grooving: with oversizesOn the oversizes less the
  // borders (kind 1 only) and the length oversize at both ends, else the borders
  // alone inwards. Other fields of the offsets are left as they are.
  void GetOversizes(CFramePlankBodyOffsets& offsets, bool oversizesOn) const;
  // Groove parameters of kind 2 from the groove tool's record (its settings block
  // or a groove operation's record, laid out as grorec; bytes beyond `size` read
  // as zero): the oversizes (on the right the left one unless set apart), the end
  // oversize, forced depth, search, perpendicular, target side and groove type.
  // `offsets` is set to the groove body's: the four oversizes, or with forced
  // dimensions none and the forced width and height (0 the male plank's own); the
  // moves in Z and Y; the end oversize at both ends. Fields the record does not
  // hold (borders, the job, the filter, the counts) are left as they are.
  void SetFromTool(const void* record, std::size_t size, CFramePlankBodyOffsets& offsets);

  Int32 kind = 2;  // 1 bordered balk cut, 2 groove or cut
  double bordertop = 0, borderbot = 0, borderside = 0;  // the balk narrowing's sizes
  double overtop = 0, overbot = 0, overleft = 0, overright = 0;
  double overlen = 0;   // length oversize
  double overlen2 = 0;  // second length oversize (the balk narrowing's length)
  unsigned char search = 0;       // hand every pair on without the touch test
  double forcedDepth = 0;         // above 1e-5 forces the groove depth
  unsigned char force90 = 0;      // always perpendicular groove
  unsigned char targetSide = 0;   // 1-based target face, 0 any
  signed char grooveType = 0;     // 0..7; any other value counts as 0
  CFrameGrooveJob* job = nullptr;
  CFrameConnFilter* filter = nullptr;  // the pair loop's filter; none: every pair is accepted
  Int32 balkJoints = 0;  // balk narrowings made
  Int32 pieces = 0;      // grooves added, pieces cut off, targets deleted
};

// For each target plank, the operators already handled with it in a run.
using CFrameHandledPairs = std::map<const IFramePlankHandler*, std::set<const IFramePlankHandler*>>;

// Works the target where the operator passes into it (see the file comment). With
// `check` set the pair is entered in `handled` (a pair there already answers
// false) and the operator body is built from the operator plank with `offsets`;
// without it the given body is used as it is. The operator plank may be null
// (a body alone): nothing is then recorded as an operation. True when anything
// was cut, deleted or added.
bool CutTargetByOperator(const CFramePlankBody& operatorBody, IFramePlankHandler* operatorPlank, UInt32 newFlags,
                         CFrameGrooveParams& params, const CFramePlankBodyOffsets& offsets, CFramePlankList& list,
                         IFramePlankHandler& target, CFrameHandledPairs& handled, int pieceSelection, int faceFilter,
                         bool check);
// The same with a fresh record, no piece selection and the check set.
bool CutTargetByOperatorOnce(const CFramePlankBody& operatorBody, IFramePlankHandler* operatorPlank, UInt32 newFlags,
                             CFrameGrooveParams& params, const CFramePlankBodyOffsets& offsets, CFramePlankList& list,
                             IFramePlankHandler& target, int faceFilter);

// The id of the groove operation pair for the grooved plank: none (0) without a
// job, after a split or without an operator plank; the job's partner when it names
// a master on this operator and a partner on this plank; else a new partner on the
// grooved plank of the operator's master (the one the job names or made before in
// the run, else a new one with the job's record). 0 when the named master is no
// groove of the operator.
Int32 CreateGrooveOpPair(CFrameGrooveJob* job, IFramePlankHandler& grooved, IFramePlankHandler* operatorPlank);

// The deepest point below the target face of the operator's section in the plane
// standing square on the face along the line from (x1, y1) for `length`, 100
// deep; every section point widens `box` (face coordinates). 0 without a section.
double SectionDepthUnderEdge(const CFramePlankBody& operatorBody, const CPlanePoly& face, KlgeoBox& box, double x1,
                             double y1, double x2, double y2, double length);

// A tilted groove made square to its face by a forced depth: the depth taken at
// the footprint's middle, the line moved into it, the cross angle 0.
void SquareTiltedGroove(CFrameMcGroove& groove);

// --- candidates along an operator (the bordered balk cut) ------------------------------------

// Keeps the candidates from the last one starting before `lower` (dropped too when
// a chosen one ended before lower + 0.001) up to the first starting beyond `upper`.
void TrimCandidateMap(CFrameCandidateMap& map, double lower, double upper);

// Cuts the candidates' targets along the operator in the map's order; a balk cut
// adds a balk narrowing per candidate and passes over candidates starting within
// 0.001 of the previous one's end.
void BalkCutAlongOperator(CFrameCandidateMap& map, const CFramePlankBody& operatorBody, UInt32 newFlags,
                          CFrameGrooveParams& params, const CFramePlankBodyOffsets& offsets, CFramePlankList& list);

// --- the runs -----------------------------------------------------------------------------------

// Every target (flag 2) with every other operator (flag 1) whose body grown by
// `touchOffsets` touches it (all pairs with the settings' search flag), worked with
// the operator body grown by `grooveOffsets`.
void GroovePairLoop(CFramePlankList& list, CFrameGrooveParams& params, const CFramePlankBodyOffsets& grooveOffsets,
                    const CFramePlankBodyOffsets& touchOffsets);
// The groove tool run: kind 2 the pair loop, kind 1 a bordered balk cut around
// every operator (flag 1) along the planks crossing its body grown by
// `searchOffsets`.
void GroovePlanksByOperators(CFramePlankList& list, CFrameGrooveParams& params,
                             const CFramePlankBodyOffsets& grooveOffsets, const CFramePlankBodyOffsets& searchOffsets);

// The pair loops try only the pairs whose grown boxes meet (true, the default) or
// every pair (false): both walks give the same result.
void SetGrooveBroadPhase(bool on);

// Re-runs the groove tool for every partner of the groove master `op` on `plank`
// (edit data of the groove dialog applied first). A partner whose grooved plank was
// split by the run, or that was remapped and got nothing, is dropped. 1 when the
// operation is left without partners, else 0.
int ReapplyGrooveOp(CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit);

// Puts ReapplyGrooveOp in place as the groove operations' applier.
void InstallGrooveApplier();
