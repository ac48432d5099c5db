// The drawing machinery an element's elevation drawing is built with: the layout of
// a drawing definition, its projection groups with their projection copies, the
// print frame around them, the print order of the drawings on the drawing story,
// and the clean-up of the items a refresh no longer made.
//
// A drawing is a print frame object (the print frame library part, kind 1000, name
// "Element") on the drawing story. The layer relates to it by 4001, the frame to the
// layer by 4002 and to each of its items by 3001..3014 (3008 a cut list, 3009 a
// projected object). An item of a projection group is a projection copy of one of
// the element's planks seen along the group's view normal (flag 1 of its 3001 the
// group's projection id): 1002 from the plank, 2000 to the plank and 2002 to the
// master layer. The other children (Drawings/ElemDrawChildren.hpp) relate to the
// master layer by 2002 as well.
//
// Guarantees:
//   - a refresh reuses every item of the frame whose plank is still there and sits
//     where the layout puts it: an unchanged element writes nothing;
//   - only items that lead back to this drawing (2002 to the layer, or a relation to
//     the frame) are ever deleted; an item another drawing shows is left alone;
//   - the print order places a new drawing right of the top row of drawings on the
//     drawing story with a fixed gap, or in a new row above when the row would grow
//     wider than the widest row allowed; a drawing keeps its place while no other
//     overlaps it by more than 0.00001, and a frame sized by hand keeps its box;
//   - a missing print frame library part throws kl::CAcadException with string 23
//     of the main list before anything is made.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Elements/GenerationServices.hpp"
#include "Elements/ProjRun.hpp"
#include "Drawings/Layout.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/Relations.hpp"
#include "SpText/Eval.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameDimLineDefs;
class CFrameElem;
class IFramePlankHandler;
class CFrameCmdContext;

// What the print frame objects of element drawings carry.
constexpr double kPrintFrameKind = 1000;
constexpr const char* kPrintFrameName = "Element";

// Room between a frame's edge and its views, and between two drawings in the row.
constexpr double kDrawingMargin = 0.5;
constexpr double kDrawingGap = 1.0;

// Where a new drawing of width × height goes among the drawings' boxes: the top row
// is the box with the largest top grown by every box whose height range meets it (not
// inside it within 0.001), again until none joins; the drawing goes right of the row
// after the gap, at the row's bottom, unless a maximum width above 0.00001 is less
// than the row's width, the drawing's and the gap: then it starts a row above, at
// the leftmost box's left, the gap above the row. Without boxes it goes the gap above
// `empty` (the story's content; its left edge). Its box.
KlgeoBox FindFreePlaceAmong(const std::vector<KlgeoBox>& boxes, double maxWidth, double gap, double width,
                            double height, const KlgeoBox& empty);

// The drawings on the drawing story, each by its layer, in rows.
class CFrameDrawingRow {
 public:
  // Collects the room the print frames already on the story take. Throws
  // kl::CAcadException when the host does not list the story's objects.
  void CollectStory(Int16 story);
  // The box recorded for the layer's drawing in this run; false when none.
  bool PlaceDrawing(const API_Guid& layer, KlgeoBox& box) const;
  // A place for a drawing of this size among the frames on the story and the
  // drawings recorded (FindFreePlaceAmong, with the row width SetMaxRowWidth gave
  // and the drawings' gap); the first one at x 0, y 0, or below every other object
  // of the story when it holds any. Its lower left.
  void FindFreePlace(double width, double height, double& x, double& y) const;
  // The widest row of drawings (0: one row).
  void SetMaxRowWidth(double width) { maxRowWidth_ = width; }
  // Records (or moves) the layer's drawing; `frame`, when given, is the print frame
  // that now shows it (FoldRecorded reads it back).
  void Record(const API_Guid& layer, const KlgeoBox& box, const API_Guid& frame = API_Guid{});
  // Takes the frames of the drawings recorded since the last fold back into the
  // story's frames, as the host now holds them (a frame made is added after the
  // others, a frame moved keeps its place, one gone or taken to another story
  // leaves), and forgets the recorded boxes: the row then reads as CollectStory would
  // read the story again, without walking its objects. False when the row cannot
  // stand for a fresh collect (a drawing recorded without its frame, or no frame on
  // the story, where the lowest of the other objects would count).
  bool FoldRecorded();
  // Whether the box overlaps, by more than 0.00001 both ways, a print frame of the
  // story other than `frame` or a drawing recorded for another layer than `layer`.
  bool Overlaps(const API_Guid& frame, const API_Guid& layer, const KlgeoBox& box) const;
  Int16 Story() const { return story_; }

