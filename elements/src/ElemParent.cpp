// A whole element: opening its layers, the master layer, saving (ElemParent.hpp).
#include "Elements/ElemParent.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpText/CharCodes.hpp"

namespace {

// The log line of an element whose type has no definition.
constexpr const char* kNoDefinition = "No definition for element type %s - please check settings/data-folder\n";
// Type ids of layers are compared over at most this many characters.
constexpr std::size_t kTypeIdCompare = 63;

// Tests and records in one step: the insert succeeds only for a guid not yet in the set. Without a
// filter every layer is new.
bool KeepNew(kl::GuidSet* filter, const API_Guid& guid) { return filter == nullptr || filter->insert(guid).second; }

// Why the layer `from` may not follow its 4003 link to `other` (null when it may):
// the link must name an element layer that links back. The layer is opened into
// `layer` when it is one.
const char* LinkFault(const CFrameCmdContext& ctx, const API_Guid& other, const API_Guid& from, CFrameElem& layer) {
  HostElementRecord element{};
  const GSErrCode err = kl::GetElemByGuid(0, other, element);
  if (err == APIERR_BADID || err == APIERR_DELETED) return "names no element";
  // Any other answer is the host failing, not the link: the command fails.
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, other, "CFrameElemParent::Open");
  // The type is tested first, because only an object has the library part index read next.
  if (element.header.typeID != HostElemType::Object ||
      !ctx.Services().Kinds().IsLibPartOf(element.object.libInd, FramePart::Element))
    return "names no element layer";
  // The layer has to be opened before its own links can be read. When no link leads back it stays
  // open, and the caller drops it.
  layer.Open(ctx, other);
  for (const auto& [key, relation] : layer.Relations().Relations())
    if (relation.type == kRelLayerLayer && relation.guid == from) return nullptr;
  return "names a layer of another element";
}

}  // namespace

void CFrameElemParent::Close() {
  typeId.clear();
  typeDef.Clear();
  layers.clear();
  group = kl::CAcadElemGroup();
  planksOpened = false;
}

const CFrameCmdContext& CFrameElemParent::Ctx() const {
  // The context is that of the first layer, so an element without layers has none to give.
  if (layers.empty()) kl::ThrowAcadException(kFrameError, "CFrameElemParent: the element has no layers");
  return layers.front()->Ctx();
}

