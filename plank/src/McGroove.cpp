// The groove (301): its parameters as named values, its axes and outline on the
// face, how it relates to a groove on the same side, when it takes one into
// itself and how it follows the plank.
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "Core/FrameSettings.hpp"
#include "Plank/PlankHandler.hpp"
#include "Core/PlankFace.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/McList.hpp"
#include "McKindRules.hpp"

using namespace mcrules;

namespace {

// The area of the pieces; false when one cannot be measured.
bool PiecesArea(const CklgeoPolyResultList& pieces, double& area) {
  area = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    double a = 0;
    if (!pieces[i].GetArea(a)) return false;
    area += std::fabs(a);
  }
  return true;
}

constexpr double kAreaTolerance = 0.000001;

}  // namespace

CFrameMcGroove::SParams CFrameMcGroove::SParams::Of(const CFrameMcBase& mc) {
  SParams p;
  p.x1 = mc.par[1];
  p.y1 = mc.par[2];
  p.x2 = mc.par[3];
  p.y2 = mc.par[4];
  p.depth = mc.par[5];
  p.width = mc.par[6];
  p.crossAngle = mc.par[7];
  p.lenAngle = mc.par[9];
  p.side = FaceIfSide(McInt(mc.par[8]));
  return p;
}

void CFrameMcGroove::SParams::WriteTo(CFrameMcBase& mc) const {
  mc.par[1] = x1;
  mc.par[2] = y1;
  mc.par[3] = x2;
  mc.par[4] = y2;
  mc.par[5] = depth;
  mc.par[6] = width;
  mc.par[7] = crossAngle;
  mc.par[9] = lenAngle;
}

double CFrameMcGroove::SParams::GetAxes(FrameVec& along, FrameVec& left, FrameVec& down) const {
  const double length = std::hypot(x2 - x1, y2 - y1);
  if (length < 0.0001) return 0;
  const FrameVec line{(x2 - x1) / length, (y2 - y1) / length, 0};
  left = Turned(FrameVec{-line.y, line.x, 0}, line, crossAngle);
  along = Turned(line, left, lenAngle);
  down = left.Cross(along);
  const double downLength = down.Length();
  if (downLength > 0) down *= 1 / downLength;
  return std::cos(Rad(lenAngle)) * length;
}

bool CFrameMcGroove::SParams::GetPolygon(CklgeoPoly& poly) const {
  const double length = std::hypot(x2 - x1, y2 - y1);
  double nx = 0, ny = 0;
  if (length >= 0.00001) {
    nx = -(y2 - y1) / length;
    ny = (x2 - x1) / length;
  }
  poly.Clear();
  poly.AddPoint(x1, y1);
  poly.AddPoint(x2, y2);
  poly.AddPoint(x2 + width * nx, y2 + width * ny);
  poly.AddPoint(x1 + width * nx, y1 + width * ny);
  return poly.Finish();
}

void CFrameMcGroove::SParams::SwapEnds() {
  const double length = std::hypot(x2 - x1, y2 - y1);
  std::swap(x1, x2);
  std::swap(y1, y2);
  depth += length * std::sin(Rad(lenAngle));
  lenAngle = -lenAngle;
}

// Grooves on one side whose lines run the same or opposite ways: their outlines
// decide. One within the other is covered (by the deeper one) or reaches beyond;
// grooves that overlap with area left on both sides are unrelated.
int CFrameMcGroove::Compare(const CFrameMcBase& other) const {
  if (!SameCode(*this, other) || !SameInt(*this, other, 8)) return 0;
  if (!SameOrOppositeDirection(par + 1, other.par + 1, 0.01)) return 0;
  const int depthAnswer = par[5] + 0.001 > other.par[5] ? 2 : 1;
  CklgeoPoly mine, theirs;
  if (!SParams::Of(*this).GetPolygon(mine) || !SParams::Of(other).GetPolygon(theirs)) return 0;
  // Outlines apart leave each whole: unrelated, without the difference.
  KlgeoBox a, b;
  mine.GetVertexBounds(a);
  theirs.GetVertexBounds(b);
  if (a.xMax < b.xMin || b.xMax < a.xMin || a.yMax < b.yMin || b.yMax < a.yMin) return 0;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  Int32 containment = 0;
  if (!CklgeoPoly::Difference(mine, theirs, pieces, error, &containment, true))
    // Nothing left: this groove lies within the other, which reaches beyond it.
    // Apart, touching or a failed difference: unrelated.
    return error == KLGEO_ERR_NOTHINGLEFT ? 1 : 0;
  if (containment == 1) return depthAnswer;  // the other lies within this one, or they are equal
  double mineLeft = 0, theirsLeft = 0;
  if (!PiecesArea(pieces, mineLeft)) return 0;
  if (!CklgeoPoly::Difference(theirs, mine, pieces, error, &containment, true)) {
    if (error != KLGEO_ERR_NOTHINGLEFT) return 0;  // nothing left of the other: no area
  } else if (!PiecesArea(pieces, theirsLeft)) {
    return 0;
  }
  const bool mineSmall = mineLeft < kAreaTolerance, theirsSmall = theirsLeft < kAreaTolerance;
  if (mineSmall && theirsSmall) return depthAnswer;
  if (mineSmall || theirsSmall) return 1;
  return 0;
}

