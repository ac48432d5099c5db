// The weight of a selection and the dialog's layer rows (SelectionWeight.hpp).
#include "Elements/SelectionWeight.hpp"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemModelGeo.hpp"
#include "Elements/ElemOpenings.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlUi/UiHelpers.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/Relations.hpp"

namespace {

// The main strings of the selection's report.
constexpr Int32 kStrOpening = 198;
constexpr Int32 kStrNoBox = 199;
constexpr Int32 kStrUnknownUnit = 200;
constexpr Int32 kStrObject = 201;
constexpr Int32 kStrSkippedOpening = 202;
constexpr Int32 kStrSkipped = 203;
constexpr Int32 kStrPlank = 208;

// A weight difference below this is no change of a row's settings.
constexpr double kMaskEpsilon = 0.5;

std::string PointText(const Vec3D& p) {
  return FormatLengthText(p.x) + ", " + FormatLengthText(p.y) + ", " + FormatLengthText(p.z);
}

std::string GuidText(const API_Guid& guid) { return GS::Guid(guid).ToString(); }

std::string InfoOf(const HostElementHeader& header) {
  std::string info;
  kl::GetElemInfoString(header, info);
  return info;
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// The layer's index counted from the master layer.
int IndexFromMaster(CFrameElem& layer) {
  if (layer.owner == nullptr) return 0;
  int master = 0;
  layer.owner->GetMasterElem(&master);
  int at = 0;
  layer.owner->FindLayerByGuid(layer.GetGuid(), &at);
  return at - master;
}

const CFrameLayerWeightItem* RowOf(CFrameElem& layer, const std::vector<CFrameLayerWeightItem>& rows) {
  CFrameLayerWeightItem item;
  FillLayerWeightItem(layer, item);
  for (const CFrameLayerWeightItem& row : rows)
    if (row.key == item.key) return &row;
  return nullptr;
}

// The first relation of the type in the element's relations; false without one.
bool FirstRelation(CFrameElemBase& element, Int32 type, API_Guid& target, bool countingOwnerOnly = false) {
  for (const auto& [key, r] : element.GetRelations().Relations()) {
    if (r.type != type) continue;
    // An owner relation flagged 1 or 2 was attached from outside and does not count.
    if (countingOwnerOnly && (r.flag2 & 0x3) != 0) continue;
    target = r.guid;
    return true;
  }
  return false;
}

bool IsOpening(Int32 type) { return type == HostElemType::Window || type == HostElemType::Door; }

// Reads an element of the selection: false for one gone from the project; any other
// failure throws, so a weight is never reported without what a failed read missed.
bool ReadElem(const API_Guid& guid, HostElementRecord& record) {
  const GSErrCode err = kl::GetElemByGuid(0, guid, record);
  if (err == APIERR_BADID || err == APIERR_DELETED) return false;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "the element cannot be read for its weight");
  return true;
}

}  // namespace

// --- locale ----------------------------------------------------------------------------

CFrameCLocaleScope::CFrameCLocaleScope() : previous_(uselocale(CLocale())) {}
CFrameCLocaleScope::~CFrameCLocaleScope() { uselocale(previous_); }

// --- rows --------------------------------------------------------------------------------

void CFrameLayerWeightItem::ClearMask() { std::memset(static_cast<void*>(&mask), 0, sizeof mask); }

bool CFrameLayerWeightItem::Changed() const {
  const UInt8 bytes[] = {mask.calc, mask.useOverride, mask.door, mask.window, mask.forceFraming, mask.forceBoarding};
  for (UInt8 b : bytes)
    if (b != 0) return true;
  const double weights[] = {mask.framingKg, mask.boardingKg, mask.insulationKg, mask.doorM2Kg,
                            mask.doorFrameKg, mask.winM2Kg,    mask.winFrameKg};
  for (double w : weights)
    if (std::fabs(w) > kMaskEpsilon) return true;
  return false;
}