 private:
  Int16 story_ = 0;
  double maxRowWidth_ = 0;
  std::vector<KlgeoBox> occupied_;
  std::vector<API_Guid> occupiedFrames_;  // the frame of each occupied box
  bool haveOthers_ = false;
  double othersLowest_ = 0;  // the lowest position of the story's other objects
  std::map<API_Guid, KlgeoBox, kl::GuidLess> boxes_;
  std::vector<API_Guid> recordedFrames_;  // frames of the recorded drawings, in the order recorded
  bool recordedWithoutFrame_ = false;
};

// The projection context of one regeneration: the items of the drawing being built
// and the print order.
struct CFrameProjEnv {
  explicit CFrameProjEnv(CFrameCmdContext& context) : ctx(context) {}
  CFrameCmdContext& ctx;
  std::vector<CFrameProjItem> items;
  CFrameDrawingRow printOrder;
  // The story's drawings as the run collected them (each frame with the element it
  // shows), or null.
  const CFrameDrawingList* drawings = nullptr;
};

// Child kinds (IFrameProjChild::kind): texts 1, sub frames 3, every other child 0.
constexpr int kProjChildText = 1;
constexpr int kProjChildSubFrame = 3;

// A plank of a drawing: its handler, its layer and the flags of the drawing's plank
// list (kProjPlankAlways: shown in every case, neither excluded nor restricted).
// kProjPlankKeepSettings: the view's plank settings leave its copy as it is.
constexpr UInt8 kProjPlankAlways = 0x1;
constexpr UInt8 kProjPlankKeepSettings = 0x1;
struct CFrameProjPlank {
  IFramePlankHandler* handler = nullptr;
  CFrameElem* layer = nullptr;
  UInt8 flags = 0;
  // The copy this run made or reused of it (held by the command's container); null
  // before the view's copies are made and for a plank the view does not draw.
  CFrameElemBase* copy = nullptr;
};

// A projection group: the planks it was given seen along its normal N, its right
// direction R and up direction U the drawing's x and y (R × U = N). Its symbol
// "projid" (any letter case) is its projection id in the expressions of its nodes.
class CFrameProjGroup : public IFrameProjChild, public kl::IEvalSymHook {
 public:
  // Sets the group up for the master layer: view kind (1 side, 2 top or bottom),
  // its "projection" node, the view vectors, turned by rotation (radians) about N,
  // and its projection id. The box is the master's outline with its thickness
  // seen in the view; room for `items` planks is made.
  void Init(CFrameElem& master, int viewKind, const XMLItem& groupNode, const FrameVec& r, const FrameVec& u,
            const FrameVec& n, double rotation, int projectionId, std::size_t items = 0);
  // Sets up a front view of the layer (R, U, N its x axis, y axis and normal).
  void Init(CFrameElem& layer, const XMLItem& groupNode, int projectionId);
  void AddPlank(IFramePlankHandler& plank, CFrameElem* layer, UInt8 plankFlags);
  // The "dimlines" child of the node, recorded; with a context the room its lines
  // take beside the planks is measured (Drawings/ViewDims.hpp), which the layout
  // gives the group. Nothing is drawn.
  void CreateDimLines(const CFrameCmdContext* ctx = nullptr);
  // Applies the view node's "projplanksettings" children to the copies this run
  // made or reused (CreateProjElems first), then runs its "projplankscript"
  // (Drawings/ProjGroupScript.hpp). A settings node applies to the copies of the
  // planks and boards whose kind (kElemKindPlank, kElemKindBoard) has a bit in its
  // "objtype" (all kinds without one), whose flags leave kProjPlankKeepSettings
  // clear and whose layer's type matches its "type" as a wildcard pattern; one
  // without "type" is skipped. A failing script is logged and the run goes on.
  // True when a copy changed.
  bool ApplyProjSettings(const CFrameCmdContext& ctx);
  // "zoom" of a view node: 1 when absent, not finite or below 0.001.
  static double ZoomOf(const XMLItem& viewNode);
  Int32 LookupSymbol(const char* name, double& value) override;

