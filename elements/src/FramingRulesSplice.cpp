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
//   <splice target="bottom_force|top_force|2ndtop_force" over="vertical_spacing|vertical_y"
//           staggered="2ndtop_force" minlength="0.6"/>
//
// "staggered" names target groups laid as caps on other targets (a double top
// plate's upper plate on the top plate): they are cut after the plates under them,
// see the studs through those, and keep each joint kMinPlateStagger (or a stud bay,
// where wider) from every joint under them, and kCapStudBays bays when it lies on
// a stud. A cap's butt needs no stud, as the plate under it carries it: within the
// fewest joints it goes on a stud by the ranks above where one is in reach, else
// between studs clear of the openings, then on a cripple over an opening's head,
// then anywhere over the head.
//
// Guarantees: every piece but one made here is a copy of the member with its
// operations and end cuts, the member itself keeping its first piece; no piece is
// longer than the stock length unless the stock is shorter than twice "minlength";
// a member within its stock is left alone; a cap's joints keep off the joints
// under it wherever its reach leaves a place that does; a malformed rule throws
// naming the rule and the layer.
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
// A cap plate's joints lie at least this far from any joint of the plate under it,
// or a stud bay from it where the bay is wider: the cap then ties the butted pieces
// below with a length on each side that holds enough nails to carry the pull
// across the butt, and its own butt lies over another stud.
constexpr double kMinPlateStagger = 0.6;
// A cap's butt on a stud lies this many stud bays from a butt under it (or
// kMinPlateStagger, where that is farther), so that sheets two bays wide, whose
// joints lie on every other stud, find studs to end on clear of both butts.
constexpr double kCapStudBays = 2;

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

// A plate a cap plate lies on: another target along the cap's line whose face
// meets the cap's, with its unit direction and half width.
struct SPlateUnder {
  const CFrameElemPlanks::CPlank* plank = nullptr;
  double ux = 0, uy = 0, half = 0;
};

// The position along `member` (unit direction ux, uy) from its start of a point.
double AlongMember(const CFrameElemPlanks::CPlank& member, double ux, double uy, double x, double y) {
  return (x - member.x1) * ux + (y - member.y1) * uy;
}

// The live targets (not of the staggered groups) lying along the cap `member`,
// whose faces meet its own (their lines half a width apart each) over some of its
// length.
std::vector<SPlateUnder> PlatesUnder(CFrameLayerPlanks& maker, const CFrameElemPlanks::CPlank& member, double ux,
                                     double uy, double half, double along, const std::vector<std::string>& targets,
                                     const std::vector<std::string>& staggered) {
  std::vector<SPlateUnder> out;
  for (const CFrameElemPlanks::CPlank& p : maker.List().Planks()) {
    if (&p == &member || p.handler == nullptr || p.handler->DeleteState() != kDeleteNone || !p.hasOutline ||
        !Named(targets, p.group) || Named(staggered, p.group))
      continue;
    const double length = std::hypot(p.x2 - p.x1, p.y2 - p.y1);
    if (length < kNoDirectionLength) continue;
    const double px = (p.x2 - p.x1) / length, py = (p.y2 - p.y1) / length;
    if (std::fabs(px * uy - py * ux) > kSpliceSquareCos) continue;  // not along the cap
    const double pHalf = HalfWidth(p, -py, px);
    const double apart = std::fabs((p.x1 - member.x1) * -uy + (p.y1 - member.y1) * ux);
    if (std::fabs(apart - half - pHalf) > kSpliceTouch) continue;
    const double a = AlongMember(member, ux, uy, p.x1, p.y1), b = AlongMember(member, ux, uy, p.x2, p.y2);
    if (std::min(std::max(a, b), along) - std::max(std::min(a, b), 0.0) <= kSpliceLengthSlack) continue;
    out.push_back({&p, px, py, pHalf});
  }
  return out;
}

// The joints of the plates under a cap, along the cap from its start: every end of
// theirs inside the cap's length (a butt, or where the plate under it stops).
std::vector<double> JointsUnder(const std::vector<SPlateUnder>& under, const CFrameElemPlanks::CPlank& member,
                                double ux, double uy, double along) {
  std::vector<double> joints;
  for (const SPlateUnder& u : under)
    for (const auto& [x, y] : {std::pair{u.plank->x1, u.plank->y1}, std::pair{u.plank->x2, u.plank->y2}}) {
      const double at = AlongMember(member, ux, uy, x, y);
      if (at > kSpliceTouch && at < along - kSpliceTouch) joints.push_back(at);
    }
  return joints;
}

