// Building closed bodies face by face: shared vertices, oriented contours and
// edges that know the faces on both sides (see Mesh3D.hpp).
#include "Mesh3D.hpp"

#include <algorithm>
#include <cmath>

namespace SpHost {

namespace {

// Coordinates are keyed on this grid: points closer than it are one vertex. Far
// below any length a model holds, far above the rounding of the builders' sums.
constexpr double kVertexGrid = 1e-9;

double Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Newell's normal of a loop: twice its area along each axis, so its direction
// says which way the loop runs.
Point3 LoopNormal(const std::vector<Point3>& verts, const std::vector<Int32>& loop) {
  Point3 n;
  for (size_t i = 0; i < loop.size(); ++i) {
    const Point3& a = verts[size_t(loop[i] - 1)];
    const Point3& b = verts[size_t(loop[(i + 1) % loop.size()] - 1)];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

}  // namespace

void SetFrame(double (&tranmat)[3][4], double angle, const Point3& origin) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double m[3][4] = {{c, -s, 0, origin.x}, {s, c, 0, origin.y}, {0, 0, 1, origin.z}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) tranmat[r][k] = m[r][k];
}

MeshBuilder::Key MeshBuilder::KeyOf(const Point3& p) {
  return {std::llround(p.x / kVertexGrid), std::llround(p.y / kVertexGrid), std::llround(p.z / kVertexGrid)};
}

Int32 MeshBuilder::Vertex(const Point3& p) {
  auto [it, added] = vertexIndex_.emplace(KeyOf(p), Int32(body_.verts.size() + 1));
  if (added) body_.verts.push_back(p);
  return it->second;
}

Int32 MeshBuilder::EdgeFrom(Int32 a, Int32 b, Int32 face) {
  const auto key = std::make_pair(std::min(a, b), std::max(a, b));
  auto it = edgeIndex_.find(key);
  if (it != edgeIndex_.end()) {
    Body3D::Edge& e = body_.edges[size_t(it->second - 1)];
    if (e.vert1 == b && e.vert2 == a && e.pgon2 == 0) {
      e.pgon2 = face;
      return -it->second;
    }
    // Run the same way twice, or by a third face: a faulty mesh. A separate edge
    // keeps the fault visible (it has one face only) instead of hiding it.
  }
  body_.edges.push_back({a, b, face, 0});
  const Int32 index = Int32(body_.edges.size());
  if (it == edgeIndex_.end()) edgeIndex_.emplace(key, index);
  return index;
}

void MeshBuilder::Face(std::vector<std::vector<Int32>> contours, const Point3& normal) {
  std::vector<std::vector<Int32>> loops;
  for (std::vector<Int32>& c : contours) {
    std::vector<Int32> loop;
    for (Int32 v : c)
      if (loop.empty() || loop.back() != v) loop.push_back(v);
    while (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
    if (loop.size() < 3) {
      if (loops.empty()) return;  // no outline: no face
      continue;
    }
    const bool outline = loops.empty();
    const double along = Dot(LoopNormal(body_.verts, loop), normal);
    if ((outline && along < 0) || (!outline && along > 0)) std::reverse(loop.begin(), loop.end());
    loops.push_back(std::move(loop));
  }
  if (loops.empty()) return;

  const double len = std::sqrt(Dot(normal, normal));
  if (len == 0.0) return;
  const Point3 unit{normal.x / len, normal.y / len, normal.z / len};
  auto [vit, added] = vectorIndex_.emplace(KeyOf(unit), Int32(body_.vects.size() + 1));
  if (added) body_.vects.push_back(unit);

  const Int32 face = Int32(body_.faces.size() + 1);
  Body3D::Face f;
  f.ivect = vit->second;
  f.fpedg = Int32(body_.pedgs.size() + 1);
  for (size_t l = 0; l < loops.size(); ++l) {
    if (l > 0) body_.pedgs.push_back(0);
    const std::vector<Int32>& loop = loops[l];
    for (size_t i = 0; i < loop.size(); ++i) body_.pedgs.push_back(EdgeFrom(loop[i], loop[(i + 1) % loop.size()], face));
  }
  f.lpedg = Int32(body_.pedgs.size());
  body_.faces.push_back(f);
}

Body3D MeshBuilder::Take() {
  Body3D out = std::move(body_);
  body_ = Body3D{};
  vertexIndex_.clear();
  vectorIndex_.clear();
  edgeIndex_.clear();
  return out;
}

}  // namespace SpHost
