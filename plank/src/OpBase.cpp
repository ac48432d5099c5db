/*
 * Creates, copies, stores and applies an operation whatever its kind. The settings are read from
 * the master's record: a partner finds it through its first target, so GetData goes from that
 * target's plank to the operation there, and IsAutoUpdate reads the flag on whichever end holds
 * it. Applying goes through ApplyEdit to the kind's own DoApply.
 */
#include "Plank/OpBase.hpp"

#include <stdexcept>

#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"

bool CFrameOpApplyCtx::InsertApplied(const API_Guid& plank, Int32 id) { return applied.insert({plank, id}).second; }

std::unique_ptr<CFrameOpBase> CFrameOpBase::CreateInstance(Int32 type) {
  switch (type) {
#define SP_OP_KIND(code, Name, Class, name, masterSize, partnerSize, barePartner, reader, stamp, installer) \
  case kOp##Name:                                                               \
    return std::make_unique<Class>();
#include "Plank/OpKinds.def"
#undef SP_OP_KIND
    default:
      throw std::runtime_error("CFrameOpBase::CreateInstance - bad type");
  }
}

std::unique_ptr<CFrameOpBase> CFrameOpBase::Clone() const {
  std::unique_ptr<CFrameOpBase> copy = CreateInstance(type);
  copy->targets = targets;
  copy->id = id;
  copy->savedTargetCount = savedTargetCount;
  copy->savedDataSize = savedDataSize;
  std::copy(reserved, reserved + sizeof reserved, copy->reserved);
  copy->record = record;
  copy->endRecord = endRecord;
  return copy;
}

void CFrameOpBase::SaveOpData(CMemWriter& writer) {
  StampOpRecord(type, record);
  // With both records empty nothing is written, and a size of 0 loads again only for a kind that
  // allows a bare partner.
  const OpBytes& bytes = !record.empty() ? record : endRecord;
  if (!bytes.empty()) writer.Write(bytes.data(), UInt32(bytes.size()));
}

void CFrameOpBase::LoadOpData(CMemReader& reader, UInt32 d) { LoadOpRecord(Kind(), reader, d, record, endRecord); }

void CFrameOpBase::UndoEffect(CFrameMcList& list, int) { list.RemoveByOp(id); }

int CFrameOpBase::ApplyEdit(CFrameOpApplyCtx& ctx) {
  // An edit made for another type of operation is withheld: DoApply then gets null.
  const CFrameOpEditBase* edit = ctx.edit != nullptr && ctx.edit->OpType() == type ? ctx.edit : nullptr;
  return DoApply(ctx, edit);
}

bool CFrameOpBase::IsAutoUpdate() {
  CFrameOpBase* holder = GetData();
  return holder != nullptr && holder->record[holder->AutoUpdateOffset()] != 0;
}

// On a partner with an empty record this changes nothing; the master's flag stays as it is.
void CFrameOpBase::ClearOwnAutoUpdate() {
  if (!record.empty()) record[AutoUpdateOffset()] = 0;
}

CFrameOpBase* CFrameOpBase::GetData(IFramePlankHandler** plank) {
  if (plank != nullptr) *plank = nullptr;
  if (IsMaster()) return this;
  if (targets.empty()) return nullptr;
  IFramePlankHandler* masterPlank = FindOpPlank(targets.front().plank);
  if (masterPlank == nullptr) return nullptr;
  CFrameOpBase* master = masterPlank->GetOps().FindOp(targets.front().id);
  // A first target that is itself a partner ends the search: the link is followed one step only.
  if (master == nullptr || master->type != type || !master->IsMaster()) return nullptr;
  if (plank != nullptr) *plank = masterPlank;
  return master;
}

// Null means the pair is there already; otherwise the pointer holds only until `targets` grows
// again.
CFrameOpTarget* CFrameOpBase::AddTarget(const API_Guid& plank, Int32 targetId) {
  for (const CFrameOpTarget& t : targets)
    if (t.plank == plank && t.id == targetId) return nullptr;
  targets.push_back({plank, targetId, 0});
  return &targets.back();
}

IFramePlankHandler* FindOpPlank(const API_Guid& guid) {
  if (CFrameOpEnv::Newest() == nullptr) return nullptr;
  IFramePlankHandler* plank = GetPlankX(guid, true);
  return plank != nullptr && !plank->IsHeld() ? plank : nullptr;
}
