// The generation driver of an element: which layers are rebuilt from their type's
// rules and in which order, what becomes of the planks made before, and the save of
// each layer's planks with their relations and group.
//
// Guarantees:
//   - the master layer goes first; every other layer goes once, after the layer its
//     "studs" attribute names (visited from the master downwards, then upwards);
//     a layer whose reference is never met (missing or circular) goes in the last
//     of ten passes, so the order never depends on a cycle and always ends;
//   - a layer filter limits what is rebuilt, never what is listed: planks of a
//     rebuilt layer are listed under the master (relation flags 2) even when the
//     master itself is filtered out;
//   - locked planks and planks attached from outside the framing stay where they
//     are (the rules meet a locked plank as a fixed one); a generated plank whose
//     footprint leaves the layer's outline is deleted at the save (outline check);
//   - a refresh (not regenerating) of an element whose planks did not change
//     writes no host object;
//   - a missing plank layer throws kl::CAcadException APIERR_BADID before any
//     plank of the layer changes; the command then fails whole.
//
// These are the element's and the layers' update calls (the element's Update and
// UpdateLayersAndPlanks, a layer's UpdatePlanks, its planks' Generate, SaveChanged,
// SaveAll and IsInUpdateArea) as free functions over the element model.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Elements/Elem.hpp"
#include "Elements/GenerationServices.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameElemParent;

// Handler flags: the plank is deleted at the save when its footprint leaves the
// layer's outline (the flag a settings plank's copies carry too); the plank is
// listed under the master layer from another layer.
constexpr UInt32 kPlankFlagCheckOutline = 0x20000000;
constexpr UInt32 kPlankFlagFromOtherLayer = 0x40000000;
// Relation flags (second flag byte) of a layer's 4000 relation.
constexpr UInt8 kRelFlagAttached = 0x1;    // attached from outside the framing
constexpr UInt8 kRelFlagOtherLayer = 0x2;  // a plank of another layer listed under the master

// The update areas of a regeneration: by layer index, the polygons (layer plane)
// where planks are rebuilt. A layer without an entry is rebuilt whole; an entry
// with no polygons rebuilds nothing of it.
using LayerUpdateAreas = std::map<int, std::vector<CklgeoPoly>>;

class CFrameLayerPlanks;

// The rules of one layer run on the node (the referenced layer node when there is
// one) through the layer's plank maker, whose zones are the update area: the
// framing rules (RunCreateRules) with the generation steps as their hooks.
using LayerRulesEntry = std::function<void(CFrameElem& layer, CFrameLayerPlanks& maker, const XMLItem& layerNode)>;
// Replaces the rules entry (empty: the framing rules again); tests record with it.
void SetLayerRulesEntry(LayerRulesEntry entry);

// Regenerates (or refreshes) the element and re-places its drawings. False, and
// nothing done, when no plank or board of it has a projection object. filter
// (layer GUIDs) limits the layers rebuilt; null all.
bool UpdateElement(const CFrameCmdContext& ctx, CFrameElemParent& element, bool regenerate,
                   const kl::GuidSet* filter = nullptr, CFrameDrawingList* drawings = nullptr);
// Redraws the element's elevation drawing after an edit that made no new planks
// (weights, attached or detached planks): its stamp, cut lists, texts and plank
// projections follow the element as it is now, in the drawing's place, on its
// story and layer; nothing is regenerated. Nothing is written when the drawing
// already shows the element. The element is read again as saved: save the edit
// first. False when the element has no drawing of its own.
bool RefreshElemDrawing(const CFrameCmdContext& ctx, CFrameElemParent& element);
// The element's own elevation drawing: the frame its master layer relates to that
// relates back to it, its record into `frame`; a null GUID when it has none (a frame
// gone from the model counts as none, one that cannot be read throws).
API_Guid OwnDrawingFrame(CFrameElem& master, HostElementRecord& frame);
// The element's layers rebuilt in their order (see the head comment), the master's
// planks saved and renumbered, its drawings placed, unused projection objects
// deleted and every layer's planks saved. False only when the element's type has
// no definition (logged; nothing changes). Throws what a layer throws.
bool UpdateLayersAndPlanks(const CFrameCmdContext& ctx, CFrameElemParent& element, CFrameDrawingList* drawings,
                           CFrameProjSettings& settings, bool regenerate, const kl::GuidSet* filter = nullptr,
                           const LayerUpdateAreas* areas = nullptr);
// One layer: a plank layer regenerated (when asked) and given its cut plane,
// markings and refreshed options; a boarding layer's boards rebuilt. True when
// planks or boards were made.
bool UpdateLayerPlanks(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameProjSettings& settings, bool regenerate,
                       const std::vector<CklgeoPoly>* area);
// The layer's planks inside the area cleared (not locked or attached ones), its
// rules run, its options applied, its deleted records dropped, the operations of
// their partners re-applied and the planks renumbered.
void GenerateLayerPlanks(const CFrameCmdContext& ctx, CFrameElem& layer, const std::vector<CklgeoPoly>* area);
// Saves the layer's planks into its group with their relations; a plank with the
// outline check whose footprint misses the layer's outline is deleted instead
// (std::runtime_error "Element has no polygon" when the layer has none). True when
// any host object was written.
bool SaveChangedPlanks(const CFrameCmdContext& ctx, CFrameElem& layer);
// Saves every plank handler of the layer; true when any was written.
bool SaveAllPlanks(CFrameElem& layer);
// Whether the segment runs more than 0.001 inside one polygon of the area; every
// segment is when there is no area, none when the area is an empty list.
bool IsInUpdateArea(const std::vector<CklgeoPoly>* area, double x1, double y1, double x2, double y2);
