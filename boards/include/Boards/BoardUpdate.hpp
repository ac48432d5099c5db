// Boards following the user's edits: the board pass of the change application
// (CFrameUpdateBoard, beside the plank pass), a board's own take-over of what the
// user entered in the host, and the cut tables of insulation boards.
//
// Guarantees:
//   - an end offset entered in the host (iXMinOff, iXMaxOff) trims the outline and
//     is reset to 0; an offset in column 3 of iPolygon moves that edge; a board
//     whose outline would fall apart or vanish keeps its outline;
//   - iLastModPar is read as at most 32 characters, terminated whatever it holds;
//   - a master's change reaches its projection copies, a copy's change its master;
//   - a handler of another kind handed to the board pass throws std::runtime_error
//     "CFrameBoardPanel";
//   - UpdateCutTable rewrites iCutTbl only when a value changed (0.00001), so an
//     unchanged layer saves nothing.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/UpdatePlank.hpp"

// The board pass is strict: a board the follow-up cannot bring up to date fails
// the whole follow-up (the change application undoes it and says so).
class CFrameUpdateBoard : public CFrameUpdateBase {
 public:
  CFrameUpdateBoard(const CFrameCmdContext& ctx, CFrameChangeSummary* summary) : CFrameUpdateBase(summary), ctx_(ctx) {
    strict = true;
  }

  // The strategy's steps under the names the board pass gives them: the board of a
  // changed element reopened, the user's host edits taken over (both cases alike),
  // a copy's earlier state checked against its master, a mirror made on a copy
  // carried to its master, and a change carried to a related board.
  std::shared_ptr<CFrameElemBase> OpenChangedElem(const CFrameChangeRecord& change) { return MakeSnapshot(change); }
  void ApplyHostEdits(CFrameElemBase& changed, const CFrameChangeRecord& change) { OnMasterEdited(changed, change); }
  void ApplyHostEditsAlt(CFrameElemBase& changed, const CFrameChangeRecord& change) { OnCopyEdited(changed, change); }
  int CompareGeometry(CFrameElemBase& a, CFrameElemBase& b) { return CompareMaster(a, b); }
  bool CarryMirrorToMaster(CFrameElemBase& master, CFrameElemBase& copy, CFrameElemBase& previousCopy,
                           const HostEditTransformation* operation) {
    return MirrorFromProjection(master, copy, previousCopy, operation);
  }
  void CarryChangeToRelated(CFrameElemBase& related, Int32 code, CFrameElemBase& changed,
                            CFrameElemBase* changedBefore, CFrameElemBase* relatedBefore) {
    UpdateDependent(related, code, changed, changedBefore, relatedBefore);
  }

 protected:
  std::shared_ptr<CFrameElemBase> MakeSnapshot(const CFrameChangeRecord& change) override;
  void OnMasterEdited(CFrameElemBase& changed, const CFrameChangeRecord& change) override;
  void OnCopyEdited(CFrameElemBase& changed, const CFrameChangeRecord& change) override;
  int CompareMaster(CFrameElemBase& previousCopy, CFrameElemBase& master) override;
  bool MirrorFromProjection(CFrameElemBase& master, CFrameElemBase& copy, CFrameElemBase& previousCopy,
                            const HostEditTransformation* operation) override;
  void UpdateDependent(CFrameElemBase& dependent, Int32 relationType, CFrameElemBase& related,
                       CFrameElemBase* previousRelated, CFrameElemBase* previousDependent) override;
  std::shared_ptr<CFrameElemBase> Clone(CFrameElemBase& handler) override;

 private:
  const CFrameCmdContext& ctx_;
};

// The board of a handler; throws std::runtime_error "CFrameBoardPanel" for any other.
CFrameBoardPanel& AsBoard(CFrameElemBase& handler);

// What the user entered in the host, taken over by a board just reopened: the end
// offsets, or an edge offset in column 3 of iPolygon; then the outline normalised.
void ApplyBoardHostEdits(CFrameBoardPanel& board);
// The name of the parameter the user changed last: at most 32 characters.
std::string LastModifiedParam(CFrameBoardPanel& board);

// A copy mirrored in its drawing mirrors its master in the matching vertical plane;
// false (master unchanged) when the earlier copy is no projection copy or the plane
// is not vertical ("CFrameBoardPanel: Can mirror only on vertical plane").
bool BoardMirrorFromCopy(const CFrameCmdContext& ctx, CFrameBoardPanel& master, CFrameBoardPanel& copyBefore,
                         const HostEditTransformation& edit);

// The related board R follows the changed board M along relation `code`: a master
// its edited copy (2000), a copy its master (1000, 1002), any other link takes M's
// data. The earlier states may be null.
void CarryBoardChangeToRelated(const CFrameCmdContext& ctx, CFrameBoardPanel& related, Int32 code,
                               CFrameBoardPanel& changed, CFrameBoardPanel* changedBefore,
                               CFrameBoardPanel* relatedBefore);

// Rewrites the insulation board's iCutTbl from the planks: 24 values per plank
// that opens and reaches into the board (their bodies seen along the board's normal
// overlap, and so do their depths) (1; three turns in degrees; length; start point in the board's plane
// axes; 5; the plank's section as five points), one row without planks. True when
// the table was rewritten.
//
// The planks seen along a board's normal are kept in `footprints` when given, for
// the next board's table: a layer's boards lie on planes of one normal and one x
// axis, so each plank is seen once, on the plane of the first board, and a later
// board on the same axes is moved onto that plane. A board on other axes starts
// them anew. Keep one only while the planks stand as they were seen.
struct SFrameCutFootprints {
  struct SFootprint {
    CklgeoPoly outline;
    double from = 0, to = 0;  // depth along the plane's normal
    bool seen = false;        // false: the plank cannot be seen so
  };
  bool planeSet = false;
  CPlanePoly plane;  // the plane the planks are seen on
  std::map<API_Guid, SFootprint, kl::GuidLess> planks;
};
bool UpdateCutTable(const CFrameCmdContext& ctx, CFrameBoardPanel& board, const std::vector<API_Guid>& planks,
                    SFrameCutFootprints* footprints = nullptr);
// Whether two planes have one normal and one x axis (one plane moved along itself
// and its normal): what is seen on one is seen on the other moved by their origins.
bool SamePlaneAxes(const CPlanePoly& a, const CPlanePoly& b);
// The bodies the board's iCutTbl lists, read back as UpdateCutTable wrote them: per
// row the frame of the plank's box (start on the bottom face, mid-width; X along it,
// Z up through its height, Y = Z x X), in the rows' order. Rows after the first
// that does not start with 1 are not read; a row with a value that is not finite, or
// a length, width or height not above 0, gives no body.
std::vector<CFramePlankFrame> CutTableBodies(CFrameBoardPanel& board);

// The owner layers of the elements open in the command that are no projection
// copies, added to `owners`: the first relation 1003 not flagged 2, a later one with
// no flags taking the place of one with flags.
void CollectOwnerLayers(const CFrameCmdContext& ctx, const kl::GuidSet& elements, kl::GuidSet& owners);

// The change application's step after the plank and board passes: given the
// element layers the passes touched, the layer's part brings the insulation
// boards' cut tables up to date (the element model fills it).
using BoardCutTableStep = void (*)(const CFrameCmdContext& ctx, const kl::GuidSet& ownerLayers);
void SetBoardCutTableStep(BoardCutTableStep step);
// Collects the owner layers of what both passes reached and runs the step.
void UpdateChangedBoards(const CFrameCmdContext& ctx, CFrameUpdateBase* boards, CFrameUpdateBase& planks);
