// Planks an element script asks for. A script never makes planks itself: it fills
// the global gtblCreate with one table per plank (and gxmlOperations with the XML
// of operations between the layer's planks), and CFrameElemLua::CreatePlanksFromScript
// makes them in the current layer through the layer's plank maker. It runs after a
// layer's "script" rule and for the request elem_createplanks.
//
// An entry's fields (lengths in model units, coordinates in the layer's element
// coordinates): "group"; "x1", "y1", "x2", "y2" (the line); "lineside"; "guidsettings"
// (the plank whose settings the new one copies) with "copyops"; "id" (a material of
// the materials file) with "thickness", "height" and "mayturn"; "rotangle" (degrees);
// "zoff"; "extendtoelem" (1: the line extended to the layer's outline and cut into
// its inside parts; 2: also the new planks' ends fitted to the outline edges they
// end on); "force" (0..3); "fixlen"; "xmlsettings", "xmlsettingsproj" and "postlua"
// (XML texts: parameter settings, the projection settings kept with the plank, a
// script run after each plank of the entry was made).
//
// Guarantees:
//   - entries are made in table order; a run that fails keeps what earlier entries
//     made (the caller's command decides whether any of it stays); of one entry
//     nothing passes to the next but its line coordinates, and a coordinate no
//     entry gave yet fails the run naming the entry;
//   - every number an entry gives is finite, and every coordinate within
//     kElemScriptCoordMax, or the run fails naming the entry and the field;
//   - a settings plank is only a timber plank found through FindPlankByRef: a live
//     "@" handle of the outermost environment or a GUID text; a forged, stale or
//     another environment's "@" text gives no settings plank, never a pointer;
//   - an entry's XML texts are read as "(Lua-script)" in parse errors;
//   - a "postlua" script runs in a host of its own on the same layer that sees the
//     creating host's edges (with its state), stamp element and script
//     libraries: a restricted host's scripts stay restricted however deep they
//     nest; runs nest at most kMaxScriptPlankNesting deep (every run counted, the
//     ones an elem_createplanks inside a postlua script starts among them), a
//     deeper one fails before it makes anything;
//   - the outline's edges for "extendtoelem" 2 are collected once per run.
#pragma once

#include "SpXml/XMLItem.hpp"

// Runs of CreatePlanksFromScript may nest this deep: a postlua script asking for
// planks whose entries carry postlua scripts again never recurses without end.
constexpr int kMaxScriptPlankNesting = 8;

// The z offset of the planks of a layer's "script" rule whose entries give none:
// the rule's "zoff" attribute, 0 when it has none. Throws XMLException at the node
// for a value that is no finite number.
double ScriptRuleZOffset(const XMLItem& node);
