// CFramePlankBody: the solid of one plank as a box of six plane polygons, built
// from the plank's frame and optionally grown or shrunk face by face.
//
// Faces, each a rectangle from (0, 0) to (w, h) in its own plane coordinates with
// its plane normal pointing out of the body; face n is the plank side n + 1 that
// machinings use. With S the frame's start point, L, W, H its length, width and
// height:
//
//   n  side        normal  origin               x axis  y axis  w × h
//   0  1 top       +Z      S + H·Z − (W/2)·Y    X       Y       L × W
//   1  2 right     −Y      S − (W/2)·Y          X       Z       L × H
//   2  3 bottom    −Z      S − (W/2)·Y          X       Y       L × W
//   3  4 left      +Y      S + (W/2)·Y          X       Z       L × H
//   4  5 begin     −X      S + (W/2)·Y          −Y      Z       W × H
//   5  6 end       +X      S + (W/2)·Y + L·X    −Y      Z       W × H
//
// So on the long faces x is the distance from the begin end; opposite faces are 0
// and 2, 1 and 3, 4 and 5. The stored frame always describes the built box: its
// start point stays on the bottom centre line of the box after offsets.
//
// A value type: built on the stack, copied freely (faces deeply) and rebuilt after
// the plank changes. The plank is not owned; a body that reads machinings through
// it must not outlive it. After a failed build the faces are stale.
#pragma once
#include <vector>

#include "Plank/PlankFrame.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "KlgeoSpace/Tran3D.hpp"

class IFramePlankHandler;
struct CFrameWeightInfo;

// Growth of a body, face by face; all zero leaves the plank as it is.
struct CFramePlankBodyOffsets {
  double top = 0;            // added to the height on the top
  double bottom = 0;         // added below; the start and end points move down by it
  double left = 0;           // added on the +Y side, or on the reference point's side
  double right = 0;          // added on the other side
  double verticalShift = 0;  // moves the whole body along Z
  double sideShift = 0;      // moves the whole body along Y (towards the reference point's side)
  FrameVec refPoint;         // decides which side counts as "left" when useRefPoint is set
  bool useRefPoint = false;
  double widthOverride = 0;   // when not 0, the width, replacing width + left + right
  double heightOverride = 0;  // when not 0, the height, replacing height + top + bottom
  double beginExtension = 0;  // added before the begin end; the start point moves back
  double endExtension = 0;    // added after the end end
};

// One long side of a body: the face with its outline trimmed by the end cuts, and
// the pieces of that side left after the grooves are cut out.
struct CFrameSideOutline {
  CPlanePoly face;
  CklgeoPolyList pieces;
};

class CFramePlankBody {
 public:
  CFramePlankBody() = default;
  // SetPlank with the plank.
  explicit CFramePlankBody(IFramePlankHandler* plank);
  // A body of the frame alone (no plank, no offsets).
  explicit CFramePlankBody(const CFramePlankFrame& frame);

  // Clears the body, stores the plank and, when it is not null, builds the faces
  // from the plank's frame without offsets (a failed build is not reported).
  void SetPlank(IFramePlankHandler* plank);
  // The same with offsets; false for a null plank or a failed build.
  bool SetPlankOffset(IFramePlankHandler* plank, const CFramePlankBodyOffsets& offsets);
  // Copies the frame, applies the offsets and builds the six faces; false, faces
  // as they were, when the width or the height comes out below kMinBodySize.
  bool BuildFaces(const CFramePlankFrame& frame, const CFramePlankBodyOffsets& offsets);

  // The world box of the eight corners.
  API_Box3D GetBoundBox() const;
  // The smallest and largest signed distance of the eight corners from the plane.
  void GetPlaneDistRange(const PlaneEq& plane, double& min, double& max) const;
  // Of faces 0, 1 and 4 the one whose normal runs most nearly along the direction
  // (a tie keeps the earlier face), and its opposite face.
  void FindFacePairAlongDir(const FrameVec& direction, int& face, int& opposite) const;
  // The frame's X axis turned about the world vertical by the angle (radians).
  FrameVec GetRotatedXAxis(double angle) const;
  // Replaces a world vector by its components along X, Y and Z.
  void ToLocalVector(FrameVec& v) const;
  // Transforms between the world (or, for a projection copy, its reference system)
  // and the system of face n (origin, plane x and y axes, normal): world to face
  // and face to world. Throws std::out_of_range("Get2DTran") for n outside 0..5.
  void Get2DTran(int face, CTran3D& toFace, CTran3D& toWorld) const;

  // The outline of the whole body seen along the normal of `view`, in the view's
  // plane coordinates; with useEndCuts the faces are clipped by the plank's end
  // cuts and the cut sections are added. The cut planes, their ends (−1 begin,
  // +1 end) and the depth range of the faces along the view's normal are handed
  // out when asked for. False when the view gives no piece or several.
  bool GetFaceOutline(const CPlanePoly& view, CklgeoPoly& outline, bool useEndCuts,
                      std::vector<PlaneEq>* cutPlanes = nullptr, std::vector<int>* cutEnds = nullptr,
                      double* depthMin = nullptr, double* depthMax = nullptr) const;
  // Four items for faces 0 to 3: the face trimmed by the end cuts and its pieces
  // after the grooves; without allowSplit a groove that would split a side into
  // several pieces leaves that side whole. A board's faces 1 and 3 are clipped to
  // its panel outline.
  void GetSideOutlines(std::vector<CFrameSideOutline>& list, bool allowSplit) const;
  // The mass (volume times the section factor of the weight record) and, in
  // `point`, the centre of gravity, from the outlines of a pair of opposite faces.
  double CalcCentreOfGravity(FrameVec& point, const CFrameWeightInfo& weight) const;
  // The begin (or end) face as the plank's first end cut at that end cuts it,
  // normal out of the body; the plain face and false without such a cut or when a
  // long edge runs parallel to its plane.
  bool GetEndCutFace(bool begin, CPlanePoly& face) const;

  CPlanePoly faces[6];
  IFramePlankHandler* plank = nullptr;
  CFramePlankFrame frame;
};

// Widths and heights below this make no body.
constexpr double kMinBodySize = 0.0001;

// The eight corners of the plank's body without offsets, those GetPlaneDistRange
// and GetBoundBox of CFramePlankBody(plank) measure, without building its faces:
// for boxes over many planks. With length, also the body's length (its frame's L).
// False for a null plank or one that makes no body.
bool GetPlankBodyCorners(IFramePlankHandler* plank, FrameVec corners[8], double* length = nullptr);
// The world box of eight corners, as GetBoundBox measures a body's.
API_Box3D BoxOfCorners(const FrameVec corners[8]);

// The part of the face left by the cut planes, each removing the side its normal
// points to, in the face's coordinates. False when a cut takes the whole face.
bool ClipFaceByCutPlanes(const CPlanePoly& face, const std::vector<PlaneEq>& planes, CklgeoPoly& out);

// Adds a point with its weight to a running weighted mean. Answers the new weight
// sum; when it would be below kMinWeightSum nothing changes and kMinWeightSum is
// answered.
constexpr double kMinWeightSum = 1e-8;
double AddWeightedPoint(FrameVec& mean, double& weightSum, const FrameVec& point, double weight);
