// Lap joints between crossing planks and their operation pairs.
#include "Operations/LapJoint.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "Plank/CmdContext.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpKinds.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankJoin.hpp"
#include "KlgeoPoly/Angles.hpp"

namespace {

// The refusal of a lap on a plank not saved yet.
constexpr const char* kLapUnsavedText =
    "Lap joint not made: a plank is not saved yet, so the joint could not be made again - save it first";

bool IsSaved(const IFramePlankHandler& plank) { return !IsNullGuid(plank.Guid()); }

// ParallelAxes compares the absolute dot product of two unit axes with 1, so 0.001 admits a tilt
// of about 2.5 degrees.
constexpr double kAxisParallel = 0.001;
constexpr double kOverlapTolerance = 1e-4;
// Two grooves count as overlapping only when their spans share more than this, so grooves that
// merely touch side by side both stay.
constexpr double kAcrossTolerance = 0.01;
constexpr double kJoinMaxExtension = 50.0;
constexpr std::size_t kLapRecordSize = 72;
constexpr std::size_t kLapEndRecordSize = 16;
constexpr std::size_t kLapSettingsAt = 16;

// The inner absolute value makes opposed axes count as parallel too. Both vectors must have unit
// length.
bool ParallelAxes(const FrameVec& a, const FrameVec& b) { return std::abs(std::abs(a.Dot(b)) - 1.0) <= kAxisParallel; }

bool HasMcOf(IFramePlankHandler& plank, Int32 opId) { return opId != 0 && plank.GetMcList().FindByOp(opId) != nullptr; }

// The male keeps its end sign in the operation's record, the female in its endRecord. A missing
// operation or a record too short to hold the sign gives 0, which leaves the choice of end to
// position.
signed char EndSignOf(const CFrameOpBase* op, bool male) {
  if (op == nullptr) return 0;
  const OpBytes& r = male ? op->record : op->endRecord;
  const std::size_t at = male ? oprec::kLapEndSign : oprec::kLapEndEndSign;
  return r.size() > at ? static_cast<signed char>(r[at]) : 0;
}

// The planks' ends adjusted to each other before the grooves: the target to the
// operator, its ends joined to the operator and adjusted again when that fails.
// The end is the one nearer to the operator unless the target's end sign of an
// earlier run names it; answers the end the adjusting chose (0 when none).
signed char AdjustTo(IFramePlankHandler& target, IFramePlankHandler& op, signed char endSign) {
  // The list and the settings are built afresh each round. When the first round adjusts nothing,
  // the ends are joined with at most 50 of extension and the adjusting runs once more; the second
  // round's answer is returned whether or not it succeeded.
  for (int round = 0; round < 2; ++round) {
    CFramePlankList list;
    list.Add(target, kPlankRole1 | kPlankChosen);
    list.Add(op, kPlankRole2 | kPlankChosen);
    CFrameAdjustSettings adjust(false);
    adjust.joint.type = kJointCut;
    adjust.joint.endshape = 2;
    adjust.joint.toend = 1;
    adjust.endByPosition = true;
    adjust.forcedEnd = endSign;
    const int made = AdjustPlanksToOperators(list, adjust);
    if (made > 0 || round == 1) return static_cast<signed char>(adjust.chosenEnd);
    CFrameJoinEndsSettings join;
    join.mode = 1;
    join.maxExtension = kJoinMaxExtension;
    JoinPlankEnds(list, join);
  }
  return 0;
}

// Null when the groove planes can't be turned into machining parameters. AddGroove accepts that
// null and answers false, so callers can nest the two calls.
std::unique_ptr<CFrameMcBase> GrooveFrom(const CFrameOperatorHit& hit, const CFramePlankBody& target) {
  auto groove = std::make_unique<CFrameMcGroove>();
  groove->par[0] = int(McCode::Groove);
  if (!FillGrooveFromGroPlanes(hit.groove, target, *groove)) return nullptr;
  return groove;
}

// Adds the groove with the operation's id; its sort position, or none when not added.
bool AddGroove(IFramePlankHandler& plank, std::unique_ptr<CFrameMcBase> groove, Int32 opId, bool replace,
               double& sortPos) {
  if (groove == nullptr) return false;
  // Must come before the move below, while the new groove can still be read for its side and
  // extent.
  if (replace) RemoveOverlappedLapGrooves(plank, opId, *groove);
  groove->par[kMcOpPar] = opId;
  // Read before the list takes ownership, since the pointer is empty after the move.
  sortPos = groove->GetSortPos();
  plank.GetMcList().Add(std::move(groove), kMcStateNew);
  return true;
}

// Both halves of the pair carry the same sort position. LapJoint calls this after each groove it
// adds, so the male's groove overwrites the value left by the female's housing. Missing operations
// and short records are skipped.
void SetSortPos(CFrameOpBase* maleOp, CFrameOpBase* femaleOp, double sortPos) {
  if (maleOp != nullptr && maleOp->record.size() >= kLapRecordSize) SetAt(maleOp->record, oprec::kLapSortPos, sortPos);
  if (femaleOp != nullptr && femaleOp->endRecord.size() >= kLapEndRecordSize)
    SetAt(femaleOp->endRecord, oprec::kLapEndSortPos, sortPos);
}

// The rectangle's extent across the line of `reference` (to its left).
bool AcrossExtent(const CFrameMcBase& mc, double ux, double uy, double& lo, double& hi) {
  const CFrameMcGroove::SParams p = CFrameMcGroove::SParams::Of(mc);
  // Left normal of the unit direction (ux, uy); all extents are measured along it. With direction
  // (1, 0), a line from (0, 0) to (100, 0) of width 20 spans 0 to 20, while the same line drawn
  // backwards spans -20 to 0, because its width then lies on the other side.
  const double lx = -uy, ly = ux;
  const double a = p.x1 * lx + p.y1 * ly, b = p.x2 * lx + p.y2 * ly;
  // The width lies to the left of the machining's own line.
  double dx = p.x2 - p.x1, dy = p.y2 - p.y1;
  const double len = std::hypot(dx, dy);
  // A line without length has no left side. The caller's lo and hi stay untouched, so they may be
  // used only after a true answer.
  if (len < 1e-9) return false;
  dx /= len;
  dy /= len;
  const double w = p.width * (-dy * lx + dx * ly);
  lo = std::min({a, b, a + w, b + w});
  hi = std::max({a, b, a + w, b + w});
  return true;
}

}  // namespace

