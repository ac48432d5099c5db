// Working one target where an operator passes into it: balk cuts, splits,
// deletion and grooves, and the groove operation pair that records them.
#include "Operations/Grooves.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

// A forced depth up to this value counts as not set.
constexpr double kForcedDepthMin = 1e-5;
constexpr double kEndReachMin = 1e-4;
// Face filters count from 1 with 0 for no choice, so these are faces[4] and faces[5].
constexpr int kBeginFace = 5, kEndFace = 6;

// The key is read at the moment of each cut, not once for the run.
bool DropRemnants() { return !SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift); }

bool HasGuid(const IFramePlankHandler& plank) { return !IsNullGuid(plank.Guid()); }

// Where the body's axis line meets the plane, as a position from its start.
bool AxisPosition(const CFramePlankFrame& f, const PlaneEq& plane, double& position) {
  // Solves for the distance p along X at which S + X·p lies on the plane. With S 30 behind the
  // plane and X along its normal, p is 30. The result may lie before the start or past the end; an
  // axis parallel to the plane has none.
  const double along = plane.Normal().Dot(f.X);
  if (std::fabs(along) < 1e-12) return false;
  position = -plane.SignedDistance(f.S) / along;
  return true;
}

// Cuts one end of the target, remnants dropped unless Shift is held.
void CutEnd(IFramePlankHandler& target, Int32 opId, bool atBegin, const PlaneEq& plane) {
  CutPlankEnd(target, opId, atBegin, 0, plane, kCutEndAngledRemoveOld, 0, DropRemnants(), nullptr);
}

// The part of the target beyond the operator, split off into a copy appended to
// the list; false when the target is no plank that can be duplicated.
bool SplitOffFarPart(const CFramePlankBody& operatorBody, IFramePlankHandler* operatorPlank, UInt32 newFlags,
                     CFrameGrooveParams& params, const CFramePlankBodyOffsets& offsets, CFramePlankList& list,
                     IFramePlankHandler& target, CFrameHandledPairs& handled, const CFrameBalkCutPlanes& balk) {
  auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&target);
  if (timber == nullptr) return false;
  CFrameGrooveJob* job = params.job;
  // From here on CreateGrooveOpPair returns 0 for this job, so later cuts and grooves are not
  // recorded as a pair, and ReapplyGrooveOp sees that it has to drop the old one.
  if (job != nullptr) job->split = true;
  target.SaveMcList();
  // The piece takes the target's operations (created first, so that they can name
  // it); a piece of a plank that is never saved (a reinforcing plank, a scratch
  // copy) is never saved either, so that save does not create it.
  IFramePlankHandler& copy =
      timber->DuplicateToEnv(list.Container(), kDuplicatePiece | kDuplicateWithOps)->ToPlankX();
  // The copy came with the target's operations, among them the partner of the pair being worked,
  // which must not live on in the piece.
  if (job != nullptr && job->removePartnerFromCopies != 0 && job->partnerId != 0 &&
      job->partnerPlank == target.Guid())
    copy.GetOps().RemoveOpById(job->partnerId, kOpRmCounterparts | kOpRmKeepMachinings);
  CutEnd(copy, 0, true, balk.split);
  // The piece needs no more work from this operator, so it inherits the target's handled set,
  // which keeps a later visit in the list from trying the same pair again.
  if (balk.splitStatus < 2) {
    handled[&copy] = handled[&target];
  } else {
    // Here the operator still has work to do on the piece. The emptied set lets the call past its
    // handled test, and the piece selection of -1 keeps it from splitting again.
    handled[&copy].clear();
    CutTargetByOperator(operatorBody, operatorPlank, newFlags, params, offsets, list, copy, handled, -1, kBeginFace,
                        true);
  }
  list.Add(copy, newFlags);
  return true;
}

