// CFrameElemRelationMap: every element layer of the project as a box, for finding
// which elements meet which (corners, T junctions); CollectElemRelations: the
// relations of one layer's element to the elements it meets.
//
// Guarantees:
//   - one item per layer, keyed by the layer's GUID; an item knows its element's
//     key (the least GUID among the element's layers), the master layer's
//     "iElemTypeId", the element's two outer face planes (shared by all its
//     layers) and the layer's box widened across to them: an element meets
//     another through any of its layers;
//   - candidates come from one collision world of the items' boxes, so a query
//     costs the items near the asking box, not the whole project; a box the
//     world reports is kept only when the two boxes touch (within 1e-4);
//   - the map stays current within the command: a layer saved through
//     CFrameElem::Save marks its element stale, and the element is read again
//     (or dropped when it no longer reads) before the next query;
//   - the relations of one layer come out in one order whatever the map's or the
//     candidates' order: by the far element's key GUID, the far element of the
//     layer's own type first, then by the far layer's GUID; no tolerance in the
//     comparison.
// The map reads the host; it never changes the model.
#pragma once
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/PlankFrame.hpp"

class CFramePlankBody;

class CFrameElem;
class CFrameElemParent;
class CFrameCmdContext;
class CklgeoAcad3DCollision;
class btCollisionObject;

// Tolerance of the touch test of two element boxes.
constexpr double kElemTouchTolerance = 1e-4;
// Default tolerance of a relation's contact class.
constexpr double kElemRelationTolerance = 0.001;

// A box as a plank frame describes it: S + a·X + b·Y + c·Z, a in [0, L], b in
// [-W/2, W/2], c in [0, H].
struct CFrameElemBox {
  CFramePlankFrame frame;

  FrameVec Centre() const;
  // The eight corners: the four long edges at the start, then at the end.
  void Corners(FrameVec out[8]) const;
  // Its axis-parallel bounds grown by margin on every side.
  void Bounds(double margin, double lo[3], double hi[3]) const;
};

// True when the two boxes overlap or lie within tolerance of each other on every
// separating axis (they touch).
bool ElemBoxesTouch(const CFrameElemBox& a, const CFrameElemBox& b, double tolerance);

// The data of one element as the relation search reads it.
struct CFrameElemMapElement {
  API_Guid key{};          // the least GUID among its layers
  std::string typeId;      // the master layer's "iElemTypeId" (at most 63 bytes)
  std::string typeName;    // the element type text
  std::string layerType;   // the master layer's layer type ("core", ...; at most 63 bytes)
  PlaneEq faces[2];        // outer face planes, normals pointing out of the element
  double thickness = 0;    // distance between the two outer faces
};

struct CFrameElemMapItem {
  API_Guid guid{};  // the layer
  CFrameElemBox box;
  std::shared_ptr<const CFrameElemMapElement> element;
  btCollisionObject* object = nullptr;  // owned by the map's world
};

// The layer's element frame: its thickness box as a plank frame (X along the
// layer's x axis, Z along its y axis, Y across it, W its thickness "iThickness",
// centred half of it in front of its plane along the normal). False for a layer
// without an outline.
bool GetElemFrame(CFrameElem& layer, CFramePlankFrame& frame);
// The body of the layer's element frame; false (the body as it was) without one.
bool GetElemBody(CFrameElem& layer, CFramePlankBody& body);

// The longest type id and layer type an element's map data keeps (bytes, cut on a
// character boundary).
constexpr std::size_t kMapElementTextMax = 63;

// The element data of an opened element: its key, its master's type id and layer
// type, its outer face planes and thickness (over all layers, "iThickness" included). False
// without a master layer with an outline.
bool GetMapElement(CFrameElemParent& element, CFrameElemMapElement& out);

// The frame widened across to the element's outer faces (its box as the relation
// search takes it); false when the frame runs across the faces' normal.
bool ToElementBox(CFramePlankFrame& frame, const CFrameElemMapElement& element);

class CFrameElemRelationMap {
 public:
  CFrameElemRelationMap();
  ~CFrameElemRelationMap();
  CFrameElemRelationMap(const CFrameElemRelationMap&) = delete;
  CFrameElemRelationMap& operator=(const CFrameElemRelationMap&) = delete;

