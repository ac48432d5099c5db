/*
 * Turns a plank's stored placement into a world-space frame and writes edited placements back. The
 * stored side is the host object's position, level, angle, mirror flag and A/B sizes, combined
 * with named parameters; CalcPlankFrame joins them into one CFramePlankFrame. Most edits start
 * from that frame, work out new world values and store them through small setters, which also mark
 * the change mask for object fields. The order of steps matters: a frame has to be taken before
 * the values it derives from are rewritten, and begin and end are stored relative to the object,
 * so moving or turning the object carries them along.
 */
#include "Plank/PlankPlacement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "GSRoot/RealMath.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using GS::Pi;
using GS::ReduceAngle;

// A tilt this close to ±90° makes the plank vertical.
constexpr double kVerticalTolerance = Pi / 180.0;
// SetTilt stands the plank up this close to ±90° (inside the vertical tolerance,
// so a plank tilted so is vertical for every later reader too).
constexpr double kTiltVerticalTolerance = 0.9 * Pi / 180.0;
// Object fields (position, level, angle) are rewritten only beyond this.
constexpr double kFieldTolerance = 0.00001;
// Shorter plan differences give no direction: the object's angle stands for it.
constexpr double kPlanDirectionMin = 0.0005;
// Sizes (A, B, fixed length) are rewritten only beyond this; nothing is narrower.
constexpr double kSizeTolerance = 0.0001;
constexpr double kMinSize = 0.0001;
// A begin point this far (|x| + |y|) off the object's origin moves into the position.
constexpr double kBeginOffsetMin = 0.00002;
constexpr UInt8 kMarked = 0xFF;

// Marks a field of the change mask as changed, all its bytes.
template <class T>
void Mark(T& maskField) {
  // Setting all bytes means that marking a compound field, such as the position, covers its
  // coordinates in one call.
  std::memset(&maskField, kMarked, sizeof maskField);
}

// The field takes the value, marked in the mask, when it differs by more than the
// tolerance.
void SetObjectField(double& field, double& maskField, double value) {
  // A difference within the tolerance leaves both field and mask alone, so rewriting an unchanged
  // placement reports no change: a shift of 0.000005 is dropped, one of 0.00002 is stored and
  // marked.
  if (std::fabs(field - value) <= kFieldTolerance) return;
  field = value;
  Mark(maskField);
}

// The value of a scalar parameter, or `fallback` when the part lacks it.
double Num(kl::CParamHandler& params, const char* name, double fallback = 0.0) {
  // With the default fallback a missing parameter and a stored 0 look the same. Sizes rely on this
  // to treat 0 as not set; where the difference matters, Has is asked first.
  double v = 0.0;
  return params.GetNum(name, v) ? v : fallback;
}

bool Has(kl::CParamHandler& params, const char* name) { return params.FindParam(name) != nullptr; }

void Write(kl::CParamHandler& params, const char* name, double value) { params.SetNumIfChanged(name, value); }

// (x, y) turned by the angle.
void Turn(double angle, double x, double y, double& ox, double& oy) {
  // The inputs are copies, so the outputs may be the same variables as the inputs. A quarter turn
  // takes (1, 0) to (0, 1).
  const double c = std::cos(angle), s = std::sin(angle);
  ox = c * x - s * y;
  oy = s * x + c * y;
}

FrameVec Unit(const FrameVec& v) {
  // A vector without usable length gives the zero vector instead of a division by almost nothing;
  // SetBegEnd tests for that result before it derives a rotation.
  const double l = v.Length();
  return l < 1e-12 ? FrameVec{} : v * (1.0 / l);
}

double StoreyLevel(kl::CAcadStoryInfo& stories, Int16 floor) {
  // A floor index without a story record counts as level 0, so the object's own level then stands
  // as the world height.
  const HostStoryRecord* story = stories.GetStory(floor);
  return story != nullptr ? story->level : 0.0;
}

// The projection kinds 1 to 6 draw a copy in a view plane: no tilt of its own.
bool IsFlatProjection(kl::CParamHandler& params) {
  if (Num(params, "iIsProjOnly") == 0.0) return false;
  double kind = 0.0;
  params.GetNum("iProjTbl", kind, 1, 1);
  return kind >= 1.0 && kind <= 6.0;
}

}  // namespace