// A box standing square on the target face over the operator's footprint on it:
// from 1 outside the face down to the forced depth inside.
bool SquareBoxOnFace(const CFramePlankBody& operatorBody, const CPlanePoly& face, double depth, CFramePlankBody& box) {
  // A footprint of x 10 to 30 and y 0 to 8 with depth 5 gives L 20, W 8 and H 6, starting at (10,
  // 4) and 5 below the face. The extra 1 of height makes the box stand out of the face, so that it
  // crosses the face instead of ending level with it.
  CklgeoPoly section;
  if (!GetSectionOnFace(operatorBody, face, section)) return false;
  KlgeoBox b;
  section.GetVertexBounds(b);
  const FrameVec n = face.Normal();
  CFramePlankFrame f;
  f.X = face.XDir();
  f.Y = face.YDir();
  f.Z = n;
  f.L = b.xMax - b.xMin;
  f.W = b.yMax - b.yMin;
  f.H = depth + 1;
  f.S = face.PlaneToWorld(b.xMin, (b.yMin + b.yMax) / 2) - n * depth;
  f.E = f.S + f.X * f.L;
  return box.BuildFaces(f, CFramePlankBodyOffsets{});
}

// The forced depth with both target faces named: the operator shortened to each
// face in turn (grown by the forced depth) and worked again. True when one of
// these runs made something.
bool CutAtBothFaces(const CFramePlankBody& operatorBody, IFramePlankHandler* operatorPlank, UInt32 newFlags,
                    CFrameGrooveParams& params, const CFramePlankBodyOffsets& offsets, CFramePlankList& list,
                    IFramePlankHandler& target, CFrameHandledPairs& handled, int faceFilter,
                    const CFramePlankBody& targetBody, const CFrameBalkCutPlanes& balk) {
  const CFramePlankFrame& of = operatorBody.frame;
  const double fd = params.forcedDepth;
  const bool square = params.force90 != 0;
  bool made = false;
  // The first round keeps the operator's start and ends it past faceA; the second keeps its end
  // and starts it before faceB.
  for (int k = 0; k < 2; ++k) {
    const CPlanePoly& face = targetBody.faces[k == 0 ? balk.faceA : balk.faceB];
    double p = 0;
    if (!AxisPosition(of, face.plane, p)) continue;
    CFramePlankBodyOffsets growth;
    if (k == 0) {
      // The operator must reach out of the target on this side by at least the minimum, or there
      // is nothing to groove from here.
      if (p < kEndReachMin) continue;
      if (operatorPlank != nullptr &&
          operatorPlank->ReadMcList().MaxEndDistToPlane(true, face.plane) < kEndReachMin)
        continue;
      // With an operator of length 400, the face at 150 and a forced depth of 20, the extension is
      // -230 and the operator ends at 170, 20 inside the target.
      growth.endExtension = p - of.L + (square ? 0 : fd);
    } else {
      if (p > of.L - kEndReachMin) continue;
      if (operatorPlank != nullptr &&
          operatorPlank->ReadMcList().MaxEndDistToPlane(false, face.plane) < kEndReachMin)
        continue;
      growth.beginExtension = square ? -p : fd - p;
    }
    CFramePlankBody adjusted;
    if (!adjusted.BuildFaces(of, growth)) continue;
    if (square) {
      // The footprint is taken from the operator grown through the face.
      CFramePlankBody through;
      // In the square case the growth stops level with the face, where a section would merely
      // touch it. Adding the forced depth takes the body through the face so that its footprint
      // can be read.
      CFramePlankBodyOffsets deeper = growth;
      (k == 0 ? deeper.endExtension : deeper.beginExtension) += fd;
      CFramePlankBody box;
      if (!through.BuildFaces(of, deeper) || !SquareBoxOnFace(through, face, fd, box)) continue;
      adjusted = box;
    }
    // The handled test is off because this pair is already entered, and because it would replace
    // the adjusted body with the plank's own. The piece selection of 1 keeps the call from coming
    // back into this function.
    if (CutTargetByOperator(adjusted, operatorPlank, newFlags, params, offsets, list, target, handled, 1, faceFilter,
                            false))
      made = true;
  }
  return made;
}

