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
#include <string>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Elements/Elem.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpXml/XMLItem.hpp"

class IFramePlankHandler;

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

// Flags of CreateMaterialPlank.
constexpr int kMaterialPlankBothFaces = 1;
constexpr int kMaterialPlankFarFace = 2;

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
  // Takes a host plank into the list with its group and bottom line. A plank
  // listed already is logged and skipped. A refused plank is marked for deletion
  // when `generated` (generation or its operations made it); null then.
  CFrameElemPlanks::CPlank* AddExistingPlank(IFramePlankHandler& handler, bool keep, bool generated);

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
  // this run and deleted by later ones), in place.
  void Refresh();

  CFrameElemPlanks& List() { return planks_; }
  // When set, only lines that run inside one of these polygons for more than
  // 0.001 get planks.
  const std::vector<CklgeoPoly>* zones = nullptr;
  // Set by the caller: every plank made meanwhile gets change bit kPlankFlagNew.
  bool markNew = false;
  // The host group of the layer's new planks; null until known.
  API_Guid groupGuid{};

 private:
  bool LineInPolys(double x1, double y1, double x2, double y2, const std::vector<CklgeoPoly>& polys,
                   double minRun) const;
  // Drops the last record; its handler goes when new. True when a new plank went.
  bool DropLast();

  CFrameElem& layer_;
  CFrameElemPlanks& planks_;
  bool studMinDistRead_ = false;
  double studMinDist_ = 0;
};

// Deletes the layer's own generated planks inside the zones (all without zones):
// not a plank with relation flags bit 0 or 1 (attached from outside), not a locked
// plank, not a plank whose relation 1003 leads to another layer. Deleted planks
// are marked for deletion, their 4000 relation leaves the layer and their records
// leave the plank lists of every layer of the element. Their GUIDs, in list order.
std::vector<API_Guid> ClearForUpdate(CFrameElem& layer, const std::vector<CklgeoPoly>* zones);
