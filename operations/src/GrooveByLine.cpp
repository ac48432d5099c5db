// Grooves added by a line clicked on a plank face.
#include "Operations/GrooveByLine.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"

namespace {
constexpr int kFaceCount = 6;
// A groove line this short or shorter has no direction: no preview.
constexpr double kMinLineLength = 0.00001;
}  // namespace

// targetSurface counts from 1 and the result from 0; above 6 it gives -1, which the caller must
// catch before indexing faces. At 0 or below, the face whose plane lies nearest to both points is
// taken, or the next nearest with `second`, which has no effect on a named surface.
int ChooseGrooveLineFace(const CFramePlankBody& body, const Vec3D& p1, const Vec3D& p2, int targetSurface,
                         bool second) {
  if (targetSurface > kFaceCount) return -1;
  if (targetSurface > 0) return targetSurface - 1;
  std::array<double, kFaceCount> dist{};
  for (int f = 0; f < kFaceCount; ++f) {
    const double d1 = body.faces[f].plane.SignedDistance(p1);
    const double d2 = body.faces[f].plane.SignedDistance(p2);
    // Squaring drops the side of the plane a point lies on. Two points on the top and 2 away from
    // the front give 0 for the top and 8 for the front, so the top wins.
    dist[std::size_t(f)] = d1 * d1 + d2 * d2;
  }
  std::array<int, kFaceCount> order{};
  std::iota(order.begin(), order.end(), 0);
  // Stable: equal distances keep the face order top, front, bottom, back, begin, end.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return dist[std::size_t(a)] < dist[std::size_t(b)]; });
  return order[second ? 1 : 0];
}

// The result is x1, y1, x2, y2 in face coordinates, the order that GrooveLineOutline and
// AddGroovesByLine expect. The face index is not tested here.
std::array<double, 4> GrooveLineOnFace(const CFramePlankBody& body, int face, const Vec3D& p1, const Vec3D& p2) {
  std::array<double, 4> line{};
  body.faces[face].WorldToPlane(p1, &line[0], &line[1]);
  body.faces[face].WorldToPlane(p2, &line[2], &line[3]);
  return line;
}

// Gives the twelve edges of the groove's box: four along the line, then a closed rectangle of four
// at each end. A line too short to have a direction gives none.
std::vector<Sector3D> GrooveLineOutline(const CFramePlankBody& body, int face, const std::array<double, 4>& line,
                                        double width, double depth) {
  std::vector<Sector3D> lines;
  const double dx = line[2] - line[0], dy = line[3] - line[1];
  const double length = std::hypot(dx, dy);
  if (length <= kMinLineLength) return lines;
  const double ux = dx / length, uy = dy / length;
  // Across the line to its left on the face, as the groove's width lies.
  const double ax = -uy * width, ay = ux * width;
  const CPlanePoly& f = body.faces[face];
  const Vec3D sink = f.Normal() * -depth;
  auto at = [&](double x, double y, bool deep) {
    const Vec3D p = f.PlaneToWorld(x, y);
    return deep ? p + sink : p;
  };
  const double x1 = line[0], y1 = line[1], x2 = line[2], y2 = line[3];
  for (bool deep : {false, true}) {
    lines.push_back({at(x1, y1, deep), at(x2, y2, deep)});
    lines.push_back({at(x1 + ax, y1 + ay, deep), at(x2 + ax, y2 + ay, deep)});
  }
  for (int end = 0; end < 2; ++end) {
    const double x = end == 0 ? x1 : x2, y = end == 0 ? y1 : y2;
    const Vec3D corners[4] = {at(x, y, false), at(x + ax, y + ay, false), at(x + ax, y + ay, true), at(x, y, true)};
    for (int k = 0; k < 4; ++k) lines.push_back({corners[k], corners[(k + 1) % 4]});
  }
  return lines;
}

// The same face coordinates are used on each plank, so the groove sits alike relative to each
// plank's own face. The result counts the planks that took it.
int AddGroovesByLine(CFramePlankList& planks, int face, const std::array<double, 4>& line, double depth,
                     double width, int grooveType) {
  if (face < 0 || face >= kFaceCount) return 0;
  int count = 0;
  for (const CFramePlankList::Entry& entry : planks.Entries()) {
    if (entry.plank == nullptr) continue;
    const CFramePlankBody body(entry.plank);
    std::unique_ptr<CFrameMcBase> groove = CFrameMcBase::CreateByType(McCode::Groove);
    groove->par[1] = line[0];
    groove->par[2] = line[1];
    groove->par[3] = line[2];
    groove->par[4] = line[3];
    groove->par[5] = depth;
    groove->par[6] = width;
    // The machining counts its sides from 1, so the top, index 0, is stored as 1.
    groove->par[8] = face + 1;
    groove->par[10] = grooveType;
    CFrameMcList& list = entry.plank->GetMcList();
    CFrameMcFitContext fit(list);
    // The fit is tested before the move, which gives the groove away; a plank it does not fit
    // stays unchanged and uncounted.
    if (!groove->FitsInPlank(body, fit)) continue;
    list.Add(std::move(groove), kMcStateNew);
    ++count;
  }
  return count;
}
