// Foundation wall lines: building the set (WallLines.hpp).
#include "FoundationDrawings/WallLines.hpp"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "FoundationDrawings/PermitItems.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Sections.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/OutlineCopy.hpp"
#include "WallLineGeometry.hpp"

using namespace permitgeo;

namespace {

// Points and lines meet within this (the relation handler's tolerance).
constexpr double kTouch = 5e-4;
// Joined and merged lines: directions, bottoms, thicknesses and ends within this.
constexpr double kJoin = 0.001;
// The strips of the exterior detection overlap the interior area alike within this.
constexpr double kSameArea = 1e-5;
// A log course below this is no course: the bottom band is 0.1 high.
constexpr double kLeastCourse = 0.001;
constexpr double kDefaultBand = 0.1;

// For a tee, a set flag means the joint is at the wall's own start; AddWall relies on this.
// Entries that trimming moves to an end list get false.
struct Related {
  API_Guid guid{};
  bool flag = false;
};
// The five lists of a wall's relation record, as values.
struct Relations {
  std::vector<Related> start, end, tee, middle, cross;
};

// Reads no more entries than the handle really holds, even if count claims more. The result is a
// copy, so the handle can be disposed of afterwards; a null list or a count of 0 gives an empty
// one.
std::vector<Related> ListOf(GSHandle list, Int32 count) {
  std::vector<Related> out;
  if (list == nullptr || count <= 0) return out;
  const Int32 held = Int32(std::size_t(BMGetHandleSize(list)) / sizeof(HostWallRelationEntry));
  const auto* entries = reinterpret_cast<const HostWallRelationEntry*>(*list);
  for (Int32 i = 0; i < std::min(count, held); ++i) out.push_back({entries[i].guid, entries[i].flag != 0});
  return out;
}

// The record's handles are released on the failing path as well. Hidden relations are filtered out
// before the lists are copied, so later steps don't see them.
Relations ReadRelations(kl::CAcadWallRelationHandler& handler, const API_Guid& wall) {
  HostWallRelationRecord record{};
  const GSErrCode err = handler.GetRelations(wall, record);
  if (err != NoError) {
    kl::DisposeWallRelations(record);
    kl::ThrowAcadException(err);
  }
  kl::KeepVisibleRelations(record);
  Relations r;
  r.start = ListOf(record.conBeg, record.nConBeg);
  r.end = ListOf(record.conEnd, record.nConEnd);
  r.tee = ListOf(record.conRef, record.nConRef);
  r.middle = ListOf(record.conMid, record.nConMid);
  r.cross = ListOf(record.conX, record.nConX);
  kl::DisposeWallRelations(record);
  return r;
}

HostElementRecord ReadWallX(const API_Guid& guid) {
  HostElementRecord record{};
  const GSErrCode err = kl::GetElemByGuid(0, guid, record);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid);
  return record;
}

CLine2D ReferenceLine(const HostElementRecord& wall) { return Line(wall.wall.begC, wall.wall.endC); }

// Takes each temporary copy into a list that deletes it.
struct CopyList : IFrameOutlineReceiver {
  kl::CElemListHolder list;
  CopyList() { list.deleteOnDestruction = true; }
  void OnCopyCreated(const HostElementRecord& copy) override { list.AddElem(copy); }
};

