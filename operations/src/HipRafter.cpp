// The hip and valley rafter (Operations/HipRafter.hpp).
//
// The meeting line L of the two slope planes is looked at in the cross-section Σ
// through L's start point P0 across L: plane coordinates x along −w (w the
// horizontal unit vector across L) and y along n (the "up" across L). Each slope
// leaves a trace in Σ, taken toward +x; the plank whose midpoint lies at the
// smaller x is side A. The plank's width c is split at the meeting line so that
// both slopes drop by the same amount g at the plank's edges.
#include "Operations/HipRafter.hpp"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/PlankFace.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/AcadException.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "KlgeoSpace/Tran3D.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"

namespace {

// A meeting line this close to vertical (|u.z|) makes no rafter.
constexpr double kNearlyVertical = 0.999;
// Horizontal components of u below this leave w zero.
constexpr double kHorizontalEps = 0.00001;
// Trace coordinates below this count as zero (a horizontal trace, no width).
constexpr double kTraceEps = 0.001;
// Section sizes closer than this are equal (a square section is never turned).
constexpr double kSizeEps = 0.0001;
// An X axis sloping down by less than this still runs from begin to end upward.
constexpr double kFallingAxis = -0.0001;

PlaneEq PlaneThrough(const FrameVec& normal, const FrameVec& point) {
  PlaneEq e;
  e.a = normal.x;
  e.b = normal.y;
  e.c = normal.z;
  e.d = -normal.Dot(point);
  return e;
}

PlaneEq SlopePlane(const CFramePlankBody& body) {
  FrameVec point;
  const int top = GetTopFaceRefPoint(body, point);
  return PlaneThrough(body.faces[top].Normal(), point);
}

// The trace of the slope in Σ as (x, y) with x >= 0; false when the slope's
// normal runs along the meeting line.
bool Trace(const PlaneEq& slope, const FrameVec& u, const FrameVec& xAxis, const FrameVec& yAxis, double& x,
           double& y) {
  Vec3D t;
  if (CrossProduct3D(slope.Normal(), u, &t, true) < kSpaceVectorEps) return false;
  x = t.Dot(xAxis);
  y = t.Dot(yAxis);
  if (x < 0) {
    x = -x;
    y = -y;
  }
  return true;
}

FrameVec Midpoint(const CFramePlankFrame& f) { return (f.S + f.E) * 0.5; }

// The meeting line's points for the new plank's begin and end: where L passes the
// first plank's end faces (in the order that keeps the rafter rising), else a
// point on its side face and one step along L.
void EndPoints(const CFramePlankBody& b1, const FrameVec& p0, const FrameVec& u, FrameVec& s, FrameVec& t) {
  const bool rising = b1.frame.X.z >= kFallingAxis;
  const PlaneEq& first = b1.faces[rising ? 4 : 5].plane;
  const PlaneEq& second = b1.faces[rising ? 5 : 4].plane;
  if (IntersectRayPlane(p0, first, u, &s) && IntersectRayPlane(p0, second, u, &t)) return;
  FrameVec ignored;
  const PlankFace side = NextLongFace(FaceAtIndex(GetTopFaceRefPoint(b1, ignored)));
  if (!IntersectRayPlane(p0, b1.faces[IndexOf(side)].plane, u, &s)) s = p0;
  t = s + u;
}

}  // namespace

int GetTopFaceRefPoint(const CFramePlankBody& body, FrameVec& point) {
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (body.faces[i].Normal().z > body.faces[best].Normal().z) best = i;
  const CFramePlankFrame& f = body.frame;
  point = f.S;
  if (best == 0) point = f.S + f.Z * f.H;
  if (best == 1) point = f.S - f.Y * (f.W / 2);
  if (best == 3) point = f.S + f.Y * (f.W / 2);
  return best;
}

