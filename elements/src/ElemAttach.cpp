// Attaching planks and boards made outside generation to element layers
// (Elements/ElemAttach.hpp).
#include "Elements/ElemAttach.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "Boards/BoardPanel.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemSettings.hpp"
#include "Elements/ElemEdges.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/ProjRun.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Groups.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "Plank/UpdatePlank.hpp"

namespace {

// An existing copy lies where the new one goes when its x and y differences sum
// to less than this.
constexpr double kReuseDistance = 0.0005;

bool IsBoard(const CFrameElemBase& handler) { return (handler.kindMask & kElemKindBoard) != 0; }

// The first relation of the type to the GUID; null when there is none.
const CFrameRelation* FindRelation(const CFrameRelationSet& set, Int32 type, const API_Guid& guid) {
  for (const auto& [key, relation] : set.Relations())
    if (relation.type == type && relation.guid == guid) return &relation;
  return nullptr;
}

// Whether the GUID is the layer or a layer of its element (by the element, else by
// the layer's 4003 relations).
bool IsLayerOfElement(CFrameElem& layer, const API_Guid& guid) {
  if (guid == layer.GetGuid()) return true;
  if (layer.owner != nullptr && layer.owner->FindLayerByGuid(guid) != nullptr) return true;
  return FindRelation(layer.Relations(), kRelLayerLayer, guid) != nullptr;
}

// One drawing the layer's planks are drawn in: a projection copy of one of them.
struct ProjRecord {
  UInt8 id = 0;  // the projection id (first flag byte of the copy's 2002 relation)
  CFramePlankHandlerPlank* copy = nullptr;
  IFramePlankHandler* master = nullptr;
};

// The drawings of the layer, from the copies of its own planks: per projection id the
// first free-view copy that shows one of them and lies in the layer's drawing.
void CollectProjRecords(const CFrameCmdContext& ctx, CFrameElem& layer, std::vector<ProjRecord>& records) {
  CFrameElemPlanks& planks = layer.Planks() != nullptr ? *layer.Planks() : layer.OpenPlanks(true, false);
  for (CFrameElemPlanks::CPlank& record : planks.Planks()) {
    if (record.handler == nullptr || record.handler->DeleteState() != kDeleteNone || record.IsExternal()) continue;
    for (const auto& [key, relation] : record.handler->GetRelations().Relations()) {
      if (relation.type != kRelDrawingCopy) continue;
      auto* copy = dynamic_cast<CFramePlankHandlerPlank*>(ctx.GetElem(relation.guid, kElemKindPlank));
      if (copy == nullptr || copy->DeleteState() != kDeleteNone || copy->IsProjection(nullptr) != kProjFree) continue;
      const CFrameRelation* drawn = copy->GetRelations().FirstOfType(kRelInDrawing);
      if (drawn == nullptr || drawn->guid != layer.GetGuid()) continue;
      bool known = false;
      for (const ProjRecord& r : records) known = known || r.id == drawn->flag1;
      if (!known) records.push_back(ProjRecord{drawn->flag1, copy, record.handler});
    }
  }
}

// The frame relation (3001..3014) that relates an item of a drawing to the frame of
// the layer's drawing, with that frame; false when the item is in no frame.
bool FindFrameItem(const CFrameCmdContext& ctx, CFrameElem& layer, const API_Guid& item, API_Guid& frame,
                   CFrameRelation& relation) {
  const CFrameRelation* toFrame = layer.Relations().FirstOfType(kRelLayerFrame);
  if (toFrame == nullptr) return false;
  CFrameElemBase* handler = ctx.Container().Find(toFrame->guid);
  CFrameElemRelations stored;
  const CFrameRelationSet* set = nullptr;
  if (handler != nullptr) {
    set = &handler->GetRelations();
  } else {
    stored.OpenGuid(toFrame->guid, false);
    set = &stored.relations;
  }
  for (const auto& [key, r] : set->Relations())
    if (r.type >= kRelDrawingItemFirst && r.type <= kRelDrawingItemLast && r.guid == item) {
      frame = toFrame->guid;
      relation = r;
      return true;
    }
  return false;
}

// The new copy becomes an item of the frame beside the sibling's copy.
void AddFrameItem(const CFrameCmdContext& ctx, const API_Guid& frame, const CFrameRelation& like,
                  const API_Guid& copy) {
  if (CFrameElemBase* handler = ctx.Container().Find(frame)) {
    handler->GetRelations().Add(like.type, copy, like.flag1, like.flag2, like.flag3);
    return;
  }
  CFrameElemRelations stored;
  stored.OpenGuid(frame, false);
  stored.relations.Add(like.type, copy, like.flag1, like.flag2, like.flag3);
  const GSErrCode err = stored.Save(false);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, frame, "AttachPlank: the drawing's frame cannot be saved");
}

