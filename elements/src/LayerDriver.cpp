// The generation driver of an element (Elements/LayerDriver.hpp): the order of the
// layers, one layer's regeneration or refresh, and the save of its planks.
#include "Elements/LayerDriver.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Boards/BoardPanel.hpp"
#include "Boards/BoardUpdate.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "Core/SettingsBlock.hpp"
#include "ElemTypes/ElemSettings.hpp"
#include "Elements/ElemAttach.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemScriptPlanks.hpp"
#include "Elements/FramingRules.hpp"
#include "Elements/LayerBoarding.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/ProjRun.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Groups.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Propagation.hpp"
#include "Plank/Relations.hpp"

namespace {

// A segment counts as inside an update area when it runs inside one polygon for
// more than this.
constexpr double kAreaMinRun = 0.001;
// Passes over the layers: a layer waits for the layer its studs come from in all
// but the last, which takes every layer still waiting (missing or circular
// references), so the driver ends after this many passes whatever the references.
constexpr int kLayerPasses = 10;
// The global cut-plane height a plank stores when it has none; heights below this
// bound are that mark.
constexpr double kCutPlaneUnsetBelow = -998.0;
// The host layer name of the planks holds at most this many bytes.
constexpr std::size_t kLayerNameMax = 128;
// The main settings block's bytes of the drawing updates' options.
constexpr std::size_t kFrs1UpdateDimensionLines = 269;
constexpr std::size_t kFrs1CleanupElevations = 270;
// The relation of a layer to its elevation drawing.
// A layer's plank relation flagged so (flag2) is not the layer's own plank.
constexpr UInt8 kLayerRelSkipFlag = 2;

// The framing rules' steps carried out by the generation steps.
class CGenerationRuleHooks : public IFramingRuleHooks {
 public:
  CGenerationRuleHooks(const CFrameCmdContext& ctx, CFrameLayerPlanks& maker) : ctx_(ctx), maker_(maker) {}
  void ApplyOptions(CFrameElem& layer, int phase) override { GenerationSteps().ApplyOptions(layer, phase); }
  void ApplyCorners(CFrameElem& master, CFrameElem& layer, const std::vector<CklgeoPoly>& forced) override {
    GenerationSteps().ApplyCorners(master, layer, forced);
  }
  // The script's planks go through the run's maker, so they meet its update area.
  void CreatePlanksFromTable(CFrameElemLua& host, CFrameElem&) override {
    GenerationSteps().CreatePlanksFromTable(host, maker_, ScriptRuleZOffset(host.ScriptNode()));
  }
  void AddInsulationPanel(CFrameElem& layer, const SInsulationPanel& panel) override {
    GenerationSteps().AddInsulationPanel(ctx_, layer, panel.outline, panel.zoff, panel.thickness, panel.settings);
  }

