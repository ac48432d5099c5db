// The splice rule of a layer definition: members longer than their stock are cut
// into pieces a carpenter can buy, each joint centred on a member standing against
// or across them (a plate's joints on studs, a rim joist's on joist ends).
//
//   <splice target="bottom_force|top_force" over="vertical_spacing|vertical_y"
//           minlength="0.6" maxlength="..."/>
//   <splice target="joist_spacing|joist_y" bearing="1" minlength="0.6"/>
//
// "target" and "over" are "|"-separated plank groups; "maxlength" (an expression,
// with the element's symbols) defaults to the target's material's stock length
// ("maxlen" of the material data); "minlength" (default 0.6) is the shortest piece
// left anywhere; "bearing" 1 adds the members the targets rest on, whatever
// element holds them (a joist's wall below, FramingRulesBearing.cpp): the joint
// is butted over the bearing's centre, each end keeping kMinEndBearing of it.
// Joints go from the member's start, as few as the stock allows: as many as
// taking each time the farthest centre of a support that leaves no piece shorter
// than "minlength" makes. Within that number a carpenter chooses the stud, each
// joint on the first of these in reach, the farthest of equals:
//   1. a full stud (plate to plate) clear of openings, or a bearing under a level
//      member;
//   2. an opening's king, the full stud beside its jacks and cripples: the sheets'
//      edges keep off it anyway (it is too near the opening's side to fix one to);
//      where a lintel later cuts it under itself and sets an extra stud beside it,
//      the butt goes onto that stud (Lintels.cpp);
//   3. the full stud next to a king, where the sheets beside the opening end;
//   4. a jack or a cripple, stopping at a header or a sill: the joint sits over
//      the opening's framing on the end of a short stud.
// A stud is full when what lies past its far end from the member is another of
// the rule's targets (or nothing); the rest is read from the studs' order along
// the member, so the choice needs neither the openings nor the sheets. Where no
// support lies within reach the piece is cut at its stock length.
//
// Guarantees: every piece but one made here is a copy of the member with its
// operations and end cuts, the member itself keeping its first piece; no piece is
// longer than the stock length unless the stock is shorter than twice "minlength";
// a member within its stock is left alone; a malformed rule throws naming the rule
// and the layer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Elements/ElemParent.hpp"
#include "FramingRulesInternal.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"

