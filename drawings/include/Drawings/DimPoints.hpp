// The points of a drawing's dimension line: a line (start point and unit direction)
// and the measured points along it, each with where it was given, its position
// along the line (the signed distance of its foot from the start), the drawn element
// it measures and that element's outline.
//
// Guarantees: the points stay in ascending position order; a point whose position
// lies within 1e-5 of a point's already there is not added; ids are unique within
// the list (1, 2, ... in the order points were added) and survive removals.
#pragma once
#include <vector>

#include "HostAPI/Records.hpp"

struct SFrameDimPoint {
  std::vector<API_Coord> outline;  // the measured element's outline in drawing coordinates; empty for others
  HostElementHeader elem{};        // the drawn element measured; zero for free points
  double x = 0, y = 0;             // where the point was given
  double pos = 0;                  // along the line
  Int32 id = 0;
  bool nextEmpty = false;          // the segment after this point shows no value
};

class CFrameDimPoints {
 public:
  // Points closer along the line than this are one point.
  static constexpr double kSamePosition = 1e-5;

  // The line through `start` along `direction` (made unit; a zero one runs along x).
  // Points already there keep their positions.
  void SetLine(const API_Coord& start, const API_Coord& direction);
  const API_Coord& Start() const { return start_; }
  const API_Coord& Direction() const { return dir_; }
  // The position of (x, y) along the line (its foot, not clamped).
  double PositionOf(double x, double y) const;

  // Adds the point unless one lies within kSamePosition along the line; its id, 0
  // when nothing was added. The position is written to `pos` when given either way.
  Int32 AddPoint(const HostElementHeader* elem, double x, double y, bool nextEmpty, double* pos = nullptr,
                 const std::vector<API_Coord>* outline = nullptr);
  // Removes the first point of the id, the others keeping their order; false when
  // there is none.
  bool RemovePoint(Int32 id);
  // Lays the line through (x, y) along its direction, starting at the first point's
  // foot, and measures every point on it again; false (nothing changed) without points.
  bool PlaceLineAt(double x, double y);
  // Moves the line and every point by (dx, dy).
  void Move(double dx, double dy);

  const std::vector<SFrameDimPoint>& Points() const { return points_; }
  std::size_t Count() const { return points_.size(); }
  void Clear();

 private:
  API_Coord start_{};
  API_Coord dir_{1, 0};
  std::vector<SFrameDimPoint> points_;
  Int32 lastId_ = 0;
};
