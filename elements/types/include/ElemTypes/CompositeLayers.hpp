// The layers of a composite instance as the composite dialog's layer list edits them:
// rows from 1, first layer first. Every structural change renumbers the layer type
// keywords (CParsedInstance::NumberLayerTypes) so that each keyword is unique.
#pragma once
#include <string>
#include <vector>

#include "ElemTypes/ElemTemplates.hpp"

class CFrameServices;

namespace CompositeLayers {

using Instance = CFrameElemTemplates::CParsedInstance;

// The kind an instance node's "type" names: "composite" 4096, "layer" 1, "boarding" 2, else 0.
int InstanceKindOf(const XMLItem& instance);
// The layer type popup's names (main string 168 split at its commas; an empty one is
// the keyword), in keyword order.
std::vector<std::string> TypeNames(const CFrameServices& services);
// The follow popup: "None", then "<ref> (<type>)" per layer.
std::vector<std::string> FollowEntries(const CFrameServices& services, const Instance& composite);
// The follow popup's entry for layer row: 1 + the position of the first layer whose
// type equals the row's "studs" (1, "None", when none does).
int FollowEntryOf(const Instance& composite, int row);

// "Add before..." (before) or "Add after...": a layer referring to what the selected
// row refers to (looked up as a required instance: XMLException when unknown, nothing
// added), or without a selection to the first entry of rowInstances; inserted before
// or after the selected row, at the start without a selection. The new row.
int Add(const CFrameElemTemplates& store, Instance& composite, int selected, bool before,
        const CFrameElemTemplates::InstanceList& rowInstances);
// Removes row; the row to select after it (0 when the list is empty or row is none).
int Delete(Instance& composite, int row);
// A drag may start only over column 1.
inline bool MayDragFrom(short column) { return column == 1; }
// Moves the layer of row from to row to; false (nothing moved) unless both are rows.
bool Move(Instance& composite, int from, int to);
// The row's layer refers to chosen.
void Pick(Instance& composite, int row, const Instance& chosen);
// Entry 1 to 8 of the layer type popup.
void SetType(Instance& composite, int row, int entry);
// Entry 1 ("None") clears the follow, entry n the type of layer n - 1.
void SetFollow(Instance& composite, int row, int entry);

}  // namespace CompositeLayers
