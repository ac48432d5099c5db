// CFrameElemBox: a host element seen as one long box, the plank box. Walls, the
// windows and doors in them, columns, beams, slabs, single-plane roofs and steel
// sections placed as library-part objects all reduce to a start and an end point
// in plan, a section (width, height, optionally its outline) and the slope and
// turn of the axis. Read-only plank handlers build their frame from it, and the
// conversion of host elements into timber planks builds new planks from it.
//
// Conventions:
//   - begin and end are plan points; `length` is the plan distance the axis covers
//     (a column: its height), so a sloping axis is length / cos tilt long
//     (AxisLength);
//   - bottom is the height of the start point above the element's home story;
//   - the outline is the cross-section with x across the width (positive towards
//     the right of the axis) and y up the height, its bottom at y = 0.
// Elements of other types, and elements whose data is incomplete, convert to
// nothing (false); host data is read only as far as the host gave it.
#pragma once

#include <functional>
#include <memory>

#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"

struct CFrameMaterial;
class CFramePlankHandlerPlank;

struct CFrameElemBox {
  CklgeoPoly outline;         // cross-section; empty when the element gives none
  API_Coord begin{};          // plan point where the axis starts
  API_Coord end{};            // plan point where it ends
  double length = 0;          // plan length of the axis (a column: its height)
  double width = 0;           // section width
  double bottom = 0;          // start height above the home story
  double height = 0;          // section height
  double verticalHeight = 0;  // vertical extent of the section
  double tilt = 0;            // slope of the axis, radians
  double axisRotation = 0;    // turn of the section about the axis, radians
  double cosTilt = 1;         // cosine of the slope (1 unless the element slopes)
  double planAngle = 0;  // columns: turn of the section; objects: their angle; roofs: plan direction of the height axis
  double columnLength = 0;  // columns: their height; objects and roofs: the axis length

  // All numbers 0, cos tilt 1, no outline.
  void Clear();
  // The length along the sloping axis: length / cos tilt while the slope's cosine
  // is not too small, else length.
  double AxisLength() const;
};

// Steel-section parameter sets (1 to 4), in the order they are tried.
constexpr int kSteelSectionSets = 4;

// The plank box of a wall, window, door, column, beam, object, slab or roof (a
// roof's is its read-only handler's frame and fails as that does). The thickness
// hint (0 none) places a column without profile. False for other types and incomplete
// data; the box may then be partly filled. A read the host refuses (a steel
// section's parameters, a column's, beam's or slab's memo, an opening's wall other
// than a missing one) throws kl::CAcadException (the host's error, the element's GUID).
bool GetElemPlankBox(const HostElementRecord& element, double thicknessHint, CFrameElemBox& box);

// The box of a timber-frame element layer object (its element's first layer). The
// elements lie above the plank model and fill this entry at load; while it is empty
// such an object has no box, as any object the plank model cannot read.
using ElemLayerBoxEntry = std::function<bool(const HostElementRecord& layerObject, CFrameElemBox& box)>;
ElemLayerBoxEntry& LayerBoxEntry();
// The box of a steel-section object read with parameter set 1 to 4; false when
// the set's parameters are missing.
bool GetSteelSectionBox(const HostElementRecord& object, int parameterSet, CFrameElemBox& box);
// The profile of a column's or beam's first segment (profiled segments only,
// structure kind 1) scaled to the box's width and height, as the box's outline.
// False, outline empty, without one or when the host refuses.
bool GetProfileOutline(const HostElementRecord& element, int structureKind, CFrameElemBox& box);
// The first hatch of the image as the box's outline; false when there is none or
// it does not close.
bool GetFirstHatchOutline(const HostProfileImage& image, CFrameElemBox& box);

// A new, unsaved timber plank in place of a host element (null when it has no plank
// box), on the layer (0: the element's) with the material. A material's thickness
// and height replace the element's width and height (the thickness also drops the
// element's profile); adjustHeight 1, 2 or 3 aligns a plank whose height differs
// from the element's at the top, middle or bottom (columns and sections turned
// about their axis stay at the bottom); a level plank without profile pointing
// west of north-south (135° to 315°) is reversed; width and height are swapped so
// that the width is the greater (greaterToWidth) or the smaller measure.
std::unique_ptr<CFramePlankHandlerPlank> ConvertHostElemToPlank(const HostElementRecord& element, Int32 layer,
                                                                const CFrameMaterial* material, int adjustHeight,
                                                                bool greaterToWidth);
