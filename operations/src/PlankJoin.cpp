// Joining planks on one line, joining plank ends and adjusting targets to operators.
#include "Operations/PlankJoin.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "Plank/CmdContext.hpp"
#include "Core/Program.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Tolerances.hpp"
#include "HostAPI/Records/Basics.hpp"
#include "KlHost/ViewPlane.hpp"
#include "KlUi/UiHelpers.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankBroadPhase.hpp"

namespace {

// Two axes run on one line when their directions differ by less than this (sum
// of the component differences) and the second start lies within kOnLine of the
// first axis line.
constexpr double kParallelTolerance = 0.003;
constexpr double kOnLine = 0.001;
// A plank reaching less than this beyond the other's end adds nothing there.
constexpr double kBeyondEnd = 0.001;
// How far the meeting point is moved back to see whether the reference point lies behind it.
constexpr double kRefPointStep = 0.001;
// An axis turned less than this (cosine) from a plane counts as parallel to it.
constexpr double kAxisDeadZone = 1e-5;
// Two axes whose angle has a squared sine below this (about 0.06 degrees) run
// parallel: their nearest points are not defined well enough to meet at.
constexpr double kAxesParallel = 1e-6;

bool Deleted(const IFramePlankHandler& plank) { return plank.DeleteState() != kDeleteNone; }

bool HasPolygon(const CklgeoPoly* polygon) { return polygon != nullptr && polygon->desc.nEdges > 0; }

bool Inside(const CklgeoPoly& polygon, const FrameVec& p) { return polygon.IsPointInside(p.x, p.y, true, false); }

// Another plank of the list: another element GUID, or both without one at
// another position.
bool OtherPlank(const CFramePlankList& list, std::size_t i, std::size_t j) {
  if (i == j) return false;
  const API_Guid& a = list[i].plank->Guid();
  const API_Guid& b = list[j].plank->Guid();
  if (IsNullGuid(a) && IsNullGuid(b)) return true;
  return !(a == b);
}

struct SBroadPhaseEntry {
  bool on = true;
};

bool& BroadPhaseOn() { return Program().Get<SBroadPhaseEntry>().on; }

// The other planks of the list worth a pair test that needs contact, by list
// position ascending: from a broad phase of the list's boxes, or every position
// when the walk is to see every pair. The executors change the plank they are
// handed, the planks of its map and the planks they append; Refresh and Sync
// keep the boxes current with those changes.
class CPairCandidates {
 public:
  CPairCandidates(const CFramePlankList& list, double reach, bool everyPair)
      : list_(list), phase_(reach), everyPair_(everyPair || !BroadPhaseOn()) {
    Sync();
  }
  // The positions of the planks near the plank at `i` (its box as it is now).
  std::vector<std::size_t> Near(std::size_t i, const CFramePlankBody& body) {
    std::vector<std::size_t> all;
    if (everyPair_) {
      for (std::size_t j = 0; j < list_.Count(); ++j)
        if (j != i) all.push_back(j);
      return all;
    }
    phase_.Put(i, body.GetBoundBox());
    return phase_.Near(i);
  }
  void Refresh(IFramePlankHandler* plank) {
    if (everyPair_ || plank == nullptr) return;
    const auto at = index_.find(plank);
    if (at != index_.end()) Put(at->second);
  }
  // Puts the planks appended to the list since the last call.
  void Sync() {
    for (; known_ < list_.Count(); ++known_) {
      index_.emplace(list_[known_].plank, known_);
      if (!everyPair_) Put(known_);
    }
  }

 private:
  void Put(std::size_t i) {
    IFramePlankHandler& plank = *list_[i].plank;
    if (Deleted(plank))
      phase_.Remove(i);
    else
      phase_.Put(i, CFramePlankBody(&plank).GetBoundBox());
  }