// Cuts the wall's reference line to its bottom band (one log course, else 0.1) as
// the body shows it, and keeps the relations that still meet the cut line. False
// when the band holds nothing: the wall is left out.
bool TrimToFootprint(CFrameCmdContext& ctx, HostElementRecord& wall, Relations& rel) {
  // A line without length has no direction to cut along, so the wall stays in the set untrimmed.
  const CLine2D ref = ReferenceLine(wall);
  if (ref.length <= CLine2D::kLenEps) return true;
  kl::CAcadStoryInfo& stories = ctx.Scope().Stories();
  const double z0 = wall.wall.bottomOffset + kl::GetStoryTypeX(stories, wall.header.floorInd).level;
  // The plane through the reference line, its first coordinate along the line from
  // the start and its second up from the wall's bottom.
  const kl::SectionVec point{ref.x1, ref.y1, z0};
  // The horizontal normal points to the line's right: for a line along x it is (0,-1,0).
  const kl::SectionVec normal{ref.Uy(), -ref.Ux(), 0.0};
  const kl::SectionVec xDir{ref.Ux(), ref.Uy(), 0.0};
  CopyList copies;
  FRMISC_PrepareForOutLine(wall, ctx.Scope(), point, normal, xDir, copies, nullptr, false);
  CklgeoPolyList section;
  HostElementRecord copy{};
  // The section is taken from one body, so none or several copies fail the command.
  if (copies.list.Count() != 1) kl::ThrowAcadExceptionGuid(APIERR_GENERAL, wall.header.guid);
  copies.list.GetElemX(0, copy);
  const int cut = kl::SectionElemByPlane(copy, point, normal, xDir, section, nullptr, kl::SectionMode::Projection);
  // The temporary copy is removed before the cut's result is judged. Deleting it here, not just in
  // CopyList's destructor, lets a failed delete be reported.
  kl::ForgetElemBodies(copy.header.guid);
  if (const GSErrCode err = copies.list.DeleteElems(); err != NoError)
    kl::ThrowAcadExceptionGuid(err, wall.header.guid, "FRMISC_PrepareForOutLine failed");
  // A section the geometry refuses keeps the line as drawn; a host that cannot give
  // the body fails the command.
  const bool polygonLibrary = cut < 0 && cut >= INT16_MIN;
  // Results from -1 down to INT16_MIN and the two bad-geometry codes are tolerated; any other
  // nonzero result throws.
  if (cut != 0 && !polygonLibrary && cut != APIERR_BADPARS && cut != APIERR_BADPOLY)
    kl::ThrowAcadExceptionGuid(GSErrCode(cut), wall.header.guid);
  // Here the line and its relations both stay unfiltered.
  if (cut != 0 || section.empty()) return true;

  const double course = wall.wall.logHeight >= kLeastCourse ? wall.wall.logHeight : kDefaultBand;
  KlgeoBox all{};
  section.GetBounds(all);
  CklgeoPoly band;
  // Height 0 in the section is the wall's bottom, so the band covers the lowest course over the
  // section's whole width.
  band.SetRect(all.xMin, 0.0, all.xMax, course);
  section.ApplyOp(band, false, &CklgeoPoly::Intersection);
  if (section.empty()) return false;
  // Only the outermost ends of what is left count. In a wall 10 long, an opening down to the floor
  // from 4 to 5 changes nothing, while one from 0 to 1 makes the line start at 1.
  KlgeoBox left{};
  section.GetBounds(left);
  double ax, ay, bx, by;
  ref.PointAt(left.xMin, ax, ay);
  ref.PointAt(left.xMax, bx, by);
  wall.wall.begC = {ax, ay};
  wall.wall.endC = {bx, by};

  const CLine2D trimmed = ReferenceLine(wall);
  // Positions are measured from the trimmed start, against the other walls as drawn. If a line is
  // cut to run from 1 to 10, a tee at the old 0.5 is at -0.5 and is dropped. An erased entry
  // leaves i unchanged, because the next one moves into its place.
  auto keep = [&](std::vector<Related>& list, bool crossing) {
    for (std::size_t i = 0; i < list.size();) {
      const CLine2D other = ReferenceLine(ReadWallX(list[i].guid));
      double x, y;
      if (!Meet(trimmed, other, x, y)) {
        ++i;  // parallel walls stay
        continue;
      }
      const double t = Position(trimmed, x, y);
      // A wall that crossed in the middle may now stand at the cut end, where it counts as an end
      // joint. Crossing is set for rel.cross alone, so the push never changes the list being
      // walked.
      if (crossing && std::fabs(t) < kTouch) {
        rel.start.push_back({list[i].guid, false});
        list.erase(list.begin() + long(i));
        continue;
      }
      if (crossing && std::fabs(t - trimmed.length) < kTouch) {
        rel.end.push_back({list[i].guid, false});
        list.erase(list.begin() + long(i));
        continue;
      }
      if (t < -kJoin || t > trimmed.length + kJoin)
        list.erase(list.begin() + long(i));
      else
        ++i;
    }
  };
  // Goes first because it can add to the start and end lists, which are then checked themselves.
  keep(rel.cross, true);
  keep(rel.start, false);
  keep(rel.end, false);
  keep(rel.tee, false);
  keep(rel.middle, false);
  return true;
}

