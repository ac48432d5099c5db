// The demo's command "dedg": the edges and openings of the ground floor's element
// layers as text on the clipboard (the demo writes it after the elements in
// elements.txt), until a selection automation can ask the add-on's scripts for them.
// Per element (by ID) and per layer in the element's order: each outline polygon's
// edges in the layer plane (x along the layer, y up its plane), the outer contour
// first, then each hole, each with its kind (the opening side it runs along, 0 for
// none), the length it runs along that opening and whether a plank of the layer
// covers it; then the openings of the layer's source walls (ID, window or door, box
// in the same plane), ordered by box; then the element's relations to the elements
// it meets within 0.1 (their ID, the contact classes on both, the extent and the
// angle).
//
// Guarantees:
//   - the command reads only; a failure is answered as the command's error (logged
//     when silent, alerted otherwise);
//   - the text has one order whatever the model's order.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Memory.hpp"

constexpr UInt32 kDemoEdgeCommandCode = 0x64656467;  // 'dedg'
constexpr Int32 kDemoEdgeCommandVersion = 1;

// The text of the ground floor's element layers.
std::string ElementEdgesText();

GSErrCode DemoEdgeCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);
// Registers the command with the host (at the add-on's start).
GSErrCode RegisterDemoEdgeCommand();