// A groove of the same section on the same line, touching or overlapping this one,
// lengthens it. Both must run the same way: a groove lies to the left of its line,
// so one running the other way lies on the line's other side.
bool CFrameMcGroove::Absorbs(CFrameMcBase& other) {
  if (!SameCode(*this, other) || !SameInt(*this, other, 8)) return false;
  if (!Near(par[5], other.par[5], 0.00001) || !Near(par[6], other.par[6], 0.00001)) return false;
  if (!Near(par[7], other.par[7], 1) || !Near(par[9], 0, 1) || !Near(other.par[9], 0, 1)) return false;
  double ux, uy, vx, vy;
  UnitDir(par[3] - par[1], par[4] - par[2], ux, uy);
  UnitDir(other.par[3] - other.par[1], other.par[4] - other.par[2], vx, vy);
  if (ux * vx + uy * vy <= 0 || !Collinear(par + 1, other.par + 1, 0.00001)) return false;
  double t1, t2;
  EndsAlong(par + 1, other.par + 1, t1, t2);
  const double length = std::hypot(par[3] - par[1], par[4] - par[2]);
  if (t2 < -0.00001 || t1 > length + 0.00001) return false;
  StretchLine(par + 1, std::min(0.0, t1), std::max(length, t2));
  return true;
}

void CFrameMcGroove::Move(double along, double up, bool) {
  const std::optional<PlankFace> side = SideFace(*this, 8);
  if (IsLongSide(*this, 8)) {
    par[1] += along;
    par[3] += along;
  }
  if (IsHeightSide(side)) {
    par[2] += up;
    par[4] += up;
  }
}

void CFrameMcGroove::Reverse(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 8);
  if (!side) return;
  SParams p = SParams::Of(*this);
  const double x = IsEndFace(side) ? Width(body) : Length(body);
  p.x1 = x - p.x1;
  p.x2 = x - p.x2;
  if (IsTopOrBottom(side)) {
    p.y1 = Width(body) - p.y1;
    p.y2 = Width(body) - p.y2;
  } else {
    p.SwapEnds();  // keeps the groove to the left of its line
  }
  p.WriteTo(*this);
  SwapFrontBack(*this, 8);
  SwapBeginEnd(*this, 8);
}

void CFrameMcGroove::MirrorAcross(const CFramePlankBody& body) {
  const std::optional<PlankFace> side = SideFace(*this, 8);
  SParams p = SParams::Of(*this);
  if (IsTopOrBottom(side)) {
    if (std::fabs(std::fabs(p.lenAngle) - 90) > 0.5 && std::fabs(std::fabs(p.crossAngle) - 90) > 0.5) {
      // The depth is taken at the other end of the line.
      FrameVec along, left, down;
      const double bottom = p.GetAxes(along, left, down);
      p.depth -= along.z * bottom / std::cos(Rad(p.lenAngle)) / std::cos(Rad(p.crossAngle));
    }
    p.y1 = Width(body) - p.y1;
    p.y2 = Width(body) - p.y2;
    std::swap(p.x1, p.x2);
    std::swap(p.y1, p.y2);
    p.lenAngle = -p.lenAngle;
  } else if (IsEndFace(side)) {
    const double x1 = p.x1;
    p.x1 = Width(body) - p.x2;
    p.x2 = Width(body) - x1;
    std::swap(p.y1, p.y2);
  }
  p.WriteTo(*this);
  SwapFrontBack(*this, 8);
}

// --- the groove on the plank --------------------------------------------------------------