int IsVerticalAngle(double tilt) {
  // The reduced angle runs over a full turn, so a tilt of -90° is recognised as 270° and gives -1.
  // With the tolerance of one degree, 89.5° gives 1 and 88° gives 0.
  const double t = ReduceAngle(tilt);
  if (std::fabs(t - Pi / 2) <= kVerticalTolerance) return 1;
  if (std::fabs(t - 3 * Pi / 2) <= kVerticalTolerance) return -1;
  return 0;
}

// Works from the object's own axes outwards: mirror, turn by the object's angle, then shift by
// position, story level and object level. The plan coordinates and both angles are read with
// GetNumX, so a part without them ends in the exception that GeometryFault catches; the other
// parameters have fallbacks.
void CFramePlankPlacement::CalcPlankFrame(CFramePlankFrame& frame, const HostElementRecord& elem,
                                          kl::CParamHandler& params, kl::CAcadStoryInfo& stories) {
  const HostObjectPart& obj = elem.object;
  double tilt = params.GetNumX("iTiltAngle");
  double rotation = params.GetNumX("iRotAngle");
  double bx = params.GetNumX("iBegX");
  const double by = params.GetNumX("iBegY");
  double ex = params.GetNumX("iEndX");
  const double ey = params.GetNumX("iEndY");
  double width = Num(params, "iWidth"), height = Num(params, "iHeight");
  // A width or height of 0, or none at all, means that the object's A or B size holds it.
  if (width == 0.0) width = obj.xRatio;
  if (height == 0.0) height = obj.yRatio;
  const bool mirrored = obj.reflected != 0;
  // Mirroring flips the object's x axis before the turn, so both x coordinates change sign. The
  // rotation does too, because the section then turns the other way round.
  if (mirrored) {
    bx = -bx;
    ex = -ex;
    rotation = -rotation;
  }
  if (IsFlatProjection(params)) tilt = 0.0;

  double bwx, bwy, ewx, ewy;
  Turn(obj.angle, bx, by, bwx, bwy);
  Turn(obj.angle, ex, ey, ewx, ewy);
  const double dx = ewx - bwx, dy = ewy - bwy;
  // Without a plan direction the object's x axis gives it; on a mirrored object
  // that axis points the other way, as the points' x coordinates do.
  const double direction = std::fabs(dx) + std::fabs(dy) >= kPlanDirectionMin ? std::atan2(dy, dx)
                           : mirrored                                         ? obj.angle + Pi
                                                                              : obj.angle;
  // The begin's height is the sum of story level and object level; iBegZ is added further down,
  // only when the end heights are in use.
  FrameVec begin{obj.pos.x + bwx, obj.pos.y + bwy, StoreyLevel(stories, elem.header.floorInd) + obj.level};
  const double plan = std::hypot(dx, dy);
  double length = 0.0;
  // With converted parameters the two heights decide, and the tilt read above is replaced. For a
  // plan length of 3, iBegZ 1 and iEndZ 5, the rise is 4, the length 5, the tilt about 53.13°, and
  // the begin goes up by 1.
  if (Num(params, "iTiltAngleConverted") != 0.0 && Num(params, "iIsProjOnly") != 1.0) {
    const double begZ = Num(params, "iBegZ");
    const double dz = Num(params, "iEndZ") - begZ;
    length = std::sqrt(plan * plan + dz * dz);
    tilt = std::atan2(dz, plan);
    begin.z += begZ;
  } else if (IsVerticalAngle(tilt) != 0) {
    // Near vertical the plan distance shrinks towards zero and the tangent grows without bound, so
    // the length has to come from its own parameter.
    length = std::fabs(Num(params, "zzyzx"));
  } else {
    // This equals plan / |cos(tilt)|: a plan length of 2 at 60° gives 2 · √(1 + 3) = 4.
    const double t = std::tan(tilt);
    length = plan * std::sqrt(1.0 + t * t);
  }
  frame = CFramePlankFrame::FromPlacement(begin.x, begin.y, begin.z, length, 0, 0, direction, tilt, rotation, width,
                                          height);
}

