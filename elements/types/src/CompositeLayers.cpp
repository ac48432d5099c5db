// The layer list edits of a composite instance (CompositeLayers.hpp).
#include "ElemTypes/CompositeLayers.hpp"

#include <algorithm>
#include <cstring>

#include "Core/Services.hpp"

namespace CompositeLayers {

namespace {

// Edits the layer list of a composite instance for a dialog whose rows and popup entries count
// from 1, with row 0 meaning none. ValidRow guards the conversion from a row to a vector index,
// and an edit with a row outside the list changes nothing, except Add, which then inserts at the
// front. Edits that change the order, reference or type of a layer end with NumberLayerTypes, so
// the type names stay in step with the list. FollowEntries, FollowEntryOf and SetFollow share one
// numbering: entry 1 is none and entry n + 1 is row n.
constexpr Int32 kStrTypeNames = 168;
constexpr Int32 kStrNone = 76;

bool ValidRow(const Instance& composite, int row) {
  return row >= 1 && row <= static_cast<int>(composite.layers.size());
}

}  // namespace

int InstanceKindOf(const XMLItem& instance) { return CFrameElemTemplates::GetKind(instance.GetAttr("type")); }

std::vector<std::string> TypeNames(const CFrameServices& services) {
  const std::string text = services.Str(kStrTypeNames);
  std::vector<std::string> names;
  std::size_t start = 0;
  for (int i = 0; i < 8; ++i) {
    const std::size_t comma = text.find(',', start);
    // Once the last part is taken, start is one past the end, and substr would throw there, so the
    // remaining names come out empty and get their defaults. With "A,,C" the second name and the
    // fourth to eighth are defaults.
    std::string name = start <= text.size() ? text.substr(start, comma == std::string::npos ? std::string::npos
                                                                                              : comma - start)
                                            : std::string();
    if (name.empty()) name = CFrameElemTemplates::kLayerTypeNames[i];
    names.push_back(name);
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
  }
  return names;
}

std::vector<std::string> FollowEntries(const CFrameServices& services, const Instance& composite) {
  std::vector<std::string> entries{services.Str(kStrNone)};
  for (const CFrameElemTemplates::SInstanceLayer& layer : composite.layers)
    entries.push_back(layer.ref + " (" + layer.type + ")");
  return entries;
}

int FollowEntryOf(const Instance& composite, int row) {
  if (!ValidRow(composite, row)) return 1;
  const std::string& studs = composite.layers[static_cast<std::size_t>(row - 1)].studs;
  if (studs.empty()) return 1;
  // The first layer of the followed type wins. A match at index 1, which is row 2, gives entry 3;
  // a type no longer in the list shows as none.
  for (std::size_t i = 0; i < composite.layers.size(); ++i)
    if (composite.layers[i].type == studs) return static_cast<int>(i) + 2;
  return 1;
}

// The new layer repeats the reference of the selected row, or takes the first of rowInstances when
// no row is selected; with neither it is inserted blank. Returns the row of the new layer.
int Add(const CFrameElemTemplates& store, Instance& composite, int selected, bool before,
        const CFrameElemTemplates::InstanceList& rowInstances) {
  CFrameElemTemplates::SInstanceLayer layer;
  if (ValidRow(composite, selected)) {
    std::shared_ptr<Instance> referred;
    CFrameElemTemplates::FindInstance(store.instances, referred,
                                      composite.layers[static_cast<std::size_t>(selected - 1)].ref.c_str(), true);
    layer.kind = InstanceKindOf(referred->node);
    layer.ref = referred->node.GetAttrStr("id");
  } else {
    selected = 0;
    if (!rowInstances.empty() && rowInstances.front() != nullptr) {
      layer.kind = InstanceKindOf(rowInstances.front()->node);
      layer.ref = rowInstances.front()->node.GetAttrStr("id");
    }
  }
  // With row 2 selected, before gives index 1 and after gives index 2. Without a selection, before
  // gives -1, which becomes 0.
  int index = before ? selected - 1 : selected;
  if (index < 0 || index > static_cast<int>(composite.layers.size())) index = 0;
  composite.layers.insert(composite.layers.begin() + index, layer);
  composite.NumberLayerTypes();
  return index + 1;
}

int Delete(Instance& composite, int row) {
  if (!ValidRow(composite, row)) return 0;
  composite.layers.erase(composite.layers.begin() + (row - 1));
  composite.NumberLayerTypes();
  // The row to select next: deleting row 3 of 3 gives 2, and deleting the only row gives 0.
  return std::min(row, static_cast<int>(composite.layers.size()));
}

bool Move(Instance& composite, int from, int to) {
  if (!ValidRow(composite, from) || !ValidRow(composite, to) || from == to) return false;
  const CFrameElemTemplates::SInstanceLayer layer = composite.layers[static_cast<std::size_t>(from - 1)];
  composite.layers.erase(composite.layers.begin() + (from - 1));
  // The index is that of the final position, so it needs no correction for the erased layer:
  // moving row 1 to 3 in A, B, C leaves B, C, then inserts at index 2 for B, C, A.
  composite.layers.insert(composite.layers.begin() + (to - 1), layer);
  composite.NumberLayerTypes();
  return true;
}

void Pick(Instance& composite, int row, const Instance& chosen) {
  if (!ValidRow(composite, row)) return;
  CFrameElemTemplates::SInstanceLayer& layer = composite.layers[static_cast<std::size_t>(row - 1)];
  layer.kind = InstanceKindOf(chosen.node);
  layer.ref = chosen.node.GetAttrStr("id");
  composite.NumberLayerTypes();
}

void SetType(Instance& composite, int row, int entry) {
  if (!ValidRow(composite, row) || entry < 1 || entry > 8) return;
  composite.layers[static_cast<std::size_t>(row - 1)].type = CFrameElemTemplates::kLayerTypeNames[entry - 1];
  composite.NumberLayerTypes();
}

void SetFollow(Instance& composite, int row, int entry) {
  if (!ValidRow(composite, row)) return;
  std::string& studs = composite.layers[static_cast<std::size_t>(row - 1)].studs;
  studs.clear();
  // Entry 3 takes the type of layers[1]. Entry 1 or one past the list leaves the field empty,
  // which FollowEntryOf reads as none.
  if (entry >= 2 && entry - 1 <= static_cast<int>(composite.layers.size()))
    studs = composite.layers[static_cast<std::size_t>(entry - 2)].type;
}

}  // namespace CompositeLayers
