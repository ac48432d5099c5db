// The faces weatherboards are laid on and their lines.
//
// A face (CFrameCoverLines) is one side of a wall at one opening, or at several
// openings lying close together once their faces are joined. Its lines
// (CFrameCoverLine) are the edges of the openings' outlines in face coordinates: x
// along the wall's reference line from its begin point, y upward (up the slant of a
// slanted wall). Both faces of a wall share these coordinates, so the two faces of an
// opening share their lines and differ in their plane, their side settings and the
// jamb depth of their lines.
//
// Guarantees:
//   - a face's plane has a unit normal pointing from the face into the wall, and
//     normal . p + d = 0 holds for the points of the plane;
//   - the combine of two geometries never leaves a line of kind 0 or 1 shorter than
//     it was, except where a set-type piece replaced part of it;
//   - a line change that would turn a line around is refused and logged, the line
//     staying as it was.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Cladding/CoverSide.hpp"
#include "Cladding/CoverTypes.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "SpXml/XMLItem.hpp"

// Kinds of a line.
constexpr UInt8 kCoverLineWindow = 0;
constexpr UInt8 kCoverLineDoor = 1;
constexpr UInt8 kCoverLineCombined = 2;  // a piece made by a set-type combine rule

struct CFrameCoverLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // face coordinates
  API_Guid source{};                      // the opening whose outline gave the line
  UInt8 flag = 0;                         // 0 as made by the outline; compared when matched
  UInt8 kind = kCoverLineWindow;
  double jamb = 0;                        // depth of the opening's frame behind this face
  XMLItem material;                       // of the combine rule that made or last touched it
  double combineDist = 0;                 // a combined piece: the distance of the lines it joins
  std::string setType;                    // a combined piece: its rule's settype

  double Length() const;
  bool IsCombined() const { return kind == kCoverLineCombined; }
};

// The face plane: origin, wall, axes and the plane record (the 128 bytes of the set
// data's face geometry).
struct CFrameCoverPlane {
  double origin[3] = {0, 0, 0};
  API_Guid wall{};
  double x[3] = {0, 0, 0};
  double y[3] = {0, 0, 0};
  double a = 0, b = 0, c = 0, d = 0;  // unit normal and offset

  Vec3D Origin() const { return {origin[0], origin[1], origin[2]}; }
  Vec3D XAxis() const { return {x[0], x[1], x[2]}; }
  Vec3D YAxis() const { return {y[0], y[1], y[2]}; }
  Vec3D Normal() const { return {a, b, c}; }
  Vec3D ToWorld(double u, double v) const { return Origin() + XAxis() * u + YAxis() * v; }
  // The coordinates of a point along the two axes.
  void ToFace(const Vec3D& p, double& u, double& v) const;
  // The plane polygon of the face (width and height 1).
  CPlanePoly ToPlanePoly() const;
};

struct CFrameCoverBox {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

class CFrameCoverLines {
 public:
  // The geometry of a set of lines: its lines, its lines as they were before the
  // first plain combine, the opening polygons covered and their box.
  class CGeo {
   public:
    std::vector<CFrameCoverLine> lines;
    std::vector<CFrameCoverLine> linesBefore;
    CklgeoPolyList polys;
    CFrameCoverBox box;

    // The box of the line ends; computed when xmin and xmax are both 0.
    const CFrameCoverBox& GetBox();
    void ClearBox() { box = CFrameCoverBox(); }
    // Joins geometry `other` (in this geometry's coordinates) into this one with
    // the rules; pass 1 the set-type rules, 0 the plain ones. True when joined.
    // `log` hears the refused line changes.
    bool Combine(CGeo& other, const CFrameCoverCombineRules& rules, int pass, bool joinAlways,
                 const std::function<void(const char*)>& log);
    // Splits line i (segment from its ends) at positions [from, to]: kind -1 removes
    // the part, kind k >= 0 inserts the middle piece with kind k and distance w.
    // The index of the inserted piece, or -1.
    int SplitLine(std::size_t i, double from, double to, double w, int kind);
    // Lines of this geometry whose begin or end lay on the old segment follow the new
    // line to where they meet it; the area between old and new joins the polygons.
    void OnLineChanged(const CFrameCoverLine& oldSeg, const CFrameCoverLine& newLine,
                       const std::function<void(const char*)>& log);
    // Whether the point `distance` beyond q, continuing from p to q, lies inside or
    // on any opening polygon.
    bool EndRunsInside(double px, double py, double qx, double qy, double distance) const;
  };

  // The openings the face covers, in GUID order.
  kl::GuidSet openings;
  CGeo geo;
  // The geometries joined into this face, each in this face's coordinates, its own first.
  std::vector<std::shared_ptr<CGeo>> combined;
  CFrameCoverPlane plane;
  CFrameCoverSide side{};
  API_Guid groupGuid{};
  // Active while not joined into another face.
  bool active = true;
  API_Guid opening{};  // the opening the face was made for; null in a transformed copy

  // Copies the plane and side and gives every line the jamb depth; a negative depth
  // moves the plane back by its size and the lines get 0.
  void SetFace(const CFrameCoverPlane& facePlane, double jambDepth, const CFrameCoverSide& sideRecord);
  // Geometry, openings, plane, side and group (not the combined geometries).
  void CopyFrom(const CFrameCoverLines& other);

  // The kind name of a line of this face's (or a combined) line set.
  std::string GetLineKindName(const CFrameCoverLine& line) const;
  // Whether a line of the face's own lines lies toward (a, b) of the line.
  bool HasLineToward(const CFrameCoverLine& line, double a, double b) const;
};

using CFrameCoverFacePtr = std::shared_ptr<CFrameCoverLines>;

// A face taken into another face's plane coordinates.
struct CFrameCoverLinesEx {
  CFrameCoverLines copy;
  const CFrameCoverLines* use = nullptr;  // the copy, or the source itself when no transform was needed
  CFrameCoverLines* source = nullptr;
  // Null when the faces lie in different planes or their x axes are neither equal nor
  // opposite; the face itself when equal and at one origin.
  const CFrameCoverLines* TransformTo(CFrameCoverLines& face, const CFrameCoverPlane& target);
};

// The faces joined by their combine rules: two passes (set-type rules, then plain),
// each face trying later faces of its group, type and plane whose boxes lie within
// the largest rule distance. `typeRules` reads a type's rules (empty for an unknown
// type). Output: the faces still active, in opening-GUID order.
void CombineCoverFaces(std::vector<CFrameCoverFacePtr>& out, std::vector<CFrameCoverFacePtr> in,
                       const std::function<void(const std::string& typeId, CFrameCoverCombineRules&)>& typeRules,
                       const std::function<void(const char*)>& log);

// Tolerances of the line geometry.
constexpr double kCoverParallel = 2e-5;   // sum of direction differences of parallel lines
constexpr double kCoverValidLength = 1e-5;