// Returns a description of the first fault found, or an empty string when there is none. The
// stored values are checked first and the derived frame last, so that a bad input is reported
// under its own name and not as a strange length.
std::string CFramePlankPlacement::GeometryFault(const HostElementRecord& elem, kl::CParamHandler& params,
                                                kl::CAcadStoryInfo& stories) {
  char text[128];
  const HostObjectPart& obj = elem.object;
  const std::pair<const char*, double> fields[] = {{"position x", obj.pos.x}, {"position y", obj.pos.y},
                                                   {"level", obj.level},      {"angle", obj.angle},
                                                   {"A", obj.xRatio},         {"B", obj.yRatio}};
  // Angles only need to be numbers; positions and sizes must also lie within the bound.
  const auto beyond = [](double value) { return !(std::fabs(value) <= kPlankMaxExtent); };
  // The angle is exempt from the bound, but like the others it has to be finite.
  for (const auto& [name, value] : fields) {
    if (std::isfinite(value) && (name == std::string("angle") || !beyond(value))) continue;
    if (std::isfinite(value))
      std::snprintf(text, sizeof text, "the object's %s is %g, beyond %g", name, value, kPlankMaxExtent);
    else
      std::snprintf(text, sizeof text, "the object's %s is %g", name, value);
    return text;
  }
  // The second letter of the name sorts the parameters: W, H and L are sizes and may not be
  // negative, T and R are angles without a bound. The rest, zzyzx included, may have either sign
  // within the bound.
  for (const char* name : {"iBegX", "iBegY", "iBegZ", "iEndX", "iEndY", "iEndZ", "zzyzx", "iTiltAngle", "iRotAngle",
                           "iWidth", "iHeight", "iLen"}) {
    double value = 0.0;
    // A parameter that the part lacks cannot be at fault and is passed over.
    if (!params.GetNum(name, value)) continue;
    const bool size = name[1] == 'W' || name[1] == 'H' || name[1] == 'L';
    const bool angle = name[1] == 'T' || name[1] == 'R';
    if (std::isfinite(value) && !(size && value < 0.0) && (angle || !beyond(value))) continue;
    // A finite value that is no negative size can only have failed the bound, so just that case
    // names the limit.
    if (std::isfinite(value) && !(size && value < 0.0))
      std::snprintf(text, sizeof text, "%s is %g, beyond %g", name, value, kPlankMaxExtent);
    else
      std::snprintf(text, sizeof text, "%s is %g", name, value);
    return text;
  }
  // The same fallback to A and B as in CalcPlankFrame, so the section judged here is the one the
  // frame will get.
  const double width = Num(params, "iWidth") != 0.0 ? Num(params, "iWidth") : obj.xRatio;
  const double height = Num(params, "iHeight") != 0.0 ? Num(params, "iHeight") : obj.yRatio;
  // Written as a negation so that a NaN size, for which each comparison is false, is refused as
  // well.
  if (!(width > 0.0) || !(height > 0.0)) {
    std::snprintf(text, sizeof text, "the section is %g x %g", width, height);
    return text;
  }
  CFramePlankFrame frame;
  try {
    CalcPlankFrame(frame, elem, params, stories);
  } catch (const std::exception&) {
    return std::string();  // a part without the placement parameters has no stored placement to refuse
  }
  // Values that are each within the bound can still combine into an unusable length, hence this
  // second round on the finished frame.
  if (!std::isfinite(frame.L)) {
    std::snprintf(text, sizeof text, "the length is %g", frame.L);
    return text;
  }
  // The story's level and the rise come on top of the stored values.
  for (const auto& [name, value] : {std::pair<const char*, double>{"length", frame.L}, {"begin's level", frame.S.z},
                                    {"end's level", frame.E.z}, {"end's x", frame.E.x}, {"end's y", frame.E.y}}) {
    if (!beyond(value)) continue;
    std::snprintf(text, sizeof text, "the %s is %g, beyond %g", name, value, kPlankMaxExtent);
    return text;
  }
  return std::string();
}

void CFramePlankPlacement::CalcPlankFrame(CFramePlankFrame& frame) {
  CalcPlankFrame(frame, plank_.Elem(), plank_.GetParams(), stories_);
}

double CFramePlankPlacement::HomeLevel() { return StoreyLevel(stories_, plank_.Elem().header.floorInd); }