// A log wall whose courses run past the walls it crosses ends at the first and last
// of them when the overhang is at most "base"'s "logoverhang_max".
void TrimLogOverhang(const CPermitSettings& settings, HostElementRecord& wall, Relations& rel) {
  const CLine2D ref = ReferenceLine(wall);
  // Starting values beyond any real position, so the first crossing found becomes both first and
  // last.
  double tFirst = 1e100, tLast = -1e100;
  API_Coord first{}, last{};
  API_Guid firstWall{}, lastWall{};
  bool haveFirst = false, haveLast = false;
  for (const Related& r : rel.cross) {
    const CLine2D other = ReferenceLine(ReadWallX(r.guid));
    double x, y;
    if (!Meet(ref, other, x, y)) continue;
    const double t = Position(ref, x, y);
    if (t < tFirst) {
      tFirst = t, first = {x, y}, firstWall = r.guid, haveFirst = true;
    }
    if (t > tLast) {
      tLast = t, last = {x, y}, lastWall = r.guid, haveLast = true;
    }
  }
  // Two different crossing walls are needed; with a single one, both ends would be pulled to the
  // same point.
  if (!haveFirst || !haveLast || std::memcmp(&firstWall, &lastWall, sizeof firstWall) == 0) return;
  const double overhang = settings.GetNode("base").GetAttrDouble("logoverhang_max", 0.0);
  // Turns a crossing into an end joint to match the moved end. It returns right after the erase,
  // so the shifted list isn't walked on.
  auto move = [&](const API_Guid& guid, std::vector<Related>& to) {
    for (std::size_t i = 0; i < rel.cross.size(); ++i)
      if (std::memcmp(&rel.cross[i].guid, &guid, sizeof guid) == 0) {
        rel.cross.erase(rel.cross.begin() + long(i));
        to.push_back({guid, false});
        return;
      }
  };
  // With a maximum of 0.3, a wall 10 long crossed at 0.2 and 9.9 overhangs by 0.2 and 0.1, and
  // both ends move in. With the default 0, just crossings within 1e-5 of an end qualify.
  if (overhang > tFirst - 1e-5) {
    wall.wall.begC = first;
    move(firstWall, rel.start);
  }
  // Uses the length from before the start moved; tLast is measured on that same line.
  if (overhang > ref.length - tLast - 1e-5) {
    wall.wall.endC = last;
    move(lastWall, rel.end);
  }
}

// Whether the polygon's vertices reach into the box.
bool VerticesMeet(const CklgeoPoly& poly, double x0, double y0, double x1, double y1) {
  // Compares bounding boxes, so it may accept a polygon that misses the box but doesn't reject one
  // that overlaps it. A polygon without vertices keeps the starting extremes and is rejected.
  double a0 = 1e100, b0 = 1e100, a1 = -1e100, b1 = -1e100;
  for (const CklgeoVertex& v : poly.vertices) {
    // The walk ends at the first sentinel vertex, so contours after the first don't count towards
    // the box.
    if ((v.status & PGEdgeSentinel) != 0) break;
    a0 = std::fmin(a0, v.x), b0 = std::fmin(b0, v.y), a1 = std::fmax(a1, v.x), b1 = std::fmax(b1, v.y);
  }
  return a0 <= x1 && x0 <= a1 && b0 <= y1 && y0 <= b1;
}

