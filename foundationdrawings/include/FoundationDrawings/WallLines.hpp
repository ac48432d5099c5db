// Foundation wall lines: for each selected host wall the face towards the inside of
// the building as a directed segment with the wall body on its right, with the walls
// meeting it at its ends; collinear walls of one settings item merged into one line,
// log walls cut back to the walls they cross. The wall creation (CreateAll), the
// slab level markings and the dimensions work on these lines.
//
// The host's walls lie left of their reference lines (a flipped wall right of it):
// "face A" is a wall's left face directed from its start to its end, so that the
// body lies on its right; "face B" is its right face, used from end to start
// (reversed). Without exterior detection a wall gives its reference-line face;
// with it, the face the detection mode takes for the interior side.
//
// Guarantees:
//   - lines are kept and walked in the host's GUID order; a merged line stays in the
//     map (its faces and joints answer queries) but creates nothing;
//   - every line's body lies on its right; GetFaceLines' outer face is the line moved
//     right by the thickness;
//   - the temporary copies made to cut a wall's footprint are deleted before Build
//     returns, on every path;
//   - lastStory is "none" until a wall is created.
#pragma once
#include <map>
#include <optional>
#include <vector>

#include "FoundationDrawings/PermitBase.hpp"
#include "FoundationDrawings/PermitSettings.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/WallRelations.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;
class CPermitWallLines;

// A wall meeting a line at one of its ends.
struct CPermitWallJoint {
  enum Kind : Int32 { kEndToEnd = 0, kTee = 1 };
  API_Guid wallGuid{};
  // End to end: the other wall touches with its start; tee: the joint is at the
  // source wall's start.
  bool endFlag = false;
  Int32 kind = kEndToEnd;
};

struct CPermitWallLine {
  CLine2D line;                // the body on its right
  XMLItem item;                // the settings item ("create" node) the wall is made from
  std::vector<CPermitWallJoint> startJoints;
  std::vector<CPermitWallJoint> endJoints;
  std::vector<CPermitWallLine*> mergedLines;  // merged into this one, in merging order
  API_Guid wallGuid{};
  double bottomElevation = 0;  // the source wall's bottom offset plus its story's level
  double thickness = 0;
  bool reversed = false;       // runs from the wall's end towards its start
  bool merged = false;         // merged into another line: creates nothing
  // Working fields of the automatic dimensions; clear after building.
  bool dimmedAlongX = false;   // a point went into an outside chain of the bottom or top side
  bool dimmedAlongY = false;   // ... of the left or right side
  bool doorsDone = false;      // the wall's doors are dimensioned or in a chain
  bool widthsDone = false;     // the line's run has its width dimensions
  const CPermitWallLine* woodLine = nullptr;  // the wood line lying on this plinth line
  bool ownTarget = false;      // the wall got a wall target of its own

  // The line's two faces: inner (the line) and outer (moved right by the thickness),
  // mitred at its end-to-end joints with the set's lines when a set is given, the
  // other line's outer face at its own thickness with useOtherThickness.
  void GetFaceLines(CLine2D& inner, CLine2D& outer, bool useOtherThickness, const CPermitWallLines* set) const;
};

class CPermitWallLines {
 public:
  using LineMap = std::map<API_Guid, CPermitWallLine, kl::GuidLess>;

  explicit CPermitWallLines(CPermitSettings& settings) : settings_(settings) {}
  CPermitWallLines(const CPermitWallLines&) = delete;
  CPermitWallLines& operator=(const CPermitWallLines&) = delete;

  // Rebuilds the set from the walls of the list (other elements pass): each wall's
  // item from lookupNode's items (create mode; walls without one are passed over),
  // or with set values createNode's "itemvaluesgiven/create"; then trims (trim), the
  // exterior side (detect) and merges (merge).
  void Build(CFrameCmdContext& ctx, const kl::CElemListHolder& elements, const XMLItem& createNode,
             const XMLItem& lookupNode, bool merge, const CPermitSetValues* setValues, bool trim, bool detect);
  // Build with both nodes at the path below the settings' root ("Path %s is missing.").
  void BuildFromPath(CFrameCmdContext& ctx, const kl::CElemListHolder& elements, const char* path, bool merge,
                     bool trim, bool detect);
  // The project's walls read anew into the relation map, every read checked (a wall
  // missing from the map would silently lose its joints). Build does it first.
  void MapWalls(CFrameCmdContext& ctx);
  // Adds the line of one wall (nothing for another element).
  void AddWall(CFrameCmdContext& ctx, const HostElementRecord& wall, const XMLItem& item, bool trim, bool detect);

  // Creates the walls of every line not merged (with labels and empty doors).
  void CreateAll(CFrameCmdContext& ctx, IPermitInfoText* infoText);
  // Creates the wall of one "wall" item of a line.
  void CreateWall(CFrameCmdContext& ctx, CPermitWallLine& line, const XMLItem& wallItem, IPermitInfoText* infoText);
  // Moves the record's reference line to meet the neighbours' lines moved by c.
  void FitToJoints(const CPermitWallLine& line, HostElementRecord& record, double c) const;

  // The first line under another wall's line record (its middle inside the line's body).
  const CPermitWallLine* FindLineUnder(const CPermitWallLine& other) const;
  // The outer faces' end point nearest to (x, y); false for an empty set.
  bool NearestCorner(double x, double y, API_Coord& point) const;
  // Whether the segment lies along some line's inner or outer face.
  bool CoversSegment(const CLine2D& segment, bool useInner, bool useOuter) const;

  const CPermitWallLine* Find(const API_Guid& wall) const;
  LineMap& Lines() { return lines_; }
  const LineMap& Lines() const { return lines_; }
  const XMLItem& CreateNode() const { return createNode_; }
  void SetCreateNode(const XMLItem& node) { createNode_ = node; }
  CPermitSettings& PermitSettings() const { return settings_; }

  std::optional<Int16> lastStory;  // where the last wall was created
  CPermitSetValues setValues;
  bool hasSetValues = false;
  kl::CAcadWallRelationHandler relations;

 private:
  bool JoinCollinear(CPermitWallLine& line, bool startSide);
  // Empty doors in the created wall where the line's source walls have doors
  // (doorType 1 "always", 2 "intersect").
  void CreateEmptyDoors(CFrameCmdContext& ctx, const CPermitWallLine& line, const HostElementRecord& created,
                        int doorType);

  CPermitSettings& settings_;
  LineMap lines_;
  XMLItem createNode_;
};

// The wall's line: its chosen face, GUID, bottom elevation, thickness and direction.
// With detect, the face the settings' exterior-detection mode takes; "Cannot find
// exterior side" when mode 2 finds the interior area on both sides alike.
void MakeWallLine(CPermitWallLine& out, const HostElementRecord& wall, bool detect, const CPermitSettings* settings,
                  kl::CAcadStoryInfo& stories);

// Unit directions equal or opposite within 0.001 (sum of the coordinates' differences).
bool PermitSameDirection(const CLine2D& a, const CLine2D& b);
// The line moved to its right by d.
CLine2D PermitMovedRight(const CLine2D& line, double d);