double Param(IFramePlankHandler& handler, const char* name) {
  double value = 0;
  handler.GetParams().GetNum(name, value);
  return value;
}

// The plank's copy of the 1002 relation when that copy shows the plank (its 2000
// relation leads back); null for a copy of another plank (a user's copy of a plank
// still names its source's copies).
CFrameElemBase* OwnCopy(const CFrameCmdContext& ctx, IFramePlankHandler& plank, const API_Guid& guid) {
  CFrameElemBase* copy = ctx.GetElem(guid, kElemKindPlank | kElemKindBoard);
  if (copy == nullptr || copy->DeleteState() != kDeleteNone) return nullptr;
  const CFrameRelation* shows = copy->GetRelations().FirstOfType(kRelMaster);
  return shows != nullptr && shows->guid == plank.Guid() ? copy : nullptr;
}

// Removes the plank's copies in the layer's drawings (marked for deletion, unlinked);
// 1002 relations to copies of other planks are dropped, those copies left alone.
void RemoveCopiesInLayer(const CFrameCmdContext& ctx, IFramePlankHandler& plank, CFrameElem& layer) {
  std::vector<API_Guid> gone;
  for (const auto& [key, relation] : plank.GetRelations().Relations()) {
    if (relation.type != kRelDrawingCopy) continue;
    CFrameElemBase* copy = OwnCopy(ctx, plank, relation.guid);
    if (copy == nullptr) {
      gone.push_back(relation.guid);
      continue;
    }
    const CFrameRelation* drawn = copy->GetRelations().FirstOfType(kRelInDrawing);
    if (drawn == nullptr || drawn->guid != layer.GetGuid()) continue;
    copy->GetRelations().RemoveGuid(plank.Guid());
    copy->MarkDeleted(false);
    gone.push_back(relation.guid);
  }
  for (const API_Guid& guid : gone) plank.GetRelations().RemoveGuid(guid);
}

// The projection settings node a script gave the plank ("xmlsettingsproj"), kept on
// its entry in the plank list of the layer or of another layer of its element; the
// empty node when it has none.
XMLItem OwnProjSettings(CFrameElem& layer, IFramePlankHandler& plank) {
  auto find = [&](CFrameElem& in) -> XMLItem {
    if (CFrameElemPlanks* list = in.Planks())
      for (const CFrameElemPlanks::CPlank& record : list->Planks())
        if (record.handler == &plank && !record.projSettings.IsEmpty()) return record.projSettings;
    return XMLItem();
  };
  XMLItem found = find(layer);
  if (found.IsEmpty() && layer.owner != nullptr)
    for (auto& other : layer.owner->layers) {
      if (other.get() == &layer) continue;
      found = find(*other);
      if (!found.IsEmpty()) break;
    }
  return found;
}

}  // namespace

double ProfBlockOfPanelBlock(double panelBlock) { return panelBlock == 4 ? 3 : panelBlock; }

// --- the steps of AttachPlank ----------------------------------------------------------------

