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
// Joints go from the member's start: each piece as long as its stock allows,
// ending on the farthest centre of a support that leaves no piece shorter than
// "minlength". Where no support lies within reach the piece is cut at its stock
// length.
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

std::vector<double> SpliceJoints(double length, double stock, double minPiece, std::vector<double> supports) {
  std::vector<double> joints;
  if (!(stock > 0) || length <= stock + kSpliceLengthSlack) return joints;
  std::sort(supports.begin(), supports.end());
  double from = 0;
  while (length - from > stock + kSpliceLengthSlack) {
    // The farthest support within the stock that leaves both sides long enough.
    double joint = -1;
    for (double s : supports)
      if (s >= from + minPiece - kSpliceLengthSlack && s <= from + stock + kSpliceLengthSlack &&
          length - s >= minPiece - kSpliceLengthSlack)
        joint = s;
    if (joint < 0) joint = std::max(from + minPiece, std::min(from + stock, length - minPiece));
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
    std::vector<double> supports;
    for (const CFrameElemPlanks::CPlank& other : maker.List().Planks()) {
      if (&other == member || other.handler == nullptr || other.handler->DeleteState() != kDeleteNone ||
          !Named(over, other.group))
        continue;
      double at = 0;
      if (CrossingAlong(*member, half, other.x1, other.y1, other.x2, other.y2, at)) supports.push_back(at);
    }
    if (bearing) {
      if (!bearings) bearings = BearingCandidates(layer.Ctx(), maker, context.element);
      const double underside = BearingMemberOf(frame).bottom;
      for (const SBearingMember& b : *bearings) {
        const double at = BearingJointAt(geo, *member, half, underside, b);
        if (at >= 0) supports.push_back(at);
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
