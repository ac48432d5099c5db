// The generation of weatherboard sets from the faces of a run: each face's type
// program, the operations step, keeping a stored set that still fits, finishing a
// new set (IDs, material, group, relations, set data) and the runs that only change
// the stored sets (material, update flag).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Cladding/CoverHandler.hpp"
#include "Cladding/CoverPlanks.hpp"
#include "Cladding/CoverTypes.hpp"
#include "Core/ChangeHandler.hpp"
#include "ACAPI/HostCalls.hpp"
#include "Core/RenumElems.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Groups.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Operations/OpXml.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/RelationWalks.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/RelationWalks.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"
#include "CoverRead.hpp"

namespace {

bool IsOpening(const HostElementRecord& e) {
  return e.header.typeID == HostElemType::Window || e.header.typeID == HostElemType::Door;
}

// The plank takes the surface material: its own material, and, on a part that shows
// its own colour (iUseRgb3D), the material's colour; index 0 changes nothing.
void ApplySurfaceMaterial(IFramePlankHandler& plank, Int32 material) {
  if (material == 0 || !plank.IsObject()) return;
  TakeElemField(plank, plank.Elem().object.mat, material);
  TakeElemField(plank, plank.Elem().object.useOwnMat, UInt8(1));
  kl::CParamHandler& params = plank.GetParams();
  // A part without this parameter gets the material fields only.
  if (params.FindParam("iUseRgb3D") == nullptr) return;
  HostAttributeRecord attr{};
  attr.header.typeID = HostAttrType::Material;
  attr.header.index = material;
  if (const GSErrCode err = HostAttributeGet(&attr); err != NoError)
    kl::ThrowAcadException(err, "Weatherboards: the surface material %d", int(material));
  params.SetNum("iUseRgb3D", 1);
  params.SetNum("iRed", attr.material.red);
  params.SetNum("iGreen", attr.material.green);
  params.SetNum("iBlue", attr.material.blue);
}

// The planks of a face offered to the operation rules: each record's plank with its
// group name and its line's kind name.
class CFrameCoverOpXml : public CFrameOpXml {
 public:
  // The list is held by reference, so it must outlive the adapter.
  explicit CFrameCoverOpXml(CFrameCoverPlankList& list) : list_(list) {}
  void LoadPrefix(const std::string&) override {}
  void Reset() override { started_ = false; }
  // The first call after Reset goes to the first record and later calls move on by one, passing
  // over planks already marked deleted. GetCurrent may be called only after this has returned
  // true; otherwise it throws.
  bool Next() override {
    if (!started_) {
      it_ = list_.records.begin();
      started_ = true;
    } else if (it_ != list_.records.end()) {
      ++it_;
    }
    while (it_ != list_.records.end() && it_->plank->DeleteState() != kDeleteNone) ++it_;
    return it_ != list_.records.end();
  }
  void GetCurrent(CFrameOpXmlItem& item) override {
    if (!started_ || it_ == list_.records.end()) throw std::out_of_range("CFrameCoverOpXml::GetCurrent");
    item = CFrameOpXmlItem();
    item.plank = it_->plank;
    item.name = it_->group;
    // The kind name is given only for a record that has a line; for others the second name stays
    // as a fresh item has it.
    if (it_->line) item.second = it_->lineKind;
  }

