// Small measures and orderings of element parts (Elements/ElemOrderings.hpp).
#include "Elements/ElemOrderings.hpp"

#include <cmath>

namespace {

// The sizes add up to the eight measures compared; the sort key below has the same eight entries.
constexpr std::size_t kPlankKindGroups[] = {2, 3, 3};

}  // namespace

// Answers the middle of one side of an a by b rectangle and the unit direction pointing out of it.
// With a = 4 and b = 2 the right side gives the point (4, 1) and the direction (1, 0).
void CornerSideStart(int side, double a, double b, double& x, double& y, double& dx, double& dy) {
  switch (side) {
    case kCornerRight:
      x = a, y = b / 2, dx = 1, dy = 0;
      break;
    case kCornerBottom:
      x = a / 2, y = 0, dx = 0, dy = -1;
      break;
    case kCornerTop:
      x = a / 2, y = b, dx = 0, dy = 1;
      break;
    default:  // left, and any side the record does not know
      x = 0, y = b / 2, dx = -1, dy = 0;
      break;
  }
}

double DistanceAlongLineToPlane(const Geometry::Vector3<double>& start, const Geometry::Vector3<double>& direction,
                                const PlaneEq& plane) {
  const double along = plane.a * direction.x + plane.b * direction.y + plane.c * direction.z;
  // Near zero means the line runs along the plane and the division below would blow up; the answer
  // is then 0.
  if (std::fabs(along) < kLinePlaneParallel) return 0;
  return -plane.SignedDistance(start) / along;
}

int CompareDirections2D(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2,
                        double by2, double tolerance) {
  const auto unit = [](double dx, double dy, double& ux, double& uy) {
    const double length = std::hypot(dx, dy);
    // Too short to have a direction: it becomes the zero vector, so two such lines compare as
    // equal.
    if (length < kDirectionMinLength) {
      ux = uy = 0;
      return;
    }
    ux = dx / length;
    uy = dy / length;
  };
  double ax = 0, ay = 0, bx = 0, by = 0;
  unit(ax2 - ax1, ay2 - ay1, ax, ay);
  unit(bx2 - bx1, by2 - by1, bx, by);
  if (std::fabs(ax - bx) + std::fabs(ay - by) < tolerance) return 1;
  if (std::fabs(ax + bx) + std::fabs(ay + by) < tolerance) return -1;
  return 0;
}

int ComparePlankKinds(const PlankKindMeasures& a, const PlankKindMeasures& b) {
  std::size_t at = 0;
  for (std::size_t size : kPlankKindGroups) {
    for (std::size_t i = at; i < at + size; ++i) {
      const double d = a[i] - b[i];
      const bool last = i + 1 == at + size;
      // A difference of exactly the tolerance decides only at the last measure of a group.
      if (std::fabs(d) > kPlankKindTolerance || (last && std::fabs(d) >= kPlankKindTolerance))
        return d < 0 ? -1 : 1;
    }
    at += size;
  }
  return 0;
}

std::array<Int64, 8> PlankKindSortKey(const PlankKindMeasures& measures) {
  std::array<Int64, 8> key{};
  // Whole tolerance steps compare exactly, which sorting needs.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = std::llround(measures[i] / kPlankKindTolerance);
  return key;
}
