// The script host of one view of a drawing (CFrameProjGroupScript): an element
// script host on the drawing's element that also knows the view's planks, and the
// run of a view's "projplankscript".
//
// Guarantees:
//   - "#n" names the copy this run made or reused of the view's plank n (1-based),
//     "#!n" that plank itself; n not a number of 1 .. the view's plank count
//     (overflow included), or a plank with no copy, goes to the element host's own
//     lookup. Every plank given out is a handler the command's container holds;
//   - "#sp_elemdata" of a view's plank or its copy describes the plank in the plane
//     of the current layer and carries "typetag", the type of the plank's layer;
//   - "dim_camera" answers the view's plane: through the master layer's middle along
//     the view normal, its axes the view's;
//   - "dim_section" (a list of layer type patterns, "," between, "*" and "?", any
//     letter case) answers the sections that plane cuts of the view's planks whose
//     layer type matches and that have an owning layer (1003), and of each such
//     layer once: per section its box "x1", "y1", "x2", "y2" in the plane's own
//     coordinates (x the view's up direction) and, per edge "left", "bottom",
//     "right", "top", the first and last outline vertex on it within 0.0001
//     ("<edge>_minx", "_miny", "_maxx", "_maxy"). No pattern
//     list, or one that is not a text, is a script error; a host error of a cut is
//     the script error "ArchiCAD API-error <name>";
//   - a script of an element type that came with the project runs restricted, the
//     catalogue's trusted; a failure is logged and leaves the Lua stack as it was.
#pragma once
#include "Elements/ElemLua.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;
class CFrameProjGroup;
struct CFrameProjPlank;

class CFrameProjGroupScript : public CFrameElemParentLua {
 public:
  // The host on the group's element (its master layer's), in the command's scope;
  // gProjId is the group's projection id.
  CFrameProjGroupScript(const CFrameCmdContext& ctx, CFrameProjGroup& group, ScriptLibraries libraries);

  int ObjectGet(lua_State* L) override;
  int OnRequest(lua_State* L, const char* selector, int argc) override;
  IFramePlankHandler* FindPlank(const char* ref) override;

  // The group's plank n (1-based) from "#n" / "#!n" (the text after "#"); null when
  // the text is no number of 1 .. the plank count. master: "!" was given.
  const CFrameProjPlank* PlankByNumber(const char* number, bool& master) const;

 private:
  int DimSection(lua_State* L, int argc);
  CFrameProjGroup& group_;
};

// The libraries a view's script may use: restricted for a type that came with the
// project (its "elemtype" marked local), else the catalogue's trusted set.
ScriptLibraries ProjScriptLibraries(const XMLItem& scriptNode);

// The libraries a script of the group's view runs with: as above, and restricted
// too when the drawn layer's definition came with the project, whichever catalogue
// node the script text comes from.
ScriptLibraries ProjScriptLibraries(const CFrameProjGroup& group, const XMLItem& scriptNode);

// Runs the view's "projplankscript" node: its text and "ref" scripts, gnPlanks the
// view's plank count, then DoProjSettings() without arguments. A failing script is
// logged ("CFrameProjGroup::ApplyProjSettings failed:\n%s\n") and the run goes on;
// a host failure inside a request fails the command. True when a copy's parameters
// changed.
bool RunProjPlankScript(const CFrameCmdContext& ctx, CFrameProjGroup& group, const XMLItem& scriptNode);