  const CFramePlankList& list_;
  CFramePlankBroadPhase phase_;
  bool everyPair_;
  std::size_t known_ = 0;
  std::unordered_map<IFramePlankHandler*, std::size_t> index_;
};

// Joins Q into P (both bodies current); false when Q cannot be turned to run in
// P's direction.
bool JoinInto(IFramePlankHandler& p, IFramePlankHandler& q, CFramePlankBody& bp, CFramePlankBody& bq, int sign) {
  if (sign < 0) {
    // The plank turns first: a kind that cannot turn keeps its machinings as they are.
    const CFramePlankBody before = bq;
    if (!q.Reverse()) return false;
    q.GetMcList().Reverse(before);
    bq = CFramePlankBody(&q);
  }
  const CFramePlankFrame& pf = bp.frame;
  const double f = (bq.frame.S - pf.S).Dot(pf.X);
  if (f < -kBeyondEnd) {
    CFrameMcList& list = p.GetMcList();
    list.RemoveEndMachinings(true);
    list.MoveAll(-f, 0);
    p.MoveBegEnd(&bp, -f, 0);
    bp = CFramePlankBody(&p);
  } else {
    CFrameMcList& list = q.GetMcList();
    list.RemoveEndMachinings(true);
    list.MoveAll(f, 0);
  }
  const double h = (bq.frame.E - bp.frame.S).Dot(bp.frame.X);
  const double length = bp.frame.L;
  if (h > length + kBeyondEnd) {
    p.GetMcList().RemoveEndMachinings(false);
    p.MoveBegEnd(&bp, 0, h - length);
    bp = CFramePlankBody(&p);
  } else {
    q.GetMcList().RemoveEndMachinings(false);
  }
  MoveMcsAndOpsToPlank(p, q);
  q.MarkDeleted(false);
  return true;
}

}  // namespace

// --- planks on one line -------------------------------------------------------------------------

int JoinCollinearPlanks(CFramePlankList& planks) {
  int joins = 0;
  for (std::size_t a = 0; a < planks.Count(); ++a) {
    kl::CAcadWaitCursor wait;
    IFramePlankHandler& p = *planks[a].plank;
    if (Deleted(p)) continue;
    bool absorbed = false;
    for (std::size_t b = a + 1; b < planks.Count(); ++b) {
      IFramePlankHandler& q = *planks[b].plank;
      if (q.Guid() == p.Guid() || Deleted(q)) continue;
      CFramePlankBody bp(&p), bq(&q);
      const int sign = kl::DirParallelSign(bp.frame.X, bq.frame.X, kParallelTolerance);
      if (sign == 0) continue;
      const FrameVec d = bq.frame.S - bp.frame.S;
      if ((d - bp.frame.X * d.Dot(bp.frame.X)).Length() > kOnLine) continue;
      if (!JoinInto(p, q, bp, bq, sign)) continue;
      ++joins;
      absorbed = true;
    }
    if (absorbed) {
      p.ClearId();  // renumbered
      a = 0;        // the scan starts again at the second position
    }
  }
  return joins;
}

void MoveMcsAndOpsToPlank(IFramePlankHandler& kept, IFramePlankHandler& absorbed) {
  CFrameMcList& to = kept.GetMcList();
  CFrameMcList& from = absorbed.GetMcList();
  CFrameOpContainer& keptOps = kept.GetOps();
  CFrameOpContainer& absorbedOps = absorbed.GetOps();
  std::set<Int32> used;
  std::map<Int32, Int32> newIds;
  for (std::size_t i = from.Count(); i-- > 0;) {
    CFrameMcBase& mc = from.At(i);
    const Int32 oldId = mc.OpId();
    used.insert(oldId);
    bool covered = false;
    for (std::size_t j = 0; j < to.Count() && !covered; ++j) covered = to.At(j).Absorbs(mc);
    if (covered) continue;  // stays with the absorbed plank
    std::unique_ptr<CFrameMcBase> moved = mc.Clone();
    if (oldId != 0) {
      auto known = newIds.find(oldId);
      if (known == newIds.end()) {
        std::size_t index = 0;
        Int32 id = 0;
        if (absorbedOps.FindOp(oldId, &index) != nullptr) {
          id = keptOps.MoveOpFrom(absorbedOps, index, 1);
          absorbedOps.EraseAt(index);
        }
        known = newIds.emplace(oldId, id).first;
      }
      moved->par[kMcOpPar] = known->second;
    }
    to.AddOrMerge(std::move(moved), kMcMergeDuplicate);
    from.RemoveAt(i, false);
  }
  // Operations without machinings go along too.
  for (std::size_t i = 0; i < absorbedOps.Count();) {
    if (used.count(absorbedOps.At(i).id) != 0) {
      ++i;
      continue;
    }
    keptOps.MoveOpFrom(absorbedOps, i, 1);
    absorbedOps.EraseAt(i);
  }
}