void FillLayerWeightItem(CFrameElem& layer, CFrameLayerWeightItem& item) {
  const std::string typeId = layer.GetElemTypeId();
  const std::string name(layer.Data().settings.layerType,
                         strnlen(layer.Data().settings.layerType, sizeof layer.Data().settings.layerType));
  double thickness = 0;
  layer.Params().GetNum("iThickness", thickness);
  const int index = IndexFromMaster(layer);
  char text[512];
  std::snprintf(text, sizeof text, "%s (%s, %d)", typeId.c_str(), name.c_str(), index);
  item.title = text;
  {
    CFrameCLocaleScope c;
    std::snprintf(text, sizeof text, "%s %s %f %d", typeId.c_str(), name.c_str(), thickness, index);
  }
  item.key = text;
  item.typeId = typeId;
  item.layerName = name;
  layer.GetWeightSettings(item.settings);
  item.ClearMask();
}

std::vector<CFrameLayerWeightItem> CollectLayerWeightItems(CFrameElemParentList& elements) {
  std::vector<CFrameLayerWeightItem> rows;
  for (auto& element : elements.elems)
    for (auto& layer : element->layers) {
      CFrameLayerWeightItem item;
      FillLayerWeightItem(*layer, item);
      bool known = false;
      for (const CFrameLayerWeightItem& row : rows) known = known || row.key == item.key;
      if (!known) rows.push_back(std::move(item));
    }
  return rows;
}

bool ApplyWeightRows(CFrameElemParent& element, const std::vector<CFrameLayerWeightItem>& rows, int& counter) {
  bool any = false;
  for (auto& layer : element.layers) {
    const CFrameLayerWeightItem* row = RowOf(*layer, rows);
    // A row the user left alone leaves its layers alone: a layer without settings of
    // its own would otherwise take the row's whole record.
    if (row == nullptr || !row->Changed()) continue;
    CFrameElemWeightSettings stored = CFrameElemWeightSettings::FromBytes(layer->Data().settings.weight);
    // A layer without settings of its own starts from those it weighs with now (its
    // type's), so a field the user did not change keeps its value.
    if (stored.valid == 0) layer->GetWeightSettings(stored);
    if (!stored.MergeMasked(row->settings, row->mask)) continue;
    stored.ToBytes(layer->Data().settings.weight);
    ++counter;
    any = true;
  }
  return any;
}

void LayerWeightsReport(const CFrameCmdContext& ctx, CFrameElemParentList& elements,
                        const std::vector<CFrameLayerWeightItem>& rows, std::string& out) {
  CFrameCLocaleScope c;
  struct Saved {
    CFrameElem* layer;
    UInt8 bytes[128];
  };
  std::vector<Saved> saved;
  for (auto& element : elements.elems)
    for (auto& layer : element->layers) {
      Saved s{layer.get(), {}};
      std::memcpy(s.bytes, layer->Data().settings.weight, sizeof s.bytes);
      saved.push_back(s);
    }
  struct Restore {
    std::vector<Saved>& saved;
    ~Restore() {
      for (Saved& s : saved) std::memcpy(s.layer->Data().settings.weight, s.bytes, sizeof s.bytes);
    }
  } restore{saved};
  for (Saved& s : saved) {
    const CFrameLayerWeightItem* row = RowOf(*s.layer, rows);
    if (row == nullptr) continue;
    CFrameElemWeightSettings put = row->settings;
    put.valid = 1;
    put.ToBytes(s.layer->Data().settings.weight);
  }
  CFrameElemWeight weight;
  for (auto& element : elements.elems) element->CalcWeight(ctx, weight);
  weight.FormatReport(ctx.Services(), out);
}

// --- the selection --------------------------------------------------------------------------

SFrameSelectionWeight::SFrameSelectionWeight() = default;
SFrameSelectionWeight::~SFrameSelectionWeight() = default;

CFrameElemParent* SFrameSelectionWeight::ElementOf(const CFrameCmdContext& ctx, const API_Guid& layer) {
  const auto found = byLayer_.find(GS::Guid(layer));
  if (found != byLayer_.end()) return found->second;
  auto element = std::make_unique<CFrameElemParent>();
  ++elementOpens;
  // What opening throws goes to the caller: a weight without an element that did not
  // open would be a wrong weight.
  if (!element->Open(ctx, layer, true) || element->FindLayerByGuid(layer) == nullptr) element.reset();
  CFrameElemParent* opened = element.get();
  if (opened != nullptr) {
    for (auto& l : opened->layers) byLayer_[GS::Guid(l->GetGuid())] = opened;
    elements_.push_back(std::move(element));
  }
  byLayer_[GS::Guid(layer)] = opened;
  return opened;
}