 private:
  const CFrameCmdContext& ctx_;
  CFrameLayerPlanks& maker_;
};

void RunFramingRules(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameLayerPlanks& maker, const XMLItem& node) {
  CGenerationRuleHooks hooks(ctx, maker);
  SFramingRunContext context;
  context.layer = &layer;
  context.element = layer.owner;
  context.maker = &maker;
  context.hooks = &hooks;
  context.scriptLibraries = ScriptLibrariesForLayer(layer.GetLayerDef());
  context.minPlankLength = ElemPlankMiscSettings(ctx).minLength;
  RunCreateRules(context, node);
}

LayerRulesEntry& RulesEntry() { return Program().Get<LayerRulesEntry>(); }

void RunRules(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameLayerPlanks& maker, const XMLItem& node) {
  if (RulesEntry())
    RulesEntry()(layer, maker, node);
  else
    RunFramingRules(ctx, layer, maker, node);
}

bool Passes(const kl::GuidSet* filter, const CFrameElem& layer) {
  return filter == nullptr || filter->count(layer.GetGuid()) != 0;
}

std::string Bracketed(const char* text) { return std::string("[") + (text != nullptr ? text : "") + "]"; }

// The layer kind's node: the referenced layer node when present, else the layer node.
XMLItem RulesNode(const CFrameElemTypeLayer& def) { return def.DefiningNode(); }

bool IsBoardingLayer(CFrameElem& layer) { return layer.GetLayerKind() != 0; }

// The layer's framing planks are handed the layer's floor-plan cut plane; a value
// already there is left alone, so a refresh of unchanged planks writes nothing.
void ApplyCutPlane(CFrameElem& layer, CFrameElemBase& handler) {
  const CFrameElemCutPlane& stored = layer.Data().settings.cutPlane2D;
  CFrameElemBase::CutPlane wanted;
  wanted.use = stored.use != 0;
  wanted.force = stored.forceHeight != 0;
  wanted.height = stored.height;
  kl::CParamHandler& params = handler.GetParams();
  double use = 0, global = 0;
  const bool hasUse = params.GetNum("iUseCutPlane2D", use);
  const bool hasGlobal = params.GetNum("iCutPlaneGlobZ", global);
  bool differs = hasUse && (use != 0) != wanted.use;
  if (hasGlobal)
    differs = differs || (wanted.use && wanted.force ? global != wanted.height : global >= kCutPlaneUnsetBelow);
  if (!differs) return;
  handler.SetCutPlane(wanted, false);
}

// The host layer of the layer's planks: the one its settings name, or the layer
// object's own when they name none. Throws APIERR_BADID when the named one is missing.
Int32 PlankHostLayer(CFrameElem& layer) {
  const char* name = layer.Data().settings.hostLayerName;
  if (name[0] == '\0') return layer.Elem().header.layer;
  HostAttributeRecord record{};
  if (!kl::GetLayerByName(name, record))
    kl::ThrowAcadException(APIERR_BADID,
                           "Plank layer %.*s is missing, please check the layer from element tools/More settings and "
                           "close the dialog with OK",
                           int(kLayerNameMax), name);
  const Int32 index = record.header.index;
  kl::ResetAttribute(record);
  return index;
}

// Lists a plank of another layer under the master: relation 4000 with flags 2, the
// plank's relation 1003 back with the same flags, its own layer kept as owner.
void AttachToMaster(const CFrameCmdContext& ctx, CFrameElem& master, CFrameElem& owner, IFramePlankHandler& handler) {
  if (IsNullGuid(handler.Guid())) return;
  CFrameElemPlanks::CPlank* record = nullptr;
  master.AttachPlank(ctx, handler, nullptr, kRelFlagOtherLayer, nullptr, nullptr, kAttachNoCopies, &record);
  handler.flags |= kPlankFlagFromOtherLayer;
  if (record != nullptr) record->owner = &owner;
}

// Drops from every layer of the element the relations to planks deleted by now.
void ForgetDeletedPlanks(const CFrameCmdContext& ctx, CFrameElemParent& element) {
  for (auto& layer : element.layers) {
    std::vector<API_Guid> gone;
    for (const auto& [key, relation] : layer->Relations().Relations()) {
      if (relation.type != kRelLayerPlank) continue;
      CFrameElemBase* handler = ctx.Container().Find(relation.guid);
      if (handler != nullptr && handler->DeleteState() != kDeleteNone) gone.push_back(relation.guid);
    }
    for (const API_Guid& guid : gone) layer->Relations().RemoveGuid(guid);
  }
}

// The layer whose type (its definition's "type") is the text; null when none.
CFrameElem* FindLayerOfType(CFrameElemParent& element, const char* type) {
  if (type == nullptr || type[0] == '\0') return nullptr;
  for (auto& layer : element.layers) {
    const char* own = layer->layerDef.node.IsEmpty() ? nullptr : layer->layerDef.GetAttr("type", false);
    if (own != nullptr && std::strcmp(own, type) == 0) return layer.get();
  }
  return nullptr;
}

const std::vector<CklgeoPoly>* AreaOf(const LayerUpdateAreas* areas, int index) {
  if (areas == nullptr) return nullptr;
  auto it = areas->find(index);
  return it != areas->end() ? &it->second : nullptr;
}

}  // namespace

void SetLayerRulesEntry(LayerRulesEntry entry) { RulesEntry() = std::move(entry); }

bool IsInUpdateArea(const std::vector<CklgeoPoly>* area, double x1, double y1, double x2, double y2) {
  if (area == nullptr) return true;
  for (const CklgeoPoly& poly : *area) {
    if (!poly.IsFinished()) continue;
    std::vector<Seg2D> pieces;
    poly.ClipLine(x1, y1, x2, y2, pieces, false, true, true, 0);
    double run = 0;
    for (const Seg2D& s : pieces) run += std::hypot(s.x2 - s.x1, s.y2 - s.y1);
    if (run > kAreaMinRun) return true;
  }
  return false;
}

