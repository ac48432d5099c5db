// The groove tool's runs over a plank list: the pair loop of grooves and cuts, the
// bordered balk cut along each operator with its candidate map, and the
// re-application of a recorded groove operation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Operations/ConnFilter.hpp"
#include "Operations/Grooves.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "Operations/PlankBroadPhase.hpp"

namespace {

constexpr double kEdge = 1e-4;
constexpr double kBalkGap = 0.001;

bool gBroadPhase = true;
// Lists this short are walked pair by pair: a collision world costs more than it
// saves (a re-applied groove runs on two planks).
constexpr std::size_t kBroadPhaseMinEntries = 8;

// Two entries name different planks: different GUIDs, or no GUID for either and
// different places in the list.
bool OtherPlank(const CFramePlankList::Entry& a, std::size_t i, const CFramePlankList::Entry& b, std::size_t j) {
  const bool aNull = IsNullGuid(a.plank->Guid()), bNull = IsNullGuid(b.plank->Guid());
  if (aNull && bNull) return i != j;
  return !(a.plank->Guid() == b.plank->Guid());
}

bool Deleted(const IFramePlankHandler& plank) { return plank.DeleteState() != kDeleteNone; }

}  // namespace

void SetGrooveBroadPhase(bool on) { gBroadPhase = on; }

// --- the bordered balk cut ---------------------------------------------------------------------

void TrimCandidateMap(CFrameCandidateMap& map, double lower, double upper) {
  auto& entries = map.Entries();
  auto chosen = entries.end(), boundary = entries.end();
  bool drop = false;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const CFrameCandidate& c = it->second;
    if (c.start < lower) {
      if (chosen == entries.end() || c.end > chosen->second.end + kEdge) {
        chosen = it;
        if (c.end < lower + 0.001) drop = true;
      }
    } else if (c.start > upper && boundary == entries.end()) {
      boundary = it;
    }
  }
  if (boundary != entries.end()) entries.erase(std::next(boundary), entries.end());
  if (chosen != entries.end()) entries.erase(entries.begin(), drop ? std::next(chosen) : chosen);
}

void BalkCutAlongOperator(CFrameCandidateMap& map, const CFramePlankBody& operatorBody, UInt32 newFlags,
                          CFrameGrooveParams& params, const CFramePlankBodyOffsets& offsets, CFramePlankList& list) {
  IFramePlankHandler* op = operatorBody.plank;
  const double length = operatorBody.frame.L;
  const bool balk = params.kind == 1;
  const bool bordered = std::fabs(params.bordertop) > kEdge || std::fabs(params.borderbot) > kEdge ||
                        std::fabs(params.borderside) > kEdge;
  CFrameHandledPairs handled;
  double skipBelow = -std::numeric_limits<double>::infinity();
  for (auto& [key, c] : map.Entries()) {
    if (balk && c.start < skipBelow) continue;
    if (balk && op != nullptr && c.end > kEdge && c.start < length - kEdge && bordered) {
      std::unique_ptr<CFrameMcBase> narrowing = CFrameMcBase::CreateByType(McCode::BalkJoint);
      narrowing->par[1] = (c.start + c.end) / 2;
      narrowing->par[2] = 2 * params.overlen2 + (c.end - c.start);
      narrowing->par[3] = params.bordertop;
      narrowing->par[4] = params.borderbot;
      narrowing->par[5] = params.borderside;
      op->GetMcList().AddOrMerge(std::move(narrowing), kMcMergeOverlapping);
      ++params.balkJoints;
    }
    for (const CFrameCandidateContact& contact : c.contacts) {
      if (Deleted(*contact.plank)) continue;  // taken by an earlier cut of the run
      CutTargetByOperator(operatorBody, op, newFlags, params, offsets, list, *contact.plank, handled, 0, 0, true);
    }
    if (balk) skipBelow = c.end + kBalkGap;
  }
}

// --- the runs -------------------------------------------------------------------------------------

namespace {

// How far a body grown by the offsets can reach beyond its plank's box.
double ReachOf(const CFramePlankBodyOffsets& o) {
  return std::max({std::fabs(o.top), std::fabs(o.bottom), std::fabs(o.left), std::fabs(o.right),
                   std::fabs(o.verticalShift), std::fabs(o.sideShift), std::fabs(o.beginExtension),
                   std::fabs(o.endExtension), o.widthOverride, o.heightOverride});
}

API_Box3D BoxOf(IFramePlankHandler& plank) { return CFramePlankBody(&plank).GetBoundBox(); }

// The list's planks in a broad phase, keyed by their place in the list, kept
// current as the runs change, split and append planks.
class CListBroadPhase {
 public:
  CListBroadPhase(CFramePlankList& list, double reach) : list_(list), phase_(reach) {
    for (std::size_t i = 0; i < list.Count(); ++i) Put(i);
  }
  void Put(std::size_t i) {
    IFramePlankHandler& plank = *list_[i].plank;
    if (plank.DeleteState() != kDeleteNone)
      phase_.Remove(i);
    else
      phase_.Put(i, BoxOf(plank));
  }
  // After a run changed `changed`: its box and the entries appended since.
  void Refresh(const std::vector<std::size_t>& changed) {
    for (std::size_t i : changed) Put(i);
    for (std::size_t i = known_; i < list_.Count(); ++i) Put(i);
    known_ = list_.Count();
  }
  void NoteCount() { known_ = list_.Count(); }
  // The entries that may lie within reach of entry `i` (of a box), ascending.
  std::vector<std::size_t> Near(std::size_t i) const { return phase_.Near(i); }
  std::vector<std::size_t> Near(const API_Box3D& box) const { return phase_.Near(box); }