namespace {

// The settings a plank of an element is weighed with: the context's, or, without
// Override, its element's layer's own.
CFrameElemWeightSettings PlankSettings(const CFrameCmdContext& ctx, SFrameSelectionWeight& context,
                                       IFramePlankHandler& plank) {
  CFrameElemWeightSettings settings = context.settings;
  if (context.settings.useOverride != 0) return settings;
  API_Guid owner{};
  if (!FirstRelation(plank, kRelMemberOf, owner, true)) return settings;
  CFrameElemParent* element = context.ElementOf(ctx, owner);
  CFrameElem* layer = element != nullptr ? element->FindLayerByGuid(owner) : nullptr;
  if (layer != nullptr) layer->GetWeightSettings(settings);
  return settings;
}

// A board or insulation panel, weighed as its layer weighs it.
void AddBoardWeight(const CFrameCmdContext& ctx, SFrameSelectionWeight& context, IFramePlankHandler& plank,
                    CFrameElemWeight& result) {
  const CFrameElemWeightSettings settings = PlankSettings(ctx, context, plank);
  // No layer density: a board without a density of its own weighs at the settings'.
  SFrameBoardInfo board;
  if (!BoardQuery().GetBoard(plank.Guid(), 0, board))
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, plank.Guid(), "the board cannot be read for its weight");
  if (!board.includeWeight) return;
  double volume = 0;
  const double w = WeighBoard(ctx.Services(), board, settings, result, volume);
  result.AddPoint(board.centre, w);
}

// A plank, log or board of the selection; false when the element is of none of these kinds.
bool AddPlankWeight(const CFrameCmdContext& ctx, SFrameSelectionWeight& context, const HostElementRecord& record,
                    CFrameElemWeight& result) {
  std::unique_ptr<IFramePlankHandler> plank = CreatePlankHandler(record, true);
  if (plank == nullptr) return false;
  // A projection copy stands for its master, which is weighed once.
  API_Guid master{};
  if (FirstRelation(*plank, kRelMaster, master)) {
    if (!result.Count(master)) return true;
    HostElementRecord masterRecord{};
    if (!ReadElem(master, masterRecord)) return true;
    plank = CreatePlankHandler(masterRecord, true);
    if (plank == nullptr) return true;
  }
  double include = 1;
  if (plank->GetProp(kPropInWeight, include) && include == 0) return true;
  if (ctx.Services().Kinds().IsLibPartOf(plank->Elem().object.libInd, FramePart::Board)) {
    AddBoardWeight(ctx, context, *plank, result);
    return true;
  }
  const CFrameElemWeightSettings settings = PlankSettings(ctx, context, *plank);
  CFrameWeightInfo info;
  plank->GetWeightInfo(info);
  const CFramePlankBody body(plank.get());
  FrameVec at{};
  const double volume = body.CalcCentreOfGravity(at, info);
  const double density = settings.forceFraming != 0 || !info.known ? settings.framingKg : info.density * 1000;
  const double w = density * volume;
  result.details += ctx.Format(kStrPlank, plank->GetId().c_str(), PointText(at).c_str(), w, volume * 1000);
  result.AddPoint(at, w);
  return true;
}

// A window, door, object or lamp whose part carries its own weight; false without one.
bool AddOwnWeight(const CFrameCmdContext& ctx, const HostElementRecord& record, CFrameElemWeight& result) {
  const Int32 type = record.header.typeID;
  if (!IsOpening(type) && type != HostElemType::Object && type != HostElemType::Lamp) return false;
  kl::CParamHandler params;
  double kg = 0;
  if (!params.OpenElem(record, false, false))
    kl::ThrowAcadExceptionGuid(params.GetErrCode(), record.header.guid, "the parameters cannot be read for the weight");
  if (!params.GetNum("FM_ObjectWeight", kg) || kg == 0) return false;
  char unit[256] = "";
  params.GetStr("FM_ObjectWeightUnit", unit, sizeof unit);
  const std::string info = InfoOf(record.header);
  if (strcasecmp(unit, "lb") == 0)
    kg *= kKgPerPound;
  else if (strcasecmp(unit, "kg") != 0)
    result.warnings += ctx.Format(kStrUnknownUnit, unit, info.c_str(), GuidText(record.header.guid).c_str());
  API_Box3D box{};
  HostElementHeader header = record.header;
  const GSErrCode boxed = HostDatabase_GetElementBox(&header, &box);
  // The host answers APIERR_GENERAL for an element without a 3D body; anything else
  // is a failure.
  if (boxed != NoError && boxed != APIERR_GENERAL)
    kl::ThrowAcadExceptionGuid(boxed, record.header.guid, "the 3D box cannot be read for the weight");
  if (boxed != NoError) {
    result.warnings += ctx.Format(kStrNoBox, info.c_str(), GuidText(record.header.guid).c_str());
    return true;
  }
  const Vec3D at{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2, (box.zMin + box.zMax) / 2};
  char typeName[64] = "";
  kl::ElemTypeName(&type, typeName, sizeof typeName);
  result.details += ctx.Format(kStrObject, typeName, info.c_str(), PointText(at).c_str(), kg);
  result.AddPoint(at, kg);
  return true;
}

}  // namespace

