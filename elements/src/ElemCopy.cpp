// Layers copied by the host made into new elements (ElemCopy.hpp) and a new
// element made from a source element and the copies of its layers
// (CFrameElemParent::CopyFrom).
#include "Elements/ElemCopy.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardPanel.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/UniString.hpp"
#include "Core/FrameSettings.hpp"
#include "Boards/BoardPanel.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/LayerTransfer.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"

namespace {

// The element IDs of a copy: string 167 " - Copy", 302 " - Mirrored".
constexpr Int32 kStrCopySuffix = 167;
constexpr Int32 kStrMirroredSuffix = 302;
// Moves below this (sum of the coordinates) leave a clone where its source is.
constexpr double kNoMove = 1e-5;
// The plank maker's forcing of a copy taken into its layer: every plank stays.
constexpr int kCopyForcing = 3;

// printf formatting into a string of the length it needs; the arguments are
// texts of the model (IDs, type ids), never formats.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out(n > 0 ? std::size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(&out[0], out.size() + 1, format, again);
  va_end(again);
  return out;
}

// The element's ID text as the host tells it; throws when the host cannot, so that
// no copy is named or numbered from an ID read as empty.
std::string IdTextX(CFrameElemBase& element) {
  if (IsNullGuid(element.Guid()) || element.GetParams().Memo().elemInfoString != nullptr) return element.GetId();
  GS::UniString id;
  if (const GSErrCode err = HostDatabase_GetElementIdText(&element.Guid(), &id); err != NoError)
    kl::ThrowAcadExceptionGuid(err, element.Guid(), "The element's ID cannot be read");
  return GS::FromUtf16(id.ToUtf16(), CC_Default);
}

bool IsCopiedLink(Int32 type) {
  return type == kRelLayerPlank || type == kRelLayerBoard || type == kRelLayerLayer || type == kRelLayerFrame;
}

// The relations of an element: its handler's in the environment when it has one
// there, else as stored; null when it does not read.
bool NamesBack(const CFrameCmdContext& ctx, const API_Guid& target, const API_Guid& layer) {
  const CFrameRelationSet* relations = nullptr;
  CFrameElemRelations stored;
  if (CFrameElemBase* open = ctx.Container().Find(target)) {
    relations = &open->GetRelations();
  } else {
    if (!stored.OpenGuid(target, false) && stored.error != NoError) return false;
    relations = &stored.relations;
  }
  for (const auto& entry : relations->Relations())
    if (entry.second.guid == layer) return true;
  return false;
}

bool IsLayerObject(const CFrameCmdContext& ctx, const CFrameChangeRecord& change) {
  return change.elemType == HostElemType::Object &&
         ctx.Services().Kinds().IsLibPartOf(change.libIndex, FramePart::Element);
}

// The layers of the element a layer belongs to: itself and its 4003 relations.
std::vector<API_Guid> ElementLayersOf(const API_Guid& layer) {
  std::vector<API_Guid> out{layer};
  CFrameElemRelations stored;
  stored.OpenGuid(layer, false);
  for (const auto& entry : stored.relations.Relations())
    if (entry.second.type == kRelLayerLayer) out.push_back(entry.second.guid);
  return out;
}

// The copies of a layer the batch made.
const kl::GuidSet* CopiesOf(const CFrameChangeSummary& summary, const API_Guid& source) {
  auto it = summary.sourceToNew.find(source);
  return it == summary.sourceToNew.end() ? nullptr : &it->second;
}

// The move that takes the source layer onto its copy; false when the copy is not
// the source moved (turned or mirrored).
bool MoveOf(const CFrameElemGeo& from, const CFrameElemGeo& to, Vec3D& move) {
  const Vec3D dx = to.xAxis - from.xAxis, dn = to.normal - from.normal;
  if (std::fabs(dx.x) + std::fabs(dx.y) + std::fabs(dx.z) > kNoMove ||
      std::fabs(dn.x) + std::fabs(dn.y) + std::fabs(dn.z) > kNoMove)
    return false;
  move = to.origin - from.origin;
  return true;
}

// The mirror plane of the running edit: the vertical plane of a host mirror (the
// batch's transformation, a copy made inside it mirrored); false for other edits.
bool EditMirrorPlane(const CFrameCmdContext& ctx, PlaneEq& plane) { return ctx.Scope().GetMirrorPlane(plane); }