namespace {

// Where one projection copy of an attached plank goes and what it is drawn beside.
struct SCopyPlace {
  const ProjRecord* record = nullptr;
  IFramePlankHandler* siblingCopy = nullptr;  // the sibling's copy in that drawing, or null
  IFramePlankHandler* like = nullptr;         // the sibling's copy, else the record's copy
  FrameVec x, y, d;                           // the drawing's axes and view
  double scale = 1;
  API_Coord wanted{};  // the copy's place in the drawing
};

// The copies of the sibling in the drawings, opened in the command.
std::vector<IFramePlankHandler*> OpenSiblingCopies(const CFrameCmdContext& ctx, IFramePlankHandler& sibling) {
  std::vector<IFramePlankHandler*> opened;
  for (const auto& [key, relation] : sibling.GetRelations().Relations()) {
    if (relation.type != kRelDrawingCopy) continue;
    CFrameElemBase* copy = ctx.GetElem(relation.guid, kElemKindPlank | kElemKindBoard);
    if (copy != nullptr && copy->DeleteState() == kDeleteNone && copy->ToPlank() != nullptr)
      opened.push_back(copy->ToPlank());
  }
  return opened;
}

// The sibling's copy in the record's drawing (siblingCopy, null when it has none
// there); false when the drawing is to be passed over: the sibling is drawn only
// in other drawings of the element, or not in this one at all.
bool GateBySiblingCopies(CFrameElem& layer, const ProjRecord& record,
                         const std::vector<IFramePlankHandler*>& siblingCopies, IFramePlankHandler*& siblingCopy) {
  siblingCopy = nullptr;
  bool otherId = false, carried = false;
  for (IFramePlankHandler* copy : siblingCopies) {
    const CFrameRelation* drawn = copy->GetRelations().FirstOfType(kRelInDrawing);
    if (drawn == nullptr) continue;
    carried = carried || drawn->flag1 == record.id;
    if (!IsLayerOfElement(layer, drawn->guid)) continue;
    if (drawn->flag1 == record.id) {
      siblingCopy = copy;
      return true;
    }
    otherId = true;
  }
  return !otherId && carried;
}

// Whether the plank has a copy of its own in the record's drawing of the element.
bool DrawnInRecord(const CFrameCmdContext& ctx, CFrameElem& layer, IFramePlankHandler& plank,
                   const ProjRecord& record) {
  for (const auto& [key, relation] : plank.GetRelations().Relations()) {
    if (relation.type != kRelDrawingCopy || relation.flag1 != record.id) continue;
    CFrameElemBase* copy = OwnCopy(ctx, plank, relation.guid);
    const CFrameRelation* drawn = copy != nullptr ? copy->GetRelations().FirstOfType(kRelInDrawing) : nullptr;
    if (drawn != nullptr && drawn->flag1 == record.id && IsLayerOfElement(layer, drawn->guid)) return true;
  }
  return false;
}

// Where the copy goes: beside the record's copy as the plank lies beside its master.
void PlaceBesideRecord(const CFramePlankFrame& placed, SCopyPlace& place) {
  const ProjRecord& record = *place.record;
  record.copy->GetFreeViewAxes(place.x, place.y, place.d);
  place.scale = record.copy->GetProjScale();
  CFramePlankFrame shown;
  record.master->GetBottomLine3D(shown);
  const FrameVec delta = placed.S - shown.S;
  place.wanted = API_Coord{record.copy->Elem().object.pos.x + delta.Dot(place.x) * place.scale,
                           record.copy->Elem().object.pos.y + delta.Dot(place.y) * place.scale};
  place.like = place.siblingCopy != nullptr ? place.siblingCopy : record.copy;
}

// The existing copy the caller offered when it lies where the new one goes (then
// taken, once), else a new projection copy of the plank registered in the command;
// null (logged) for a plank that cannot be projected.
IFramePlankHandler* ReuseOrMakeCopy(const CFrameCmdContext& ctx, IFramePlankHandler& plank, const SCopyPlace& place,
                                    CFrameAttachContext* context, bool& made) {
  made = false;
  if (context != nullptr && context->existingCopy != nullptr && !context->reused) {
    const API_Coord at = context->existingCopy->Elem().object.pos;
    if (std::fabs(at.x - place.wanted.x) + std::fabs(at.y - place.wanted.y) < kReuseDistance) {
      context->reused = true;
      return context->existingCopy;
    }
  }
  std::unique_ptr<CFrameElemBase> duplicate = plank.DuplicateElem(0);
  IFramePlankHandler* fresh = duplicate != nullptr ? duplicate->ToPlank() : nullptr;
  ProjViewRecord view;
  view.kind = kProjFree;
  view.camera = FreeViewCamera(place.x, place.y, place.d);
  view.scale = place.scale;
  if (fresh == nullptr || !fresh->ProjInit(view, plank, place.like->Elem().header.floorInd)) {
    ctx.LogF(&plank.Guid(), "Unsupported type attached, cannot create projection. Please update element manually");
    return nullptr;
  }
  fresh->flags |= 0xfff;
  made = true;
  return ctx.Container().Add(std::move(duplicate)).ToPlank();
}

// The copy takes the display of the sibling's copy beside it: its layer, and per
// kind pair the fill and section kind (a plank beside a board), the ID settings (a
// plank beside a plank) or the board display (a board beside a board).
void TakeSiblingDisplay(IFramePlankHandler& copy, IFramePlankHandler* siblingCopy, const IFramePlankHandler& like,
                        const API_Coord& wanted, bool groupBySibling) {
  TakeElemField(copy, copy.Elem().header.layer, like.Elem().header.layer);
  if (siblingCopy != nullptr && !IsBoard(copy) && IsBoard(*siblingCopy)) {
    copy.GetParams().SetNumIfChanged("iFill", Param(*siblingCopy, "iFill"));
    copy.GetParams().SetNumIfChanged("iFillFrom3D", Param(*siblingCopy, "iFillFrom3D"));
    copy.GetParams().SetNumIfChanged("iProfBlock", ProfBlockOfPanelBlock(Param(*siblingCopy, "iPanelBlock")));
  } else if (siblingCopy != nullptr && !IsBoard(copy) && !IsBoard(*siblingCopy)) {
    auto* to = dynamic_cast<CFramePlankHandlerPlank*>(&copy);
    auto* from = dynamic_cast<CFramePlankHandlerPlank*>(siblingCopy);
    if (to != nullptr && from != nullptr) {
      to->CopyIdSettingsFrom(*from);
      TakeElemField(copy, copy.Elem().object.pos, wanted);
    }
  } else if (siblingCopy != nullptr && IsBoard(copy) && IsBoard(*siblingCopy)) {
    auto* to = dynamic_cast<CFrameBoardPanel*>(&copy);
    auto* from = dynamic_cast<CFrameBoardPanel*>(siblingCopy);
    if (to != nullptr && from != nullptr) to->CopyDisplaySettings(*from);
  }
  // Grouped apart from the sibling copy's group: the settings taken above must not
  // bring it back.
  if (groupBySibling) TakeElemField(copy, copy.Elem().header.groupGuid, API_Guid{});
}

// A new copy made beside a sibling copy moves with it in the drawing: grouped apart
// for another element's plank, else in one host group with it when neither is grouped.
void GroupWithSiblingCopy(const CFrameCmdContext& ctx, IFramePlankHandler& copy, IFramePlankHandler& siblingCopy,
                          bool groupBySibling) {
  kl::PendingGroups& groups = ctx.Scope().Groups();
  if (groupBySibling) {
    kl::AddToNewGroup(groups, siblingCopy.Guid(), copy.Guid());
  } else if (IsNullGuid(copy.Elem().header.groupGuid) && IsNullGuid(siblingCopy.Elem().header.groupGuid)) {
    kl::AddToNewGroup(groups, siblingCopy.Guid(), siblingCopy.Guid());
    kl::AddToNewGroup(groups, siblingCopy.Guid(), copy.Guid());
  }
}

// One projection copy of the plank in the record's drawing: reused or made, set up
// beside the sibling's copy, linked to the plank and the drawing, and saved.
void DrawAttachedCopy(const CFrameCmdContext& ctx, CFrameElem& layer, IFramePlankHandler& plank,
                      const SCopyPlace& place, CFrameAttachContext* context, UInt8 relationFlags, int flags) {
  if ((plank.kindMask & (kElemKindPlank | kElemKindBoard)) == 0) {
    ctx.LogF(&plank.Guid(), "Unsupported type attached, cannot create projection. Please update element manually");
    return;
  }
  bool made = false;
  IFramePlankHandler* copy = ReuseOrMakeCopy(ctx, plank, place, context, made);
  if (copy == nullptr) return;
  IFramePlankHandler* siblingCopy = place.siblingCopy;
  const IFramePlankHandler& like = *place.like;
  // The copy is seen from the top (2) when the drawing looks along the layer's
  // normal, else from the side (1): the new-element settings of that view.
  const NewElemKind viewKind = std::fabs(place.d.Dot(layer.GetElemCoordGeo().normal)) > kEdgeParallelCos
                                   ? NewElemKind::ProjectionTop
                                   : NewElemKind::ProjectionSide;
  // Beside a sibling copy of the other kind (a plank beside a board, a board beside
  // a plank), or asked not to take the sibling's, the copy starts from the element
  // data's settings of its view.
  if (siblingCopy != nullptr && ((flags & kAttachNoSiblingSettings) != 0 || IsBoard(*copy) != IsBoard(*siblingCopy))) {
    kl::CAcadXmlToElem converter;
    converter.Init(&copy->Elem(), &copy->GetParams());
    ApplyNewElemSettings(viewKind, converter);
    converter.Finish();
  }
  TakeElemField(*copy, copy->Elem().object.pos, place.wanted);
  TakeElemField(*copy, copy->Elem().header.floorInd, like.Elem().header.floorInd);
  // With relation flag bit 0 (the plank stays another element's) the copy is
  // grouped apart from the sibling copy's group.
  const bool groupBySibling = siblingCopy != nullptr && (relationFlags & 1) != 0;
  TakeElemField(*copy, copy->Elem().header.groupGuid, groupBySibling ? API_Guid{} : like.Elem().header.groupGuid);
  if ((flags & kAttachNoSiblingSettings) == 0)
    TakeSiblingDisplay(*copy, siblingCopy, like, place.wanted, groupBySibling);
  UInt8 masterFlags = UInt8(relationFlags & ~kRelFlagOtherLayer);
  if (siblingCopy != nullptr && (flags & kAttachKeepCopyFlags) == 0) {
    const CFrameRelation* shows = siblingCopy->GetRelations().FirstOfType(kRelMaster);
    if (shows != nullptr) masterFlags = shows->flag2;
  }
  copy->GetRelations().RemoveType(kRelMaster);
  copy->GetRelations().Add(kRelMaster, plank.Guid(), 0, masterFlags);
  copy->GetRelations().Add(kRelInDrawing, layer.GetGuid(), place.record->id, 0);
  // The caller's settings node has the last word on new copies; without one the
  // plank's own (a script's "xmlsettingsproj").
  const XMLItem lastWord =
      context != nullptr && !context->settings.IsEmpty() ? context->settings : OwnProjSettings(layer, plank);
  if (!lastWord.IsEmpty()) {
    kl::CAcadXmlToElem converter;
    converter.Init(&copy->Elem(), &copy->GetParams());
    ApplyNewElemSettings(viewKind, converter, lastWord);
    converter.Finish();
  }
  copy->SaveElem(true, false);
  if (made && siblingCopy != nullptr) GroupWithSiblingCopy(ctx, *copy, *siblingCopy, groupBySibling);
  if (made) {
    // A drawing item of the frame the record's copy belongs to.
    API_Guid frame{};
    CFrameRelation item;
    if (FindFrameItem(ctx, layer, like.Guid(), frame, item) ||
        FindFrameItem(ctx, layer, place.record->copy->Guid(), frame, item))
      AddFrameItem(ctx, frame, item, copy->Guid());
  }
  plank.GetRelations().Add(kRelDrawingCopy, copy->Guid(), place.record->id, 0);
}

}  // namespace