// Removes other lap operations whose grooves share the type and side of the new one and overlap it
// across its line. Position along the line plays no part in the comparison. A new groove of zero
// length removes nothing.
void RemoveOverlappedLapGrooves(IFramePlankHandler& plank, Int32 opId, const CFrameMcBase& groove) {
  const CFrameMcGroove::SParams p = CFrameMcGroove::SParams::Of(groove);
  double ux = p.x2 - p.x1, uy = p.y2 - p.y1;
  const double len = std::hypot(ux, uy);
  if (len < 1e-9) return;
  ux /= len;
  uy /= len;
  double lo = 0, hi = 0;
  if (!AcrossExtent(groove, ux, uy, lo, hi)) return;
  std::set<Int32> refused;  // operations their containers would not remove (locked)
  // Removing an operation changes the machining list, so the scan restarts from the beginning
  // after each attempt. It ends because every attempt either removes the operation or enters it in
  // the refused set, which later scans skip.
  for (bool removed = true; removed;) {
    removed = false;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count() && !removed; ++i) {
      const CFrameMcBase& mc = list.At(i);
      const Int32 id = mc.OpId();
      // Machinings without an operation, and those of the operation being applied, are left alone.
      if (mc.TypeCode() != groove.TypeCode() || mc.GetSide() != groove.GetSide() || id == 0 || id == opId ||
          refused.count(id) != 0)
        continue;
      std::size_t index = 0;
      CFrameOpBase* op = plank.GetOps().FindOp(id, &index);
      double a = 0, b = 0;
      if (op == nullptr || op->type != kOpLap || !AcrossExtent(mc, ux, uy, a, b)) continue;
      // With the new groove spanning 0 to 20, a groove at 15 to 40 overlaps and goes, while one at
      // 19.995 to 40 fails the test 19.995 < 19.99 and stays.
      if (!(a < hi - kAcrossTolerance && lo < b - kAcrossTolerance)) continue;
      plank.GetOps().RemoveOp(index, kOpRmCounterparts | kOpRmMachinings);
      if (plank.GetOps().FindOp(id) != nullptr) refused.insert(id);
      removed = true;
    }
  }
}