namespace {

// Both angles the groove's own (degrees).
double NormalizedGrooveAngle(double degrees) {
  if (degrees < -269.9) return degrees + 360;
  if (degrees >= 270 && degrees <= 360.1) return degrees - 360;
  return degrees;
}

// A face's axes and origin: face coordinates to world.
struct SFaceAxes {
  FrameVec origin, x, y, n;
  explicit SFaceAxes(const CPlanePoly& face)
      : origin(face.Origin()), x(face.XDir()), y(face.YDir()), n(face.Normal()) {}
  FrameVec Dir(const FrameVec& v) const { return x * v.x + y * v.y + n * v.z; }
  FrameVec Point(const FrameVec& v) const { return origin + Dir(v); }
};

// One edge line of the groove in world coordinates.
struct SEdgeLine {
  FrameVec start, end;
};

// How far the line reaches beyond the plank's faces at its start (atEnd false) or
// its end, measured along the groove's reference line; false when no face trims it.
bool Overhang(const CFramePlankBody& body, const FrameVec& grooveNormal, const FrameVec& lineDir,
              const SEdgeLine (&lines)[4], bool atEnd, double& overhang) {
  constexpr double kInto = -0.0174524;  // minus the sine of one degree
  bool found = false;
  overhang = 0;
  for (const CPlanePoly& face : body.faces) {
    const FrameVec n = face.Normal();
    const FrameVec sum = n + grooveNormal, diff = n - grooveNormal;
    if (std::fabs(diff.x) + std::fabs(diff.y) + std::fabs(diff.z) < 0.001 ||
        std::fabs(sum.x) + std::fabs(sum.y) + std::fabs(sum.z) < 0.001)
      continue;
    bool faceFound = false;
    double faceOverhang = 0;
    for (const SEdgeLine& line : lines) {
      FrameVec dir = line.end - line.start;
      const double length = dir.Length();
      if (length < 1e-12) continue;
      dir *= 1 / length;
      if (atEnd) dir = -dir;
      if (dir.Dot(n) > kInto) continue;  // does not run into the plank through this face
      const FrameVec& point = atEnd ? line.end : line.start;
      const double outside = face.plane.SignedDistance(point);
      if (outside <= 0.00001) {
        if (faceFound) faceOverhang = 0;
        break;
      }
      const double along = dir.Dot(n);
      const double t = -outside / along;  // dir runs into the face: along < 0
      const double cosine = std::fabs(dir.Dot(lineDir));
      if (cosine < 0.0174524) continue;
      const double distance = t / cosine;
      faceOverhang = faceFound ? std::min(faceOverhang, distance) : distance;
      faceFound = true;
    }
    if (!faceFound) continue;
    overhang = found ? std::min(overhang, faceOverhang) : faceOverhang;
    found = true;
  }
  return found;
}

}  // namespace

double CFrameMcGroove::SParams::GetBodyAxes(const CFramePlankBody& body, FrameVec& along, FrameVec& left,
                                            FrameVec& down, FrameVec* world) const {
  const double bottom = GetAxes(along, left, down);
  if (!side) return bottom;
  const SFaceAxes face(body.faces[IndexOf(*side)]);
  along = face.Dir(along);
  left = face.Dir(left);
  down = face.Dir(down);
  if (world != nullptr) {
    world[0] = along;
    world[1] = left;
    world[2] = down;
  }
  body.ToLocalVector(along);
  body.ToLocalVector(left);
  body.ToLocalVector(down);
  return bottom;
}

bool CFrameMcGroove::SParams::GetOffsetLine(double x, double line[4]) const {
  line[0] = x1, line[1] = y1, line[2] = x2, line[3] = y2;
  const double length = std::hypot(x2 - x1, y2 - y1);
  if (length < 0.00001) return false;
  const double c = std::cos(Rad(crossAngle));
  const double shift = c > 0.001 ? x / c : x * c;
  const double nx = -(y2 - y1) / length * shift, ny = (x2 - x1) / length * shift;
  line[0] += nx, line[1] += ny, line[2] += nx, line[3] += ny;
  return true;
}