void GenerateLayerPlanks(const CFrameCmdContext& ctx, CFrameElem& layer, const std::vector<CklgeoPoly>* area) {
  CFrameLayerPlanks maker(layer);
  // The group the layer's planks were in, before clearing takes them away.
  maker.AdoptGroupGuid();
  const API_Guid group = maker.groupGuid;
  const std::vector<API_Guid> cleared = ClearForUpdate(layer, area);
  if (!cleared.empty() && layer.owner != nullptr)
    for (auto& other : layer.owner->layers)
      for (const API_Guid& guid : cleared) other->Relations().RemoveGuid(guid);

  maker.zones = area;
  maker.groupGuid = group;
  RunRules(ctx, layer, maker, RulesNode(layer.GetLayerDef()));
  maker.zones = nullptr;
  GenerationSteps().ApplyOptions(layer, 1);

  maker.Refresh();
  kl::GuidSet changed;
  for (CFrameElemPlanks::CPlank& plank : maker.List().Planks()) {
    if (plank.handler == nullptr) continue;
    if (IsNullGuid(plank.handler->Guid()) && IsNullGuid(plank.handler->Elem().header.groupGuid))
      plank.handler->Elem().header.groupGuid = group;
    if (IsNullGuid(plank.handler->Guid())) continue;
    if (!plank.hasOutline) plank.UpdateFromBody(layer.GetElemCoordGeo());
    if (IsInUpdateArea(area, plank.x1, plank.y1, plank.x2, plank.y2)) changed.insert(plank.handler->Guid());
  }
  if (!changed.empty()) UpdateDependentOps(changed, nullptr);
  GenerationSteps().RenumberPlanks(layer);
}

bool SaveChangedPlanks(const CFrameCmdContext& ctx, CFrameElem& layer) {
  CFrameElemPlanks* planks = layer.Planks();
  if (planks == nullptr) return false;
  CFrameLayerPlanks maker(layer);
  maker.AdoptGroupGuid();
  API_Guid group = maker.groupGuid;
  if (IsNullGuid(group))
    for (const CFrameElemPlanks::CPlank& plank : planks->Planks())
      if (plank.handler != nullptr && !plank.IsExternal() && !IsNullGuid(plank.handler->Elem().header.groupGuid)) {
        group = plank.handler->Elem().header.groupGuid;
        break;
      }

  CFrameOpEnv& env = ctx.Scope();
  bool saved = false, outlineDeleted = false;
  std::vector<API_Guid> members;
  for (CFrameElemPlanks::CPlank& plank : planks->Planks()) {
    IFramePlankHandler* handler = plank.handler;
    if (handler == nullptr || handler->DeleteState() != kDeleteNone) continue;
    if ((handler->flags & kPlankFlagCheckOutline) != 0 && !plank.IsExternal()) {
      const CklgeoPoly& outline = layer.GetElemCoordGeo().GetFirstPolyX();
      if (!plank.hasOutline) plank.UpdateFromBody(layer.GetElemCoordGeo());
      if (!plank.hasOutline || !CklgeoPoly::Overlaps(plank.outline, outline)) {
        handler->MarkDeleted(false);
        handler->saveResult = kSaveDeleted;
        if (!IsNullGuid(handler->Guid())) env.DeleteElem(handler->Guid());
        layer.Relations().RemoveGuid(handler->Guid());
        outlineDeleted = true;
        continue;
      }
    }
    const bool fromOtherLayer = (plank.relation.flag2 & kRelFlagOtherLayer) != 0;
    if (!fromOtherLayer && !IsNullGuid(group) && handler->Elem().header.groupGuid != group)
      handler->Elem().header.groupGuid = group;
    if (plank.owner == &layer || plank.owner == nullptr)
      handler->GetRelations().Add(kRelMemberOf, layer.GetGuid(), 0, plank.relation.flag2);
    const int result = handler->SaveElem(true, false);
    handler->saveResult = std::max(handler->saveResult, result);
    if (result != kSaveNothing) saved = true;
    if (result == kSaveDeleted) {
      if (!IsNullGuid(handler->Guid())) env.DeleteElem(handler->Guid());
      continue;
    }
    const CFrameRelation& relation = layer.Relations().Add(kRelLayerPlank, handler->Guid(), plank.relation.flag1,
                                                           plank.relation.flag2, plank.relation.flag3);
    plank.relation = relation;
    if (!fromOtherLayer) members.push_back(handler->Guid());
  }
  // The planks of the layer's group; a new group when the layer had none.
  for (const API_Guid& member : members) {
    if (!IsNullGuid(group))
      kl::AddToHostGroup(env.Groups(), group, member);
    else
      kl::AddToNewGroup(env.Groups(), layer.GetGuid(), member);
  }
  if (outlineDeleted) {
    maker.Refresh();
    for (CFrameElemPlanks::CPlank& plank : planks->Planks()) plank.UpdateFromBody(layer.GetElemCoordGeo());
  }
  return saved;
}

