// "Add section" of the projections page: a vertical section through an element,
// cut by a temporary host section along a line drawn in the element's elevation
// drawing, copied next to the drawing where the user places it; optionally a
// section marker at the anchor. With a special attach type chosen on the page a free
// projection of the element is made on the section's plane instead.
//
// The anchor is the first selected projection plank (a plank or board projection of
// an element's drawing). The user is asked for the line's start, its end and the
// viewing side; the section looks towards the side clicked.
//
// Guarantees:
//   - the host section is made in one undoable command; the copy is placed and the
//     section deleted in a second, all or nothing (a cancelled placement only
//     deletes it); when that step fails, its failure is shown as an alert at once
//     and the section is deleted in a step of its own: it never outlives the command;
//   - a failure of the section's creation fails its step and comes out of
//     AddElemSection as the exception (the page shows it);
//   - the user's window is shown again on every way out of the section's window.
#pragma once
#include <functional>
#include <string>

#include "Core/Services.hpp"
#include "Elements/ElemSection.hpp"
#include "HostAPI/Records.hpp"

// The plane a section or free projection is cut on, in model coordinates.
struct CFrameSectionPlane {
  API_Guid anchor{};        // the anchor projection plank
  API_Guid elemLayer{};     // the element layer the anchor shows (its 2002)
  API_Coord3D start{};      // the section line's start and end in the model
  API_Coord3D end{};
  API_Coord3D normal{};     // unit, towards the side the user clicked
  API_Coord3D xAxis{};      // the anchor drawing's axes in the model
  API_Coord3D yAxis{};
  bool leftSide = false;    // the clicked side is left of the line's direction
  // The drawing the line was drawn on: its view number (the anchor's 2002 flag 1),
  // how it draws the model, the line's ends and the side point as clicked, and the
  // anchor's record (its floor and layer).
  Int32 viewNumber = 0;
  CFrameDrawingFrame view;
  API_Coord drawnStart{}, drawnEnd{}, drawnSide{};
  HostElementRecord anchorRecord{};
};

// What the page hands over (its "FEPR" values).
struct CFrameSectionRequest {
  bool marker = false;      // "Marker ID:" checked
  std::string markerText;   // the marker's text
  // Set when a free projection preset is chosen: sets up and places a free
  // projection on the plane (true when placed); no host section is made.
  std::function<bool(const CFrameSectionPlane&)> freeProjection;
};

// Runs "Add section" on the host selection. True when a drawing (or free projection)
// was placed. False otherwise, with the text for the page's message item in error
// (empty when the user cancelled or the log window or an alert already said why).
bool AddElemSection(const CFrameServices& services, const CFrameSectionRequest& request, std::string* error);