bool CFrameMcGroove::SParams::BuildSolid(const CFramePlankBody& body, CFramePlankBody& solid, double extraHeight,
                                         double beginExtension, double endExtension) const {
  const SFaceAxes face(body.faces[GetSideZeroBasedX()]);
  FrameVec along, left, down;
  const double bottom = GetAxes(along, left, down);
  if (bottom <= 0 || std::fabs(down.z) < 1e-9) return false;
  // The bottom's corners in face coordinates and how far each lies below the face
  // against the down axis.
  const FrameVec start = FrameVec{x1, y1, 0} + down * depth;
  const FrameVec wall = start + left * width;
  double rise = 0;
  for (const FrameVec& corner : {start, start + along * bottom, wall, wall + along * bottom})
    rise = std::max(rise, corner.z / down.z);
  CFramePlankFrame frame;
  frame.S = face.Point(start + left * (width / 2));
  frame.X = face.Dir(along);
  frame.Y = face.Dir(left);
  frame.Z = frame.X.Cross(frame.Y);
  // Faces 2, 3 and 5 have left-handed coordinates: there along × left points into
  // the plank. The solid rises out of the bottom towards the face; it is centred
  // across its width, so turning its width axis round leaves the same box.
  if (frame.Z.Dot(face.Dir(down)) > 0) {
    frame.Y = -frame.Y;
    frame.Z = -frame.Z;
  }
  frame.L = bottom;
  frame.E = frame.S + frame.X * bottom;
  frame.W = width;
  frame.H = rise + extraHeight;
  CFramePlankBodyOffsets offsets;
  offsets.beginExtension = beginExtension;
  offsets.endExtension = endExtension;
  return solid.BuildFaces(frame, offsets);
}

CFrameMcGroove::CFrameMcGroove(double x1, double y1, double x2, double y2, double depth, double width,
                               double crossAngle, double lenAngle, int face) {
  par[0] = int(McCode::Groove);
  SParams p;
  p.x1 = x1;
  p.y1 = y1;
  p.x2 = x2;
  p.y2 = y2;
  p.depth = depth;
  p.width = width;
  p.crossAngle = GS::RadiansToDegrees(crossAngle);
  p.lenAngle = GS::RadiansToDegrees(lenAngle);
  p.NormalizeAngles();
  p.WriteTo(*this);
  par[8] = face;
}

void CFrameMcGroove::SParams::NormalizeAngles() {
  crossAngle = NormalizedGrooveAngle(crossAngle);
  lenAngle = NormalizedGrooveAngle(lenAngle);
}

int CFrameMcGroove::SParams::GetSideZeroBasedX() const {
  if (!side) throw std::out_of_range("CFrameMcGroove::SParams::GetSideZeroBasedX");
  return IndexOf(*side);
}

bool CFrameMcGroove::SParams::TurnRound() {
  FrameVec along, left, down;
  const double bottom = GetAxes(along, left, down);
  if (bottom <= 0 || std::fabs(down.z) < 1e-9) return false;
  const FrameVec nearCorner = FrameVec{x1, y1, 0} + down * depth + left * width;
  const FrameVec farCorner = nearCorner + along * bottom;
  // From a corner against the down axis up to the face plane (z = 0).
  const double toFar = farCorner.z / down.z, toNear = nearCorner.z / down.z;
  const FrameVec start = farCorner - down * toFar, end = nearCorner - down * toNear;
  x1 = start.x;
  y1 = start.y;
  x2 = end.x;
  y2 = end.y;
  depth = toFar;
  crossAngle = -crossAngle;
  lenAngle = -lenAngle;
  return true;
}

