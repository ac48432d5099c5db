// Wall relations from reference-line geometry, and the face points of a wall.
//
// For a wall L and another wall W of the same story with overlapping vertical
// ranges, the meeting point X of their reference lines decides the list:
// at L's start or end and at an end of W: start / end list (flag: W's start);
// at L's start or end inside W: through list (flag: L's start);
// inside L at an end of W: middle list (flag: W's start); inside both: crossing.
// Parallel walls meet only end to end.
#include <cmath>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlHost/WallRelations.hpp"

namespace kl {

namespace {

// Walls shorter than this have no direction: both face points are P.
constexpr double kWallLengthEps = 1e-5;

using List = std::vector<HostWallRelationEntry>;

bool Near(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by) <= kWallTolerance; }

bool InWidenedBox(const CLine2D& l, double x, double y) {
  return x >= l.minX - kWallTolerance && x <= l.maxX + kWallTolerance && y >= l.minY - kWallTolerance &&
         y <= l.maxY + kWallTolerance;
}

void Add(List& list, const API_Guid& guid, UInt8 flag) {
  HostWallRelationEntry e{};
  e.guid = guid;
  e.flag = flag;
  list.push_back(e);
}

// A host handle of the entries; false when it cannot be allocated.
bool ToHandle(const List& list, GSHandle& h, Int32& count) {
  h = nullptr;
  count = 0;
  if (list.empty()) return true;
  h = BMAllocateHandle(GSSize(list.size() * sizeof(HostWallRelationEntry)), 0, 0);
  if (h == nullptr) return false;
  std::memcpy(*h, list.data(), list.size() * sizeof(HostWallRelationEntry));
  count = Int32(list.size());
  return true;
}

}  // namespace

bool CAcadWallRelationHandler::Filter(const HostElementRecord&, CAcadStoryInfo*) { return true; }

void CAcadWallRelationHandler::Rebuild() {
  CAcadFilterElemList list;
  list.Fill(HostElemType::Wall, 0, 0);
  walls.clear();
  CAcadStoryInfo stories;
  stories.Load();
  for (Int32 i = 0; i < list.GetCount(); ++i) {
    HostElementRecord rec{};
    if (list.GetElem(i, rec) != NoError) continue;
    AddWall(rec, &stories);
  }
  built = true;
}

void CAcadWallRelationHandler::AddWall(const HostElementRecord& wall, CAcadStoryInfo* stories) {
  if (!Filter(wall, stories)) return;
  CAcadStoryInfo own;
  CAcadStoryInfo& use = stories != nullptr ? *stories : own;
  const HostStoryRecord& story = GetStoryTypeX(use, wall.header.floorInd);
  WallEntry entry;
  entry.line.Set(wall.wall.begC.x, wall.wall.begC.y, wall.wall.endC.x, wall.wall.endC.y);
  entry.story = wall.header.floorInd;
  entry.bottom = story.level + wall.wall.bottomOffset;
  entry.top = entry.bottom + wall.wall.height;
  walls[wall.header.guid] = entry;
}

GSErrCode CAcadWallRelationHandler::GetRelations(const API_Guid& guid, HostWallRelationRecord& record) {
  std::memset(&record, 0, sizeof record);
  if (!built) Rebuild();
  auto it = walls.find(guid);
  if (it == walls.end()) {
    Rebuild();  // the project may have new walls
    it = walls.find(guid);
    if (it == walls.end()) return APIERR_BADINDEX;
  }
  const WallEntry& l = it->second;
  const CLine2D& L = l.line;
  List beg, end, ref, mid, cross;
  for (const auto& [otherGuid, w] : walls) {
    if (otherGuid == guid || w.story != l.story) continue;
    if (!(l.bottom + kWallTolerance <= w.top && w.bottom <= l.top - kWallTolerance)) continue;
    const CLine2D& W = w.line;
    // Walls whose boxes lie farther apart than the tolerance cannot meet: their
    // meeting point would lie outside one of the widened boxes, and their ends are
    // farther apart than the tolerance.
    const double gap = 2 * kWallTolerance;
    if (W.minX > L.maxX + gap || W.maxX < L.minX - gap || W.minY > L.maxY + gap || W.maxY < L.minY - gap) continue;
    double x = 0, y = 0;
    if (L.IntersectLines(W, x, y)) {
      if (!InWidenedBox(L, x, y) || !InWidenedBox(W, x, y)) continue;
      const bool atWStart = Near(x, y, W.x1, W.y1);
      const bool atWEnd = !atWStart && Near(x, y, W.x2, W.y2);
      if (Near(x, y, L.x1, L.y1)) {
        if (atWStart || atWEnd)
          Add(beg, otherGuid, atWStart ? 1 : 0);
        else
          Add(ref, otherGuid, 1);
      } else if (Near(x, y, L.x2, L.y2)) {
        if (atWStart || atWEnd)
          Add(end, otherGuid, atWStart ? 1 : 0);
        else
          Add(ref, otherGuid, 0);
      } else if (atWStart || atWEnd) {
        Add(mid, otherGuid, atWStart ? 1 : 0);
      } else {
        Add(cross, otherGuid, 1);
      }
    } else if (Near(L.x1, L.y1, W.x1, W.y1)) {
      Add(beg, otherGuid, 1);
    } else if (Near(L.x1, L.y1, W.x2, W.y2)) {
      Add(beg, otherGuid, 0);
    } else if (Near(L.x2, L.y2, W.x1, W.y1)) {
      Add(end, otherGuid, 1);
    } else if (Near(L.x2, L.y2, W.x2, W.y2)) {
      Add(end, otherGuid, 0);
    }
  }
  const bool ok = ToHandle(beg, record.conBeg, record.nConBeg) && ToHandle(end, record.conEnd, record.nConEnd) &&
                  ToHandle(ref, record.conRef, record.nConRef) && ToHandle(mid, record.conMid, record.nConMid) &&
                  ToHandle(cross, record.conX, record.nConX);
  if (!ok) {
    // Never hand out a partial answer as if it were complete.
    DisposeWallRelations(record);
    return APIERR_MEMFULL;
  }
  return NoError;
}