// The area of the interior area inside the strip. Only the polygons whose boxes meet
// the strip's are cut: the others add nothing, and a large area stays cheap per wall.
double InteriorArea(const CklgeoPolyList& interior, const CLine2D& face, double width) {
  // The strip lies on the right of face, so a caller wanting the left side must pass a face
  // already moved left.
  const CLine2D out = MovedRight(face, width);
  CklgeoPoly strip;
  strip.AddPoint(face.x1, face.y1);
  strip.AddPoint(face.x2, face.y2);
  strip.AddPoint(out.x2, out.y2);
  strip.AddPoint(out.x1, out.y1);
  // A strip that can't be closed into a polygon counts as no interior area.
  if (!strip.Finish()) return 0.0;
  const double x0 = std::fmin(std::fmin(face.x1, face.x2), std::fmin(out.x1, out.x2));
  const double x1 = std::fmax(std::fmax(face.x1, face.x2), std::fmax(out.x1, out.x2));
  const double y0 = std::fmin(std::fmin(face.y1, face.y2), std::fmin(out.y1, out.y2));
  const double y1 = std::fmax(std::fmax(face.y1, face.y2), std::fmax(out.y1, out.y2));
  CklgeoPolyList inside;
  for (const CklgeoPoly& poly : interior)
    if (VerticesMeet(poly, x0, y0, x1, y1)) inside.push_back(poly);
  if (inside.empty()) return 0.0;
  inside.ApplyOp(strip, false, &CklgeoPoly::Intersection);
  double area = 0.0, second = 0.0;
  inside.GetArea(area, second);
  // The sign of the area is dropped, so the two sides can be compared by size alone.
  return std::fabs(area);
}

}  // namespace

// Opposite directions count as the same. The tolerance is on summed unit vector differences, about
// 0.04 to 0.06 degrees. Position isn't tested, so parallel lines far apart pass too.
bool PermitSameDirection(const CLine2D& a, const CLine2D& b) {
  const double same = std::fabs(a.Ux() - b.Ux()) + std::fabs(a.Uy() - b.Uy());
  const double opposite = std::fabs(a.Ux() + b.Ux()) + std::fabs(a.Uy() + b.Uy());
  return same < kJoin || opposite < kJoin;
}

CLine2D PermitMovedRight(const CLine2D& line, double d) { return MovedRight(line, d); }

void MakeWallLine(CPermitWallLine& out, const HostElementRecord& wall, bool detect, const CPermitSettings* settings,
                  kl::CAcadStoryInfo& stories) {
  const HostWallPart& w = wall.wall;
  const CLine2D ref = ReferenceLine(wall);
  // The unit normal to the left; it is zero for a line too short to have a direction, and the
  // faces then fall on the reference line.
  const double nx = ref.length > CLine2D::kLenEps ? -ref.Uy() : 0.0;
  const double ny = ref.length > CLine2D::kLenEps ? ref.Ux() : 0.0;
  const bool flipped = w.flipped != 0;
  // Face A: the wall's left face, the body on its right; face B: A moved across the body.
  const double s = flipped ? -w.offset : w.offset + w.thickness;
  // s is face A's distance to the left of the reference line. With offset 0.05 and thickness 0.3,
  // an unflipped body lies 0.05 to 0.35 left, so s is 0.35; a flipped one lies as far to the right
  // and s is -0.05.
  const CLine2D faceA = Line(w.begC.x + s * nx, w.begC.y + s * ny, w.endC.x + s * nx, w.endC.y + s * ny);
  const CLine2D faceB = MovedRight(faceA, w.thickness);
  // The rules were written for walls lying right of their reference lines: the
  // host's unflipped wall is their flipped one.
  bool useA = flipped;
  // Without detection or settings the choice rests on the wall's flip alone.
  if (detect && settings != nullptr) {
    switch (settings->exteriorMode) {
      case 0:  // exterior first in composites, the right side of fills
        useA = !flipped;
        break;
      case 1:  // exterior last, the left side of fills
        useA = flipped;
        break;
      default: {  // the interior area picked from slabs, fills or zones
        // Both strips lie outside the wall and are one thickness wide, a beside face A and b
        // beside face B. The side with more interior area gets the wall line: a = 1.5 and b = 0
        // choose face A.
        const double a = InteriorArea(settings->interiorArea, MovedRight(faceA, -w.thickness), w.thickness);
        const double b = InteriorArea(settings->interiorArea, faceB, w.thickness);
        // Equal areas, such as a wall with interior on both sides or on neither, give no answer,
        // and the command fails rather than guess.
        if (std::fabs(a - b) < kSameArea)
          kl::ThrowAcadExceptionGuid(APIERR_GENERAL, wall.header.guid, "Cannot find exterior side");
        useA = a - b > 0;
      }
    }
  }
  // Face B is turned round so that the body lies right of the wall line in both cases. MovedRight
  // by the thickness therefore gives the opposite face everywhere, and reversed records that start
  // and end have changed places.
  out.line = useA ? faceA : Line(faceB.x2, faceB.y2, faceB.x1, faceB.y1);
  out.reversed = !useA;
  out.wallGuid = wall.header.guid;
  out.bottomElevation = w.bottomOffset + kl::GetStoryTypeX(stories, wall.header.floorInd).level;
  out.thickness = w.thickness;
}