// --- plank ends ---------------------------------------------------------------------------------

bool ChooseJointEnd(const CFramePlankFrame& frame, const CFramePlankFrame& other,
                    const CFrameJoinEndsSettings& settings, const CklgeoPoly* selection) {
  for (const FrameVec& fixed : settings.fixedPoints) {
    if ((fixed - frame.S).Length() <= kSamePoint) return true;
    if ((fixed - frame.E).Length() <= kSamePoint) return false;
  }
  if (HasPolygon(selection)) {
    if (Inside(*selection, frame.S)) return true;
    if (Inside(*selection, frame.E)) return false;
  }
  // The meeting point: where this axis passes the other's axis line (the point of
  // this axis nearest to it), so that the end at a corner or a T is the one joined
  // whichever of its ends the other plank begins at and at whatever angle the two
  // meet. Planks on parallel lines meet where this axis crosses the other's begin.
  double position = 0;
  const double turn = frame.X.Dot(other.X);
  const double apart = 1 - turn * turn;  // the squared sine of the angle between the axes
  if (apart > kAxesParallel) {
    const FrameVec w = frame.S - other.S;
    position = (turn * other.X.Dot(w) - frame.X.Dot(w)) / apart;
  } else {
    PlaneEq cross;
    other.CrossPlaneAt(cross, 0);
    const double nd = cross.Normal().Dot(frame.X);
    if (std::fabs(nd) < kAxisDeadZone) return true;
    position = -cross.SignedDistance(frame.S) / nd;
  }
  const FrameVec meeting = frame.S + frame.X * position;
  if (settings.useRefPoint) {
    const double here = (meeting - settings.refPoint).Length();
    const double back = (meeting - frame.X * kRefPointStep - settings.refPoint).Length();
    if (std::fabs(here - back) > kSamePoint) return back < here;
  }
  return position + kSamePoint > frame.L / 2;
}

namespace {

// Whether the two axes run on one line.
bool OnOneLine(const CFramePlankFrame& a, const CFramePlankFrame& b) {
  if (kl::DirParallelSign(a.X, b.X, kParallelTolerance) == 0) return false;
  const FrameVec d = b.S - a.S;
  return (d - a.X * d.Dot(a.X)).Length() <= kOnLine;
}

// Records where J meets I in I's joint point map. Planks meeting on one line have
// no mitre plane and no joint of plank ends: with `report` the run logs the pair
// instead of passing it over in silence.
void AddEndJointCandidate(CFrameJointPointMap& map, const CFramePlankBody& bi, const CFramePlankBody& bj,
                          const CFrameJoinEndsSettings& settings, const CklgeoPoly* selection, bool report) {
  PlaneEq mitre;
  FrameVec point;
  if (!bi.frame.CalcMitrePlane(bj.frame, mitre, point)) {
    const CFrameCmdContext* ctx = bi.plank->CmdContext();
    if (report && ctx != nullptr && OnOneLine(bi.frame, bj.frame))
      ctx->LogF(&bi.plank->Guid(),
                "Join ends: planks \"%s\" and \"%s\" meet on one line, where no mitre joins them: not joined",
                bi.plank->GetId().c_str(), bj.plank->GetId().c_str());
    return;
  }
  if (HasPolygon(selection) && !Inside(*selection, point)) return;
  FrameVec start, end;
  bi.frame.SideRefPoint(bi.frame.S, 5, start);
  bi.frame.SideRefPoint(bi.frame.E, 5, end);
  FrameVec along = end - start;
  const double length = along.Length();
  if (length > 0) along = along * (1 / length);
  const double a = (point - start).Dot(along);
  if (a < -settings.maxExtension || a > bi.frame.L + settings.maxExtension) return;
  map.FindOrAdd(a, point).planks.push_back(bj.plank);
}

}  // namespace

