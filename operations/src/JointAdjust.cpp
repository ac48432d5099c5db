// Fitting a target plank to its operators, and mitre joints of plank ends.
#include "Operations/JointAdjust.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "Plank/CmdContext.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Program.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/JointMarking.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/VCutEnd.hpp"

namespace {

// Positions along the target closer than this are one place.
constexpr double kPlace = 0.001;
// An earlier candidate whose second plane reaches this far beyond the starting
// one's is walked as well.
constexpr double kReachBeyond = 1e-4;
// A connection point this close to the piece's end point decides the end.
constexpr double kConnectionNear = 0.0005;
// The copy's old begin cuts beyond the joint plane moved this far into the copy go.
constexpr double kHiddenCutStep = 1e-4;
// ChooseJointEnd's reach for the mitre joints of the walk.
constexpr double kMitreReach = 50.0;
// Removepart values.
constexpr Int32 kRemoveUp = 1;
constexpr Int32 kRemoveDown = 2;
constexpr Int32 kRemoveNearRef = 3;
// End shapes below this (and angled-delete-first) cut later crossing candidates too.
constexpr Int32 kEndShapeRemoveOld = 2;

bool Deleted(const IFramePlankHandler& plank) { return plank.DeleteState() != kDeleteNone; }

void NoTenonJointRun(const CFramePlankBody&, bool, CFrameAdjustSettings&, const PlaneEq&,
                     const std::vector<IFramePlankHandler*>&, CFrameCandidateMap&, CFrameCandidateMap::Map::iterator) {}

double Along(const CFramePlankFrame& origin, const FrameVec& p) { return (p - origin.S).Dot(origin.X); }

std::vector<IFramePlankHandler*> Partners(const CFrameCandidate& c) {
  std::vector<IFramePlankHandler*> partners;
  for (const CFrameCandidateContact& contact : c.contacts)
    if (contact.plank != nullptr) partners.push_back(contact.plank);
  return partners;
}

// Whether the plank already has an end machining at that end.
bool HasEndMachining(IFramePlankHandler& plank, bool atBegin) {
  CFrameMcList& list = plank.GetMcList();
  const PlankFace side = atBegin ? PlankFace::Begin : PlankFace::End;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const int code = list.At(i).TypeCode();
    if (code >= 100 && code <= 299 && list.At(i).GetFace() == side) return true;
  }
  return false;
}

// The plain end cut of a joint: the cut counted, the partners marked when asked.
bool PlainEndCut(CFrameAdjustSettings& settings, const std::vector<IFramePlankHandler*>& partners,
                 IFramePlankHandler& plank, bool atBegin, double offset, const PlaneEq& plane, int endType) {
  const CFrameJointParams& joint = settings.joint;
  if (joint.dontcuttarget != 0) return false;
  if (joint.endshapeDelFirst != 0 && endType == kCutEndAngledRemoveOld && !HasEndMachining(plank, atBegin))
    endType = kCutEndAngledNoExtend;
  const bool cut = CutPlankEnd(plank, 0, atBegin, offset, plane, endType, 0, settings.dropRemnants, nullptr);
  if (cut) ++settings.adjustments;
  if (settings.marks.domark == 1 && !Deleted(plank)) {
    const CFramePlankBody body(&plank);
    for (IFramePlankHandler* partner : partners) AddJointMarking(body, settings, plane, *partner);
  }
  return cut;
}

// Whether the line where the two planes meet passes through the body: the first
// plane's trace on a long face crosses the second plane.
bool PlanesMeetInBody(const CFramePlankBody& body, const PlaneEq& p, const PlaneEq& q) {
  for (int i = 0; i < 4; ++i) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (body.faces[i].IntersectPlane(p, &x1, &y1, &x2, &y2) != 2) continue;
    const double a = q.SignedDistance(body.faces[i].PlaneToWorld(x1, y1));
    const double b = q.SignedDistance(body.faces[i].PlaneToWorld(x2, y2));
    if (a * b <= 0) return true;
  }
  return false;
}

