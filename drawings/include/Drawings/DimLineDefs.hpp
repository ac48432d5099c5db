// The dimension lines a drawing's view defines: its "dimlines" set read into lines
// (start point and direction beside the drawing, host settings, title, definition
// node), stored sets found by "ref", lines returned by the set's script
// ("scriptcreate") and the plank choice a line's script gives ("scriptfind").
//
// Guarantees:
//   - a set that refers to itself fails at depth 11 with the XMLException
//     "CFrameProjGroup::CalcDimLines recursion", never with a stack overflow;
//   - a side other than bottom, top, left and right is the XMLException
//     "Bad attribute: %s"; numbers of the definitions that are not finite are an
//     XMLException naming the attribute;
//   - a line whose direction is not a unit vector is logged and skipped, the others
//     are added;
//   - script errors are logged and end that script's list; lines added before stay;
//     the Lua stack is as it was before every call;
//   - stored sets and scripts are found by comparing their "id" attribute.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Drawings/DimPoints.hpp"
#include "HostAPI/Records.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;
class CLuaHandler;
struct lua_State;

// What a line's script chose: per plank number (0-based) its six flags ("anchorfirst",
// "anchorfirstnextempty", "anchormid", "anchormidnextempty", "anchorlast",
// "anchorlastnextempty"), and free points in drawing coordinates.
struct CFrameProjGroupScriptRes {
  std::map<int, std::array<UInt8, 6>> planks;
  std::vector<API_Coord> points;
  void Clear() {
    planks.clear();
    points.clear();
  }
};

// One line as its definition makes it.
struct SFrameDimLineDef {
  CFrameDimPoints line;        // start point and direction; no points yet
  HostElementRecord record{};  // the host dimension record with its settings applied
  XMLItem node;                // the "dimline" definition
  XMLItem title;               // its "text" child, or empty
  std::shared_ptr<CFrameProjGroupScriptRes> script;  // from "scriptcreate"
};

// The view the lines are read for.
struct SFrameDimView {
  // The element's x, y and z axes as the view plane shows them.
  API_Coord elemX{1, 0}, elemY{0, 1}, elemZ{0, 0};
  double rotation = 0;          // the view's rotation angle
  API_Box projBox{};            // the planks' box: the reference of "marginproj"
  Int16 story = 0;
  Int32 layer = 1;
  XMLItem defaults;             // "elem/settings/dimlinesettings"
  XMLItem projBase;             // "settings/misc/projections/projbase", or empty
  XMLItem elementData;          // the element types data file's root: stored sets and scripts
  // Makes the set's script host from its script node; null when it cannot be made.
  std::function<std::unique_ptr<CLuaHandler>(const XMLItem& scriptNode)> makeScript;
  Int32 plankCount = 0;         // published to the script as gnPlanks
};

class CFrameDimLineDefs {
 public:
  CFrameDimLineDefs(const CFrameCmdContext& ctx, SFrameDimView view);
  ~CFrameDimLineDefs();

  // Reads the view's "dimlines" node; `box` is the running drawing box, grown by
  // every line added.
  void Read(const XMLItem& dimlines, API_Box& box);
  // One set (see the head of this file); depth counts the references followed.
  void CalcDimLines(API_Box& box, const XMLItem& node, int depth);
  // One line; false when it was skipped (its direction not a unit vector).
  bool AddDimLine(API_Box& box, const XMLItem& node);
  // The lines returned by the script's global function `name`.
  void CalcDimLinesScript(API_Box& box, const char* name);

  const std::vector<SFrameDimLineDef>& Lines() const { return lines_; }
  std::vector<SFrameDimLineDef>& Lines() { return lines_; }
  // The set current when reading ended: its "dimspec" children are the special dimensions.
  const XMLItem& CurrentSet() const { return current_; }
  CLuaHandler* Script() const { return script_.get(); }

 private:
  const CFrameCmdContext& ctx_;
  SFrameDimView view_;
  std::vector<SFrameDimLineDef> lines_;
  XMLItem current_;
  std::unique_ptr<CLuaHandler> script_;
};

// Fills the result from the table at `index`: items with "index" (1-based plank
// number) or-ed into the plank's flags, items with "x" and "y" appended as points.
// Throws std::runtime_error naming what is wrong.
void FillDimResFromTable(lua_State* L, int index, CFrameProjGroupScriptRes& result);
// Calls the script's global function `name` and fills the result from what it
// returns; a failure is logged and gives false (the result then empty).
bool DoDimFindScript(const CFrameCmdContext& ctx, CLuaHandler& script, const char* name,
                     CFrameProjGroupScriptRes& result);
// The node of `path`'s children named `name` whose "id" attribute is `id`, or empty.
XMLItem FindById(const XMLItem& parent, const char* name, const char* id);