// Makes a new pair when the ids are 0, or makes the given pair again. True means at least one of
// the two planks carries a machining of the pair at the end.
bool LapJoint(const CFrameCmdContext& ctx, IFramePlankHandler& male, IFramePlankHandler& female,
              const CFrameLapSettings& settings, Int32 maleOpId, Int32 femaleOpId, bool report, bool replace) {
  // The pair's old grooves go before any check. When a later check returns false, the operations
  // are left without machinings, which is how ReapplyLapOp recognises a lap that has to go.
  if (maleOpId != 0) male.GetMcList().RemoveByOp(maleOpId);
  if (femaleOpId != 0) female.GetMcList().RemoveByOp(femaleOpId);
  const API_Guid* logAt = report ? &female.Guid() : nullptr;
  if (settings.cutSide < 1 || settings.cutSide > 4) {
    if (report) ctx.LogF(logAt, "Lap joint removed: Bad cut side (%d)", int(settings.cutSide));
    return false;
  }
  CFrameOpBase* maleOp = maleOpId != 0 ? male.GetOps().FindOp(maleOpId) : nullptr;
  CFrameOpBase* femaleOp = femaleOpId != 0 ? female.GetOps().FindOp(femaleOpId) : nullptr;
  // A new pair names each plank by its GUID: on a plank not saved yet it would name
  // nothing and could never be made again.
  if ((maleOp == nullptr || femaleOp == nullptr) && (!IsSaved(male) || !IsSaved(female))) {
    if (report) ctx.Log(logAt, kLapUnsavedText);
    return false;
  }
  // The signs of the earlier run are read before adjusting, so a repeated run works on the same
  // ends even if the other end is now nearer.
  signed char maleEnd = EndSignOf(maleOp, true);
  signed char femaleEnd = EndSignOf(femaleOp, false);

  // Mode 1 adjusts both planks to each other, mode 2 only the male; any other value leaves the
  // ends as they are.
  if (settings.adjusting == 1 || settings.adjusting == 2) {
    CFrameOpApplyLock lockMale(maleOp), lockFemale(femaleOp);
    maleEnd = AdjustTo(male, female, maleEnd);
    if (settings.adjusting == 1) femaleEnd = AdjustTo(female, male, femaleEnd);
  }

  // The bodies are built only now because the adjusting above can change the planks' geometry.
  const CFramePlankBody maleBody(&male);
  const CFramePlankBody femaleBody(&female);
  CFramePlankFrame frame;
  frame.ToSide(settings.cutSide, maleBody.frame);
  // Height and width come from the frame turned to the cut side, so h is measured through the lap
  // and w across it.
  const double h = frame.H, w = frame.W, s = settings.offset, t = settings.thickness, c = settings.clearance;

  // Cutter A: the male beyond the lap plane, away from its cut side.
  CFramePlankBodyOffsets grow;
  grow.bottom = t / 2 - (h / 2 + s);
  CFramePlankBody cutterA;
  CFrameOperatorHit hit;
  int answer = 0;
  // This search is only a check: its answer and face decide whether the lap is possible, and its
  // groove is never added.
  if (cutterA.BuildFaces(frame, grow)) answer = FindOperatorGroove(femaleBody, cutterA, CFrameGroSearchOptions{}, hit);
  if (answer >= 2) {
    if (report) ctx.Log(logAt, "Lap joint removed: Male part cuts the female part - check anchor side");
    return false;
  }
  const int face = hit.groove.targetFace;
  // The absolute value accepts faces pointing the same or opposite ways within one degree. The
  // range test protects the index when the hit names no face.
  if (face >= 0 && face < 6 && std::abs(femaleBody.faces[face].Normal().Dot(cutterA.faces[2].Normal())) < kCosOneDegree) {
    if (report) ctx.Log(logAt, "Lap joint removed: Need to be parallel surfaces");
    return false;
  }
  if (answer == 0) {
    // Planks that no longer meet: a pair made again goes, and says so; trying a new
    // pair on planks that do not cross stays silent.
    if (report && maleOpId != 0) ctx.LogF(logAt, "Lap joint removed: No intersection (%d)", answer);
    return false;
  }

  // Cutter B: the male from the lap plane through its cut side, the housing.
  grow = CFramePlankBodyOffsets{};
  // The reset above drops cutter A's bottom value. For h = 100, s = 10 and t = 4 this is 2 - 60 =
  // -58, so the housing cutter ends 42 above the male's bottom.
  grow.top = t / 2 - (h / 2 + s);
  // One unit past the male's own face, so the cutter does not end flush with it.
  grow.bottom = 1;
  // A negative width enlarges the housing on its side by its magnitude: width1 = -3 gives left =
  // 3. Positive widths are handled by the extra grooves at the end.
  if (settings.width1 < 0) grow.left = -settings.width1;
  if (settings.width2 < 0) grow.right = -settings.width2;
  if (settings.width1 < 0 || settings.width2 < 0) grow.beginExtension = grow.endExtension = 1;
  CFramePlankBody cutterB;
  CFrameOperatorHit housing;
  answer = 0;
  if (cutterB.BuildFaces(frame, grow))
    answer = FindOperatorGroove(femaleBody, cutterB, CFrameGroSearchOptions{}, housing);
  // Exactly one groove is required. This is settled before any operation is created, so a failed
  // new lap leaves no operation behind.
  if (answer != 1) {
    if (report && maleOpId != 0) ctx.LogF(logAt, "Lap joint removed: No intersection (%d)", answer);
    return false;
  }

  // The operation pair, the given one or a new one.
  if (maleOp == nullptr || femaleOp == nullptr) {
    // The order matters: the male's operation is added first because the partner's target needs
    // its id, and the link back is added once the female's operation exists too.
    auto made = CFrameOpBase::CreateInstance(kOpLap);
    made->id = male.GetOps().NewOpId();
    made->record.assign(kLapRecordSize, 0);
    made->record[oprec::kLapEndSign] = static_cast<unsigned char>(maleEnd);
    // A byte copy of the settings; ReapplyLapOp reads them from the same offset, so the settings'
    // layout is part of the stored record.
    std::memcpy(made->record.data() + kLapSettingsAt, &settings, sizeof settings);
    StampOpRecord(kOpLap, made->record);
    maleOp = male.GetOps().AddOp(std::move(made));
    auto partner = CFrameOpBase::CreateInstance(kOpLap);
    partner->id = female.GetOps().NewOpId();
    partner->endRecord.assign(kLapEndRecordSize, 0);
    partner->endRecord[oprec::kLapEndEndSign] = static_cast<unsigned char>(femaleEnd);
    partner->AddTarget(male.Guid(), maleOp->id);
    femaleOp = female.GetOps().AddOp(std::move(partner));
    maleOp->AddTarget(female.Guid(), femaleOp->id);
  }
  // Copied because the closing check and the removal work by id.
  const Int32 maleId = maleOp->id, femaleId = femaleOp->id;
  {
    CFrameOpApplyLock lockMale(maleOp), lockFemale(femaleOp);
    double sortPos = 0;
    if (AddGroove(female, GrooveFrom(housing, femaleBody), femaleId, replace, sortPos))
      SetSortPos(maleOp, femaleOp, sortPos);

    // The male's groove: the female, grown through the male's lap plane, above it.
    const CFramePlankFrame& ff = femaleBody.frame;
    // The female is grown by 1 along whichever of its cross axes is parallel to the male's lap
    // direction, so it passes fully through the lap plane. When neither is parallel it is not
    // grown.
    CFramePlankBodyOffsets fGrow;
    bool heightGrown = false;
    if (ParallelAxes(frame.Z, ff.Z)) {
      fGrow.top = fGrow.bottom = 1;
      heightGrown = true;
    } else if (ParallelAxes(frame.Z, ff.Y)) {
      fGrow.left = fGrow.right = 1;
    }
    // f1 is the female without clearance and tests the extra grooves; f2 includes the clearance
    // and cuts the male. With no positive clearance the two are equal.
    CFramePlankBody f1, f2;
    const bool haveF1 = f1.SetPlankOffset(&female, fGrow);
    f2 = f1;
    if (haveF1 && c > 0) {
      CFramePlankBodyOffsets more = fGrow;
      // The clearance goes on the faces that bound the groove along the male. When the planks run
      // parallel these are the female's ends, otherwise its two sides: a width of 80 with a
      // clearance of 0.5 cuts 81. The remaining directions get 1 to cut through.
      if (ParallelAxes(frame.X, ff.X)) {
        more.beginExtension = more.endExtension = c;
        more.top = more.bottom = more.left = more.right = 1;
      } else {
        if (heightGrown) {
          more.left = more.right = c;
        } else {
          more.top = more.bottom = c;
        }
        more.beginExtension = more.endExtension = 1;
      }
      f2.SetPlankOffset(&female, more);
    }
    CFramePlankBodyOffsets cGrow;
    // For h = 100, s = 10 and t = 4 this is -38, so cutter C starts 38 above the male's bottom
    // while the housing cutter reaches 42. The two share a band as thick as t around the lap
    // plane.
    cGrow.bottom = s - h / 2 + t / 2;
    cGrow.top = 1;
    CFramePlankBody cutterC;
    CFrameOperatorHit maleHit;
    // The female must overlap the part of the male above the lap plane and leave exactly one
    // groove in it. If any step fails the male simply gets no groove, and the housing alone can
    // still carry the lap.
    if (haveF1 && cutterC.BuildFaces(frame, cGrow) && ClassifyOverlap(f2, cutterC, kOverlapTolerance) != 0 &&
        FindOperatorGroove(maleBody, f2, CFrameGroSearchOptions{}, maleHit) == 1 &&
        AddGroove(male, GrooveFrom(maleHit, maleBody), maleId, replace, sortPos))
      SetSortPos(maleOp, femaleOp, sortPos);

    // Extra grooves beside the lap, on either side.
    for (int k = 0; k < 2 && haveF1; ++k) {
      const double width = k == 0 ? settings.width1 : settings.width2;
      if (width <= 1e-4) continue;
      // Shrinks the male from the opposite side to a strip of the wanted width: w = 100 and width1
      // = 15 give right = -85, leaving 15 on the left.
      CFramePlankBodyOffsets eGrow;
      (k == 0 ? eGrow.right : eGrow.left) = width - w;
      eGrow.beginExtension = eGrow.endExtension = 1;
      CFramePlankBody extra;
      CFrameOperatorHit extraHit;
      if (!extra.BuildFaces(frame, eGrow) || ClassifyOverlap(extra, f1, kOverlapTolerance) == 0) continue;
      if (FindOperatorGroove(maleBody, extra, CFrameGroSearchOptions{}, extraHit) != 1) continue;
      // Extra grooves neither replace other laps nor change the stored sort position.
      double unused = 0;
      AddGroove(male, GrooveFrom(extraHit, maleBody), maleId, false, unused);
    }
  }
  // A pair without a groove on either plank is taken out of both, so no empty operation remains.
  if (HasMcOf(male, maleId) || HasMcOf(female, femaleId)) return true;
  male.GetOps().RemoveOpById(maleId, kOpRmKeepMachinings);
  female.GetOps().RemoveOpById(femaleId, kOpRmKeepMachinings);
  return false;
}

