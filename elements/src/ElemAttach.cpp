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
#include "Elements/ProjDrawing.hpp"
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
void CollectProjRecords(CFrameElem& layer, std::vector<ProjRecord>& records) {
  CFrameElemPlanks& planks = layer.Planks() != nullptr ? *layer.Planks() : layer.OpenPlanks(true, false);
  for (CFrameElemPlanks::CPlank& record : planks.Planks()) {
    if (record.handler == nullptr || record.handler->DeleteState() != kDeleteNone || record.IsExternal()) continue;
    for (const auto& [key, relation] : record.handler->GetRelations().Relations()) {
      if (relation.type != kRelDrawingCopy) continue;
      auto* copy = dynamic_cast<CFramePlankHandlerPlank*>(GetElemX(relation.guid, kElemKindPlank));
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
bool FindFrameItem(CFrameElem& layer, const API_Guid& item, API_Guid& frame, CFrameRelation& relation) {
  const CFrameRelation* toFrame = layer.Relations().FirstOfType(kRelLayerFrame);
  if (toFrame == nullptr) return false;
  CFrameElemBase* handler = GetOpEnvX().GetContainer().Find(toFrame->guid);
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
void AddFrameItem(const API_Guid& frame, const CFrameRelation& like, const API_Guid& copy) {
  if (CFrameElemBase* handler = GetOpEnvX().GetContainer().Find(frame)) {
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
CFrameElemBase* OwnCopy(IFramePlankHandler& plank, const API_Guid& guid) {
  CFrameElemBase* copy = GetElemX(guid, kElemKindPlank | kElemKindBoard);
  if (copy == nullptr || copy->DeleteState() != kDeleteNone) return nullptr;
  const CFrameRelation* shows = copy->GetRelations().FirstOfType(kRelMaster);
  return shows != nullptr && shows->guid == plank.Guid() ? copy : nullptr;
}

// Removes the plank's copies in the layer's drawings (marked for deletion, unlinked);
// 1002 relations to copies of other planks are dropped, those copies left alone.
void RemoveCopiesInLayer(IFramePlankHandler& plank, CFrameElem& layer) {
  std::vector<API_Guid> gone;
  for (const auto& [key, relation] : plank.GetRelations().Relations()) {
    if (relation.type != kRelDrawingCopy) continue;
    CFrameElemBase* copy = OwnCopy(plank, relation.guid);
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

bool CFrameElem::AttachPlank(IFramePlankHandler& plank, CFrameAttachContext* context, UInt8 relationFlags,
                             IFramePlankHandler* sibling, const std::vector<IFramePlankHandler*>* siblingCopies,
                             int flags, CFrameElemPlanks::CPlank** entry) {
  if (entry != nullptr) *entry = nullptr;
  CFrameOpEnv& env = GetOpEnvX();
  env.CheckLayer(Elem().header.layer, true, true);
  const bool board = IsBoard(plank);
  const Int32 ownType = board ? kRelLayerBoard : kRelLayerPlank;

  // Listing: a plank the list refuses stays as it was.
  if (!board) {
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
  } else if (std::find(boards_.begin(), boards_.end(), plank.Guid()) == boards_.end()) {
    boards_.push_back(plank.Guid());
  }

  // The sibling's copies.
  std::vector<IFramePlankHandler*> opened;
  if (siblingCopies == nullptr && sibling != nullptr) {
    for (const auto& [key, relation] : sibling->GetRelations().Relations()) {
      if (relation.type != kRelDrawingCopy) continue;
      CFrameElemBase* copy = GetElemX(relation.guid, kElemKindPlank | kElemKindBoard);
      if (copy != nullptr && copy->DeleteState() == kDeleteNone && copy->ToPlank() != nullptr)
        opened.push_back(copy->ToPlank());
    }
    siblingCopies = &opened;
  }

  RemoveCopiesInLayer(plank, *this);

  // Group: the host group of the layer's own planks.
  if ((relationFlags & 0x3) == 0 && !IsNullGuid(plank.Guid())) {
    for (const auto& [key, relation] : Relations().Relations()) {
      if (relation.type != ownType || relation.flag2 != 0 || relation.guid == plank.Guid()) continue;
      CFrameElemBase* first = GetElemX(relation.guid, kElemKindPlank | kElemKindBoard);
      if (first != nullptr && !IsNullGuid(first->Elem().header.groupGuid)) {
        TakeElemField(plank, plank.Elem().header.groupGuid, first->Elem().header.groupGuid);
        kl::AddToHostGroup(env.Groups(), first->Elem().header.groupGuid, plank.Guid());
      }
      break;
    }
  }

  // Ownership.
  CFrameElem* master = nullptr;
  bool toMaster = false;
  if (owner != nullptr && relationFlags != kRelFlagOtherLayer && !board) {
    master = &owner->GetMasterElemX();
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
  } else {
    Relations().Add(ownType, plank.Guid(), 0, relationFlags);
  }

  // Tidy the plank's owner relations.
  if ((relationFlags & 0x3) == 0) {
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
        RemoveCopiesInLayer(plank, *sameElement);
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
      if (err != NoError)
        kl::ThrowAcadExceptionGuid(err, relation.guid, "AttachPlank: the other layer cannot be saved");
    }
  }
  if ((relationFlags & 1) == 0) plank.GetRelations().Add(kRelMemberOf, GetGuid(), 0, relationFlags);
  if (toMaster) plank.GetRelations().Add(kRelMemberOf, master->GetGuid(), 0, UInt8((relationFlags & 1) | 2));
  if (context != nullptr) context->joined.push_back(GetGuid());

  if ((flags & kAttachNoCopies) != 0 || (context != nullptr && context->noCopies)) return true;

  // Projection copies.
  CFramePlankFrame placed;
  plank.GetBottomLine3D(placed);
  std::vector<ProjRecord> records;
  CollectProjRecords(*this, records);
  if (sibling != nullptr && owner != nullptr) {
    const CFrameRelation* siblingOwner = sibling->GetRelations().FirstOfType(kRelMemberOf);
    CFrameElem* other = siblingOwner != nullptr ? owner->FindLayerByGuid(siblingOwner->guid) : nullptr;
    if (other != nullptr && other != this) CollectProjRecords(*other, records);
  }

  for (const ProjRecord& record : records) {
    // Gate by the sibling's copies: only where the sibling is drawn.
    IFramePlankHandler* siblingCopy = nullptr;
    if (siblingCopies != nullptr) {
      if (siblingCopies->empty()) break;
      bool otherId = false, carried = false;
      for (IFramePlankHandler* copy : *siblingCopies) {
        const CFrameRelation* drawn = copy->GetRelations().FirstOfType(kRelInDrawing);
        if (drawn == nullptr) continue;
        carried = carried || drawn->flag1 == record.id;
        if (!IsLayerOfElement(*this, drawn->guid)) continue;
        if (drawn->flag1 == record.id) {
          siblingCopy = copy;
          break;
        }
        otherId = true;
      }
      if (siblingCopy == nullptr && (otherId || !carried)) continue;
    }
    bool drawnThere = false;
    for (const auto& [key, relation] : plank.GetRelations().Relations()) {
      if (relation.type != kRelDrawingCopy || relation.flag1 != record.id) continue;
      CFrameElemBase* copy = OwnCopy(plank, relation.guid);
      const CFrameRelation* drawn = copy != nullptr ? copy->GetRelations().FirstOfType(kRelInDrawing) : nullptr;
      drawnThere =
          drawnThere || (drawn != nullptr && drawn->flag1 == record.id && IsLayerOfElement(*this, drawn->guid));
    }
    if (drawnThere) continue;

    if ((plank.kindMask & (kElemKindPlank | kElemKindBoard)) == 0) {
      Settings().LogF(&plank.Guid(),
                      "Unsupported type attached, cannot create projection. Please update element manually");
      continue;
    }

    // Where the copy goes: beside the record's copy as the plank lies beside its master.
    FrameVec x, y, d;
    record.copy->GetFreeViewAxes(x, y, d);
    const double scale = record.copy->GetProjScale();
    CFramePlankFrame shown;
    record.master->GetBottomLine3D(shown);
    const FrameVec delta = placed.S - shown.S;
    const API_Coord wanted{record.copy->Elem().object.pos.x + delta.Dot(x) * scale,
                           record.copy->Elem().object.pos.y + delta.Dot(y) * scale};
    IFramePlankHandler* like = siblingCopy != nullptr ? siblingCopy : record.copy;

    // An existing copy where the new one goes is reused.
    IFramePlankHandler* copy = nullptr;
    bool made = false;
    if (context != nullptr && context->existingCopy != nullptr && !context->reused) {
      const API_Coord at = context->existingCopy->Elem().object.pos;
      if (std::fabs(at.x - wanted.x) + std::fabs(at.y - wanted.y) < kReuseDistance) {
        copy = context->existingCopy;
        context->reused = true;
      }
    }
    if (copy == nullptr) {
      std::unique_ptr<CFrameElemBase> duplicate = plank.DuplicateElem(0);
      IFramePlankHandler* fresh = duplicate != nullptr ? duplicate->ToPlank() : nullptr;
      ProjViewRecord view;
      view.kind = kProjFree;
      view.camera = FreeViewCamera(x, y, d);
      view.scale = scale;
      if (fresh == nullptr || !fresh->ProjInit(view, plank, like->Elem().header.floorInd)) {
        Settings().LogF(&plank.Guid(),
                        "Unsupported type attached, cannot create projection. Please update element manually");
        continue;
      }
      fresh->flags |= 0xfff;
      copy = env.GetContainer().Add(std::move(duplicate)).ToPlank();
      made = true;
    }
    // The copy is seen from the top (2) when the drawing looks along the layer's
    // normal, else from the side (1): the new-element settings of that view.
    const NewElemKind viewKind =
        std::fabs(d.Dot(GetElemCoordGeo().normal)) > kEdgeParallelCos ? NewElemKind::ProjectionTop
                                                                      : NewElemKind::ProjectionSide;
    // Beside a sibling copy of the other kind (a plank beside a board, a board
    // beside a plank), or asked not to take the sibling's, the copy starts from the
    // element data's settings of its view.
    if (siblingCopy != nullptr &&
        ((flags & kAttachNoSiblingSettings) != 0 || IsBoard(*copy) != IsBoard(*siblingCopy))) {
      kl::CAcadXmlToElem converter;
      converter.Init(&copy->Elem(), &copy->GetParams());
      ApplyNewElemSettings(viewKind, converter);
      converter.Finish();
    }
    TakeElemField(*copy, copy->Elem().object.pos, wanted);
    TakeElemField(*copy, copy->Elem().header.floorInd, like->Elem().header.floorInd);
    // With relation flag bit 0 (the plank stays another element's) the copy is
    // grouped apart from the sibling copy's group (below).
    const bool groupBySibling = siblingCopy != nullptr && (relationFlags & 1) != 0;
    TakeElemField(*copy, copy->Elem().header.groupGuid, groupBySibling ? API_Guid{} : like->Elem().header.groupGuid);
    if ((flags & kAttachNoSiblingSettings) == 0) {
      TakeElemField(*copy, copy->Elem().header.layer, like->Elem().header.layer);
      // A plank drawn beside a board's copy takes its fill and section kind.
      if (siblingCopy != nullptr && !IsBoard(*copy) && IsBoard(*siblingCopy)) {
        copy->GetParams().SetNumIfChanged("iFill", Param(*siblingCopy, "iFill"));
        copy->GetParams().SetNumIfChanged("iFillFrom3D", Param(*siblingCopy, "iFillFrom3D"));
        copy->GetParams().SetNumIfChanged("iProfBlock", ProfBlockOfPanelBlock(Param(*siblingCopy, "iPanelBlock")));
      } else if (siblingCopy != nullptr && !IsBoard(*copy) && !IsBoard(*siblingCopy)) {
        auto* to = dynamic_cast<CFramePlankHandlerPlank*>(copy);
        auto* from = dynamic_cast<CFramePlankHandlerPlank*>(siblingCopy);
        if (to != nullptr && from != nullptr) {
          to->CopyIdSettingsFrom(*from);
          TakeElemField(*copy, copy->Elem().object.pos, wanted);
        }
      } else if (siblingCopy != nullptr && IsBoard(*copy) && IsBoard(*siblingCopy)) {
        // A board drawn beside a board's copy takes that copy's display.
        auto* to = dynamic_cast<CFrameBoardPanel*>(copy);
        auto* from = dynamic_cast<CFrameBoardPanel*>(siblingCopy);
        if (to != nullptr && from != nullptr) to->CopyDisplaySettings(*from);
      }
      // Grouped apart from the sibling copy's group: the settings taken above must
      // not bring it back.
      if (groupBySibling) TakeElemField(*copy, copy->Elem().header.groupGuid, API_Guid{});
    }
    UInt8 masterFlags = UInt8(relationFlags & ~kRelFlagOtherLayer);
    if (siblingCopy != nullptr && (flags & kAttachKeepCopyFlags) == 0) {
      const CFrameRelation* shows = siblingCopy->GetRelations().FirstOfType(kRelMaster);
      if (shows != nullptr) masterFlags = shows->flag2;
    }
    copy->GetRelations().RemoveType(kRelMaster);
    copy->GetRelations().Add(kRelMaster, plank.Guid(), 0, masterFlags);
    copy->GetRelations().Add(kRelInDrawing, GetGuid(), record.id, 0);
    // The caller's settings node has the last word on new copies; without one the
    // plank's own (a script's "xmlsettingsproj").
    const XMLItem lastWord =
        context != nullptr && !context->settings.IsEmpty() ? context->settings : OwnProjSettings(*this, plank);
    if (!lastWord.IsEmpty()) {
      kl::CAcadXmlToElem converter;
      converter.Init(&copy->Elem(), &copy->GetParams());
      ApplyNewElemSettings(viewKind, converter, lastWord);
      converter.Finish();
    }
    copy->SaveElem(true, false);
    if (made && siblingCopy != nullptr) {
      if (groupBySibling) {
        // Another element's plank: its copies made beside one sibling copy in this
        // command form a group of their own.
        kl::AddToNewGroup(env.Groups(), siblingCopy->Guid(), copy->Guid());
      } else if (IsNullGuid(copy->Elem().header.groupGuid) && IsNullGuid(siblingCopy->Elem().header.groupGuid)) {
        // Neither is grouped: the copy and the sibling's copy become one host group
        // when the command ends, so that they move together in the drawing.
        kl::AddToNewGroup(env.Groups(), siblingCopy->Guid(), siblingCopy->Guid());
        kl::AddToNewGroup(env.Groups(), siblingCopy->Guid(), copy->Guid());
      }
    }
    if (made) {
      // A drawing item of the frame the record's copy belongs to.
      API_Guid frame{};
      CFrameRelation item;
      if (FindFrameItem(*this, like->Guid(), frame, item) || FindFrameItem(*this, record.copy->Guid(), frame, item))
        AddFrameItem(frame, item, copy->Guid());
    }
    plank.GetRelations().Add(kRelDrawingCopy, copy->Guid(), record.id, 0);
  }
  if (context != nullptr && context->existingCopy != nullptr && !context->reused)
    context->existingCopy->MarkDeleted(false);
  return true;
}

bool CFrameElemParent::AttachToLayers(IFramePlankHandler& plank, std::vector<CFrameRelation>& relations,
                                      IFramePlankHandler* sibling,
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
    GetOpEnvX().CheckLayer(layer->Elem().header.layer, true, true);
    if (sibling == nullptr) {
      IFramePlankHandler* anyKind = nullptr;
      for (const auto& [key, relation] : layer->Relations().Relations()) {
        if ((relation.type != kRelLayerPlank && relation.type != kRelLayerBoard) || (relation.flag2 & 2) != 0) continue;
        if (relation.guid == plank.Guid()) continue;
        CFrameElemBase* h = GetElemX(relation.guid, kElemKindPlank | kElemKindBoard);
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
    if (layer->AttachPlank(plank, context, relationFlags, sibling, siblingCopies, flags)) {
      attached = true;
      flags |= kAttachNoCopies;
    }
  }
  return attached;
}

bool CFrameElemParent::DetachPlank(IFramePlankHandler& plank) {
  bool detached = false;
  for (auto& layer : layers) {
    const API_Guid& guid = layer->GetGuid();
    const bool owned = FindRelation(plank.GetRelations(), kRelMemberOf, guid) != nullptr;
    const bool listed = FindRelation(layer->Relations(), kRelLayerPlank, plank.Guid()) != nullptr ||
                        FindRelation(layer->Relations(), kRelLayerBoard, plank.Guid()) != nullptr;
    if (!owned && !listed) continue;
    GetOpEnvX().CheckLayer(layer->Elem().header.layer, true, true);
    RemoveCopiesInLayer(plank, *layer);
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
    CFrameElemParent element;
    if (!element.Open(layers.front().guid, true)) return false;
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
    const bool attached = element.AttachToLayers(*plank, layers, sibling, nullptr, 0, &context, true);
    element.Save();
    return attached;
  };
}