// The usual distance between neighbouring studs along a member (the median of
// their gaps); 0 with fewer than two.
double StudBay(std::vector<double> at) {
  std::sort(at.begin(), at.end());
  std::vector<double> gaps;
  for (std::size_t i = 1; i < at.size(); ++i)
    if (at[i] - at[i - 1] > kSpliceLengthSlack) gaps.push_back(at[i] - at[i - 1]);
  if (gaps.empty()) return 0;
  std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
  return gaps[gaps.size() / 2];
}

// The stretches over openings along a member, from the ranked studs (sorted along
// it): each run of short studs (cripples over a head) from the stud before it to
// the stud after it (the opening's kings), or to the member's end.
std::vector<std::pair<double, double>> OpeningStretches(const std::vector<SSpliceSupport>& studs, double along) {
  std::vector<std::pair<double, double>> out;
  for (std::size_t i = 0; i < studs.size(); ++i) {
    if (studs[i].rank != kSupportShort) continue;
    std::size_t k = i;
    while (k + 1 < studs.size() && studs[k + 1].rank == kSupportShort) ++k;
    out.emplace_back(i > 0 ? studs[i - 1].at : 0.0, k + 1 < studs.size() ? studs[k + 1].at : along);
    i = k;
  }
  return out;
}

// Where a cap's joint may lie between the studs: its length less the stretches
// nearer than `apart` to a joint under it, ranked kSupportFree clear of the
// openings and kSupportOverOpening over them.
std::vector<SSpliceSpan> CapSpans(double along, const std::vector<double>& jointsUnder, double apart,
                                  const std::vector<std::pair<double, double>>& openings) {
  std::vector<double> cuts{0, along};
  for (double j : jointsUnder)
    for (double c : {j - apart, j + apart})
      if (c > 0 && c < along) cuts.push_back(c);
  for (const auto& [a, b] : openings)
    for (double c : {a, b})
      if (c > 0 && c < along) cuts.push_back(c);
  std::sort(cuts.begin(), cuts.end());
  std::vector<SSpliceSpan> spans;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const double a = cuts[i], b = cuts[i + 1], mid = (a + b) / 2;
    if (b - a <= kSpliceLengthSlack ||
        std::any_of(jointsUnder.begin(), jointsUnder.end(), [&](double j) { return std::fabs(mid - j) < apart; }))
      continue;
    const bool over = std::any_of(openings.begin(), openings.end(),
                                  [&](const std::pair<double, double>& o) { return mid > o.first && mid < o.second; });
    spans.push_back({a, b, over ? kSupportOverOpening : kSupportFree});
  }
  return spans;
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