 private:
  CFrameCoverPlankList& list_;
  std::list<CFrameCoverPlank>::iterator it_;
  bool started_ = false;
};

double Dist3(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Replaces every "#parentid#" of the text by the ID.
std::string WithParentId(std::string text, const std::string& id) {
  static const std::string kTag = "#parentid#";
  // The search goes on behind the inserted ID, so an ID that itself contains the tag cannot cause
  // an endless loop. "#parentid#-01" with the ID W3 becomes "W3-01".
  for (std::size_t at = text.find(kTag); at != std::string::npos; at = text.find(kTag, at + id.size()))
    text.replace(at, kTag.size(), id);
  return text;
}

}  // namespace

// --- stored sets ---------------------------------------------------------------------

bool StoredGroupMatch(const CFrameCmdContext& ctx, CoverHolderRecord& record, const CFrameRelationSet& holderRelations,
                      const CFrameCoverLines& face, const HostElementRecord& wall, bool& moved) {
  // Tells whether a stored set can serve the face as it now is. Shape, wall position and normal
  // must agree; a plain shift of the plane is made good here by moving the stored planks, and
  // moved tells the caller that the record must be written again.
  moved = false;
  const std::vector<CFrameCoverLine>& lines = face.geo.lines;
  // Lines are compared pair by pair, so the same lines in another order do not match.
  if (record.lines.size() != lines.size()) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const CFrameCoverLine& a = record.lines[i];
    const CFrameCoverLine& b = lines[i];
    if (std::fabs(a.x1 - b.x1) + std::fabs(a.y1 - b.y1) > 5e-4 || std::fabs(a.x2 - b.x2) + std::fabs(a.y2 - b.y2) > 5e-4 ||
        a.flag != b.flag || a.kind != b.kind || std::fabs(a.jamb - b.jamb) > 5e-4)
      return false;
  }
  // The wall's reference-line begin at its base, projected onto the stored plane.
  const HostStoryRecord* story = ctx.Scope().Stories().GetStory(wall.header.floorInd);
  // With a storey level of 3.0 and a bottom offset of -0.1 the base is at 2.9; a storey that is
  // not found counts as level 0.
  const double h0 = wall.wall.bottomOffset + (story != nullptr ? story->level : 0.0);
  const CFrameCoverPlane& p = record.plane;
  const double begin[3] = {wall.wall.begC.x, wall.wall.begC.y, h0};
  // s is the signed distance from the plane, which needs a unit normal. With normal (0, 1, 0), d =
  // -0.2 and begin (5, 0, 0), s is -0.2 and the projected point (5, 0.2, 0). The stored origin
  // must lie there, or the set does not belong to this wall position.
  const double s = p.a * begin[0] + p.b * begin[1] + p.c * begin[2] + p.d;
  const double onPlane[3] = {begin[0] - s * p.a, begin[1] - s * p.b, begin[2] - s * p.c};
  if (Dist3(onPlane, p.origin) > 1e-4) return false;
  // A turned plane cannot be mended by a shift, so the set is refused.
  if (std::fabs(p.a - face.plane.a) > 1e-4 || std::fabs(p.b - face.plane.b) > 1e-4 ||
      std::fabs(p.c - face.plane.c) > 1e-4)
    return false;
  if (Dist3(face.plane.origin, p.origin) > 1e-4) {
    const double dx = face.plane.origin[0] - p.origin[0], dy = face.plane.origin[1] - p.origin[1],
                 dz = face.plane.origin[2] - p.origin[2];
    // FinishSet lists the holder as its own member, so this loop moves it along with the other
    // planks. The lines need no change, as they are in face coordinates.
    for (const auto& entry : holderRelations.Relations()) {
      if (entry.second.type != kRelCoverMember) continue;
      IFramePlankHandler* plank = ctx.GetPlank(entry.second.guid, true);
      if (plank == nullptr || dynamic_cast<CFramePlankHandlerPlank*>(plank) == nullptr) continue;
      plank->Move(dx, dy, dz);
      plank->SaveElem(true, false);
    }
    const API_Guid keepWall = face.plane.wall;
    // p refers to this same plane, so the offset must be worked out before it is overwritten.
    record.plane = face.plane;
    record.plane.wall = keepWall;
    moved = true;
  }
  return true;
}