// Tries each male entry against the possible females and answers how many different planks were
// changed, not how many laps were made.
int LapSelectedPlanks(const CFrameCmdContext& ctx, CFramePlankList& planks, const CFrameLapSettings& settings) {
  const std::size_t count = planks.Count();
  bool anyFemaleFlag = false;
  for (std::size_t i = 0; i < count; ++i) anyFemaleFlag = anyFemaleFlag || (planks[i].flags & kLapEntryFemale) != 0;
  // A plank not saved yet takes no lap (LapJoint): said once for each.
  std::vector<bool> unsaved(count, false);
  for (std::size_t i = 0; i < count; ++i)
    if (!IsSaved(*planks[i].plank)) {
      unsaved[i] = true;
      ctx.Log(nullptr, kLapUnsavedText);
    }
  std::set<std::size_t> males, females, changed;
  for (std::size_t j = 0; j < count; ++j) {
    if ((planks[j].flags & kLapEntryMale) == 0 || females.count(j) != 0 || unsaved[j]) continue;
    for (std::size_t k = 0; k < count; ++k) {
      if (k == j || unsaved[k]) continue;
      // Without female flags the roles follow list order. If planks 0, 1 and 2 all cross and are
      // marked male, 0 becomes the male of both others, which are then skipped as males; a plank
      // that served as a male is not taken as a female.
      if (anyFemaleFlag ? (planks[k].flags & kLapEntryFemale) == 0 : males.count(k) != 0) continue;
      if (!LapJoint(ctx, *planks[j].plank, *planks[k].plank, settings, 0, 0, false, true)) continue;
      males.insert(j);
      females.insert(k);
      changed.insert(j);
      changed.insert(k);
    }
  }
  return int(changed.size());
}