 private:
  CFramePlankList& list_;
  CFramePlankBroadPhase phase_;
  std::size_t known_ = 0;
};

// The places of the list to try against entry `self`, ascending: all of them, or
// the broad phase's candidates and the entries appended since it was asked.
template <class Visit>
void ForCandidates(const CFramePlankList& list, const CListBroadPhase* phase, const std::vector<std::size_t>& near,
                   std::size_t countAtQuery, Visit visit) {
  if (phase == nullptr) {
    for (std::size_t o = 0; o < list.Count(); ++o) visit(o);
    return;
  }
  for (std::size_t o : near) visit(o);
  for (std::size_t o = countAtQuery; o < list.Count(); ++o) visit(o);
}

}  // namespace

void GroovePairLoop(CFramePlankList& list, CFrameGrooveParams& params, const CFramePlankBodyOffsets& grooveOffsets,
                    const CFramePlankBodyOffsets& touchOffsets) {
  CFrameHandledPairs handled;
  // With the search flag every pair is handed on, so every pair is visited.
  std::unique_ptr<CListBroadPhase> phase;
  if (gBroadPhase && params.search == 0 && list.Count() >= kBroadPhaseMinEntries) {
    phase = std::make_unique<CListBroadPhase>(list, ReachOf(touchOffsets));
    phase->NoteCount();
  }
  // Pieces split off a target are appended and visited in turn.
  for (std::size_t t = 0; t < list.Count(); ++t) {
    const CFramePlankList::Entry targetEntry = list[t];
    if ((targetEntry.flags & kGroEntryTarget) == 0 || Deleted(*targetEntry.plank)) continue;
    IFramePlankHandler& target = *targetEntry.plank;
    CFramePlankBody targetBody(&target);
    if (params.filter != nullptr) params.filter->connections.clear();
    const std::vector<std::size_t> near = phase != nullptr ? phase->Near(t) : std::vector<std::size_t>{};
    const std::size_t countAtQuery = list.Count();
    ForCandidates(list, phase.get(), near, countAtQuery, [&](std::size_t o) {
      const CFramePlankList::Entry opEntry = list[o];
      if ((opEntry.flags & kGroEntryOperator) == 0 || !OtherPlank(targetEntry, t, opEntry, o)) return;
      if (Deleted(*opEntry.plank) || Deleted(target)) return;
      if (params.search == 0) {
        CFramePlankBody grown;
        if (!grown.SetPlankOffset(opEntry.plank, touchOffsets)) return;
        CFrameBodyIntersection records;
        Intersect(grown, targetBody, records);
        if (records.touching == 0) return;
      }
      const CFramePlankBody operatorBody(opEntry.plank);
      if (params.filter != nullptr && !params.filter->Matches(targetBody, operatorBody)) return;
      if (!CutTargetByOperator(operatorBody, opEntry.plank, targetEntry.flags, params, grooveOffsets, list, target,
                               handled, 0, params.targetSide, true))
        return;
      targetBody.SetPlank(&target);
      if (phase != nullptr) phase->Refresh({t});
    });
  }
}