// Places a clone on the target layer as its source lies on the source layer:
// mirrored about the copy's plane, moved with a layer that was only moved, else
// carried from the source layer's frame into the target's.
void PlaceClone(const CFrameCmdContext& ctx, CFrameElemBase& clone, CFrameElem& from, CFrameElem& to,
                const SPlankCopyHow& how) {
  auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&clone);
  auto* board = dynamic_cast<CFrameBoardPanel*>(&clone);
  if (how.mirror != nullptr) {
    if (timber != nullptr) {
      timber->Placement().TransformToPlane(*how.mirror);
      // A mirrored clone keeps the operations it was cloned with.
      if (CFrameOpEnv* env = ctx.Innermost()) env->UnnoteOpsEmptied(&clone);
    } else if (board != nullptr) {
      board->Mirror(ctx, how.mirror->plane);
    }
    return;
  }
  Vec3D move;
  if (MoveOf(from.ModelGeo(), to.ModelGeo(), move)) {
    if (std::fabs(move.x) + std::fabs(move.y) + std::fabs(move.z) >= kNoMove) clone.Move(move.x, move.y, move.z);
    return;
  }
  if (timber != nullptr) {
    const SPlankTransfer t = TransformPlankFrameTo(from, to, *timber);
    timber->SetBegEnd(t.begin, t.end, t.up, false);
  } else if (board != nullptr) {
    const SPlankTransfer t = TransformPlankFrameTo(from, to, *board);
    board->SetPlacement(t.begin, t.end, t.up);
  }
}

// A clone of the source plank or board: registered in the environment, its links
// to the source's layers and projections dropped. Null for a kind that makes no
// copies.
CFrameElemBase* CloneItem(CFrameElemBase& source, const CFrameElemParent& sourceElement) {
  // A piece leaves the source as it is (no hand-over mark); it keeps the ID.
  const std::string id = IdTextX(source);
  CFrameElemBase* made = source.DuplicateToEnv(kDuplicatePiece);
  if (made == nullptr) return nullptr;
  made->SetId(id.c_str());
  // The clone joins the copy layer's group, never its source's.
  made->Elem().header.groupGuid = API_Guid{};
  CFrameRelationSet& relations = made->GetRelations();
  std::vector<API_Guid> drop;
  for (const auto& entry : relations.Relations()) {
    const CFrameRelation& r = entry.second;
    const bool projection = r.type == kRelProjCopy || r.type == kRelProjLink || r.type == kRelDrawingCopy;
    bool sourceLayer = false;
    for (const auto& layer : sourceElement.layers) sourceLayer = sourceLayer || r.guid == layer->GetGuid();
    if (projection || sourceLayer) drop.push_back(r.guid);
  }
  for (const API_Guid& g : drop) relations.RemoveGuid(g);
  return made;
}

// The clone takes its source's classifications and property values (both saved).
void TakeClassesAndProps(const API_Guid& clone, const API_Guid& source) {
  if (IsNullGuid(clone) || IsNullGuid(source)) return;
  if (const GSErrCode err = kl::CopyElemClassAndProps(clone, source); err != NoError)
    kl::ThrowAcadExceptionGuid(err, clone, "Copying classifications and properties failed");
}

// A plank or board the user copied with the layers: its links to the source's
// layers and projections dropped.
void AdoptBatchCopy(const CFrameCmdContext& ctx, CFrameElemBase& copy, const CFrameElemParent& sourceElement) {
  CFrameRelationSet& relations = copy.GetRelations();
  std::vector<API_Guid> drop;
  for (const auto& entry : relations.Relations()) {
    const CFrameRelation& r = entry.second;
    const bool projection = r.type == kRelProjCopy || r.type == kRelProjLink || r.type == kRelDrawingCopy;
    bool sourceLayer = false;
    for (const auto& layer : sourceElement.layers) sourceLayer = sourceLayer || r.guid == layer->GetGuid();
    if ((projection && !NamesBack(ctx, r.guid, copy.Guid())) || sourceLayer) drop.push_back(r.guid);
  }
  for (const API_Guid& g : drop) relations.RemoveGuid(g);
}

// Unlinks the copies: each drops its source's links and is saved; all are selected.
void Unlink(const CFrameCmdContext& ctx, CFrameChangeHandler& changes, const std::vector<API_Guid>& copies) {
  std::vector<API_Neig> neigs;
  for (const API_Guid& guid : copies) {
    CFrameElem layer;
    layer.Open(ctx, guid);
    if (DropCopiedLinks(ctx, layer) > 0) layer.Save();
    changes.MarkElemStepDone(guid);
    API_Neig neig{};
    if (kl::ElemHeadToNeig(neig, layer.Elem().header)) neigs.push_back(neig);
  }
  if (neigs.empty()) return;
  if (const GSErrCode err = HostSelectionSelect(neigs.data(), Int32(neigs.size()), true); err != NoError)
    kl::ThrowAcadException(err, "The unlinked element copies cannot be selected");
}

}  // namespace