bool SaveAllPlanks(CFrameElem& layer) {
  CFrameElemPlanks* planks = layer.Planks();
  if (planks == nullptr) return false;
  bool any = false;
  for (CFrameElemPlanks::CPlank& plank : planks->Planks()) {
    if (plank.handler == nullptr) continue;
    const int result = plank.handler->SaveElem(true, true);
    plank.handler->saveResult = std::max(plank.handler->saveResult, result);
    any = any || result != kSaveNothing;
  }
  return any;
}

// The layer's insulation slabs, laid by its rules before its planks were saved, take
// the saved planks out of their volume (iCutTbl), as the follow-up of a later edit
// of the planks does: insulation between studs is the bays', not the wall's.
static void CutPlanksFromInsulation(const CFrameCmdContext& ctx, CFrameElem& layer) {
  std::vector<API_Guid> planks;
  for (const auto& [key, relation] : layer.Relations().Relations())
    if (relation.type == kRelLayerPlank && (relation.flag2 & kLayerRelSkipFlag) == 0) planks.push_back(relation.guid);
  // The slabs were cut to the cavities of the planks the rules had laid; the members
  // made after them (the lintels' studs and headers) are cut out now.
  std::vector<IFramePlankHandler*> members;
  for (const API_Guid& guid : planks) {
    CFrameElemBase* handler = ctx.Container().GetElemByGuid(guid, kElemKindsOwn);
    if (IFramePlankHandler* plank = handler != nullptr ? handler->ToPlank() : nullptr) members.push_back(plank);
  }
  layer.Boarding().TrimInsulation(ctx, layer, members);
  SFrameCutFootprints footprints;  // the planks stand as they are through the slabs' tables
  for (CFrameBoardPanel* board : layer.Boarding().boards) {
    if (board == nullptr || board->DeleteState() != kDeleteNone || IsNullGuid(board->Guid())) continue;
    if (board->GetBoardKind() != kBoardKindInsulation || !UpdateCutTable(ctx, *board, planks, &footprints)) continue;
    const int result = board->SaveElem(true, false);
    board->saveResult = std::max(board->saveResult, result);
  }
}

void CFrameElem::CreateBoardingLayer(const CFrameCmdContext& ctx) {
  CFrameElem* studLayer = nullptr;
  if (owner != nullptr)
    studLayer = FindLayerOfType(*owner, layerDef.node.IsEmpty() ? nullptr : layerDef.GetAttr("studs", false));
  GenerationSteps().RebuildBoards(ctx, *this, studLayer);
}

