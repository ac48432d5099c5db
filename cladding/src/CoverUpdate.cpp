/*
 * Keeps cover planks in step with edited walls and openings, and rebuilds covers on request. A
 * covered element points by a kRelCoverHolder relation at one plank of its set, the holder, whose
 * kRelCoverMember and kRelCoverSource relations list the planks and the elements they were made
 * from. ApplyCoverChanges sorts a batch of changes, and RecreateCovers a list or the whole plan,
 * into openings to cover and planks to remove. Both pass these sets to CFrameCoverHandler, with
 * UpdateFaces before CreatePlanks. When a holder plank is deleted, its role moves to another
 * member so that the set can still be found.
 */
#include "Cladding/CoverUpdate.hpp"

#include <algorithm>

#include "Cladding/CoverHandler.hpp"
#include "Cladding/CoverSetData.hpp"
#include "Cladding/CoverTypes.hpp"
#include "Core/KindRegistry.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/RelationWalks.hpp"
#include "Plank/Relations.hpp"
#include "CoverRead.hpp"

namespace {

bool IsOpening(const HostElementRecord& e) {
  return e.header.typeID == HostElemType::Window || e.header.typeID == HostElemType::Door;
}

// Reads an element; a deleted one counts as read. NoError, APIERR_DELETED or
// APIERR_BADID; other errors throw.
GSErrCode ReadKeepingDeleted(const API_Guid& guid, HostElementRecord& out) { return coverread::Read(guid, out); }

std::vector<API_Guid> WallOpenings(const API_Guid& wall) { return coverread::WallOpenings(wall); }

// Points the element's relations at the new holder instead of the deleted one.
void Repoint(const API_Guid& element, const API_Guid& deleted, const API_Guid& holder) {
  CFrameElemRelations rel;
  if (!coverread::Open(rel, element)) return;
  // The old link goes before the new one is added, so the element does not name two holders.
  rel.relations.RemoveGuid(deleted);
  rel.relations.Add(kRelCoverHolder, holder);
  if (const GSErrCode err = rel.Save(true); err != NoError)
    kl::ThrowAcadExceptionGuid(err, element, "HandOverCoverHolder");
}

}  // namespace

// Goes from the element to its holder and from there to the members: a holder listing three
// members adds three guids to deleteSet. An element that was not read with NoError still gives up
// its planks but does not enter openings, so it is not covered again.
void CollectCoverOfElem(const HostElementRecord& element, GSErrCode readError, kl::GuidSet& deleteSet,
                        kl::GuidSet* openings) {
  CFrameElemRelations own;
  coverread::Open(own, element);
  for (const auto& entry : own.relations.Relations()) {
    if (entry.second.type != kRelCoverHolder) continue;
    if (readError == NoError && openings != nullptr) openings->insert(element.header.guid);
    CFrameElemRelations holder;
    coverread::Open(holder, entry.second.guid);
    for (const auto& member : holder.relations.Relations())
      if (member.second.type == kRelCoverMember) deleteSet.insert(member.second.guid);
  }
}

void AddOpeningIfCovered(const HostElementRecord& opening, kl::GuidSet& openings) {
  CFrameElemRelations own;
  coverread::Open(own, opening);
  if (own.relations.FirstOfType(kRelCoverHolder) != nullptr) openings.insert(opening.header.guid);
}