// Looks for a stored set that still fits the face and, if there is one, takes it out of the
// planned deletion. Without a change batch nothing is kept. On true the caller must discard the
// planks it has just made; on false the stored set stays in the deletion set if it was there.
bool CFrameCoverHandler::KeepStoredSet(CFrameCoverLines& face) {
  if (changes == nullptr || face.geo.lines.empty()) return false;
  HostElementRecord wall{};
  if (!coverread::ReadLiving(face.plane.wall, wall)) return false;
  CoverHolderRecord* candidate = nullptr;
  for (const CFrameCoverLine& line : face.geo.lines) {
    // Records are filed by opening, and a line's source leads to them. The first record whose
    // normal agrees is taken, so that the other side of the wall is not mistaken for this one.
    const auto it = records.find(line.source);
    if (it == records.end()) continue;
    for (const CoverHolderPtr& r : it->second)
      if (std::fabs(r->plane.a - face.plane.a) + std::fabs(r->plane.b - face.plane.b) +
              std::fabs(r->plane.c - face.plane.c) <=
          0.001) {
        candidate = r.get();
        break;
      }
    if (candidate != nullptr) break;
  }
  if (candidate == nullptr || !(candidate->plane.wall == face.plane.wall)) return false;
  // The wall as it was before the change, when the batch holds it.
  HostElementRecord wallThen = wall;
  // The stored plane was laid out from the old wall, so its origin has to be checked against the
  // old begin point. If a wall moves by 1, the old begin still matches the stored origin, and the
  // face's new origin then gives the shift of 1.
  if (const auto it = changes->find(wall.header.guid);
      it != changes->end() && it->second.HasPrevious() && it->second.previous.header.typeID == HostElemType::Wall)
    wallThen = it->second.previous;
  CFrameElemRelations holder;
  if (!coverread::Open(holder, candidate->holder)) return false;
  bool moved = false;
  if (!StoredGroupMatch(ctx, *candidate, holder.relations, face, wallThen, moved)) return false;
  // A changed opening ID renews texts made from it.
  for (const API_Guid& opening : face.openings) {
    const auto it = changes->find(opening);
    // An opening outside the batch, or one whose earlier ID was not recorded, gives nothing to
    // compare and does not prevent keeping the set.
    if (it == changes->end() || it->second.memo.elemInfoString == nullptr) continue;
    std::string then, now;
    kl::GetElemIdText(it->second.previous.header, it->second.memo, then);
    HostElementRecord current{};
    if (!coverread::ReadLiving(opening, current)) continue;
    now = coverread::IdText(opening);
    if (then != now) return false;
  }
  // CreatePlanks deletes what is left in deleteSet after all faces, so both the holder and its
  // members must come out here.
  deleteSet.erase(candidate->holder);
  for (const auto& entry : holder.relations.Relations())
    if (entry.second.type == kRelCoverMember) deleteSet.erase(entry.second.guid);
  keptHolders.insert(candidate->holder);
  // The planks now stand in the new plane; the stored data must follow, or the next comparison
  // would start from the old position.
  if (moved) {
    IFramePlankHandler* h = ctx.GetPlank(candidate->holder, true);
    if (h == nullptr) kl::ThrowAcadExceptionGuid(APIERR_GENERAL, candidate->holder, "CFrameCoverHandler: the holder");
    WriteCoverSetData(h->GetOwnData().store, candidate->side, candidate->plane, candidate->lines,
                      candidate->groupGuid);
    // Across all saves of the run the largest result is kept.
    saveResult = std::max(saveResult, h->SaveElem(true, false));
  }
  return true;
}

// --- generation ------------------------------------------------------------------------