bool CreateRafter(CFramePlankList& planks, bool checkOnly, const CFrameMitreSettings* settings, Int16 floor,
                     CFrameMitreResult* result) {
  CFrameMitreResult local;
  CFrameMitreResult& r = result != nullptr ? *result : local;
  r = CFrameMitreResult();
  if (planks.Count() != 2) return false;
  IFramePlankHandler* first = planks[0].plank;
  const CFramePlankBody b1(first);
  const CFramePlankBody b2(planks[1].plank);
  const PlaneEq slope1 = SlopePlane(b1);
  const PlaneEq slope2 = SlopePlane(b2);

  Sector3D line;
  FrameVec u;
  if (!IntersectPlanes(slope1, slope2, &line, &u)) return false;
  const FrameVec p0 = line.c1;
  if (u.z < 0) u = u * -1.0;
  if (std::fabs(u.z) >= kNearlyVertical) return false;

  FrameVec w(0, 0, 0);
  const double across = std::sqrt(u.x * u.x + u.y * u.y);
  if (across >= kHorizontalEps) w = FrameVec(-u.y / across, u.x / across, 0);
  FrameVec n;
  CrossProduct3D(u, w, &n, true);

  const FrameVec xAxis = w * -1.0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!Trace(slope1, u, xAxis, n, x1, y1) || !Trace(slope2, u, xAxis, n, x2, y2)) return false;
  const double mid1 = (Midpoint(b1.frame) - p0).Dot(xAxis);
  const double mid2 = (Midpoint(b2.frame) - p0).Dot(xAxis);
  r.swapped = mid1 > mid2;
  r.xA = r.swapped ? x2 : x1;
  r.yA = r.swapped ? y2 : y1;
  r.xB = r.swapped ? x1 : x2;
  r.yB = r.swapped ? y1 : y2;
  if (r.xA + r.xB < kTraceEps) return false;
  if (std::fabs(r.yA) < kTraceEps && std::fabs(r.yB) < kTraceEps) {
    r.status = CFrameMitreResult::kFlat;
    return false;
  }
  r.status = CFrameMitreResult::kMade;
  if (checkOnly || settings == nullptr) return true;

  const CFrameMaterialRef material = Blocks().FindMaterial(settings->matId.c_str());
  if (material == nullptr) throw std::runtime_error("Bad matid");

  // The new plank: a copy of the first entry without its machinings, or a new one.
  CFrameContainerBase& container = planks.Container();
  std::unique_ptr<CFramePlankHandlerPlank> made;
  if (auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(first)) {
    made = timber->Duplicate(0);
    made->GetMcList().Clear();
    made->ClearId();
  } else {
    std::unique_ptr<IFramePlankHandler> fresh = container.NewPlankOwned();
    made.reset(dynamic_cast<CFramePlankHandlerPlank*>(fresh.get()));
    if (made == nullptr) kl::ThrowAcadException(kFrameError, "bad create type");
    fresh.release();
    made->InitNewPlank(floor, first->Elem().header.layer, nullptr);
  }
  CFramePlankHandlerPlank& plank = *made;
  plank.SetWidth(settings->thickness);
  plank.SetHeight(settings->height);
  material->ApplyToPlank(plank);

  double c = plank.GetWidth();
  double d = plank.GetHeight();
  if (std::fabs(c - d) > kSizeEps && (settings->greaterToWidth ? d > c + kSizeEps : d < c - kSizeEps)) {
    std::swap(c, d);
    r.rotated = true;
  }
  r.c = c;
  r.d = d;

  const double xA = r.xA, yA = r.yA, xB = r.xB, yB = r.yB;
  if (std::fabs(yA) < kTraceEps)
    r.h = 0;
  else if (std::fabs(yB) < kTraceEps)
    r.h = c;
  else {
    const double qA = std::fabs(xA / yA), qB = std::fabs(xB / yB);
    r.h = qA * c / (qB + qA);
  }
  if (r.h > c - r.h && std::fabs(xA) > kTraceEps)
    r.g = r.h * yA / xA;
  else if (std::fabs(xB) > kTraceEps)
    r.g = -((c - r.h) * yB / xB);
  else
    r.g = 0;
  const bool second = settings->shape == CFrameMitreSettings::kSecondShape;
  r.f = second && yA > 0 ? 0 : r.g;

  FrameVec s, t;
  EndPoints(b1, p0, u, s, t);
  FrameVec up = n, side = w;
  s = s - up * (r.f + d) + side * (r.h - c / 2);
  t = t - up * (r.f + d) + side * (r.h - c / 2);
  if (r.rotated) {
    CTran3D turn;
    turn.SetAxisRotation(u.x, u.y, u.z, -GS::Pi / 2, 0, 0, 0);
    up = turn.RotateVector(n);
    side = turn.RotateVector(w);
    s = s - up * (c / 2) - side * (d / 2);
    t = t - up * (c / 2) - side * (d / 2);
  }
  plank.SetBegEnd(s, t, up, false);

  if (second) {
    std::unique_ptr<CFrameMcBase> saw = CFrameMcBase::CreateByType(McCode::Saw);
    saw->par[1] = r.rotated ? 2 : 1;
    saw->par[4] = yA > 0 ? 0 : -r.g;
    saw->par[5] = c / 2 - r.h;
    saw->par[6] = std::atan2(yA, xA) * 180 / GS::Pi;
    saw->par[7] = -std::atan2(yB, xB) * 180 / GS::Pi;
    plank.GetMcList().Add(std::move(saw), kMcStateNew);
  }

  CFrameElemBase& registered = container.Add(std::move(made));
  if (registered.SaveElem(true, true) == kSaveDeleted) {
    container.Delete(&registered);
    r.status = CFrameMitreResult::kDeleted;
    return false;
  }
  r.made = registered.Guid();
  return true;
}