// Opens the layer named by guid and, with related set, the layers it links to; then checks the
// links, finds the type, sorts the layers and pairs them with the type's definitions. These steps
// build on each other, so their order matters. False means the filter left no layer to open.
bool CFrameElemParent::Open(const CFrameCmdContext& ctx, const API_Guid& guid, bool related, kl::GuidSet* filter,
                            Int32 flags) {
  Close();
  auto first = std::make_unique<CFrameElem>(this);
  // Opened even when the filter already holds it, because its links are what lead to the other
  // layers.
  first->Open(ctx, guid);
  std::unique_ptr<CFrameElem> aside;
  // The layers the first one links to belong to its element, followed or not.
  std::vector<API_Guid> others;
  for (const auto& [key, relation] : first->Relations().Relations())
    if (relation.type == kRelLayerLayer) others.push_back(relation.guid);
  if (KeepNew(filter, guid))
    layers.push_back(std::move(first));
  else
    aside = std::move(first);
  // Stays valid while layers grows: the vector moves the pointers, not the layers they own.
  CFrameElem& opened = layers.empty() ? *aside : *layers.front();
  // Followed only when asked: the other layers are opened beside the first.
  for (const API_Guid& other : others) {
    if (!related) break;
    if (other == guid) continue;  // a link to itself: refused with the others' links below
    // Already opened through this filter, so not opened a second time.
    if (filter != nullptr && filter->count(other) != 0) continue;
    auto layer = std::make_unique<CFrameElem>(this);
    const char* fault = LinkFault(ctx, other, guid, *layer);
    if (fault != nullptr) {
      opened.RefuseRelations("its link to the layer " + GS::Guid(other).ToString() + " " + fault);
      continue;
    }
    // Recorded only after the link proved good, so that a refused layer does not count as opened.
    KeepNew(filter, other);
    layers.push_back(std::move(layer));
  }
  if (layers.empty()) return false;
  // Every layer's links name layers of this element only: the first layer's links
  // found them.
  kl::GuidSet members = {guid};
  // All linked guids count, including layers not followed or skipped by the filter; otherwise
  // their links would be refused merely because they were not opened here.
  members.insert(others.begin(), others.end());
  // A link of a layer to itself would be a cycle: the layer would be opened twice.
  auto checkLinks = [&members](CFrameElem& layer) {
    for (const auto& [key, relation] : layer.Relations().Relations()) {
      if (relation.type != kRelLayerLayer) continue;
      if (relation.guid == layer.GetGuid())
        layer.RefuseRelations("its link to the layer " + GS::Guid(relation.guid).ToString() +
                              " names the layer itself");
      else if (members.count(relation.guid) == 0)
        layer.RefuseRelations("its link to the layer " + GS::Guid(relation.guid).ToString() +
                              " names no layer of this element");
    }
  };
  for (auto& layer : layers) checkLinks(*layer);
  CheckMembers(ctx);

  // The element's type: the composite type of the last layer that has one, else the
  // first layer's own type.
  std::string id;
  // No break: a later layer's composite id replaces an earlier one.
  for (const auto& layer : layers)
    if (layer->Data().settings.compositeId[0] != '\0') id = layer->Data().settings.compositeId;
  if (id.empty()) id = layers.front()->Data().settings.typeId;
  if (!id.empty()) {
    typeId = id;
    typeDef.Clear();
    bool found = false;
    try {
      found = !ElemTypes().GetElemType(id.c_str(), &typeDef, true).IsEmpty();
    } catch (const std::exception& e) {
      typeDef.Clear();
      ctx.LogException(e, kNoDefinition, id.c_str());
      found = true;  // logged with its reason
    }
    // A type the catalogue and the instances do not hold (or an own type that does
    // not expand) opens the element without a definition; the log names it.
    if (!found) ctx.LogF(&layers.front()->GetGuid(), kNoDefinition, id.c_str());
  }

  // Needs typeDef, which names the core layer, so it comes after the type lookup. The sort then
  // moves the layers, and a position found before it no longer holds.
  if (CFrameElem* master = GetMasterElem()) {
    const PlaneEq plane = master->ModelGeo().plane;
    // Layers are ordered by how far their origins lie along the normal of the master's plane,
    // lowest first.
    for (auto& layer : layers) layer->orderKey = plane.SignedDistance(layer->ModelGeo().origin);
    std::sort(layers.begin(), layers.end(), [](const auto& a, const auto& b) {
      if (a->orderKey != b->orderKey) return a->orderKey < b->orderKey;
      // Layers at the same distance are ordered by guid, so the result does not depend on the
      // order they were opened in.
      return GS::Guid(a->GetGuid()).Compare(GS::Guid(b->GetGuid())) < 0;
    });
  }
  // Definitions are paired with layers purely by position, which needs the sorted order above and
  // equal counts; otherwise the layers get no definition here.
  if (!typeId.empty() && layers.size() == typeDef.layers.size()) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const CFrameElemTypeLayer& def = typeDef.layers[i];
      CFrameElemSettings& s = layers[i]->Data().settings;
      // Only a differing type is written, compared over the length the field can hold.
      if (const char* type = def.GetAttr("type", false))
        if (std::strncmp(type, s.layerType, sizeof s.layerType - 1) != 0)
          CopyToField(s.layerType, sizeof s.layerType, type);
      layers[i]->layerDef = def;
    }
  }
  openFlags = flags;
  // Any flag that is not zero opens the planks, and OpenPlanks then sets openFlags anew from its
  // two arguments.
  if (flags != 0) OpenPlanks((flags & kElemOpenPlanksEditing) != 0, (flags & kElemOpenSkipFlagged) != 0);
  return true;
}

