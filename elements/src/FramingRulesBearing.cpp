// The members a splice rule's level members rest on (FramingRulesInternal.hpp):
// the timber planks and logs of the project that lie under them, whatever holds
// them (a wall's framing, a loose plate laid on a wall, a beam), other than the
// planks of the element being framed; never a board.
//
// A bearing member carries a member when its top lies at the member's underside
// (within kBearingTouch), it runs across the member in plan and each of the two
// ends butted over it keeps kMinEndBearing of its width to rest on. The joint then
// lies where the bearing's centre line crosses the member's line.
//
// The candidates are the placed planks whose footprints lie under the layer's
// members, from the command's index of each timber part's objects (built once per
// command): the search costs the planks near the layer, not the project. A
// bearing saved by an earlier command is seen and one made in this command is
// not: a floor framed before the walls under it are framed (or framed again after
// they move) keeps the joints it had until it is framed again.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_set>

#include "Elements/ElemGeo.hpp"
#include "Elements/ElemParent.hpp"
#include "FramingRulesInternal.hpp"
#include "Core/KindRegistry.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/LibObjIndex.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/OpEnvCaches.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"

namespace framing {

namespace {

// Seats shorter than the minimum by less than this are long enough.
constexpr double kSeatSlack = 1e-6;
// How far a placed plank's footprint in the objects' index (its A x B rectangle
// from its position) may lie off its body in plan: more than any timber section.
constexpr double kFootprintSlack = 1.0;

// The corners of a plank's frame box: S + a·X + b·Y + c·Z, a in [0, L], b in
// [-W/2, W/2], c in [0, H].
void FrameCorners(const CFramePlankFrame& f, FrameVec out[8]) {
  int n = 0;
  for (const double a : {0.0, f.L})
    for (const double b : {-f.W / 2, f.W / 2})
      for (const double c : {0.0, f.H}) out[n++] = f.S + f.X * a + f.Y * b + f.Z * c;
}

}  // namespace

SBearingMember BearingMemberOf(const CFramePlankFrame& frame) {
  SBearingMember m;
  FrameCorners(frame, m.corners);
  m.bottom = m.top = m.corners[0].z;
  for (const FrameVec& c : m.corners) m.bottom = std::min(m.bottom, c.z), m.top = std::max(m.top, c.z);
  // The centre line at mid height: where the member's line meets it in plan.
  m.start = frame.S + frame.Z * (frame.H / 2);
  m.end = frame.E + frame.Z * (frame.H / 2);
  return m;
}

double BearingJointAt(const CFrameElemGeo& geo, const CFrameElemPlanks::CPlank& member, double half,
                      double underside, const SBearingMember& bearing) {
  if (std::fabs(bearing.top - underside) > kBearingTouch) return -1;
  // The bearing on the layer plane: element coordinates of model points.
  const auto onPlane = [&geo](const FrameVec& p, double& x, double& y) {
    const FrameVec d = p - geo.origin;
    x = d.Dot(geo.xAxis), y = d.Dot(geo.yAxis);
  };
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  onPlane(bearing.start, x1, y1);
  onPlane(bearing.end, x2, y2);
  double at = 0;
  if (!CrossingAlong(member, half, x1, y1, x2, y2, at)) return -1;
  // Its seat along the member: each butted end keeps its share.
  const double lx = member.x2 - member.x1, ly = member.y2 - member.y1;
  const double along = std::hypot(lx, ly);
  double from = at, to = at;
  for (const FrameVec& c : bearing.corners) {
    double x = 0, y = 0;
    onPlane(c, x, y);
    const double s = ((x - member.x1) * lx + (y - member.y1) * ly) / along;
    from = std::min(from, s), to = std::max(to, s);
  }
  if (at - from < kMinEndBearing - kSeatSlack || to - at < kMinEndBearing - kSeatSlack) return -1;
  return at;
}

std::vector<SBearingMember> BearingCandidates(const CFrameCmdContext& ctx, CFrameLayerPlanks& maker,
                                              CFrameElemParent* element) {
  // The element's own planks never carry it.
  std::unordered_set<const IFramePlankHandler*> own;
  for (const CFrameElemPlanks::CPlank& p : maker.List().Planks()) own.insert(p.handler);
  if (element != nullptr)
    for (auto& layer : element->layers)
      if (CFrameElemPlanks* planks = layer->Planks())
        for (const CFrameElemPlanks::CPlank& p : planks->Planks()) own.insert(p.handler);

  // The plan box of the layer's members, grown by the most a placed plank's
  // footprint lies off its body.
  API_Box area{1e300, 1e300, -1e300, -1e300};
  for (const CFrameElemPlanks::CPlank& p : maker.List().Planks()) {
    if (p.handler == nullptr || p.handler->DeleteState() != kDeleteNone) continue;
    CFramePlankFrame frame;
    p.handler->GetBottomLine3D(frame);
    FrameVec corners[8];
    FrameCorners(frame, corners);
    for (const FrameVec& c : corners) {
      area.xMin = std::min(area.xMin, c.x), area.yMin = std::min(area.yMin, c.y);
      area.xMax = std::max(area.xMax, c.x), area.yMax = std::max(area.yMax, c.y);
    }
  }
  std::vector<SBearingMember> found;
  if (area.xMin > area.xMax) return found;
  area.xMin -= kFootprintSlack, area.yMin -= kFootprintSlack;
  area.xMax += kFootprintSlack, area.yMax += kFootprintSlack;

  // The placed planks of the timber kinds there (every kind but the board, the
  // last), on every story, from the command's index of each part's objects:
  // element planks and loose ones alike.
  const std::vector<std::unique_ptr<IFrameType>>& kinds = FrameTypes();
  std::set<Int32> parts;
  for (std::size_t k = 0; k < kinds.size() && k < static_cast<std::size_t>(FramePart::Board); ++k)
    kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid(kinds[k]->GetLibPartGuid().first), &parts);
  kl::GuidSet seen;
  std::vector<const CFrameLibObjIndex::SItem*> near;
  for (const Int32 part : parts) {
    if (part <= 0) continue;
    near.clear();
    ctx.Scope().GetLibObjIndex(part).Find(area, near);
    for (const CFrameLibObjIndex::SItem* item : near) {
      if (kl::GuidSetContains(seen, item->guid)) continue;
      kl::InsertGuid(seen, item->guid);
      IFramePlankHandler* plank = ctx.GetPlank(item->guid, true);
      if (plank == nullptr || plank->DeleteState() != kDeleteNone || own.count(plank) != 0) continue;
      // Sheets are laid on the framing; they carry no member.
      if ((plank->kindMask & kElemKindBoard) != 0) continue;
      // A drawing's projection of a plank stands for it elsewhere, never under anything.
      double projOnly = 0;
      if (plank->GetProp(kPropProjOnly, projOnly) && projOnly != 0) continue;
      CFramePlankFrame frame;
      plank->GetBottomLine3D(frame);
      if (!(frame.L > 0)) continue;
      found.push_back(BearingMemberOf(frame));
    }
  }
  return found;
}

}  // namespace framing
