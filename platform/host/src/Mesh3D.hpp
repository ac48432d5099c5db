// Closed polyhedral bodies of the 3D model and the builder that makes them.
// Internal to sp_host.
//
// A Body3D holds its components as Host3DGetComponent hands them out, all 1-based
// in the records: vertices, unit vectors (face normals), edges with the faces on
// either side, the faces' polygon edges (signed edge indices, 0 between contours)
// and the faces. MeshBuilder keeps the invariants every caller relies on:
//   - a face's first contour runs counter-clockwise seen from its normal's side,
//     every further contour (a hole) clockwise;
//   - an edge joins two distinct vertices and is listed once: the first face to
//     run along it takes it forwards (pgon1), the second backwards (pgon2), so in a
//     closed body every edge has both faces and is run once each way.
#pragma once
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "HostAPI/Records.hpp"

namespace SpHost {

struct Point3 {
  double x = 0, y = 0, z = 0;
};

struct Body3D {
  struct Edge {
    Int32 vert1 = 0, vert2 = 0, pgon1 = 0, pgon2 = 0;
  };
  struct Face {
    Int32 ivect = 0, fpedg = 0, lpedg = 0;
  };
  API_Guid elem{};
  double tranmat[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  // body to model coordinates
  std::vector<Point3> verts;
  std::vector<Point3> vects;
  std::vector<Edge> edges;
  std::vector<Int32> pedgs;
  std::vector<Face> faces;
};

// The matrix of a frame turned by `angle` about the vertical and moved to `origin`.
void SetFrame(double (&tranmat)[3][4], double angle, const Point3& origin);

class MeshBuilder {
 public:
  // The vertex at p (1-based); points that agree to 1e-9 are one vertex.
  Int32 Vertex(const Point3& p);
  // A planar face with an outward normal: `contours` lists vertex loops (the
  // outline first, then holes) in either direction; they are turned to run as
  // the invariant says. Repeated consecutive vertices are dropped; a loop left
  // with fewer than three vertices is dropped (and the face with its outline).
  void Face(std::vector<std::vector<Int32>> contours, const Point3& normal);
  // The body made so far; the builder starts over.
  Body3D Take();

 private:
  using Key = std::tuple<long long, long long, long long>;
  static Key KeyOf(const Point3& p);
  Int32 EdgeFrom(Int32 a, Int32 b, Int32 face);
  Body3D body_;
  std::map<Key, Int32> vertexIndex_;
  std::map<Key, Int32> vectorIndex_;
  std::map<std::pair<Int32, Int32>, Int32> edgeIndex_;  // (smaller, larger vertex) -> edge
};

}  // namespace SpHost