  // The layout's top-left (x, y) puts the box's lower left at (x + the room on its
  // left, y - height); a manual group keeps its place with honourManual.
  void SetPos(double x, double y, double width, double height, bool honourManual) override;
  bool IsManual() const override { return manual != 0; }
  // The box's top-left.
  void GetPos(double& x, double& y) const override;
  // Width the box's plus the extra width, height the box's, each with the room of
  // the dimension lines; the width also with the room the alignment gave it.
  void GetSize(double& width, double& height) const override;
  // The "projection" node (empty when the group has none).
  XMLItem GetLayoutNode() const override { return node; }
  // The box's lower left (the position the copies are placed from).
  void SetCorner(double x, double y) {
    posX = x;
    posY = y;
  }
  // A model point seen in the view at its zoom (view coordinates, before the
  // group's place), and where it is drawn on the plan.
  double ViewX(const FrameVec& p) const { return p.Dot(axisX) * zoom; }
  double ViewY(const FrameVec& p) const { return p.Dot(axisY) * zoom; }
  API_Coord ToDrawing(const FrameVec& p) const { return {ViewX(p) + posX - box.xMin, ViewY(p) + posY - box.yMin}; }
  // Whether the group looks along the other's direction within 1 degree.
  bool LooksAlong(const CFrameProjGroup& other) const;
  // The reference point of the group's layers that lies leftmost in the other
  // view's plane, and its x there; false when the group has no reference point or
  // looks along another direction than the other (beyond 1 degree).
  bool FindNearestLine(const CFrameProjGroup& other, double& x, FrameVec& point) const;
  // How far right of the point, in the group's own x, its left edge lies (the box's
  // left edge less the room of its dimension lines).
  double ReachFrom(const FrameVec& point) const;
  // Aligns the group on the common point P: `reach` is the smallest ReachFrom(P) of
  // the groups aligned on it. The group takes the difference as room on its left
  // (ownOffset), so that groups placed at one x put P at one x. Nothing for a
  // group without planks or one placed by hand.
  void AlignToNearestLine(const FrameVec& point, double reach);
  // Records the leftmost corner in the view of the layer's outline as the layer's
  // reference point, once per layer.
  void AddRefPoint(CFrameElem& layer);
  // For a drawing that keeps the places the user gave its views: the group takes
  // the place where a copy of one of its planks (the first, in the group's order,
  // that the map holds a live copy of in this view: its 2002 carries the group's
  // number) already stands, so that the view's copies stay where the user moved
  // them; the manual flag is set. False, and nothing changed, when none has one.
  bool FindPlankRef(const CFrameCmdContext& ctx, const CFramePlankMap& map);

  // Makes (or reuses) the projection copy of every plank of the group that is not
  // deleted, placed so the group's box starts at its position, on the story and
  // host layer; relates each to the frame (kRelFrameProjItem, flag 1 the group's
  // number) and to the layer (2002). Items reused get their keep flag, planks
  // whose copy was reused keep their plank map entry. True when anything changed.
  bool CreateProjElems(CFrameElem& layer, CFrameProjEnv& env, CFramePlankMap& map, const API_Guid& frame,
                       Int16 story, Int32 hostLayer);
  // The same for the boards the layer owns (board projection copies), the group's
  // box moved by (dx, dy).
  bool CreateBoardProjElems(CFrameElem& layer, CFrameProjEnv& env, Int16 story, Int32 hostLayer, double dx, double dy);

  // The drawing items already showing a plank, by the plank (CreateProjElems).
  using CopyIndex = std::map<API_Guid, std::size_t, kl::GuidLess>;
  // The copy of one plank of the group: the drawing's one reused (moved where the
  // view puts it) or a new one seen along N, kept in the record's copy. True when it
  // changed the model.
  bool CreateProjCopy(CFrameProjPlank& plank, CFrameElem& layer, CFrameProjEnv& env, CFramePlankMap& map,
                      const CopyIndex& copies, Int16 story, Int32 hostLayer);