void CFramePlankPlacement::SetAngle(double angle) {
  SetObjectField(plank_.Elem().object.angle, plank_.Mask().object.angle, angle);
}

void CFramePlankPlacement::SetLevel(double level) {
  SetObjectField(plank_.Elem().object.level, plank_.Mask().object.level, level);
}

void CFramePlankPlacement::SetPosition(double x, double y) {
  HostObjectPart& obj = plank_.Elem().object;
  // Both coordinates are stored and marked together: if one moved by more than the tolerance, the
  // other is rewritten with it, even for a smaller difference.
  if (std::fabs(obj.pos.x - x) <= kFieldTolerance && std::fabs(obj.pos.y - y) <= kFieldTolerance) return;
  obj.pos.x = x;
  obj.pos.y = y;
  Mark(plank_.Mask().object.pos);
}

// The A or B size and its parameter, the size marked when it changes.
void CFramePlankPlacement::SetSizeField(bool isA, double value) {
  HostObjectPart& obj = plank_.Elem().object;
  HostObjectPart& mask = plank_.Mask().object;
  // The object field and the parameter A or B hold the same size and have to be kept in step, so
  // both are written here.
  SetObjectField(isA ? obj.xRatio : obj.yRatio, isA ? mask.xRatio : mask.yRatio, value);
  Write(plank_.GetParams(), isA ? "A" : "B", value);
}

// A world direction in the object's axes: turned back by the object's angle, x
// negated on a mirrored object.
FrameVec CFramePlankPlacement::ToObjectAxes(const FrameVec& world) {
  const HostObjectPart& obj = plank_.Elem().object;
  // Undoes CalcPlankFrame's steps in reverse order, first the turn and then the mirror. The height
  // is the same in both systems. Only directions may be passed, since the object's position is not
  // subtracted.
  FrameVec local{0, 0, world.z};
  Turn(-obj.angle, world.x, world.y, local.x, local.y);
  if (obj.reflected != 0) local.x = -local.x;
  return local;
}

void CFramePlankPlacement::CalcFrame(CFramePlankBody* body, CFramePlankFrame& frame) {
  // A body's frame is used as it stands, without a look at the parameters, so it has to match the
  // stored placement at the time of the call.
  if (body != nullptr)
    frame = body->frame;
  else
    CalcPlankFrame(frame);
}

// Rewrites the whole placement from two world points and the direction in which the section's Z
// should point. The begin becomes the object's origin and the end is stored as a difference from
// it. With maySwap, a plank pointing straight down is stored as one pointing up.
void CFramePlankPlacement::SetBegEnd(const FrameVec& begin, const FrameVec& end, const FrameVec& up, bool maySwap) {
  const FrameVec diff = end - begin;
  const double length = diff.Length();
  // Points closer together than the tolerance give a zero direction, and with it no rotation.
  const FrameVec d = length < kFieldTolerance ? FrameVec{} : diff * (1.0 / length);
  const double tilt = std::atan2(diff.z, std::hypot(diff.x, diff.y));
  const int vertical = IsVerticalAngle(tilt);
  if (vertical == -1 && maySwap) {
    // The second call passes false, so the swap happens once at most and cannot recurse further.
    SetBegEnd(end, begin, up, false);
    return;
  }
  kl::CParamHandler& params = plank_.GetParams();
  // The values below are world values: on a mirrored object they would be read
  // mirrored, so the placement written is always an unmirrored one.
  if (plank_.Elem().object.reflected != 0) {
    plank_.Elem().object.reflected = 0;
    Mark(plank_.Mask().object.reflected);
  }
  double rotation = 0.0;
  // A vertical plank turns its section with the object's angle (its Z is
  // −(cos α, sin α) pointing up, +(cos α, sin α) pointing down); every other plank
  // keeps its points in world axes and turns its section by the rotation.
  if (vertical != 0) {
    SetAngle(std::atan2(-vertical * up.y, -vertical * up.x));
  } else {
    SetAngle(0.0);
    // u lies level across the plank and v completes the section plane; the rotation is the angle
    // of `up` measured from v. For a plank along x, u is (0, -1, 0) and v is (0, 0, 1), so an `up`
    // of (0, 0, 1) gives π/2 - π/2 = 0.
    const FrameVec u = Unit(FrameVec{d.y, -d.x, 0});
    const FrameVec v = Unit(u.Cross(d));
    if (u.Length() > 0) rotation = ReduceAngle(std::atan2(up.Dot(v), up.Dot(u)) - Pi / 2);
  }
  SetPosition(begin.x, begin.y);
  // The level is stored relative to the story, so the story's own level is taken off the world
  // height.
  SetLevel(begin.z - HomeLevel());
  Write(params, "iBegX", 0.0);
  Write(params, "iBegY", 0.0);
  // Without converted heights a vertical plank has no plan difference to store, so its length is
  // laid along the object's x axis, which also keeps the plan direction equal to the object's
  // angle.
  Write(params, "iEndX", vertical != 0 ? length : diff.x);
  Write(params, "iEndY", vertical != 0 ? 0.0 : diff.y);
  Write(params, "iTiltAngle", tilt);
  Write(params, "iRotAngle", rotation);
  Write(params, "zzyzx", length);
  // Parts with the converted flag take length and tilt from the end heights, so the rise is stored
  // and iEndX goes back to the true plan difference, which replaces the length written above for a
  // vertical plank.
  if (Has(params, "iTiltAngleConverted")) {
    Write(params, "iTiltAngleConverted", 1.0);
    if (Num(params, "iIsProjOnly") == 0.0) {
      Write(params, "iBegZ", 0.0);
      Write(params, "iEndZ", diff.z);
      Write(params, "iEndX", diff.x);
    }
  }
}

