// Rigid and similarity transforms of polygons in place, line extents, and the
// ordering of polygon sets by their bounding boxes.
//
// Every transform visits the vertices up to the sentinel and moves each point and
// each arc centre alike. Arc data stays consistent with the moved points: angles
// turn with a rotation, a reflection reverses the arc's direction and mirrors its
// angles, and a scale multiplies the radius. Move keeps the polygon finished (its
// box is shifted); Rotate and ToLineCoords unfinish it (descriptor count 0);
// MirrorByLine and Scale leave the descriptor as it was, so the caller finishes
// the polygon again before measuring or combining it.
#pragma once
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoPoly/Seg2D.hpp"

namespace klgeo {

void Move(CklgeoPoly& poly, double dx, double dy);
// Reflects in the infinite line through `line`.
void MirrorByLine(CklgeoPoly& poly, const CLine2D& line);
// Turns about (cx, cy) by the angle whose sine is s and cosine is c.
void Rotate(CklgeoPoly& poly, double cx, double cy, double s, double c);
// Point p about centre c: (p - c) * f + c.
void Scale(CklgeoPoly& poly, double f, double cx, double cy);
// Each point becomes (distance across the line, position along it), or
// (position, distance) with swap.
void ToLineCoords(CklgeoPoly& poly, const CLine2D& line, bool swap);

// Point turned about the centre (cx, cy) by the angle with sine s and cosine c.
void RotCoord(double cx, double cy, double& x, double& y, double s, double c);

// Extent of the outer contour's vertices, each moved by (dx, dy), against the line
// P1 -> P2: box.xMin/xMax the signed distances across (negative on the left),
// box.yMin/yMax the positions along it. With reset the box starts empty. Gives the
// number of vertices measured; 0 with reset leaves the box all zeros.
int ExtentAlongLine(const CklgeoPoly& poly, double x1, double y1, double x2, double y2, KlgeoBox& box,
                    bool reset, double dx = 0, double dy = 0);

// Orders the polygons by bounding box: minimum x, then maximum x, then minimum y.
// Minimum x values closer than eps and maximum x values within eps count as equal;
// "closer than eps" is closed over chains of neighbours so the order is a strict
// weak order. Equal polygons keep their relative order.
void SortByBounds(CklgeoPolyPtrList& list);

}  // namespace klgeo
