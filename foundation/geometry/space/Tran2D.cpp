// 2D affine transform and the box relation.
#include "KlgeoSpace/Tran2D.hpp"

#include "BoxBounds.hpp"
#include "KlgeoPoly/Line2D.hpp"

using klgeo_space::EmptyBox;
using klgeo_space::WidenBox;

// Each group of three holds the image of the X axis, of the Y axis, then the shift, so the
// rotation comes before the translation. With cos = 0, sin = 1, tx = 5, ty = 0 the point (1, 0)
// goes to (5, 1).
void CTran2D::SetRotTrans(double cos, double sin, double tx, double ty) {
  m[0] = cos;
  m[1] = sin;
  m[2] = 0;
  m[3] = -sin;
  m[4] = cos;
  m[5] = 0;
  m[6] = tx;
  m[7] = ty;
  m[8] = 1;
}

void CTran2D::TransformXY(double x, double y, double* ox, double* oy) const {
  const double rx = m[0] * x + m[3] * y + m[6];
  const double ry = m[1] * x + m[4] * y + m[7];
  *ox = rx;
  *oy = ry;
}

void CTran2D::TransformPoint(double& x, double& y) const { TransformXY(x, y, &x, &y); }

void CTran2D::TransformLine(double x1, double y1, double x2, double y2, CLine2D* out) const {
  double ax, ay, bx, by;
  TransformXY(x1, y1, &ax, &ay);
  TransformXY(x2, y2, &bx, &by);
  out->Set(ax, ay, bx, by);
}

// All four corners are needed, since a rotation can make any of them an extreme. The result
// encloses the turned box and can be larger than it.
void CTran2D::TransformBox(Box2DData* box) const {
  const double xs[2] = {box->xMin, box->xMax};
  const double ys[2] = {box->yMin, box->yMax};
  Box2DData r = EmptyBox();
  for (double y : ys) {
    for (double x : xs) {
      double tx, ty;
      TransformXY(x, y, &tx, &ty);
      WidenBox(&r, tx, ty);
    }
  }
  *box = r;
}

// 2 when b lies within a, give or take e; 1 when they overlap by more than e; else 0. The order of
// arguments matters: a well inside b gives 1.
int Box2DRelation(const Box2DData& a, const Box2DData& b, double e) {
  if (b.xMin > a.xMin - e && b.xMax < a.xMax + e && b.yMin > a.yMin - e && b.yMax < a.yMax + e) return 2;
  if (b.xMax > a.xMin + e && b.xMin < a.xMax - e && b.yMax > a.yMin + e && b.yMin < a.yMax - e) return 1;
  return 0;
}
