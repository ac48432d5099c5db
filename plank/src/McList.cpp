// The machining list: adding with ids, merging, removing, the stored order.
#include "Plank/McList.hpp"

#include <algorithm>
#include <cmath>

#include "Core/PlankFace.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/OpContainer.hpp"

namespace {

// The codes of the end joints one end loses, in the order they are removed.
constexpr int kEndJointCodes[] = {111, 110, 112, 113, 114};
// End machinings at the plank's end carry the begin code plus this.
constexpr int kEndCodeOffset = 100;

// par[0..last] pairwise within the merge tolerance, and the same options.
bool SameContent(const CFrameMcBase& a, const CFrameMcBase& b, int last) {
  for (int k = 0; k <= last; ++k)
    if (!(std::fabs(a.par[k] - b.par[k]) <= kMcOrderTolerance)) return false;
  return a.options == b.options;
}

}  // namespace

CFrameMcBase* CFrameMcFitContext::AddPiece(std::unique_ptr<CFrameMcBase> piece) {
  CFrameMcBase* added = list_.Add(std::move(piece), kMcStatePiece);
  pieces_.push_back(added);
  return added;
}

bool CFrameMcFitContext::IsPiece(const CFrameMcBase* mc) const {
  return std::find(pieces_.begin(), pieces_.end(), mc) != pieces_.end();
}

CFrameMcList::~CFrameMcList() { Clear(); }

void CFrameMcList::Clear() {
  machinings_.clear();
  keptRows_.clear();
  refused_ = false;
}

void CFrameMcList::Tell(CFrameMcBase& mc) {
  if (owner_ != nullptr) owner_->GetOps().ReleaseMachiningOp(*this, mc);
}

int CFrameMcList::NewId() { return owner_ != nullptr ? owner_->GetOps().NewMachiningId() : ++ownIds_; }

CFrameMcBase* CFrameMcList::Add(std::unique_ptr<CFrameMcBase> mc, EFrameMcState state) {
  if (mc->usesId != 0 && state != kMcStateRead) mc->par[kMcIdPar] = NewId();
  mc->stateCode = state;
  CFrameMcBase* added = mc.get();
  machinings_.push_back(std::move(mc));
  if (state != kMcStateRead && state != kMcStatePiece && added->OpId() == 0) {
    if (CFrameMcBase* absorbing = RemoveIfAbsorbed(machinings_.size() - 1, false)) return absorbing;
  }
  return added;
}

CFrameMcBase* CFrameMcList::AddOrMerge(std::unique_ptr<CFrameMcBase> mc, EFrameMcMerge mode) {
  // An exact duplicate of a generated machining: the existing one stays.
  if (mc->OpId() != 0) {
    const int last = mc->usesId != 0 ? kMcIdPar - 1 : kMcIdPar;
    for (auto& e : machinings_) {
      if (!SameContent(*mc, *e, last)) continue;
      e->stateCode = kMcStateKept;
      return e.get();
    }
  }
  // The first machining of the same code and operation that the mode lets it merge into.
  for (auto& candidate : machinings_) {
    CFrameMcBase& e = *candidate;
    if (e.TypeCode() != mc->TypeCode() || e.OpId() != mc->OpId()) continue;
    const int c = mc->Compare(e);
    const bool merges = mode == kMcMergeEither ? (c == 2 || e.Compare(*mc) == 2) : c >= mode;
    if (!merges) continue;
    // The existing machining takes the added one's content but keeps its id: rows
    // and operations that refer to it by id still find it.
    const double id = e.par[kMcIdPar];
    e.CopyFrom(*mc);
    if (e.usesId != 0) e.par[kMcIdPar] = id;
    e.stateCode = kMcStateMerged;
    for (std::size_t i = 0; i < machinings_.size(); ++i) {
      if (machinings_[i].get() == &e) continue;
      CFrameMcBase* other = machinings_[i].get();
      if (!other->Absorbs(e)) continue;
      const auto at = std::find_if(machinings_.begin(), machinings_.end(), [&](const auto& p) { return p.get() == &e; });
      RemoveAt(std::size_t(at - machinings_.begin()), true);
      return other;
    }
    return &e;
  }
  return Add(std::move(mc), kMcStateNew);
}

CFrameMcBase* CFrameMcList::RemoveIfAbsorbed(std::size_t index, bool onlyPlain) {
  if (index >= machinings_.size()) return nullptr;
  CFrameMcBase& mc = *machinings_[index];
  for (std::size_t i = 0; i < machinings_.size(); ++i) {
    if (i == index) continue;
    CFrameMcBase* other = machinings_[i].get();
    if (onlyPlain && (other->stateCode != kMcStateRead || other->OpId() != 0)) continue;
    if (!other->Absorbs(mc)) continue;
    RemoveAt(index, true);
    return other;
  }
  return nullptr;
}

