// Adding a plank from clicks and writing the page's values to the selected planks.
#include "Palettes/PlankCommands.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankProfile.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "Palettes/ToolPalette.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/TextFormat.hpp"

namespace {

constexpr double kColumnTolerance = GS::Pi / 180 - GS::Pi / 1800;  // 0.9 degrees
// Shortest distance between the two ends that still makes a plank; PlaceNewPlank returns false
// below it.
constexpr double kMinPlankLength = 0.0001;
constexpr double kMinAxis = 0.00001;
// Least upward slope of the tilted normal for which the level correction is made, since that
// correction divides by its z.
constexpr double kPlaneZ = 0.001;
// Below this the z of a plane normal counts as zero, which keeps PlaneZ from dividing by it.
constexpr double kSignZ = 0.00001;
constexpr Int32 kStrEnterLine = 22;
constexpr Int32 kStrOnlyPlanksEdited = 26;
constexpr Int32 kStrPickFill = 191;
constexpr Int32 kStrPickShapeFirst = 192;
constexpr Int32 kStrShowPosition = 193;

// The lengthwise profiles that the shape change sets write.
constexpr struct {
  // A bit of the change set that WriteChanges receives; it must not clash with the kChange bits
  // tested there.
  UInt32 bit;
  const char* param;
} kShapeParams[] = {{2048, "iMatProfileXzBeg"}, {4096, "iMatProfileXzMid"}, {8192, "iMatProfileXzEnd"}};

// Turns v about the axis by the right-hand rule; the axis must have length 1. Callers pass negated
// angles so that a positive tilt lifts: (1, 0, 0) turned about (0, 1, 0) by -30 degrees becomes
// (0.866, 0, 0.5).
FrameVec Rotate(const FrameVec& v, const FrameVec& axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1 - c));
}

// A zero vector comes back as it is rather than being divided by zero, so the result has length 1
// only for a non-zero v.
FrameVec Unit(const FrameVec& v) {
  const double l = v.Length();
  return l > 0 ? v * (1 / l) : v;
}

// z of the point (x, y) on the plane; false when a vertical line misses it.
bool PlaneZ(const FrameVec& n, double d, double x, double y, double& z) {
  // z keeps its old value when the plane is vertical or nearly so.
  if (std::fabs(n.z) < kSignZ) return false;
  z = -(n.x * x + n.y * y + d) / n.z;
  return true;
}

CFrameNewPlankPlace Moved(const CFrameNewPlankPlace& p, const FrameVec& by) { return {p.begin + by, p.end + by, p.up}; }

}  // namespace

// A tilt between 89.1 and 90.9 degrees, up or down, makes a column. With a drawing plane the
// answer is no whatever the tilt, because two points are then needed to give the direction in the
// plane.
bool IsColumnInput(const CFrameNewPlankInput& in) {
  return in.plane == nullptr && std::fabs(std::fabs(in.tilt) - GS::Pi / 2) <= kColumnTolerance;
}

// Z comes straight from place.up, so Y has length 1 only when up is perpendicular to the axis. For
// an axis along x and up along z, Y points along y.
CFramePlankFrame FrameOfPlacement(const CFrameNewPlankPlace& place, double width, double height) {
  CFramePlankFrame f;
  f.S = place.begin;
  f.E = place.end;
  f.L = (place.end - place.begin).Length();
  f.X = Unit(place.end - place.begin);
  f.Z = Unit(place.up);
  f.Y = f.Z.Cross(f.X);
  f.W = width;
  f.H = height;
  return f;
}

// Level position 2 takes the middle of the axis and 3 its end; other values, 0 included, take the
// start. Callers that want another default for 0 must replace it first.
FrameVec AnchorPointAt(const CFramePlankFrame& frame, int anchor, int levelPos) {
  FrameVec axis = frame.S;
  if (levelPos == 2) axis = (frame.S + frame.E) * 0.5;
  if (levelPos == 3) axis = frame.E;
  FrameVec out;
  frame.SideRefPoint(axis, anchor, out);
  return out;
}

