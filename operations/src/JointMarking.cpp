// Joint markings on the receiving plank's face.
#include "Operations/JointMarking.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Plank/PlankHandler.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Tolerances.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/UiServices.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "Operations/PlankJoin.hpp"

namespace {

// A trace shorter than this has no direction.
constexpr double kShortTrace = 1e-5;
// Pieces of a clipped line shorter than this are dropped.
constexpr double kClipTolerance = 0.0001;
// No face pair was taken while the best value stays above this (it starts at 1e100).
constexpr double kNoneTaken = 10;

struct Line {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The first piece of the line inside the outline; false when nothing remains.
bool ClipFirst(const CklgeoPoly& outline, Line& line) {
  std::vector<Seg2D> pieces;
  outline.ClipLine(line.x1, line.y1, line.x2, line.y2, pieces, true, true, true, kClipTolerance);
  if (pieces.empty()) return false;
  line = Line{pieces.front().x1, pieces.front().y1, pieces.front().x2, pieces.front().y2};
  return true;
}

void AddMarking(IFramePlankHandler& plank, const CFrameJointMarkParams& marks, const Line& line, int face,
                const std::string& text, double textOffset) {
  std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(McCode::Marking);
  mc->par[1] = line.x1;
  mc->par[2] = line.y1;
  mc->par[3] = line.x2;
  mc->par[4] = line.y2;
  mc->par[5] = marks.markposx + 1;
  mc->par[6] = marks.markposy + 1;
  mc->par[7] = marks.markfontsize;
  mc->par[8] = IndexToSide(face);
  mc->par[9] = textOffset;
  int flags = 0;
  if (marks.markauto != 0) flags |= 1;
  if (marks.markdir != 0) flags |= 2;
  if (marks.marklines == -1) flags |= 4;
  mc->par[10] = flags;
  mc->options = GS::ToUtf16(text, CC_UTF8);
  plank.GetMcList().AddOrMerge(std::move(mc), kMcMergeEither);
}

}  // namespace

std::string JointMarkingText(const std::string& pattern, const std::string& id, double length) {
  char formatted[64] = {};
  FormatUnitValue(length, 0, formatted, sizeof formatted, kUnitsDimensions);
  std::string text;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern.compare(i, 3, "<l>") == 0 || pattern.compare(i, 3, "<L>") == 0) {
      text += formatted;
      i += 3;
    } else if (pattern.compare(i, 4, "<id>") == 0 || pattern.compare(i, 4, "<ID>") == 0) {
      text += id;
      i += 4;
    } else {
      text += pattern[i++];
    }
  }
  return text;
}

void AddJointMarking(const CFramePlankBody& meeting, CFrameAdjustSettings& settings, const PlaneEq& plane,
                     IFramePlankHandler& marked) {
  const CFrameJointMarkParams& marks = settings.marks;
  const CFramePlankBody body(&marked);
  int face = -1;
  for (int i = 0; i < 6 && face < 0; ++i)
    if (ComparePlanes(body.faces[i].plane, plane, kSamePlane) == 1) face = i;
  if (face < 0) return;
  const CPlanePoly& target = body.faces[face];

  // Of the meeting body's two pairs of long faces, the one whose trace runs most
  // nearly along the face's y axis (a later pair wins a tie).
  static const int kPairs[2][2] = {{1, 3}, {0, 2}};
  double best = 1e100;
  Line centre, first, second;
  for (const auto& pair : kPairs) {
    Line t1, t2;
    const int r1 = target.IntersectPlane(meeting.faces[pair[0]].plane, &t1.x1, &t1.y1, &t1.x2, &t1.y2);
    const int r2 = target.IntersectPlane(meeting.faces[pair[1]].plane, &t2.x1, &t2.y1, &t2.x2, &t2.y2);
    if (r1 == 0 || r2 == 0) continue;
    double dx = t1.x2 - t1.x1, dy = t1.y2 - t1.y1;
    const double length = std::hypot(dx, dy);
    if (length < kShortTrace) {
      dx = dy = 0;
    } else {
      dx /= length;
      dy /= length;
    }
    if (std::fabs(dx) > best) continue;
    // Half way from the first trace to the second: the second's start less its
    // foot on the first trace's line.
    const double rx = t2.x1 - t1.x1, ry = t2.y1 - t1.y1;
    const double along = rx * dx + ry * dy;
    const double ox = (rx - along * dx) / 2, oy = (ry - along * dy) / 2;
    Line middle{t1.x1 + ox, t1.y1 + oy, t1.x2 + ox, t1.y2 + oy};
    bool taken;
    if (marks.marklines != 0)
      taken = ClipFirst(target.outline, middle);
    else
      taken = r1 == 2 || r2 == 2;
    if (!taken) continue;
    best = std::fabs(dx);
    centre = middle;
    first = t1;
    second = t2;
  }
  if (best > kNoneTaken) return;

  std::string id;
  double length = meeting.frame.L;
  if (meeting.plank != nullptr) {
    id = meeting.plank->GetId();
    length = meeting.plank->GetLength();
  }
  const std::string text = JointMarkingText(marks.marktext, id, length);

  CklgeoPoly outline;
  bool clip = false;
  if (settings.markClip) clip = body.GetFaceOutline(target, outline, true) && outline.desc.nEdges > 0;

  if (marks.marklines != 0) {
    if (clip) ClipFirst(outline, centre);
    AddMarking(marked, marks, centre, face, text, 0);
  } else {
    if (second.x1 + second.x2 < first.x1 + first.x2) std::swap(first, second);
    if (clip) {
      ClipFirst(outline, first);
      ClipFirst(outline, second);
    }
    // Half the distance between the two lines, across the first.
    const double fx = first.x2 - first.x1, fy = first.y2 - first.y1;
    const double fl = std::hypot(fx, fy);
    const double half = fl < kShortTrace ? 0
                                         : std::fabs((second.x1 - first.x1) * fy - (second.y1 - first.y1) * fx) /
                                               fl / 2;
    const bool onSecond = marks.markposx == 2;
    AddMarking(marked, marks, first, face, onSecond ? std::string() : text, marks.markposx == 1 ? half : 0);
    AddMarking(marked, marks, second, face, onSecond ? text : std::string(), 0);
  }
  ++settings.markings;
}