// Trimmed to the plank's faces along its line; on a long side it must still
// overlap the side. A round groove (type 1) on a long side keeps its stored values:
// the trimmed and turned form only decides whether it fits.
bool CFrameMcGroove::FitsInPlank(const CFramePlankBody& body, CFrameMcFitContext&) {
  SParams p = SParams::Of(*this);
  if (!p.side) return false;
  p.NormalizeAngles();
  p.WriteTo(*this);
  // Kept before the turn: a round groove's stored line stays as drawn.
  double kept[12];
  std::copy(par, par + 12, kept);
  if (IntPar(*this, 10) != 2 &&
      (p.x2 < p.x1 - 0.0005 || (std::fabs(p.x2 - p.x1) < 0.0005 && p.y2 < p.y1 - 0.0005))) {
    p.TurnRound();
    p.WriteTo(*this);
  }

  FrameVec along, left, down;
  if (p.GetAxes(along, left, down) <= 0) return false;
  const SFaceAxes face(body.faces[IndexOf(*p.side)]);
  const FrameVec worldAlong = face.Dir(along), worldLeft = face.Dir(left), worldDown = face.Dir(down);
  FrameVec inFaceLeft{left.x, left.y, 0};
  const double inFaceLength = inFaceLeft.Length();
  inFaceLeft = inFaceLength < 0.00001 ? FrameVec{} : inFaceLeft * (1 / inFaceLength);
  double leftShift = p.width;
  if (std::fabs(std::fabs(p.crossAngle) - 90) > 1) leftShift /= std::cos(Rad(p.crossAngle));
  const double bottom = std::cos(Rad(p.lenAngle)) * std::hypot(p.x2 - p.x1, p.y2 - p.y1);
  SEdgeLine lines[4];
  lines[0] = {face.Point({p.x1, p.y1, 0}), face.Point({p.x2, p.y2, 0})};
  lines[1].start = lines[0].start + worldDown * p.depth;
  lines[1].end = lines[1].start + worldAlong * bottom;
  lines[2] = {lines[1].start + worldLeft * p.width, lines[1].end + worldLeft * p.width};
  lines[3] = {lines[0].start + face.Dir(inFaceLeft) * leftShift, lines[0].end + face.Dir(inFaceLeft) * leftShift};

  double length = std::hypot(p.x2 - p.x1, p.y2 - p.y1);
  const double ux = (p.x2 - p.x1) / length, uy = (p.y2 - p.y1) / length;
  const FrameVec lineDir = face.Dir(FrameVec{ux, uy, 0});
  double overhang = 0;
  if (Overhang(body, face.n, lineDir, lines, false, overhang) && overhang > 0.00001) {
    const double t = std::min(overhang, length);
    p.x1 += t * ux;
    p.y1 += t * uy;
    p.depth += t * std::sin(Rad(p.lenAngle));
    length -= t;
  }
  if (Overhang(body, face.n, lineDir, lines, true, overhang) && overhang > 0.00001) {
    const double t = std::min(overhang, length);
    p.x2 -= t * ux;
    p.y2 -= t * uy;
    length -= t;
  }
  if (length < 0.001) return false;
  p.WriteTo(*this);
  if (IsEndFace(p.side)) return true;

  const double e = std::fabs(Rad(p.crossAngle)) < 0.00001 ? 0 : std::fabs(std::sin(Rad(p.crossAngle))) * p.depth;
  const double height = IsFrontOrBack(p.side) ? body.frame.H : body.frame.W;
  CklgeoPoly side, footprint;
  side.AddPoint(-e, -e);
  side.AddPoint(Length(body) + e, -e);
  side.AddPoint(Length(body) + e, height + e);
  side.AddPoint(-e, height + e);
  SParams flat = p;
  flat.width = std::cos(Rad(p.crossAngle)) * p.width;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  const bool fits = side.Finish() && flat.GetPolygon(footprint) &&
                    CklgeoPoly::Intersection(side, footprint, pieces, error, nullptr, true) && pieces.size() == 1;
  if (fits && IntPar(*this, 10) == 1) std::copy(kept, kept + 12, par);
  return fits;
}

// On an end face the groove's bottom bounds it.
int CFrameMcGroove::GetEndDepthPlane(const CFramePlankBody& body, PlaneEq& plane) {
  const SParams p = SParams::Of(*this);
  CFramePlankBody solid;
  if (!IsEndFace(p.side) || !p.BuildSolid(body, solid, 0, 0, 0)) return 0;
  plane = solid.faces[2].plane;
  return p.side == PlankFace::Begin ? -1 : 1;
}

const CklgeoPolyList& CFrameMcFitContext::GetSideGrooves(const CFramePlankBody&, std::optional<PlankFace> face) {
  static const CklgeoPolyList kNone;
  if (sideGrooves_.empty()) {
    sideGrooves_.resize(6);
    for (std::size_t i = 0; i < list_.Count(); ++i) {
      const CFrameMcBase& mc = list_.At(i);
      if (!mc.Is(McCode::Groove) || std::find(dropped_.begin(), dropped_.end(), &mc) != dropped_.end()) continue;
      const CFrameMcGroove::SParams p = CFrameMcGroove::SParams::Of(mc);
      if (!p.side) {
        // A corrupt row must not stop the fits of the other machinings; the
        // groove's own fit drops it.
        const API_Guid* guid = list_.Owner() != nullptr ? &list_.Owner()->Guid() : nullptr;
        Settings().LogF(guid, "Groove %d lies on no side (side %g): left out of the side outlines",
                        McInt(mc.par[kMcIdPar]), mc.par[8]);
        continue;
      }
      CklgeoPoly outline;
      if (p.GetPolygon(outline)) sideGrooves_[std::size_t(IndexOf(*p.side))].push_back(outline);
    }
  }
  return face ? sideGrooves_[std::size_t(IndexOf(*face))] : kNone;
}