// The groove made square to its face without a forced depth: across the
// operator's footprint where it crosses the face's edges, as deep as it reaches
// there. False when nothing of the operator crosses an edge.
bool SquareToFace(CFrameMcGroove& groove, const CFramePlankBody& operatorBody, const CFramePlankBody& targetBody) {
  CFrameMcGroove::SParams p = CFrameMcGroove::SParams::Of(groove);
  if (!p.ClipToBody(targetBody)) return false;
  const CPlanePoly& face = targetBody.faces[p.GetSideZeroBasedX()];
  const double w = face.width, h = face.height;
  KlgeoBox box;
  // The box starts inside out so that the first point found sets all four sides; if it is still
  // inside out after the four edges, nothing was crossed.
  box.xMin = box.yMin = 1e100;
  box.xMax = box.yMax = -1e100;
  double depth = 0;
  // The four calls go round the face's rectangle. Each widens the shared box and returns the depth
  // under its own edge, of which the greatest is kept.
  depth = std::max(depth, SectionDepthUnderEdge(operatorBody, face, box, 0, 0, w, 0, w));
  depth = std::max(depth, SectionDepthUnderEdge(operatorBody, face, box, w, 0, w, h, h));
  depth = std::max(depth, SectionDepthUnderEdge(operatorBody, face, box, w, h, 0, h, w));
  depth = std::max(depth, SectionDepthUnderEdge(operatorBody, face, box, 0, h, 0, 0, h));
  if (box.xMin > box.xMax || box.yMin > box.yMax) return false;
  p.depth = depth;
  p.crossAngle = 0;
  p.lenAngle = 0;
  // A groove's width lies to the left of its line. A footprint from y 0 to the full height, with x
  // 40 to 60, therefore runs upward at x 60 with width 20; otherwise the line runs along x at yMin
  // and the width goes up to yMax.
  if (box.yMin < 1e-4 && box.yMax > h - 1e-4) {
    p.x1 = p.x2 = box.xMax;
    p.y1 = 0;
    p.y2 = h;
    p.width = box.xMax - box.xMin;
  } else {
    p.x1 = box.xMin;
    p.x2 = box.xMax;
    p.y1 = p.y2 = box.yMin;
    p.width = box.yMax - box.yMin;
  }
  p.WriteTo(groove);
  return true;
}

// The target's grooves against the new one: those it covers go (an equal one
// too); false when one of the others covers it.
bool ReplaceCoveredGrooves(CFrameMcList& list, const CFrameMcGroove& groove) {
  // Going backwards keeps the indices still to come valid after a removal. This pass must come
  // before the next one: an equal groove left in the list would count as covering the new one, and
  // the new one would be refused.
  for (std::size_t i = list.Count(); i-- > 0;) {
    if (i >= list.Count()) continue;  // a removal took others along
    const CFrameMcBase& existing = list.At(i);
    if (existing.Is(McCode::Groove) && groove.Compare(existing) == 2) list.RemoveAt(i, true);
  }
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFrameMcBase& existing = list.At(i);
    if (existing.Is(McCode::Groove) && existing.Compare(groove) == 2) return false;
  }
  return true;
}

}  // namespace

// --- the operation pair ---------------------------------------------------------------------------

