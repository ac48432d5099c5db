// CFrameElemLua: the script host of one element layer; CFrameElemParentLua: the
// host of a whole element. Every script that works on an element runs in one of
// them: a layer definition's script, the scripts of element options and corner
// types, the scripts of drawings and listings of an element.
//
// The host is the plank script host with a current layer: the layer's own
// parameters and a "stamp" element open through ac_objectopen by their GUID text,
// the layer's planks are reachable by number ("#n") and by reference, a plank's
// placement in the layer's plane reads and writes as "elemdata", the layer's edges
// are published for the script with sp_hasedgex over them, and sp_request answers
// the element requests of the table below before the plank requests.
//
// Guarantees:
//   - a script holds a plank or a layer only as a reference: a plank's "@" handle
//     of the outermost environment (MakePlankRef) or a GUID text; a name handed
//     back resolves only as "#n" (a plank of the script's list) or through
//     FindPlankByRef, so a forged, stale or other environment's text finds nothing;
//   - a script built from XML takes its shared pieces by id from the children of
//     "elem/settings/scripts" of the catalogue (compared, never formatted into a
//     path query); a value holding "/" is a catalogue path;
//   - a Standard host refuses to run the script of a type expanded from the
//     project's own instances ("local"), naming the type: such a type came with a
//     project file and runs only in an Embedded host;
//   - the host never owns the layer, its planks or the stamp element; the edges it
//     publishes live until the next SetElem or publication.
#pragma once
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Elements/Elem.hpp"
#include "Elements/ElemEdges.hpp"
#include "Elements/ElemParent.hpp"
#include "Script/LuaHandler.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElemLua;
class CFrameElemParentLua;
class CFrameLayerPlanks;

// --- the element requests ------------------------------------------------------------
//
// A request of sp_request that an element host answers. Arguments: the host, the
// state and the number of arguments after the selector (stack indexes 2 .. argc + 1);
// the result is the number of values left on the stack. A request raises its script
// errors with RaiseLuaError; what it throws otherwise becomes the script error
// "sp_request exception <type>: <text>", which fails the script and with it the
// command it runs in.
using ElemRequestFn = int (*)(CFrameElemLua& host, lua_State* L, int argc);

// Who answers a selector, in the order the hosts test them.
enum class ElemRequestScope {
  Parent,  // only a CFrameElemParentLua, before all others
  Any,     // every element host, with or without a current layer
  Layer,   // only with a current layer; without one the selector goes on to the plank requests
};

struct CFrameElemRequest {
  const char* selector;  // lower case, as sp_request hands it on
  ElemRequestScope scope;
  ElemRequestFn run;
};

// The registration point: one line per request in Elements/ElemRequests.def,
// SP_ELEM_REQUEST(selector, scope, function), in the order the hosts test them.
// The functions are declared here from that list and defined where their
// requests are implemented.
#define SP_ELEM_REQUEST(selector, scope, function) int function(CFrameElemLua& host, lua_State* L, int argc);
#include "Elements/ElemRequests.def"
#undef SP_ELEM_REQUEST

// The table built from Elements/ElemRequests.def.
const std::vector<CFrameElemRequest>& ElemRequests();

// --- the hosts -----------------------------------------------------------------------

class CFrameElemLua : public CFrameLuaHandler {
 public:
  // Open-object states of ac_objectopen.
  enum class OpenState { None = 0, Layer = 1, Stamp = 2 };

  // The host on a layer (or none), with the script options dialog, made for a
  // command: its scripts work in the command's scope. libraries: Embedded for the
  // scripts of a project's own element types.
  explicit CFrameElemLua(const CFrameCmdContext& ctx, CFrameElem* layer = nullptr,
                         ScriptLibraries libraries = ScriptLibraries::Standard);
  // The same over the services, a host of no command (yet): requests that need a
  // command fail as outside one until SetContext hands it one.
  explicit CFrameElemLua(const CFrameServices& services, CFrameElem* layer = nullptr,
                         ScriptLibraries libraries = ScriptLibraries::Standard);
  ~CFrameElemLua() override;

