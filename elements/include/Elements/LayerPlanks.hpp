// The plank maker of a layer: every plank that a layer's generation makes goes
// through CFrameLayerPlanks, which decides whether it is made at all (zones,
// minimum length, clip polygon, collision with the planks already listed), builds
// and places it in the layer, and appends it to the layer's plank list.
//
// Guarantees:
//   - a request that makes no plank leaves the list as it was, and a plank made
//     for it and thrown away again is gone from the environment's container
//     (`discarded` tells so); a host plank taken back and refused is marked for
//     deletion only when generation or its operations made it (no GUID yet, or
//     the caller says so), never a plank the user placed;
//   - collisions are decided in list order: at forcing level 0 the earlier plank
//     wins, at levels 1 and 2 the later one and the earlier one goes when the
//     overlap is at least a tenth of its volume, at level 3 both stay; a locked
//     existing plank always wins;
//   - the plank line is the middle of the plank's section in the layer plane
//     (element coordinates), its outline the body's footprint there;
//   - ClearForUpdate deletes only planks that this layer owns (their relation
//     1003 leads back to it), never planks it lists for another layer or a
//     source layer's planks that a copy still lists.
#pragma once
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemEdges.hpp"
#include "Elements/StudSpacing.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "SpXml/XMLItem.hpp"

class CFramePlankHandlerPlank;
class IFramePlankHandler;
namespace kl {
class CEval;
}

// The plank creation request; all members zero unless set.
struct SPlankRequest {
  XMLItem materialNode;                       // build the plank from this material node
  IFramePlankHandler* settingsPlank = nullptr;  // the new plank is a copy of this one
  bool copyOperations = false;                // with settingsPlank: its operations too
  CFrameMaterialRef material;                 // material of a plank built without a node
  double rotation = 0;                        // radians, about the plank's line
  IFramePlankHandler* existing = nullptr;     // an existing host plank to take in
  bool discarded = false;                     // out: a new plank was made and thrown away
  double zOffset = 0;                         // along the layer normal
  int forcing = 0;                            // 0..3, see the head comment
  const CklgeoPoly* clip = nullptr;           // planks lying mostly outside are not made
  bool keep = false;                          // keep even when short or colliding
  CFrameElemPlanks::CPlank* colliding = nullptr;  // out: the plank collided with
  const double* up = nullptr;                 // three numbers: the up direction (model)
};

// Handler flags read and set here: the change bit of a plank made while the mark-new
// flag is set, and the flag that exempts a plank from the stud clearance.
constexpr UInt32 kPlankFlagNew = 0x10;
constexpr UInt32 kPlankFlagNoStudMinDist = 0x8000000;

// Flags of CreateMaterialPlank (and the int code of a segment plank).
constexpr int kMaterialPlankBothFaces = 1;
constexpr int kMaterialPlankFarFace = 2;

// How a segment plank of a rule is placed; all members zero unless set.
struct SSegmentPlank {
  double zOffset = 0;                             // along the layer normal
  int side = 0;                                   // -1, 0, 1: right of, on, left of the segment
  int forcing = 0;                                // 0..3, see the head comment
  const std::vector<CklgeoPoly>* avoid = nullptr;  // forced areas: a segment running inside one for more than 0.01 gets none
  const CklgeoPoly* clip = nullptr;               // planks lying mostly outside are not made
  int code = 0;                                   // kMaterialPlankFarFace, kMaterialPlankBothFaces
  CFrameElemPlanks::CPlank** colliding = nullptr;  // out: the plank the first one collided with
};

// The suffix of spaced planks' groups.
constexpr const char* kSpacingSuffix = "_spacing";