Int32 CreateGrooveOpPair(CFrameGrooveJob* job, IFramePlankHandler& grooved, IFramePlankHandler* operatorPlank) {
  // Returns the id of the partner operation on the grooved plank, or 0 when nothing is recorded.
  // An operator that grooves two planks gets one master with two targets, and each grooved plank
  // gets a partner that points back to it. The job remembers the current pair, so further cuts on
  // the same plank share its id.
  if (job == nullptr || job->split || operatorPlank == nullptr) return 0;
  const API_Guid op = operatorPlank->Guid();
  if (job->masterId == 0 || !(job->masterPlank == op)) {
    // Another operator: its master made earlier in the run, if any; a new partner.
    const auto made = job->masters.find(op);
    job->masterId = made != job->masters.end() ? made->second : 0;
    job->masterPlank = op;
    job->partnerId = 0;
  } else if (job->partnerId != 0 && job->partnerPlank == grooved.Guid()) {
    // ReapplyGrooveOp fills in both ids beforehand, so a re-applied groove ends here and keeps its
    // existing pair.
    return job->partnerId;
  }
  CFrameOpContainer& ops = operatorPlank->GetOps();
  CFrameOpBase* master = nullptr;
  if (job->masterId != 0) {
    master = ops.FindOp(job->masterId);
    // A remembered id may no longer lead to a groove master on this plank; then no partner is
    // made, as it would point to nothing.
    if (master == nullptr || master->type != kOpGroove || !master->IsMaster()) return 0;
  } else {
    std::unique_ptr<CFrameOpBase> made = CFrameOpBase::CreateInstance(kOpGroove);
    made->id = ops.NewOpId();
    made->record.assign(made->Kind().masterSize, 0);
    // Copies as many bytes as the master's record holds, so the job's record must be at least that
    // long.
    if (job->record != nullptr) std::memcpy(made->record.data(), job->record, made->record.size());
    master = ops.AddOp(std::move(made));
    job->masterId = master->id;
    job->masters[op] = master->id;
  }
  std::unique_ptr<CFrameOpBase> partner = CFrameOpBase::CreateInstance(kOpGroove);
  partner->id = grooved.GetOps().NewOpId();
  // The two sides name each other by plank GUID and operation id, so both ids must exist before
  // either link is written.
  partner->targets.push_back({op, master->id, 0});
  master->targets.push_back({grooved.Guid(), partner->id, 0});
  job->partnerId = grooved.GetOps().AddOp(std::move(partner))->id;
  job->partnerPlank = grooved.Guid();
  return job->partnerId;
}

// --- the groove's depth under the face's edges ------------------------------------------------------

double SectionDepthUnderEdge(const CFramePlankBody& operatorBody, const CPlanePoly& face, KlgeoBox& box, double x1,
                             double y1, double x2, double y2, double length) {
  // Slices the operator with a plane through the edge, square to the face, with x along the edge
  // and y into the plank, and returns the greatest y found. The box is widened in face coordinates
  // by the points found. A very short edge, or one the operator does not cross, returns 0 and
  // leaves the box alone.
  double dx = x2 - x1, dy = y2 - y1;
  const double l = std::hypot(dx, dy);
  if (l < 1e-5) return 0;
  dx /= l;
  dy /= l;
  const FrameVec origin = face.PlaneToWorld(x1, y1);
  const FrameVec along = face.XDir() * dx + face.YDir() * dy;
  const FrameVec into = face.Normal() * -1.0;
  const FrameVec n = along.Cross(into);
  CPlanePoly slice;
  slice.SetFrame({n.x, n.y, n.z, -n.Dot(origin)}, along, into, origin);
  CklgeoPoly section, rect;
  // The rectangle drops what lies outside the face (y below 0), what lies beyond the edge's ends
  // and what is deeper than 100, so the result cannot exceed 100.
  if (!GetSectionOnFace(operatorBody, slice, section) || !rect.SetRect(0, 0, length, 100)) return 0;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  if (!CklgeoPoly::Intersection(rect, section, pieces, error, nullptr, true)) return 0;
  double depth = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::vector<Seg2D> segs;
    pieces[i].GetEdgeSegments(segs, true, true, nullptr, nullptr, false);
    for (const Seg2D& s : segs) {
      double fx = 0, fy = 0;
      // Going back to the face loses the depth, so points at different depths below one spot widen
      // the box by the same place.
      face.WorldToPlane(slice.PlaneToWorld(s.x1, s.y1), &fx, &fy);
      box.xMin = std::min(box.xMin, fx);
      box.xMax = std::max(box.xMax, fx);
      box.yMin = std::min(box.yMin, fy);
      box.yMax = std::max(box.yMax, fy);
      depth = std::max(depth, s.y1);
    }
  }
  return depth;
}