  // Makes the layer (or none) the current layer: empties the published edges and the
  // script's plank list; for a layer publishes its planks and the edges of its first
  // outline polygon (gnPlanks, gtblEdges) and sets gGuidElem and gElemIdStamp; for
  // none sets both to nil. The layer's planks are opened when they are not; a layer
  // without an outline polygon throws "LuaGetPoly: Index out of range".
  void SetElem(CFrameElem* layer);
  CFrameElem* Layer() const { return layer_; }

  // Collects the current layer's planks and the edges of its first outline polygon
  // anew and publishes gnPlanks and gtblEdges (elem_getpoly). Raises "LuaGetPoly:
  // Planks not opened" when the layer's planks are not open.
  void PublishPlanksAndEdges(lua_State* L);
  // Publishes the current layer's planks and the given edge lists of the outline
  // polygon a creation rule is working on (with the states its rules gave them), in
  // place of the first polygon's. Throws std::runtime_error without a current layer
  // whose planks are open.
  void PublishPolygonEdges(const SEdgeList& outer, const SEdgeHoleLists& holes);

  // Remembers the stamp element (not owned) and sets gGuidElemStamp to its GUID text.
  void SetStampGuid(HostElementRecord* element, HostElementMask* mask, kl::CParamHandler* params);

  // Builds the script text of the node (its own text and the scripts its "ref",
  // "ref1", ... attributes name) and runs it. Throws XMLException "Path %s is
  // missing." for a missing reference and "CFrameElemLua::RunFromXml failed:\n%s"
  // at the node when the script fails; a "local" type's node in a Standard host
  // throws before anything runs.
  void RunFromXml(const XMLItem& node);
  const XMLItem& ScriptNode() const { return scriptNode_; }

  // The script's plank list: the current layer's own planks (relation flag bits 0
  // and 1 clear) in list order, as of the last publication. Plank n (1-based), null
  // outside the list; the 1-based place of a plank, 0 when absent.
  std::size_t ScriptPlankCount() const { return scriptPlanks_.size(); }
  IFramePlankHandler* ScriptPlank(std::size_t n) const;
  int ScriptPlankIndex(const IFramePlankHandler* plank) const;
  // The current layer's record of a plank, else null.
  CFrameElemPlanks::CPlank* FindRecord(const IFramePlankHandler* plank) const;
  // The record of the plank ac_objectopen found last through FindPlank (null when none).
  CFrameElemPlanks::CPlank* FoundPlank() const;
  OpenState GetOpenState() const { return openState_; }

  // The number of published edges (sp_hasedgex numbers them from 1) and the
  // published edge n (1-based; null outside) with its hole number (0: outer contour).
  std::size_t EdgeCount() const;
  const SEdge* EdgeAt(std::size_t n, int* hole = nullptr) const;

  // The parent host this is, else null.
  virtual CFrameElemParentLua* AsParentHost() { return nullptr; }

  // Makes the planks the script described in gtblCreate in the current layer
  // through its plank maker (entries without "zoff" at zOffset), then the
  // operations of gxmlOperations (Elements/ElemScriptPlanks.hpp).
  void CreatePlanksFromScript(CFrameLayerPlanks& maker, double zOffset);

  // --- the plank script host's operations ---------------------------------------------
  int OnRequest(lua_State* L, const char* selector, int argc) override;
  int ObjectOpen(lua_State* L) override;
  int ObjectGet(lua_State* L) override;
  int ObjectClose(lua_State* L) override;
  kl::CParamHandler* GetObjParams() override;
  HostElementRecord* GetObjElem() override;
  HostElementMask* GetObjMask() override;
  // "#n" gives plank n of the script's list; any other name goes through
  // FindPlankByRef and is matched against the current layer's plank records.
  IFramePlankHandler* FindPlank(const char* ref) override;
  IFramePlankHandler* FindObject(const char* ref) { return FindPlank(ref); }
  // The parameters ac_objectget and ac_objectset work on: the open layer's, the
  // stamp's, else the open plank's.
  kl::CParamHandler* GetCurrentParams() { return GetObjParams(); }
  // editplank's "elemdata" table (on top of the stack): the placement in the layer plane.
  void SetPlankElemData(IFramePlankHandler& plank) override;
  void OnPlankChanged(IFramePlankHandler& plank) override;
  void OnPlankAdded(IFramePlankHandler& plank) override;