void CFrameCoverHandler::CreatePlanks(int mode, const CFrameCoverToolSettings& settings) {
  // The modes from here up work on stored sets alone and never reach the faces.
  if (mode >= kCoverSetMaterial1) {
    ChangeStoredSets(mode, settings);
    return;
  }
  for (const CFrameCoverFacePtr& face : faces) {
    kl::CAcadWaitCursor wait;
    const XMLItem type = types.FindTypeX(face->side.TypeId());
    RunCreateNode(*face, type, settings);
  }
  // The replaced sets and what hangs on their planks go when the scope closes.
  kl::GuidSet doomed = deleteSet;
  // The deletion set is copied only after every face has run, because KeepStoredSet removes
  // entries from it until then. The planks' related elements are added to the copy.
  CollectRelatedOfSet(doomed);
  for (const API_Guid& g : doomed) {
    if (CFrameElemBase* h = ctx.Container().Find(g)) h->MarkDeleted(true);
    ctx.Scope().DeleteElem(g);
  }
  for (auto& [guid, holder] : elements) {
    // The elements' relations to the sets the run deletes go where the new ones come.
    for (const API_Guid& g : doomed) holder->relations.RemoveGuid(g);
    // Saving waits until now so that one save holds both the links FinishSet added to new holders
    // and the removal of links to deleted sets.
    if (const GSErrCode err = holder->Save(true); err != NoError)
      kl::ThrowAcadExceptionGuid(err, guid, "CFrameCoverHandler::CreatePlanks");
    kl::AttachObserver(holder->elem.header.guid);
  }
}

// Updates the stored sets in place, without making new planks. The material modes also recolour
// the member planks, and the update mode sets only the flag. A mode that matches none of these
// changes no field and simply writes the stored data again.
void CFrameCoverHandler::ChangeStoredSets(int mode, const CFrameCoverToolSettings& settings) {
  for (const auto& [opening, list] : records) {
    for (const CoverHolderPtr& record : list) {
      CoverHolderRecord& r = *record;
      CFrameCoverSide& side = r.side;
      // The first material belongs to sets with a non-zero side flag, the second to those with
      // flag 0; sets of the other side stay untouched.
      if (mode == kCoverSetMaterial1 && side.sideFlag == 0) continue;
      if (mode == kCoverSetMaterial2 && side.sideFlag != 0) continue;
      CFrameElemRelations relations;
      coverread::Open(relations, r.holder);
      if (mode == kCoverSetUpdateOff) side.updateOff = settings.updateOff;
      if (mode == kCoverSetMaterial1 || mode == kCoverSetMaterial2) {
        const CFrameCoverSide& from = mode == kCoverSetMaterial1 ? settings.side1 : settings.side2;
        side.materialIndex = from.materialIndex;
        side.SetMaterial(from.Material());
        for (const auto& entry : relations.relations.Relations()) {
          // The holder counts among its own members, so it takes the material here as well.
          if (entry.second.type != kRelCoverMember) continue;
          IFramePlankHandler* plank = ctx.GetPlank(entry.second.guid, true);
          if (plank == nullptr || !plank->IsObject()) continue;
          ApplySurfaceMaterial(*plank, side.materialIndex);
        }
      }
      IFramePlankHandler* holder = ctx.GetPlank(r.holder, true);
      if (holder == nullptr || !holder->IsObject())
        kl::ThrowAcadExceptionGuid(APIERR_GENERAL, r.holder, "CFrameCoverHandler::CreatePlanks");
      WriteCoverSetData(holder->GetOwnData().store, side, r.plane, r.lines, r.groupGuid);
      // The error is thrown again with the holder's GUID so that the message names the element;
      // its own code is kept if it has one.
      try {
        saveResult = std::max(saveResult, holder->SaveElem(true, false));
      } catch (const kl::CAcadException& e) {
        kl::ThrowAcadExceptionGuid(kl::ErrorCodeOr(e, APIERR_GENERAL), r.holder, "CFrameCoverHandler::CreatePlanks");
      }
    }
  }
}

