// Sections of element bodies: the entry point, the plane frame and the body cache.
//
// The cache maps an element's GUID to its bodies as read from the host. An entry
// is stored only once every body of the element has been read: a read that fails
// part-way is returned to the caller and leaves nothing behind, so a later call
// reads the element again instead of cutting a half-read model. A column or beam
// is read through its segments, each an element of its own, into one entry.
#include <cmath>
#include <cstring>
#include <map>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/RealMath.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlUi/UiHelpers.hpp"
#include "SectionsInternal.hpp"

namespace kl {

namespace sections {

void PlaneFrame::Coords(const SectionVec& p, double& u, double& v) const {
  u = SignedDistOnLine(Geometry::CoordProjSector3D(xAxis, p), xAxis);
  v = SignedDistOnLine(Geometry::CoordProjSector3D(yAxis, p), yAxis);
}

SectionVec ToModel(const Host3DBody& body, const SectionVec& p) {
  const auto& m = body.tranmat;
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

SectionVec ToModelVector(const Host3DBody& body, const SectionVec& v) {
  const auto& m = body.tranmat;
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

}  // namespace sections

namespace {

using namespace sections;

std::map<GS::Guid, std::vector<BodyRec>>& Cache() {
  static std::map<GS::Guid, std::vector<BodyRec>> cache;
  return cache;
}

GSErrCode Component(Int32 type, Int32 index, Int32 body, Host3DComponent& c) {
  c = Host3DComponent{};
  c.header.typeID = type;
  c.header.index = index;
  c.header.bodyIndex = body;
  return Host3DGetComponent(&c);
}

SectionVec PointOf(const Host3DComponent& c) { return {c.vert.x, c.vert.y, c.vert.z}; }

GSErrCode LoadFace(Int32 bodyIndex, Int32 faceIndex, FaceRec& face) {
  Host3DComponent c;
  GSErrCode err = Component(Host3DKind::Polygon, faceIndex, bodyIndex, c);
  if (err != NoError) return err;
  face.data = c.pgon;
  err = Component(Host3DKind::Vector, std::abs(face.data.ivect), bodyIndex, c);
  if (err != NoError) return err;
  face.normal = PointOf(c);
  if (face.data.ivect < 0) face.normal = -face.normal;  // the opposite of the vector it names
  if (face.data.status & Host3DStatus::Invisible) return NoError;
  for (Int32 k = face.data.fpedg; k <= face.data.lpedg; ++k) {
    err = Component(Host3DKind::PolyEdge, k, bodyIndex, c);
    if (err != NoError) return err;
    const Int32 pedg = c.pedg.pedg;
    EdgeRec edge;
    if (pedg == 0) {
      edge.contourBreak = true;
      face.edges.push_back(edge);
      continue;
    }
    err = Component(Host3DKind::Edge, std::abs(pedg), bodyIndex, c);
    if (err != NoError) return err;
    const Int32 v1 = c.edge.vert1, v2 = c.edge.vert2;
    if ((err = Component(Host3DKind::Vertex, v1, bodyIndex, c)) != NoError) return err;
    const SectionVec p1 = PointOf(c);
    if ((err = Component(Host3DKind::Vertex, v2, bodyIndex, c)) != NoError) return err;
    const SectionVec p2 = PointOf(c);
    edge.start = pedg > 0 ? p1 : p2;
    edge.end = pedg > 0 ? p2 : p1;
    face.edges.push_back(edge);
  }
  return NoError;
}

// Reads every body of the element. APIERR_GENERAL from the 3D information is the
// host saying the element has no 3D model: no bodies, and no error. Once the
// bodies are named, every error ends the read and is returned.
GSErrCode LoadBodies(const API_Guid& guid, std::vector<BodyRec>& bodies) {
  HostElem3DInfo info{};
  GSErrCode err = HostElementGet3DInfo(&guid, &info);
  if (err == APIERR_GENERAL) return NoError;
  if (err != NoError) return err;
  for (Int32 b = info.fbody; b <= info.lbody; ++b) {
    Host3DComponent c;
    err = Component(Host3DKind::Body, b, 0, c);
    if (err == APIERR_DELETED) continue;
    if (err != NoError) return err;
    BodyRec body;
    body.data = c.body;
    for (Int32 f = 1; f <= body.data.nPgon; ++f) {
      FaceRec face;
      if ((err = LoadFace(b, f, face)) != NoError) return err;
      body.faces.push_back(std::move(face));
    }
    bodies.push_back(std::move(body));
  }
  return NoError;
}

// The types of segment elements, and the memo parts that hold the segment records.
constexpr Int32 kBeamSegmentType = 72;
constexpr Int32 kColumnSegmentType = 73;
constexpr UInt64 kSegmentParts = HostMemoMask::BeamSegments | HostMemoMask::ColumnSegments;

// The memo of one element, disposed on every way out.
class MemoScope {
 public:
  MemoScope() { std::memset(&memo_, 0, sizeof memo_); }
  ~MemoScope() { DisposeElemMemo(memo_); }
  MemoScope(const MemoScope&) = delete;
  MemoScope& operator=(const MemoScope&) = delete;
  HostElementMemo& Get() { return memo_; }

 private:
  HostElementMemo memo_;
};

// Reads a column's or beam's bodies through its segments: the segment records come
// from the memo, each segment is read as the element it is and its bodies are
// appended. The element record names the number of segments; a memo holding fewer
// is refused (APIERR_BADPARS) rather than read past its end.
GSErrCode LoadSegmentBodies(const HostElementRecord& elem, std::vector<BodyRec>& bodies) {
  const bool column = elem.header.typeID == HostElemType::Column;
  const Int32 count = column ? elem.column.nSegments : elem.beam.nSegments;
  MemoScope memo;
  GSErrCode err = HostElementGetMemo(&elem.header.guid, &memo.Get(), kSegmentParts);
  if (err != NoError) return err;
  const HostSegmentRecord* segs = column ? memo.Get().columnSegments : memo.Get().beamSegments;
  const GSSize held = segs == nullptr ? 0 : BMGetPtrSize(reinterpret_cast<GSConstPtr>(segs));
  if (count < 0 || GSSize(count) > held / GSSize(sizeof(HostSegmentRecord))) return APIERR_BADPARS;
  for (Int32 i = 0; i < count; ++i) {
    HostElementRecord seg{};
    seg.header.typeID = column ? kColumnSegmentType : kBeamSegmentType;
    seg.header.guid = segs[i].seg.guid;
    if ((err = ACAPI_Element_Get(&seg, 0)) != NoError) return err;
    if ((err = LoadBodies(seg.header.guid, bodies)) != NoError) return err;
  }
  return NoError;
}

// The polygon library's tolerance for the length of a section, restored on every way out.
class ToleranceScope {
 public:
  explicit ToleranceScope(double tolerance) : saved_(gKlgeoTolerance) { gKlgeoTolerance = tolerance; }
  ~ToleranceScope() { gKlgeoTolerance = saved_; }
  ToleranceScope(const ToleranceScope&) = delete;
  ToleranceScope& operator=(const ToleranceScope&) = delete;

 private:
  double saved_;
};

constexpr double kQuarterTurn = GS::HalfPi;

bool Unit(const SectionVec& v) { return std::fabs(v.Length() - 1.0) <= kSecParEps; }

}  // namespace

int SectionElemByPlane(const HostElementRecord& elem, const SectionVec& point, const SectionVec& normal,
                       const SectionVec& xDir, CklgeoPolyList& out, SectionVec* yDir, int mode,
                       const SectionOptions* options) {
  ToleranceScope tolerance(kSecPolyTolerance);
  CAcadWaitCursor cursor;
  if (options == nullptr || options->clearOutput) out.clear();
  if (!Unit(normal) || !Unit(xDir) || std::fabs(normal.Dot(xDir)) > kSecParEps || mode < SectionMode::WithPlaneFaces ||
      mode > SectionMode::Projection)
    return APIERR_BADPARS;

  PlaneFrame frame;
  frame.point = point;
  frame.normal = normal;
  frame.xDir = xDir;
  frame.yDir = Geometry::TMRotateVect(xDir, normal, kQuarterTurn);
  if (yDir != nullptr) *yDir = frame.yDir;
  Geometry::SetUpGenPlane(&frame.plane, point, normal);
  frame.xAxis = {point, point + xDir};
  frame.yAxis = {point, point + frame.yDir};
  frame.tri[0] = point;
  frame.tri[1] = point + xDir;
  frame.tri[2] = point + frame.yDir;

  // Columns and beams are read through their segments, every other element by itself.
  const GS::Guid key(elem.header.guid);
  auto it = Cache().find(key);
  if (it == Cache().end()) {
    std::vector<BodyRec> bodies;
    const Int32 type = elem.header.typeID;
    const GSErrCode err = type == HostElemType::Column || type == HostElemType::Beam
                              ? LoadSegmentBodies(elem, bodies)
                              : LoadBodies(elem.header.guid, bodies);
    if (err != NoError) return err;
    it = Cache().emplace(key, std::move(bodies)).first;
  }
  const std::vector<BodyRec>& bodies = it->second;

  std::vector<Seg2D>* raw = options != nullptr ? options->segments : nullptr;
  const SectionVec* filter = options != nullptr ? options->normalFilter : nullptr;
  SegmentSet segs;
  for (const BodyRec& body : bodies)
    for (const FaceRec& face : body.faces) {
      if (face.data.status & Host3DStatus::Invisible) continue;
      if (filter != nullptr) {
        const SectionVec n = ToModelVector(body.data, face.normal);
        if (std::fabs(filter->x - n.x) + std::fabs(filter->y - n.y) + std::fabs(filter->z - n.z) >= kNormalFilterEps)
          continue;
      }
      if (mode == SectionMode::Projection) {
        const int err = ProjectFace(body, face, frame, out);
        if (err != 0) return err;
        continue;
      }
      CutFace(body, face, frame, mode, segs, raw);
    }
  if (segs.Items().size() > 2) {
    const int err = JoinSegments(segs, out);
    if (err != 0) return err;
  }
  CleanUp(out, mode);
  return NestHoles(out);
}

void ClearElemBodyCache() { Cache().clear(); }

void ForgetElemBodies(const API_Guid& guid) { Cache().erase(GS::Guid(guid)); }

}  // namespace kl