// Candidates for the maker's loops over pairs of planks: the boxes of the records'
// outlines in cells of the layer plane. It follows the list: records appended since
// the last Sync are added, a record whose line moved is indexed again, and from the
// first position whose record changed (one removed) the index is built again. Near gives list positions in ascending order,
// so a loop over the candidates visits them in list order, as a walk over all
// records that skips those whose boxes are apart would.
class CFramePlankBoxIndex {
 public:
  explicit CFramePlankBoxIndex(double cell = kCell);
  // Indexes the first `count` records of the list (records without an outline get
  // one from their body on geo's plane first).
  void Sync(CFrameElemPlanks& planks, std::size_t count, const CFrameElemGeo& geo);
  // Positions of indexed records whose boxes come within `grow` of the box.
  std::vector<std::size_t> Near(const KlgeoBox& box, double grow) const;
  void Reset();
  std::size_t Size() const { return records_.size(); }

  static constexpr double kCell = 0.5;

 private:
  struct Entry {
    const CFrameElemPlanks::CPlank* record = nullptr;
    KlgeoBox box;
    bool boxed = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the record's line when indexed
  };
  void Link(std::size_t position, CFrameElemPlanks::CPlank& record, const CFrameElemGeo& geo);
  long long Cell(double v) const { return static_cast<long long>(std::floor(v / cell_)); }
  static unsigned long long Key(long long i, long long j) {
    return (static_cast<unsigned long long>(i) << 32) ^ (static_cast<unsigned long long>(j) & 0xffffffffULL);
  }
  void Unlink(std::size_t position);

  double cell_;
  std::vector<Entry> records_;
  std::unordered_map<unsigned long long, std::vector<std::size_t>> cells_;
};

class CFrameLayerPlanks {
 public:
  // The layer's plank list, opened for editing when it is not open yet.
  explicit CFrameLayerPlanks(CFrameElem& layer);

  // A plank along the line (x1, y1)-(x2, y2) of the layer plane (element
  // coordinates) in the group; null when none was made (see the head comment).
  // side (-1, 0, 1) puts a plank built from a material node to the right of,
  // centred on, or to the left of the line.
  CFrameElemPlanks::CPlank* CreatePlank(double x1, double y1, double x2, double y2, const std::string& group,
                                        int side, SPlankRequest& request);
  // A plank of a material node at the z offset (far face with kMaterialPlankFarFace)
  // unless the line runs inside an avoid polygon for more than 0.01; a second plank
  // of the node's "duplicate_zoff" (above 0.00001) or, with kMaterialPlankBothFaces
  // and room for it, on the far face. The first plank's answer.
  CFrameElemPlanks::CPlank* CreateMaterialPlank(double x1, double y1, double x2, double y2, const XMLItem& node,
                                                double zOffset, const std::string& group, int side, int forcing,
                                                const std::vector<CklgeoPoly>* avoid, const CklgeoPoly* clip,
                                                CFrameElemPlanks::CPlank** colliding, int flags);
  // A plank of a rule along a segment: CreateMaterialPlank of the material node
  // with the group of the rule's "group" followed by the suffix.
  CFrameElemPlanks::CPlank* CreateSegmentPlank(const Seg2D& segment, const XMLItem& material, const XMLItem& rule,
                                               const std::string& suffix, const SSegmentPlank& how = {});
  CFrameElemPlanks::CPlank* CreateGroupPlank(const Seg2D& segment, const XMLItem& material, const XMLItem& rule,
                                             const std::string& suffix, const SSegmentPlank& how = {}) {
    return CreateSegmentPlank(segment, material, rule, suffix, how);
  }

  // Builds a new plank of the material node along the segment of the layer plane
  // (element coordinates): on the layer's story and host layer, its ID cleared, the
  // node's material, sizes and settings applied, moved zOffset along the layer
  // normal and to the side of the line. A plank whose up axis would point down is
  // turned over so that it stays inside the layer's thickness. Throws XMLException
  // for a material that does not exist.
  void InitSegmentPlank(CFramePlankHandlerPlank& plank, const Seg2D& segment, const XMLItem& material,
                        double zOffset, int side);
  void SetupPlankFromNode(CFramePlankHandlerPlank& plank, const Seg2D& segment, const XMLItem& material,
                          double zOffset, int side) {
    InitSegmentPlank(plank, segment, material, zOffset, side);
  }

