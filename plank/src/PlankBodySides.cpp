// Plank body: the long sides as the end cuts and grooves leave them, the centre of
// gravity read from a pair of opposite sides, and an end face as its cut leaves it.
#include <cmath>

#include "Core/Tolerances.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/BodySource.hpp"
#include "Plank/PlankBody.hpp"

namespace {

// Polygons are added to a side's centroid only while the area summed so far stays
// at least this.
constexpr double kMinCentroidArea = 0.00001;
// Top and bottom count as the more machined pair only when they lost this much
// more area than the sides.
constexpr double kAreaMargin = 0.00001;
// Below this cross-section area the weight record's section area is not used.
constexpr double kMinSectionArea = 1e-7;

bool IsBoard(const IFramePlankHandler* plank) { return plank != nullptr && plank->kindMask == kElemKindBoard; }

double ListArea(const CklgeoPolyList& list) {
  double sum = 0;
  for (const CklgeoPoly& p : list) {
    double a = 0;
    if (p.GetArea(a)) sum += a;
  }
  return sum;
}

// Cuts the groove volume out of one side. The volume's four long faces meet the
// side where the groove crosses it; a groove running along the side meets it with
// the faces of its end view instead.
void SubtractGroove(CFrameSideOutline& side, const CFramePlankFrame& groove, bool allowSplit) {
  CFramePlankFrame volume = groove;
  if (std::fabs(groove.X.Dot(side.face.Normal())) < kSinOneDegree) volume.ToSide(5, groove);
  const CFramePlankBody box(volume);
  bool meets = false;
  for (int i = 0; i < 4 && !meets; ++i) {
    double x1, y1, x2, y2;
    meets = side.face.IntersectPlanePoly(box.faces[i], &x1, &y1, &x2, &y2) == 2;
  }
  if (!meets) return;
  const PlaneEq planes[4] = {box.faces[0].plane, box.faces[1].plane, box.faces[2].plane, box.faces[3].plane};
  CklgeoPoly quad, clipped;
  side.face.QuadFromPlanes(planes, &quad, &clipped);
  if (!quad.IsFinished()) return;
  CklgeoPolyList before;
  if (!allowSplit) before = side.pieces;
  side.pieces.ApplyOp(quad, true, &CklgeoPoly::Difference);
  if (!allowSplit && side.pieces.size() != 1) side.pieces = std::move(before);
}

}  // namespace

void CFramePlankBody::GetSideOutlines(std::vector<CFrameSideOutline>& list, bool allowSplit) const {
  std::vector<CFrameEndCut> cuts;
  GetPlainEndCuts(*this, cuts);
  list.resize(4);
  for (int n = 0; n < 4; ++n) {
    CFrameSideOutline& side = list[size_t(n)];
    side.face = faces[n];
    for (const CFrameEndCut& cut : cuts) {
      if (!side.face.CutPolyByPlane(&side.face.outline, cut.plane, true, false)) break;
    }
    side.pieces.clear();
    if (side.face.outline.IsFinished()) side.pieces.push_back(side.face.outline);
  }

  std::vector<CFramePlankFrame> grooves;
  GetBodySource().GetGrooveVolumes(*this, grooves);
  for (const CFramePlankFrame& groove : grooves)
    for (CFrameSideOutline& side : list) SubtractGroove(side, groove, allowSplit);

  CklgeoPolyList panel;
  panel.emplace_back();
  if (IsBoard(plank) && GetBodySource().GetBoardOutline(*plank, panel[0])) {
    list[1].pieces.IntersectList(panel);
    list[3].pieces.IntersectList(panel);
  }
}

double CFramePlankBody::CalcCentreOfGravity(FrameVec& point, const CFrameWeightInfo& weight) const {
  std::vector<CFrameSideOutline> sides;
  GetSideOutlines(sides, true);
  const double L = frame.L, W = frame.W, H = frame.H;
  int pair[2] = {1, 3};
  double thickness = W;
  if (!IsBoard(plank)) {
    const double a02 = (ListArea(sides[0].pieces) + ListArea(sides[2].pieces)) / 2;
    const double a13 = (ListArea(sides[1].pieces) + ListArea(sides[3].pieces)) / 2;
    // The pair that lost more area to machinings shows the plank's mass better.
    if (L * W - a02 - kAreaMargin > L * H - a13) {
      pair[0] = 0;
      pair[1] = 2;
      thickness = H;
    }
  }
  double factor = 1;
  if (weight.area != 0 && W * H > kMinSectionArea) factor = weight.area / (W * H);

  point = FrameVec{};
  double massSum = 0, total = 0;
  for (const int n : pair) {
    const CFrameSideOutline& side = sides[size_t(n)];
    double cx = 0, cy = 0, area = 0;
    for (const CklgeoPoly& p : side.pieces) {
      double a = 0, px = 0, py = 0;
      if (!p.GetArea(a) || !p.GetCentroid(px, py)) continue;
      const double sum = area + a;
      if (sum < kMinCentroidArea) continue;
      cx = (cx * area + px * a) / sum;
      cy = (cy * area + py * a) / sum;
      area = sum;
    }
    // This half of the plank: its centroid a quarter of the thickness inside the face.
    const FrameVec centre = side.face.PlaneToWorld(cx, cy) - side.face.Normal() * (thickness / 4);
    const double mass = area * thickness / 2 * factor;
    total += mass;
    AddWeightedPoint(point, massSum, centre, mass);
  }
  return total;
}

bool CFramePlankBody::GetEndCutFace(bool begin, CPlanePoly& face) const {
  const int wanted = begin ? -1 : 1;
  face = faces[begin ? 4 : 5];
  std::vector<CFrameEndCut> cuts;
  GetPlainEndCuts(*this, cuts);
  const CFrameEndCut* cut = nullptr;
  for (const CFrameEndCut& c : cuts)
    if (c.end == wanted) {
      cut = &c;
      break;
    }
  if (cut == nullptr) return false;

  // Where the four long edges (corner lines 0 to 3) pass through the cut plane.
  FrameVec p[4];
  for (int n = 0; n < 4; ++n) {
    Sector3D edge;
    frame.CornerPoint(frame.S, n, edge.c1);
    frame.CornerPoint(frame.E, n, edge.c2);
    if (!IntersectSectorPlane(&p[n], edge, cut->plane)) return false;
  }
  // Laid out as the plain end faces: origin at the bottom corner on the +Y side,
  // x across the width towards −Y, y up the height.
  FrameVec x = p[1] - p[2];
  const double width = NormalizeVec3(&x);
  FrameVec y;
  const FrameVec up = p[3] - p[2];
  const double height = up.Length();
  if (width < kMinBodySize || height < kMinBodySize) return false;
  // The normal points out of the body at both ends, as the removed side does.
  FrameVec normal = cut->plane.Normal();
  CrossProduct3D(normal, x, &y, true);
  if (y.Dot(up) < 0) y = -y;
  CPlanePoly result;
  if (!result.SetRect(cut->plane, x, y, p[2], width, height)) return false;
  face = result;
  return true;
}