int JoinPlankEnds(CFramePlankList& planks, CFrameJoinEndsSettings& settings, const CklgeoPoly* selection) {
  CFrameJoinExecutors& executors = JoinExecutors();
  CFrameJointPointMap map;
  CPairCandidates candidates(planks, 0, false);
  int cut = 0;
  for (std::size_t i = 0; i < planks.Count(); ++i) {
    IFramePlankHandler& pi = *planks[i].plank;
    if (Deleted(pi)) continue;
    const CFramePlankBody bi(&pi);
    map.ClearPoints();
    settings.filter.connections.clear();
    // Only planks in contact meet.
    for (std::size_t j : candidates.Near(i, bi)) {
      if (!OtherPlank(planks, i, j) || Deleted(*planks[j].plank)) continue;
      const CFramePlankBody bj(planks[j].plank);
      CFrameBodyIntersection records;
      if (!settings.filter.Matches(bi, bj) || !Intersect(bi, bj, records)) continue;
      AddEndJointCandidate(map, bi, bj, settings, selection, i < j);
    }
    map.Trim(bi.frame.L);
    if (executors.joinEndsAtPoints) {
      cut += executors.joinEndsAtPoints(map, bi, settings, planks);
      candidates.Refresh(&pi);
      for (const auto& point : map.Points())
        for (IFramePlankHandler* plank : point.second.planks) candidates.Refresh(plank);
      candidates.Sync();
    }
  }
  return cut / 2;
}

// --- targets and operators ----------------------------------------------------------------------

CFrameAdjustSettings::CFrameAdjustSettings(bool drop) : joint(), dropRemnants(drop) { joint.extendmaxlen = 50.0; }