// Finds the layer that stands for the whole element: by the type id the core definition refers to,
// else by the position of that definition, else the first one. The index is filled only when a
// master is found.
CFrameElem* CFrameElemParent::GetMasterElem(int* index) {
  if (layers.empty()) return nullptr;
  std::string ref;
  int position = -1;
  for (std::size_t i = 0; i < typeDef.layers.size(); ++i) {
    const char* type = typeDef.layers[i].GetAttr("type", false);
    if (type == nullptr || std::strcmp(type, "core") != 0) continue;
    // No break here either: with several core definitions the last one counts.
    ref = typeDef.layers[i].refId;
    position = int(i);
  }
  auto answer = [&](std::size_t i) {
    if (index != nullptr) *index = int(i);
    return layers[i].get();
  };
  // A core definition without a ref names no layer: the first one is the master.
  if (position < 0 || ref.empty()) return answer(0);
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i]->GetElemTypeId().compare(0, kTypeIdCompare, ref, 0, kTypeIdCompare) == 0) return answer(i);
  // No layer carries the wanted type id. With the core at position 2 and only two layers open,
  // that position does not exist and layer 0 is taken.
  return answer(std::size_t(position) < layers.size() ? std::size_t(position) : 0);
}

// For callers that cannot go on without a master; an element without layers throws.
CFrameElem& CFrameElemParent::GetMasterElemX(int* index) {
  CFrameElem* master = GetMasterElem(index);
  if (master == nullptr)
    kl::ThrowAcadException(APIERR_GENERAL, "GetMasterElemX() - no element, type id=%s", GetId().c_str());
  return *master;
}

// When no layer matches, the index is left as the caller set it.
CFrameElem* CFrameElemParent::FindLayerByGuid(const API_Guid& guid, int* index) {
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i]->GetGuid() == guid) {
      if (index != nullptr) *index = int(i);
      return layers[i].get();
    }
  return nullptr;
}

std::string CFrameElemParent::GetId() {
  CFrameElem* master = GetMasterElem();
  if (master == nullptr) return std::string();
  return master->Object().GetId();
}

std::string CFrameElemParent::GetElemTypeId() {
  CFrameElem* master = GetMasterElem();
  if (master == nullptr) return std::string();
  // The composite id speaks for the whole element, so it is used only with two layers or more; a
  // single layer answers with its own type.
  if (layers.size() >= 2 && master->Data().settings.compositeId[0] != '\0') return master->Data().settings.compositeId;
  return master->GetElemTypeId();
}

void CFrameElemParent::OpenPlanks(bool forEditing, bool skipFlagged) {
  if (planksOpened) return;
  // Set before the work starts, so a further call does nothing, even with other arguments, until
  // Close clears it.
  planksOpened = true;
  openFlags = kElemOpenPlanks | (forEditing ? kElemOpenPlanksEditing : 0) | (skipFlagged ? kElemOpenSkipFlagged : 0);
  for (auto& layer : layers) layer->OpenPlanks(forEditing, skipFlagged);
  // A plank may belong to a layer other than the one it was opened with, so owners are looked up
  // among all layers of the element.
  for (auto& layer : layers)
    for (CFrameElemPlanks::CPlank& plank : layer->Planks()->Planks()) {
      for (const auto& [key, relation] : plank.handler->GetRelations().Relations()) {
        if (relation.type != kRelMemberOf || (relation.flag2 & 0x3) != 0) continue;
        if (CFrameElem* owner = FindLayerByGuid(relation.guid)) plank.owner = owner;
        // The first matching relation decides. If it names no layer of this element, the plank
        // keeps the owner it had.
        break;
      }
    }
}

// --- master flags, extents and setters ---------------------------------------------------

bool CFrameElemParent::IsContinuous() {
  CFrameElem* master = GetMasterElem();
  return master != nullptr && master->Data().settings.continuous != 0;
}

bool CFrameElemParent::GetNoBoardRenum() {
  CFrameElem* master = GetMasterElem();
  return master != nullptr && master->Data().settings.manualBoardId != 0;
}

bool CFrameElemParent::IsRenumEmptyOnly() {
  CFrameElem* master = GetMasterElem();
  return master != nullptr && master->Data().settings.emptyIdOnly != 0;
}

bool CFrameElemParent::HasManualPlankId() {
  CFrameElem* master = GetMasterElem();
  double manual = 0;
  // False also when there is no master or the parameter cannot be read.
  return master != nullptr && master->Params().GetNum("iManualPlankId", manual) && manual != 0;
}