int DropCopiedLinks(const CFrameCmdContext& ctx, CFrameElem& layer) {
  std::vector<API_Guid> drop;
  for (const auto& entry : layer.Relations().Relations()) {
    const CFrameRelation& r = entry.second;
    if (IsCopiedLink(r.type) && !NamesBack(ctx, r.guid, layer.GetGuid())) drop.push_back(r.guid);
  }
  for (const API_Guid& g : drop) layer.Relations().RemoveGuid(g);
  return int(drop.size());
}

void CopyPlanksTo(const CFrameCmdContext& ctx, CFrameElem& from, CFrameElem& target, CopiedItemMap& map,
                  const SPlankCopyHow& how, const CFrameElemParent& sourceElement, kl::GuidSet* made) {
  // Planks: the user's copies where the batch has them, else clones, each made
  // once through the map.
  std::vector<std::pair<API_Guid, CFrameElemBase*>> cloned;  // source, clone (saved below)
  CFrameElemPlanks& planks = target.OpenPlanks(true, true);
  // Copies join the list through the layer's plank maker, kept where their sources
  // put them: no clearance, collision or length check moves or refuses a copy.
  CFrameLayerPlanks maker(target);
  if (CFrameElemPlanks* sourcePlanks = from.Planks())
    for (const CFrameElemPlanks::CPlank& record : sourcePlanks->Planks()) {
      if (record.handler == nullptr || (record.relation.flag2 & kRelFlagAttached) != 0) continue;
      const API_Guid source = record.handler->Guid();
      IFramePlankHandler* copy = nullptr;
      auto it = map.find(source);
      if (it != map.end()) {
        copy = ctx.GetPlank(it->second, true);
        if (copy != nullptr && planks.Lists(copy)) continue;
        if (copy != nullptr) AdoptBatchCopy(ctx, *copy, sourceElement);
      } else if (CFrameElemBase* clone = CloneItem(*record.handler, sourceElement)) {
        PlaceClone(ctx, *clone, from, target, how);
        copy = clone->ToPlank();
        if (copy != nullptr) cloned.emplace_back(source, clone);
      }
      if (copy == nullptr) continue;
      if (how.context != nullptr && how.marked != nullptr) MarkSingleRelation(*how.context, source, *how.marked);
      CFrameElemPlanks::CPlank* added = dynamic_cast<CFramePlankHandlerPlank*>(copy) != nullptr
                                            ? maker.AddExistingPlank(*copy, true, false, kCopyForcing)
                                            : planks.AddPlank(target, *copy);
      if (added != nullptr) {
        added->relation.flag1 = record.relation.flag1;
        added->relation.flag2 = record.relation.flag2;
        added->relation.flag3 = record.relation.flag3;
      }
    }
  SaveChangedPlanks(ctx, target);
  // The clones have their GUIDs now: the map knows them, they take their sources'
  // classifications and properties.
  for (const auto& [source, clone] : cloned) {
    map[source] = clone->Guid();
    TakeClassesAndProps(clone->Guid(), source);
  }
  for (CFrameElemPlanks::CPlank& record : planks.Planks())
    if (made != nullptr && record.handler != nullptr) made->insert(record.handler->Guid());
  // Boards: likewise, each saved and listed by a 4004 relation.
  for (const API_Guid& board : from.Boards()) {
    CFrameElemBase* handler = nullptr;
    auto it = map.find(board);
    if (it != map.end()) {
      handler = ctx.GetElem(it->second, kElemKindBoard);
      if (handler != nullptr) AdoptBatchCopy(ctx, *handler, sourceElement);
    } else if (CFrameElemBase* original = ctx.GetElem(board, kElemKindBoard)) {
      handler = CloneItem(*original, sourceElement);
      if (handler != nullptr) PlaceClone(ctx, *handler, from, target, how);
    }
    if (handler == nullptr) continue;
    if (how.context != nullptr && how.marked != nullptr) MarkSingleRelation(*how.context, board, *how.marked);
    handler->GetRelations().Add(kRelMemberOf, target.GetGuid());
    handler->SaveElem(true, false);
    if (it == map.end()) {
      map[board] = handler->Guid();
      TakeClassesAndProps(handler->Guid(), board);
    }
    target.Relations().Add(kRelLayerBoard, handler->Guid());
    if (made != nullptr) made->insert(handler->Guid());
  }
}