class CTargetWalk {
 public:
  CTargetWalk(CFrameCandidateMap& map, IFramePlankHandler& target, UInt32 flags, CFrameAdjustSettings& settings,
              CFramePlankList& planks)
      : map_(map),
        target_(target),
        flags_(flags),
        settings_(settings),
        joint_(settings.joint),
        planks_(planks),
        origin_(CFramePlankBody(&target).frame) {}

  void Run();

 private:
  using Iter = CFrameCandidateMap::Map::iterator;

  Iter StartingCandidate();
  // The joint at the target's begin with the operator it runs into there: the
  // candidate nearest the begin of those the walk starts after. Answers the end
  // of that candidate, or 0 when no joint was made.
  double BeginJointBefore(Iter start);
  bool JointAtBegin(const CFrameCandidate& c, const CFramePlankFrame& piece, double m);
  // Whether the joint goes to the piece's end, h the end of the last handled candidate.
  bool JointAtEnd(const CFrameCandidate& c, const CFramePlankFrame& piece, double m, double h);
  // Whether an end joint at the candidate splits the piece.
  bool SplitsAt(const CFrameCandidate& c, const CFramePlankFrame& piece, double m) const;
  const PlaneEq& EndPlane(const CFrameCandidate& c) const { return joint_.toend != 0 ? c.plane2 : c.plane1; }
  const PlaneEq& BeginPlane(const CFrameCandidate& c) const { return joint_.toend != 0 ? c.plane1 : c.plane2; }
  // The joint at one end of the piece; answers the candidate a V-cut reported, or `at`.
  Iter Joint(IFramePlankHandler& piece, Iter at, bool atBegin, bool& vcut);
  IFramePlankHandler* Split(IFramePlankHandler& piece);

  CFrameCandidateMap& map_;
  IFramePlankHandler& target_;
  UInt32 flags_;
  CFrameAdjustSettings& settings_;
  const CFrameJointParams& joint_;
  CFramePlankList& planks_;
  const CFramePlankFrame origin_;  // the target as the walk found it
};

CTargetWalk::Iter CTargetWalk::StartingCandidate() {
  auto& entries = map_.Entries();
  Iter start = entries.begin();
  while (start != entries.end() && start->second.start < kPlace) ++start;
  if (start == entries.end()) return start;  // every place lies at or before the begin
  double lo = 0, centre = 0, hi = 0;
  if (!origin_.AxisDistToPlane(start->second.plane2, origin_.S, origin_.L, lo, centre, hi)) return start;
  const double nearest = lo;
  while (start != entries.begin()) {
    const Iter earlier = std::prev(start);
    double elo = 0, ecentre = 0, ehi = 0;
    if (!origin_.AxisDistToPlane(earlier->second.plane2, origin_.S, origin_.L, elo, ecentre, ehi)) break;
    if (ehi < nearest + kReachBeyond) break;
    start = earlier;
  }
  return start;
}

bool CTargetWalk::JointAtBegin(const CFrameCandidate& c, const CFramePlankFrame& piece, double m) {
  bool begin = false;
  if (settings_.reapply != nullptr) begin = settings_.reapplyAtBegin;
  if (settings_.endByPosition) {
    begin = c.start - m < piece.L / 2;
  } else {
    IFramePlankHandler* single = c.contacts.size() == 1 ? c.contacts[0].plank : nullptr;
    for (const CFrameConnFilter::Connection& conn : settings_.filter.connections) {
      if ((conn.point - piece.E).Length() > kConnectionNear) continue;
      if (c.contacts.size() == 1 && conn.plank != single) continue;
      begin = true;
    }
  }
  if (joint_.joinends == 2 && settings_.reapply == nullptr && !c.contacts.empty() && c.contacts[0].plank != nullptr) {
    CFrameJoinEndsSettings choose;
    choose.maxExtension = kMitreReach;
    begin = !ChooseJointEnd(piece, CFramePlankBody(c.contacts[0].plank).frame, choose, nullptr);
  }
  if (settings_.forcedEnd != 0) begin = settings_.forcedEnd < 0;
  settings_.chosenEnd = begin ? -1 : 1;
  return begin;
}