void CFrameMcList::RemoveAt(std::size_t index, bool tell) {
  if (index >= machinings_.size()) return;
  if (tell) Tell(*machinings_[index]);
  machinings_.erase(machinings_.begin() + std::ptrdiff_t(index));
}

template <class Pred>
int CFrameMcList::RemoveIf(Pred pred, bool tell) {
  int count = 0;
  for (std::size_t i = 0; i < machinings_.size();) {
    if (pred(*machinings_[i])) {
      RemoveAt(i, tell);
      ++count;
    } else {
      ++i;
    }
  }
  return count;
}

int CFrameMcList::RemoveByOp(int opId) {
  return RemoveIf([opId](const CFrameMcBase& mc) { return opId == -1 || mc.OpId() == opId; }, false);
}

int CFrameMcList::MarkByOp(int opId) {
  int count = 0;
  for (auto& mc : machinings_) {
    if (mc->OpId() != opId) continue;
    mc->removeMark = true;
    ++count;
  }
  return count;
}

int CFrameMcList::RemoveMarked(bool tell) {
  return RemoveIf([](const CFrameMcBase& mc) { return mc.removeMark; }, tell);
}

int CFrameMcList::RemoveTypeRange(int lo, int hi) {
  return RemoveIf([lo, hi](const CFrameMcBase& mc) { return mc.TypeCode() >= lo && mc.TypeCode() <= hi; }, true);
}

void CFrameMcList::RemoveEndMachinings(bool begin) {
  if (owner_ != nullptr) owner_->ClearEndType(begin);
  const PlankFace side = begin ? PlankFace::Begin : PlankFace::End;
  RemoveIf([side](const CFrameMcBase& mc) { return mc.GetFace() == side; }, false);
  if (owner_ != nullptr) owner_->GetOps().RemoveEndOps(begin);
}

void CFrameMcList::RemoveEndJoints(bool begin) {
  for (int code : kEndJointCodes) {
    const int wanted = begin ? code : code + kEndCodeOffset;
    RemoveIf([wanted](const CFrameMcBase& mc) { return mc.TypeCode() == wanted; }, true);
  }
}

CFrameMcBase* CFrameMcList::FindByOp(int opId) const {
  for (const auto& mc : machinings_)
    if (mc->OpId() == opId) return mc.get();
  return nullptr;
}

int CFrameMcList::GetMaxId() const {
  int largest = 0;
  for (const auto& mc : machinings_)
    if (mc->usesId != 0 && IsStoredMachiningId(mc->par[kMcIdPar])) largest = std::max(largest, McInt(mc->par[kMcIdPar]));
  return largest;
}

void CFrameMcList::MoveAll(double along, double up) {
  for (auto& mc : machinings_) mc->Move(along, up, false);
}

void CFrameMcList::Reverse(const CFramePlankBody& body) {
  for (auto& mc : machinings_) mc->Reverse(body);
  if (owner_ != nullptr) owner_->GetOps().Reverse(*owner_);
}

void CFrameMcList::MirrorAcross(const CFramePlankBody& body) {
  for (auto& mc : machinings_) mc->MirrorAcross(body);
  if (owner_ == nullptr) return;
  CFrameOpContainer& ops = owner_->GetOps();
  const bool hadOps = ops.Count() != 0;
  ops.MirrorAcross(*owner_);
  // A plank that mirroring left without operations is noted in the environment its
  // command runs in, so the command can tell the user which joints to make again.
  // A plank a command's container opens works for that command from the start of
  // its opening (a board unmirrored in its PostOpen); a plank no command holds has
  // no one to tell.
  if (hadOps && ops.Count() == 0) {
    if (const CFrameCmdContext* ctx = owner_->CmdContext())
      if (CFrameOpEnv* env = ctx->Innermost()) env->NoteOpsEmptied(owner_);
  }
}

bool CFrameMcList::InOrder() const {
  for (std::size_t i = 1; i < machinings_.size(); ++i)
    if (machinings_[i - 1]->CompareOrder(*machinings_[i]) > 0) return false;
  return true;
}

// Insertion from the back: each machining goes right after the last placed one
// that does not follow it. Only the antisymmetry of CompareOrder is used: the new
// neighbour on the left does not follow it, the one on the right does, so every
// neighbouring pair stays in order, and equal machinings keep their order. Lists
// are short and mostly sorted already; the pass is then linear.
void CFrameMcList::Sort() {
  if (InOrder()) return;
  std::vector<std::unique_ptr<CFrameMcBase>> sorted;
  sorted.reserve(machinings_.size());
  for (auto& mc : machinings_) {
    std::size_t at = sorted.size();
    while (at > 0 && sorted[at - 1]->CompareOrder(*mc) > 0) --at;
    sorted.insert(sorted.begin() + std::ptrdiff_t(at), std::move(mc));
  }
  machinings_.swap(sorted);
}