// Does nothing when the plank has no relations or no cover data, or when no other member is left
// alive.
void HandOverCoverHolder(const API_Guid& plank, const CFrameChangeRecord& change) {
  CFrameElemRelations p;
  HostElementRecord record = change.previous;
  // A typeID of 0 means the change carries no earlier record, so the plank is read from the model
  // instead.
  if (record.header.typeID == 0) {
    if (coverread::Read(plank, record) == APIERR_BADID) return;
  }
  record.header.guid = plank;
  coverread::Open(p, record);
  CoverHolderRecord data;
  if (p.relations.Empty() || !data.Read(plank, p.store)) return;
  // The first other member still in the model takes the role.
  API_Guid next{};
  for (const auto& entry : p.relations.Relations()) {
    const CFrameRelation& r = entry.second;
    HostElementRecord member{};
    // ReadLiving passes over members that are gone themselves, for instance deleted together with
    // this plank.
    if (r.type != kRelCoverMember || r.guid == plank || !coverread::ReadLiving(r.guid, member)) continue;
    next = r.guid;
    break;
  }
  if (IsNullGuid(next)) return;
  CFrameElemRelations n;
  if (!coverread::Open(n, next)) return;
  n.relations.RemoveGuid(plank);
  // The new holder points at itself too, so the step from element to holder works the same from
  // each plank of the set.
  n.relations.Add(kRelCoverHolder, next);
  for (const auto& entry : p.relations.Relations()) {
    const CFrameRelation& r = entry.second;
    if (r.type == kRelCoverMember) {
      if (r.guid == plank) continue;
      n.relations.Add(kRelCoverMember, r.guid);
      // The new holder is listed as a member as well, but its relations are already open in n.
      // Repoint would open and save a second copy of them beside the one saved below.
      if (r.guid == next) continue;
      Repoint(r.guid, plank, next);
    } else if (r.type == kRelCoverSource) {
      n.relations.Add(kRelCoverSource, r.guid);
      Repoint(r.guid, plank, next);
    }
  }
  WriteCoverSetData(n.store, data.side, data.plane, data.lines, data.groupGuid);
  if (const GSErrCode err = n.Save(true); err != NoError) kl::ThrowAcadExceptionGuid(err, next, "HandOverCoverHolder");
}

void ApplyCoverChanges(const CFrameCmdContext& ctx, const CFrameChangeHandler::ChangeMap& changes,
                       kl::GuidSet& deleteList) {
  // d gathers planks to delete, o openings to cover again, and w living walls whose openings are
  // looked at once the whole map is sorted. As sets they take each guid once: a moved wall with
  // two changed windows enters w a single time.
  kl::GuidSet d, o, w;
  for (const auto& [guid, change] : changes) {
    if ((change.flags & kChangeIgnore) != 0) continue;
    const bool deleted = (change.flags & kChangeDeleted) != 0;
    if (change.elemType == HostElemType::Wall) {
      if (!deleted) {
        w.insert(guid);
        continue;
      }
      HostElementRecord wall{};
      const GSErrCode err = ReadKeepingDeleted(guid, wall);
      if (err != NoError && err != APIERR_DELETED) continue;
      for (const API_Guid& g : WallOpenings(guid)) {
        HostElementRecord opening{};
        const GSErrCode oerr = ReadKeepingDeleted(g, opening);
        // The wall is gone, so its openings give up their planks and are not put in o, even where
        // they can still be read.
        if (oerr == NoError || oerr == APIERR_DELETED) CollectCoverOfElem(opening, oerr, d, nullptr);
      }
      // Without an openings set the read error has no effect, so NoError serves for a deleted wall
      // as well.
      CollectCoverOfElem(wall, NoError, d, nullptr);
    } else if (change.elemType == HostElemType::Window || change.elemType == HostElemType::Door) {
      HostElementRecord opening{};
      const GSErrCode err = ReadKeepingDeleted(guid, opening);
      if (err != NoError && err != APIERR_DELETED) continue;
      if (err == APIERR_DELETED || deleted) CollectCoverOfElem(opening, APIERR_DELETED, d, nullptr);
      HostElementRecord wall{};
      // The change may affect the cover of the neighbouring openings, so the whole owner wall is
      // gone through again. An opening that still lives gives up its old planks there, not here.
      if (coverread::ReadLiving(opening.opening.owner, wall)) w.insert(wall.header.guid);
    } else if (change.elemType == HostElemType::Object && deleted &&
               ctx.Services().Kinds().IsLibPartOf(change.libIndex, FramePart::Timber)) {
      // Runs before the loop over w, which then reaches the set through its new holder.
      HandOverCoverHolder(guid, change);
    }
  }
  for (const API_Guid& wall : w)
    for (const API_Guid& g : WallOpenings(wall)) {
      HostElementRecord opening{};
      const GSErrCode err = ReadKeepingDeleted(g, opening);
      if (err == NoError || err == APIERR_DELETED) CollectCoverOfElem(opening, err, d, &o);
    }
  if (!o.empty()) {
    CFrameCoverHandler handler(ctx, GetCoverXml(ctx.Services()));
    CFrameCoverToolSettings settings;
    ReadCoverToolSettings(ctx.Services(), settings);
    handler.UpdateFaces(o, d, &changes);
    handler.CreatePlanks(kCoverCreate, settings);
  }
  if (!d.empty()) {
    // Applied to the finished set d before the merge; what the caller's deleteList already held
    // stays in it.
    CollectRelatedOfSet(d);
    deleteList.insert(d.begin(), d.end());
  }
}