  std::string id;
  CFrameElem* master = nullptr;  // the master layer of the drawn element (Init)
  int number = 0;  // the projection id: 1-based place among the drawing's groups
  int viewKind = 1;
  XMLItem node;
  CFrameCamVectors camera;  // the free view the copies are made in
  // The view's axes in the model (R, U, N) and the box in view coordinates (model
  // lengths times the zoom: the copies are drawn at the zoom).
  Vec3D axisX{1, 0, 0}, axisY{0, 0, 1}, axisN{0, -1, 0};
  // The master layer's middle along N: what lies below it is behind the framing.
  double depthMid = 0;
  double rotation = 0;
  KlgeoBox box{};
  double extraWidth = 0;
  // The room the view's dimension lines take beside its planks' box.
  double dimLeft = 0, dimRight = 0, dimTop = 0, dimBottom = 0;
  double posX = 0, posY = 0;
  UInt8 manual = 0;
  // A layer's reference point: the corner of its outline leftmost in the view.
  struct SRefPoint {
    API_Guid layer{};
    FrameVec at;
  };
  std::vector<SRefPoint> refPoints;
  // The room the group takes left of its box and its dimension lines so that the
  // parallel views of its drawing line up (AlignParallelViews), and whether it has
  // been aligned in this run.
  double ownOffset = 0;
  UInt8 aligned = 0;
  std::vector<CFrameProjPlank> planks;
  // The board panels "boardpanels" asks for: the board, its layer, its flags. The
  // copies are the boards' own (CreateProjCopy shows planks only).
  struct CBoardPanel {
    API_Guid guid{};
    CFrameElem* layer = nullptr;
    UInt8 flags = 0;
  };
  std::vector<CBoardPanel> boardPanels;
  // Only the boards of boardPanels are drawn, not every board of the view's layer
  // (a free projection draws the boards its section cuts).
  bool onlyListedBoards = false;
  // A free projection that shows the cut only ("depth" 0); kept for the drawing.
  UInt8 sectionOnly = 0;
  // The view record's first two values, as every group of the drawings has them.
  Int32 viewValues[2] = {10, 256};
  // The group's copy of the drawing settings.
  CFrameProjSettings settings;
  // What CreateDimLines was given (recorded, not drawn).
  XMLItem dimLines;
  bool dimLinesCreated = false;
  // The view's dimension line definitions as their room was measured (read, and
  // their set's script run, once per build), the group's corner then and the
  // drawing box they grew; the view's lines are made from them, moved to where the
  // group stands by then.
  std::shared_ptr<CFrameDimLineDefs> dimDefs;
  double dimDefsX = 0, dimDefsY = 0;
  API_Box dimDefsBox{};
  // The view's scale ("zoom").
  double zoom = 1;
  // The copies of the boards this run made or reused: the board, its copy, its layer.
  struct CBoardCopy {
    CFrameElemBase* board = nullptr;
    CFrameElemBase* copy = nullptr;
    CFrameElem* layer = nullptr;
  };
  std::vector<CBoardCopy> boardCopies;
};

// Lines up the parallel views of a drawing: each set of groups that look along one
// direction (within 1 degree) is aligned on the reference point leftmost in the
// first one's plane, so that views placed at one x (a column aligned left) show
// that point at one x. Groups placed by hand keep their place.
void AlignParallelViews(std::vector<std::unique_ptr<CFrameProjGroup>>& groups);

// A child made after the groups: a cut list, a projected object, a stamp or a text.
// Its relation from the frame carries relationCode and the two flags.
class IFrameProjElemChild : public IFrameProjChild {
 public:
  // Creates (or reuses) its object: its GUID in `made` (null when it makes none).
  // True when it changed the model.
  virtual bool CreateElem(const CFrameProjSettings& settings, API_Guid& made) = 0;

  Int32 relationCode = 0;
  UInt8 relFlag1 = 0;
  UInt8 relFlag2 = 0;
  UInt8 relFlag3 = 0;  // the high byte of a 16-bit index
};

class CFrameElemParent;
struct CFrameCutListScripts;