  // Spaced planks of a rule over an area (element coordinates) parallel to the
  // axis line (start and end point), one every spacing across it: the planks of
  // the list that reach across the area or are locked stay as fixed studs, the
  // locked ones start rows, the free row follows the host grid (when the layer's
  // element settings ask and the grid fits), the framing rule, or the start with
  // the fewest pieces. "zstagger" moves every other row to the far face, "bit 0
  // doubles the plank" there. With referencedStuds, a stud that falls into a gap
  // narrower than the spacing between the list's planks is left out. Throws
  // kl::CAcadException for a spacing below 0.001, negative, NaN or infinite (the
  // rule and the layer named), XMLException "Path %s is missing." without a
  // "material" child.
  void CreateSpacedPlanks(const CklgeoPoly& area, const Seg2D& axis, double spacing, const XMLItem& rule,
                          const std::string& suffix, const std::vector<CklgeoPoly>* forced, bool referencedStuds);
  // The stacked row: from the area's low side across the axis for a stacking offset
  // at or above 0, from its high side below 0.
  void CreateStackedPlanks(const CklgeoPoly& area, const Seg2D& axis, double spacing, double stackingOffset,
                           const XMLItem& rule, const std::string& suffix, const std::vector<CklgeoPoly>* forced);
  // The studs of the referenced layer (its own planks standing along its normal),
  // mapped into this layer's plane and clipped to the area; with the rule's
  // "followstagger" halfway between neighbouring referenced studs instead.
  void CopyReferencedStuds(CFrameElem& referenced, const CklgeoPoly& area, const Seg2D& axis, const XMLItem& rule,
                           const std::string& suffix, const std::vector<CklgeoPoly>* forced);

  // Takes a host plank into the list with its group and bottom line. A plank
  // listed already is logged and skipped. A refused plank is marked for deletion
  // when `generated` (generation or its operations made it); null then. At forcing
  // 3 with `keep` (a copied plank) no check moves it, refuses it or deletes another.
  CFrameElemPlanks::CPlank* AddExistingPlank(IFramePlankHandler& handler, bool keep, bool generated,
                                             int forcing = 0);

  // "studmindist" of the layer node, else of the type node; 0 when absent.
  double GetStudMinDist();
  // Moves a vertical stud's line and outline across so that it keeps the stud
  // clearance from the parallel planks beside it; true when moved.
  bool KeepStudMinDist(double& x1, double& y1, double& x2, double& y2, CklgeoPoly& outline,
                       const CFrameElemPlanks::CPlank* self);

  // When the group GUID is null: that of the first plank of the list that is
  // existing (has a GUID), not attached from outside and in a host group.
  void AdoptGroupGuid();

  // Removes from the list every plank marked for deletion (planks made earlier in
  // this run and deleted by later ones), in place; with recalculate, the outline and
  // line of every remaining plank are rebuilt from its body.
  void Refresh(bool recalculate = false);

  CFrameElemPlanks& List() { return planks_; }
  // When set, only lines that run inside one of these polygons for more than
  // 0.001 get planks.
  const std::vector<CklgeoPoly>* zones = nullptr;
  // Set by the caller: every plank made meanwhile gets change bit kPlankFlagNew.
  bool markNew = false;
  // The host group of the layer's new planks; null until known.
  API_Guid groupGuid{};

 private:
  // The layer's type text for messages ("type" of its definition, else its type id).
  std::string LayerName();
  SStudSpacingSetup SpacingSetup(const CklgeoPoly& area, const Seg2D& axis, const XMLItem& rule,
                                 const XMLItem& material, const std::vector<CklgeoPoly>* forced);
  // The extent across its line of a plank of the material laid along the axis.
  double TrialWidth(const XMLItem& material, const Seg2D& axis);
  static bool SpacingStagger(const XMLItem& rule);
  // A stud falling into a gap narrower than the spacing between listed planks.
  bool InReferencedGap(const Seg2D& segment, double spacing);
  // Moves a plank along the normal by the layer's "iThickness" less its "iHeight".
  void MoveToFarFace(CFrameElemPlanks::CPlank& plank);