bool UpdateLayerPlanks(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameProjSettings& settings, bool regenerate,
                       const std::vector<CklgeoPoly>* area) {
  (void)settings;
  if (IsBoardingLayer(layer)) {
    if (regenerate) {
      if (layer.Planks() == nullptr) layer.OpenPlanks(true, false);
      ClearForUpdate(layer, nullptr);
      layer.CreateBoardingLayer(ctx);
      GenerationSteps().SaveBoards(ctx, layer);
    }
    return true;
  }
  const Int32 hostLayer = PlankHostLayer(layer);
  if (layer.Planks() == nullptr) layer.OpenPlanks(true, false);
  bool made = false;
  if (regenerate) {
    GenerateLayerPlanks(ctx, layer, area);
    // New planks lie on the layer's story and the plank layer.
    for (CFrameElemPlanks::CPlank& plank : layer.Planks()->Planks())
      if (plank.handler != nullptr && IsNullGuid(plank.handler->Guid())) {
        plank.handler->Elem().header.layer = hostLayer;
        plank.handler->Elem().header.floorInd = layer.Elem().header.floorInd;
      }
    SaveChangedPlanks(ctx, layer);
    CutPlanksFromInsulation(ctx, layer);
    made = true;
  }
  for (CFrameElemPlanks::CPlank& plank : layer.Planks()->Planks())
    if (plank.handler != nullptr && !plank.IsExternal() && plank.handler->DeleteState() == kDeleteNone)
      ApplyCutPlane(layer, *plank.handler);
  const XMLItem& node = layer.layerDef.node.IsEmpty() ? layer.typeNode : layer.layerDef.node;
  if (!node.IsEmpty()) {
    XMLItem markings = node.GetChildByName("markings");
    // A composite's entry says no more than its own attributes: the markings are
    // those of the layer type it refers to, as its rules are.
    if (markings.IsEmpty() && !layer.layerDef.refNode.IsEmpty())
      markings = layer.layerDef.refNode.GetChildByName("markings");
    if (!markings.IsEmpty()) GenerationSteps().MakeElemMarkings(layer, markings);
  }
  if (!regenerate) GenerationSteps().ApplyOptions(layer, 2);
  return made;
}

void CFrameElemParent::CollectReusablePlanks(const CFrameCmdContext& ctx, CFrameElem& master, CFramePlankMap& map) {
  OpenPlanks(true, false);
  kl::GuidSet layerGuids;
  for (auto& layer : layers) layerGuids.insert(layer->GetGuid());
  for (auto& layer : layers)
    for (const API_Guid& board : layer->Boards())
      if (CFrameElemBase* handler = ctx.GetElem(board, kElemKindBoard))
        map.AddRelatedPlanks(ctx, board, handler->GetRelations(), layerGuids);
  for (const CFrameElemPlanks::CPlank& plank : master.Planks()->Planks())
    if (plank.handler != nullptr && !IsNullGuid(plank.handler->Guid()))
      map.AddRelatedPlanks(ctx, plank.handler->Guid(), plank.handler->GetRelations(), layerGuids);
}

bool UpdateLayersAndPlanks(const CFrameCmdContext& ctx, CFrameElemParent& element, CFrameDrawingList* drawings,
                           CFrameProjSettings& settings, bool regenerate, const kl::GuidSet* filter,
                           const LayerUpdateAreas* areas) {
  int masterIndex = 0;
  CFrameElem* master = element.GetMasterElem(&masterIndex);
  if (master == nullptr) return false;
  if (element.RefuseDamaged(ctx, "regeneration")) return false;
  if (element.typeDef.node.IsEmpty()) {
    ctx.LogF(&master->GetGuid(),
             "Element ID=%s: No definition for element type %s - please check settings/data-folder. Operation "
             "skipped.\n",
             element.GetId().c_str(), element.typeId.c_str());
    return false;
  }

  // The projection objects of the planks made before, reusable by the drawings.
  CFramePlankMap map;
  element.CollectReusablePlanks(ctx, *master, map);

  if (regenerate)
    for (auto& layer : element.layers)
      if (!layer->Boards().empty() && Passes(filter, *layer)) GenerationSteps().DeleteBoards(ctx, *layer, 3);

  if (Passes(filter, *master)) UpdateLayerPlanks(ctx, *master, settings, regenerate, AreaOf(areas, masterIndex));

  std::string done = Bracketed(master->layerDef.node.IsEmpty() ? "" : master->layerDef.GetAttr("type", true));
  kl::GuidSet masterPlanks;
  for (const CFrameElemPlanks::CPlank& plank : master->Planks()->Planks())
    if (plank.handler != nullptr && !IsNullGuid(plank.handler->Guid())) masterPlanks.insert(plank.handler->Guid());

  std::vector<int> order;
  for (int i = masterIndex - 1; i >= 0; --i) order.push_back(i);
  for (int i = masterIndex + 1; i < int(element.layers.size()); ++i) order.push_back(i);
  std::vector<bool> generated(element.layers.size(), false);
  for (int pass = 0; pass < kLayerPasses; ++pass) {
    for (const int index : order) {
      CFrameElem& layer = *element.layers[std::size_t(index)];
      if (generated[std::size_t(index)]) continue;
      const bool defined = !layer.layerDef.node.IsEmpty();
      const char* studs = defined ? layer.layerDef.GetAttr("studs", false) : nullptr;
      if (pass < kLayerPasses - 1 && studs != nullptr && studs[0] != '\0' &&
          done.find(Bracketed(studs)) == std::string::npos)
        continue;
      const std::string own = Bracketed(defined ? layer.layerDef.GetAttr("type", true) : "");
      // A second layer of a type already done is left: its type's planks were made.
      if (pass > 0 && done.find(own) != std::string::npos) {
        generated[std::size_t(index)] = true;
        continue;
      }
      done += own;
      generated[std::size_t(index)] = true;
      if (!Passes(filter, layer)) continue;
      UpdateLayerPlanks(ctx, layer, settings, regenerate, AreaOf(areas, index));
      if (layer.Planks() == nullptr) continue;
      std::vector<IFramePlankHandler*> listed;
      for (const CFrameElemPlanks::CPlank& plank : layer.Planks()->Planks())
        if (plank.handler != nullptr && plank.handler->DeleteState() == kDeleteNone &&
            (plank.relation.flag2 & kRelFlagAttached) == 0 && !IsNullGuid(plank.handler->Guid()) &&
            masterPlanks.count(plank.handler->Guid()) == 0)
          listed.push_back(plank.handler);
      for (IFramePlankHandler* handler : listed) {
        AttachToMaster(ctx, *master, layer, *handler);
        masterPlanks.insert(handler->Guid());
      }
    }
  }
  ForgetDeletedPlanks(ctx, element);

  GenerationSteps().RenumberPlanks(*master);
  GenerationSteps().RenumBoards(element);
  for (auto& layer : element.layers)
    if (!layer->Boards().empty()) GenerationSteps().ApplyBoardPens(ctx, *layer);
  const XMLItem projections = element.typeDef.node.GetChildByName("projections");
  GenerationSteps().UpdateElevation(ctx, *master, drawings, settings, projections, map);
  map.DeleteUnused(ctx);
  for (auto& layer : element.layers) SaveAllPlanks(*layer);
  return true;
}

