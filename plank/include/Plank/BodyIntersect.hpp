// Questions about two plank bodies at once: how they overlap, where one body's
// long sides cut the other's faces, the section of a body on a plane, and how
// good a groove face pair is against the CNC depth limit.
//
// Face numbers are those of CFramePlankBody (0 top, 1 right, 2 bottom, 3 left,
// 4 begin, 5 end). Every function reports failure by its result; none throws
// except FindGroPlanesX for a face index outside 0..5.
#pragma once
#include "Plank/PlankBody.hpp"

class CFrameMcGroove;

// Where this body's axis and long sides meet one face of the other body.
struct CFrameFaceIntersection {
  bool hit = false;       // the axis line meets the face plane
  bool crossing = false;  // the long-side prism cuts the face plane within its band
  FrameVec point;         // where the axis line meets the face plane
  double distance = 0;    // position of that point along the axis from the start
  CklgeoPoly quad;        // the long-side planes' quadrilateral on the face plane
  CklgeoPoly contact;     // the quadrilateral within the face outline, when one piece
};

struct CFrameBodyIntersection {
  CFrameFaceIntersection faces[6];  // one per face of the other body
  int touching = 0;                 // faces whose contact is not empty
  int crossing = 0;                 // faces whose crossing flag is set
};

// Classifies how `other` overlaps `body` and rebuilds `body` as the box of the
// overlap in its own axes. 0 no overlap (the body is then not usable), 1 the
// body lies within `other`, 3 `other` lies within `depth` of the box on every
// side, 2 any other overlap (a crossing).
int ClassifyOverlap(CFramePlankBody& body, const CFramePlankBody& other, double depth);

// Cuts `other`'s faces with `body`'s four long-side planes. True when the axis
// of `body` crosses a face plane of `other` within its length (±0.001) and some
// face is touched.
bool Intersect(const CFramePlankBody& body, const CFramePlankBody& other, CFrameBodyIntersection& out);

// The closed outline where the plane cuts the body, in the plane's coordinates;
// a face lying in the plane (within 0.0005) gives that face's outline. False
// when nothing is cut or the cut segments do not close.
bool GetSectionOnFace(const CFramePlankBody& body, const CPlanePoly& plane, CklgeoPoly& out);

// A plane of the target that the operator's axis meets, for the end planes of
// a face pair.
struct CFrameEndPlaneHit {
  PlaneEq plane;
  bool hit = false;
  FrameVec point;
  double distance = 0;  // along the operator's axis from its start
};

// The pair of opposite target faces the operator passes through, using the
// records of Intersect(operator, target); the face met first along the
// operator's axis comes first. Faces whose bit is set in `skipMask` are left
// out. With `endPlanes` (two records) the target planes met by the operator's
// vertical middle plane are reported too: the begin end's and long faces' in
// the first record, the end face's in the second, the end faces as the target's
// end cuts leave them. False when no pair is found.
bool FindGroovePair(const CFrameBodyIntersection& records, const CFramePlankBody& operatorBody,
                    const CFramePlankBody& target, int& face, int& opposite, CFrameEndPlaneHit* endPlanes,
                    unsigned skipMask);

// One candidate groove: a face of the operator lying in a face of the target.
struct CFrameGroPlanes {
  int targetFace = -1;
  int operatorFace = -1;
  double ax = 0, ay = 0, bx = 0, by = 0;  // corners (0,0), (w,0) projected, target face coordinates
  double width = 0;                       // the operator face's height
  double depthA = 0, depthB = 0;          // depth of those corners below the target face
  double tilt = 0;                        // radians
  bool rightSide = false;                 // the groove lies right of A→B
  double depthC = 0, depthD = 0;          // the same for the corners (0,h), (w,h)
  double cx = 0, cy = 0, dx = 0, dy = 0;
  bool turned = false;                    // the operator face was turned by 90°
  double slope = 0;                       // radians
  double edgeLength = 0;                  // |AB|; 0 marks "no candidate yet"
  double outlineDistance = 0;             // midpoint of AB to the target face outline
  bool through = false;                   // AB and CD both reach across the target face
};

// How an edge of an operator face (corners p1, p2) lies against the target
// plane, with q1, q2 the corners' projections on it and `up` the operator
// face's normal turned towards the target: 0 not in the target, 1 touching,
// 2 the region between the edge and the target face lies within the target and
// within the operator box.
int EvalGrooveEdge(const FrameVec& p1, const FrameVec& p2, const FrameVec& q1, const FrameVec& q2,
                   const FrameVec& up, const CFramePlankBody& target, const CFramePlankBody& operatorBox);

