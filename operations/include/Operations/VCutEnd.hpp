// V-cut ends: a plank end cut by two planes meeting in a line (machining 114 at
// the begin, 214 at the end), so that the end fits into the inside corner
// between two partner planks or follows an inside corner of an outline drawn on
// one of its long faces.
#pragma once
#include "Core/PlankFace.hpp"
#include "Plank/PlankFrame.hpp"
#include "Operations/CandidateMap.hpp"

class IFramePlankHandler;
struct CFrameJointParams;

// Adds the V-cut machining at that end of the plank for the cutting planes Q1 and
// Q2, seen from a long face with the apex `apexDist` from the end and `apexOffset`
// from the face's centre line.
void AddVCutEnd(IFramePlankHandler& plank, bool atBegin, PlankFace side, double apexDist, double apexOffset,
                const PlaneEq& q1, const PlaneEq& q2);

// A V-cut at the end of the plank where it runs into the corner between the
// partners of two candidates: `first` and the one after it, the last two of the
// map. Each candidate's plane facing the end (its second one when exactly one of
// atBegin and the joint's "toend" is set) is moved into the plank by the gap. The
// plank end is cut to where the V reaches, unless the joint's "endshape" keeps an
// end that already reaches it. False, nothing changed, when the candidates are
// not the last two, the planes run parallel, their line misses every long face,
// or the partners do not lie on both sides of the plank's centre line inside the
// corner. `next`, when given, is set to the second candidate when made.
bool MakeVCutEndFromJoint(IFramePlankHandler& plank, const CFrameJointParams& joint, CFrameCandidateMap& contacts,
                          CFrameCandidateMap::Map::iterator first, bool atBegin, double gap,
                          CFrameCandidateMap::Map::iterator* next);

// A V-cut at the corner C of an outline on long face 0..3 between the previous
// point A and the next point B (face coordinates, updated when the plank's begin
// moves). False when the previous edge's plane faces away from B or an edge runs
// along the plank's width axis.
bool MakeVCutFromCorner(IFramePlankHandler& plank, bool atBegin, int face, double a[2], double c[2], double b[2]);

// --- outline fitting --------------------------------------------------------------------------------

class CklgeoPoly;

// Cuts the plank along the edge S -> T of an outline on long face 0..3 (face
// coordinates, the outline's inside on the edge's left): an edge along the plank
// is a side cut by the plane through the edge square to the face, taking off what
// lies on its right, unless outline material lies on its right too (a cut along
// the whole line would take that off: false); any other edge cuts the plank end
// its right normal points to. False for faces 4 and 5.
bool CutAlongOutlineEdge(IFramePlankHandler& plank, int face, const double s[2], const double t[2],
                         const CklgeoPoly& outline);

// Cuts the plank by a slab standing on the edge S -> T of face 0..5 (1 high on
// the edge's right, reaching 1 both ways through the face) through the groove
// engine; its answer.
bool CutWithEdgeSlab(IFramePlankHandler& plank, int face, const double s[2], const double t[2]);

// Cuts the plank to the outline drawn on its face 0..5 (face coordinates, the
// outer contour's straight edges; walked with the outline's inside on the left
// whatever order they are stored in). Edges lying outside the face or along its
// border cut nothing. An edge lying wholly on the face is a cut along its line
// where both its corners are convex and its line bounds the outline, else a slab
// standing on it; an edge running in from beyond the face is a cut along its line
// at convex corners, a V-cut at an inside corner it makes with the next edge
// beyond a plank end, or, where the next edge turns square against the material,
// a slab along the flatter of the two reaching 1 beyond their corner. The number
// of cuts made.
int FitPlankToOutline(IFramePlankHandler& plank, int face, const CklgeoPoly& outline);

// The side cut of a plank by planes (the side-cut tool); until it is installed,
// one that cuts nothing and counts how often it was asked (SideCutRunsAsked).
using CFrameSideCutRun = bool (*)(IFramePlankHandler& plank, const PlaneEq* planes, int count);
CFrameSideCutRun& SideCutRun();
int SideCutRunsAsked();
