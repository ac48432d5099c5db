// Projection copies of timber planks: the copies that stand in drawings and
// follow their master (relations 1000, 1002 and 2000), and the master that
// follows an edited copy.
//
// A copy is a second timber-plank object with iIsProjOnly = 1 on a floor of the
// drawing. Its view lives in the one-row array iProjTbl:
//   1 projection kind (1..6 the fixed views, 10 the free view, 0 a model plank)
//   2 a flag byte of the view, stored unchanged
//   3, 4, 6 free view: turn, roll and tilt of the view (degrees); 5 free view: 1
//   7 with a section: 1; 8 the depth of the master's begin point behind the view
//   plane; 9 the view's scale (below 0.001: 1).
// The array comes from the element and is not trusted: it is read only as far as
// its values go, and a column that is needed but missing throws an error naming
// the parameter.
#pragma once
#include <memory>
#include <vector>

#include "Plank/PlankFrame.hpp"
#include "GSRoot/Definitions.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"

class IFramePlankHandler;
class CFramePlankHandlerPlank;
class CFramePlankBody;
struct HostEditTransformation;

// The projection kinds.
constexpr int kProjNone = 0;
constexpr int kProjFixedFirst = 1;
constexpr int kProjFixedLast = 6;
constexpr int kProjFree = 10;

// The handler marks of the projection update (kElemFlagProjMoved,
// kElemFlagProjMirrored) are with the plank handler's (Plank/PlankHandler.hpp).

// The columns of iProjTbl (1-based).
constexpr int kProjTblColumns = 9;

// What the drawing hands to ProjInit: the view of one copy.
struct ProjViewRecord {
  int kind = kProjNone;
  UInt8 flags = 0;           // stored in column 2
  UInt8 deleteRelated = 0;   // the copy's iProjDelRelated
  CFrameCamVectors camera;   // the view's direction N and its vectors A and B
  PlaneEq plane;             // the view plane: unit normal and offset
  double scale = 1;
  bool section = false;
};

// Where a free-view copy shows its master in the drawing. Users make one locally,
// reset it with ResetPolyResult and hand it to IsProjection.
struct CFrameProjGeom {
  CLine2D bottomLine;              // the copy's bottom line in the drawing
  CklgeoPoly* outline = nullptr;   // the caller's; filled only when set
  double x = 0, y = 0;             // the copy's position
  FrameVec masterBegin;            // the master body's begin point
  bool valid = false;              // the master was found
  FrameVec axisX, axisY, viewDir;  // drawing axes and view direction
};

// Clears the record for the next query: the bottom line's length, the position,
// the begin point, the valid flag and the axes X and Y; empties the outline when
// there is one. The outline pointer, the line's other fields and D stay.
void ResetPolyResult(CFrameProjGeom& record);

// The free view of turn r, roll q and tilt t (degrees): D = (−cos r, −sin r, 0),
// X = (−sin r, cos r, 0) turned about D by t, D turned about that X by −q, and
// Y = X × D.
void FreeViewAxes(double turn, double roll, double tilt, FrameVec& x, FrameVec& y, FrameVec& d);
// The camera of a free view whose axes come out as x and y: of the two ways of
// handing a camera its vectors ({d, x, y} and {x, y, d}), the one whose angles give
// these axes back; the first when neither does.
CFrameCamVectors FreeViewCamera(const FrameVec& x, const FrameVec& y, const FrameVec& d);

// The copy follows its master: kind is the copy's projection kind; the earlier
// states may be null.
void MasterToProj(int kind, CFramePlankHandlerPlank& copy, CFramePlankHandlerPlank& master,
                  CFramePlankHandlerPlank* masterBefore, CFramePlankHandlerPlank* copyBefore);

// The master follows a free-view copy that was moved or stretched in its drawing.
void FollowFreeProjection(CFramePlankHandlerPlank& master, CFramePlankHandlerPlank& copy,
                          CFramePlankHandlerPlank& copyBefore);

// The dependent follows the related plank: a copy its master (relation 1000 or
// 1002), a master its edited copy (2000). The earlier states may be null.
void UpdateFromMaster(IFramePlankHandler& dependent, int relationType, IFramePlankHandler& related,
                      IFramePlankHandler* relatedBefore, IFramePlankHandler* dependentBefore);

// The user mirrored a projection copy: the master is mirrored likewise. False
// when the copy's view cannot carry the mirror back.
bool MirrorMasterFromProjection(IFramePlankHandler& master, IFramePlankHandler& copy, IFramePlankHandler* copyBefore,
                                const HostEditTransformation& operation);

// 0 when the copy's earlier state agrees with its master.
int CompareProjectionWithMaster(IFramePlankHandler& copyBefore, IFramePlankHandler& master);

// The items a projection drawing keeps apart: a plank's outline (kinds 0 and 2)
// and its ID label (kinds 2 and 4), shared by the drawing's lists.
struct IFrameCleanupProj {
  struct CFrameCleanupProjItem {
    CklgeoPoly poly;
    Int64 owner = 0;                 // the drawing's value
    double axisCos = 1, axisSin = 0;  // the label's axis
    double dirX = 0, dirY = 0;       // the label's unit direction
    double negX = 0, negY = 0;       // and its negation
    int kind1 = 0, kind2 = 0;
  };
  using Item = std::shared_ptr<CFrameCleanupProjItem>;
  using ItemList = std::vector<Item>;
};

// The box a drawing gives a plank's ID label: its two corners, its direction and
// the drawing's orientation factor.
struct CFrameProjLabelBox {
  API_Coord corner1{}, corner2{};
  double cosA = 1, sinA = 0;
  double orientation = 1;
};

// Adds the plank's outline item and, when it shows its ID, the item of its label.
void CreateIdCleanupItem(CFramePlankHandlerPlank& plank, Int64 owner, IFrameCleanupProj::ItemList& items,
                         const CFrameProjLabelBox& box, const CklgeoPoly& outline);
// How far the label item would stand from the point at its box centre moved by
// (dx, dy); with move, the label and the plank's ID offsets move by it.
double CalcIdTextPos(CFramePlankHandlerPlank& plank, IFrameCleanupProj::CFrameCleanupProjItem& item, double dx,
                     double dy, bool move);
