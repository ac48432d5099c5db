// The children of an element's drawing: what each child node of a drawing
// definition's "group" makes (cut lists, the element stamp, projections of the
// element in eleven view kinds, texts, sub frames), the projection id of a group
// and the free projection ids of an element.
//
// Guarantees:
//   - every projection kind gives R × U = N from the master layer's axes; a type
//     that is not exactly one of the kinds' names is logged and drawn as "front";
//   - a child reuses the drawing's object of its relation code and index when that
//     object is still what it would make: an unchanged element writes nothing; a
//     child that would differ makes a new object, and the old one (related to the
//     layer by 2002) goes with the drawing's unkept items;
//   - a text's script never ends the drawing run: a missing script or a failing
//     call is logged and the text keeps its content; ids are compared, never put
//     into a path query;
//   - the free projection ids are 200..255, the first one no free projection of
//     the master carries; none left throws "No free projection IDs - cannot add".
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Elements/ElemLua.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "GSRoot/Definitions.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElemParent;


// Free projection ids.
constexpr int kFreeProjIdFirst = 200;
constexpr int kFreeProjIdLast = 255;

// The view vectors of a projection kind ("type") from the layer's axes X, Y and
// its normal Z, and the kind handed to the plank defaults (1 side, 2 top or
// bottom). False for a text that names no kind: then "front".
struct SProjViewVectors {
  FrameVec r, u, n;
  int kind = 1;
};
bool ProjViewVectors(const char* type, const FrameVec& x, const FrameVec& y, const FrameVec& z,
                     SProjViewVectors& out);

// The group's turn about N (radians, in [0, 2π)): a layer lying flat (normal
// within 45° of vertical) seen from above or below turns with its x axis unless
// its "iProjAsElem" is set; otherwise the node's "rotate" (degrees, 0 when absent).
double ProjRotation(CFrameElem& master, const FrameVec& n, const XMLItem& node);

// The "type" of a layer's definition ("core", "boarding_ext", ...); "" without one.
std::string LayerTypeOf(CFrameElem& layer);

// What a child node of "group" makes: "cutlist", "elemstamp", "projection",
// "text" or "frame" (any other name: nothing, null). The child joins the run's
// lists; the pointer is the run's.
IFrameProjChild* CreateDrawingChild(const XMLItem& node, CFrameElemDrawing& run);
// A projection group of the element from a "projection" node (its "type"
// required: XMLException otherwise). Throws kl::CAcadException "GetMasterElemX()
// - no element, type id=%s" when the run has no master layer.
CFrameProjGroup& CreateElemProjection(CFrameElemDrawing& run, const XMLItem& node);
// A text child from a "text" node.
IFrameProjElemChild& CreateDrawingText(CFrameElemDrawing& run, const XMLItem& node);
// The group the node's "projanchor_id" names: the first whose node's "id" equals
// it, else the last group; null without the attribute or without groups.
CFrameProjGroup* FindProjAnchorGroup(const std::vector<std::unique_ptr<CFrameProjGroup>>& groups,
                                     const XMLItem& node);
// The first id of 200..255 that none of the free projections carries; throws
// std::runtime_error "No free projection IDs - cannot add" when all are taken.
int FindFreeProjId(const FreeProjList& projections);

// A placed child of the drawing: its box (lower left and size), its manual flag
// and the drawing's object it found under its relation code and index.
class CFrameProjPlaced : public IFrameProjElemChild {
 public:
  // The top-left (x, y) puts the box's lower left at (x, y - height); a manual child
  // keeps its place with honourManual.
  void SetPos(double x, double y, double w, double h, bool honourManual) override;
  bool IsManual() const override { return manual != 0; }
  void GetPos(double& x, double& y) const override;
  void GetSize(double& w, double& h) const override;
  XMLItem GetLayoutNode() const override { return node; }
  // With stored placements: the drawing's object of this child's code and index
  // gives its place (its position as stored), and the child counts as placed by
  // hand. Throws std::runtime_error "ProjGetEnvX" without a projection context.
  void RestoreManualPos(const CFrameProjEnv* env);