bool CFrameElemParent::GetZRange(double& bottom, double& top) {
  bottom = top = 0;
  CFrameElem* master = GetMasterElem();
  if (master == nullptr) return false;
  const CFrameElemGeo& geo = master->GetElemCoordGeo();
  const KlgeoBox box = geo.Bounds();
  // The box lies in the element's own plane, so only the upward part of its y axis counts. An
  // origin at height 1, an upright axis and a box from 0 to 2.5 give 1 and 3.5.
  bottom = geo.origin.z + box.yMin * geo.yAxis.z;
  top = geo.origin.z + box.yMax * geo.yAxis.z;
  // An element lying flat has hardly any height span and answers false, with both heights still
  // filled in.
  return std::fabs(top - bottom) > kZRangeTolerance;
}

double CFrameElemParent::GetThickness() {
  if (layers.empty()) return 0;
  // The layers' planes are parallel: any of them measures the same span.
  const PlaneEq plane = layers.front()->ModelGeo().plane;
  double low = 0, high = 0;
  bool any = false;
  for (auto& layer : layers) {
    const CFrameElemGeo& geo = layer->ModelGeo();
    double thickness = 0;
    layer->Params().GetNum("iThickness", thickness);
    // Each layer adds both its faces. With one normal for both, a layer at 0 with thickness 0.1
    // and one at 0.1 with thickness 0.05 span 0 to 0.15.
    for (const Vec3D& face : {geo.origin, geo.origin + geo.normal * thickness}) {
      const double d = plane.SignedDistance(face);
      low = any ? std::min(low, d) : d;
      high = any ? std::max(high, d) : d;
      any = true;
    }
  }
  return high - low;
}

std::size_t CFrameElemParent::CountItems() {
  std::size_t count = 0;
  for (auto& layer : layers) {
    // Null planks add nothing; the boards are counted either way.
    if (CFrameElemPlanks* planks = layer->Planks()) count += planks->Planks().size();
    count += layer->Boards().size();
  }
  return count;
}

// Sets the flag on every layer and answers whether any of them changed.
bool CFrameElemParent::SetManualPlankId(bool manual) {
  bool any = false;
  for (auto& layer : layers) {
    bool changed = false;
    layer->Params().SetNumIfChanged("iManualPlankId", manual ? 1 : 0, &changed);
    any = any || changed;
  }
  return any;
}

bool CFrameElemParent::SetHostLayerName(const char* name) {
  if (name == nullptr) return false;
  char wanted[sizeof CFrameElemSettings::hostLayerName];
  // Cut to the size of the field first, so that the lookup, the comparison and the stored text all
  // use the same name.
  CopyToField(wanted, sizeof wanted, name);
  HostAttributeRecord record{};
  const bool exists = kl::GetLayerByName(wanted, record);
  kl::ResetAttribute(record);
  // A name the host has no layer for changes nothing.
  if (!exists) return false;
  bool any = false;
  for (auto& layer : layers) {
    char* stored = layer->Data().settings.hostLayerName;
    if (CompareUniText(stored, wanted, false) == 0) continue;
    // Both buffers have the field's size, so the terminator is copied along.
    std::memcpy(stored, wanted, sizeof wanted);
    any = true;
  }
  return any;
}

bool CFrameElemParent::SetRenumOption(bool emptyIdOnly) {
  const UInt8 value = emptyIdOnly ? 1 : 0;
  bool any = false;
  for (auto& layer : layers) {
    UInt8& stored = layer->Data().settings.emptyIdOnly;
    if (stored == value) continue;
    stored = value;
    any = true;
  }
  return any;
}

void CFrameElemParent::LinkLayers() {
  // With damaged relations the old links stay as they are, since rebuilding starts by removing
  // them.
  if (RefuseDamaged("relinking its layers")) return;
  for (auto& layer : layers) {
    CFrameRelationSet& relations = layer->Relations();
    // The old links go first, then each layer gets one to every other layer: three layers end up
    // with two links each.
    relations.RemoveType(kRelLayerLayer);
    for (auto& other : layers)
      if (other != layer) relations.Add(kRelLayerLayer, other->GetGuid());
  }
}