  // sp_hasedgex (edge number, dx, dy): whether any published edge lies in the area
  // the edge sweeps moving in (dx, dy) to the edges' box.
  bool HasEdgeX(lua_State* L, double edge, double dx, double dy);
  // The request "elem_lintels" on the current layer (Lintels.cpp): the settings
  // table of the arguments, the header planks, the lintels.
  int DoLintels(lua_State* L, int argc);

  // A host failure (kl::CAcadException) or exhausted memory that an element request
  // met fails the script as a script error and is kept here: the caller of the
  // script takes it back to fail its command with it, where a plain script error
  // may only be logged. Null when none; taking it clears it.
  std::exception_ptr TakeHostFault() { return std::exchange(hostFault_, nullptr); }

 protected:
  // "#sp_elemdata": the plank's element-data table onto the stack, in the plane of
  // the current layer; "typetag" the type of the record's owner layer when it has one.
  void PushPlankElemData(lua_State* L, CFrameElemPlanks::CPlank& plank);
  // Runs the element requests of the scope; -1 when none answers the selector.
  int RunElemRequests(lua_State* L, const char* selector, int argc, ElemRequestScope scope);
  // Drops what a script left open, the layer or the stamp too.
  void OnAfterCall() override;

 private:
  struct EdgeState;  // the outer and hole edge lists and the registry over them
  // Publishes gnPlanks and gtblEdges from the edge lists held and registers the edges.
  void PushEdges(lua_State* L);
  // CreatePlanksFromScript's work, once its depth is admitted.
  void MakePlanks(CFrameLayerPlanks& maker, double zOffset);

  // Empties the edge lists, the registry and the edges' box.
  void ClearEdges();

  XMLItem scriptNode_;
  std::unique_ptr<EdgeState> edges_;
  // Handlers, not records: a plank added to the layer moves the records.
  std::vector<IFramePlankHandler*> scriptPlanks_;  // not owned
  CFrameElem* layer_ = nullptr;                    // not owned
  IFramePlankHandler* found_ = nullptr;            // not owned
  OpenState openState_ = OpenState::None;
  HostElementRecord* stampElem_ = nullptr;  // not owned
  HostElementMask* stampMask_ = nullptr;    // not owned
  kl::CParamHandler* stampParams_ = nullptr;
  std::exception_ptr hostFault_;
};

class CFrameElemParentLua : public CFrameElemLua {
 public:
  // The host on the given element's master layer (none when the element is null or
  // has no master); without an element the host opens one of its own on request.
  // Made for a command or over the services as CFrameElemLua.
  explicit CFrameElemParentLua(const CFrameCmdContext& ctx, CFrameElemParent* parent = nullptr,
                               ScriptLibraries libraries = ScriptLibraries::Standard);
  explicit CFrameElemParentLua(const CFrameServices& services, CFrameElemParent* parent = nullptr,
                               ScriptLibraries libraries = ScriptLibraries::Standard);
  ~CFrameElemParentLua() override;

  // The given element when set, else the host's own.
  CFrameElemParent& Parent() { return given_ != nullptr ? *given_ : own_; }
  CFrameElemParent* GivenParent() const { return given_; }
  // Lends the host an element for a while (null: none again); not owned.
  void SetGivenParent(CFrameElemParent* parent) { given_ = parent; }
  CFrameElemParent& OwnParent() { return own_; }

  CFrameElemParentLua* AsParentHost() override { return this; }
  int OnRequest(lua_State* L, const char* selector, int argc) override;

 private:
  CFrameElemParent own_;
  CFrameElemParent* given_ = nullptr;  // not owned
};

// The reference text a script gets for a layer: its GUID text (layers are never
// registered in an environment's container, so they have no "@" handle).
std::string MakeLayerRef(CFrameElem& layer);