// Brings a stored placement to one form without moving the plank: begin at the object's origin,
// heights in the end parameters, and A and B matching the drawn size. The frame is taken once at
// the start and stays the reference while the values are rewritten step by step.
void CFramePlankPlacement::NormalisePlacement() {
  kl::CParamHandler& params = plank_.GetParams();
  HostObjectPart& obj = plank_.Elem().object;
  CFramePlankFrame frame;
  CalcPlankFrame(frame);
  Write(params, "iLen", frame.L);
  // iLen is updated for each part, but the rest needs the height parameters and does not apply to
  // projections.
  if (!Has(params, "iBegZ") || Num(params, "iIsProjOnly") != 0.0) return;

  const double begZ = Num(params, "iBegZ");
  // The begin's height moves into the object's level, and the end's height drops by as much, so
  // both world points stay where they are.
  if (std::fabs(begZ) > kFieldTolerance) {
    Write(params, "iEndZ", Num(params, "iEndZ") - begZ);
    SetLevel(obj.level + begZ);
    Write(params, "iBegZ", 0.0);
  }
  const double px = frame.E.x - frame.S.x, py = frame.E.y - frame.S.y;
  const double plan = std::hypot(px, py);
  const double rise = frame.E.z - frame.S.z;
  Write(params, "iEndZ", rise);
  Write(params, "iTiltAngle", std::atan2(rise, plan));
  if (Num(params, "iTiltAngleConverted") != 1.0) {
    Write(params, "iTiltAngleConverted", 1.0);
    // Until now the end may have stood for a length only. It is rebuilt from the world frame,
    // turned into the object's axes and counted from the stored begin, which is still in place
    // here.
    const FrameVec local = ToObjectAxes({px, py, 0});
    Write(params, "iEndX", local.x + Num(params, "iBegX"));
    Write(params, "iEndY", local.y + Num(params, "iBegY"));
  }
  const double bx = Num(params, "iBegX"), by = Num(params, "iBegY");
  if (std::fabs(bx) + std::fabs(by) > kBeginOffsetMin) {
    double wx, wy;
    // The offset is turned into world axes, with x negated on a mirrored object, before it joins
    // the position. The end loses the same offset in object axes: begin (1, 0) and end (4, 0)
    // become (0, 0) and (3, 0), with the origin one unit further on.
    Turn(obj.angle, obj.reflected != 0 ? -bx : bx, by, wx, wy);
    SetPosition(obj.pos.x + wx, obj.pos.y + wy);
    Write(params, "iEndX", Num(params, "iEndX") - bx);
    Write(params, "iEndY", Num(params, "iEndY") - by);
    Write(params, "iBegX", 0.0);
    Write(params, "iBegY", 0.0);
  }

  if (!Has(params, "iWidth")) return;
  // A section held only by A and B has to be copied into its own parameters now, because A and B
  // are about to be given other meanings below.
  if (Num(params, "iWidth") == 0.0) {
    Write(params, "iWidth", GetWidth());
    Write(params, "iHeight", GetHeight());
  }
  double bTarget = 0.0;
  // On a vertical plank A and B are the section's width and height. Otherwise A is the plan length
  // and B the larger section side.
  if (IsVerticalAngle(Num(params, "iTiltAngle")) != 0) {
    if (std::fabs(obj.xRatio - frame.W) > kSizeTolerance) SetSizeField(true, frame.W);
    bTarget = frame.H;
  } else {
    // An end off the object's positive x axis is laid onto it and the object is turned instead. On
    // an unmirrored object at angle 0, an end at (3, 4) becomes (5, 0) with an angle of about
    // 53.13°.
    if (std::fabs(Num(params, "iEndY")) > kSizeTolerance || Num(params, "iEndX") < 0) {
      Write(params, "iEndX", plan);
      Write(params, "iEndY", 0.0);
      SetAngle(std::atan2(py, px));
    }
    if (std::fabs(obj.xRatio - plan) > kSizeTolerance) SetSizeField(true, plan);
    bTarget = std::max(frame.W, frame.H);
  }
  if (std::fabs(obj.yRatio - bTarget) > kSizeTolerance) SetSizeField(false, bTarget);
}