// --- the set --------------------------------------------------------------------------

const CPermitWallLine* CPermitWallLines::Find(const API_Guid& wall) const {
  // Merged lines are found too. The pointer leads into lines_, so it must not be kept across a new
  // Build.
  const auto it = lines_.find(wall);
  return it == lines_.end() ? nullptr : &it->second;
}

// Maps the walls the host lists, not just the chosen elements, so joints with walls outside the
// set are known as well. The built mark is set last, and a failure on the way leaves it false.
void CPermitWallLines::MapWalls(CFrameCmdContext& ctx) {
  relations.walls.clear();
  relations.built = false;
  kl::CElemListHolder all;
  if (const GSErrCode err = all.Fill(HostElemType::Wall, 0, true); err != NoError) kl::ThrowAcadException(err);
  kl::CAcadStoryInfo& stories = ctx.Scope().Stories();
  for (std::size_t i = 0; i < all.Count(); ++i) {
    HostElementRecord wall{};
    all.GetElemX(i, wall);
    relations.AddWall(wall, &stories);
  }
  relations.built = true;
}

// One node serves both for creating and for looking up items, and no set values are used.
void CPermitWallLines::BuildFromPath(CFrameCmdContext& ctx, const kl::CElemListHolder& elements, const char* path,
                                     bool merge, bool trim, bool detect) {
  const XMLItem node = settings_.Root().GetChildByPathX(path);
  Build(ctx, elements, node, node, merge, nullptr, trim, detect);
}

void CPermitWallLines::Build(CFrameCmdContext& ctx, const kl::CElemListHolder& elements, const XMLItem& createNode,
                             const XMLItem& lookupNode, bool merge, const CPermitSetValues* values, bool trim,
                             bool detect) {
  // Must come before the AddWall calls, which read their joints from this map.
  MapWalls(ctx);
  lines_.clear();
  createNode_ = createNode;
  hasSetValues = false;
  if (values != nullptr) {
    setValues = *values;
    hasSetValues = true;
  }
  CPermitItems items(settings_.Services());
  for (std::size_t i = 0; i < elements.Count(); ++i) {
    HostElementRecord wall{};
    // An element gone since it was listed is passed over; any other failed read
    // fails the command rather than leave the wall out.
    if (const GSErrCode err = elements.GetElem(i, wall); err == APIERR_BADID || err == APIERR_DELETED)
      continue;
    else if (err != NoError)
      kl::ThrowAcadExceptionGuid(err, elements.GetItem(i)->guid);
    if (wall.header.typeID != HostElemType::Wall) continue;
    XMLItem item;
    // With set values every wall shares one fixed item. Otherwise a wall for which no item is
    // found stays out of the set.
    if (values != nullptr)
      item = createNode.GetChildByPathX("itemvaluesgiven/create");
    else if (!items.FindCreateItem(lookupNode, wall, item, merge))
      continue;
    AddWall(ctx, wall, item, trim, detect);
  }
  // Joining waits until all lines are in the set, because a neighbour may come later in the
  // elements.
  if (!merge) return;
  for (auto& [guid, line] : lines_) {
    // A join brings in the far end's joints, which may lead to a further wall, so each side is
    // repeated until nothing more joins. Merged lines are refused at once.
    while (JoinCollinear(line, true)) {
    }
    while (JoinCollinear(line, false)) {
    }
  }
}