  XMLItem node;
  CFrameElem* layer = nullptr;  // the master layer its object relates to (2002)
  const CFrameProjEnv* env = nullptr;
  double posX = 0, posY = 0, width = 0, height = 0;
  UInt8 manual = 0;

 protected:
  // The drawing's live object of this child's code and index; null GUID when none.
  API_Guid Existing() const;
  // Where the stored object stands (its anchor); false when it cannot be read.
  virtual bool StoredPlace(const API_Guid& object, double& x, double& y) const = 0;
};

// A host text of the drawing (Drawings/TextElem.cpp): a settings node applied to
// the host's text defaults, a box of width x height (model units) whose corner
// (x, y) the anchor grid measures from, and a content of lines separated by line
// feeds, styled per line and set with tab stops when it has them.
//
// Guarantees:
//   - the anchor code c (0..8) puts the host location at the corner plus (c mod 3)
//     half widths and (c div 3) half heights (y upwards), and the host ties that
//     point of the box to the location, so the text stands in its box; the child's
//     own position stays the corner;
//   - a text of an earlier build (same relation type and index, index not 0) is
//     kept when it stands within 0.001 of its place, under the same anchor, with
//     the same content (a stored CR counts as a line feed); its entry is marked
//     kept. With keep existing it is kept as it is, unless the settings node's
//     "update" is "1". One that is gone is made anew; one the host cannot read
//     fails the text (kl::CAcadException), never made twice;
//   - the box, tab stops and style sizes reach the host in paper millimetres (model
//     millimetres for a fixed-size text);
//   - "x" and "y" of the settings node that are not finite numbers are an
//     XMLException naming the attribute.
class CFrameTextElem : public CFrameProjPlaced {
 public:
  // A line's style: the line starting at byte `start` of the content, its letters
  // `size` times the record's, face bits (1 bold, 2 italic) replacing the record's.
  struct SStyle {
    Int64 start = 0, length = 0;
    double size = 1.0;
    Int32 face = 0;
  };

  // Sets the text up on a layer and story: relation type and index (0: never
  // matched against an earlier text), the settings node (projbase first when
  // asked), the box's corner (x, y) and size, the anchor and the first text flag.
  // Throws kl::CAcadException when the host gives no text defaults, and what the
  // converter throws for bad settings.
  void Init(Int32 type, int index, Int32 onLayer, Int16 onStory, const XMLItem& settings, double x, double y,
            double w, double h, int anchorAt, bool first, bool projBase);
  // The same on the layer and story of a reference element.
  void InitFromElem(Int32 type, int index, const HostElementHeader& reference, const XMLItem& settings, double x,
                    double y, double w, double h, int anchorAt, bool first, bool projBase);
  // Places the text on the host (see the head of this class): true when a new host
  // text was made, false when the earlier one (its entry in `previous` marked kept)
  // stays. Throws kl::CAcadException "CFrameTextElem::CreateElem, please check More
  // settings" with the host's error when the host refuses it.
  bool CreateElem(std::vector<CFrameProjItem>* previous, bool keepExisting);
  // The element drawing's child: the drawing's items of an earlier build are the
  // previous relations; a new text relates to the layer (2002).
  bool CreateElem(const CFrameProjSettings& settings, API_Guid& made) override;
  // Gives the box the size of its content (letters of the record's size, lines a
  // letter and a half apart, a letter about 0.6 of its height wide).
  void FitBoxToContent();
  // What the anchor code adds to the corner (other codes nothing).
  static API_Coord AnchorShift(int code, double w, double h);

  HostElementRecord record{};
  std::string content;
  std::vector<double> tabStops;  // model units from the line's start
  std::vector<SStyle> styles;
  int relationIndex = 0;
  int anchor = 0;

 protected:
  bool StoredPlace(const API_Guid& object, double& x, double& y) const override;

 private:
  void SetBox(double w, double h);
  // The settings node's "x" and "y" (0 when absent).
  API_Coord Offset() const;
};

class CFrameCutList;

