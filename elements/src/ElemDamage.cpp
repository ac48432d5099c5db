// Damaged element data: what a layer refused when it was read, the checks of the
// links between layers and of the planks and boards they list, and the one notice
// per command of the work a damaged element refuses (Elem.hpp, ElemParent.hpp).
//
// Invariant: a refused part is never rewritten from what was understood of it. The
// element data's blocks stay in the layer's store as stored (CFrameElemData::Save),
// a relations block that does not read stays while the set is unchanged
// (CFrameRelationSet), and every command that would change the set or the planks and
// boards from a damaged element (regeneration, relinking, renumbering) asks
// RefuseDamaged first. A plank or board owned by another element's layer never
// enters a layer's list, so no command of this element reaches it.
#include <cstring>
#include <string>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "ElemDamageLinks.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/Relations.hpp"

namespace {

std::string GuidText(const API_Guid& g) { return GS::Guid(g).ToString(); }

// The owner relations (1003 without flag bits 0 and 1) of a listed plank or board and
// whether its relations read: from its handler when the command has it open (it may
// have changed since it was read), else from the host.
struct MemberOwners {
  bool found = false;    // the element exists
  bool refused = false;  // its relations block does not read
  bool layer = false;    // it is an element layer, no plank or board
  std::vector<API_Guid> owners;
};

bool IsElemLayer(const CFrameCmdContext& ctx, const HostElementRecord& e) {
  return e.header.typeID == HostElemType::Object &&
         ctx.Services().Kinds().IsLibPartOf(e.object.libInd, FramePart::Element);
}

MemberOwners OwnersOf(const CFrameCmdContext& ctx, const API_Guid& member) {
  MemberOwners out;
  const CFrameRelationSet* set = nullptr;
  CFrameElemRelations read;
  CFrameElemBase* open = nullptr;
  open = ctx.Container().Find(member);
  if (open != nullptr) {
    if (open->DeleteState() != kDeleteNone) return out;
    out.layer = IsElemLayer(ctx, open->Elem());
    set = &open->GetRelations();
  } else {
    read.OpenGuid(member, false);
    if (read.error == APIERR_BADID || read.error == APIERR_DELETED) return out;
    if (read.error == kl::kErrChunkImageRefused) {  // its data blocks do not read at all
      out.found = out.refused = true;
      out.layer = IsElemLayer(ctx, read.elem);
      return out;
    }
    // Any other answer is the host failing, not the member: the command fails.
    if (read.error != NoError) kl::ThrowAcadExceptionGuid(read.error, member, "CFrameElemParent::CheckMembers");
    out.layer = IsElemLayer(ctx, read.elem);
    set = &read.relations;
  }
  out.found = true;
  out.refused = set->KeepsRefusedBlock();
  for (const auto& [key, relation] : set->Relations())
    if (relation.type == kRelMemberOf && (relation.flag2 & 0x3) == 0) out.owners.push_back(relation.guid);
  return out;
}

// The relations of a stored "FRRE" block as written: its records without the text
// list. Empty for a block that does not read (the set refuses it itself).
std::vector<CFrameRelation> StoredRelations(const kl::CAcadChunkStore& store) {
  std::vector<CFrameRelation> out;
  const kl::CAcadChunk* header = nullptr;
  const auto* data = static_cast<const unsigned char*>(store.GetChunk(kRelationsTag, &header));
  if (data == nullptr || header->version > kRelationsVersion || header->length < kRelationsHeaderSize) return out;
  const UInt64 size = header->version == 0 ? kRelationRecordSizeV0 : kRelationRecordSize;
  UInt32 count = 0;
  std::memcpy(&count, data, sizeof count);
  if (count > (UInt64(header->length) - kRelationsHeaderSize) / size) return out;
  for (UInt64 i = 0; i < count; ++i) {
    const unsigned char* p = data + kRelationsHeaderSize + i * size;
    CFrameRelation r;
    std::memcpy(&r.type, p, sizeof r.type);
    r.flag1 = p[4];
    r.flag2 = p[5];
    r.flag3 = p[6];
    std::memcpy(&r.guid, p + 8, sizeof r.guid);
    if (header->version != 0) {
      std::memcpy(&r.reserved1, p + 24, sizeof r.reserved1);
      std::memcpy(&r.reserved2, p + 32, sizeof r.reserved2);
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace

void KeepDanglingLayerLinks(CFrameElem& layer) {
  CFrameRelationSet& set = layer.Relations();
  if (set.KeepsRefusedBlock()) return;
  std::vector<CFrameRelation> dropped;
  bool link = false;
  for (const CFrameRelation& r : StoredRelations(layer.Object().GetOwnData().store)) {
    if (set.Count(r) != 0) continue;
    dropped.push_back(r);
    if (r.type == kRelLayerLayer) link = true;
  }
  if (!link) return;
  for (const CFrameRelation& r : dropped) set.Insert(r);
  set.keep = true;
  for (const CFrameRelation& r : dropped)
    if (r.type == kRelLayerLayer)
      layer.RefuseRelations("its link to the layer " + GuidText(r.guid) + " names no element");
}

void LogElemRefusalOnce(const CFrameCmdContext& ctx, const API_Guid& element, const std::string& key,
                        const std::string& line) {
  if (ctx.Scope().GetElemOpEnvData().refusalsNoted.insert(GuidText(element) + "/" + key).second)
    ctx.LogF(&element, "%s", line.c_str());
}

// --- a layer -----------------------------------------------------------------------------

std::vector<SFrameElemRefusal> CFrameElem::Refusals() const {
  std::vector<SFrameElemRefusal> all = data_.refused;
  all.insert(all.end(), refused_.begin(), refused_.end());
  return all;
}

void CFrameElem::RefuseRelations(const std::string& reason) {
  for (const SFrameElemRefusal& r : refused_)
    if (r.reason == reason) return;
  refused_.push_back({"FRRE", reason});
  LogElemRefusalOnce(Ctx(), GetGuid(), "FRRE",
                     "Element layer " + GetIdText() + ": block \"FRRE\" refused (" +
                         reason + "): kept as stored");
}

// --- an element -------------------------------------------------------------------------

CFrameElem* CFrameElemParent::DamagedLayer() const {
  for (const auto& layer : layers)
    if (layer->Damaged()) return layer.get();
  return nullptr;
}

bool CFrameElemParent::RefuseDamaged(const char* work) { return RefuseDamaged(nullptr, work); }

bool CFrameElemParent::RefuseDamaged(const CFrameCmdContext& ctx, const char* work) {
  return RefuseDamaged(&ctx, work);
}

bool CFrameElemParent::RefuseDamaged(const CFrameCmdContext* ctx, const char* work) {
  CFrameElem* layer = DamagedLayer();
  if (layer == nullptr) return false;
  const SFrameElemRefusal damage = layer->Refusals().front();
  const std::string key = std::string("work/") + work;
  const std::string line = "Element ID=" + GetId() + ": " + work + " refused: block \"" + damage.block +
                           "\" of layer " + GuidText(layer->GetGuid()) + " is damaged (" + damage.reason + ")";
  LogElemRefusalOnce(ctx != nullptr ? *ctx : layer->Ctx(), layer->GetGuid(), key, line);
  return true;
}

// Only what a layer lists as its own is checked: a listing flagged as another
// layer's or element's is never worked on as this element's. A plank owned by another
// element is left out of the layer's list; a board needs no such care.
void CFrameElemParent::CheckMembers(const CFrameCmdContext& ctx) {
  // The element's layers: those opened and those they link to.
  kl::GuidSet own;
  for (const auto& layer : layers) {
    own.insert(layer->GetGuid());
    for (const auto& [key, relation] : layer->Relations().Relations())
      if (relation.type == kRelLayerLayer) own.insert(relation.guid);
  }
  for (const auto& layer : layers) {
    if (layer->Relations().KeepsRefusedBlock()) layer->RefuseRelations("the relations do not read");
    for (const auto& [key, relation] : layer->Relations().Relations()) {
      if (relation.type != kRelLayerPlank && relation.type != kRelLayerBoard) continue;
      // Flag bit 0 or 1: listed as another layer's or element's (attached, or the
      // master's listing); such a plank is never regenerated or renumbered here.
      if ((relation.flag2 & 0x3) != 0) continue;
      const char* what = relation.type == kRelLayerPlank ? "plank" : "board";
      // A layer listed as a plank or board of a layer (itself, another of this element
      // or of another element) would be a cycle of the element's links: it is never
      // worked on as a member.
      if (own.count(relation.guid) != 0) {
        layer->AddForeignMember(relation.guid);
        layer->RefuseRelations(std::string("the ") + what + " " + GuidText(relation.guid) +
                               " it lists is a layer of this element");
        continue;
      }
      const MemberOwners member = OwnersOf(ctx, relation.guid);
      if (!member.found) continue;  // deleted: the listing goes at the next save as before
      if (member.layer) {
        layer->AddForeignMember(relation.guid);
        layer->RefuseRelations(std::string("the ") + what + " " + GuidText(relation.guid) +
                               " it lists is an element layer");
        continue;
      }
      if (member.refused) {
        layer->RefuseRelations(std::string("the ") + what + " " + GuidText(relation.guid) +
                               " it lists has relations that do not read: left as it is");
        continue;
      }
      // A board owned elsewhere is never the layer's: its boarding takes and deletes
      // only the boards it owns (a layer's host copy names its source's boards until
      // it is relinked).
      if (relation.type == kRelLayerBoard) continue;
      bool ours = member.owners.empty();
      for (const API_Guid& owner : member.owners) ours = ours || own.count(owner) != 0;
      if (ours) continue;
      layer->AddForeignMember(relation.guid);
      layer->RefuseRelations(std::string("the ") + what + " " + GuidText(relation.guid) +
                             " it lists is owned by a layer of another element");
    }
  }
}