// The groove that operator face `opFace` (a face of the overlap box, possibly
// turned by 90°) makes in face `targetFace` of the target. False when the faces
// do not face each other within 1°, a corner cannot reach the target plane, or
// the face's edges do not lie in the target. Throws std::out_of_range
// ("FindGroPlanesX") for a target face outside 0..5.
bool FindGroPlanesX(const CFramePlankBody& target, int targetFace, const CFramePlankBody& operatorBox,
                    const CPlanePoly& opFace, CFrameGroPlanes& out);

// Writes the chosen face pair into a groove machining (side, line, depth,
// width, angles in degrees), swaps its ends when the groove lies right of its
// line and fits it to the target body. Always true.
bool FillGrooveFromGroPlanes(const CFrameGroPlanes& planes, const CFramePlankBody& target, CFrameMcGroove& groove);

// What the calling tool asks of a groove search.
struct CFrameGroSearchOptions {
  const CklgeoPoly* limit = nullptr;  // in plan coordinates, none when null
  int targetFace = 0;                 // 1-based, 0 any
  int operatorFace = 0;               // 1-based, 0 any
  int pieceSelection = 0;             // -1 keep the last piece, 0 none, 1 keep the first
  bool longFacesOnly = false;         // target faces 0..3 only
  bool retry = false;                 // search again without the target face filter
  bool noRetry = false;
};

// The best groove face pair of the target and the operator's overlap box, each
// box face tried as it is and turned by 90°, judged by IsBetterGroPlanes
// against `maxDepth`; the best one's right-side flag set. False when no
// candidate was found.
bool SearchGroovePlanes(const CFramePlankBody& target, const CFramePlankBody& operatorBox,
                        const CFrameGroSearchOptions& options, double maxDepth, CFrameGroPlanes& best);

// Where a balk cut goes: statuses 0 no cut, 1 a plane parallel to an operator
// face, 2 a plane square to the target's axis.
struct CFrameBalkCutPlanes {
  int beginStatus = 0;
  int endStatus = 0;
  PlaneEq begin;  // cuts the begin end back to the operator's far side
  PlaneEq end;    // cuts the end end back to the operator's near side
  int splitStatus = 0;
  PlaneEq split;  // begin of the far part when the operator splits the target
  int faceA = -1;
  int faceB = -1;
};

// The cut planes of an operator box passing across the whole section of the
// target through a pair of its long faces. Each plane keeps the target's
// remaining material behind it. Passing through the sides, a target whose top
// and bottom clearance exceeds 0.0011 is taken without it. For a cut square to
// the target the box faces meeting both faces passed are pushed out to the
// farthest of the target's edge lines at the end cut back, so that the box
// covers that end. False when the box does not pass
// across, the faces passed through are the end faces, or no cut results.
bool FindBalkCutPlanes(const CFramePlankBody& target, CFramePlankBody& operatorBox,
                       const CFrameGroSearchOptions& options, CFrameBalkCutPlanes& out);

// How an operator enters a target.
struct CFrameOperatorHit {
  CFrameBalkCutPlanes balk;
  CFrameGroPlanes groove;
};

// 0 no contact, 1 a groove (in hit.groove), 2 a balk cut with a sloped or
// stepped side, 3 a plain balk cut (in hit.balk), 4 the target lies wholly
// inside the operator.
int FindOperatorGroove(const CFramePlankBody& target, const CFramePlankBody& operatorBody,
                       const CFrameGroSearchOptions& options, CFrameOperatorHit& hit);

// Fills slope, edge length, outline distance and the through flag of a
// candidate from the target face it lies on.
void CompleteGroPlanes(CFrameGroPlanes& planes, const CFramePlankBody& target);

// Whether candidate `cand` (completed here) should replace `best`. `faceFilter`
// is the 1-based target face asked for (0 any); `maxDepth` the deepest groove
// the CNC can make.
bool IsBetterGroPlanes(CFrameGroPlanes& cand, const CFrameGroPlanes& best, const CFramePlankBody& target,
                       int faceFilter, double maxDepth);

// The deepest groove the CNC can make: the newest open operation environment's
// limit, else the materials file's, else 0.16.
double GrooveMaxDepth();