// Runs the type's create steps in document order, which matters because operations work on the
// records that earlier steps have left in the list. Steps with an unknown name are passed over.
void CFrameCoverHandler::RunCreateNode(CFrameCoverLines& face, const XMLItem& type,
                                       const CFrameCoverToolSettings& settings) {
  CFrameCoverPlankList list(ctx, types, face);
  const XMLItem create = type.GetChildByPathX("create");
  for (Int32 i = 0, n = create.GetChildCount(); i < n; ++i) {
    const XMLItem child = create.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr) continue;
    if (std::strcmp(name, "linegroup") == 0) {
      RunCoverLineGroup(list, child, type, settings);
    } else if (std::strcmp(name, "operations") == 0) {
      RunOperations(list, child);
    } else if (std::strcmp(name, "scriptplanks") == 0) {
      RunCoverScriptPlanks(list, child, type, settings);
    }
  }
  // The comparison comes after the new planks are made, so when the stored set stays they must all
  // be marked deleted or the face would carry both.
  if (KeepStoredSet(face)) {
    for (CFrameCoverPlank& r : list.records) r.plank->MarkDeleted(true);
    return;
  }
  FinishSet(list, face, type);
}

// Runs the operation rules over the face's planks and then gives each new plank they produce a
// record of its own, so that FinishSet treats it like the rest.
void CFrameCoverHandler::RunOperations(CFrameCoverPlankList& list, const XMLItem& node) {
  XMLItem rules = node;
  // A "ref" attribute replaces the node by the named preset; the node's own content is then not
  // used.
  if (const char* ref = node.GetAttr("ref")) rules = types.FindOpPreset(ref);
  CFrameCoverOpXml adapter(list);
  adapter.RunXmlOps(rules);
  const CPlanePoly plane = list.Face().plane.ToPlanePoly();
  for (IFramePlankHandler* made : adapter.newPlanks) {
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(made);
    CklgeoPoly outline;
    double area = 0;
    bool keep = timber != nullptr;
    if (keep) {
      CFramePlankBody body(made);
      // Pieces with no outline on the face plane or with too small an area are dropped: 0.1 by
      // 0.02 gives 0.002 and goes, 0.1 by 0.03 gives 0.003 and stays.
      keep = body.GetFaceOutline(plane, outline, false) && outline.GetArea(area) && area >= 0.0025;
    }
    // The record of the plank it was copied from, followed back to the first one.
    const CFrameCoverPlank* origin = nullptr;
    if (keep) {
      API_Guid from = made->createdFrom;
      // If A was copied from a listed plank P and B from A, the walk for B goes to A and, if A has
      // no record, on to P. The limit of 64 steps ends a chain that loops back on itself.
      for (int depth = 0; depth < 64 && origin == nullptr && !IsNullGuid(from); ++depth) {
        for (const CFrameCoverPlank& r : list.records)
          if (r.plank->Guid() == from) origin = &r;
        if (origin == nullptr) {
          CFrameElemBase* source = ctx.Container().Find(from);
          from = source != nullptr ? source->createdFrom : API_Guid{};
        }
      }
    }
    // Without a record to inherit from, the plank would have no source, line or group, so it is
    // discarded like an unusable piece.
    if (!keep || origin == nullptr) {
      made->MarkDeleted(true);
      continue;
    }
    // Group, line and source come from the origin's record; only the plank and its end points are
    // the piece's own.
    CFrameCoverPlank copy = *origin;
    copy.plank = timber;
    CFramePlankFrame frame;
    made->GetBottomLine3D(frame);
    list.Face().plane.ToFace(frame.S, copy.x1, copy.y1);
    list.Face().plane.ToFace(frame.E, copy.x2, copy.y2);
    list.records.push_back(copy);
  }
  adapter.newPlanks.clear();
}

