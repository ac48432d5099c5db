// Which walls touch a wall, and where, found from geometry alone.
//
// CAcadWallRelationHandler keeps a map of the project's walls (reference line,
// vertical range, story) built on the first query. Two walls are related when
// they stand on the same story, their vertical ranges overlap by more than
// kWallTolerance and their reference lines meet within kWallTolerance. The
// answer is the host's wall-relation record: five lists (start, end, through,
// middle, crossing) as host handles of HostWallRelationEntry, null when empty;
// release it with DisposeWallRelations.
#pragma once
#include <map>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlHost/GuidSet.hpp"

namespace kl {

class CAcadStoryInfo;

// Distance within which reference-line points meet, and the least vertical overlap.
constexpr double kWallTolerance = 5e-4;

class CAcadWallRelationHandler {
 public:
  struct WallEntry {
    CLine2D line;       // reference line, start to end
    double bottom = 0;  // story level + bottom offset
    double top = 0;     // bottom + height
    Int16 story = 0;
  };

  CAcadWallRelationHandler() = default;
  virtual ~CAcadWallRelationHandler() = default;

  // Which walls take part; the base accepts every wall.
  virtual bool Filter(const HostElementRecord& wall, CAcadStoryInfo* stories);

  // Lists every wall of the project anew. Throws std::out_of_range
  // "GetStoryTypeX(<index>)" for a wall on a story the settings lack.
  void Rebuild();
  // Adds or replaces the wall's entry; stories read from the host when null.
  void AddWall(const HostElementRecord& wall, CAcadStoryInfo* stories);
  // The walls meeting this one; APIERR_BADINDEX (zeroed record) for a wall
  // unknown even after a rebuild, APIERR_MEMFULL (zeroed record) when a list
  // cannot be allocated.
  GSErrCode GetRelations(const API_Guid& wall, HostWallRelationRecord& record);

  std::map<API_Guid, WallEntry, GuidLess> walls;
  bool built = false;
};

// Frees the five lists of a relation record and zeroes it.
void DisposeWallRelations(HostWallRelationRecord& record);
// Applies KeepVisibleConnections to the five lists.
void KeepVisibleRelations(HostWallRelationRecord& record);
// Keeps, in order, the entries whose wall is on a shown layer; count becomes the number kept.
void KeepVisibleConnections(GSHandle list, Int32& count);

// The points on the wall's two faces at distance t along its reference line
// (or for a given point P on it). Either output may be null.
void WallSidePointsAt(double t, API_Coord* a, API_Coord* b, const HostElementRecord& wall);
void WallSidePointsFrom(const API_Coord& p, API_Coord* a, API_Coord* b, const HostElementRecord& wall);
// Face points at t1 and t2: p1, p2 on the face at the reference-line offset from
// the reference line, r1, r2 on the other face.
void WallSideSegments(double t1, double t2, API_Coord& p1, API_Coord& p2, API_Coord& r1, API_Coord& r2,
                      const HostElementRecord& wall);

}  // namespace kl