void CPermitWallLines::AddWall(CFrameCmdContext& ctx, const HostElementRecord& source, const XMLItem& item, bool trim,
                               bool detect) {
  if (source.header.typeID != HostElemType::Wall) return;
  // Trimming changes the ends in this copy and not in the caller's record.
  HostElementRecord wall = source;
  Relations rel = ReadRelations(relations, wall.header.guid);
  if (trim) {
    if (!TrimToFootprint(ctx, wall, rel)) return;
    // Works on the ends and crossings that the footprint trim has left.
    if (wall.wall.logHeight > 1e-4) TrimLogOverhang(settings_, wall, rel);
  }
  CPermitWallLine line;
  MakeWallLine(line, wall, detect, &settings_, ctx.Scope().Stories());
  line.item = item;
  auto joints = [](const std::vector<Related>& list) {
    std::vector<CPermitWallJoint> out;
    for (const Related& r : list) out.push_back({r.guid, r.flag, CPermitWallJoint::kEndToEnd});
    return out;
  };
  line.startJoints = joints(rel.start);
  line.endJoints = joints(rel.end);
  // The relations count from the wall's own start, while the joints belong to the line, whose
  // start is the wall's end when reversed.
  if (line.reversed) std::swap(line.startJoints, line.endJoints);
  for (const Related& r : rel.tee) {
    // A set flag on an unreversed line goes to the start; on a reversed line the same tee is at
    // the end.
    const bool atStart = r.flag != line.reversed;
    (atStart ? line.startJoints : line.endJoints).push_back({r.guid, r.flag, CPermitWallJoint::kTee});
  }
  lines_[wall.header.guid] = std::move(line);
}

bool CPermitWallLines::JoinCollinear(CPermitWallLine& line, bool startSide) {
  if (line.merged) return false;
  bool any = false;
  // The list is replaced when a join succeeds, so it is fetched anew on each pass and the joint is
  // copied out. Entries of the new list before i are passed over here, which is why Build calls
  // again.
  for (std::size_t i = 0; i < (startSide ? line.startJoints : line.endJoints).size(); ++i) {
    const CPermitWallJoint joint = (startSide ? line.startJoints : line.endJoints)[i];
    if (joint.kind != CPermitWallJoint::kEndToEnd) continue;
    const auto found = lines_.find(joint.wallGuid);
    // Skips walls outside the set, the line itself and walls already absorbed, so a closed chain
    // can't go round for ever.
    if (found == lines_.end() || &found->second == &line || found->second.merged) continue;
    CPermitWallLine& o = found->second;
    if (!PermitSameDirection(line.line, o.line)) continue;
    if (std::fabs(line.bottomElevation - o.bottomElevation) > kJoin || std::fabs(line.thickness - o.thickness) > kJoin)
      continue;
    // Lines built from different items need different walls, even when they continue each other.
    if (line.item != o.item) continue;
    // A joint alone isn't enough: the ends must touch within 0.001, and which end of o touches
    // tells which one is its far end.
    const double px = startSide ? line.line.x1 : line.line.x2, py = startSide ? line.line.y1 : line.line.y2;
    bool withStart;
    if (std::hypot(px - o.line.x1, py - o.line.y1) <= kJoin)
      withStart = true;
    else if (std::hypot(px - o.line.x2, py - o.line.y2) <= kJoin)
      withStart = false;
    else
      continue;
    // O's far side becomes this side.
    const std::vector<CPermitWallJoint> far = withStart ? o.endJoints : o.startJoints;
    const double fx = withStart ? o.line.x2 : o.line.x1, fy = withStart ? o.line.y2 : o.line.y1;
    // This end jumps to o's far end and takes over its joints. A line from 0 to 5 with o from 5 to
    // 8 ends at 8, with o's end joints.
    if (startSide) {
      line.startJoints = far;
      SetStart(line.line, fx, fy);
    } else {
      line.endJoints = far;
      SetEnd(line.line, fx, fy);
    }
    // o stays in lines_ with its own geometry, since the doors of its wall are still collected
    // through this pointer. The pointer holds as long as that entry does.
    line.mergedLines.push_back(&o);
    o.merged = true;
    any = true;
  }
  return any;
}