bool CFrameElem::ListAttached(IFramePlankHandler& plank, Int32 ownType, UInt8 relationFlags,
                              CFrameElemPlanks::CPlank** entry) {
  if (IsBoard(plank)) {
    if (std::find(boards_.begin(), boards_.end(), plank.Guid()) == boards_.end()) boards_.push_back(plank.Guid());
    return true;
  }
  CFrameElemPlanks::CPlank* listed = nullptr;
  if ((relationFlags & kRelFlagOtherLayer) != 0) {
    // Listed for another layer of the element: checked there already.
    CFrameElemPlanks& list = planks_ != nullptr ? *planks_ : OpenPlanks(true, false);
    listed = list.AddPlank(*this, plank);
  } else {
    // Checked where it lies: the stud clearance never moves a user's plank.
    CFrameLayerPlanks maker(*this);
    const UInt32 before = plank.flags;
    plank.flags |= kPlankFlagNoStudMinDist;
    listed = maker.AddExistingPlank(plank, false, false);
    plank.flags = before;
  }
  if (listed == nullptr) return false;
  listed->relation.type = ownType;
  listed->relation.guid = plank.Guid();
  listed->relation.flag2 = relationFlags;
  if (entry != nullptr) *entry = listed;
  return true;
}

void CFrameElem::JoinPlanksGroup(const CFrameCmdContext& ctx, IFramePlankHandler& plank, Int32 ownType,
                                 UInt8 relationFlags) {
  if ((relationFlags & 0x3) != 0 || IsNullGuid(plank.Guid())) return;
  for (const auto& [key, relation] : Relations().Relations()) {
    if (relation.type != ownType || relation.flag2 != 0 || relation.guid == plank.Guid()) continue;
    CFrameElemBase* first = ctx.GetElem(relation.guid, kElemKindPlank | kElemKindBoard);
    if (first != nullptr && !IsNullGuid(first->Elem().header.groupGuid)) {
      TakeElemField(plank, plank.Elem().header.groupGuid, first->Elem().header.groupGuid);
      kl::AddToHostGroup(ctx.Scope().Groups(), first->Elem().header.groupGuid, plank.Guid());
    }
    break;
  }
}