std::vector<double> SpliceJoints(double length, double stock, double minPiece, std::vector<SSpliceSupport> supports,
                                 const std::vector<SSpliceSpan>& spans) {
  std::vector<double> joints;
  if (!(stock > 0) || length <= stock + kSpliceLengthSlack) return joints;
  std::sort(supports.begin(), supports.end(),
            [](const SSpliceSupport& a, const SSpliceSupport& b) { return a.at < b.at; });
  // A support a joint after `from` may take: within the stock, both sides long enough.
  const auto inReach = [&](double from, double s) {
    return s >= from + minPiece - kSpliceLengthSlack && s <= from + stock + kSpliceLengthSlack &&
           length - s >= minPiece - kSpliceLengthSlack;
  };
  // The places a joint after `from` may take, from the start: the supports in reach
  // and the farthest point in reach of each span.
  const auto choices = [&](double from) {
    std::vector<SSpliceSupport> out;
    for (const SSpliceSupport& s : supports)
      if (inReach(from, s.at)) out.push_back(s);
    for (const SSpliceSpan& span : spans) {
      const double lo = std::max(span.from, from + minPiece);
      const double hi = std::min({span.to, from + stock, length - minPiece});
      if (hi >= lo - kSpliceLengthSlack && hi > from + kSpliceLengthSlack) out.push_back({hi, span.rank});
    }
    std::stable_sort(out.begin(), out.end(), [](const SSpliceSupport& a, const SSpliceSupport& b) { return a.at < b.at; });
    return out;
  };
  // Where no support lies within reach: at the stock's length, no piece under the minimum.
  const auto uncentred = [&](double from) {
    return std::max(from + minPiece, std::min(from + stock, length - minPiece));
  };
  const auto farthest = [&](double from) {
    const std::vector<SSpliceSupport> in = choices(from);
    return in.empty() ? uncentred(from) : in.back().at;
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
    // The best ranked place in reach that keeps the fewest joints; the farthest of
    // equal rank (the places run from the start).
    double joint = -1;
    int rank = 0;
    for (const SSpliceSupport& s : choices(from))
      if ((joint < 0 || s.rank <= rank) && jointsFrom(s.at) + 1 <= fewest) {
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
  const std::vector<std::string> staggered = Names(rule.GetAttr("staggered"));
  for (const std::string& group : staggered)
    if (!Named(targets, group))
      throw std::runtime_error("splice of layer " + LayerName() + ": staggered group \"" + group + "\" is no target");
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
  // The caps last: the plates under them are cut first, so that their joints keep
  // off those joints.
  std::stable_partition(members.begin(), members.end(),
                        [&](const CFrameElemPlanks::CPlank* m) { return !Named(staggered, m->group); });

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
    // A cap sees the studs through the plates it lies on: they stand against those.
    const bool cap = Named(staggered, member->group);
    const std::vector<SPlateUnder> under =
        cap ? PlatesUnder(maker, *member, ux, uy, half, along, targets, staggered) : std::vector<SPlateUnder>{};
    std::vector<SSpliceSupport> supports;
    std::vector<std::pair<double, bool>> studs;  // along the member: position, full height
    for (const CFrameElemPlanks::CPlank& other : maker.List().Planks()) {
      if (&other == member || other.handler == nullptr || other.handler->DeleteState() != kDeleteNone ||
          !Named(over, other.group))
        continue;
      double at = 0;
      const CFrameElemPlanks::CPlank* against = nullptr;
      if (CrossingAlong(*member, half, other.x1, other.y1, other.x2, other.y2, at)) against = member;
      for (std::size_t u = 0; against == nullptr && u < under.size(); ++u) {
        const SPlateUnder& plate = under[u];
        double on = 0;
        if (!CrossingAlong(*plate.plank, plate.half, other.x1, other.y1, other.x2, other.y2, on)) continue;
        at = AlongMember(*member, ux, uy, plate.plank->x1 + plate.ux * on, plate.plank->y1 + plate.uy * on);
        if (at > 0 && at < along) against = plate.plank;
      }
      if (against == nullptr) continue;
      auto known = fullHeight.find(&other);
      if (known == fullHeight.end())
        known = fullHeight.emplace(&other, ReachesAPlate(maker, other, *against, targets)).first;
      studs.emplace_back(at, known->second);
    }
    RankStuds(studs, supports);
    std::vector<SSpliceSpan> spans;
    if (cap) {
      // Off the joints under it by the stagger, on a stud where one is in reach,
      // else between studs clear of the openings, over an opening's head last.
      const std::vector<double> below = JointsUnder(under, *member, ux, uy, along);
      std::vector<double> positions;
      for (const auto& stud : studs) positions.push_back(stud.first);
      const double bay = StudBay(positions);
      const double apart = std::max(kMinPlateStagger, bay);
      // On a stud, two bays off: the sheets' joints lie on every other stud, and a
      // cap's butt on the stud next to the one under a butt below would leave them
      // no stud clear of both butts.
      const double apartOnStud = std::max(kMinPlateStagger, kCapStudBays * bay);
      spans = CapSpans(along, below, apart, OpeningStretches(supports, along));
      supports.erase(std::remove_if(supports.begin(), supports.end(),
                                    [&](const SSpliceSupport& s) {
                                      return std::any_of(below.begin(), below.end(), [&](double j) {
                                        return std::fabs(s.at - j) < apartOnStud - kSpliceLengthSlack;
                                      });
                                    }),
                     supports.end());
    }
    if (bearing) {
      if (!bearings) bearings = BearingCandidates(layer.Ctx(), maker, context.element);
      const double underside = BearingMemberOf(frame).bottom;
      for (const SBearingMember& b : *bearings) {
        const double at = BearingJointAt(geo, *member, half, underside, b);
        if (at >= 0) supports.push_back({at, kSupportClear});
      }
    }
    const std::vector<double> joints = SpliceJoints(along, stock, minPiece, supports, spans);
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