// A positive t lengthens the plank backwards at its begin and a negative one shortens it, while
// the end stays in place.
void CFramePlankPlacement::MoveBegin(CFramePlankBody* body, double t, bool /*moveMachinings*/) {
  kl::CParamHandler& params = plank_.GetParams();
  if (Num(params, "iIsProjOnly") != 0.0) {
    Write(params, "iBegX", Num(params, "iBegX") - t);
    return;
  }
  CFramePlankFrame frame;
  CalcFrame(body, frame);
  const FrameVec a = ToObjectAxes(frame.X);
  Write(params, "iBegX", Num(params, "iBegX") - a.x * t);
  Write(params, "iBegY", Num(params, "iBegY") - a.y * t);
  // The end's height counts from the object's level. Since the level falls by a.z · t below, iEndZ
  // rises by as much and the world end does not move: for an upright plank and t = 0.5, iEndZ
  // gains 0.5 and the level loses 0.5.
  Write(params, "iEndZ", Num(params, "iEndZ") + a.z * t);
  UpdateLengthParam();
  SetLevel(plank_.Elem().object.level - a.z * t);
}

void CFramePlankPlacement::MoveEnd(CFramePlankBody* body, double t) {
  kl::CParamHandler& params = plank_.GetParams();
  if (Num(params, "iIsProjOnly") != 0.0) {
    Write(params, "iEndX", Num(params, "iEndX") + t);
    return;
  }
  // The frame is taken before the end is written, so the axis is that of the plank as it was.
  CFramePlankFrame frame;
  CalcFrame(body, frame);
  const FrameVec a = ToObjectAxes(frame.X);
  Write(params, "iEndX", Num(params, "iEndX") + a.x * t);
  Write(params, "iEndY", Num(params, "iEndY") + a.y * t);
  Write(params, "iEndZ", Num(params, "iEndZ") + a.z * t);
  UpdateLengthParam();
}

// Has to follow each change to the end coordinates, as a vertical plank without converted heights
// takes its length from zzyzx. Missing heights count as 0.
void CFramePlankPlacement::UpdateLengthParam() {
  kl::CParamHandler& params = plank_.GetParams();
  const FrameVec b{Num(params, "iBegX"), Num(params, "iBegY"), Num(params, "iBegZ")};
  const FrameVec e{Num(params, "iEndX"), Num(params, "iEndY"), Num(params, "iEndZ")};
  Write(params, "zzyzx", (e - b).Length());
}

void CFramePlankPlacement::SetLength(double length) {
  CFramePlankFrame frame;
  CalcPlankFrame(frame);
  // The begin, the direction and the section's Z are kept; only the end slides along the axis. No
  // swap is allowed, so a plank pointing down keeps its begin on top.
  SetBegEnd(frame.S, frame.S + frame.X * length, frame.Z, false);
}