// Works in three steps: find the axis and up direction, bring the base point (anchor 8) to the
// level, then shift the plank so that the chosen anchor lies where the base point was. Returns
// false and leaves out unset when the ends are too close, and throws when the drawing plane is
// vertical.
bool PlaceNewPlank(const CFrameNewPlankInput& in, FrameVec begin, FrameVec end, CFrameNewPlankPlace& out) {
  const bool column = IsColumnInput(in);
  if (in.plane != nullptr) {
    if ((end - begin).Length() < kMinPlankLength) return false;
    const FrameVec n{in.plane[0], in.plane[1], in.plane[2]};
    // The sign makes a positive level raise the plane whichever way its normal points. For the
    // height 5 and level 2, the plane (0, 0, 1, -5) gets d = -7 and (0, 0, -1, 5) gets d = 7, and
    // both then give z = 7.
    const double sign = std::fabs(n.z) < kSignZ ? 0 : (n.z > 0 ? 1 : -1);
    const double d = in.plane[3] - in.level * sign;
    if (!PlaneZ(n, d, begin.x, begin.y, begin.z) || !PlaneZ(n, d, end.x, end.y, end.z))
      kl::ThrowAcadException(kErrBadDrawingPlane, "Bad drawing plane");
    FrameVec axis = end - begin;
    if (axis.Length() >= kMinAxis) axis = Unit(axis);
    // Lies in the plane at right angles to the axis, so turning about it changes only the tilt and
    // not the direction seen in the plane.
    const FrameVec side = Unit(n.Cross(axis));
    axis = Rotate(axis, side, -in.tilt);
    // The normal turns together with the axis and so stays perpendicular to it; it serves as the
    // up direction before the rotation is applied.
    const FrameVec tilted = Rotate(n, side, -in.tilt);
    const double td = -tilted.Dot(begin);
    // The end keeps its x and y and takes its height from the tilted plane through begin, so
    // tilting makes the plank longer: 4 along a flat plane at 45 degrees ends 4 higher. When the
    // tilted plane is vertical no such height exists, and the plank rises straight up by
    // in.length.
    if (!PlaneZ(tilted, td, end.x, end.y, end.z)) end = begin + FrameVec{0, 0, in.length};
    out = {begin, end, Rotate(tilted, Unit(end - begin), -in.rotation)};
    // The rotation can carry the base point off the tilted plane, so the plank moves vertically
    // until the point is back on it. A vertical move h changes the distance to the plane by h
    // times tilted.z, hence the division: a point 0.1 below with tilted.z 0.5 needs a move of 0.2.
    if (tilted.z > kPlaneZ) {
      const FrameVec base = AnchorPointAt(FrameOfPlacement(out, in.width, in.height), 8, in.levelPos);
      out = Moved(out, FrameVec{0, 0, -tilted.Dot(base - begin) / tilted.z});
    }
  } else {
    // Without a drawing plane the heights of the clicks are ignored; the plank is built from z = 0
    // and lifted to its level at the end.
    begin.z = 0;
    const double dx = end.x - begin.x, dy = end.y - begin.y;
    const double horizontal = std::hypot(dx, dy);
    // A column rises by in.length, whatever the sign of the tilt and wherever the second point is.
    // Other planks get their rise from the tilt: 3 across at 30 degrees gives an end height of
    // 1.732.
    if (column)
      end = begin + FrameVec{0, 0, in.length};
    else
      end.z = std::tan(in.tilt) * horizontal;
    // Must stay before the side vector, which divides by the horizontal length: two equal points
    // end here.
    if ((end - begin).Length() < kMinPlankLength) return false;
    const FrameVec axis = Unit(end - begin);
    // A column has no horizontal direction to derive a side from, so the y axis is used.
    const FrameVec side = column ? FrameVec{0, 1, 0} : FrameVec{-dy / horizontal, dx / horizontal, 0};
    // The quarter turn about the axis takes the side to the up direction: an axis along x with the
    // side along y gives up along z, and a column starts with up along -x. The plank's own
    // rotation is then applied to that.
    const FrameVec up = Rotate(Rotate(side, axis, GS::Pi / 2), axis, -in.rotation);
    out = {begin, end, up};
    // The base point at the level position goes to the level above the reference plane.
    const FrameVec base = AnchorPointAt(FrameOfPlacement(out, in.width, in.height), 8, in.levelPos);
    // For example, with the base point at 2.7, a reference level of 2.5 and a level of 0.5 the
    // plank moves up by 0.3, which puts the point at 3.0.
    out = Moved(out, FrameVec{0, 0, in.level - (base.z - in.refLevel)});
  }
  // The chosen anchor point takes the base point's place.
  const CFramePlankFrame frame = FrameOfPlacement(out, in.width, in.height);
  // The section is the same along the whole plank, so the offset between the two anchors measured
  // at the start holds at each level position.
  out = Moved(out, AnchorPointAt(frame, 8, 1) - AnchorPointAt(frame, in.anchor, 1));
  return true;
}

FrameVec ReferenceNormal(const CFrameNewPlankInput& in) {
  return in.plane != nullptr ? Unit(FrameVec{in.plane[0], in.plane[1], in.plane[2]}) : FrameVec{0, 0, 1};
}

// Anchor 0 stands for 8 and level position 0 for 3, as in WriteChanges. With a plane the result is
// measured along its normal; plane[3] is used as given, so the plane must be stored with a normal
// of length 1.
double AnchorLevel(const CFramePlankFrame& frame, const CFrameNewPlankInput& in) {
  const FrameVec p = AnchorPointAt(frame, in.anchor != 0 ? in.anchor : 8, in.levelPos != 0 ? in.levelPos : 3);
  const FrameVec n = ReferenceNormal(in);
  return in.plane != nullptr ? n.Dot(p) + in.plane[3] : p.z - in.refLevel;
}

namespace {

constexpr double kMinDirection = 0.0005;

// The axis direction projected into the plane, or the x axis's; false when neither is left.
bool InPlaneDirection(const FrameVec& x, const FrameVec& n, FrameVec& d) {
  // Removes the part of x that runs along n, which must have length 1. A column over a horizontal
  // plane leaves nothing, and the x axis is projected instead. That fails too when n itself runs
  // along the x axis.
  d = x - n * n.Dot(x);
  if (d.Length() < kMinDirection) d = FrameVec{1, 0, 0} - n * n.x;
  if (d.Length() < kMinDirection) return false;
  d = Unit(d);
  return true;
}

}  // namespace

