// Reinforcing planks: a plank of its own made from a reinforcement machining, and
// the machinings of the parent applied to it (its angled ends and its grooves).
#include <memory>
#include <stdexcept>
#include <vector>

#include "Plank/ElemBase.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/ReinforceRuns.hpp"

namespace {

// Below this the reinforcement runs the parent's whole length.
constexpr double kWholeLengthBelow = 0.0005;
// The groove solid reaches this far above the face so that the cut opens it.
constexpr double kGrooveExtraHeight = 0.001;
// The flags every plank made for a reinforcement carries.
constexpr UInt32 kReinforceFlags = kElemFlagReinforcePlank | kElemFlagNeverSave;

// Returns 1 when the cut was made and -1 when nothing was cut: the machining gives no end plane,
// the target has no plank, or no cutEnd callback is set. The sign of the end code picks the end, a
// negative one passing true to the callback.
int CutEndByParent(CFrameMcBase& mc, const CFramePlankBody& parent, CFramePlankBody& target) {
  PlaneEq plane;
  const int end = mc.GetEndCutPlane(parent, plane, false);
  if (end == 0 || target.plank == nullptr) return -1;
  const auto& cutEnd = ReinforceRuns().cutEnd;
  return cutEnd && cutEnd(*target.plank, end < 0, plane) ? 1 : -1;
}

// Builds the groove as a solid in the parent's geometry and hands it to the groove callback to cut
// from the target plank. It returns 1 or -1 as CutEndByParent does.
int GrooveByParent(CFrameMcBase& mc, const CFramePlankBody& parent, CFramePlankBody& target,
                   std::vector<IFramePlankHandler*>* pieces) {
  if (target.plank == nullptr) return -1;
  CFramePlankBody solid;
  try {
    if (!CFrameMcGroove::SParams::Of(mc).BuildSolid(parent, solid, kGrooveExtraHeight, 0, 0)) return -1;
  } catch (const std::out_of_range&) {
    // Parameters that lead out of range count as a groove not applied, so the loop in
    // MakeReinforcePlank goes on to the next machining.
    return -1;
  }
  const auto& groove = ReinforceRuns().groove;
  return groove && groove(solid, *target.plank, pieces) ? 1 : -1;
}

}  // namespace

bool CFrameMcReinforce::GetPlankFrame(const CFramePlankBody& parent, int sideIndex, CFramePlankFrame& frame) const {
  if (sideIndex < 0 || sideIndex > 5) return false;
  const CPlanePoly& face = parent.faces[sideIndex];
  double length = par[3], centre = par[1];
  // With a parent 4 long and par3 0, the length becomes 4 and the centre 2, so the start falls at
  // 0 whatever par1 holds.
  if (length < kWholeLengthBelow) {
    length = parent.frame.L;
    centre = parent.frame.L / 2;
  }
  const double thickness = par[5], height = par[4];
  const FrameVec along = face.XDir(), up = face.YDir();
  // Half the thickness shifts the axis off the face, so that one side of the plank lies flush with
  // it: outward when par8 is 0, inward otherwise. A thickness of 0.05 gives 0.025.
  const FrameVec out = face.Normal() * (McInt(par[8]) == 0 ? thickness / 2 : -thickness / 2);
  // S is the start at the lower edge of the height but the middle of the thickness. Centre 2 and
  // length 1 put it at x 1.5.
  frame.S = face.PlaneToWorld(centre - length / 2, par[2] - height / 2) + out;
  frame.X = along;
  frame.Z = up;
  // Z cross X, which keeps the frame right-handed.
  frame.Y = up.Cross(along);
  frame.L = length;
  frame.E = frame.S + along * length;
  frame.W = thickness;
  frame.H = height;
  return true;
}

void CFrameMcReinforce::MakeReinforcePlank(const CFramePlankBody& parent, int sideIndex, CFramePlankHandlerPlank& plank,
                                           std::vector<IFramePlankHandler*>* pieces) const {
  CFramePlankFrame frame;
  // On a bad side index the plank is left untouched, and the caller gets no result to tell it so.
  if (!GetPlankFrame(parent, sideIndex, frame)) return;
  GetOpEnvX();
  IFramePlankHandler* parentPlank = parent.plank;
  const Int16 floor = parentPlank != nullptr ? parentPlank->Elem().header.floorInd : 0;
  const Int32 layer = parentPlank != nullptr ? parentPlank->Elem().header.layer : 1;
  plank.InitNewPlank(floor, layer, nullptr);
  if (parentPlank != nullptr) {
    plank.parentGuid = parentPlank->Guid();
    plank.parentPlank = parentPlank;
  }
  plank.flags |= kReinforceFlags;
  plank.SetBegEnd(frame.S, frame.E, frame.Z, false);
  plank.SetWidth(frame.W);
  plank.SetHeight(frame.H);
  if (plank.HasParams()) plank.GetParams().SetStr("iUsageId", "");
  // Without a parent plank the new one keeps its position and size but gets no cuts.
  if (parentPlank == nullptr) return;
  plank.GetMcList();
  // Copies: applying reads the parent's list and must not mark it changed.
  std::vector<std::unique_ptr<CFrameMcBase>> machinings;
  const CFrameMcList& list = parentPlank->ReadMcList();
  for (std::size_t i = 0; i < list.Count(); ++i) machinings.push_back(list.At(i).Clone());
  for (const auto& mc : machinings) {
    CFramePlankBody body(&plank);
    // The result is ignored: a machining that does not apply leaves the others to run, in list
    // order.
    mc->ApplyToPlank(parent, body, pieces);
  }
}

// The pieces list is unused here; only the groove passes it on.
int CFrameMcAngledEnding::ApplyToPlank(const CFramePlankBody& parent, CFramePlankBody& target,
                                       std::vector<IFramePlankHandler*>*) {
  return CutEndByParent(*this, parent, target);
}

int CFrameMcGroove::ApplyToPlank(const CFramePlankBody& parent, CFramePlankBody& target,
                                 std::vector<IFramePlankHandler*>* pieces) {
  return GrooveByParent(*this, parent, target, pieces);
}