namespace framing {

namespace {

// The shortest piece a splice leaves when the rule names none: under this a piece
// of plate holds too few nails to carry its studs.
constexpr double kDefaultMinSplicePiece = 0.6;
// A member standing against the target: its end within this of the target's face.
constexpr double kSpliceTouch = 0.005;
// A member counts as across the target when its axis is within this of square to
// the target's (the cosine of the angle between them).
constexpr double kSpliceSquareCos = 0.02;
// Joints and lengths closer than this are one.
constexpr double kSpliceLengthSlack = 1e-6;
// How far past a stud's end the member it stops against is looked for: inside
// any plate or header it ends on, short of anything beyond.
constexpr double kSpliceProbe = 0.01;

std::vector<std::string> Names(const char* list) {
  std::vector<std::string> names;
  std::string name;
  for (const char* c = list; c != nullptr && *c != '\0'; ++c) {
    if (*c == '|') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += *c;
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

bool Named(const std::vector<std::string>& names, const std::string& group) {
  return std::find(names.begin(), names.end(), group) != names.end();
}

std::string MaterialOf(IFramePlankHandler& handler) {
  char id[256] = {};
  handler.GetParams().GetStr("iMatId", id, sizeof id);
  return id;
}

// Half the target's extent across its line on the layer plane.
double HalfWidth(const CFrameElemPlanks::CPlank& target, double nx, double ny) {
  if (!target.hasOutline) return 0;
  std::vector<Seg2D> sides;
  target.outline.GetEdgeSegments(sides, false, true, nullptr, nullptr, true);
  double half = 0;
  for (const Seg2D& s : sides)
    for (const auto& [x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}})
      half = std::max(half, std::fabs((x - target.x1) * nx + (y - target.y1) * ny));
  return half;
}

// Whether the member `stud`, standing against or across `target`, runs on to
// another member of the targets (a stud from plate to plate) rather than stopping
// at a member of another group (a jack under a header, a cripple under a sill or
// over a header). What lies just past its far end from the target tells; nothing
// there (the layer's edge) counts as a plate.
bool ReachesAPlate(CFrameLayerPlanks& maker, const CFrameElemPlanks::CPlank& stud,
                   const CFrameElemPlanks::CPlank& target, const std::vector<std::string>& targets) {
  const double tx = target.x2 - target.x1, ty = target.y2 - target.y1;
  const double along = std::hypot(tx, ty);
  const double sx = stud.x2 - stud.x1, sy = stud.y2 - stud.y1;
  const double length = std::hypot(sx, sy);
  if (along < kNoDirectionLength || length < kNoDirectionLength) return true;
  // Distances across the target's line of the stud's ends.
  const double nx = -ty / along, ny = tx / along;
  const double d1 = (stud.x1 - target.x1) * nx + (stud.y1 - target.y1) * ny;
  const double d2 = (stud.x2 - target.x1) * nx + (stud.y2 - target.y1) * ny;
  const bool secondFar = std::fabs(d2) >= std::fabs(d1);
  const double sign = secondFar ? 1.0 : -1.0;
  const double px = (secondFar ? stud.x2 : stud.x1) + sign * sx / length * kSpliceProbe;
  const double py = (secondFar ? stud.y2 : stud.y1) + sign * sy / length * kSpliceProbe;
  for (const CFrameElemPlanks::CPlank& p : maker.List().Planks()) {
    if (&p == &stud || &p == &target || !p.hasOutline || p.handler == nullptr ||
        p.handler->DeleteState() != kDeleteNone)
      continue;
    if (p.outline.IsPointInside(px, py, true)) return Named(targets, p.group);
  }
  return true;
}

// The studs along a member (position, full height) ranked for a joint over them
// (the kSupport* ranks): a short stud is the last choice, the full studs on either
// side of a run of short ones are an opening's kings, and the full studs next to
// those are where the sheets beside the opening end.
void RankStuds(std::vector<std::pair<double, bool>> studs, std::vector<SSpliceSupport>& out) {
  std::sort(studs.begin(), studs.end());
  const std::size_t n = studs.size();
  std::vector<int> rank(n, kSupportClear);
  for (std::size_t i = 0; i < n; ++i) {
    if (!studs[i].second) rank[i] = kSupportShort;
    else if ((i > 0 && !studs[i - 1].second) || (i + 1 < n && !studs[i + 1].second)) rank[i] = kSupportKing;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (rank[i] == kSupportClear &&
        ((i > 0 && rank[i - 1] == kSupportKing) || (i + 1 < n && rank[i + 1] == kSupportKing)))
      rank[i] = kSupportBesideKing;
  for (std::size_t i = 0; i < n; ++i) out.push_back({studs[i].first, rank[i]});
}

}  // namespace

bool CrossingAlong(const CFrameElemPlanks::CPlank& member, double half, double ox1, double oy1, double ox2,
                   double oy2, double& at) {
  const double lx = member.x2 - member.x1, ly = member.y2 - member.y1;
  const double along = std::hypot(lx, ly);
  const double ox = ox2 - ox1, oy = oy2 - oy1;
  const double olength = std::hypot(ox, oy);
  if (along < kNoDirectionLength || olength < kNoDirectionLength) return false;
  const double ux = lx / along, uy = ly / along;
  if (std::fabs((ox * ux + oy * uy) / olength) > kSpliceSquareCos) return false;
  // Across the member's line from one side to the other: where the two lines meet.
  const double d1 = (ox1 - member.x1) * -uy + (oy1 - member.y1) * ux;
  const double d2 = (ox2 - member.x1) * -uy + (oy2 - member.y1) * ux;
  const bool crosses = (d1 <= 0 && d2 >= 0) || (d1 >= 0 && d2 <= 0);
  const double nearEnd = std::min(std::fabs(d1), std::fabs(d2));
  if (!crosses && nearEnd > half + kSpliceTouch) return false;
  const double t = d1 == d2 ? 0 : d1 / (d1 - d2);
  const double x = ox1 + ox * t, y = oy1 + oy * t;
  at = (x - member.x1) * ux + (y - member.y1) * uy;
  return at > 0 && at < along;
}

std::vector<double> SpliceJoints(double length, double stock, double minPiece, std::vector<SSpliceSupport> supports) {
  std::vector<double> joints;
  if (!(stock > 0) || length <= stock + kSpliceLengthSlack) return joints;
  std::sort(supports.begin(), supports.end(),
            [](const SSpliceSupport& a, const SSpliceSupport& b) { return a.at < b.at; });
  // A support a joint after `from` may take: within the stock, both sides long enough.
  const auto inReach = [&](double from, double s) {
    return s >= from + minPiece - kSpliceLengthSlack && s <= from + stock + kSpliceLengthSlack &&
           length - s >= minPiece - kSpliceLengthSlack;
  };
  // Where no support lies within reach: at the stock's length, no piece under the minimum.
  const auto uncentred = [&](double from) {
    return std::max(from + minPiece, std::min(from + stock, length - minPiece));
  };
  const auto farthest = [&](double from) {
    double joint = -1;
    for (const SSpliceSupport& s : supports)
      if (inReach(from, s.at)) joint = s.at;
    return joint < 0 ? uncentred(from) : joint;
  };
  // The joints the farthest choice takes from `from` to the end.
  const auto jointsFrom = [&](double from) {
    std::size_t n = 0;
    while (length - from > stock + kSpliceLengthSlack) {
      const double joint = farthest(from);
      if (joint <= from + kSpliceLengthSlack) break;  // a stock too short for two minimum pieces
      ++n;
      from = joint;
    }
    return n;
  };
  double from = 0;
  while (length - from > stock + kSpliceLengthSlack) {
    const std::size_t fewest = jointsFrom(from);
    // The best ranked support in reach that keeps the fewest joints; the farthest
    // of equal rank (the supports run from the start).
    double joint = -1;
    int rank = 0;
    for (const SSpliceSupport& s : supports)
      if (inReach(from, s.at) && (joint < 0 || s.rank <= rank) && jointsFrom(s.at) + 1 <= fewest) {
        joint = s.at;
        rank = s.rank;
      }
    if (joint < 0) joint = uncentred(from);
    if (joint <= from + kSpliceLengthSlack) break;  // a stock too short for two minimum pieces
    joints.push_back(joint);
    from = joint;
  }
  return joints;
}

void CFramingRun::SplicePlanks(const XMLItem& rule) {
  const char* targetText = rule.GetAttr("target");
  const char* overText = rule.GetAttr("over");
  const std::vector<std::string> targets = Names(targetText);
  const std::vector<std::string> over = Names(overText);
  if (targets.empty())
    throw std::runtime_error("splice of layer " + LayerName() + " names no target group");
  const char* maxText = rule.GetAttr("maxlength");
  const double ruleMax = maxText != nullptr ? Eval(maxText, nullptr, "maxlength") : 0;
  const char* minText = rule.GetAttr("minlength");
  const double minPiece = minText != nullptr ? Eval(minText, nullptr, "minlength") : kDefaultMinSplicePiece;
  if (maxText != nullptr && !(ruleMax > 0))
    throw std::runtime_error("splice of layer " + LayerName() + ": maxlength=\"" + maxText + "\" is not above 0");
  if (!(minPiece >= 0))
    throw std::runtime_error("splice of layer " + LayerName() + ": minlength=\"" + minText + "\" is below 0");
  const char* bearingText = rule.GetAttr("bearing");
  const bool bearing = bearingText != nullptr && Eval(bearingText, nullptr, "bearing") != 0;
  // The members under the layer, read once for the rule on the first member longer than its stock.
  std::optional<std::vector<SBearingMember>> bearings;
  // Whether a member of the "over" groups runs from one target to another, asked
  // before any target is cut: a stud keeps its answer for both plates.
  std::unordered_map<const CFrameElemPlanks::CPlank*, bool> fullHeight;

  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  // The members to splice, first: the pieces made below join the list.
  std::vector<CFrameElemPlanks::CPlank*> members;
  for (CFrameElemPlanks::CPlank& plank : maker.List().Planks())
    if (!plank.IsExternal() && plank.handler != nullptr && plank.handler->DeleteState() == kDeleteNone &&
        (plank.lockMask == 0) && Named(targets, plank.group))
      members.push_back(&plank);

  for (CFrameElemPlanks::CPlank* member : members) {
    IFramePlankHandler& handler = *member->handler;
    double stock = ruleMax;
    if (stock == 0) {
      const CFrameMaterialRef material = Blocks().FindMaterial(MaterialOf(handler).c_str());
      stock = material ? material->maxLength : 0;
    }
    CFramePlankFrame frame;
    handler.GetBottomLine3D(frame);
    if (!(stock > 0) || frame.L <= stock + kSpliceLengthSlack) continue;

    // The line on the layer plane from the body's start: positions along it are
    // positions along the member from its start.
    const double lx = member->x2 - member->x1, ly = member->y2 - member->y1;
    const double along = std::hypot(lx, ly);
    if (along < kNoDirectionLength) continue;
    const double ux = lx / along, uy = ly / along;
    const double half = HalfWidth(*member, -uy, ux);
    std::vector<SSpliceSupport> supports;
    std::vector<std::pair<double, bool>> studs;  // along the member: position, full height
    for (const CFrameElemPlanks::CPlank& other : maker.List().Planks()) {
      if (&other == member || other.handler == nullptr || other.handler->DeleteState() != kDeleteNone ||
          !Named(over, other.group))
        continue;
      double at = 0;
      if (!CrossingAlong(*member, half, other.x1, other.y1, other.x2, other.y2, at)) continue;
      auto known = fullHeight.find(&other);
      if (known == fullHeight.end())
        known = fullHeight.emplace(&other, ReachesAPlate(maker, other, *member, targets)).first;
      studs.emplace_back(at, known->second);
    }
    RankStuds(studs, supports);
    if (bearing) {
      if (!bearings) bearings = BearingCandidates(layer.Ctx(), maker, context.element);
      const double underside = BearingMemberOf(frame).bottom;
      for (const SBearingMember& b : *bearings) {
        const double at = BearingJointAt(geo, *member, half, underside, b);
        if (at >= 0) supports.push_back({at, kSupportClear});
      }
    }
    const std::vector<double> joints = SpliceJoints(along, stock, minPiece, supports);
    if (joints.empty()) continue;

    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&handler);
    if (timber == nullptr) continue;
    // The joints' planes, square to the member's axis through its line.
    std::vector<PlaneEq> planes;
    for (double j : joints) {
      const Vec3D p = geo.ToModel(member->x1 + ux * j, member->y1 + uy * j);
      PlaneEq plane;
      plane.a = frame.X.x;
      plane.b = frame.X.y;
      plane.c = frame.X.z;
      plane.d = -(plane.a * p.x + plane.b * p.y + plane.c * p.z);
      planes.push_back(plane);
    }
    // The copies from the whole member, then every piece cut to its joints.
    CFrameContainerBase& container = layer.Ctx().Container();
    std::vector<IFramePlankHandler*> pieces{&handler};
    for (std::size_t k = 0; k < joints.size(); ++k)
      pieces.push_back(&timber->DuplicateToEnv(container, kDuplicatePiece)->ToPlankX());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (k > 0) CutPlankEnd(*pieces[k], 0, true, 0, planes[k - 1], kCutEndAngled, 0, false, nullptr);
      if (k < joints.size()) CutPlankEnd(*pieces[k], 0, false, 0, planes[k], kCutEndAngled, 0, false, nullptr);
    }
    member->UpdateFromBody(geo);
    for (std::size_t k = 1; k < pieces.size(); ++k) {
      if (CFrameElemPlanks::CPlank* piece = maker.AddExistingPlank(*pieces[k], true, true, 3)) {
        piece->group = member->group;
        pieces[k]->GetParams().SetStr("iElemGroup", member->group.c_str());
      }
    }
  }
  maker.Refresh();
}

}  // namespace framing
