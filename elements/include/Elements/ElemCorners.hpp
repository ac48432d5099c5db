// Corners of elements: the corner types a layer's corner XML assigns to its corners
// 1 to 4 (left, right, bottom, top), the records of assignments to apply, the
// neighbour found at a side, and the custom corner types of the corner list applied
// to elements (layers moved to the other element, corner planks made).
//
// Guarantees:
//   - a corner node is "corner%d" with n in 1..4 or any positive number; "corner0",
//     "cornerA" and names with trailing characters are no corners;
//   - assignment records are applied per element in GUID order, each element
//     opened once however often it is named, and saved whole (a failing save fails
//     the command: nothing of it stays);
//   - neighbours come out by near distance, equal distances by GUID (a strict weak
//     order, no tolerance);
//   - a gtblConn entry without a GUID, an id or a finite corner number is skipped;
//   - corner planks take their candidates from the layer's plank broad phase; a
//     plank running along the corner edge is never cut.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "Elements/ElemOptions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameServices;

class CFrameCmdContext;
class CFrameElem;
struct CFrameElemBox;
class CFrameElemParent;
class CFrameLuaHandler;
class CPlanePoly;

// One corner assignment to apply: a layer (any of its element), the corner type id
// (at most 127 bytes, cut on a character boundary), the option type and the corner.
struct SFrameCornerConnection {
  API_Guid guid{};
  char id[128] = {};
  Int32 type = 0;
  Int32 corner = 0;
};

// What a corner assignment collects: the records (the assigned element's own
// first), the other part the user picked (null: none), whether to find the other
// element and whether to adjust it.
struct CFrameCornerAssign {
  std::vector<SFrameCornerConnection> conns;
  API_Guid pickedOther{};
  bool findOther = false;
  bool adjustOther = false;
  // Appends a record (the id cut to fit).
  void Add(const API_Guid& guid, const char* id, Int32 type, Int32 corner);
};

// An element found at a side of another.
struct SFrameCornerNeighbour {
  API_Guid guid{};  // the neighbour's layer
  API_Guid key{};   // its element's key
  double nearDist = 0, farDist = 0;
  Int32 side = 1;  // the neighbour's side nearest to the asking side: 1 left, 2 right, 3 bottom, 4 top
};

// The corner number of a corner node's name: n for "corner<n>" with n > 0 made of
// digits only; 0 for anything else.
int CornerNumberOfName(const char* name);
// The "corner%d" node of the corner XML; created (the XML a root "elemcorners" when
// empty) when missing and create is set. True when it was missing.
bool GetElemCornerNode(XMLItem& corners, int corner, XMLItem* out, bool create);
// The corner's "id", or null when the node or the attribute is missing.
const char* GetElemCornerId(const XMLItem& corners, int corner);
// Stores id and type at the corner (an empty or null id removes the corner). True
// when the stored corner changed.
bool SetElemCornerType(XMLItem& corners, int corner, const char* id, int type, XMLItem* out = nullptr);
// The same on a layer's stored option XML (replacing its corner XML when changed).
bool SetLayerCornerType(CFrameElem& layer, int corner, const char* id, int type);

// Appends each usable entry of the script's gtblConn as {guidother, idother, type
// 1, cornerother}, then sets gtblConn to nil. The number appended.
std::size_t ReadLuaCornerConnections(CFrameLuaHandler& host, std::vector<SFrameCornerConnection>& out);

// The corner planking of every corner of the master's corner XML run on the layer
// after its planks were made; a corner that does not parse or fails is logged and
// skipped. forced: the polygons of the layer's plank run (may be empty).
void ApplyCorners(CFrameElem& master, CFrameElem& layer, const std::vector<CklgeoPoly>& forced);