// A null list takes the windows and doors of the whole plan. Returns the number of openings
// gathered, 0 when none of them was covered.
int RecreateCovers(const CFrameCmdContext& ctx, const std::vector<API_Guid>* list) {
  kl::CAcadWaitCursor wait;
  kl::GuidSet o, d;
  if (list != nullptr) {
    // The set drops repeated guids, so an element listed twice is handled once.
    const kl::GuidSet ordered(list->begin(), list->end());
    for (const API_Guid& guid : ordered) {
      HostElementRecord e{};
      // A listed element that cannot be read stops the command, whereas ApplyCoverChanges passes
      // over such elements.
      if (const GSErrCode err = kl::GetElemByGuid(0, guid, e); err != NoError)
        kl::ThrowAcadExceptionGuid(err, guid, "RecreateCovers");
      if (IsOpening(e)) {
        AddOpeningIfCovered(e, o);
      } else if (e.header.typeID == HostElemType::Wall) {
        for (const API_Guid& g : WallOpenings(guid)) {
          HostElementRecord opening{};
          if (coverread::ReadLiving(g, opening)) AddOpeningIfCovered(opening, o);
        }
      } else {
        // Other elements, such as planks, count through the kRelCoverSource relations they carry
        // themselves. Sources that are not windows or doors are left out.
        CFrameElemRelations own;
        coverread::Open(own, e);
        for (const auto& entry : own.relations.Relations()) {
          HostElementRecord source{};
          if (entry.second.type == kRelCoverSource && coverread::ReadLiving(entry.second.guid, source) &&
              IsOpening(source))
            o.insert(source.header.guid);
        }
      }
    }
  } else {
    for (Int32 type : {HostElemType::Window, HostElemType::Door}) {
      kl::CAcadFilterElemList all;
      all.Fill(type, 2, 0);
      if (all.Error() != NoError) kl::ThrowAcadException(all.Error(), "RecreateCovers: the openings");
      for (const API_Guid& g : all.Guids()) {
        HostElementRecord opening{};
        if (coverread::ReadLiving(g, opening)) AddOpeningIfCovered(opening, o);
      }
    }
  }
  // The openings the found sets were made from, and those sets' planks.
  for (auto it = o.begin(); it != o.end(); ++it) {
    CFrameElemRelations own;
    coverread::Open(own, *it);
    for (const auto& entry : own.relations.Relations()) {
      if (entry.second.type != kRelCoverHolder) continue;
      CFrameElemRelations holder;
      coverread::Open(holder, entry.second.guid);
      for (const auto& rel : holder.relations.Relations()) {
        HostElementRecord source{};
        if (rel.second.type == kRelCoverSource && coverread::ReadLiving(rel.second.guid, source) &&
            IsOpening(source))
          o.insert(source.header.guid);
        // Openings of one set lead to the same holder, and d keeps its planks once: two windows
        // sharing ten planks give ten entries.
        if (rel.second.type == kRelCoverMember) d.insert(rel.second.guid);
      }
    }
  }
  if (!o.empty()) {
    CFrameCoverHandler handler(ctx, GetCoverXml(ctx.Services()));
    CFrameCoverToolSettings settings;
    ReadCoverToolSettings(ctx.Services(), settings);
    handler.UpdateFaces(o, d, nullptr);
    handler.CreatePlanks(kCoverCreate, settings);
  }
  return int(o.size());
}