CFrameElem* CFrameElem::OwnAttached(IFramePlankHandler& plank, Int32 ownType, UInt8 relationFlags, bool& toMaster) {
  toMaster = false;
  if (owner == nullptr || relationFlags == kRelFlagOtherLayer || IsBoard(plank)) {
    Relations().Add(ownType, plank.Guid(), 0, relationFlags);
    return nullptr;
  }
  CFrameElem* master = &owner->GetMasterElemX();
  // The master lists every plank of the element: one it holds already keeps its
  // relation (its flag 2 cleared when the master itself now owns the plank).
  const CFrameRelation* held = FindRelation(master->Relations(), ownType, plank.Guid());
  if (held != nullptr && master == this) {
    const UInt8 merged = UInt8(((relationFlags & 1) | held->flag2) & ~kRelFlagOtherLayer);
    Relations().Add(ownType, plank.Guid(), held->flag1, merged, held->flag3);
  } else {
    if (held == nullptr && master != this)
      master->Relations().Add(ownType, plank.Guid(), 0, UInt8((relationFlags & 1) | 2));
    Relations().Add(ownType, plank.Guid(), 0, relationFlags);
  }
  toMaster = master != this && (held == nullptr || (held->flag2 & kRelFlagOtherLayer) != 0);
  return master;
}

