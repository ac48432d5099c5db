// The nailing run: boards nailed to the planks behind them and chosen planks to the
// planks they touch, recorded as nail lines (machining 307) on what is nailed.
//
// A job (CFrameNailing) holds the settings, the targets and what the user drew
// (lines, fills, nail markers). RemoveOldNails takes away the nails an earlier run
// made (par6 bit value 2) and DoNailing nails: for each board its contacts (the
// planks within maxdistboardtoplank behind it, found through a broad phase over the
// planks' boxes, so a long wall does not test every plank against every board), the
// edge rows along the board edges over each plank and a middle row along the
// plank; for each explicit plank one row over each plank it touches.
//
// Guarantees:
//   - a target's owner layer is its FindOwnerRelation (Boards/BoardOwner.hpp), the
//     same rule the rows use for the nailed neighbours; a target whose layer is not
//     found is skipped without a message, the others are nailed;
//   - the boards are nailed farthest from the planks first; their order does not
//     depend on the planks' list order beyond the first plank that is not explicit,
//     and a job without such a plank keeps the first board's plane as it is;
//   - RemoveOldNails removes only nail lines and nail groups made by nailing, on a
//     board only those on its faces 2 and 4; hand-made ones stay;
//   - nothing is saved here: elements change through the command environment,
//     which saves them when it closes (or drops everything when it fails).
#pragma once
#include <memory>
#include <vector>

#include "Boards/NailRows.hpp"
#include "Boards/NailingPresets.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/CmdContext.hpp"

class CFramePlankList;
class IFramePlankHandler;

// The nail marker part: its position forces a nail, its iNailNum the nail value.
constexpr const char* kNailMarkerGuid = "{F5D2BDF0-E33E-4185-BADD-A81537E9B659}";
const API_Guid& NailMarkerGuid();

// A forced nail point: a nail marker's plan position and its iNailNum.
struct SFrameNailForcedPoint {
  double x = 0, y = 0;
  Int32 nails = 0;
};

// What the run needs of the element layer that owns a target.
struct SFrameNailingLayer {
  Vec3D origin{};  // a point of the layer's plane
  Vec3D normal{};  // its unit normal
  CPlanePoly plane;  // the layer's plane (outlines of planks are taken in it)
  // Every board and plank of the element's layers, each once, in layer order.
  std::vector<IFramePlankHandler*> members;
};

// The layers of the targets, looked up by owner GUID. One element is open at a
// time: it stays open while the targets' owners are its layers.
class IFrameNailingLayers {
 public:
  virtual ~IFrameNailingLayers() = default;
  // The layer whose host element is `owner`, opening its element (with its related
  // layers) when the open one has no such layer; `reopened` is set when another
  // element was opened. Null when the owner is null, no layer or cannot be opened.
  virtual const SFrameNailingLayer* Find(const API_Guid& owner, bool& reopened) = 0;
};

// The element model fills this at start; until then (and in a build without
// elements) every target's layer is missing and the run nails nothing. The layers
// open their elements in the run's context.
using NailingLayersFactory = std::unique_ptr<IFrameNailingLayers> (*)(const CFrameCmdContext& ctx);
void SetNailingLayersFactory(NailingLayersFactory factory);
std::unique_ptr<IFrameNailingLayers> MakeNailingLayers(const CFrameCmdContext& ctx);

// The footprint grown by `by` (contacts grow theirs by 0.001): a rectangle along
// the axes by its own arithmetic, giving what offsetting it gives, any other
// outline through the offset. False when the offset fails.
bool GrowNailFootprint(const CklgeoPoly& footprint, double by, CklgeoPoly& out);

// One plank under the face under work.
struct SFrameNailContact {
  struct SEdgeRow {
    CLine2D edge;                 // the board edge
    std::vector<CLine2D> pieces;  // the edge moved inward, clipped to the footprint
  };
  struct SNeighbour {
    const SFrameNailContact* contact = nullptr;
    int relation = 0;  // of this contact to it (GetRelation)
    int back = 0;      // of it to this contact
  };

  const SFrameNailTarget* plank = nullptr;
  CklgeoPoly footprint;       // the plank's outline in the face's plane
  CklgeoPoly grownFootprint;  // grown by 0.001 (boards only)
  CLine2D axis;               // the plank's start to end point, in the face (boards only)
  CLine2D middle;             // the axis moved to the footprint's middle (boards only)
  double minAcross = 0, minAlong = 0, maxAcross = 0, maxAlong = 0;
  std::vector<SEdgeRow> edgeRows;