// The inverse of TiltRotationPlace, with angles in radians. The tilt lies between the axis and its
// projection in the plane: an axis (0.866, 0, 0.5) over a horizontal plane reads as 30 degrees.
// The rotation is the turn of frame.Z about the axis away from the unrotated up direction. On
// false neither angle is written.
bool ReadTiltRotation(const CFramePlankFrame& frame, const FrameVec& n, double& tilt, double& rotation) {
  FrameVec d;
  if (!InPlaneDirection(frame.X, n, d)) return false;
  tilt = std::atan2(frame.X.Dot(n), frame.X.Dot(d));
  const FrameVec side = Unit(n.Cross(d));
  const FrameVec up0 = Unit(frame.X.Cross(side));
  rotation = std::atan2(-frame.Z.Dot(frame.X.Cross(up0)), frame.Z.Dot(up0));
  return true;
}

// Keeps the start, the length and the direction seen in the plane; only the end and the up
// direction move. The signs must match ReadTiltRotation, so that angles read from a plank and put
// back unchanged leave it where it was.
bool TiltRotationPlace(const CFramePlankFrame& frame, const FrameVec& n, double tilt, double rotation,
                       CFrameNewPlankPlace& out) {
  FrameVec d;
  if (!InPlaneDirection(frame.X, n, d)) return false;
  const FrameVec side = Unit(n.Cross(d));
  const FrameVec axis = Rotate(d, side, -tilt);
  const FrameVec up = Rotate(Unit(axis.Cross(side)), axis, -rotation);
  out = {frame.S, frame.S + axis * frame.L, up};
  return true;
}

