// The dimension lines of one view of an element drawing: the view's "dimlines"
// definitions (Drawings/DimLineDefs.hpp) measured on what the view draws (its
// planks' copies, the element's layers, the openings of its walls and the points a
// line's script gives), made into host dimensions (Drawings/HostDimension.hpp) with
// their titles, and a dimension of an earlier build reused where nothing moved.
//
// Everything is measured in drawing coordinates as the copies are drawn, the line's
// start and its points alike, so line and points agree at every zoom; the copies
// are drawn at the view's zoom, and a dimension off scale shows the model's lengths
// (its points free, their values written).
//
// Guarantees:
//   - the line n of view v is related to the drawing by 3002 with index v x 25 + n;
//     a line past the view's 25 (n from 25) is not made and is logged with the view
//     and the line, never given the next view's index;
//   - a dimension the host refuses for its data (bad parameters, points, layer) is
//     logged with the view, the line and the host's error, and the other lines are
//     made; any other failure of the host fails the drawing (kl::CAcadException);
//   - a line with fewer points than its "minpoints" (and than two) makes nothing and
//     relates nothing;
//   - with the run's keep-dimension-lines flag no line is made and every stored
//     item of 3002 and 3003 is kept;
//   - a dimension of an earlier build is reused when its points lie where the new
//     ones do, so a line the user moved stays there; a new drawing (its copies made
//     anew) makes its dimensions anew. Made dimensions and titles relate to the drawn
//     layer (2002), so a build that no longer makes them deletes them;
//   - points whose positions along the line lie within 1e-5 are one point.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "Drawings/DimLineDefs.hpp"
#include "Drawings/DimPoints.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;
class CFrameElem;
class CFrameProjGroup;
struct CFrameProjEnv;
struct CFrameProjSettings;

// A plank of the view as the dimension lines see it.
struct SFrameDimPlank {
  HostElementHeader copy{};          // its drawn copy (the element the host dimension attaches to)
  std::vector<API_Coord> outline;    // its outline as drawn, drawing coordinates
  API_Coord axis{};                  // its axis direction as drawn (unit; zero when it runs along the view)
  Int32 kind = 1;                    // its handler kind: 1 a plain plank, 4 a board, ...
  bool inDimensions = true;          // "iIncludeDim"
  bool copyShown = true;             // its copy's "iFlagsNoCopy" absent or with bit 0 set
  std::string group;                 // "iElemGroup"
  std::string layerType;             // its layer's type ("core", ...)
  // Its layer: the layer's GUID and ID (pieces of one plate belong to one layer).
  API_Guid layerGuid{};
  std::string layerId;
  // Its body as drawn (false when it makes none): the centre line's ends and the
  // four corner lines, begin to end, drawing coordinates.
  bool hasBody = false;
  std::array<API_Coord, 2> axisEnds{};
  std::array<std::array<API_Coord, 2>, 4> cornerLines{};
  // Its outline seen in the view with its end cuts (convex; the outline when the
  // view gives none), drawing coordinates.
  std::vector<API_Coord> viewOutline;
  // The centre line's ends in the drawn layer's plane (the plane's x and y).
  std::array<API_Coord, 2> planeAxis{};
  // The lowest and highest model height of its body, and the cut plane its drawn
  // copy uses in a plan view (cut false when it uses none).
  double zMin = 0, zMax = 0;
  bool cut = false;
  double cutZ = 0;
};

// A layer of the element: its origin and its far corner, drawing coordinates.
struct SFrameDimLayer {
  std::string type;
  API_Coord origin{}, far{};
  bool own = false;  // the drawn layer
};

// What the lines of a view measure.
struct SFrameDimSource {
  std::vector<SFrameDimPlank> planks;
  std::vector<SFrameDimLayer> layers;
  std::vector<std::array<API_Coord, 2>> openings;  // each opening's lower-left and upper-right corner
  std::vector<Int32> openingKinds;                 // per opening: 0 a window, 1 a door (windows when missing)
  std::vector<std::vector<API_Coord>> openingCorners;  // per opening: its outline's corners (first contour)
  // The drawn layer's outer contour, its straight edges in order, drawing coordinates.
  std::vector<std::array<API_Coord, 2>> outline;
  // The drawn layer's outline polygons in its plane (the plane's x and y).
  std::vector<CklgeoPoly> layerOutline;
  // The view looks along the vertical (a plan view): planks that do not reach
  // their copy's cut plane are not measured.
  bool planView = false;
  API_Coord elemX{1, 0}, elemY{0, 1}, elemZ{0, 0};  // the element's axes, drawing coordinates
  // The view's zoom and where its origin is drawn: a view coordinate (x, y) is drawn
  // at (x, y) x zoom + offset.
  double zoom = 1;
  API_Coord offset{};
};