bool CTargetWalk::JointAtEnd(const CFrameCandidate& c, const CFramePlankFrame& piece, double m, double h) {
  const bool begin = JointAtBegin(c, piece, m);
  const bool byPlane =
      (joint_.removepart == kRemoveUp || joint_.removepart == kRemoveDown) && settings_.cutPlane != nullptr;
  if (byPlane) {
    const double along = settings_.cutPlane->Normal().Dot(piece.X);
    int s = along > 0 ? 1 : (along < 0 ? -1 : 0);
    if (joint_.removepart == kRemoveUp) s = -s;
    if (s != 0) return s < 0;
  }
  return c.start > h + kPlace && !begin;
}

bool CTargetWalk::SplitsAt(const CFrameCandidate& c, const CFramePlankFrame& piece, double m) const {
  return !(c.end + kPlace > m + piece.L) && settings_.reapply == nullptr && joint_.joinends != 2 &&
         joint_.dontcuttarget == 0 && settings_.forcedEnd == 0 && !settings_.endByPosition;
}

IFramePlankHandler* CTargetWalk::Split(IFramePlankHandler& piece) {
  auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&piece);
  if (timber == nullptr) return nullptr;
  piece.SaveMcList();  // the copy reads the machinings as they are now
  IFramePlankHandler& copy = timber->DuplicateToEnv(planks_.Container(), kDuplicatePiece)->ToPlankX();
  copy.SaveElem(true, true);
  return &copy;
}

CTargetWalk::Iter CTargetWalk::Joint(IFramePlankHandler& piece, Iter at, bool atBegin, bool& vcut) {
  CFrameCandidate& c = at->second;
  const PlaneEq& plane = atBegin ? BeginPlane(c) : EndPlane(c);
  const std::vector<IFramePlankHandler*> partners = Partners(c);
  vcut = false;
  if (joint_.type != kJointCut) {
    TenonJointRun()(CFramePlankBody(&piece), atBegin, settings_, plane, partners, map_, at);
    return at;
  }
  Iter next = at;
  if (MakeVCutEndFromJoint(piece, joint_, map_, at, atBegin, joint_.jointgap, &next)) {
    ++settings_.adjustments;
    vcut = true;
    return next;
  }
  PlainEndCut(settings_, partners, piece, atBegin, joint_.jointgap, plane, joint_.endshape);
  if (joint_.endshape < kEndShapeRemoveOld || joint_.endshapeDelFirst != 0) {
    for (Iter later = std::next(at); later != map_.Entries().end() && !Deleted(piece); ++later) {
      const PlaneEq& other = atBegin ? BeginPlane(later->second) : EndPlane(later->second);
      if (!PlanesMeetInBody(CFramePlankBody(&piece), plane, other)) continue;
      PlainEndCut(settings_, Partners(later->second), piece, atBegin, joint_.jointgap, other, kCutEndAngledNoExtend);
    }
  }
  return at;
}

double CTargetWalk::BeginJointBefore(Iter start) {
  // A forced or positional end names the end itself, and so does a re-application,
  // except one at the begin whose partners all lie at or behind the begin (a tenon
  // whose tip runs into its partner): the walk would find no candidate for it and
  // the joint would be lost. A given cutting plane or a mitre has no operator
  // running into the begin; a piece split off in this run was joined at its begin
  // when it was made.
  const bool reapplied = settings_.reapply != nullptr;
  if (reapplied && !(settings_.reapplyAtBegin && start == map_.Entries().end())) return 0;
  if (settings_.splitOff.count(&target_) != 0 || start == map_.Entries().begin() ||
      (start != map_.Entries().end() && start->second.start < kPlace) || settings_.forcedEnd != 0 ||
      settings_.endByPosition || settings_.cutPlane != nullptr || joint_.joinends == 2)
    return 0;
  const Iter at = std::prev(start);
  CFrameCandidate& c = at->second;
  if (Partners(c).empty()) return 0;
  for (CFrameCandidateContact& contact : c.contacts) contact.done = false;
  settings_.chosenEnd = -1;
  bool vcut = false;
  Joint(target_, at, true, vcut);
  return c.end;
}

