// The board kind's installation into the plank model and the operations.
#include "Boards/Install.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/BoardUpdate.hpp"
#include "Boards/SawCut.hpp"
#include "Core/ChangeHandler.hpp"
#include "Core/KindRegistry.hpp"
#include "Core/NotificationRouter.hpp"
#include "Core/Services.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/BodySource.hpp"
#include "Plank/PlankContainer.hpp"

namespace {

// keep > 0 keeps the plane's back, < 0 its front, 0 splits the board into itself
// (the back) and a new board (the front).
bool BoardCut(IFramePlankHandler& plank, const PlaneEq& plane, Int32 keep) {
  auto* board = dynamic_cast<CFrameBoardPanel*>(&plank);
  if (board == nullptr) return false;
  std::vector<CFrameBoardPanel*> added;
  if (keep > 0) return board->CutByPlane(plane, added);
  PlaneEq flipped = plane;
  flipped.a = -plane.a;
  flipped.b = -plane.b;
  flipped.c = -plane.c;
  flipped.d = -plane.d;
  if (keep < 0) return board->CutByPlane(flipped, added);
  // Split: what lies on the normal's side becomes the copy.
  if (!board->Outline().IsFinished()) return false;
  CPlanePoly& pp = board->PlanePoly();
  const FrameVec n = plane.Normal();
  const double a = n.Dot(pp.XDir()), b = n.Dot(pp.YDir()), c = plane.SignedDistance(pp.Origin());
  if (std::fabs(a) + std::fabs(b) < 1e-9) return false;
  const KlgeoBox box{pp.outline.desc.xMin - 1, pp.outline.desc.yMin - 1, pp.outline.desc.xMax + 1,
                     pp.outline.desc.yMax + 1};
  CklgeoPoly front;
  const double xs[4] = {box.xMin, box.xMax, box.xMax, box.xMin}, ys[4] = {box.yMin, box.yMin, box.yMax, box.yMax};
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const double fi = a * xs[i] + b * ys[i] + c, fj = a * xs[j] + b * ys[j] + c;
    if (fi >= 0) front.AddPoint(xs[i], ys[i]);
    if ((fi >= 0) != (fj >= 0)) {
      const double t = fi / (fi - fj);
      front.AddPoint(xs[i] + t * (xs[j] - xs[i]), ys[i] + t * (ys[j] - ys[i]));
    }
  }
  front.CloseContour();
  if (!front.Finish()) return false;
  return board->CutByPolygon(0, front, added);
}

bool BoardOutline(IFramePlankHandler& plank, CklgeoPoly& outline) {
  auto* board = dynamic_cast<CFrameBoardPanel*>(&plank);
  if (board == nullptr || !board->Outline().IsFinished()) return false;
  outline = board->Outline();
  return true;
}

// The saw-cut objects the user changed or made are normalised (their iX1/iY1 moved
// into the position, A and B kept at the line's extents).
void ApplySawCutChanges(const CFrameServices& services, CFrameChangeHandler& changes) {
  for (const auto& [guid, change] : changes.Changes()) {
    if ((change.flags & (kChangeIgnore | kChangeDeleted)) != 0) continue;
    if ((change.flags & (kChangeChanged | kChangeNew)) == 0 ||
        !services.Kinds().IsLibPartOf(change.libIndex, FramePart::BoardsObject))
      continue;
    HostElementRecord element{};
    if (kl::GetElemByGuid(change.elemType, guid, element) != NoError || !IsSawCutObject(services.Kinds(), element))
      continue;
    // The normalising change is the step's own: not recorded as another change.
    CFrameChangeHandler::Suspension hold(changes);
    UpdateSawCutObject(services, element);
  }
}

}  // namespace

void InstallBoards(const CFrameServices& services) {
  std::vector<std::unique_ptr<IFrameType>>& types = FrameTypes();
  const bool known = std::any_of(types.begin(), types.end(), [](const std::unique_ptr<IFrameType>& t) {
    return dynamic_cast<const CFrameTypeBoard*>(t.get()) != nullptr;
  });
  if (!known) types.push_back(std::make_unique<CFrameTypeBoard>());
  CutHooks().boardCut = BoardCut;
  SetBoardOutlineSource(BoardOutline);
  CFrameBoardUpdateHooks& updates = BoardUpdateHooks();
  updates.makePass = [](const CFrameCmdContext& ctx,
                        CFrameChangeSummary* summary) -> std::unique_ptr<CFrameUpdateBase> {
    return std::make_unique<CFrameUpdateBoard>(ctx, summary);
  };
  updates.afterPasses = UpdateChangedBoards;
  services.Notifications().Changes().SetStep(
      CFrameChangeStep::SawCuts,
      [&services](CFrameChangeHandler& changes, kl::GuidSet&, CFrameOpEnv&) { ApplySawCutChanges(services, changes); });
}
