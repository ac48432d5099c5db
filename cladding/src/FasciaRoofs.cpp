// Roof planes and their classified edges (Cladding/FasciaRoofs.hpp).
#include "Cladding/FasciaRoofs.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "ACAPI/HostCalls.hpp"
#include "Core/Tolerances.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "FasciaStory.hpp"
#include "KlHost/StoryInfo.hpp"

namespace {

constexpr double kSameLine = 1e-4;    // another edge's ends this near the line lie on it
constexpr double kOverlapMin = 0.001;  // overlaps and pieces shorter than this do not count
constexpr double kLevelEdge = 0.001;   // ends closer in height than this: a level edge
constexpr double kCellSize = 0.01;     // the line index's cell, well above kSameLine

SFasciaPoint Sub(const SFasciaPoint& a, const SFasciaPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const SFasciaPoint& a, const SFasciaPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
SFasciaPoint Cross(const SFasciaPoint& a, const SFasciaPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(const SFasciaPoint& a) { return std::sqrt(Dot(a, a)); }
SFasciaPoint Lerp(const SFasciaPoint& a, const SFasciaPoint& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The first contour of a memo polygon, closing repeat left out.
std::vector<API_Coord> FirstContour(const HostElementMemo& memo) {
  std::vector<API_Coord> pts;
  // Missing handles and bad indices both give an empty result, which AddPart answers with
  // APIERR_BADPOLY. Slot 0 of both arrays is skipped, and ends[1] is the index of the closing
  // repeat: with ends[1] = 5 the points 1 to 4 are returned. The test against nCoords keeps the
  // loop inside the handle.
  if (memo.coords == nullptr || memo.pends == nullptr) return pts;
  const std::size_t nCoords = std::size_t(BMGetHandleSize(memo.coords)) / sizeof(API_Coord);
  const std::size_t nEnds = std::size_t(BMGetHandleSize(memo.pends)) / sizeof(Int32);
  if (nEnds < 2) return pts;
  const auto* coords = reinterpret_cast<const API_Coord*>(*memo.coords);
  const auto* ends = reinterpret_cast<const Int32*>(*memo.pends);
  const Int32 end = ends[1];
  if (end < 2 || std::size_t(end) >= nCoords) return pts;
  for (Int32 i = 1; i < end; ++i) pts.push_back(coords[i]);
  return pts;
}

// Distance of p from the line through a along the unit direction d.
double LineDistance(const SFasciaPoint& p, const SFasciaPoint& a, const SFasciaPoint& d) {
  const SFasciaPoint v = Sub(p, a);
  const double t = Dot(v, d);
  const SFasciaPoint off{v.x - d.x * t, v.y - d.y * t, v.z - d.z * t};
  return Norm(off);
}

// The line index: an edge's plan line (direction folded into [0, pi), signed
// distance from the origin) in cells; a line is looked up in its cell and the
// neighbouring ones. Vertical edges have no plan line and share one bucket.
struct LineCell {
  long long angle = 0, dist = 0;
  bool operator<(const LineCell& o) const { return angle != o.angle ? angle < o.angle : dist < o.dist; }
};

// Two edges on one line must give the same pair whichever way they run, so the normal turns with
// the direction when the angle is folded. From (0,1) to (5,1) gives angle 0 and distance 1; the
// reverse starts at pi, folds to 0, and its normal (0,-1) flips to (0,1), so the distance is 1
// again. An edge shorter than 1e-9 in plan returns false and leaves angle and dist unset.
bool PlanLine(const SRoofEdge& e, double& angle, double& dist) {
  const double dx = e.end.x - e.beg.x, dy = e.end.y - e.beg.y, len = std::hypot(dx, dy);
  if (len < 1e-9) return false;
  double a = std::atan2(dy, dx);
  double nx = -dy / len, ny = dx / len;
  if (a < 0) {
    a += kPi;
    nx = -nx, ny = -ny;
  } else if (a >= kPi) {
    a -= kPi;
    nx = -nx, ny = -ny;
  }
  angle = a;
  dist = nx * e.beg.x + ny * e.beg.y;
  return true;
}

}  // namespace

bool SEdgeRef::Matches(const SEdgeRef& o) const {
  return std::memcmp(&roof, &o.roof, sizeof roof) == 0 && partWords[0] == o.partWords[0] && partWords[1] == o.partWords[1] && partWords[2] == o.partWords[2] &&
         key.tag == o.key.tag && key.piece == o.key.piece;
}

void SEdgeRef::ToBytes(unsigned char out[48]) const {
  // Bytes 28 to 31 belong to no field; clearing the whole buffer first makes equal references give
  // equal bytes. The numbers are copied in the machine's own byte order, and FromBytes must use
  // the same offsets.
  std::memset(out, 0, kEdgeRefSize);
  std::memcpy(out, &roof, 16);
  std::memcpy(out + 16, partWords, 12);
  std::memcpy(out + 32, &key.tag, 8);
  std::memcpy(out + 40, &key.piece, 8);
}

SEdgeRef SEdgeRef::FromBytes(const unsigned char in[48]) {
  SEdgeRef r;
  std::memcpy(&r.roof, in, 16);
  std::memcpy(r.partWords, in + 16, 12);
  std::memcpy(&r.key.tag, in + 32, 8);
  std::memcpy(&r.key.piece, in + 40, 8);
  return r;
}

double SRoofEdge::Length() const { return Norm(Sub(end, beg)); }

// Solves the plane's equation for z. With normal (0, -0.707, 0.707), a 45 degree slope rising
// towards +y, a point 2 beyond the origin in y lies 2 higher. A vertical plane has no single
// height over a point, so the origin's is given instead of dividing by about zero.
double SRoofPart::HeightAt(double x, double y) const {
  // Points of the plane: origin + a x + b y; the bottom surface's height over (x, y).
  if (std::fabs(normal.z) < 1e-12) return origin.z;
  return origin.z - (normal.x * (x - origin.x) + normal.y * (y - origin.y)) / normal.z;
}

// The first two words change places and the fourth is dropped. SEdgeRef stores and compares the
// words in this order, so a change here would stop references already written as bytes from
// matching.
void SRoofPart::PartWords(UInt32 out[3]) const {
  UInt32 w[4];
  std::memcpy(w, &partId, sizeof w);
  out[0] = w[1];
  out[1] = w[0];
  out[2] = w[2];
}

// This judges the edge from its own plane alone; Classify overrides the answer where another part
// shares the line. At a slope of 30 degrees yAxis.z is 0.5, so a level edge 0.3 above the pivot
// line is eaves and one 0.5 above it is upper. On a flat plane yAxis.z is 0, and a level edge at
// the pivot's height counts as upper.
Int32 InitialEdgeType(const SRoofPart& part, const SRoofEdge& edge) {
  if (std::fabs(edge.end.z - edge.beg.z) > kLevelEdge) return kEdgeGable;
  // One unit up the slope from the pivot line's start.
  const double upper = part.origin.z + part.yAxis.z;
  const double top = std::max(edge.beg.z, edge.end.z);
  return top > upper - kLevelEdge ? kEdgeUpper : kEdgeEaves;
}

GSErrCode CFramePolyRoofConverter::GeneratePartElement(const API_Guid&, const API_ElemPartId& partId,
                                                       const HostElementRecord& partElem,
                                                       const HostElementMemo& partMemo) {
  // Nothing is thrown through the host's decomposer: a failure is its answer.
  try {
    return AddPart(decomposing_, partId, partElem, partMemo);
  } catch (const kl::CAcadException& e) {
    return e.errorCode != NoError ? e.errorCode : APIERR_GENERAL;
  } catch (const std::bad_alloc&) {
    return APIERR_MEMFULL;
  }
}

GSErrCode CFramePolyRoofConverter::AddPart(const API_Guid& roof, const API_ElemPartId& partId,
                                           const HostElementRecord& elem, const HostElementMemo& memo) {
  const std::vector<API_Coord> pts = FirstContour(memo);
  if (pts.size() < 3) return APIERR_BADPOLY;
  SRoofPart part;
  part.element = elem;
  part.element.header.guid = roof;
  part.partId = partId;
  const HostRoofPart& r = elem.roof;
  const double storyLevel = fascia::StoryLevelX(elem.header.floorInd);
  const double dx = r.baseLineEnd.x - r.baseLineBeg.x, dy = r.baseLineEnd.y - r.baseLineBeg.y;
  const double len = std::hypot(dx, dy);
  if (len < 1e-9) return APIERR_BADPOLY;
  // The plane rises to the left of its pivot line, or to its right with risesRight.
  const double side = r.risesRight != 0 ? -1.0 : 1.0;
  // (-dy, dx) is the pivot direction turned a quarter left: a pivot line along +x gives up = (0,
  // 1), and with risesRight (0, -1).
  const SFasciaPoint up{-dy / len * side, dx / len * side, 0};
  const double s = r.slopeAngle, cs = std::cos(s), sn = std::sin(s);
  part.slope = s;
  part.origin = {r.baseLineBeg.x, r.baseLineBeg.y, storyLevel + r.level};
  part.yAxis = {up.x * cs, up.y * cs, sn};
  part.normal = {-up.x * sn, -up.y * sn, cs};
  part.xAxis = Cross(part.yAxis, part.normal);
  part.vertThickness = cs > 1e-9 ? r.thickness / cs : r.thickness;
  part.normalThickness = {part.normal.x * r.thickness, part.normal.y * r.thickness, part.normal.z * r.thickness};

  // Where the pivot line lies in the outline: the edge nearest to it in plan.
  std::size_t pivot = 0;
  double best = 1e100;
  const API_Coord mid{(r.baseLineBeg.x + r.baseLineEnd.x) / 2, (r.baseLineBeg.y + r.baseLineEnd.y) / 2};
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const API_Coord& a = pts[i];
    const API_Coord& b = pts[(i + 1) % pts.size()];
    const double ex = b.x - a.x, ey = b.y - a.y, el = std::hypot(ex, ey);
    if (el < 1e-9) continue;
    const double parallel = std::fabs(ex * dx + ey * dy) / (el * len);
    const double dist = std::fabs(ex * (mid.y - a.y) - ey * (mid.x - a.x)) / el;
    // Direction outweighs distance: a parallel edge 5 away scores 5, while an edge square to the
    // pivot line scores at least 1000 even if it passes through the midpoint. The distance is to
    // the edge's endless line, and the first of equal scores is kept.
    const double score = dist + (1.0 - parallel) * 1e3;
    if (score < best) best = score, pivot = i;
  }
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const API_Coord& a = pts[i];
    const API_Coord& b = pts[(i + 1) % pts.size()];
    SRoofEdge e;
    e.beg = {a.x, a.y, part.HeightAt(a.x, a.y)};
    e.end = {b.x, b.y, part.HeightAt(b.x, b.y)};
    // Tags count round the outline from the pivot edge, so they do not depend on which corner the
    // host lists first. With four edges and pivot 2, edges 2, 3, 0, 1 get tags 1, 2, 3, 4.
    e.key.tag = 1 + (i + pts.size() - pivot) % pts.size();
    e.key.piece = 1;
    part.edges.push_back(e);
  }
  // This stays the outline's own count; Classify later adds pieces to edges without touching it.
  part.edgeCount = part.edges.size();
  parts_.push_back(std::move(part));
  return NoError;
}

bool CFramePolyRoofConverter::Collect() {
  if (classified_) return !parts_.empty();
  GSHandle list = nullptr;
  GSErrCode err = HostElementGetList(HostElemType::Roof, &list, 0, 0, nullptr);
  if (err != NoError) kl::ThrowAcadException(err, "CFramePolyRoofConverter::Collect: listing roofs");
  std::vector<API_Guid> guids;
  if (list != nullptr) {
    const std::size_t n = std::size_t(BMGetHandleSize(list)) / sizeof(API_Guid);
    const auto* g = reinterpret_cast<const API_Guid*>(*list);
    guids.assign(g, g + n);
    BMKillHandle(&list);
  }
  for (const API_Guid& guid : guids) {
    HostElementRecord roof{};
    roof.header.guid = guid;
    err = ACAPI_Element_Get(&roof, 0);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "CFramePolyRoofConverter::Collect: reading a roof");
    if (roof.roof.roofClass == 1) {
      // GeneratePartElement ignores the guid it is handed and files its parts under this one, so
      // it must be set before the call.
      decomposing_ = guid;
      err = HostElementDecompose(&guid, this);
      decomposing_ = API_Guid{};
      if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "CFramePolyRoofConverter::Collect: decomposing");
    } else {
      struct Memo {
        HostElementMemo memo{};
        ~Memo() { kl::DisposeElemMemo(memo); }
      } held;
      err = HostElementGetMemo(&guid, &held.memo, HostMemoMask::All);
      if (err == NoError) err = AddPart(guid, API_ElemPartId{}, roof, held.memo);
      if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "CFramePolyRoofConverter::Collect: a roof's outline");
    }
  }
  if (parts_.empty()) return false;
  Classify();
  return true;
}