// The script host of library-part cut lists, on the element whose drawing is made:
// ac_objectopen without a GUID opens the cut-list object being prepared (its record
// and parameters; "a" and "b" set its size), ac_objectclose gives the record back to
// it. Nothing of a placed element is written through it.
class CFrameCutListLibLua : public CFrameElemParentLua {
 public:
  CFrameCutListLibLua(const CFrameCmdContext& ctx, CFrameElemParent* parent, ScriptLibraries libraries)
      : CFrameElemParentLua(ctx, parent, libraries) {}
  // Points the host at the cut list it serves (the object closed).
  void Serve(CFrameCutList* list) {
    list_ = list;
    open_ = false;
  }
  std::string id;  // the script's "libscriptid"

  // ac_objectopen() without an argument opens the cut-list object as nil does.
  int ObjectOpen(lua_State* L) override;
  int ObjectClose(lua_State* L) override;
  bool OpenDefaultObject() override;
  kl::CParamHandler* GetObjParams() override;

 protected:
  void OnAfterCall() override;

 private:
  CFrameCutList* list_ = nullptr;  // not owned
  bool open_ = false;
};

// The cut-list script hosts of one drawing run, by "libscriptid".
struct CFrameCutListScripts {
  std::vector<std::unique_ptr<CFrameCutListLibLua>> hosts;
  CFrameCutListLibLua* current = nullptr;
  CFrameCutListLibLua* Find(const std::string& id) const;
};

// The settings node a node names through "settingsref": the child of
// "elem/settings/presettings" of the element data whose name is the reference
// (names compared, never a path built from the value); the node itself without
// one. One level only. A missing preset throws XMLException "Path %s is missing.".
XMLItem ResolvePresetNode(const XMLItem& node);
// The "luasettings" text of the node, else of the presets its "settingsref" chain
// names (at most 10 steps: a longer chain or a cycle ends logged, as "" when
// given a context to log to); "" when no node of the chain has one.
std::string CutListLuaSettings(const XMLItem& node, const CFrameCmdContext* ctx = nullptr);

// A cut list of an element's drawing (relation 3008, index its number + 1) in one
// of three forms, tried in order: a library-part object whose script ("libpart",
// "libscript", "DoCutList") fills its parameters, a text a script ("script",
// "DoCutList") gives as rows, or the default text of the element's planks and
// boards grouped by description and size with counts and piece IDs.
//
// Guarantees:
//   - a failing library-part or text script is logged with its node and the
//     default list is made instead; the Lua stack is restored on every path;
//   - rows are ordered by quantised keys with a stable sort and grouped after:
//     the same planks in any order give the same text;
//   - a placed library-part cut list keeps what its "iManual" keeps (1 all, 2 its
//     place, 0 nothing) and is never written when unchanged.
class CFrameCutList : public CFrameTextElem {
 public:
  // Builds the cut list number `index` (0-based) of the drawing from its item
  // node; the run's script hosts serve its library-part script.
  void Build(const CFrameCmdContext& ctx, CFrameElemParent* parent, const std::vector<CFrameProjPlank>& planks,
             const CFrameProjSettings& settings, const XMLItem& itemNode, int index, CFrameCutListScripts& scripts);
  // The library-part form: prepares the object of the part and runs its script;
  // `previous` the earlier cut-list element (null GUID: none). Throws on failure.
  void BuildLibPart(const CFrameCmdContext& ctx, CFrameElemParent* parent, const CFrameProjSettings& settings,
                    const XMLItem& settingsNode, const char* libName, const API_Guid& previous,
                    CFrameCutListScripts& scripts);
  // The scripted text form: the rows of the script at `path` (from the root of the
  // element data with a leading "/", else from the item node's parent) become the
  // content. Throws on failure.
  void DoFromScriptX(const CFrameCmdContext& ctx, CFrameElemParent* parent, const XMLItem& listNode, const char* path);
  // The default text from the planks and boards.
  void BuildDefault(const CFrameCmdContext& ctx, CFrameElemParent* parent, const std::vector<CFrameProjPlank>& planks,
                    const XMLItem& settingsNode, const XMLItem& itemNode);
  // With stored placements: a stored text cut list, the first library-part one, or
  // a later one whose "iManual" is set, keeps its place (the child becomes manual).
  void RestoreManualPos(const CFrameProjEnv* env);
  // Places or updates the cut-list element: a text as the drawing's texts are; an
  // object reused by relation 3008 and index, updated as its "iManual" allows, or
  // made. True when a new element was made or nothing was to be made.
  bool CreateElem(const CFrameProjSettings& settings, API_Guid& made) override;