namespace {

// The box of the plank that the input would make, drawn as rubber lines: the four
// corner lines of the section and the section's edges at both ends.
// The feedback's state lives outside any stack frame: a host that keeps an armed
// feedback past its input (a failed disarm) never calls into a frame that is gone.
struct PlankFeedback {
  CFrameNewPlankInput in;
  // Until the first point is given the cursor stands for both ends, which is enough for a column
  // only.
  bool haveFirst = false;
  FrameVec first;
};
// The plank input's feedback and the plane it was given, copied: the settings'
// plane may change meanwhile.
struct SPlankInputEntry {
  PlankFeedback feedback;
  // feedback.in.plane points here while a plane is in use, so the two must live equally long.
  double plane[4] = {};
};
// Whether "To fill" asks for its point (a second run waits for it).
struct SShapeToFillEntry {
  bool asking = false;
};
struct SMcToolScriptEntry {
  McToolScriptRun run;
};

void DrawPlankFeedback(const API_Coord3D* cursor, void* data) {
  const auto& f = *static_cast<const PlankFeedback*>(data);
  if (cursor == nullptr) return;
  const FrameVec at{cursor->x, cursor->y, cursor->z};
  // PlaceNewPlank throws for a vertical drawing plane, and the exception must not travel through
  // the host that calls this function.
  try {
    CFrameNewPlankPlace place;
    if (!PlaceNewPlank(f.in, f.haveFirst ? f.first : at, at, place)) return;
    const CFramePlankFrame frame = FrameOfPlacement(place, f.in.width, f.in.height);
    FrameVec b[4], e[4];
    for (int n = 0; n < 4; ++n) {
      frame.CornerPoint(frame.S, n, b[n]);
      frame.CornerPoint(frame.E, n, e[n]);
    }
    const auto line = [](const FrameVec& p, const FrameVec& q) {
      HostRubberLine r{};
      r.c1 = {p.x, p.y, p.z};
      r.c2 = {q.x, q.y, q.z};
      HostInteraction_DrawRubberLine(&r);
    };
    // The corners are numbered round the section, so n and n + 1 share an edge and the remainder
    // joins corner 3 back to corner 0.
    for (int n = 0; n < 4; ++n) {
      line(b[n], e[n]);
      line(b[n], b[(n + 1) % 4]);
      line(e[n], e[(n + 1) % 4]);
    }
  } catch (const std::exception&) {
    // No box where no plank can be placed.
  }
}

// The feedback armed for one input and disarmed after it, however the input ends.
struct FeedbackScope {
  // Without draw the input runs with no drawing function, so nothing follows the cursor. The
  // feedback is passed by address and must outlive the input.
  FeedbackScope(PlankFeedback& feedback, bool draw) {
    const HostInputFeedback record{draw ? &DrawPlankFeedback : nullptr, &feedback, nullptr};
    HostInteraction_SetInputFeedback(&record);
  }
  FeedbackScope(void (*draw)(const API_Coord3D*, void*), void* data) {
    const HostInputFeedback record{draw, data, nullptr};
    HostInteraction_SetInputFeedback(&record);
  }
  ~FeedbackScope() {
    const HostInputFeedback none{};
    HostInteraction_SetInputFeedback(&none);
  }
  // A copy would disarm the feedback a second time, possibly during a later input.
  FeedbackScope(const FeedbackScope&) = delete;
  FeedbackScope& operator=(const FeedbackScope&) = delete;
};

// The host reports an empty selection as APIERR_NOSEL, which counts here as an answer; other
// errors throw.
bool SelectionEmpty() {
  kl::CElemListHolder selection;
  const GSErrCode err = selection.FillFromSelection(0, false, false, false, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "the selection cannot be read");
  return selection.Count() == 0;
}

// The layer of the settings, made usable: NoError, the host's error, or kFrameError
// when the layer may not be written (locked or another member's).
GSErrCode UsableLayer(CFrameOpEnv& env, const CFrameAddEditSettings& settings, Int32& layer) {
  // Stays 1 when the settings name no layer.
  layer = 1;
  const char* name = settings.Text(Tbae::kLayer);
  if (name[0] != '\0')
    if (const GSErrCode err = kl::GetOrCreateLayer(name, layer); err != NoError) return err;
  return env.CheckLayer(layer, true, false) ? NoError : kFrameError;
}

// A cancelled input is no failure.
GSErrCode InputError(GSErrCode err) { return err == APIERR_CANCEL ? NoError : err; }

// The plank written with one change set; the anchor point kept in place.
void WriteChanges(CFramePlankHandlerPlank& plank, const CFrameAddEditSettings& s, const CFrameNewPlankInput& in,
                  UInt32 changes, Int32 layer) {
  // A setting of 0 means the default: anchor 8 and level position 3, the same as in AnchorLevel.
  const int anchor = s.Byte(Tbae::kAnchor) != 0 ? s.Byte(Tbae::kAnchor) : 8;
  const int levelPos = s.Byte(Tbae::kLevelPos) != 0 ? s.Byte(Tbae::kLevelPos) : 3;
  CFramePlankFrame before;
  plank.GetBottomLine3D(before);
  // Must be read before the first change; the last step uses it to bring the anchor back.
  const FrameVec anchorBefore = AnchorPointAt(before, anchor, 1);
  if ((changes & kChangeLevel) != 0) {
    // The plank moves vertically, both ends alike, so that the anchor at the level position
    // reaches in.level above the reference level. At 3.2 over a reference level of 2.5, a level of
    // 1 gives a move of 0.3.
    const FrameVec p = AnchorPointAt(before, anchor, levelPos);
    const double move = in.level - (p.z - in.refLevel);
    plank.SetBegEnd(before.S + FrameVec{0, 0, move}, before.E + FrameVec{0, 0, move}, before.Z, false);
  }
  if ((changes & kChangeLayer) != 0 && plank.Elem().header.layer != layer) {
    plank.Elem().header.layer = layer;
    // The mask marks the layer field as changed, beside the new value in the record.
    std::memset(&plank.Mask().header.layer, 0xFF, sizeof plank.Mask().header.layer);
  }
  // The type goes before the width and the height, so that sizes changed in the same call are the
  // last ones written.
  if ((changes & kChangeType) != 0) plank.SetMaterialAll(s.Text(Tbae::kPlankType), nullptr);
  if ((changes & kChangeTypeId) != 0)
    plank.SetMatId(s.Text(Tbae::kPlankType), s.Byte(Tbae::kForceTypeId) != 0 ? s.Text(Tbae::kTypeId) : nullptr);
  if ((changes & kChangeWidth) != 0) plank.SetWidth(s.Real(Tbae::kWidth));
  if ((changes & kChangeHeight) != 0) plank.SetHeight(s.Real(Tbae::kHeight));
  if ((changes & kChangeMaxLength) != 0) plank.GetParams().SetNumIfChanged("iMaxLen", s.Real(Tbae::kMaxLength));
  if ((changes & kChangeUsage) != 0) plank.GetParams().SetStrIfChanged("iUsageId", s.Text(Tbae::kUsage));
  if ((changes & kChangeLength) != 0) plank.SetFixLen(s.Real(Tbae::kLength));
  if ((changes & (kChangeTilt | kChangeRotation)) != 0) {
    CFramePlankFrame f;
    // Read again, because the level and length steps above may have moved the ends.
    plank.GetBottomLine3D(f);
    const FrameVec n = ReferenceNormal(in);
    double tilt = 0, rotation = 0;
    CFrameNewPlankPlace place;
    // Both angles are read first and only the requested one is replaced. A plank at tilt 30 and
    // rotation 10 that gets only a new rotation of 45 is placed with 30 and 45. When the angles
    // cannot be read the plank stays as it is.
    if (ReadTiltRotation(f, n, tilt, rotation)) {
      if ((changes & kChangeTilt) != 0) tilt = s.Real(Tbae::kTilt);
      if ((changes & kChangeRotation) != 0) rotation = s.Real(Tbae::kRotation);
      if (TiltRotationPlace(f, n, tilt, rotation, place)) plank.SetBegEnd(place.begin, place.end, place.up, false);
    }
  }
  // One call can write several profiles: the bits 2048 and 8192 together put the same polygon in
  // the first and the last parameter. A null polygon clears the profile, and a shape that is
  // neither stored nor being cleared writes nothing.
  for (const auto& shape : kShapeParams)
    if ((changes & shape.bit) != 0 && in.shape != nullptr && (in.shape->clear || in.shape->stored))
      SetProfilePoly(plank, in.shape->clear ? nullptr : &in.shape->poly, shape.param);
  // These changes alter where the anchor sits relative to the axis, so the plank is shifted until
  // its anchor at the start is back at the point read on entry.
  if ((changes & (kChangeType | kChangeWidth | kChangeHeight | kChangeRotation)) != 0) {
    CFramePlankFrame after;
    plank.GetBottomLine3D(after);
    const FrameVec by = anchorBefore - AnchorPointAt(after, anchor, 1);
    plank.SetBegEnd(after.S + by, after.E + by, after.Z, false);
  }
}

}  // namespace