// The layout of a drawing definition and the record of one drawing run: its groups
// in a row, the children made after them in a row under them.
class CFrameElemDrawing {
 public:
  // Reads the layout tree of the definition's "group" (Drawings/Layout.hpp), its
  // items made by CreateDrawingChild (Drawings/ElemDrawChildren.hpp). Throws
  // XMLException "Path %s is missing." without a "group" and "Unknown item: %s"
  // for an item no child is made of; false when it gives no view. settings, env
  // and map may be null (then the run's own defaults, no stored placements, no
  // plank map).
  bool ParseLayout(CFrameCmdContext& ctx, CFrameElem& layer, const XMLItem& definition,
                   CFrameProjSettings* settings = nullptr, CFrameProjEnv* env = nullptr, CFramePlankMap* map = nullptr);
  // Measures the layout tree: width and height.
  void Size();
  // Places the tree with its box's lower left at (x, y), children placed by hand
  // kept where they are.
  void SetPos(double x, double y);
  // The lower left of a tree with children placed by hand (IsManual).
  void ManualCorner(double& x, double& y) const;
  CFrameProjGroup* FindGroup(const std::string& id);
  bool IsManual() const;

  // The layout nodes of the tree (owned) and its root.
  std::vector<std::unique_ptr<CFrameLayoutHandler>> layoutNodes;
  CFrameLayoutHandler* root = nullptr;

  std::vector<std::unique_ptr<CFrameProjGroup>> groups;
  std::vector<std::unique_ptr<IFrameProjElemChild>> cutLists, projObjs, stamps, texts, subFrames;
  double width = 0, height = 0;
  double x = 0, y = 0;

  // The run: the master layer, its element (null when the layer has none), the
  // drawing settings, the projection context, the plank map and the drawing's
  // planks (every layer's, in layer order).
  CFrameCmdContext* ctx = nullptr;
  CFrameElem* master = nullptr;
  CFrameElemParent* parent = nullptr;
  CFrameProjSettings* settings = nullptr;
  CFrameProjEnv* env = nullptr;
  CFramePlankMap* map = nullptr;
  std::vector<CFrameProjPlank> drawingPlanks;
  // The run's cut-list script hosts by their "libscriptid" (made on the first cut
  // list that runs one): one script state serves every cut list of the id.
  std::shared_ptr<CFrameCutListScripts> cutListScripts;

 private:
  CFrameProjSettings ownSettings_;
};

// Creates the print frame (kind 1000, name "Element") of size width × height with
// its lower left at (x, y) on the settings' story and host layer, carrying the ID
// of the element it shows (none when empty); its GUID. Throws kl::CAcadException
// with string 23 of the main list when the part is not loaded.
API_Guid CreateFrame(const CFrameProjSettings& settings, double x, double y, double width, double height,
                     const std::string& id = std::string());
// The frame helpers below do nothing to a frame that is gone (a deleted one); a
// read of the frame the host refuses throws kl::CAcadException.
//
// Gives the frame the ID of the element it shows; true when it changed.
bool SetFrameId(const API_Guid& frame, const std::string& id);
// Gives the frame the name (its "name") and host layer (when above 0); true when
// either changed.
bool SetFrameNameAndLayer(const API_Guid& frame, const char* name, Int32 layer);
// Whether the frame keeps its place and size: its "manual_resize" is not 0 (a frame
// without one does not).
bool FrameKeepsSize(const API_Guid& frame);
// Drawings side by side: two boxes overlap when they share more than this both ways.
constexpr double kDrawingOverlap = 0.00001;
// The frame's box on its story; false when it is gone.
bool GetFrameBox(const API_Guid& frame, KlgeoBox& box, Int16* story = nullptr);
// Moves and resizes the frame; true when anything changed.
bool SetFrameBox(const API_Guid& frame, const KlgeoBox& box);

// Deletes (through the environment's delete list) the items whose keep flag is
// clear and that lead back to this drawing; true when any was deleted. The items
// deleted leave the list.
bool DeleteUnflaggedProjItems(const CFrameCmdContext& ctx, std::vector<CFrameProjItem>& items, const API_Guid& layer,
                              const API_Guid& frame);