bool CFrameElemParent::CollectPlankExtents(const CFrameCmdContext& ctx, std::vector<API_Guid>& found, Int16* story) {
  found.clear();
  kl::GuidSet seen;
  for (auto& layer : layers) {
    for (const auto& [key, relation] : layer->Relations().Relations()) {
      if (relation.type != kRelLayerPlank && relation.type != kRelLayerBoard) continue;
      CFrameElemBase* item = ctx.GetElem(relation.guid, kElemKindPlank | kElemKindBoard | kElemKindLog);
      if (item == nullptr) continue;
      for (const auto& [k2, toCopy] : item->GetRelations().Relations()) {
        if (toCopy.type != kRelDrawingCopy) continue;
        CFrameElemBase* copy = ctx.GetElem(toCopy.guid, kElemKindPlank | kElemKindBoard | kElemKindLog | kElemKindHost);
        if (copy == nullptr) continue;
        bool onLayer = false, anyDrawing = false;
        for (const auto& [k3, back] : copy->GetRelations().Relations())
          if (back.type == kRelInDrawing) {
            anyDrawing = true;
            onLayer = onLayer || back.guid == layer->GetGuid();
          }
        if (!anyDrawing)
          for (const auto& [k3, back] : copy->GetRelations().Relations())
            if (back.type == kRelMemberOf && back.guid == layer->GetGuid()) onLayer = true;
        if (!onLayer || !seen.insert(toCopy.guid).second) continue;
        if (found.empty() && story != nullptr) *story = copy->Elem().header.floorInd;
        found.push_back(toCopy.guid);
      }
    }
  }
  return !found.empty();
}