// A layer's geometry before an assignment: its element-coordinate origin and first
// outline polygon.
struct SFrameLayerShape {
  Vec3D origin{};
  CklgeoPoly outline;
};
using LayerShapes = std::map<API_Guid, SFrameLayerShape, kl::GuidLess>;
// The shape of a layer now.
SFrameLayerShape LayerShapeOf(CFrameElem& layer);
// Writes the records' corner types into their elements and regenerates (with
// regenerate) those that changed; every element opened is saved. The number of
// elements changed.
int ApplyCornerAssignments(const CFrameCmdContext& ctx, const std::vector<SFrameCornerConnection>& conns,
                           const LayerShapes* previous, bool regenerate);

// How far along the direction from the start the other element's box begins (near)
// and ends (far): the extremes of its corners, so its faces facing the direction.
void CornerFaceDistances(const CFrameElemBox& other, const Vec3D& start, const Vec3D& direction, double& nearDist,
                         double& farDist);
// The elements at side s (1..4) of the element: their records by near distance
// (ties by GUID). angle: only neighbours whose axis makes that angle with the
// side's direction; only: that neighbour alone. direction: the side's outward
// direction (model). Throws "GetMasterElemX() - no element, type id=%s" for an
// element without layers.
std::size_t FindCornerNeighbours(CFrameElemParent& element, int side, Vec3D* direction,
                                 std::vector<SFrameCornerNeighbour>& out, const double* angle,
                                 const API_Guid* only, double margin);

// --- custom corners (the corner list's XML) ---------------------------------------------

// "offother"'s "angledeg" in radians; false (0) when absent or not finite.
bool GetCornerOtherAngle(const XMLItem& corner, double& angle);
// The other element along the corner's direction from the core's side: the
// distances to its near and far faces.
struct SFrameCornerOther {
  double closer = 0;
  double further = 0;
};
// Moves the element's layers at the corner of this direction (model, in the
// master's plane): the core to the other element ("offother"), the others past the
// core ("offthis"). True when anything moved or the corner has "offthis" items.
bool ApplyCornerOffOther(const XMLItem& corner, CFrameElemParent& element, const SFrameCornerOther* other,
                         const Vec3D& direction);
// The element's stored corners worked out again from the elements it meets now (a
// copy placed elsewhere, an element of another type): a custom corner whose side
// still meets an element moves the layers again for that element; a corner whose
// side meets none is dropped, and every layer other than the core ends at the core's
// edge there. True when a corner was dropped or a layer's outline changed.
bool RefitElementCorners(CFrameElemParent& element);
// The corner coordinate system of the layer's side facing the direction (element
// coordinates of the layer's geometry); false when no side lies within 45 degrees.
bool MakeCornerPlane(CFrameElem& layer, const Vec3D& direction, CPlanePoly& out);
// The custom corner's planks on one layer of the element (after its planks were
// made). Throws XMLException "XML-Attribute %s missing." for a plank without a
// coordinate; the planks made before stay.
void CreateCustomCornerPlanks(const XMLItem& corner, CFrameElem& master, CFrameElem& layer, int cornerNumber);

// --- the corner page's commands -------------------------------------------------------

// One corner assignment as a command: corner n of the element of each layer gets the
// corner type (id; type 1 a catalogue script corner, 2 a custom corner of the list),
// the other element found and given its connecting corner when asked; then every
// element the assignment reached gets its corner types and, with regenerate, those
// whose layers moved are regenerated. One undoable command: all of it or nothing.
// A missing corner type fails the command naming it ("Cannot find corner %s").
GSErrCode AssignElementCorner(const CFrameServices& services, const std::vector<API_Guid>& layers, int corner,
                              const char* id, OptionType type, bool findOther, bool adjustOther, bool regenerate,
                              bool silent);
// The same inside a running command (the caller's environment), throwing what fails.
void AssignElementCornerInCommand(const CFrameCmdContext& ctx, const std::vector<API_Guid>& layers, int corner,
                                  const char* id, OptionType type, bool findOther, bool adjustOther, bool regenerate);
// Switches the option on (settings text given) or off in the layer's option XML;
// true when the stored option changed.
bool SetLayerOption(CFrameElem& layer, const char* id, bool on, const char* settings);
