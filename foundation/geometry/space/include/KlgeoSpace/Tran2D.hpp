// 2D affine transform, a 3×3 matrix kept column by column:
//   m = {m00, m10, 0,  m01, m11, 0,  tx, ty, 1}
// (x, y) maps to (m00·x + m01·y + tx, m10·x + m11·y + ty). A default-constructed
// transform is the identity.
#pragma once
#include "Geometry3D/Box2DData.hpp"

struct CLine2D;
class CklgeoPoly;

class CTran2D {
public:
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  // A rotation given by its cosine and sine, then the translation (tx, ty).
  void SetRotTrans(double cos, double sin, double tx, double ty);

  void TransformXY(double x, double y, double* ox, double* oy) const;
  void TransformPoint(double& x, double& y) const;
  // The line through both transformed ends of the segment (x1, y1)–(x2, y2).
  void TransformLine(double x1, double y1, double x2, double y2, CLine2D* out) const;
  // The box of the four transformed corners replaces the box.
  void TransformBox(Box2DData* box) const;
  // The box of the transformed vertex points of the outer contour (arc bulges
  // are not included); the empty box (±1e100) for a polygon without vertices.
  void TransformPolyBounds(const CklgeoPoly& poly, Box2DData* out) const;
};

// Where box b lies against box a, with tolerance e: 2 b inside a, 1 overlapping, 0 apart.
int Box2DRelation(const Box2DData& a, const Box2DData& b, double e);
