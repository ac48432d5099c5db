// A layer's model geometry taken from its source elements (the host walls, slabs
// and roofs the element was made from), and the outline operations around it.
//
// Guarantees:
//   - a source's plane is computed from its own record alone: walls (upright or
//     slanted, flipped or not, on either face, the reference line or the middle),
//     slabs (top face, or top face plus thickness for plane kind 2) and
//     single-plane roofs; anything else throws 0x81060001 "Unsupported element
//     type as source" with its GUID;
//   - sources are cut through temporary copies on the environment's temporary
//     layer (deleted when the command closes): the user's walls, windows and
//     doors are never changed, also not by the forced oversizes;
//   - the outline computed is normalised (its box starts at (0, 0)); the further
//     sources must lie in the first one's plane facing either way, else
//     0x81060001 with the localised "Elements do not form parallel surface.";
//   - recomputing (CFrameElem::CalcElemGeo) answers false and gives no update
//     area when the sources give the outline the layer has; otherwise the areas
//     hold exactly where the old and the new outline differ.
#pragma once
#include <vector>

#include "Elements/ElemBlocks.hpp"
#include "Elements/ElemGeo.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Space3D.hpp"

class CFrameCmdContext;

// The plane of one source element: origin and axes in model coordinates, normal
// = y axis × x axis.
struct SFrameSourcePlane {
  Vec3D origin;
  Vec3D xAxis{1, 0, 0};
  Vec3D yAxis{0, 1, 0};
  Vec3D normal{0, 0, 1};
  PlaneEq plane;
};

// Plane kinds of a wall source: the first face (any other value), the second
// face, the reference line, the middle between the faces.
constexpr Int32 kSourcePlaneSecondFace = 2;
constexpr Int32 kSourcePlaneReference = 3;
constexpr Int32 kSourcePlaneMiddle = 4;

// What the recomputation of a layer changed: the areas (plane coordinates of the
// layer's model geometry) plus the caller's value.
struct SFrameElemUpdateArea {
  CklgeoPolyList areas;
  int value = 0;
};

// The plane of the source with plane kind `kind` and offset `offset` (moved back
// along the normal by it). Throws kl::CAcadException 0x81060001 "Unsupported
// element type as source" (GUID) for a type other than wall, slab and roof, and
// what GetPlaneRoofX throws for a roof of several planes.
void CalcSourceElemPlane(Int32 kind, double offset, const HostElementRecord& source, SFrameSourcePlane& out);

// The model geometry of a layer from its sources (read in order) with the layer's
// settings: the first source's plane, every source's section united (oversizes
// forced on wall copies as the settings ask), cut or extended to the bottom and
// top levels, clipped to the command's clip polygon, joined along the box, and
// bridged when continuous. With a plan direction the axes are turned to follow
// it. Throws kl::CAcadException: an unsupported or unreadable source (its GUID),
// a section the host refuses (its error, the source's GUID, "CalcElemGeo"), sources
// that do not lie parallel (see the head comment). A failed level extension is
// logged ("Extending element bottom/top level failed ...") and the outline kept.
// Needs a command environment (the copies are made in the environment the command
// runs in now and deleted when that one closes).
void CalcModelGeoFromSources(const CFrameCmdContext& ctx, CFrameElemGeo& geo, const CFrameElemSettings& settings,
                             const std::vector<API_Guid>& sources, const Vec3D* planDirection = nullptr);

// The first source's step: its plane and axes become the geometry's, its section
// by that plane starts the outline, and with a plan direction the axes are turned
// to follow it.
void CalcElemGeoFirst(const CFrameCmdContext& ctx, CFrameElemGeo& geo, const CFrameElemSettings& settings,
                      const HostElementRecord& source, const SFrameSourcePlane& plane, const Vec3D* planDirection);

// Cuts or extends the outline to the settings' bottom and top levels (a level above
// the outline's bottom, or below its top, by 1e-4 or more cuts; nearer or beyond it
// stretches the outline there); a layer within a degree of horizontal is left. An
// extension that fails (trimming splits a polygon or the stretched outline does not
// close) is logged "Extending element bottom level failed (polygon operation) - edit
// manually" (top likewise) and that polygon list kept. True when the outline changed.
bool FitToElemLevels(const CFrameCmdContext& ctx, CFrameElemGeo& geo, const CFrameElemSettings& settings);

// The union of the section pieces of one source by the geometry's own plane
// (mode 3, projection), with the settings' oversizes; appended to `out`. Throws
// kl::CAcadException "CalcElemGeo: no command environment" once the command's
// environment has ended.
void SectionSourceByPlane(const CFrameCmdContext& ctx, const CFrameElemGeo& geo, const CFrameElemSettings& settings,
                          const HostElementRecord& source, CklgeoPolyList& out);

// --- outline operations -------------------------------------------------------------

// At level y: the horizontal line across the polygon's box clipped to it (1e-4);
// when it crosses in more than one piece, the rectangle from the first piece's
// start to the last piece's end, between y and y + depth, is united with the
// polygon. True when the union was made.
bool AddLevelStrip(CklgeoPoly& poly, double y, double depth);
// Bridges a single polygon at its bottom (+4e-4) and top (-4e-4); true when either changed it.
bool BridgeContinuous(CklgeoPoly& poly);

// With more than one polygon: the edges lying within 5e-4 of the bottom line of
// the list's box (and of its top line) give a range along it; a strip 0.001 deep
// over each range (outside the box, or inside with `inwards`) is united with the
// list, joining pieces that share the box's bottom or top.
void JoinAlongBox(CklgeoPolyList& list, bool inwards);


// Sets the geometry's tilt: its y axis turned about its x axis from the current
// tilt (TiltAngle) to `angle`, the normal recomputed; the outline is untouched.
void SetGeoTiltAngle(CFrameElemGeo& geo, double angle);