int AdjustPlanksToOperators(CFramePlankList& planks, CFrameAdjustSettings& settings, const CklgeoPoly* selection) {
  CFrameJoinExecutors& executors = JoinExecutors();
  const CFrameJointParams& p = settings.joint;
  CFramePlankBodyOffsets targetOffsets;
  if (p.topgap > p.bordertop) {
    const double more = p.topgap - p.bordertop;
    switch (p.tenonanchor) {
      case 1:
        targetOffsets.bottom = more;
        break;
      case 2:
        targetOffsets.left = more;
        break;
      case 4:
        targetOffsets.right = more;
        break;
      default:
        targetOffsets.top = more;
        break;
    }
  }
  CFramePlankBodyOffsets operatorOffsets;
  operatorOffsets.top = operatorOffsets.bottom = operatorOffsets.left = operatorOffsets.right = p.expandopfind;
  operatorOffsets.beginExtension = operatorOffsets.endExtension = p.expandopfind;

  bool pureOperators = false;
  for (const CFramePlankList::Entry& e : planks.Entries())
    pureOperators = pureOperators || ((e.flags & kPlankRole2) != 0 && (e.flags & kPlankRole1) == 0);

  const bool cut = p.type == kJointCut;
  const bool marking = settings.marks.domark == 2 && settings.marks.markside >= 1 && settings.marks.markside <= 6;
  const bool mitre = p.joinends == 2 && p.type != kJointHiddenShoe;
  // Without markings and mitres only operators in contact count; the bodies are
  // grown by the target's offset or the operator's.
  const double reach =
      std::max({0.0, targetOffsets.top, targetOffsets.bottom, targetOffsets.left, targetOffsets.right, p.expandopfind});
  CPairCandidates candidates(planks, reach, marking || mitre || settings.cutPlane != nullptr);
  CFrameCandidateMap map;
  // Pairs on one line, which no mitre joins: each is logged once, whichever of
  // the two is the target.
  std::set<std::pair<std::size_t, std::size_t>> onOneLine;
  for (std::size_t t = 0; t < planks.Count(); ++t) {
    const CFramePlankList::Entry target = planks[t];
    if ((target.flags & kPlankRole1) == 0 || Deleted(*target.plank)) continue;
    const CFramePlankBody plain(target.plank);
    CFramePlankBody grown;
    grown.SetPlankOffset(target.plank, targetOffsets);
    map.Clear();
    settings.filter.connections.clear();
    if (settings.cutPlane != nullptr) {
      AddPlaneCandidate(map, plain, *settings.cutPlane, p.extendmaxlen, selection, cut, nullptr);
    } else {
      for (std::size_t o : candidates.Near(t, plain)) {
        const CFramePlankList::Entry op = planks[o];
        if (!OtherPlank(planks, t, o) || Deleted(*op.plank)) continue;
        const bool role2 = (op.flags & kPlankRole2) != 0;
        if (IsNullGuid(op.plank->Guid()) && !role2) continue;
        if (pureOperators && !role2) continue;
        const CFramePlankBody opPlain(op.plank);
        CFramePlankBody opGrown;
        opGrown.SetPlankOffset(op.plank, operatorOffsets);
        if (!settings.filter.Matches(plain, opPlain)) continue;
        if (marking && executors.addJointMarking)
          executors.addJointMarking(plain, settings, opPlain.faces[SideToIndex(settings.marks.markside)].plane,
                                    *op.plank);
        if (mitre) {
          PlaneEq plane;
          FrameVec point;
          if (plain.frame.CalcMitrePlane(opPlain.frame, plane, point))
            AddPlaneCandidate(map, plain, plane, p.extendmaxlen, selection, cut, op.plank);
          else if (OnOneLine(plain.frame, opPlain.frame) && onOneLine.insert({std::min(t, o), std::max(t, o)}).second)
            if (const CFrameCmdContext* ctx = target.plank->CmdContext())
              ctx->LogF(&target.plank->Guid(),
                        "Join to side: planks \"%s\" and \"%s\" meet on one line, where no mitre joins them: "
                        "not joined",
                        target.plank->GetId().c_str(), op.plank->GetId().c_str());
          continue;
        }
        CFrameBodyIntersection records;
        if (!Intersect(grown, opGrown, records)) continue;
        CFrameContactOptions options;
        options.jointType = p.type;
        options.maxExtension = p.extendmaxlen;
        options.polygon = selection;
        options.extension = p.expandopfind;
        options.cut = cut;
        options.endPlanes = p.joinends != 0;
        options.skipSides = settings.skipOpSides;
        AddContactCandidate(map, plain, records, opGrown, options);
      }
    }
    if (executors.adjustTargetToCandidates) {
      executors.adjustTargetToCandidates(map, plain, target.flags, settings, planks);
      candidates.Refresh(target.plank);
      for (const auto& entry : map.Entries())
        for (const CFrameCandidateContact& contact : entry.second.contacts) candidates.Refresh(contact.plank);
      candidates.Sync();
    }
  }
  return settings.adjustments;
}

// --- helpers ------------------------------------------------------------------------------------

void SetPairBroadPhase(bool on) { BroadPhaseOn() = on; }

CFrameJoinExecutors& JoinExecutors() { return Program().Get<CFrameJoinExecutors>(); }