void CFrameElem::TidyAttachedOwners(const CFrameCmdContext& ctx, IFramePlankHandler& plank, Int32 ownType,
                                    const CFrameElem* master, CFrameAttachContext* context) {
  std::vector<CFrameRelation> owners;
  for (const auto& [key, relation] : plank.GetRelations().Relations())
    if (relation.type == kRelMemberOf) owners.push_back(relation);
  for (const CFrameRelation& relation : owners) {
    if (relation.guid == GetGuid()) {
      plank.GetRelations().Add(kRelMemberOf, relation.guid);
      continue;
    }
    CFrameElem* sameElement = owner != nullptr ? owner->FindLayerByGuid(relation.guid) : nullptr;
    if (sameElement != nullptr) {
      if (sameElement == master && (relation.flag2 & kRelFlagOtherLayer) != 0) continue;
      if (context != nullptr &&
          std::find(context->joined.begin(), context->joined.end(), relation.guid) != context->joined.end())
        continue;
      const CFrameRelation* owns = FindRelation(sameElement->Relations(), ownType, plank.Guid());
      if (owns == nullptr) continue;
      RemoveCopiesInLayer(ctx, plank, *sameElement);
      sameElement->Relations().RemoveGuid(plank.Guid());
      plank.GetRelations().RemoveGuid(relation.guid);
      if (CFrameElemPlanks* list = sameElement->Planks())
        list->Planks().RemoveIf([&](const CFrameElemPlanks::CPlank& p) { return p.handler == &plank; });
      continue;
    }
    // A layer of another element keeps the plank only as attached from outside.
    CFrameElemRelations other;
    if (!other.OpenGuid(relation.guid, false)) continue;
    const CFrameRelation* owns = FindRelation(other.relations, ownType, plank.Guid());
    if (owns == nullptr) continue;
    other.relations.Add(ownType, plank.Guid(), owns->flag1, UInt8(owns->flag2 | 1), owns->flag3);
    const GSErrCode err = other.Save(false);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, relation.guid, "AttachPlank: the other layer cannot be saved");
  }
}