void CTargetWalk::Run() {
  IFramePlankHandler* piece = &target_;
  IFramePlankHandler* lastCopy = nullptr;  // the copy of the last split, while at its candidate
  double splitFrom = 0;                    // where the piece of that split started
  const Iter first = StartingCandidate();
  // The begin first: the later candidates then find the piece as it will stay.
  double h = std::max(0.0, BeginJointBefore(first));
  for (Iter at = first; at != map_.Entries().end() && !Deleted(*piece);) {
    CFrameCandidate& c = at->second;
    const CFramePlankFrame frame = CFramePlankBody(piece).frame;
    const double m = Along(origin_, frame.S);
    if (h > m + frame.L) break;
    for (Iter i = at; i != map_.Entries().end(); ++i)
      for (CFrameCandidateContact& contact : i->second.contacts) contact.done = false;

    const bool atEnd = JointAtEnd(c, frame, m, h);
    bool split = false, stop = false, vcut = false;
    Iter moveOn = at;
    if (atEnd) {
      split = SplitsAt(c, frame, m);
      // The copy starts where the piece starts and comes back to this candidate:
      // when it would be sent to its end again, the walk would never advance.
      if (split && JointAtEnd(c, frame, m, c.end)) {
        if (const CFrameCmdContext* ctx = target_.CmdContext())
          ctx->LogF(&target_.Guid(), "Adjusting stopped: the plank would be split at %.4f again and again", c.start);
        break;
      }
      IFramePlankHandler* copy = split ? Split(*piece) : nullptr;
      split = copy != nullptr;
      moveOn = Joint(*piece, at, false, vcut);
      if (vcut && copy != nullptr) {
        copy->MarkDeleted(false);  // made but not used
        split = false;
      }
      if (split) {
        bool keepFirst = true, keepSecond = true;
        if (joint_.removepart == kRemoveUp || joint_.removepart == kRemoveDown) {
          const bool up = joint_.removepart == kRemoveUp;
          if (settings_.secondDir != nullptr) {
            const double along = settings_.secondDir->Dot(frame.X);
            keepFirst = up ? along > 0 : along < 0;
          } else {
            keepFirst = up ? frame.E.z > frame.S.z : frame.E.z < frame.S.z;
          }
          keepSecond = !keepFirst;
        } else if (joint_.removepart == kRemoveNearRef) {
          const FrameVec ref{joint_.refPoint[0], joint_.refPoint[1], joint_.refPoint[2]};
          keepFirst = (frame.S - ref).Length() < (frame.E - ref).Length();
          keepSecond = !keepFirst;
        }
        // The copy's old begin cuts lie on the first piece's side of the joint
        // plane: they go, so that they do not cut the copy's new begin.
        PlaneEq beyond = EndPlane(c);
        if (beyond.Normal().Dot(frame.X) < 0) beyond = PlaneEq{-beyond.a, -beyond.b, -beyond.c, -beyond.d};
        beyond.d -= kHiddenCutStep;
        copy->GetMcList().RemoveHiddenEndCuts(CFramePlankBody(copy), true, beyond);
        planks_.Add(*copy, flags_);
        settings_.splitOff.insert(copy);
        if (!keepFirst) piece->MarkDeleted(false);
        if (!keepSecond) {
          copy->MarkDeleted(false);
          stop = true;
        }
        piece = copy;
        lastCopy = copy;
        splitFrom = m;
      }
    } else {
      moveOn = Joint(*piece, at, true, vcut);
      if (piece == lastCopy && !Deleted(*piece) &&
          std::fabs(Along(origin_, CFramePlankBody(piece).frame.S) - splitFrom) < kPlace) {
        // Neither joint moved the piece: the copy only doubles it, and the run
        // would take it for a new target and split it again.
        if (const CFrameCmdContext* ctx = target_.CmdContext())
          ctx->LogF(&target_.Guid(), "Adjusting stopped: the joints at %.4f left the plank where it was", c.start);
        piece->MarkDeleted(false);
        break;
      }
      lastCopy = nullptr;
    }

    if (settings_.reapply != nullptr || stop) break;
    h = c.end;
    if (split) continue;        // the same candidate again, for the new piece
    if (atEnd && !vcut) break;  // the piece is finished
    at = vcut ? std::next(moveOn) : moveOn;
    while (at != map_.Entries().end() && at->second.end <= h + kPlace) ++at;
  }
}

}  // namespace

