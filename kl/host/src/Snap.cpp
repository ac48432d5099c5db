// Snapping to a step and to the host's snap grid.
#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/UiServices.hpp"

namespace {

// Rounds coordinates to multiples of a step and shifts a point along a given direction to suit the
// host's snap grid. The grid is first read into a plain settings struct; the point is then taken
// into grid axes, rounded one axis at a time with the sign of the direction as a hint, and taken
// back to model axes.
constexpr double kSignTolerance = 0.00001;  // smaller magnitudes have no sign
constexpr double kMinDirection = 0.001;     // shorter directions do not snap

int Sign(double v) { return std::fabs(v) < kSignTolerance ? 0 : (v < 0 ? -1 : 1); }

}  // namespace

// Within tol of a multiple the nearer one wins whatever dir says; otherwise dir picks the side,
// and 0 rounds toward zero. With v = 7.3, s = 2, tol = 0.1, r is 1.3 and q is 0.7, so dir 1 gives
// 8 and dir 0 or -1 gives 6.
double SnapToStep(double v, double s, int dir, double tol) {
  if (s < kSnapMinStep) return v;
  const double r = std::fabs(std::fmod(v, s));
  const double q = s - r;
  if (v >= 0) {
    if (tol > r) return v - r;
    if (tol > q) return v + q;
    return v - r + (dir > 0 ? s : 0.0);
  }
  if (tol > r) return v + r;
  if (tol > q) return v - q;
  return v + r - (dir < 0 ? s : 0.0);
}

GridSettings& GetGridSettings(GridSettings& grid) {
  grid = GridSettings{};
  HostGridRecord rec{};
  if (HostDatabase_GetGrid(&rec) != NoError) return grid;
  grid.snapStepX = rec.snapStepX;
  grid.snapStepY = rec.snapStepY;
  grid.snapOn = rec.snapOn != 0;
  grid.rotated = (rec.flags & 1u) != 0;
  grid.angleDegrees = rec.angle;
  grid.originX = rec.originX;
  grid.originY = rec.originY;
  API_Coord3D offset{};
  // A failed offset request is not fatal: the grid read so far is still returned, with the user
  // origin at its default.
  if (HostDatabase_GetOriginOffset(&offset) == NoError) {
    grid.userOriginX = offset.x;
    grid.userOriginY = offset.y;
  }
  return grid;
}

// Returns 0 with x and y untouched when nothing snaps, 1 after a snap, and 2 when the direction
// also runs within about a degree of a grid axis, whose step is then reported. The sine and cosine
// limits presume that (dx, dy) has unit length.
int SnapToGrid(const GridSettings& grid, double& x, double& y, double dx, double dy, double& step, double tol,
               bool force) {
  step = 0.0;
  if ((!grid.snapOn && !force) || std::fabs(dx) + std::fabs(dy) < kMinDirection) return 0;
  if (grid.snapStepX < kGridMinStep || grid.snapStepY < kGridMinStep) return 0;
  const double a = grid.rotated ? GS::DegreesToRadians(grid.angleDegrees) : 0.0;
  double ox = grid.rotated ? grid.originX : 0.0, oy = grid.rotated ? grid.originY : 0.0;
  ox -= grid.userOriginX;
  oy -= grid.userOriginY;
  const double ca = std::cos(a), sa = std::sin(a);
  double px = x - ox, py = y - oy;
  if (a != 0.0) {
    const double rx = px * ca + py * sa, ry = -px * sa + py * ca;
    px = rx;
    py = ry;
  }
  int result = 1;
  // The direction in grid axes.
  const double m = dx * ca + dy * sa;
  const double n = -dx * sa + dy * ca;
  if (std::fabs(m) > kSinOneDegree) {
    if (std::fabs(m) > kCosOneDegree) {
      step = grid.snapStepX;
      result = 2;
    }
    // t is a length along the direction, so both coordinates move and the slope is kept. With px =
    // 7.3, step 2, m = 1 and n = 0, t is 0.7 and px becomes 8.
    const double t = std::fabs((SnapToStep(px, grid.snapStepX, Sign(m), tol) - px) / m);
    px += t * m;
    py += t * n;
  }
  if (std::fabs(n) > kSinOneDegree) {
    if (std::fabs(n) > kCosOneDegree) {
      step = grid.snapStepY;
      result = 2;
    }
    const double t = std::fabs((SnapToStep(py, grid.snapStepY, Sign(n), tol) - py) / n);
    px += t * m;
    py += t * n;
  }
  if (a != 0.0) {
    const double rx = px * ca - py * sa, ry = px * sa + py * ca;
    px = rx;
    py = ry;
  }
  x = px + ox;
  y = py + oy;
  return result;
}