namespace {

// What the copy of the source element knows of its relations: every plank and board
// it copies gets an entry, and the relations of those planks and boards that name
// another of them are listed under the element they name.
void BuildCopyContext(const CFrameCmdContext& ctx, CFrameElemParent& source, SFrameCopyContext& context) {
  std::vector<CFrameElemBase*> items;
  for (auto& layer : source.layers) {
    if (CFrameElemPlanks* planks = layer->Planks())
      for (const CFrameElemPlanks::CPlank& record : planks->Planks())
        if (record.handler != nullptr && (record.relation.flag2 & kRelFlagAttached) == 0) items.push_back(record.handler);
    for (const API_Guid& board : layer->Boards())
      if (CFrameElemBase* handler = ctx.GetElem(board, kElemKindBoard)) items.push_back(handler);
  }
  for (CFrameElemBase* item : items) context.entries.emplace(item->Guid(), 0);
  for (CFrameElemBase* item : items)
    for (const auto& entry : item->GetRelations().Relations())
      if (context.entries.count(entry.second.guid) != 0) context.relations[entry.second.guid].push_back(entry.second);
}

// The relations of the copied planks and boards follow the copy: a relation of a
// source that names another copied plank or board the context marked (named by
// that one relation alone) is given to the source's copy, naming that element's
// copy; a copy that carries it (the user's own copy) names the copy instead of the
// source. Every other relation (naming an element outside the copy, or one that
// several relations name) is left with the source. Each changed copy is saved.
void RetargetMarkedRelations(const CFrameCmdContext& ctx, const SFrameCopyContext& context,
                             const CopiedItemMap& items) {
  for (const auto& [source, entry] : context.entries) {
    (void)entry;
    auto copied = items.find(source);
    if (copied == items.end()) continue;
    CFrameElemBase* from = ctx.GetElem(source, kElemKindsOwn);
    CFrameElemBase* copy = ctx.GetElem(copied->second, kElemKindsOwn);
    if (from == nullptr || copy == nullptr) continue;
    std::vector<CFrameRelation> follow;
    for (const auto& held : from->GetRelations().Relations()) {
      const CFrameRelation& r = held.second;
      auto marked = context.entries.find(r.guid);
      if (marked == context.entries.end() || (marked->second & kCopySingleRelation) == 0) continue;
      if (items.count(r.guid) != 0) follow.push_back(r);
    }
    if (follow.empty()) continue;
    for (const CFrameRelation& r : follow) {
      copy->GetRelations().RemoveGuid(r.guid);
      copy->GetRelations().Add(r.type, items.at(r.guid), r.flag1, r.flag2, r.flag3);
    }
    copy->SaveElem(true, false);
  }
}

}  // namespace

void CFrameElemParent::CopyFrom(const CFrameCmdContext& ctx, CFrameElemParent& source,
                                const std::vector<API_Guid>& copies, CopiedItemMap& items, kl::GuidSet* made) {
  Close();
  typeId = source.typeId;
  typeDef = source.typeDef;
  source.OpenPlanks(false, true);
  // Inside a host mirror the clones are mirrored in the edit's plane.
  CPlanePoly mirrorPlane;
  const bool mirrored = EditMirrorPlane(ctx, mirrorPlane.plane);
  const CPlanePoly* mirror = mirrored ? &mirrorPlane : nullptr;
  SFrameCopyContext context;
  BuildCopyContext(ctx, source, context);
  std::vector<API_Guid> marked;
  for (std::size_t i = 0; i < source.layers.size() && i < copies.size(); ++i) {
    CFrameElem& from = *source.layers[i];
    auto layer = std::make_unique<CFrameElem>(this);
    layer->Open(ctx, copies[i]);
    layer->typeNode = from.typeNode;
    layer->layerDef = from.layerDef;
    layer->orderKey = from.orderKey;
    layer->Data().settings = from.Data().settings;
    layer->Data().xml = from.Data().xml;
    DropCopiedLinks(ctx, *layer);
    SPlankCopyHow how;
    how.mirror = mirror;
    how.context = &context;
    how.marked = &marked;
    CopyPlanksTo(ctx, from, *layer, items, how, source, made);
    layers.push_back(std::move(layer));
  }
  RetargetMarkedRelations(ctx, context, items);
  CFrameElem* master = source.GetMasterElem();
  const std::string sourceId = master != nullptr ? IdTextX(master->Object()) : std::string();
  const std::string id = sourceId + ctx.Str(mirrored ? kStrMirroredSuffix : kStrCopySuffix);
  SetLayerIds(id.c_str());
}