void FormatWeightReport(const CFrameServices& services, const CFrameElemWeight& result, std::string& out) {
  CFrameCLocaleScope c;
  result.FormatReport(services, out);
}

void AddOpeningWeight(const CFrameCmdContext& ctx, SFrameSelectionWeight& context, const HostElementRecord& opening,
                      const std::string& id, const std::string& partId, CFrameElemWeight& result) {
  HostElementRecord wall{};
  kl::GetElemByGuidX(0, opening.opening.owner, wall);
  SFrameSourcePlane source;
  CalcSourceElemPlane(kSourcePlaneReference, 0, wall, source);
  CPlanePoly plane;
  plane.SetFrame(source.plane, source.xAxis, source.yAxis, source.origin);
  result.details += ctx.Format(kStrOpening, id.c_str(), partId.c_str());
  CklgeoPoly outline;
  std::vector<SOpeningEdgeItem> edges;
  if (!GetOpeningEdgesX(wall, opening, plane, outline, edges) || edges.empty()) return;
  const Int32 kind = opening.header.typeID == HostElemType::Door ? kHostTypeDoor : kHostTypeWindow;
  AddObjectWeights(ctx.Services(), context.settings, result, kind, plane, outline, &opening, &edges);
}

void CalcSelectionWeight(const CFrameCmdContext& ctx, SFrameSelectionWeight& context, CFrameElemWeight& result) {
  CFrameCLocaleScope c;
  kl::CAcadWaitCursor wait;  // opening elements and their scripts takes a while
  // First pass: the element layers, each element's layers weighed with its own or
  // the given settings.
  for (const API_Guid& guid : context.selection) {
    HostElementRecord record{};
    if (!ReadElem(guid, record) || record.header.typeID != HostElemType::Object ||
        !ctx.Services().Kinds().IsLibPartOf(record.object.libInd, FramePart::Element) || !result.Count(guid))
      continue;
    CFrameElemParent* element = context.ElementOf(ctx, guid);
    CFrameElem* layer = element != nullptr ? element->FindLayerByGuid(guid) : nullptr;
    if (layer == nullptr) continue;
    CFrameElemWeightSettings use = context.settings;
    if (context.settings.useOverride == 0) layer->GetWeightSettings(use);
    if (use.calc == 0) continue;
    layer->CalcWeight(ctx, use, result);
  }
  // Second pass: what the layers did not count.
  for (const API_Guid& guid : context.selection) {
    if (result.counted.count(guid) != 0) continue;
    HostElementRecord record{};
    if (!ReadElem(guid, record) || !result.Count(guid)) continue;
    const Int32 type = record.header.typeID;
    if (type == HostElemType::Object && AddPlankWeight(ctx, context, record, result)) continue;
    if (AddOwnWeight(ctx, record, result)) continue;
    const std::string info = InfoOf(record.header);
    if (IsOpening(type)) {
      std::string part;
      kl::GetElemLibPartName(record, part);
      try {
        AddOpeningWeight(ctx, context, record, info, part, result);
      } catch (const std::exception& e) {
        result.warnings +=
            ctx.Format(kStrSkippedOpening, info.c_str(), part.c_str(), kl::ExceptionTypeName(e).c_str(), e.what());
      }
      continue;
    }
    char typeName[64] = "";
    kl::ElemTypeName(&type, typeName, sizeof typeName);
    result.warnings += ctx.Format(kStrSkipped, typeName, info.c_str(), GuidText(guid).c_str());
  }
}