// NoError does not mean that a plank was made: a cancelled click, an unknown type, a non-empty
// selection, points too close together and an input already running all end that way. The GUID is
// written to added only after a successful command, so a caller that must know should clear it
// first.
GSErrCode AddPlank(const CFrameServices& services, const CFrameAddEditSettings& settings, const CFrameNewPlankInput& in,
                   API_Guid* added, bool silent) {
  struct Busy {
    // Holds the value to put back on each way out, exceptions included.
    int saved = InteractiveInputFlag();
    Busy() { InteractiveInputFlag() = 1; }
    ~Busy() { InteractiveInputFlag() = saved; }
  };
  // A second call while the first waits for its click returns at once. The test must come before
  // Busy sets the flag.
  if (InteractiveInputFlag() != 0) return NoError;
  CFrameOpEnv env(services);
  Int32 layer = 1;
  // The layer, the type and the selection are settled before the clicks, so that no points are
  // asked for in vain.
  if (const GSErrCode err = UsableLayer(env, settings, layer); err != NoError) return err;
  const CFrameMaterialRef material = Blocks().FindMaterial(settings.Text(Tbae::kPlankType));
  if (!material) return NoError;
  CheckLibPartLoadedX(TimberPlankGuid());
  if (!SelectionEmpty()) return NoError;

  Busy busy;
  const std::string prompt = env.Context().Str(kStrEnterLine);
  API_Coord3D first{}, second{};
  SPlankInputEntry& input = Program().Get<SPlankInputEntry>();
  double* plane = input.plane;
  PlankFeedback& feedback = input.feedback;
  // Starts from a clean state; otherwise the first point of the previous input would still count.
  feedback = PlankFeedback{in, false, {}};
  if (in.plane != nullptr) {
    std::copy(in.plane, in.plane + 4, plane);
    feedback.in.plane = plane;
  }
  {
    // One point is enough to draw a column, while other planks show their box from the second
    // input on. The block disarms this feedback before the next one is armed.
    FeedbackScope scope(feedback, IsColumnInput(in));
    if (const GSErrCode err = InputPoint(prompt, first); err != NoError) return InputError(err);
  }
  feedback.haveFirst = true;
  feedback.first = {first.x, first.y, first.z};
  // A column leaves second at zero, which PlaceNewPlank does not use.
  if (!IsColumnInput(in)) {
    FeedbackScope scope(feedback, true);
    if (const GSErrCode err = InputLine(prompt, first, second); err != NoError) return InputError(err);
  }
  CFrameNewPlankPlace place;
  if (!PlaceNewPlank(in, {first.x, first.y, first.z}, {second.x, second.y, second.z}, place)) return NoError;

  IFramePlankHandler* handler = nullptr;
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        handler = env.GetContainer().NewPlank();
        if (handler == nullptr) kl::ThrowAcadException(kFrameError, "no timber plank kind");
        auto& plank = dynamic_cast<CFramePlankHandlerPlank&>(*handler);
        env.Stories().GetStory(0);  // loads the stories
        // Valid only after the call above, which fills the story info.
        const Int16 story = env.Stories().info.actStory;
        plank.InitNewPlank(story, layer, material.get());
        plank.SetWidth(settings.Real(Tbae::kWidth));
        material->ApplyToPlank(plank);
        // Written again after ApplyToPlank, so that the width of the settings is the one that
        // stays even if the material sets its own.
        plank.SetWidth(settings.Real(Tbae::kWidth));
        plank.SetHeight(settings.Real(Tbae::kHeight));
        // Unlike IsColumnInput this ignores the plane, so a plank at 90 degrees to a drawing plane
        // gets its length here too.
        if (std::fabs(std::fabs(in.tilt) - GS::Pi / 2) <= kColumnTolerance)
          plank.GetParams().SetNumIfChanged("zzyzx", in.length);
        plank.GetParams().SetNumIfChanged("iMaxLen", settings.Real(Tbae::kMaxLength));
        plank.GetParams().SetStrIfChanged("iUsageId", settings.Text(Tbae::kUsage));
        plank.SetBegEnd(place.begin, place.end, place.up, false);
      },
      silent);
  // The close created the host element; its handler now carries the GUID.
  if (err == NoError && added != nullptr && handler != nullptr) *added = handler->Guid();
  return err;
}