void RelinkCopy(const CFrameCmdContext& ctx, CFrameChangeHandler& changes, const API_Guid& sourceLayer,
                CopiedItemMap& items) {
  const CFrameChangeSummary* summary = changes.Summary();
  CFrameElemParent source;
  source.Open(ctx, sourceLayer, true, nullptr, kElemOpenPlanks | kElemOpenSkipFlagged);
  // A damaged element is not copied from what was understood of it: its copies stay
  // as the host made them, unlinked.
  if (CFrameElem* damaged = source.DamagedLayer()) {
    const SFrameElemRefusal damage = damaged->Refusals().front();
    throw CFrameRelinkRefused(Format("Element ID=%s: relinking its copy refused: block \"%s\" of a layer is damaged (%s)",
                                     source.GetId().c_str(), damage.block.c_str(), damage.reason.c_str()));
  }
  // Checked whole before anything changes.
  std::vector<API_Guid> copies;
  for (auto& layer : source.layers) {
    const kl::GuidSet* found = summary != nullptr ? CopiesOf(*summary, layer->GetGuid()) : nullptr;
    const std::string typeText = layer->GetElemTypeId();
    if (found == nullptr || found->empty())
      throw CFrameRelinkRefused(Format("Cannot find all layers from copied element - please undo and select "
                                               "all composite layers (source element ID=%s, layer=%s)",
                                               source.GetId().c_str(), typeText.c_str()));
    if (found->size() != 1)
      throw CFrameRelinkRefused(Format("Found more than one new version of copied element -please make just "
                                               "single copy at time for now (source element ID=%s, layer=%s)",
                                               source.GetId().c_str(), typeText.c_str()));
    copies.push_back(*found->begin());
  }
  for (const API_Guid& copy : copies) changes.MarkElemStepDone(copy);
  CFrameElemParent element;
  kl::GuidSet made;
  element.CopyFrom(ctx, source, copies, items, &made);
  // A copy placed where no wall closes a corner of the source has no corner there:
  // its layers end with its core, and its framing and boards are made for that. The
  // corners' search reads every element of the floor from the host, so the copy's
  // layers are stored naming each other first, not the source's layers the host
  // copied their links from.
  element.LinkLayers();
  for (auto& layer : element.layers) layer->Save();
  const bool refitted = RefitElementCorners(element);
  element.Save();
  if (refitted) UpdateElement(ctx, element, true);
  // The planks and boards the element took are its own, not the plank step's.
  for (const API_Guid& item : made) changes.MarkElemStepDone(item);
}

void RelinkCopiedLayers(const CFrameCmdContext& ctx, CFrameChangeHandler& changes) {
  const CFrameChangeSummary* summary = changes.Summary();
  // The planks and boards the user copied in the batch, by their sources; they
  // are the new elements' own and not the plank step's.
  CopiedItemMap items;
  std::vector<API_Guid> layers;
  for (const auto& [guid, change] : changes.Changes()) {
    if ((change.flags & (kChangeIgnore | kChangeElemStepDone | kChangeDeleted)) != 0) continue;
    if ((change.flags & kChangeNew) == 0) continue;
    if (IsLayerObject(ctx, change)) {
      layers.push_back(guid);
    } else if (change.HasPrevious() && !IsNullGuid(change.previous.header.guid) && summary != nullptr &&
               summary->CopyCount(change.previous.header.guid) == 1) {
      items[change.previous.header.guid] = guid;
    }
  }
  for (const API_Guid& guid : layers) {
    const CFrameChangeRecord& change = changes.Changes().at(guid);
    if ((change.flags & kChangeElemStepDone) != 0) continue;
    const API_Guid source = change.HasPrevious() ? change.previous.header.guid : API_Guid{};
    std::vector<API_Guid> unlinked;
    if (IsNullGuid(source)) {
      ctx.LogF(&guid, "Element layer without a source (pasted): left unlinked from any element");
      unlinked.push_back(guid);
    } else {
      try {
        RelinkCopy(ctx, changes, source, items);
        continue;
      } catch (const CFrameRelinkRefused& e) {
        ctx.LogException(e, "Skipped SparvikElement-object notification processing");
      }
      // Every copy of the source element's layers in the batch, each once.
      kl::GuidSet seen;
      for (const API_Guid& layer : ElementLayersOf(source))
        if (const kl::GuidSet* found = summary != nullptr ? CopiesOf(*summary, layer) : nullptr)
          for (const API_Guid& copy : *found)
            if (seen.insert(copy).second) unlinked.push_back(copy);
      if (seen.count(guid) == 0) unlinked.push_back(guid);
    }
    Unlink(ctx, changes, unlinked);
  }
}