  // Drops the last record; its handler goes when new. True when a new plank went.
  bool DropLast();

  CFrameElem& layer_;
  CFrameElemPlanks& planks_;
  bool studMinDistRead_ = false;
  double studMinDist_ = 0;
  bool layerDefRead_ = false;
  CFrameElemTypeLayer layerDef_;
  bool catalogueDefaultsRead_ = false;
  bool catalogueDefaults_ = false;  // the catalogue has defaults for new planks
  CFramePlankBoxIndex index_;
  // AdoptGroupGuid's scan: the records looked at without finding a group, and the
  // last of them (a removal before it restarts the scan).
  std::size_t groupScanned_ = 0;
  const CFrameElemPlanks::CPlank* groupScannedLast_ = nullptr;
};

// Keeps a polygon's edge lists clear of records that leave the plank list: while
// it lives, an edge whose plank record is removed forgets it (its state stays).
class CFrameEdgeListsWatch : public CFrameElemPlanks::IWatcher {
 public:
  CFrameEdgeListsWatch(CFrameElemPlanks& planks, SEdgeList& outer, SEdgeHoleLists& holes);
  ~CFrameEdgeListsWatch() override;
  CFrameEdgeListsWatch(const CFrameEdgeListsWatch&) = delete;
  CFrameEdgeListsWatch& operator=(const CFrameEdgeListsWatch&) = delete;
  void ForgetPlank(const CFrameElemPlanks::CPlank& record) override;

 private:
  CFrameElemPlanks& planks_;
  SEdgeList& outer_;
  SEdgeHoleLists& holes_;
};

// The element's map of planks by GUID, told of the elements a clearing removes.
class IFrameElemPlankMap {
 public:
  virtual ~IFrameElemPlankMap() = default;
  virtual void EraseGuids(const kl::GuidSet& guids) = 0;
};

// Deletes the layer's own generated planks inside the zones (all without zones):
// not a plank with relation flags bit 0 or 1 (attached from outside; of one with
// bit 0, the drawing copies that belong to this layer go), not a locked plank, not
// a plank whose relation 1003 leads to another layer (its drawings are marked for
// update instead). The elements that go with a deleted plank (its drawing copies
// and projections) go too. Everything removed leaves the plank map first and the
// plank lists of every layer of the element; deleted planks are marked for
// deletion, the other elements go when the environment closes; the operations of
// the deleted planks' partners are applied again; the relations to them leave the
// layer. The deleted planks' GUIDs, in list order.
// Whether the line runs inside one of the finished polygons for more than minRun.
bool LineInPolys(double x1, double y1, double x2, double y2, const std::vector<CklgeoPoly>& polys, double minRun);

std::vector<API_Guid> ClearForUpdate(CFrameElem& layer, const std::vector<CklgeoPoly>* zones,
                                     IFrameElemPlankMap* plankMap = nullptr);
// The layer update's removal of the generated planks before they are made again.
inline std::vector<API_Guid> RemoveGenerated(CFrameElem& layer, const std::vector<CklgeoPoly>* zones,
                                             IFrameElemPlankMap* plankMap = nullptr) {
  return ClearForUpdate(layer, zones, plankMap);
}
// The clean-up of a drawing taken down: the drawing copies of the layer's planks and
// boards that belong to this layer's drawing (their 2002 leads back to it) are
// queued for deletion and leave their masters' relations; the planks and boards
// stay. The number of copies dropped.
std::size_t DropLayerDrawingCopies(CFrameElem& layer);

// The spacing of a rule: the element settings' spacing when given and not 0,
// else the rule's "spacing" expression through eval. Throws kl::CAcadException
// naming the rule and the layer for a spacing below 0.001, negative, NaN or
// infinite, std::runtime_error for an expression that does not evaluate.
double RuleSpacing(const XMLItem& rule, kl::CEval& eval, const double* settingsSpacing, const std::string& ruleName,
                   const std::string& layerName);