// A line a "dimspec" node asks for, before its host dimension is made: its points,
// and its settings node ("dimlinesettings", "dimlinesettings_vert", ...).
struct SFrameSpecialLine {
  CFrameDimPoints line;
  XMLItem settings;
  bool moveLine = false;
};

// "cross": the diagonal of the drawn layer's outline from its lower-left to its
// upper-right box corner (with "anchor" "rb" from the lower right to the upper
// left), made only when the outline runs counter-clockwise with square corners
// there (within 0.0005 and 1 degree); false (no line) otherwise.
bool CrossDimLine(const SFrameDimSource& source, const XMLItem& spec, SFrameSpecialLine& out);
// "opening" with "vertdim" "1": vertical lines through the openings measuring the
// bottom plate's lower edge, the sill's upper edge, the header's lower edge and,
// with "vertanchortop", the top plate; each plate measured once. With "grouping"
// bit 1 the windows' points go to one common line ("dimline_win": "side" right or
// left of `box`, "margin"), with bit 2 the doors' to another ("dimline_door");
// otherwise each opening gets its own line 0.2 in from its left side.
std::vector<SFrameSpecialLine> OpeningVertDimLines(const SFrameDimSource& source, const XMLItem& spec,
                                                   const API_Box& box);
// "opening" with "crossdim" "1": the diagonal of every opening, from its lower-left
// corner (the leftmost corner at its bottom, within 0.0001) to its upper-right one
// (the rightmost at its top), or between its box corners when no corner lies at its
// bottom; settings "dimlinesettings_cross", a line the user moved moves back onto it.
std::vector<SFrameSpecialLine> OpeningCrossDimLines(const SFrameDimSource& source, const XMLItem& spec);

// "toptilted": a line along each top plank that is neither level nor plumb (no
// plank's outline above it), "margin" (0.5) above its axis, measuring where the
// studs touching it meet its underside ("anchorfirst", "anchormid", "anchorlast")
// and, with "addminmax" 1, 2 or 3, its axis ends; pieces of one plate (one layer,
// collinear, overlapping) are one plank. With "ltor" "1" the line runs left to
// right, else from the plank's lower end. A plank that no stud touches gets no line.
std::vector<SFrameSpecialLine> TopTiltedDimLines(const SFrameDimSource& source, const XMLItem& spec);

// Adds the points the definition `def` asks for (anchors, add vector, element
// extremes, openings, "exclude"/"include", "excludegroup"/"includegroup",
// "objtype", "onlyelem", "limitdist", a plan view's cut plane) to the line;
// `script` is the line's or its "scriptfind" result, or null. "limitdist" L keeps
// the planks whose centre line, lengthened by L at both ends, reaches into the
// area a free edge of the layer's outline sweeps towards the line's "side" (the
// areas swept once per line). Throws XMLException for a number attribute that is
// not finite.
void CollectDimPoints(const SFrameDimSource& source, const XMLItem& def, const CFrameProjGroupScriptRes* script,
                      CFrameDimPoints& line);

// Where a line's title stands and which way it reads: the anchor code (0..8, any
// other 5) places it past the last point, before the first, or at the middle across
// the line by `marg`.
API_Coord DimTitlePoint(const CFrameDimPoints& line, int anchor, double marg);

// Makes or reuses the view's dimension lines and their titles; true when a host
// element was made or changed. The drawing's items (env.items) give the earlier
// build's elements; the ones made or reused join them marked kept.
bool CreateViewDimLines(CFrameProjGroup& group, CFrameElem& layer, CFrameProjEnv& env,
                        const CFrameProjSettings& settings);

// The room the view's lines take beside its planks (the group's dimLeft, dimRight,
// dimTop, dimBottom): each line's distance from the planks' box and its values (a
// letter and a half) or its title ("marg" and a letter) beyond it.
void MeasureViewDimRoom(CFrameProjGroup& group, CFrameElem& layer, const CFrameCmdContext& ctx,
                        const CFrameProjSettings& settings);

// The source of a view: its planks' copies, the element's layers and the drawn
// layer's openings, in drawing coordinates; with viewOutlines the planks' outlines
// with their end cuts too ("toptilted" needs them).
SFrameDimSource ViewDimSource(CFrameProjGroup& group, CFrameElem& layer, const CFrameCmdContext& ctx,
                              bool viewOutlines = false);