void AdjustTargetToCandidates(CFrameCandidateMap& map, const CFramePlankBody& target, UInt32 flags,
                              CFrameAdjustSettings& settings, CFramePlankList& planks) {
  if (map.Empty() || target.plank == nullptr) return;
  target.plank->GetMcList().RemoveMarked(false);
  for (auto& entry : map.Entries())
    for (CFrameCandidateContact& contact : entry.second.contacts)
      if (contact.plank != nullptr) contact.plank->GetMcList().RemoveMarked(false);
  CTargetWalk(map, *target.plank, flags, settings, planks).Run();
}

namespace {

unsigned EndBit(bool atEnd) { return atEnd ? 2u : 1u; }

bool EndJoined(const CFrameJointPointMap& map, const IFramePlankHandler& plank, bool atEnd) {
  if (IsNullGuid(plank.Guid())) return false;
  const auto it = map.joinedEnds.find(plank.Guid());
  return it != map.joinedEnds.end() && (it->second & EndBit(atEnd)) != 0;
}

// Whether the chosen end of the plank lies at the meeting point, within the
// partner's section: a corner, not a partner meeting the plank's middle.
bool EndAtPoint(const CFramePlankFrame& own, bool atEnd, const FrameVec& point, const CFramePlankFrame& theirs) {
  const double along = std::fabs((point - (atEnd ? own.E : own.S)).Dot(own.X));
  return along <= std::max(theirs.W, theirs.H);
}

// Which plank of a pair is the stem of a T: the one whose chosen end lies at the
// place the two meet while the other's chosen end does not (the bar, met beside
// its ends). kNone for a corner (both ends there) or planks meeting beside both
// their ends (a crossing), which the mitre joins as before.
enum class ETeeEnd { kNone, kOwn, kTheirs };
ETeeEnd TeeEnd(const CFramePlankFrame& own, bool ownEnd, const FrameVec& ownPoint, const CFramePlankFrame& theirs,
               bool theirEnd) {
  PlaneEq unused;
  FrameVec theirPoint;
  if (!theirs.CalcMitrePlane(own, unused, theirPoint)) return ETeeEnd::kNone;
  const bool ownMeets = EndAtPoint(own, ownEnd, ownPoint, theirs);
  const bool theirMeets = EndAtPoint(theirs, theirEnd, theirPoint, own);
  if (ownMeets == theirMeets) return ETeeEnd::kNone;
  return ownMeets ? ETeeEnd::kOwn : ETeeEnd::kTheirs;
}

// The long face of the bar that a stem running along `stem` (its end at the joint)
// runs against: the one whose outward normal faces the stem most.
PlaneEq FaceMet(const CFramePlankFrame& stem, IFramePlankHandler& bar) {
  const CFramePlankBody body(&bar);
  int best = 0;
  double most = 0;
  for (int i = 0; i < 4; ++i) {
    const double facing = -body.faces[i].Normal().Dot(stem.X);
    if (i == 0 || facing > most) best = i, most = facing;
  }
  return body.faces[best].plane;
}

}  // namespace

