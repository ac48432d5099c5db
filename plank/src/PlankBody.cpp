// Plank body: building the six faces from a frame and offsets, and the measures
// and transforms read straight off the faces.
#include "Plank/PlankBody.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Plank/PlankHandler.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "Plank/BodySource.hpp"

namespace {

// Offsets and shifts smaller than this move nothing.
constexpr double kOffsetEps = 0.00001;
// A reference point this close to the plane through the axis counts as on the left.
constexpr double kRefSideEps = 0.00001;

// A face as a rectangle (0, 0)–(w, h) of the given axes through the origin, with
// its plane through the origin and the outward normal.
void SetFace(CPlanePoly& face, const FrameVec& origin, const FrameVec& normal, const FrameVec& x, const FrameVec& y,
             double w, double h) {
  PlaneEq plane;
  Geometry::SetUpGenPlane(&plane, origin, normal);
  face.SetRect(plane, x, y, origin, w, h);
}

// The opposite face: the same rectangle, copied rather than made again.
void SetOppositeFace(CPlanePoly& face, const CPlanePoly& same, const FrameVec& origin, const FrameVec& normal,
                     const FrameVec& x, const FrameVec& y) {
  PlaneEq plane;
  Geometry::SetUpGenPlane(&plane, origin, normal);
  face.Set(plane, x, y, origin, same.outline);
  face.width = same.width;
  face.height = same.height;
}

}  // namespace

CFramePlankBody::CFramePlankBody(IFramePlankHandler* p) { SetPlank(p); }

CFramePlankBody::CFramePlankBody(const CFramePlankFrame& f) { BuildFaces(f, CFramePlankBodyOffsets{}); }

void CFramePlankBody::SetPlank(IFramePlankHandler* p) { SetPlankOffset(p, CFramePlankBodyOffsets{}); }

bool CFramePlankBody::SetPlankOffset(IFramePlankHandler* p, const CFramePlankBodyOffsets& offsets) {
  for (CPlanePoly& face : faces) face.Clear();
  frame = CFramePlankFrame{};
  plank = p;
  if (plank == nullptr) return false;
  CFramePlankFrame f;
  plank->GetBottomLine3D(f);
  return BuildFaces(f, offsets);
}

namespace {

// The frame of the box the offsets make of f, into b (f itself when the width or
// the height comes out below kMinBodySize: false then).
bool OffsetFrame(const CFramePlankFrame& f, const CFramePlankBodyOffsets& o, CFramePlankFrame& b) {
  b = f;
  const double w = o.widthOverride != 0 ? o.widthOverride : f.W + o.left + o.right;
  const double h = o.heightOverride != 0 ? o.heightOverride : f.H + o.top + o.bottom;
  if (w < kMinBodySize || h < kMinBodySize) return false;

  if (std::fabs(o.bottom) > kOffsetEps) {
    b.S -= b.Z * o.bottom;
    b.E -= b.Z * o.bottom;
  }
  b.S += b.Z * o.verticalShift;
  b.E += b.Z * o.verticalShift;
  b.S -= b.X * o.beginExtension;
  b.E += b.X * o.endExtension;
  b.L = f.L + o.beginExtension + o.endExtension;

  // The width offsets widen the box on their own sides: its centre line moves by
  // half their difference, towards the reference point's side when one is given.
  const double g = (o.left - o.right) / 2 + o.sideShift;
  if (std::fabs(g) > kOffsetEps) {
    double s = 1;
    if (o.useRefPoint) {
      const double side = b.Y.Dot(o.refPoint - b.S);
      if (std::fabs(side) >= kRefSideEps && side < 0) s = -1;
    }
    b.S += b.Y * (s * g);
    b.E += b.Y * (s * g);
  }
  b.W = w;
  b.H = h;
  return true;
}

}  // namespace

bool CFramePlankBody::BuildFaces(const CFramePlankFrame& f, const CFramePlankBodyOffsets& o) {
  if (!OffsetFrame(f, o, frame)) return false;
  const CFramePlankFrame& b = frame;
  const double w = b.W, h = b.H;
  const FrameVec& S = b.S;
  const FrameVec right = S - b.Y * (w / 2);
  const FrameVec left = S + b.Y * (w / 2);
  SetFace(faces[0], right + b.Z * h, b.Z, b.X, b.Y, b.L, w);
  SetFace(faces[1], right, -b.Y, b.X, b.Z, b.L, h);
  SetFace(faces[4], left, -b.X, -b.Y, b.Z, w, h);
  SetOppositeFace(faces[2], faces[0], right, -b.Z, b.X, b.Y);
  SetOppositeFace(faces[3], faces[1], left, b.Y, b.X, b.Z);
  SetOppositeFace(faces[5], faces[4], left + b.X * b.L, b.X, -b.Y, b.Z);
  return true;
}

