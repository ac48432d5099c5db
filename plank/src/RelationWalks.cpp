// The walks over element relations that open handlers in the environment: the
// elements deleted together with an element, the related elements a selection grows
// to, and the deletion of a list with them (Plank/RelationWalks.hpp).
#include "Plank/RelationWalks.hpp"

#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"

namespace {

bool IsFollowedRecursiveType(Int32 type) {
  return type == kRelMemberOf || type == kRelMaster || type == kRelDrawingCopyLink || type == kRelInDrawing ||
         type == kRelDrawingSource || (type >= kRelLayerPlank && type <= kRelLayerBoard);
}

// The element's relations: its handler's in the outermost environment when it
// has one there, else as read from the element.
CFrameRelationSet RelationsOf(const API_Guid& guid) {
  if (CFrameOpEnv::Newest() != nullptr)
    if (CFrameElemBase* handler = GetOpEnvX().GetContainer().Find(guid)) return handler->GetRelations();
  CFrameElemRelations holder;
  holder.OpenGuid(guid, false);
  return std::move(holder.relations);
}

}  // namespace

namespace {

// A projection copy is deleted with its master (and the master's other copies)
// when it is no plank, or when the plank asks for it and the relation does not
// keep the master.
bool FollowsMaster(IFramePlankHandler* plank, const CFrameRelation& r) {
  if (plank == nullptr) return true;
  double deleteRelated = 0;
  return plank->GetProp(kPropProjDelRelated, deleteRelated) && deleteRelated != 0 && (r.flag2 & kRelKeepMaster) == 0;
}

// CollectRelated over an element's relations; `plank` null for an element that is none.
void CollectRelatedOfRelations(const CFrameRelationSet& relations, IFramePlankHandler* plank, kl::GuidSet& out) {
  for (const auto& entry : relations.Relations()) {
    const CFrameRelation& r = entry.second;
    if (r.type == kRelDrawingCopy) {
      out.insert(r.guid);
    } else if (r.type == kRelMaster && FollowsMaster(plank, r)) {
      CFrameElemRelations master;
      if (!master.OpenGuid(r.guid, false) && master.error != NoError && master.error != APIERR_BADID)
        kl::ThrowAcadExceptionGuid(master.error, r.guid, "CollectRelated");
      for (const auto& m : master.relations.Relations())
        if (m.second.type == kRelProjCopy || m.second.type == kRelDrawingCopy) out.insert(m.second.guid);
      out.insert(r.guid);
    }
  }
}

}  // namespace

void CollectRelated(CFrameElemBase& handler, kl::GuidSet& out) {
  CollectRelatedOfRelations(handler.GetRelations(), handler.ToPlank(), out);
}

void CollectRelatedOfGuid(const API_Guid& guid, kl::GuidSet& out) {
  if (CFrameOpEnv::Newest() == nullptr) return;
  if (CFrameElemBase* handler = GetElemX(guid, kElemKindsAll)) CollectRelated(*handler, out);
}

void CollectRelatedOfSet(kl::GuidSet& set) {
  kl::GuidSet found;
  for (const API_Guid& guid : set) CollectRelatedOfGuid(guid, found);
  kl::InsertGuidSet(set, found);
}

void CollectRelatedRecursive(const API_Guid& guid, kl::GuidSet& out) {
  out.insert(guid);
  std::vector<API_Guid> pending{guid};
  while (!pending.empty()) {
    const API_Guid current = pending.back();
    pending.pop_back();
    const CFrameRelationSet relations = RelationsOf(current);
    for (const auto& entry : relations.Relations()) {
      const CFrameRelation& r = entry.second;
      if (r.type == kRelCoverLast) continue;
      if (out.insert(r.guid).second && IsFollowedRecursiveType(r.type)) pending.push_back(r.guid);
    }
  }
}

GSErrCode CollectElemRelationsForList(kl::CElemListHolder& list, bool includeRelated) {
  CFrameOpEnv* env = CFrameOpEnv::Newest();
  if (includeRelated) {
    kl::GuidSet related;
    try {
      for (std::size_t i = 0; i < list.Count(); ++i) {
        const API_Guid guid = list.GetItem(i)->guid;
        if (CFrameElemBase* handler = env != nullptr ? env->GetContainer().Find(guid) : nullptr) {
          CollectRelated(*handler, related);
          continue;
        }
        // Through a handler of its own, never registered; an element no kind
        // opens is taken as no plank.
        CFrameElemRelations holder;
        if (!holder.OpenGuid(guid, false) && holder.error != NoError && holder.error != APIERR_BADID)
          return holder.error;
        if (std::unique_ptr<CFrameElemBase> own = CreateElemHandler(holder.elem, kElemKindsAll))
          CollectRelated(*own, related);
        else
          CollectRelatedOfRelations(holder.relations, nullptr, related);
      }
    } catch (const kl::CAcadException& e) {
      return kl::ErrorCodeOr(e, GSErrCode(APIERR_GENERAL));
    }
    const GSErrCode err = list.AddGuidSet(related);
    if (err != NoError) return err;
  }
  if (env != nullptr) env->GetContainer().MarkDeleted(list, true);
  return list.DeleteElems();
}