void CFramePolyRoofConverter::Classify() {
  // The line index: the parts that have an edge on a line, by the line's cell. Pieces
  // lie on their edge's line, so splits never change it.
  std::map<LineCell, std::vector<std::size_t>> index;
  std::vector<std::size_t> vertical;
  for (std::size_t p = 0; p < parts_.size(); ++p)
    for (const SRoofEdge& edge : parts_[p].edges) {
      double a = 0, d = 0;
      if (!PlanLine(edge, a, d)) {
        vertical.push_back(p);
        continue;
      }
      index[{(long long)std::floor(a / kCellSize), (long long)std::floor(d / kCellSize)}].push_back(p);
    }
  const long long angleCells = (long long)std::floor(kPi / kCellSize);

  for (std::size_t p = 0; p < parts_.size(); ++p) {
    for (std::size_t e = 0; e < parts_[p].edges.size(); ++e) {
      if (parts_[p].edges[e].type != kEdgeUnclassified) continue;
      SRoofEdge& edge = parts_[p].edges[e];
      Int32 type = InitialEdgeType(parts_[p], edge);
      const double len = edge.Length();
      SFasciaPoint dir{0, 0, 0};
      if (len > 1e-12) dir = {(edge.end.x - edge.beg.x) / len, (edge.end.y - edge.beg.y) / len, (edge.end.z - edge.beg.z) / len};

      // Candidates: the parts with an edge in the line's cell or its neighbours, in order.
      std::vector<std::size_t> candidates;
      double a = 0, d = 0;
      if (PlanLine(edge, a, d)) {
        const long long ca = (long long)std::floor(a / kCellSize), cd = (long long)std::floor(d / kCellSize);
        for (long long da = -1; da <= 1; ++da)
          for (long long dd = -1; dd <= 1; ++dd) {
            // Worked case: a line at angle 0.004 and distance 0.055 is in cell (0, 5). Angle cell
            // -1 becomes 314, the last one, where nearly the same line, seen from the other side,
            // has distance -0.055 and so cell -6, which is -5 - 1.
            long long wa = ca + da, wd = cd + dd;
            // The direction folds at pi: the far side's lines have the opposite distance.
            if (wa < 0) wa += angleCells + 1, wd = -cd - 1 + dd;
            if (wa > angleCells) wa -= angleCells + 1, wd = -cd - 1 + dd;
            auto it = index.find({wa, wd});
            if (it != index.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
          }
      } else {
        candidates = vertical;
      }
      // A part is listed once for each of its edges in those cells. Sorting also makes the lowest
      // part index win when several parts overlap this edge.
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

      bool found = false;
      double f = 0, g = 0;
      std::size_t otherPart = 0;
      for (std::size_t op : candidates) {
        if (op == p || len <= 1e-12) continue;
        for (const SRoofEdge& other : parts_[op].edges) {
          if (LineDistance(other.beg, edge.beg, dir) > kSameLine || LineDistance(other.end, edge.beg, dir) > kSameLine)
            continue;
          double t0 = Dot(Sub(other.beg, edge.beg), dir), t1 = Dot(Sub(other.end, edge.beg), dir);
          if (t0 > t1) std::swap(t0, t1);
          // t0 and t1 are lengths along this edge and may lie outside 0 to len. Edges that merely
          // touch end to end fail here, which also keeps a split piece from matching the same
          // neighbour edge again.
          if (t0 < len - kOverlapMin && t1 >= kOverlapMin) {
            found = true, f = t0, g = t1, otherPart = op;
            break;
          }
        }
        if (found) break;
      }
      if (found) {
        const double s = Dot(parts_[otherPart].yAxis, parts_[p].normal);
        if (s > -1e-5)
          type = type == kEdgeGable ? kEdgeHip : kEdgeRidge;
        else
          type = kEdgeValley;
        // The inserts below can move the vector's storage and leave the reference "edge" dangling,
        // so they work from this copy.
        SRoofEdge whole = edge;
        if (f > kOverlapMin) {
          // The piece before the overlap, classified by itself next.
          SRoofEdge before = whole;
          before.end = Lerp(whole.beg, whole.end, f / len);
          // For a 10 long edge overlapped from 4 to 7, the piece 0 to 4 keeps the number, 4 to 7
          // gets the next and 7 to 10 the one after.
          parts_[p].edges[e].key.piece += 1;
          parts_[p].edges.insert(parts_[p].edges.begin() + std::ptrdiff_t(e), before);
          SRoofEdge& self = parts_[p].edges[e + 1];
          self.beg = Lerp(whole.beg, whole.end, f / len);
          if (g < len - kOverlapMin) {
            SRoofEdge after = whole;
            after.beg = Lerp(whole.beg, whole.end, g / len);
            after.key.piece = self.key.piece + 1;
            self.end = Lerp(whole.beg, whole.end, g / len);
            parts_[p].edges.insert(parts_[p].edges.begin() + std::ptrdiff_t(e + 2), after);
          }
          // At e = 0 this wraps round, but the unsigned sums still come out right: e + 2 is the
          // overlapped piece, and the loop's ++e returns to the piece before. The overlapped piece
          // has its type by then and is skipped when the loop reaches it.
          --e;  // the piece before comes next; this edge is classified below
          SRoofEdge& cls = parts_[p].edges[e + 2];
          cls.type = type;
          SEdgeRef ref;
          ref.roof = parts_[p].element.header.guid;
          parts_[p].PartWords(ref.partWords);
          ref.key = cls.key;
          cls.refs.push_back(ref);
          continue;
        }
        // An overlap that starts at or before this edge's start needs only the tail cut off: from
        // -2 to 6 on a 10 long edge, 0 to 6 is classified now and 6 to 10 on the next pass.
        if (g < len - kOverlapMin) {
          SRoofEdge after = whole;
          after.beg = Lerp(whole.beg, whole.end, g / len);
          after.key.piece = whole.key.piece + 1;
          parts_[p].edges[e].end = Lerp(whole.beg, whole.end, g / len);
          parts_[p].edges.insert(parts_[p].edges.begin() + std::ptrdiff_t(e + 1), after);
        }
      }
      SRoofEdge& cls = parts_[p].edges[e];
      cls.type = type;
      SEdgeRef ref;
      ref.roof = parts_[p].element.header.guid;
      parts_[p].PartWords(ref.partWords);
      ref.key = cls.key;
      cls.refs.push_back(ref);
    }
  }
  classified_ = true;
}