namespace {

// The four corners of a face's rectangle.
void FaceCorners(const CPlanePoly& f, FrameVec out[4]) {
  out[0] = f.PlaneToWorld(0, 0);
  out[1] = f.PlaneToWorld(f.width, 0);
  out[2] = f.PlaneToWorld(f.width, f.height);
  out[3] = f.PlaneToWorld(0, f.height);
}

// The eight corners: those of face 0, then those of face 2.
void Corners(const CPlanePoly faces[6], FrameVec out[8]) {
  FaceCorners(faces[0], out);
  FaceCorners(faces[2], out + 4);
}

// The corners' range of distances from the plane.
void DistRange(const FrameVec c[8], const PlaneEq& plane, double& min, double& max) {
  min = 1e100;
  max = -1e100;
  for (int i = 0; i < 8; ++i) {
    const double d = plane.SignedDistance(c[i]);
    min = std::min(min, d);
    max = std::max(max, d);
  }
}

}  // namespace

API_Box3D BoxOfCorners(const FrameVec corners[8]) {
  // Along each world axis the box is the corners' range of distances from the
  // plane through the origin across that axis.
  API_Box3D box;
  DistRange(corners, PlaneEq{1, 0, 0, 0}, box.xMin, box.xMax);
  DistRange(corners, PlaneEq{0, 1, 0, 0}, box.yMin, box.yMax);
  DistRange(corners, PlaneEq{0, 0, 1, 0}, box.zMin, box.zMax);
  return box;
}

API_Box3D CFramePlankBody::GetBoundBox() const {
  FrameVec c[8];
  Corners(faces, c);
  return BoxOfCorners(c);
}

void CFramePlankBody::GetPlaneDistRange(const PlaneEq& plane, double& min, double& max) const {
  FrameVec c[8];
  Corners(faces, c);
  DistRange(c, plane, min, max);
}

bool GetPlankBodyCorners(IFramePlankHandler* plank, FrameVec corners[8], double* length) {
  if (plank == nullptr) return false;
  CFramePlankFrame f, b;
  plank->GetBottomLine3D(f);
  if (!OffsetFrame(f, CFramePlankBodyOffsets{}, b)) return false;
  if (length != nullptr) *length = b.L;
  // Faces 0 and 2 as BuildFaces frames them; their outlines are not needed.
  const FrameVec right = b.S - b.Y * (b.W / 2);
  CPlanePoly top, bottom;
  top.SetFrame(PlaneEq{}, b.X, b.Y, right + b.Z * b.H);
  bottom.SetFrame(PlaneEq{}, b.X, b.Y, right);
  top.width = bottom.width = b.L;
  top.height = bottom.height = b.W;
  FaceCorners(top, corners);
  FaceCorners(bottom, corners + 4);
  return true;
}

void CFramePlankBody::FindFacePairAlongDir(const FrameVec& direction, int& face, int& opposite) const {
  static constexpr int kCandidates[3][2] = {{0, 2}, {1, 3}, {4, 5}};
  double best = -1;
  for (const auto& pair : kCandidates) {
    const double along = std::fabs(faces[pair[0]].Normal().Dot(direction));
    if (along > best) {
      best = along;
      face = pair[0];
      opposite = pair[1];
    }
  }
}

FrameVec CFramePlankBody::GetRotatedXAxis(double angle) const {
  return Geometry::TMRotateVect(frame.X, FrameVec{0, 0, 1}, angle);
}

void CFramePlankBody::ToLocalVector(FrameVec& v) const { v = FrameVec{frame.X.Dot(v), frame.Y.Dot(v), frame.Z.Dot(v)}; }

void CFramePlankBody::Get2DTran(int n, CTran3D& toFace, CTran3D& toWorld) const {
  if (n < 0 || n > 5) throw std::out_of_range("Get2DTran");
  const CPlanePoly& f = faces[n];
  CFrameAxisSystem world{FrameVec{}, FrameVec{1, 0, 0}, FrameVec{0, 1, 0}, FrameVec{0, 0, 1}};
  if (plank != nullptr) {
    CFrameAxisSystem projection;
    if (GetBodySource().GetProjectionSystem(*plank, projection)) world = projection;
  }
  CTran3D::SetAxesTransform(&toWorld, f.Origin(), f.XDir(), f.YDir(), f.Normal(), world.origin, world.x, world.y,
                            world.z, true);
  CTran3D::SetAxesTransform(&toFace, world.origin, world.x, world.y, world.z, f.Origin(), f.XDir(), f.YDir(),
                            f.Normal(), true);
}

double AddWeightedPoint(FrameVec& mean, double& weightSum, const FrameVec& point, double weight) {
  const double sum = weightSum + weight;
  if (sum < kMinWeightSum) return kMinWeightSum;
  mean = (mean * weightSum + point * weight) * (1.0 / sum);
  weightSum = sum;
  return sum;
}