void DisposeWallRelations(HostWallRelationRecord& record) {
  BMKillHandle(&record.conBeg);
  BMKillHandle(&record.conEnd);
  BMKillHandle(&record.conRef);
  BMKillHandle(&record.conMid);
  BMKillHandle(&record.conX);
  std::memset(&record, 0, sizeof record);
}

void KeepVisibleConnections(GSHandle list, Int32& count) {
  if (list == nullptr) {
    count = 0;
    return;
  }
  // Never trust the count beyond what the handle holds.
  const Int32 held = Int32(size_t(BMGetHandleSize(list)) / sizeof(HostWallRelationEntry));
  const Int32 n = count < 0 ? 0 : (count > held ? held : count);
  auto* entries = reinterpret_cast<HostWallRelationEntry*>(*list);
  Int32 kept = 0;
  for (Int32 i = 0; i < n; ++i) {
    if (HostElementFilter(&entries[i].guid, HostFilter::OnVisLayer, 0, nullptr) == 0) continue;
    if (kept != i) entries[kept] = entries[i];
    ++kept;
  }
  count = kept;
}

void KeepVisibleRelations(HostWallRelationRecord& record) {
  KeepVisibleConnections(record.conBeg, record.nConBeg);
  KeepVisibleConnections(record.conEnd, record.nConEnd);
  KeepVisibleConnections(record.conRef, record.nConRef);
  KeepVisibleConnections(record.conMid, record.nConMid);
  KeepVisibleConnections(record.conX, record.nConX);
}

void WallSidePointsFrom(const API_Coord& p, API_Coord* a, API_Coord* b, const HostElementRecord& wall) {
  const API_Coord s = wall.wall.begC;
  const API_Coord e = wall.wall.endC;
  const double l = std::hypot(e.x - s.x, e.y - s.y);
  double nx = 0, ny = 0;
  if (l >= kWallLengthEps) {
    nx = (e.y - s.y) / l;  // right-hand side of the direction
    ny = -(e.x - s.x) / l;
  }
  const double o = wall.wall.offset;
  const double d = wall.wall.thickness;
  const double da = wall.wall.flipped != 0 ? o : d - o;
  const double db = wall.wall.flipped != 0 ? -(d - o) : -o;
  if (a != nullptr) *a = API_Coord{p.x + da * nx, p.y + da * ny};
  if (b != nullptr) *b = API_Coord{p.x + db * nx, p.y + db * ny};
}

void WallSidePointsAt(double t, API_Coord* a, API_Coord* b, const HostElementRecord& wall) {
  const API_Coord s = wall.wall.begC;
  const API_Coord e = wall.wall.endC;
  const double l = std::hypot(e.x - s.x, e.y - s.y);
  API_Coord p = s;
  if (l >= kWallLengthEps) p = API_Coord{s.x + t * (e.x - s.x) / l, s.y + t * (e.y - s.y) / l};
  WallSidePointsFrom(p, a, b, wall);
}

void WallSideSegments(double t1, double t2, API_Coord& p1, API_Coord& p2, API_Coord& r1, API_Coord& r2,
                      const HostElementRecord& wall) {
  API_Coord a1, b1, a2, b2;
  WallSidePointsAt(t1, &a1, &b1, wall);
  WallSidePointsAt(t2, &a2, &b2, wall);
  const bool flipped = wall.wall.flipped != 0;
  p1 = flipped ? a1 : b1;
  p2 = flipped ? a2 : b2;
  r1 = flipped ? b1 : a1;
  r2 = flipped ? b2 : a2;
}

}  // namespace kl