  bool IsObjectList() const { return objectList; }

  int listIndex = 0;
  XMLItem settingsNode;
  // The library-part form: the object being prepared and its parameters; cleared
  // (objectMade false) when the script answered 0.
  bool objectList = false;
  bool objectMade = false;
  HostElementRecord object{};
  kl::CParamHandler objectParams;

 protected:
  bool StoredPlace(const API_Guid& stored, double& x, double& y) const override;

 private:
  void SetIndex(int index);
};

// The layout box of an object A × B turned by `angle` (radians) about its position
// `at`: the box of its four corners.
KlgeoBox ProjObjBox(const API_Coord& at, double angle, double a, double b);

// A placed library-part object of the drawing. Its layout box is the box of its A × B
// turned by its angle; the object stands where that box's lower left puts it.
class CFrameProjObj : public CFrameProjPlaced {
 public:
  CFrameProjObj(Int32 code, int index, UInt8 placement);
  // The part of the node's "libname" (string 23 of the main list when it is not
  // loaded), on the reference layer's story (the settings' story and host layer),
  // parameters from settings/misc/projections/projbase of the element data, then
  // the node's; stamp tags replaced in its texts (parent given). Its size is A × B.
  void Init(const CFrameCmdContext& ctx, CFrameElemParent* parent, const CFrameProjSettings& settings,
            const XMLItem& objNode, const char* libName = nullptr);
  // Without updateInPlace: the stored object of this child's code and index is
  // reused when it stands where the child puts it with the same parameters, else a
  // new one is made (the old one goes with the unkept items).
  // With updateInPlace the stored object is brought up to date where it stands:
  // unless its "iManual" is set, its position (moved by more than 0.001), its story
  // and, with sizeFollows or the run's new-drawing flag, its size A × B (by more than
  // 0.0001); the parameters of updateNames that differ, or, when the node has a
  // "script" child, what that script (run with the object as the stamp) changes.
  // A new object runs the script too, once it is made. True when the model changed.
  bool CreateElem(const CFrameProjSettings& settings, API_Guid& made) override;

  HostElementRecord record{};
  kl::CParamHandler params;
  UInt8 placement = 0;
  UInt8 extra[2] = {0, 0};
  bool updateInPlace = false;
  bool sizeFollows = false;
  std::vector<std::string> updateNames;
  // The object's position from its layout box's lower left (turned objects).
  double anchorX = 0, anchorY = 0;
  API_Coord PlacePos() const { return API_Coord{posX + anchorX, posY + anchorY}; }

 private:
  bool UpdateStored(const CFrameProjSettings& settings, const API_Guid& old);
  void RunObjectScript(HostElementRecord& element, HostElementMask* mask, kl::CParamHandler& objectParams);

  const CFrameCmdContext* ctx_ = nullptr;  // the command of Init, where the object's script runs

 protected:
  bool StoredPlace(const API_Guid& object, double& x, double& y) const override;
};

class CFrameElemStamp : public CFrameProjObj {
 public:
  CFrameElemStamp() : CFrameProjObj(kRelFrameStamp, 0, 0) {}
};

// A frame drawn over its layout: it takes no room and is stretched over the
// layout's box (flags 3). The room SetPos gives it becomes its size, its "A" and
// "B" too, even when it is manual; only a manual frame's position is kept.
class CFrameSubFrame : public CFrameProjObj {
 public:
  explicit CFrameSubFrame(int index) : CFrameProjObj(kRelFrameSubFrame, index, 1) {
    kind = kProjChildSubFrame;
    flags = kProjChildNoRoom | kProjChildStretch;
    extra[1] = 1;
  }
  void SetPos(double x, double y, double w, double h, bool honourManual) override;
};

