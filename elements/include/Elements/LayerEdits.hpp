// Edits of an opened element's layer geometry: moving one side of a layer's outline,
// letting a side follow the master's outline, bottom and top levels, and swapping
// the element's viewing direction. They change the in-memory model only; the caller
// saves the element.
//
// Guarantees:
//   - only a layer with exactly one outline polygon changes; every other answers false;
//   - an edit that would not change the outline's area answers false and leaves it;
//   - without the apply flag nothing changes, the answer tells what applying would do;
//   - a changed outline is normalised and the layer's element geometry is dropped.
#pragma once
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Poly.hpp"

// Sides of a layer outline in its plane coordinates.
constexpr int kSideLeft = 1;    // towards -x
constexpr int kSideRight = 2;   // towards +x
constexpr int kSideBottom = 3;  // towards -y
constexpr int kSideTop = 4;     // towards +y

// Moves one side of the layer's outline outwards by distance. With a direction (model
// coordinates) the side is the one whose outward direction lies nearest to it, within
// 45 degrees (else false). With toMaster, the bottom or top side of a layer other than
// the master follows the master's outline at that distance instead (throws the
// GetMasterElemX error without a master, "Element has no polygon" when it has none).
// A distance below 1e-5 moves nothing. True when the outline changes.
bool MoveSide(CFrameElem& layer, bool apply, int side, double distance, const Vec3D* direction = nullptr,
              const double* toMaster = nullptr);

// Offsets the edges of outline that face (dx, dy) so that each runs at distance from
// the parallel facing edge of reference that overlaps it most (edges within the
// tolerance, a sine, of facing). An edge the outline hides (one behind another part
// of the outline, seen from the direction) faces nothing: it neither moves nor is
// followed, and a reference edge overlaps by its visible parts only. False when
// either has no facing edge, an edge finds no parallel one, or an offset does not
// give one polygon (outline unchanged then).
bool FollowOutline(const CklgeoPoly& reference, CklgeoPoly& outline, double distance, double dx, double dy,
                   double tolerance);

// Fits the bottom (or top) of every layer to a model height; true when every layer changed.
bool SetBottomLevel(CFrameElemParent& element, double level);
bool SetTopLevel(CFrameElemParent& element, double level);

// Every layer's source set becomes a copy of the set.
void SetSourceElems(CFrameElemParent& element, const kl::GuidSet& sources);

// Mirrors every layer along its x axis and keeps each layer's distance from the
// master's plane (throws the GetMasterElemX error without a master).
void SwapViewingDirection(CFrameElemParent& element, bool flipNormal);

// Writes the add and edit page's use-grid flag (settings byte 113) into every layer.
void SetUseGrid(CFrameElemParent& element, bool useGrid);

// Sorts the list's elements by their ID text, ascending, letters compared without
// case, then by bytes, so that the order is one whatever the list's order was.
void SortById(CFrameElemParentList& list);

// The number of layers of all elements of the list.
std::size_t CountElemLayers(const CFrameElemParentList& list);