// Runs WriteChanges on the selected timber planks inside one command. When the layer is unusable
// or the selection cannot be read, result is left untouched; otherwise it is filled even if the
// command fails.
GSErrCode EditSelectedPlanks(const CFrameServices& services, const CFrameAddEditSettings& settings,
                             const CFrameNewPlankInput& in, UInt32 changes, CFrameEditResult* result, bool silent) {
  CFrameEditResult r;
  CFrameOpEnv env(services);
  const CFrameCmdContext& ctx = env.Context();
  const Int32 timberPart = CheckLibPartLoadedX(TimberPlankGuid());
  Int32 layer = 1;
  if (const GSErrCode err = UsableLayer(env, settings, layer); err != NoError) return err;
  kl::CElemListHolder selection;
  if (const GSErrCode err = selection.FillFromSelection(0, true, false, false, true);
      err != NoError && err != APIERR_NOSEL)
    kl::ThrowAcadException(err, "the selection cannot be read");
  r.selected = int(selection.Count());
  const bool automation = ctx.Config().Record().Byte(Frs1::kUpdateOff) == 0;
  // Holds the planks already written, by the GUID of the plank actually edited.
  kl::GuidSet edited;
  API_Guid skipped{};
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        for (std::size_t i = 0; i < selection.Count(); ++i) {
          HostElementRecord element{};
          selection.GetElemX(i, element);
          // Only timber planks are edited; a timber plank that cannot be opened fails
          // the command rather than being passed over as if it were something else.
          if (element.header.typeID != HostElemType::Object || element.object.libInd != timberPart) {
            // Overwritten each time, so the message below refers to the last element passed over.
            skipped = element.header.guid;
            continue;
          }
          auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(ctx.GetPlank(element.header.guid, true));
          if (plank == nullptr)
            kl::ThrowAcadExceptionGuid(kFrameError, element.header.guid, "the timber plank cannot be opened");
          // With the update automation on, a projection copy is edited through its master.
          if (automation && plank->IsProjection(nullptr) != 0) {
            const API_Guid master = plank->ProjMasterGuid();
            auto* masterPlank =
                master != API_Guid{} ? dynamic_cast<CFramePlankHandlerPlank*>(ctx.GetPlank(master, true)) : nullptr;
            if (masterPlank != nullptr) plank = masterPlank;
          }
          // With the automation on, a master selected together with its copy leads to the same
          // plank twice. It is written and counted once, so two selected elements give one edited
          // plank.
          if (!edited.insert(plank->Guid()).second) continue;
          WriteChanges(*plank, settings, in, changes, layer);
          ++r.edited;
          r.lastEdited = plank->Guid();
        }
      },
      silent);
  // A failed command counts no plank as edited, however far the loop came.
  if (err != NoError) r.edited = 0;
  if (r.selected != r.edited)
    ctx.Services().LogRes(r.edited < r.selected && r.edited < r.selected ? &skipped : nullptr, kStrOnlyPlanksEdited,
                          r.selected, r.edited);
  if (result != nullptr) *result = r;
  return err;
}

// Returns false only when no targets could be collected. A failed command returns true with both
// counts at 0, since the counts are copied out after success alone.
bool SwapDirection(const CFrameServices& services, int& swapped, int& skipped, DG::Item* targetsText, bool silent) {
  swapped = skipped = 0;
  CFrameOpEnv env(services);
  CFramePlankList list;
  if (!CollectToolTargets(list, kToolTargets, false, targetsText, nullptr, 0, nullptr)) return false;
  int done = 0, refused = 0;
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        for (const CFramePlankList::Entry& e : list.Entries()) {
          // A plank that refuses is counted and the others are still turned.
          if (e.plank->Reverse())
            ++done;
          else
            ++refused;
        }
        list.CountSaves(1);
      },
      silent);
  if (err == NoError) {
    swapped = done;
    skipped = refused;
  }
  return true;
}

namespace {

// Returns false and leaves element untouched when nothing is selected; errors other than an empty
// selection throw.
bool FirstSelected(HostElementRecord& element) {
  kl::CElemListHolder selection;
  const GSErrCode err = selection.FillFromSelection(0, false, false, false, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "the selection cannot be read");
  if (selection.Count() == 0) return false;
  selection.GetElemX(0, element);
  return true;
}

std::string Utf8(const GS::UniChar* text) {
  if (text == nullptr) return std::string();
  char out[1024];
  Utf16ToUtf8(out, text, sizeof out);
  return out;
}

}  // namespace

// Logs one entry per parameter of the first selected element: name and value on one line, or the
// name followed by the cells for an array.
void DumpSelectedParams(const CFrameServices& services) {
  HostElementRecord element{};
  if (!FirstSelected(element)) return;
  kl::CParamHandlerDiscard params;
  if (!params.OpenElem(element, false, false)) return;
  for (Int32 i = 0; i < params.Count(); ++i) {
    HostAddParType* p = params.Record(i);
    if (p == nullptr) continue;
    const bool text =
        p->typeID == HostParType::CString || p->typeID == HostParType::Separator || p->typeID == HostParType::Title;
    std::string line = p->name;
    if (p->typeMod != HostParType::ArrayKind) {
      char value[64];
      StrPrintf(value, sizeof value, "=%.4f\n", p->value.real);
      line += text ? "=" + Utf8(reinterpret_cast<const GS::UniChar*>(p->value.uStr)) + "\n" : std::string(value);
      services.Log(nullptr, line);
      continue;
    }
    line += "\n";
    kl::CParamArrayRef array;
    array.Bind(p, &params);
    // An array that reports 0 columns is read as having one, so its rows are still listed.
    const Int32 columns = std::max<Int32>(array.Columns(), 1);
    for (Int32 r = 1; r <= array.Rows(); ++r) {
      for (Int32 c = 1; c <= columns; ++c) {
        // Must stay larger than the 1024 bytes of Utf8, because the indexes are printed in front
        // of the text.
        char cell[1200];
        // With one column each cell ends its own line. With more, the cells are parted by tabs and
        // the row is closed after the loop, so a cell reads like [1][2]=0.5000. Rows and columns
        // count from 1.
        if (columns == 1 && text)
          StrPrintf(cell, sizeof cell, "  [%d]=%s\n", int(r), Utf8(array.GetStrW(r, c)).c_str());
        else if (columns == 1)
          StrPrintf(cell, sizeof cell, "  [%d]=%.4f\n", int(r), array.GetNum(r, c));
        else if (text)
          StrPrintf(cell, sizeof cell, "  [%d][%d]=%s\t", int(r), int(c), Utf8(array.GetStrW(r, c)).c_str());
        else
          StrPrintf(cell, sizeof cell, "  [%d][%d]=%.4f\t", int(r), int(c), array.GetNum(r, c));
        line += cell;
      }
      if (columns > 1) line += "\n";
    }
    services.Log(nullptr, line);
  }
}