// Turns a tilted groove upright with its width unchanged. For width 20, depth 30 and 45 degrees
// the depth drops by 10 to 20, and the line moves about 4.14 to its left, half of what the slanted
// width of 28.28 has over 20.
void SquareTiltedGroove(CFrameMcGroove& groove) {
  CFrameMcGroove::SParams p = CFrameMcGroove::SParams::Of(groove);
  const double tilt = GS::DegreesToRadians(p.crossAngle);
  p.depth -= std::tan(tilt) * p.width / 2;
  const double length = std::hypot(p.x2 - p.x1, p.y2 - p.y1);
  // A line without length has no direction to shift along; only its depth and angle change.
  if (length >= 1e-5) {
    const double shift = (p.width / std::cos(tilt) - p.width) / 2;
    const double nx = -(p.y2 - p.y1) / length * shift, ny = (p.x2 - p.x1) / length * shift;
    p.x1 += nx, p.y1 += ny, p.x2 += nx, p.y2 += ny;
  }
  p.crossAngle = 0;
  p.WriteTo(groove);
}

// --- one pair -------------------------------------------------------------------------------------

bool CutTargetByOperator(const CFramePlankBody& givenBody, IFramePlankHandler* operatorPlank, UInt32 newFlags,
                         CFrameGrooveParams& params, const CFramePlankBodyOffsets& offsets, CFramePlankList& list,
                         IFramePlankHandler& target, CFrameHandledPairs& handled, int pieceSelection, int faceFilter,
                         bool check) {
  // Works one operator into one target: first deletion, splitting and end cuts, then grooves. True
  // means that something was made. The pair is entered as handled before any work, so it is not
  // tried again even when this attempt finds nothing.
  if (check && operatorPlank != nullptr && !handled[&target].insert(operatorPlank).second) return false;
  CFramePlankBody operatorBody = givenBody;
  // With the check on and an operator plank given, the body is rebuilt from that plank and the
  // offsets, and the geometry passed in is not used. Callers with a body of their own shape must
  // turn the check off.
  if (check && operatorPlank != nullptr && !operatorBody.SetPlankOffset(operatorPlank, offsets)) return false;
  CFrameGrooveJob* job = operatorPlank != nullptr ? params.job : nullptr;
  if (job != nullptr) {
    // The operation pair refers to planks by GUID, so a plank without one is saved first.
    if (!HasGuid(*operatorPlank)) operatorPlank->SaveElem(true, false);
    if (!HasGuid(target)) target.SaveElem(true, false);
  }
  const bool forced = params.forcedDepth > kForcedDepthMin;
  CFrameGroSearchOptions options;
  options.targetFace = faceFilter;
  options.pieceSelection = pieceSelection;
  options.retry = pieceSelection != 0;
  options.noRetry = forced;

  bool result = false;
  CFramePlankBody targetBody;
  CFrameOperatorHit hit;
  int answer = 0;
  // Runs at most twice: end cuts change the target, so its body is read anew and searched again
  // for what the operator still meets. Answer 0 ends the work, 1 goes straight to the grooves, 3
  // ends after the cuts and 4 deletes the target. A forced depth skips the cuts altogether.
  for (int pass = 0;;) {
    targetBody.SetPlank(&target);
    answer = FindOperatorGroove(targetBody, operatorBody, options, hit);
    if (answer == 0) return result;
    if (answer == 4) {
      target.MarkDeleted(false);
      ++params.pieces;
      return true;
    }
    if (answer == 1 || forced) break;
    ++pass;
    const CFrameBalkCutPlanes& balk = hit.balk;
    if (balk.splitStatus > 0) {
      // A call made for one chosen piece must not split again; this stops the recursion from
      // SplitOffFarPart.
      if (options.pieceSelection != 0) return false;
      if (SplitOffFarPart(operatorBody, operatorPlank, newFlags, params, offsets, list, target, handled, balk))
        result = true;
    }
    if (balk.beginStatus > 0) {
      CutEnd(target, CreateGrooveOpPair(job, target, operatorPlank), true, balk.begin);
      // After a cut at the beginning the second search looks at the new begin face, unless the
      // caller has already named a face.
      if (options.targetFace == 0) {
        options.targetFace = kBeginFace;
        options.retry = true;
      }
      options.pieceSelection = -1;
    }
    if (balk.endStatus > 0) {
      CutEnd(target, CreateGrooveOpPair(job, target, operatorPlank), false, balk.end);
      if (options.targetFace == 0) {
        options.targetFace = kEndFace;
        options.retry = true;
      }
      options.pieceSelection = 1;
    }
    if (answer == 3) {
      ++params.pieces;
      return true;
    }
    if (pass != 1) break;
    if (target.DeleteState() != kDeleteNone) return true;
  }

  // Grooves.
  const int grooves = forced && pieceSelection == 0 ? 2 : 1;
  // With a forced depth an operator passing right through is grooved from both faces. If neither
  // side makes anything, the single groove below is still tried.
  if (pieceSelection == 0 && forced && hit.balk.faceA >= 0 && hit.balk.faceB >= 0 &&
      CutAtBothFaces(operatorBody, operatorPlank, newFlags, params, offsets, list, target, handled, faceFilter,
                     targetBody, hit.balk))
    return true;
  if (hit.groove.targetFace < 0) return result;
  const Int32 type = params.grooveType >= 0 && params.grooveType <= 7 ? params.grooveType : 0;
  for (int g = 0; g < grooves; ++g) {
    auto groove = std::make_unique<CFrameMcGroove>();
    groove->par[0] = int(McCode::Groove);
    if (!FillGrooveFromGroPlanes(hit.groove, targetBody, *groove)) continue;
    if (params.force90 != 0) {
      if (forced)
        SquareTiltedGroove(*groove);
      else if (!SquareToFace(*groove, operatorBody, targetBody))
        continue;
    } else if (forced) {
      // The depth found by the search gives way to the forced one; a square groove with a forced
      // depth goes through SquareTiltedGroove instead.
      groove->par[5] = params.forcedDepth;
    }
    CFrameMcList& mcs = target.GetMcList();
    if (job != nullptr && !job->split && !ReplaceCoveredGrooves(mcs, *groove)) continue;
    // The pair is made only now that the groove is accepted, so a groove refused above leaves no
    // empty operation behind.
    groove->par[kMcOpPar] = CreateGrooveOpPair(job, target, operatorPlank);
    groove->par[10] = type;
    const std::size_t before = mcs.Count();
    mcs.AddOrMerge(std::move(groove), kMcMergeOverlapping);
    // A groove merged into an existing one does not raise the count, though the call still returns
    // true. ReapplyGrooveOp reads this count to decide whether a remapped target stays.
    if (mcs.Count() > before) ++params.pieces;
    result = true;
  }
  return result;
}

// Starts with an empty handled set, so the pair is always tried, whatever earlier calls did.
// Splitting is allowed, and the pieces go into the list.
bool CutTargetByOperatorOnce(const CFramePlankBody& operatorBody, IFramePlankHandler* operatorPlank, UInt32 newFlags,
                             CFrameGrooveParams& params, const CFramePlankBodyOffsets& offsets, CFramePlankList& list,
                             IFramePlankHandler& target, int faceFilter) {
  CFrameHandledPairs handled;
  return CutTargetByOperator(operatorBody, operatorPlank, newFlags, params, offsets, list, target, handled, 0,
                             faceFilter, true);
}