// Saves the layers, groups them and keeps their mutual links. The links hold guids, so the moment
// they are written depends on whether a layer is still new.
void CFrameElemParent::Save() {
  bool allExisting = true, ungrouped = true;
  for (auto& layer : layers) {
    if (layer->IsNew())
      allExisting = false;
    else if (!IsNullGuid(layer->Elem().header.groupGuid))
      ungrouped = false;
  }
  // No layer is new, so the links can be written first and one save per layer is enough.
  if (allExisting && layers.size() >= 2) LinkLayers();
  for (auto& layer : layers) {
    layer->Save();
    if (ungrouped) group.AddElem(layer->Elem());
  }
  const GSErrCode err = group.Create(true);
  // Emptied before the error is looked at, so a later save does not add the layers to leftovers of
  // this one.
  group.members.clear();
  if (err != NoError) kl::ThrowAcadException(err, "CFrameElemParent::Save: the layers cannot be grouped");
  // With a new layer among them the links wait until all are saved; each layer is then saved a
  // second time to store them.
  if (!allExisting && layers.size() >= 2) {
    LinkLayers();
    for (auto& layer : layers) layer->Save();
  }
}

// Changes the ids in memory only; the caller has to save the layers, as SetElemId does.
int CFrameElemParent::SetLayerIds(const char* id) {
  for (auto& layer : layers) layer->Object().SetId(id);
  return int(layers.size());
}

void CFrameElemParent::SelectInHost(Int32 flags) {
  kl::CAcadElemSelect select(EnvOwn().LangRecord().msgBase, flags);
  for (auto& layer : layers)
    if (!select.AddElemByGuid(layer->GetGuid()))
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, layer->GetGuid(), "a new element cannot be selected");
  if (!select.Select()) kl::ThrowAcadException(APIERR_GENERAL, "the new elements cannot be selected");
}

// Compares by guid of the record that stands for each element, here the first layer's.
int CFrameElemParent::Compare(IFrameRenumElem& other) {
  return GS::Guid(GetElemRecord().header.guid).Compare(GS::Guid(other.GetElemRecord().header.guid));
}

void CFrameElemParent::GetRenumInfo(CFrameRenumInfo& info) {
  info = CFrameRenumInfo();
  bool any = false;
  for (auto& layer : layers) {
    CFrameRenumInfo one;
    layer->GetRenumInfo(one);
    // Overwritten on each pass, so the header is the last layer's, while the box grows to enclose
    // all of them.
    info.header = one.header;
    if (!any) {
      // The first box is taken as it is; merging it with the cleared one could stretch the result
      // towards the default values.
      info.box = one.box;
      any = true;
      continue;
    }
    info.box.xMin = std::min(info.box.xMin, one.box.xMin);
    info.box.yMin = std::min(info.box.yMin, one.box.yMin);
    info.box.zMin = std::min(info.box.zMin, one.box.zMin);
    info.box.xMax = std::max(info.box.xMax, one.box.xMax);
    info.box.yMax = std::max(info.box.yMax, one.box.yMax);
    info.box.zMax = std::max(info.box.zMax, one.box.zMax);
  }
}

const HostElementRecord& CFrameElemParent::GetElemRecord() {
  // The method returns a reference, so an element without layers needs a record that outlives the
  // call.
  static const HostElementRecord kNone{};
  return layers.empty() ? kNone : layers.front()->Elem();
}

bool CFrameElemParent::SetElemId(CFrameRenumInfo&, const char* id) {
  SetLayerIds(id);
  for (auto& layer : layers) layer->Save();
  return true;
}

// --- the list ---------------------------------------------------------------------------

bool CFrameElemParentList::AddElem(const CFrameCmdContext& ctx, const API_Guid& guid, bool related, int plankMode,
                                   bool plankOption) {
  auto elem = std::make_unique<CFrameElemParent>();
  // The set of opened guids is shared by the whole list, so adding a second layer of an element
  // already opened with its related layers adds nothing and answers false.
  if (!elem->Open(ctx, guid, related, &opened, 0)) return false;
  // Mode 1 opens the planks, mode 2 opens them for editing, and any other mode leaves them closed.
  if (plankMode == 1 || plankMode == 2) elem->OpenPlanks(plankMode == 2, plankOption);
  elems.push_back(std::move(elem));
  return true;
}

void CFrameElemParentList::Clear() {
  elems.clear();
  // Has to go together with the elements, or their layers would count as opened and could not be
  // added again.
  opened.clear();
  ownerSet.clear();
}