void CFrameElem::DrawAttached(const CFrameCmdContext& ctx, IFramePlankHandler& plank, CFrameAttachContext* context,
                              UInt8 relationFlags, IFramePlankHandler* sibling,
                              const std::vector<IFramePlankHandler*>* siblingCopies, int flags) {
  CFramePlankFrame placed;
  plank.GetBottomLine3D(placed);
  std::vector<ProjRecord> records;
  CollectProjRecords(ctx, *this, records);
  if (sibling != nullptr && owner != nullptr) {
    const CFrameRelation* siblingOwner = sibling->GetRelations().FirstOfType(kRelMemberOf);
    CFrameElem* other = siblingOwner != nullptr ? owner->FindLayerByGuid(siblingOwner->guid) : nullptr;
    if (other != nullptr && other != this) CollectProjRecords(ctx, *other, records);
  }
  for (const ProjRecord& record : records) {
    SCopyPlace place;
    place.record = &record;
    // Gate by the sibling's copies: only where the sibling is drawn.
    if (siblingCopies != nullptr) {
      if (siblingCopies->empty()) break;
      if (!GateBySiblingCopies(*this, record, *siblingCopies, place.siblingCopy)) continue;
    }
    if (DrawnInRecord(ctx, *this, plank, record)) continue;
    PlaceBesideRecord(placed, place);
    DrawAttachedCopy(ctx, *this, plank, place, context, relationFlags, flags);
  }
  if (context != nullptr && context->existingCopy != nullptr && !context->reused)
    context->existingCopy->MarkDeleted(false);
}

bool CFrameElem::AttachPlank(const CFrameCmdContext& ctx, IFramePlankHandler& plank, CFrameAttachContext* context,
                             UInt8 relationFlags, IFramePlankHandler* sibling,
                             const std::vector<IFramePlankHandler*>* siblingCopies, int flags,
                             CFrameElemPlanks::CPlank** entry) {
  if (entry != nullptr) *entry = nullptr;
  ctx.Scope().CheckLayer(Elem().header.layer, true, true);
  const Int32 ownType = IsBoard(plank) ? kRelLayerBoard : kRelLayerPlank;
  // Listing: a plank the list refuses stays as it was.
  if (!ListAttached(plank, ownType, relationFlags, entry)) return false;
  std::vector<IFramePlankHandler*> opened;
  if (siblingCopies == nullptr && sibling != nullptr) {
    opened = OpenSiblingCopies(ctx, *sibling);
    siblingCopies = &opened;
  }
  RemoveCopiesInLayer(ctx, plank, *this);
  JoinPlanksGroup(ctx, plank, ownType, relationFlags);
  bool toMaster = false;
  CFrameElem* master = OwnAttached(plank, ownType, relationFlags, toMaster);
  if ((relationFlags & 0x3) == 0) TidyAttachedOwners(ctx, plank, ownType, master, context);
  if ((relationFlags & 1) == 0) plank.GetRelations().Add(kRelMemberOf, GetGuid(), 0, relationFlags);
  if (toMaster) plank.GetRelations().Add(kRelMemberOf, master->GetGuid(), 0, UInt8((relationFlags & 1) | 2));
  if (context != nullptr) context->joined.push_back(GetGuid());
  if ((flags & kAttachNoCopies) != 0 || (context != nullptr && context->noCopies)) return true;
  DrawAttached(ctx, plank, context, relationFlags, sibling, siblingCopies, flags);
  return true;
}