// Answers 0 to keep the operation and 1 when it should go. It runs on the male's side, whose
// record holds the settings.
int ReapplyLapOp(CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit) {
  if (op.record.size() < kLapRecordSize) return 1;
  CFrameLapSettings settings;
  std::memcpy(&settings, op.record.data() + kLapSettingsAt, sizeof settings);
  // A stored cut side outside 1..4 can never apply, live or not: the operation goes.
  const bool sideKnown = settings.cutSide >= 1 && settings.cutSide <= 4;
  // Without automatic update only an edit makes the lap again. An unknown cut side falls through
  // to be reported and removed below.
  if (settings.autoUpdate == 0 && edit == nullptr && sideKnown) return 0;
  if (op.targets.empty()) return 1;
  if (edit != nullptr && edit->OpType() == kOpLap) {
    const auto& data = static_cast<const CFrameOpLap::CEditData&>(*edit);
    auto* into = reinterpret_cast<unsigned char*>(&settings);
    auto flagged = [&](std::size_t at, std::size_t size) {
      for (std::size_t k = 0; k < size; ++k)
        if (data.mask[at + k] != 0) return true;
      return false;
    };
    if (flagged(offsetof(CFrameLapSettings, cutSide), sizeof(Int32)))
      std::memcpy(&settings.cutSide, data.values + offsetof(CFrameLapSettings, cutSide), sizeof(Int32));
    for (std::size_t at : {offsetof(CFrameLapSettings, autoUpdate), offsetof(CFrameLapSettings, adjusting)})
      if (data.mask[at] != 0) into[at] = data.values[at];
    // Walks from offset to width2 in steps of one double, so every member between them must be a
    // double with no gaps. The mask is read as a double as well, and any nonzero value takes the
    // edited one.
    for (std::size_t at = offsetof(CFrameLapSettings, offset); at <= offsetof(CFrameLapSettings, width2);
         at += sizeof(double)) {
      double mask = 0;
      std::memcpy(&mask, data.mask + at, sizeof mask);
      if (mask != 0) std::memcpy(into + at, data.values + at, sizeof(double));
    }
    // Stored before the lap is tried, so the edit persists whatever the outcome.
    std::memcpy(op.record.data() + kLapSettingsAt, &settings, sizeof settings);
  }
  if (settings.cutSide < 1 || settings.cutSide > 4) {
    if (const CFrameCmdContext* ctx = plank.CmdContext())
      ctx->LogF(&plank.Guid(), "Lap joint removed: Bad cut side (%d)", int(settings.cutSide));
    return 1;
  }
  if (op.targets.size() != 1) return 1;
  IFramePlankHandler* partner = FindOpPlank(op.targets.front().plank);
  if (partner == nullptr) return 1;
  // Both ids are copied because LapJoint may remove the operation that op refers to; op must not
  // be read after the call.
  const Int32 partnerId = op.targets.front().id;
  const Int32 id = op.id;
  // The applier is reached from a plank's change, not handed a command: the lap works
  // for the command whose environment found the partner (every plank an environment
  // registers has one; without it the lap is kept as it is).
  const CFrameCmdContext* ctx = partner->CmdContext();
  if (ctx == nullptr) return 0;
  // Reporting is on, so a lap that no longer fits says why. Replacing is off, so making one lap
  // again does not remove neighbouring ones.
  LapJoint(*ctx, plank, *partner, settings, id, partnerId, true, false);
  return HasMcOf(plank, id) || HasMcOf(*partner, partnerId) ? 0 : 1;
}

void InstallLapApplier() {
  OpAppliers().lap = [](CFrameOpBase& op, IFramePlankHandler& plank, const CFrameOpEditBase* edit) {
    return ReapplyLapOp(op, plank, edit);
  };
}