// Each end of the plank takes one joint in the run: the first point of the map
// whose partner can be joined (not deleted, the pair and both chosen ends not
// joined yet, a mitre plane between them) is joined, and then a later point at
// the other end, so that every corner of a closed run of plates is joined
// whatever the order of the planks and the ways they run.
int JoinEndsAtPoints(CFrameJointPointMap& map, const CFramePlankBody& body, const CFrameJoinEndsSettings& settings,
                     CFramePlankList&) {
  if (body.plank == nullptr) return 0;
  IFramePlankHandler& plank = *body.plank;
  int cut = 0;
  unsigned ownJoined = 0;  // this plank's ends joined here, planks without a GUID included
  for (auto& point : map.Points()) {
    if (Deleted(plank) || ownJoined == 3) break;
    if (point.second.planks.empty() || Deleted(*point.second.planks[0])) continue;
    IFramePlankHandler& partner = *point.second.planks[0];
    const CFramePlankFrame own = CFramePlankBody(&plank).frame;
    const CFramePlankFrame theirs = CFramePlankBody(&partner).frame;
    CFramePlankFrame f = own, g = theirs;
    const bool ownEnd = ChooseJointEnd(own, theirs, settings, nullptr);
    const bool theirEnd = ChooseJointEnd(theirs, own, settings, nullptr);
    // A second joint of the plank is a corner at its other end.
    if (cut != 0 && !EndAtPoint(own, ownEnd, point.second.point, theirs)) continue;
    // A T: one plank's end meets the other beside its ends. Only the meeting end is
    // cut, at the face of the bar it runs against; the bar keeps its end, joined or
    // not.
    const ETeeEnd tee = TeeEnd(own, ownEnd, point.second.point, theirs, theirEnd);
    const bool ownTaken = (ownJoined & EndBit(ownEnd)) != 0 || EndJoined(map, plank, ownEnd);
    const bool theirsTaken = EndJoined(map, partner, theirEnd);
    if ((tee != ETeeEnd::kTheirs && ownTaken) || (tee != ETeeEnd::kOwn && theirsTaken)) continue;
    if (!ownEnd) f.Reverse();
    if (!theirEnd) g.Reverse();
    PlaneEq mitre;
    FrameVec at;
    if (!f.CalcMitrePlane(g, mitre, at)) continue;
    if (!IsNullGuid(plank.Guid()) && !IsNullGuid(partner.Guid())) {
      const bool fresh = map.joined.insert({plank.Guid(), partner.Guid()}).second;
      const bool freshBack = map.joined.insert({partner.Guid(), plank.Guid()}).second;
      if (!fresh || !freshBack) continue;
    }
    if (tee == ETeeEnd::kOwn || tee == ETeeEnd::kTheirs) {
      const bool ownStem = tee == ETeeEnd::kOwn;
      IFramePlankHandler& stem = ownStem ? plank : partner;
      const bool stemEnd = ownStem ? ownEnd : theirEnd;
      const PlaneEq face = FaceMet(ownStem ? f : g, ownStem ? partner : plank);
      CutPlankEnd(stem, 0, !stemEnd, settings.jointGap, face, kCutEndAngledRemoveOld, 0, false, nullptr);
      if (ownStem) ownJoined |= EndBit(ownEnd);
      if (!IsNullGuid(stem.Guid())) map.joinedEnds[stem.Guid()] |= EndBit(stemEnd);
      cut += 2;  // one joint, counted from both planks as a mitre is
      continue;
    }
    const double offset = settings.jointGap / 2;
    CutPlankEnd(plank, 0, !ownEnd, offset, mitre, kCutEndAngledRemoveOld, 0, false, nullptr);
    CutPlankEnd(partner, 0, !theirEnd, offset, mitre, kCutEndAngledRemoveOld, 0, false, nullptr);
    ownJoined |= EndBit(ownEnd);
    if (!IsNullGuid(plank.Guid())) map.joinedEnds[plank.Guid()] |= EndBit(ownEnd);
    if (!IsNullGuid(partner.Guid())) map.joinedEnds[partner.Guid()] |= EndBit(theirEnd);
    cut += 2;
  }
  return cut;
}

namespace {
struct STenonJointEntry {
  CFrameTenonJointRun run = &NoTenonJointRun;
};
}  // namespace

CFrameTenonJointRun& TenonJointRun() { return Program().Get<STenonJointEntry>().run; }

void InstallJoinExecutors() {
  CFrameJoinExecutors& executors = JoinExecutors();
  executors.joinEndsAtPoints = &JoinEndsAtPoints;
  executors.adjustTargetToCandidates = &AdjustTargetToCandidates;
  executors.addJointMarking = &AddJointMarking;
}