void GroovePlanksByOperators(CFramePlankList& list, CFrameGrooveParams& params,
                             const CFramePlankBodyOffsets& grooveOffsets, const CFramePlankBodyOffsets& searchOffsets) {
  if (params.kind != 1) {
    GroovePairLoop(list, params, grooveOffsets, searchOffsets);
    return;
  }
  // The operator's grown box asks the broad phase: no reach of its own.
  std::unique_ptr<CListBroadPhase> phase;
  if (gBroadPhase && list.Count() >= kBroadPhaseMinEntries) {
    phase = std::make_unique<CListBroadPhase>(list, 0);
    phase->NoteCount();
  }
  for (std::size_t b = 0; b < list.Count(); ++b) {
    const CFramePlankList::Entry entry = list[b];
    if ((entry.flags & kGroEntryOperator) == 0 || Deleted(*entry.plank)) continue;
    const CFramePlankBody body(entry.plank);
    CFramePlankBody grown;
    if (!grown.SetPlankOffset(entry.plank, searchOffsets)) continue;
    const double before = searchOffsets.beginExtension, after = searchOffsets.endExtension;
    CFrameContactOptions crossing;
    crossing.maxExtension = before + after;
    crossing.positionOffset = -before;
    CFrameCandidateMap map;
    if (params.filter != nullptr) params.filter->connections.clear();
    const std::vector<std::size_t> near =
        phase != nullptr ? phase->Near(grown.GetBoundBox()) : std::vector<std::size_t>{};
    std::vector<std::size_t> touched;
    ForCandidates(list, phase.get(), near, list.Count(), [&](std::size_t c) {
      const CFramePlankList::Entry other = list[c];
      if (!OtherPlank(entry, b, other, c) || Deleted(*other.plank)) return;
      const CFramePlankBody otherBody(other.plank);
      // The crossing plank is cut, as the pair loop's target: the filter sees it first.
      if (params.filter != nullptr && !params.filter->Matches(otherBody, body)) return;
      CFrameBodyIntersection records;
      Intersect(grown, otherBody, records);
      if (records.touching == 0) return;
      if (AddContactCandidate(map, grown, records, otherBody, crossing))
        touched.push_back(c);
    });
    TrimCandidateMap(map, -before, body.frame.L + after);
    BalkCutAlongOperator(map, body, entry.flags, params, grooveOffsets, list);
    if (phase != nullptr) {
      touched.push_back(b);
      phase->Refresh(touched);
    }
  }
}

// --- re-application -------------------------------------------------------------------------------

namespace {

// The groove dialog's edit data over the record: a flag byte where its mask byte
// is set, a double where its mask double is not 0.
void ApplyGrooveEdit(const CFrameOpEditBase* edit, OpBytes& record) {
  const auto* data = dynamic_cast<const CFrameOpGro::CEditData*>(edit);
  if (data == nullptr || record.size() < grorec::kDoublesEnd) return;
  for (std::size_t i = 0; i < grorec::kFlagBytes; ++i)
    if (data->mask[i] != 0) record[i] = data->values[i];
  for (std::size_t at = grorec::kTop; at < grorec::kDoublesEnd; at += sizeof(double)) {
    double mask = 0;
    std::memcpy(&mask, data->mask + at, sizeof mask);
    if (mask != 0) std::memcpy(record.data() + at, data->values + at, sizeof(double));
  }
}

double RecordDouble(const OpBytes& record, std::size_t at) {
  double v = 0;
  std::memcpy(&v, record.data() + at, sizeof v);
  return v;
}

}  // namespace

int ReapplyGrooveOp(CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit) {
  OpBytes& record = op.record;
  if (record.size() < grorec::kDoublesEnd) return kOpRemoveKeepMachinings;
  ApplyGrooveEdit(edit, record);
  if (op.targets.empty()) return kOpRemoveKeepMachinings;
  CFrameOpApplyLock lock(&op);

  const double endOversize = RecordDouble(record, grorec::kEndOversize);
  CFrameGrooveJob job;
  job.record = record.data();
  job.masterId = op.id;
  job.masterPlank = plank.Guid();
  job.removePartnerFromCopies = 1;
  CFrameGrooveParams params;
  CFramePlankBodyOffsets offsets;
  params.SetFromTool(record.data(), record.size(), offsets);
  params.overlen2 = endOversize;
  params.job = &job;

  CFramePlankBodyOffsets search = offsets;
  if (params.search == 0) {
    search.top = search.bottom = search.left = search.right = 0;
    search.beginExtension = search.endExtension = 0;
  }

  for (std::size_t t = 0; t < op.targets.size();) {
    const CFrameOpTarget target = op.targets[t];
    IFramePlankHandler* grooved = FindOpPlank(target.plank);
    CFrameOpBase* counterpart = grooved != nullptr ? grooved->GetOps().FindOp(target.id) : nullptr;
    if (counterpart == nullptr) {
      ++t;
      continue;
    }
    bool split = false;
    {
      CFrameOpApplyLock lockCounterpart(counterpart);
      grooved->GetMcList().RemoveByOp(counterpart->id);
      params.pieces = params.balkJoints = 0;
      job.split = false;
      job.partnerId = counterpart->id;
      job.partnerPlank = grooved->Guid();
      CFramePlankList list;
      list.Add(plank, kGroEntryOperator);
      list.Add(*grooved, kGroEntryTarget | kGroEntryChosen);
      GroovePlanksByOperators(list, params, offsets, search);
      split = job.split;
    }
    if (split || (target.remapped != 0 && params.pieces == 0)) {
      grooved->GetOps().RemoveOpById(target.id, split ? kOpRmKeepMachinings : kOpRmMachinings);
      op.targets.erase(op.targets.begin() + std::ptrdiff_t(t));
    } else {
      ++t;
    }
  }
  return op.targets.empty() ? kOpRemoveKeepMachinings : kOpKeep;
}

void InstallGrooveApplier() {
  OpAppliers().groove = [](CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit) {
    return ReapplyGrooveOp(op, plank, edit);
  };
}