// Turns the listed planks into a stored set: IDs first, then material, saving, grouping and
// relations, and last the set data on the holder. A face without planks makes no set.
void CFrameCoverHandler::FinishSet(CFrameCoverPlankList& list, CFrameCoverLines& face, const XMLItem& type) {
  if (list.records.empty()) return;
  // IDs from the type's sample ID, "#parentid#" the source opening's ID.
  if (const char* idstr = type.GetAttr("idstr")) {
    CFrameRenumElems run;
    std::string error;
    // A bad format is only logged; the set is still finished, with the IDs its planks already
    // have.
    if (!ParseIdFormat(ctx.Texts(), run, idstr, error, -1, -1)) {
      ctx.LogF(nullptr, "Weatherboards, bad idstr=%s - cannot assign IDs\n%s", idstr, error.c_str());
    } else {
      std::vector<IFrameRenumElem*> items;
      for (CFrameCoverPlank& r : list.records) items.push_back(r.plank);
      run.Renumber(nullptr, &items, 0);
      // Each source opening's ID is read once and reused for its other planks.
      std::map<API_Guid, std::string, kl::GuidLess> parentIds;
      for (CFrameCoverPlank& r : list.records) {
        const std::string id = r.plank->GetId();
        if (id.find("#parentid#") == std::string::npos) continue;
        auto it = parentIds.find(r.source);
        if (it == parentIds.end()) {
          std::string text;
          // A plank without a source gets an empty text, so the tag simply disappears from its ID.
          if (!IsNullGuid(r.source)) text = coverread::IdText(r.source);
          it = parentIds.emplace(r.source, text).first;
        }
        r.plank->SetId(WithParentId(id, it->second).c_str());
      }
    }
  }
  // The first plank carries the whole set. It is also the first one saved below, so its GUID can
  // be checked before the other planks refer to it.
  CFramePlankHandlerPlank* holder = list.records.front().plank;
  const Int32 material = face.side.materialIndex;
  bool first = true;
  for (CFrameCoverPlank& r : list.records) {
    CFramePlankHandlerPlank& plank = *r.plank;
    if (!first) plank.GetRelations().Add(kRelCoverHolder, holder->Guid());
    ApplySurfaceMaterial(plank, material);
    saveResult = std::max(saveResult, plank.SaveElem(true, true));
    if (first && IsNullGuid(holder->Guid())) {
      // A holder that did not come to be carries no set: its planks go too.
      for (CFrameCoverPlank& other : list.records) other.plank->MarkDeleted(true);
      return;
    }
    // Planks that were deleted or not created during saving stay out of the group and the member
    // list.
    if (plank.DeleteState() == kDeleteNone && !IsNullGuid(plank.Guid())) {
      kl::AddToNewGroup(ctx.Scope().Groups(), holder->Guid(), plank.Guid());
      holder->GetRelations().Add(kRelCoverMember, plank.Guid());
    }
    first = false;
  }
  // The openings of the face and their walls.
  kl::GuidSet sources;
  for (const API_Guid& g : face.openings) {
    sources.insert(g);
    HostElementRecord e{};
    // A wall shared by two windows enters the set once. The owner is read only for windows and
    // doors, since it belongs to their part of the record.
    if (coverread::ReadLiving(g, e) && IsOpening(e)) sources.insert(e.opening.owner);
  }
  for (const API_Guid& g : sources) {
    holder->GetRelations().Add(kRelCoverSource, g);
    // The link back to the holder is only added in memory; CreatePlanks saves these elements after
    // all faces are done.
    const auto it = elements.find(g);
    if (it != elements.end()) it->second->relations.Add(kRelCoverHolder, holder->Guid());
  }
  // The holder is its own holder and member, so code that walks the members, such as
  // StoredGroupMatch and ChangeStoredSets, reaches it without a special case.
  holder->GetRelations().Add(kRelCoverHolder, holder->Guid());
  holder->GetRelations().Add(kRelCoverMember, holder->Guid());
  WriteCoverSetData(holder->GetOwnData().store, face.side, face.plane, face.geo.lines, face.groupGuid);
  // The second save is needed because the member and source relations and the set data were added
  // after the holder's first one.
  saveResult = std::max(saveResult, holder->SaveElem(true, true));
  madeHolders.insert(holder->Guid());
}
