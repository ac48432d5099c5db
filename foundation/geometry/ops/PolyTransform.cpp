// Transforms of a polygon's vertices in place. Points and arc centres move alike;
// arc angles, radius and direction follow the transform, so an arc vertex still
// describes the arc between its point and the next vertex's point afterwards.
#include "KlgeoOps/PolyTransform.hpp"

#include <cmath>

#include "GSRoot/RealMath.hpp"

namespace klgeo {

namespace {

constexpr double kPi = GS::Pi;

bool IsArc(const CklgeoVertex& v) { return (v.status & PGEdgeArc) != 0; }

// Calls f(vertex) for each vertex before the sentinel.
template <class F>
void ForEachVertex(CklgeoPoly& poly, F f) {
  for (CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    f(v);
  }
}

}  // namespace

void RotCoord(double cx, double cy, double& x, double& y, double s, double c) {
  const double ox = x - cx, oy = y - cy;
  x = cx + ox * c - oy * s;
  y = cy + ox * s + oy * c;
}

void Move(CklgeoPoly& poly, double dx, double dy) {
  ForEachVertex(poly, [&](CklgeoVertex& v) {
    v.x += dx;
    v.y += dy;
    if (IsArc(v)) {
      v.cx += dx;
      v.cy += dy;
    }
  });
  if (poly.desc.nEdges > 0) {
    poly.desc.xMin += dx;
    poly.desc.xMax += dx;
    poly.desc.yMin += dy;
    poly.desc.yMax += dy;
  }
}

void MirrorByLine(CklgeoPoly& poly, const CLine2D& line) {
  const double ux = line.Ux(), uy = line.Uy();
  const double twiceAlpha = 2 * std::atan2(line.dy, line.dx);
  auto mirror = [&](double& x, double& y) {
    const double d = line.Project(x, y, false);
    x += 2 * d * -uy;
    y += 2 * d * ux;
  };
  ForEachVertex(poly, [&](CklgeoVertex& v) {
    mirror(v.x, v.y);
    if (IsArc(v)) {
      mirror(v.cx, v.cy);
      v.fi1 = twiceAlpha - v.fi1;
      v.fi2 = twiceAlpha - v.fi2;
      v.status ^= PGEdgeClockwise;
    }
  });
}

void Rotate(CklgeoPoly& poly, double cx, double cy, double s, double c) {
  poly.desc.nEdges = 0;
  const double turn = std::atan2(s, c), gain = std::hypot(s, c);
  ForEachVertex(poly, [&](CklgeoVertex& v) {
    RotCoord(cx, cy, v.x, v.y, s, c);
    if (IsArc(v)) {
      RotCoord(cx, cy, v.cx, v.cy, s, c);
      v.fi1 += turn;
      v.fi2 += turn;
      v.r *= gain;
    }
  });
}

void Scale(CklgeoPoly& poly, double f, double cx, double cy) {
  ForEachVertex(poly, [&](CklgeoVertex& v) {
    v.x = (v.x - cx) * f + cx;
    v.y = (v.y - cy) * f + cy;
    if (IsArc(v)) {
      v.cx = (v.cx - cx) * f + cx;
      v.cy = (v.cy - cy) * f + cy;
      v.r *= std::fabs(f);
      if (f < 0) {  // a negative factor is a half turn about the centre
        v.fi1 += kPi;
        v.fi2 += kPi;
      }
    }
  });
}

void ToLineCoords(CklgeoPoly& poly, const CLine2D& line, bool swap) {
  poly.desc.nEdges = 0;
  const double alpha = std::atan2(line.dy, line.dx);
  auto map = [&](double& x, double& y) {
    double pos = 0;
    const double d = line.Project(x, y, false, &pos);
    x = swap ? pos : d;
    y = swap ? d : pos;
  };
  ForEachVertex(poly, [&](CklgeoVertex& v) {
    map(v.x, v.y);
    if (!IsArc(v)) return;
    map(v.cx, v.cy);
    if (swap) {  // (position, distance) is a reflection of the line's frame
      v.fi1 = alpha - v.fi1;
      v.fi2 = alpha - v.fi2;
      v.status ^= PGEdgeClockwise;
    } else {  // (distance, position) is the line's frame turned a quarter
      v.fi1 += kPi / 2 - alpha;
      v.fi2 += kPi / 2 - alpha;
    }
  });
}

int ExtentAlongLine(const CklgeoPoly& poly, double x1, double y1, double x2, double y2, KlgeoBox& box,
                    bool reset, double dx, double dy) {
  if (reset) box = KlgeoBox{1e100, 1e100, -1e100, -1e100};
  CLine2D line;
  line.Set(x1, y1, x2, y2);
  int n = 0;
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & PGEdgeSentinel) break;
    double pos = 0;
    const double d = line.Project(v.x + dx, v.y + dy, false, &pos);
    box.xMin = std::fmin(box.xMin, d);
    box.xMax = std::fmax(box.xMax, d);
    box.yMin = std::fmin(box.yMin, pos);
    box.yMax = std::fmax(box.yMax, pos);
    ++n;
    if (v.status & PGEdgeContourEnd) break;
  }
  if (n == 0 && reset) box = KlgeoBox{};
  return n;
}

}  // namespace klgeo
