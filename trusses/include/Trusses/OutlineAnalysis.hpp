// The outline analysis of a truss: the features a shop drawing dimensions, read off the
// truss polygon alone (its own coordinates, x along the truss). The two support edges
// and where the top chord passes over them, the two top chord edges, the rafter
// undersides at the eaves, a bearing-beam notch at either support, a break between two
// top chords (clerestory), a single slope (mono) and the attic opening. Pure: it reads
// nothing but the polygon.
//
// Rules: two points are the same when both coordinates differ by less than 0.00001;
// two edges are the same when their starts and their ends are (a reversed copy is
// another edge); an edge touches a point when one of its ends is the point; the higher
// end of a segment has the larger y (on equal y its end point). The half line
// H = (xmin + xmax) / 2 parts the left half from the right one. A feature that is not
// found stays false or a zero segment.
#pragma once
#include <vector>

#include "KlgeoPoly/Seg2D.hpp"

class CklgeoPoly;

struct CFrameTrussOutline {
  struct Point {
    double x = 0, y = 0;
  };
  bool mono = false;       // one top-chord edge passes over both supports
  bool hasBreak = false;   // the two top-chord edges do not meet
  Seg2D breakEdge;         // the edge leaving the high end of the lower top chord
  Seg2D supportL, supportR;
  Point supportBaseL;      // lower end of supportL
  Point supportTopL;       // where the left support line meets topChordL
  Point supportBaseR;
  Point supportTopR;
  Seg2D undersideL, undersideR;  // the rafter undersides beyond the eave edges
  Seg2D beyondBreak;             // the edge after breakEdge at its higher end
  Seg2D topChordL, topChordR;
  bool hasNotchL = false, hasNotchR = false;
  Seg2D notchVerticalL, notchHorizontalL, notchVerticalR, notchHorizontalR;
  bool hasAttic = false;
  Seg2D atticTopL, atticTopR;  // equal for a flat ceiling
  Seg2D atticFloor;
};

// Fills the outline (passed zeroed). Throws kl::CAcadException APIERR_GENERAL "Failed
// to extract polygon lines from truss element" for a polygon without edges and
// "Invalid truss polygon" when every edge touches one of its ends.
void AnalyseTrussOutline(const CklgeoPoly& polygon, CFrameTrussOutline& outline);

// One step of the walk along the outline: from the end of `current` that is not the
// reference point, the edges of `edges` that touch the walk point are followed in one
// pass until a vertical one (its ends' x within 0.0001) is found.
bool FindVerticalAlong(const std::vector<Seg2D>& edges, const Seg2D& current, const CFrameTrussOutline::Point& ref,
                       Seg2D& found);
// Orders the segments by start x (stable) and removes later copies of equal edges.
void SortUniqueSegments(std::vector<Seg2D>& segments);