// Starts with square ends and, given a set, extends or cuts both faces to the neighbours' faces.
// For a line from (0,0) to (10,0) with thickness 0.3 and a neighbour going up from (10,0), the
// inner corner stays at (10,0) and the outer one becomes (10.3,-0.3).
void CPermitWallLine::GetFaceLines(CLine2D& inner, CLine2D& outer, bool useOtherThickness,
                                   const CPermitWallLines* set) const {
  inner = line;
  outer = MovedRight(line, thickness);
  if (set == nullptr) return;
  for (const bool atStart : {true, false}) {
    for (const CPermitWallJoint& joint : atStart ? startJoints : endJoints) {
      // Tees don't shape the corners here, unlike in FitToJoints.
      if (joint.kind != CPermitWallJoint::kEndToEnd) continue;
      const CPermitWallLine* o = set->Find(joint.wallGuid);
      if (o == nullptr || o == this) continue;
      double x, y;
      if (Meet(inner, o->line, x, y)) atStart ? SetStart(inner, x, y) : SetEnd(inner, x, y);
      // In that example a neighbour 0.2 thick puts the outer corner at (10.2,-0.3) if its own
      // thickness is used, and at (10.3,-0.3) otherwise. Parallel faces leave the end as it is.
      const CLine2D otherOuter = MovedRight(o->line, useOtherThickness ? o->thickness : thickness);
      if (Meet(outer, otherOuter, x, y)) atStart ? SetStart(outer, x, y) : SetEnd(outer, x, y);
    }
  }
}

// --- queries -----------------------------------------------------------------------------

const CPermitWallLine* CPermitWallLines::FindLineUnder(const CPermitWallLine& w) const {
  // One point, the middle of w's body, stands for the whole wall, so w may reach beyond the line
  // found.
  const CLine2D middle = MovedRight(w.line, w.thickness / 2);
  const double mx = (middle.x1 + middle.x2) / 2, my = (middle.y1 + middle.y2) / 2;
  for (const auto& [guid, r] : lines_) {
    // The absolute value lets lines running in opposite directions match as well.
    if (std::fabs(w.line.Ux() * r.line.Ux() + w.line.Uy() * r.line.Uy()) < kCosOneDegree) continue;
    const double d1 = Distance(r.line, mx, my);
    const double along = Position(r.line, mx, my);
    const double d2 = Distance(MovedRight(r.line, r.thickness), mx, my);
    // The point must lie between the two faces and between the ends. With r 0.3 thick and the
    // point 0.15 right of its line, d1 is 0.15 and d2 is -0.15. The first match in the order of
    // lines_ is returned.
    if (d1 >= 0 && d1 <= r.thickness && along >= 0 && along <= r.line.length && d2 >= -r.thickness && d2 <= 0)
      return &r;
  }
  return nullptr;
}

// Looks at the outer faces' ends after they are fitted to the neighbours. Without lines the result
// is false and point stays untouched.
bool CPermitWallLines::NearestCorner(double x, double y, API_Coord& point) const {
  double best = 1e100;
  for (const auto& [guid, line] : lines_) {
    CLine2D inner, outer;
    line.GetFaceLines(inner, outer, true, this);
    for (const API_Coord& p : {API_Coord{outer.x1, outer.y1}, API_Coord{outer.x2, outer.y2}}) {
      // The comparison below is strict, so of two equally near corners the first one met is kept.
      const double d = std::hypot(p.x - x, p.y - y);
      if (d < best) {
        best = d;
        point = p;
      }
    }
  }
  return !lines_.empty();
}

// Part of the segment is enough: one chosen face sharing at least 0.001 of its length with it
// gives true. With both flags off the result is false.
bool CPermitWallLines::CoversSegment(const CLine2D& segment, bool useInner, bool useOuter) const {
  for (const auto& [guid, line] : lines_) {
    CLine2D inner, outer;
    line.GetFaceLines(inner, outer, true, this);
    for (int f = 0; f < 2; ++f) {
      if (f == 0 ? !useInner : !useOuter) continue;
      CLine2D face = f == 0 ? inner : outer;
      double overlap = 0.0;
      // The overlap length is tested as well, so a face that merely touches the segment at an end
      // doesn't count.
      if (face.CollinearOverlap(segment, kTouch, &overlap, false) && overlap >= kJoin) return true;
    }
  }
  return false;
}