bool CFrameElemParent::AttachToLayers(const CFrameCmdContext& ctx, IFramePlankHandler& plank,
                                      std::vector<CFrameRelation>& relations, IFramePlankHandler* sibling,
                                      const std::vector<IFramePlankHandler*>* siblingCopies, int flags,
                                      CFrameAttachContext* context, bool erase) {
  CFrameAttachContext own;
  if (context == nullptr) context = &own;
  bool attached = false;
  for (std::size_t i = 0; i < relations.size();) {
    CFrameElem* layer = FindLayerByGuid(relations[i].guid);
    if (layer == nullptr) {
      ++i;
      continue;
    }
    const UInt8 relationFlags = UInt8(relations[i].flag2 & 1);
    if (erase) {
      relations.erase(relations.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
    ctx.Scope().CheckLayer(layer->Elem().header.layer, true, true);
    if (sibling == nullptr) {
      IFramePlankHandler* anyKind = nullptr;
      for (const auto& [key, relation] : layer->Relations().Relations()) {
        if ((relation.type != kRelLayerPlank && relation.type != kRelLayerBoard) || (relation.flag2 & 2) != 0) continue;
        if (relation.guid == plank.Guid()) continue;
        CFrameElemBase* h = ctx.GetElem(relation.guid, kElemKindPlank | kElemKindBoard);
        IFramePlankHandler* p = h != nullptr ? h->ToPlank() : nullptr;
        if (p == nullptr) continue;
        if (anyKind == nullptr) anyKind = p;
        if (std::string(p->TypeName()) == plank.TypeName()) {
          sibling = p;
          break;
        }
      }
      if (sibling == nullptr) sibling = anyKind;
    }
    if (layer->AttachPlank(ctx, plank, context, relationFlags, sibling, siblingCopies, flags)) {
      attached = true;
      flags |= kAttachNoCopies;
    }
  }
  return attached;
}

bool CFrameElemParent::DetachPlank(const CFrameCmdContext& ctx, IFramePlankHandler& plank) {
  bool detached = false;
  for (auto& layer : layers) {
    const API_Guid& guid = layer->GetGuid();
    const bool owned = FindRelation(plank.GetRelations(), kRelMemberOf, guid) != nullptr;
    const bool listed = FindRelation(layer->Relations(), kRelLayerPlank, plank.Guid()) != nullptr ||
                        FindRelation(layer->Relations(), kRelLayerBoard, plank.Guid()) != nullptr;
    if (!owned && !listed) continue;
    ctx.Scope().CheckLayer(layer->Elem().header.layer, true, true);
    RemoveCopiesInLayer(ctx, plank, *layer);
    plank.GetRelations().RemoveGuid(guid);
    layer->Relations().RemoveGuid(plank.Guid());
    detached = true;
  }
  return detached;
}

void InstallElemAttach() {
  AttachToLayersEntry() = [](CFrameElemBase& plankBase, CFrameElemBase& source, std::vector<CFrameRelation>& layers,
                             CFrameElemBase* projCopy) {
    IFramePlankHandler* plank = plankBase.ToPlank();
    IFramePlankHandler* sibling = source.ToPlank();
    if (plank == nullptr || layers.empty()) return false;
    // The plank works for the command that follows the change up.
    const CFrameCmdContext* ctx = plankBase.CmdContext();
    if (ctx == nullptr) return false;
    CFrameElemParent element;
    if (!element.Open(*ctx, layers.front().guid, true)) return false;
    // Each layer's relation flags: those of its own relation to the source.
    for (CFrameRelation& relation : layers) {
      CFrameElem* layer = element.FindLayerByGuid(relation.guid);
      if (layer == nullptr) continue;
      const CFrameRelation* owns = FindRelation(layer->Relations(), kRelLayerPlank, source.Guid());
      if (owns == nullptr) owns = FindRelation(layer->Relations(), kRelLayerBoard, source.Guid());
      relation.flag2 = owns != nullptr ? owns->flag2 : 0;
    }
    CFrameAttachContext context;
    context.existingCopy = projCopy != nullptr ? projCopy->ToPlank() : nullptr;
    const bool attached = element.AttachToLayers(*ctx, *plank, layers, sibling, nullptr, 0, &context, true);
    element.Save();
    return attached;
  };
}