void DumpSelectedRelations(const CFrameServices& services) {
  HostElementRecord element{};
  if (!FirstSelected(element)) return;
  CFrameOpEnv env(services);
  const CFrameCmdContext& ctx = env.Context();
  std::string text = "**********************\nPlank guid=" + GS::Guid(element.header.guid).ToString() + "\n";
  CFrameElemBase* handler = ctx.GetElem(element.header.guid, 0xFFFFFFFF);
  int count = 0;
  // An element without a handler still gives the heading and a total of 0.
  if (handler != nullptr) {
    for (const auto& entry : handler->GetRelations().Relations()) {
      const CFrameRelation& r = entry.second;
      char line[256];
      StrPrintf(line, sizeof line, "%d:\t%s\tprojNum=%02X\tcElemFlags=%02X\n", int(r.type),
                GS::Guid(r.guid).ToString().c_str(), unsigned(r.flag1), unsigned(r.flag2));
      text += line;
      ++count;
    }
  }
  char total[64];
  StrPrintf(total, sizeof total, "total %d pcs\n", count);
  text += total;
  ctx.Log(&element.header.guid, text);
}

namespace {

// Entries carrying the PGEdgeSentinel bit are in the list but are left out of the count.
std::size_t VertexCount(const CklgeoPoly& poly) {
  std::size_t n = 0;
  for (const CklgeoVertex& v : poly.vertices)
    if ((v.status & PGEdgeSentinel) == 0) ++n;
  return n;
}

// The stored shape's straight edges, moved by the cursor, drawn as rubber lines. Like
// the plank's box, the state lives outside any stack frame.
struct ShapeFeedback {
  CklgeoPoly poly;
  API_Coord3D at{};
};
ShapeFeedback gShapeFeedback;

// Called for each edge of the polygon; edges that are not lines are skipped. The polygon is flat
// and taken relative to the cursor: an edge from (0, 0) to (2, 0) with the cursor at (10, 5, 1) is
// drawn from (10, 5, 1) to (12, 5, 1).
int DrawShapeEdge(KlgeoEdgeCallbackRec* edge) {
  if (edge->elem.header.typeID != KLGEO_ELEM_LINE) return 0;
  const auto& f = *static_cast<const ShapeFeedback*>(edge->context);
  HostRubberLine r{};
  r.c1 = {edge->elem.line.begC.x + f.at.x, edge->elem.line.begC.y + f.at.y, f.at.z};
  r.c2 = {edge->elem.line.endC.x + f.at.x, edge->elem.line.endC.y + f.at.y, f.at.z};
  HostInteraction_DrawRubberLine(&r);
  return 0;
}

void DrawShapeFeedback(const API_Coord3D* cursor, void* data) {
  auto& f = *static_cast<ShapeFeedback*>(data);
  if (cursor == nullptr) return;
  // Stored first, because DrawShapeEdge gets the cursor only through its context.
  f.at = *cursor;
  f.poly.ForEachEdgeElem(&f, &DrawShapeEdge, false);
}

// The new fill's memo, freed whatever happens.
struct FillMemo {
  HostElementMemo memo{};
  ~FillMemo() { kl::DisposeElemMemo(memo); }
};

// A fill with the host's default settings whose outline is the polygon moved by (dx, dy).
API_Guid CreateFill(const CklgeoPoly& poly, double dx, double dy, Int32 layer, Int16 story) {
  HostElementRecord fill{};
  fill.header.typeID = HostElemType::Hatch;
  // The defaults fill the whole record, so the layer, the story and the outline counts are set
  // after this call.
  if (const GSErrCode err = HostElementGetDefaults(&fill, nullptr); err != NoError)
    kl::ThrowAcadException(err, "the fill's defaults cannot be read");
  FillMemo outline;
  KlgeoPolySize size;
  CklgeoPoly copy(poly);
  if (!copy.ToElemMemo(outline.memo, true, &size)) kl::ThrowAcadException(APIERR_MEMFULL, "the fill's outline");
  auto* coords = reinterpret_cast<API_Coord*>(*outline.memo.coords);
  // The coordinates in the memo count from 1, so the loop includes nCoords and leaves entry 0
  // alone.
  for (Int32 i = 1; i <= size.nCoords; ++i) {
    coords[i].x += dx;
    coords[i].y += dy;
  }
  fill.header.layer = layer;
  fill.header.floorInd = story;
  // These counts must match the memo that is handed over with the record.
  fill.hatch.nCoords = size.nCoords;
  fill.hatch.nSubPolys = size.nSubPolys;
  fill.hatch.nArcs = size.nArcs;
  if (const GSErrCode err = HostElementCreate(&fill, &outline.memo); err != NoError)
    kl::ThrowAcadException(err, "the fill cannot be created");
  return fill.header.guid;
}

}  // namespace