void CFramePlankPlacement::SetFixLen(double length) {
  // A length near 0 clears the fixed length and leaves the plank as long as it is.
  if (std::fabs(length) < kMinSize) length = 0.0;
  Write(plank_.GetParams(), "iMatFixLen", length);
  if (length == 0.0) return;
  CFramePlankFrame frame;
  CalcPlankFrame(frame);
  if (std::fabs(length - frame.L) > kSizeTolerance) {
    CFramePlankBody body(frame);
    // The end moves by the difference, so with a length of 2.4 and a fixed length of 3 it goes out
    // by 0.6 and the begin stays.
    MoveEnd(&body, length - frame.L);
  }
}

void CFramePlankPlacement::SetTilt(double angle) {
  kl::CParamHandler& params = plank_.GetParams();
  if (Has(params, "iTiltAngleConverted") && Num(params, "iIsProjOnly") == 0.0) {
    // Normalising first puts the end heights into use and the begin at the origin, so that only
    // the end has to be changed below.
    NormalisePlacement();
    CFramePlankFrame frame;
    CalcPlankFrame(frame);
    const double bx = Num(params, "iBegX"), by = Num(params, "iBegY"), bz = Num(params, "iBegZ");
    // Close to vertical the tangent is of no use. The end goes straight above or below the begin
    // at the old length, so standing a plank up does not stretch it.
    if (std::fabs(angle - Pi / 2) <= kTiltVerticalTolerance || std::fabs(angle + Pi / 2) <= kTiltVerticalTolerance) {
      Write(params, "iEndX", bx);
      Write(params, "iEndY", by);
      Write(params, "iEndZ", angle > 0 ? bz + frame.L : bz - frame.L);
    } else {
      // Here the plan length is kept and the rise follows from the tilt, so the length changes: a
      // plan length of 4 at 45° gets a rise of 4 and becomes about 5.66 long.
      double h = std::hypot(Num(params, "iEndX") - bx, Num(params, "iEndY") - by);
      // A plank that stood upright has no plan length to keep, so one is made from its length.
      // With a length of 3 and 60°, h is 1.5, the rise about 2.6 and the length 3 again.
      if (h < 0.001) {
        h = std::cos(angle) * frame.L;
        Write(params, "iEndX", bx + h);
      }
      const double sign = std::fabs(angle) <= kFieldTolerance ? 0.0 : angle > 0 ? 1.0 : -1.0;
      Write(params, "iEndZ", bz + std::fabs(std::tan(angle)) * h * sign);
    }
  }
  Write(params, "iTiltAngle", angle);
}

void CFramePlankPlacement::TurnSection() {
  CFramePlankFrame frame;
  CalcPlankFrame(frame);
  // Both sizes are read before either is written; otherwise the second would be set from the
  // already exchanged first.
  const double w = GetWidth(), h = GetHeight();
  SetWidth(h);
  SetHeight(w);
  kl::CParamHandler& params = plank_.GetParams();
  // The stored rotation counts negated on a mirrored object.
  const double quarter = plank_.Elem().object.reflected != 0 ? -Pi / 2 : Pi / 2;
  Write(params, "iRotAngle", Num(params, "iRotAngle") + quarter);
  // Expressed in the frame as it was before the turn: half the old width back along Y and half the
  // old height up along Z. A section of 0.1 x 0.2 moves by -0.05 and 0.1.
  const FrameVec move = frame.Y * (-w / 2) + frame.Z * (h / 2);
  HostObjectPart& obj = plank_.Elem().object;
  SetPosition(obj.pos.x + move.x, obj.pos.y + move.y);
  SetLevel(obj.level + move.z);
}

// The object's origin at the frame's begin (or end) point, the stored begin at the
// origin and the end at the other point, in world axes.
void CFramePlankPlacement::PlaceAtBodyBegin(const CFramePlankFrame& frame, bool atEnd) {
  // The end is stored as a plain world difference, which CalcPlankFrame reads back correctly only
  // at angle 0 and unmirrored. Callers see to both, except for a vertical plank, which has hardly
  // any plan difference to turn.
  const FrameVec& from = atEnd ? frame.E : frame.S;
  const FrameVec& to = atEnd ? frame.S : frame.E;
  kl::CParamHandler& params = plank_.GetParams();
  SetPosition(from.x, from.y);
  SetLevel(from.z - HomeLevel());
  Write(params, "iBegX", 0.0);
  Write(params, "iBegY", 0.0);
  Write(params, "iBegZ", 0.0);
  Write(params, "iEndX", to.x - from.x);
  Write(params, "iEndY", to.y - from.y);
  Write(params, "iEndZ", to.z - from.z);
}