bool UpdateElement(const CFrameCmdContext& ctx, CFrameElemParent& element, bool regenerate, const kl::GuidSet* filter,
                   CFrameDrawingList* drawings) {
  CFrameElem* master = element.GetMasterElem();
  if (master == nullptr) return false;
  CFrameProjSettings settings;
  settings.LoadPrefs();
  const CFrameSettingsBlock& record = ctx.Config().Record();
  settings.SetKeepsDimLines(record.Byte(kFrs1UpdateDimensionLines) != 0);
  settings.SetNoCleanup(record.Byte(kFrs1CleanupElevations) != 0);
  settings.notRegenerating = !regenerate;
  settings.makeAnew = regenerate;
  settings.layerName = master->Data().settings.hostLayerName;

  Int16 story = 0;
  std::vector<API_Guid> projections;
  if (!element.CollectPlankExtents(ctx, projections, &story)) return false;
  settings.story = story;
  settings.layer = settings.ResolveLayer(ctx);
  if (!regenerate)
    for (const auto& [key, relation] : master->Relations().Relations()) {
      if (relation.type != kRelLayerFrame) continue;
      HostElementRecord drawing{};
      if (kl::GetElemByGuid(0, relation.guid, drawing) == NoError) settings.layer = drawing.header.layer;
      break;
    }
  CFrameDrawingList own;
  if (drawings == nullptr) {
    own.CollectStory(ctx, story, ctx.Scope().GetAllObjects(), false, false);
    drawings = &own;
  }
  return UpdateLayersAndPlanks(ctx, element, drawings, settings, regenerate, filter, nullptr);
}

API_Guid OwnDrawingFrame(CFrameElem& master, HostElementRecord& frame) {
  // The one whose 4002 leads back to the master. A frame the model no longer holds is
  // no drawing; one that cannot be read fails the command.
  const auto gone = [](GSErrCode err) { return err == APIERR_BADID || err == APIERR_DELETED; };
  for (const auto& [key, relation] : master.Relations().Relations()) {
    if (relation.type != kRelLayerFrame) continue;
    HostElementRecord drawn{};
    const GSErrCode read = kl::GetElemByGuid(0, relation.guid, drawn);
    if (gone(read)) continue;
    if (read != NoError) kl::ThrowAcadExceptionGuid(read, relation.guid, "The element's drawing cannot be read");
    CFrameElemRelations back;
    back.OpenGuid(relation.guid, false);
    if (back.error != NoError)
      kl::ThrowAcadExceptionGuid(back.error, relation.guid, "The element's drawing cannot be read");
    for (const auto& [k2, other] : back.relations.Relations())
      if (other.type == kRelFrameLayer && other.guid == master.GetGuid()) {
        frame = drawn;
        return relation.guid;
      }
  }
  return API_Guid{};
}

bool RefreshElemDrawing(const CFrameCmdContext& ctx, CFrameElemParent& edited) {
  // The element as it was saved: an edit's planks list may still hold what it took
  // out of the relations.
  CFrameElem* editedMaster = edited.GetMasterElem();
  if (editedMaster == nullptr) return false;
  CFrameElemParent element;
  if (!element.Open(ctx, editedMaster->GetGuid(), true))
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, editedMaster->GetGuid(), "The element cannot be read for its drawing");
  CFrameElem* master = element.GetMasterElem();
  if (master == nullptr || element.typeDef.node.IsEmpty()) return false;
  HostElementRecord drawn{};
  if (IsNullGuid(OwnDrawingFrame(*master, drawn))) return false;
  const Int16 story = drawn.header.floorInd;

  CFrameProjSettings settings;
  settings.LoadPrefs();
  const CFrameSettingsBlock& record = ctx.Config().Record();
  settings.SetKeepsDimLines(record.Byte(kFrs1UpdateDimensionLines) != 0);
  settings.SetNoCleanup(record.Byte(kFrs1CleanupElevations) != 0);
  settings.notRegenerating = true;
  settings.layerName = master->Data().settings.hostLayerName;
  settings.story = story;
  settings.drawingContext = true;
  // The drawing's items stay on the frame's layer.
  settings.layer = drawn.header.layer;

  const std::vector<unsigned char> before = master->Relations().Serialize();
  // The drawing drops the free projections whose view it has no more.
  const std::size_t freeBefore = master->Data().projections.size();
  CFramePlankMap map;
  element.CollectReusablePlanks(ctx, *master, map);
  CFrameDrawingList drawings;
  drawings.CollectStory(ctx, story, ctx.Scope().GetAllObjects(), false, false);
  const XMLItem projections = element.typeDef.node.GetChildByName("projections");
  GenerationSteps().UpdateElevation(ctx, *master, &drawings, settings, projections, map);
  map.DeleteUnused(ctx);
  const bool changed =
      master->Relations().Serialize() != before || master->Data().projections.size() != freeBefore;
  if (changed) element.Save();
  return changed;
}
