// The points of a drawing's dimension line (Drawings/DimPoints.hpp).
#include "Drawings/DimPoints.hpp"

#include <algorithm>
#include <cmath>

void CFrameDimPoints::SetLine(const API_Coord& start, const API_Coord& direction) {
  start_ = start;
  const double length = std::hypot(direction.x, direction.y);
  dir_ = length > 0.0 && std::isfinite(length) ? API_Coord{direction.x / length, direction.y / length}
                                               : API_Coord{1, 0};
}

double CFrameDimPoints::PositionOf(double x, double y) const {
  return (x - start_.x) * dir_.x + (y - start_.y) * dir_.y;
}

// The list is ordered by position: the first point not below p - kSamePosition is
// found by binary search, and only it can lie within the tolerance of p (every point
// after it lies at least kSamePosition further, the points being kept that far apart).
Int32 CFrameDimPoints::AddPoint(const HostElementHeader* elem, double x, double y, bool nextEmpty, double* pos,
                                const std::vector<API_Coord>* outline) {
  const double p = PositionOf(x, y);
  if (pos != nullptr) *pos = p;
  if (!std::isfinite(p)) return 0;
  auto at = std::lower_bound(points_.begin(), points_.end(), p - kSamePosition,
                             [](const SFrameDimPoint& a, double v) { return a.pos <= v; });
  if (at != points_.end() && std::fabs(at->pos - p) < kSamePosition) return 0;
  SFrameDimPoint point;
  if (elem != nullptr) point.elem = *elem;
  if (outline != nullptr) point.outline = *outline;
  point.x = x;
  point.y = y;
  point.pos = p;
  point.nextEmpty = nextEmpty;
  point.id = ++lastId_;
  // Inserted before the first point lying beyond p.
  at = std::upper_bound(points_.begin(), points_.end(), p, [](double v, const SFrameDimPoint& a) { return v < a.pos; });
  const Int32 id = point.id;
  points_.insert(at, std::move(point));
  return id;
}

bool CFrameDimPoints::RemovePoint(Int32 id) {
  const auto it = std::find_if(points_.begin(), points_.end(), [&](const SFrameDimPoint& p) { return p.id == id; });
  if (it == points_.end()) return false;
  points_.erase(it);
  return true;
}

bool CFrameDimPoints::PlaceLineAt(double x, double y) {
  if (points_.empty()) return false;
  start_ = API_Coord{x, y};
  const double first = PositionOf(points_.front().x, points_.front().y);
  start_ = API_Coord{x + dir_.x * first, y + dir_.y * first};
  for (SFrameDimPoint& p : points_) p.pos = PositionOf(p.x, p.y);
  // The order along the line is the order along any parallel line.
  return true;
}

void CFrameDimPoints::Move(double dx, double dy) {
  start_.x += dx;
  start_.y += dy;
  for (SFrameDimPoint& p : points_) {
    p.x += dx;
    p.y += dy;
    for (API_Coord& c : p.outline) {
      c.x += dx;
      c.y += dy;
    }
  }
}

void CFrameDimPoints::Clear() {
  points_.clear();
  lastId_ = 0;
}