  // Every element layer object of the project (each element opened once).
  void Build(const CFrameCmdContext& ctx);
  // Adds (or replaces) an item. The element data is shared by the layers of one
  // element.
  void AddItem(const API_Guid& guid, const CFrameElemBox& box, std::shared_ptr<const CFrameElemMapElement> element);
  // Adds (or replaces) the items of every layer of an opened element; false when
  // the element gives no element data.
  bool AddElement(CFrameElemParent& element);
  // Opens the element of the layer (with its related layers) and adds it; false
  // when the layer cannot be read or gives no element data.
  bool AddLayerObject(const CFrameCmdContext& ctx, const API_Guid& layer);
  void Remove(const API_Guid& layer);
  // Marks the layer's element to be read again before the next query.
  void MarkStale(const API_Guid& layer) { kl::InsertGuid(stale_, layer); }
  // Reads the stale elements again (dropping those that no longer read).
  void Refresh(const CFrameCmdContext& ctx);

  const CFrameElemMapItem* Find(const API_Guid& layer) const;
  // The items whose boxes touch the box (within tolerance), in GUID order.
  void Candidates(const CFrameElemBox& box, double tolerance, std::vector<const CFrameElemMapItem*>& out) const;
  std::size_t Size() const { return items_.size(); }

 private:
  struct GuidHash {
    std::size_t operator()(const API_Guid& g) const { return GS::Guid(g).Hash(); }
  };
  struct GuidEqual {
    bool operator()(const API_Guid& a, const API_Guid& b) const { return GS::Guid(a) == GS::Guid(b); }
  };
  std::unique_ptr<CklgeoAcad3DCollision> world_;
  // Looked up only, never walked for output: queries answer in GUID order.
  std::unordered_map<API_Guid, CFrameElemMapItem, GuidHash, GuidEqual> items_;
  kl::GuidSet stale_;
};

// The connection records of the element layers, by the name the relation edits give
// the map.
using CFrameElemConnections = CFrameElemRelationMap;

// The relation map of the command, built on first use.
CFrameElemRelationMap& GetElemRelationMap(const CFrameCmdContext& ctx);
// Tells the command's map (when it was made) that a layer was saved or changed;
// nothing without a map.
void NoteElemLayerChanged(const CFrameCmdContext& ctx, const API_Guid& layer);

// One end of a relation.
struct CFrameElemRelationSide {
  Int32 relType = 0;   // 0 none, 1 start, 2 end, 3 between the ends
  double middle = 0;   // middle of x1 and x2
  double x1 = 0, x2 = 0;
  double x1off = 0, x2off = 0;
  double angle = 0;    // radians, signed
  API_Guid guid{};     // the element (layer) at the far side
  API_Guid key{};      // the far element's key
  std::string typeId;  // the far element's "iElemTypeId" (empty on an "other" side)
};

struct CFrameElemRelation {
  CFrameElemRelationSide self;   // "this": measured on the asking element
  CFrameElemRelationSide other;  // measured on the far element
};

// One side: measured along the frame from its start against the far box and the
// far element's face planes. x1, x2: the smallest and largest position of the far
// box's corners along the frame's X from S; x1off, x2off: the smallest and largest
// depth of those corners behind the frame's faces (across its width, from its +Y
// face towards -Y); relType 1 when S lies less than the tolerance in front of both
// far faces, else 2 when the end does, else 3 when the middle lies more than 0.001
// inside both ends, else 0; the angle between the two X axes, negative when the
// far box's centre lies on the frame's -Y side.
void CalcRelationSide(const CFramePlankFrame& frame, const CFrameElemBox& farBox, const PlaneEq farFaces[2],
                      double tolerance, CFrameElemRelationSide& side);

// The relations of the layer (of its opened element) to the map's other elements,
// the layer's box widened to its element's faces.
// Skips items whose height axis is turned from the layer's by more than 1 degree,
// the layer's own element, and items whose length axis is parallel to the
// layer's within 1 degree; keeps the pairs whose "this" side has a contact class.
// The layer's own item is added to the map when it is missing; std::runtime_error
// "m_mapItems.find(refElem.GetUnid()) NOT FOUND" only when it cannot be read.
// With sortMerge the order of the head comment, and of a far element of the
// layer's own type only its first pair. The number of pairs.
std::size_t CollectElemRelations(CFrameElemRelationMap& map, CFrameElemParent& element, CFrameElem& layer,
                                 std::vector<CFrameElemRelation>& out, bool sortMerge, double tolerance);
// The same for a layer given by its data: its GUID, its element frame, its element
// and its own "iElemTypeId"; the "other" sides are measured against its box.
std::size_t CollectElemRelations(const CFrameElemRelationMap& map, const API_Guid& layerGuid,
                                 const CFramePlankFrame& layerFrame, const CFrameElemMapElement& element,
                                 const std::string& ownTypeId, std::vector<CFrameElemRelation>& out, bool sortMerge,
                                 double tolerance);