  // Footprint, axis, middle, extents and edge rows over the plane (in its
  // coordinates); false without a footprint.
  bool Build(const SFrameNailTarget& plank, const CPlanePoly& plane, const std::vector<CLine2D>& boardEdges,
             const CFrameNailingPresets::SSettings& settings);
  void BuildEdgeRows(const std::vector<CLine2D>& boardEdges, const CFrameNailingPresets::SSettings& settings);
  // 0 none, 1 the other lies at the start of this axis, 2 at its end, 3 between.
  int GetRelation(const SFrameNailContact& other) const;
  // Where the line's extension crosses the rows of the first neighbour with that
  // relation; false when there is none.
  bool FindCrossing(const CLine2D& line, int relation, const std::vector<SNeighbour>& neighbours, double& x,
                    double& y) const;
};

class CFrameNailing {
 public:
  // A job of the command: its elements, texts and log come from the context.
  explicit CFrameNailing(const CFrameCmdContext& ctx);
  // The command the job runs in.
  const CFrameCmdContext& Context() const { return ctx_; }
  ~CFrameNailing();
  CFrameNailing(const CFrameNailing&) = delete;
  CFrameNailing& operator=(const CFrameNailing&) = delete;

  // The parts of a run by the names the run gives them: the face under work, one
  // plank under it, and what is known of the nails already made near a row.
  using SFace = SFrameNailFace;
  using SContact = SFrameNailContact;
  using SNailChecker = CFrameNailChecker;

  CFrameNailingPresets::SSettings settings;
  std::vector<SFrameNailTarget> boards;
  std::vector<SFrameNailTarget> planks;  // explicit ones are nailed, all are nailed into
  std::vector<CLine2D> lines;            // drawn lines, model plan coordinates
  std::vector<CklgeoPoly> fills;         // fill outlines, model plan coordinates
  std::vector<SFrameNailForcedPoint> points;
  // Contacts from every plank instead of the broad phase's candidates (a check).
  bool allPairs = false;
  // False: the targets are collected without their bodies (a look at what is
  // selected, as the nailing dialog takes it; such a job nails nothing).
  bool withBodies = true;

  // Fills the job from the host selection; true when a board or a plank was found.
  bool CollectFromSelection();
  // Fills the job from a list; planks whose entry flag has bit 0 are explicit.
  void CollectTargets(const CFramePlankList& list);
  // Adds one board or plank (a projection copy as its master); null for any other
  // element or a copy without a master.
  SFrameNailTarget* AddTarget(IFramePlankHandler& element);
  // Makes every plank entry whose element (or the projection copy it was given as)
  // is in the set explicit: the planks the user chose to nail; others unchanged.
  void MarkTargetPlanks(const kl::GuidSet& guids);
  // Removes the nails of earlier runs (nothing unless deleteold): of the boards and
  // of the explicit planks, or of every plank with allPlanks.
  void RemoveOldNails(bool allPlanks);
  // The run.
  void DoNailing();

  // The planks' boxes indexed for the contact search (DoNailing does it first);
  // without it, or with allPairs, every plank is tried.
  void IndexPlanks();
  // The contacts of a board: the planks its body, grown by maxdistboardtoplank
  // across its thickness, overlaps.
  void BuildBoardContacts(const SFrameNailTarget& board, std::vector<SFrameNailContact>& contacts,
                          const std::vector<CLine2D>& boardEdges) const;
  // The contacts of an explicit plank: the other planks, not explicit, whose
  // outlines in the layer's plane overlap its own.
  void BuildPlankContacts(const SFrameNailTarget& target, const SFrameNailingLayer& layer,
                          std::vector<SFrameNailContact>& contacts) const;
  // Edge rows and middle rows of every contact of a board.
  void NailBoardContacts(SFrameNailFace& face, const std::vector<SFrameNailContact>& contacts) const;
  void NailEdgeRows(SFrameNailFace& face, const SFrameNailContact& contact,
                    const std::vector<SFrameNailContact::SNeighbour>& neighbours) const;
  void NailMiddleRow(SFrameNailFace& face, const SFrameNailContact& contact,
                     const std::vector<SFrameNailContact::SNeighbour>& neighbours) const;
  // One row over each plank an explicit plank touches.
  void NailPlankContacts(SFrameNailFace& face, const std::vector<SFrameNailContact>& contacts) const;

  // The row settings taken from the settings and the fills (DoNailing does it
  // first; callers of the contact rows alone call it themselves).
  const SFrameNailRowJob& PrepareRows();

 private:
  void NailForcedPoints(SFrameNailFace& face, const std::vector<SFrameNailContact>* contacts) const;
  void NailDrawnLines(SFrameNailFace& face, const std::vector<SFrameNailContact>* contacts) const;
  void SetFace(SFrameNailFace& face, const SFrameNailTarget& target, int faceIndex) const;
  std::vector<std::size_t> PlanksNear(const SFrameNailTarget& target, const CFramePlankBody& grown) const;

  const CFrameCmdContext& ctx_;
  std::unique_ptr<CFramePlankBroadPhase> planksIndex_;
  // The rows' settings; a forced point changes forcenail while it is nailed.
  mutable SFrameNailRowJob rows_;
};