void CFramePlankPlacement::Reverse() {
  // Reversing writes world values, which mean the same in the object's axes only
  // on an unmirrored object.
  if (plank_.Elem().object.reflected != 0) Unmirror();
  kl::CParamHandler& params = plank_.GetParams();
  CFramePlankFrame frame;
  CalcPlankFrame(frame);
  // Tilt and rotation are read after a possible Unmirror, which changes the rotation.
  const double tilt = Num(params, "iTiltAngle"), rotation = Num(params, "iRotAngle");
  PlaceAtBodyBegin(frame, true);
  Write(params, "iTiltAngle", -tilt);
  // A vertical plank takes its direction from the object's angle, which therefore stays, and the
  // rotation is reflected instead: 30° becomes 150°. For other planks the new end points give the
  // direction and the angle goes to 0.
  if (IsVerticalAngle(tilt) != 0) {
    Write(params, "iRotAngle", ReduceAngle(Pi - rotation));
  } else {
    Write(params, "iRotAngle", -rotation);
    SetAngle(0.0);
  }
}

void CFramePlankPlacement::Unmirror() {
  HostElementRecord& elem = plank_.Elem();
  kl::CParamHandler& params = plank_.GetParams();
  CFramePlankFrame frame;
  // The frame has to be taken while the mirror flag is still set, as it records where the plank
  // really lies.
  CalcPlankFrame(frame);
  elem.object.reflected = 0;
  Mark(plank_.Mask().object.reflected);
  // CalcPlankFrame gives a mirrored vertical plank the direction angle + π. Adding π here keeps
  // that direction once the flag is gone; the other planks get theirs from the end points.
  SetAngle(IsVerticalAngle(Num(params, "iTiltAngle")) != 0 ? ReduceAngle(elem.object.angle + Pi) : 0.0);
  PlaceAtBodyBegin(frame, false);
  Write(params, "iRotAngle", -Num(params, "iRotAngle"));
}

void CFramePlankPlacement::TransformToPlane(const CPlanePoly& mirror) {
  const PlaneEq& plane = mirror.plane;
  const FrameVec n = plane.Normal();
  CFramePlankFrame frame;
  CalcPlankFrame(frame);
  // Each point moves by twice its distance against the normal, which presumes a normal of length
  // 1. With the plane z = 0, a point at z = 2 lands at -2.
  const auto reflectPoint = [&](const FrameVec& p) { return p - n * (2.0 * plane.SignedDistance(p)); };
  // `up` is a direction, so only its part along the normal is reversed and the plane's offset
  // plays no role.
  const FrameVec up = frame.Z - n * (2.0 * n.Dot(frame.Z));
  SetBegEnd(reflectPoint(frame.S), reflectPoint(frame.E), up, false);
}

double CFramePlankPlacement::GetWidth() {
  const double w = Num(plank_.GetParams(), "iWidth");
  return w != 0.0 ? w : plank_.Elem().object.xRatio;
}

double CFramePlankPlacement::GetHeight() {
  const double h = Num(plank_.GetParams(), "iHeight");
  return h != 0.0 ? h : plank_.Elem().object.yRatio;
}

// A value below the minimum, or NaN, is replaced by the minimum and still stored; the result false
// tells the caller so. A part without the parameter keeps the size in A or B, where GetWidth and
// GetHeight find it.
bool CFramePlankPlacement::SetSize(const char* param, double value, bool isA) {
  const bool ok = value >= kMinSize;
  if (!ok) value = kMinSize;
  kl::CParamHandler& params = plank_.GetParams();
  if (Has(params, param))
    Write(params, param, value);
  else
    SetSizeField(isA, value);
  return ok;
}

bool CFramePlankPlacement::SetWidth(double width) { return SetSize("iWidth", width, true); }
bool CFramePlankPlacement::SetHeight(double height) { return SetSize("iHeight", height, false); }