// Needs exactly one selected element with a readable outline of at least two vertices. Otherwise
// shape keeps its earlier polygon and status asks for a fill.
bool PickShapeFromFill(const CFrameServices& services, CFrameLengthShape& shape, std::string& status) {
  status.clear();
  kl::CElemListHolder selection;
  const GSErrCode err = selection.FillFromSelection(0, false, false, false, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "the selection cannot be read");
  if (selection.Count() == 1) {
    HostElementRecord element{};
    selection.GetElemX(0, element);
    CklgeoPoly poly;
    if (kl::FromElemMemo(poly, &element, false, false) && VertexCount(poly) > 1) {
      shape.poly = std::move(poly);
      shape.stored = true;
      return true;
    }
  }
  status = services.Str(kStrPickFill);
  return false;
}

GSErrCode ApplyShape(const CFrameServices& services, const CFrameAddEditSettings& settings,
                     const CFrameNewPlankInput& in, CFrameLengthShape& shape, UInt32 changes, bool clear,
                     std::string& status, CFrameEditResult* result, bool silent) {
  status.clear();
  // With nothing stored only clearing goes on, since WriteChanges then passes a null polygon. The
  // status text is set in both cases.
  if (!shape.stored) {
    status = services.Str(kStrPickShapeFirst);
    if (!clear) return NoError;
  }
  // The shape outlives this call. A clear flag left set would make a later edit with a shape bit
  // erase the profile instead of writing it.
  struct ClearFlag {
    CFrameLengthShape& shape;
    ~ClearFlag() { shape.clear = false; }
  } reset{shape};
  shape.clear = clear;
  CFrameNewPlankInput withShape = in;
  withShape.shape = &shape;
  return EditSelectedPlanks(services, settings, withShape, changes, result, silent);
}

// Reads the profile of the last target, asks for a point and creates a fill there. A cancelled
// click, no targets and an unreadable profile return NoError with created untouched.
GSErrCode ShapeToFill(const CFrameServices& services, CFrameLengthShape& shape, const char* paramName,
                      std::string& status, DG::Item* targetsText, API_Guid* created, bool silent) {
  bool& asking = Program().Get<SShapeToFillEntry>().asking;
  status.clear();
  if (asking) return NoError;
  CFrameOpEnv env(services);
  CFramePlankList list;
  if (!CollectToolTargets(list, kToolTargets, false, targetsText, nullptr, 0, nullptr)) return NoError;
  if (list.Entries().empty()) return NoError;
  CklgeoPoly poly;
  if (!GetGdlPolyParam(*list.Entries().back().plank, poly, paramName)) {
    status = "Getting polygon failed";
    return NoError;
  }
  // Stored before the click, so the shape is kept even when the user cancels.
  shape.poly = poly;
  shape.stored = true;

  API_Coord3D at{};
  {
    // Lowers the flag on each way out, including a cancelled input; left raised, it would make
    // later calls return without doing anything.
    struct Asking {
      bool& flag;
      explicit Asking(bool& on) : flag(on) { flag = true; }
      ~Asking() { flag = false; }
    } busy(asking);
    gShapeFeedback.poly = poly;
    FeedbackScope scope(&DrawShapeFeedback, &gShapeFeedback);
    if (const GSErrCode err = InputPoint(env.Context().Str(kStrShowPosition), at); err != NoError)
      return InputError(err);
  }
  constexpr Int32 kFirstLayer = 1;
  // A layer that cannot be made usable (the user was told) creates nothing.
  if (!env.CheckLayer(kFirstLayer, true, false)) return kFrameError;
  API_Guid fill{};
  const GSErrCode err = RunEnvCommand(
      env, true,
      [&] {
        env.Stories().GetStory(0);  // loads the stories
        // The clicked point is where the polygon's origin lands: a vertex at (1, 0) with a click
        // at (10, 5) goes to (11, 5).
        fill = CreateFill(poly, at.x, at.y, kFirstLayer, env.Stories().info.actStory);
      },
      silent);
  if (err == NoError && created != nullptr) *created = fill;
  return err;
}

// Returned by reference so that the function which runs the tools can be assigned here; until then
// it is empty and RunMcTool fails.
McToolScriptRun& McToolScriptEntry() { return Program().Get<SMcToolScriptEntry>().run; }

// The tool's text reaches status only after the command succeeds; after an error status is empty
// and the return value tells what happened.
GSErrCode RunMcTool(const CFrameServices& services, const XMLItem& tool, std::string& status, bool silent) {
  status.clear();
  std::string result;
  CFrameOpEnv env(services);
  kl::CAcadWaitCursor wait;
  const GSErrCode err = RunEnvCommand(
      env, false,
      [&] {
        const McToolScriptRun& run = McToolScriptEntry();
        // Thrown inside the command, so it is handled there like other failures of the tool.
        if (!run) kl::ThrowAcadException(kFrameError, "Machining tools cannot run: no element script host");
        result = run(env.Context(), tool);
      },
      silent);
  if (err == NoError) status = result;
  return err;
}
