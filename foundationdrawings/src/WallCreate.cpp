// Foundation walls from wall lines: the walls of each line's item, their labels and
// empty doors (WallLines.hpp, WallCreate.hpp).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "Core/Tolerances.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "FoundationDrawings/PermitScript.hpp"
#include "FoundationDrawings/WallCreate.hpp"
#include "FoundationDrawings/WallLines.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlHost/WallRelations.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/IntervalSet.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"
#include "WallLineGeometry.hpp"

using namespace permitgeo;

namespace {

constexpr double kThinnest = 1e-4;       // a thinner wall is not made
constexpr double kDoorTolerance = 1e-5;  // door intervals
constexpr double kDoorEnd = 5e-4;        // a door must reach this far into the wall
constexpr double kDoorHeight = 1.0;      // an empty door without a door of the source
constexpr double kShortSource = 0.2;     // a source wall shorter than this gets no label
constexpr double kTwoPi = 2 * 3.14159265358979323846;
constexpr const char* kEmptyDoorUnId =
    "{F6FAB810-3A56-4C74-8EB8-B58738A9EE9B}-{00000000-0000-0000-0000-000000000000}";

// The comparison is case-sensitive and an unnamed node matches nothing, unlike the "textlabel"
// test in CreateWall, which ignores case.
bool NamedExactly(const XMLItem& node, const char* name) {
  const char* own = node.GetName();
  return own != nullptr && std::strcmp(own, name) == 0;
}

// A memo freed on every path.
struct MemoScope {
  HostElementMemo memo{};
  ~MemoScope() { kl::DisposeElemMemo(memo); }
};

// BMKillHandle gets the handle's address because it nulls what it frees; MemoScope disposes of the
// same memo later and must not meet a dangling handle.
void FreePolygon(HostElementMemo& memo) {
  for (GSHandle* h : {&memo.coords, &memo.pends, &memo.parcs, &memo.vertexIDs, &memo.edgeIDs})
    if (*h != nullptr) BMKillHandle(h);
}

// A wall's bottomOffset is relative to its story, so adding this level gives an absolute height
// and subtracting it goes back.
double StoryLevelX(CFrameCmdContext& ctx, Int16 story) {
  return kl::GetStoryTypeX(ctx.Scope().Stories(), story).level;
}

// A door of a source wall along the wall line.
struct SourceDoor {
  double location = 0;  // along the wall line
  double width = 0, height = 0, sill = 0;
};

}  // namespace

// --- expressions ---------------------------------------------------------------------

Int32 CPermitWallLinesEval::LookupSymbol(const char* name, double& value) {
  // Without set values no name is resolved here. With them the name's index in
  // kPermitSetValueSymbols, matched regardless of case, also selects the value, so the two must
  // keep the same order.
  if (values_ != nullptr)
    for (int i = 0; i < 7; ++i)
      if (StrCmpNoCase(name, kPermitSetValueSymbols[i]) == 0) {
        value = PermitSetValue(*values_, i);
        return kl::kEvalSymFound;
      }
  return kl::kEvalSymUnknown;
}

// NaN and infinity end in an exception that quotes the expression, so they can't spread into the
// coordinates and offsets computed from it.
double CPermitWallLinesEval::EvalFinite(const char* expression) {
  const double value = EvalX(expression);
  if (!std::isfinite(value))
    throw std::runtime_error(std::string(expression != nullptr ? expression : "") + ": not a finite number");
  return value;
}

// The result is always true because a bad number leaves by EvalFinite's exception, in which case
// *value stays unwritten.
bool CPermitWallLinesXmlToElem::ParseNumber(const char* text, double* value) {
  *value = eval_.EvalFinite(text);
  return true;
}

// --- walls ----------------------------------------------------------------------------

void CPermitWallLines::CreateAll(CFrameCmdContext& ctx, IPermitInfoText* infoText) {
  // Names are checked for merged lines too, since the merged test sits in CreateWall. An unknown
  // child throws after the walls before it have already been created.
  for (auto& [guid, line] : lines_) {
    for (Int32 i = 0, n = line.item.GetChildCount(); i < n; ++i) {
      const XMLItem child = line.item.GetChild(i);
      if (!NamedExactly(child, "wall"))
        XMLException::Throw(child, "Unknown type to create: %s", child.GetName() != nullptr ? child.GetName() : "");
      CreateWall(ctx, line, child, infoText);
    }
  }
}

// Expects the record's ends to be already moved right by c. Each neighbour is moved by the same c
// before the two are intersected, so the new walls meet at their own corner. With c = 0.1, a line
// from (0,0) to (10,0) lies at y = -0.1, a neighbour going up from (10,0) lies at x = 10.1, and
// the end becomes (10.1,-0.1).
void CPermitWallLines::FitToJoints(const CPermitWallLine& line, HostElementRecord& record, double c) const {
  CLine2D r = Line(record.wall.begC, record.wall.endC);
  for (const bool atStart : {true, false})
    for (const CPermitWallJoint& joint : atStart ? line.startJoints : line.endJoints) {
      // A joined wall outside the set gives null and leaves this end as it is. Tee joints are
      // fitted as well as end joints.
      const CPermitWallLine* o = Find(joint.wallGuid);
      if (o == nullptr || o == &line) continue;
      double x, y;
      // Meet works on infinite lines, so the end may be lengthened or shortened. Where several
      // joints sit at one end, the last one that isn't parallel decides.
      if (Meet(r, MovedRight(o->line, c), x, y)) atStart ? SetStart(r, x, y) : SetEnd(r, x, y);
    }
  record.wall.begC = {r.x1, r.y1};
  record.wall.endC = {r.x2, r.y2};
}

void CPermitWallLines::CreateWall(CFrameCmdContext& ctx, CPermitWallLine& line, const XMLItem& item,
                                  IPermitInfoText* infoText) {
  // The line that absorbed this one already spans its length, so a wall here would lie on top of
  // that one.
  if (line.merged) return;
  CPermitWallLinesEval eval(hasSetValues ? &setValues : nullptr);
  CPermitWallLinesXmlToElem converter(eval);
  const char* doorType = item.GetAttr("doortype");
  // 0 makes no doors, 1 makes them with the default height, 2 takes sill and height from the
  // source doors; an unknown text counts as 0.
  const int doors = doorType == nullptr ? 0 : std::strcmp(doorType, "always") == 0 ? 1
                                          : std::strcmp(doorType, "intersect") == 0 ? 2 : 0;
  HostElementRecord record{};
  MemoScope memo;
  const char* defaults = item.GetAttr("defaults");
  // With "org" the new wall starts from the source wall's own record and memo, otherwise from the
  // host's wall defaults. Both branches fill the same memo, which MemoScope frees even when a
  // later step throws.
  if (defaults != nullptr && std::strcmp(defaults, "org") == 0) {
    record.header.guid = line.wallGuid;
    GSErrCode err = ACAPI_Element_Get(&record, 0);
    if (err == NoError) err = HostElementGetMemo(&line.wallGuid, &memo.memo, HostMemoMask::All);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, line.wallGuid);
    // The guid was needed to read the source; it is cleared so that the record no longer names
    // that wall.
    record.header.guid = API_Guid{};
  } else {
    record.header.typeID = HostElemType::Wall;
    if (const GSErrCode err = HostElementGetDefaults(&record, &memo.memo); err != NoError)
      kl::ThrowAcadException(err);
  }
  // A plain straight wall on the wall line, its body right of its reference line (a
  // flipped wall of the host), its outline made anew from the record.
  FreePolygon(memo.memo);
  HostWallPart& w = record.wall;
  record.header.typeID = HostElemType::Wall;
  // The unset marks let the settings choose story and layer; whatever is still unset after Finish
  // gets the destination's below.
  record.header.floorInd = kPermitStoryUnset;
  record.header.layer = kPermitLayerUnset;
  record.header.groupGuid = API_Guid{};
  record.header.hotlinkGuid = API_Guid{};
  w.bottomOffset = 0;
  w.begC = {line.line.x1, line.line.y1};
  w.endC = {line.line.x2, line.line.y2};
  w.flipped = 1;
  w.offset = 0;
  w.logHeight = 0;
  w.angle = 0;
  w.slantAngle = 0;
  if (w.structureKind == 2) w.structureKind = w.composite != 0 ? 1 : 0;
  w.profile = 0;
  w.profile2 = 0;
  w.thickness1 = w.thickness;
  if (const char* zoff = item.GetAttr("zoff")) w.bottomOffset += eval.EvalFinite(zoff);

  XMLItem label;
  converter.Init(&record, nullptr);
  // A text label is set aside, since it becomes an element of its own once the wall exists; the
  // other children go into the wall record. If there are several labels, the last one read is
  // used.
  auto apply = [&](const XMLItem& node) {
    for (Int32 i = 0, n = node.GetChildCount(); i < n; ++i) {
      const XMLItem child = node.GetChild(i);
      if (child.GetName() != nullptr && StrCmpNoCase(child.GetName(), "textlabel") == 0)
        label = child;
      else
        converter.ParseTag(child, true);
    }
  };
  // The named settings are applied before the item's own children, so where both set the same
  // thing the item's value stands.
  if (const char* named = item.GetAttr("settings")) {
    const std::string path = std::string("settings/") + named;
    apply(createNode_.GetChildByPathX(path.c_str()));
  }
  apply(item);
  converter.Finish();
  // The thickness the settings gave, kept against the joints' fitting below.
  const double thickness = w.thickness;

  // c is how far the new wall's reference line moves right of the wall line; it stays 0 without
  // "dist".
  double c = 0;
  if (const char* dist = item.GetAttr("dist")) {
    const char* refSide = item.GetAttr("refside");
    int anchor = 0;
    if (refSide != nullptr && std::strcmp(refSide, "out") == 0)
      anchor = 2;
    else if (refSide != nullptr && std::strcmp(refSide, "mid") == 0)
      anchor = 1;
    else if (refSide != nullptr && std::strcmp(refSide, "ui") == 0)
      anchor = setValues.anchor >= 0 && setValues.anchor <= 2 ? setValues.anchor : 0;
    // Anchor 0 measures dist from the wall line, 1 from the source's middle and 2 from its far
    // face, the last two to the new wall's right face. With a source 0.3 thick, a new wall 0.2
    // thick and dist 0.02, c is 0.02 for anchor 0, 0.02 + 0.15 - 0.2 = -0.03 for 1, and 0.3 - 0.02
    // - 0.2 = 0.08 for 2.
    c = eval.EvalFinite(dist);
    if (anchor == 2) c = line.thickness - c - thickness;
    if (anchor == 1) c = c + line.thickness / 2 - thickness;
    const CLine2D moved = MovedRight(Line(w.begC, w.endC), c);
    w.begC = {moved.x1, moved.y1};
    w.endC = {moved.x2, moved.y2};
  }
  // Must follow the move, with the same c, or the neighbours would be intersected at another
  // distance than this wall's.
  FitToJoints(line, record, c);
  const XMLItem root = settings_.Root();
  if (record.header.floorInd == kPermitStoryUnset) record.header.floorInd = GetDestinationStory(root, ctx);
  if (record.header.layer == kPermitLayerUnset) record.header.layer = GetDestinationLayer(root, ctx);
  // Needs the story settled above. A line bottom at 2.7 on a story at level 3.0 adds -0.3, on top
  // of any offset from zoff or the settings.
  w.bottomOffset += line.bottomElevation - StoryLevelX(ctx, record.header.floorInd);
  // Leaves quietly: no wall, label or doors are made and lastStory keeps its value.
  if (thickness < kThinnest) return;
  if (const GSErrCode err = HostElementCreate(&record, &memo.memo); err != NoError)
    kl::ThrowAcadExceptionGuid(err, line.wallGuid);
  lastStory = record.header.floorInd;
  // The label's texts come from the source wall, which is read afresh because the record now
  // describes the new wall.
  if (!label.IsEmpty()) {
    HostElementRecord source{};
    if (const GSErrCode err = kl::GetElemByGuid(0, line.wallGuid, source); err != NoError)
      kl::ThrowAcadExceptionGuid(err, line.wallGuid);
    CreateLabel(ctx, settings_, record, label, infoText, source);
  }
  if (doors != 0) CreateEmptyDoors(ctx, line, record, doors);
}

// --- empty doors ------------------------------------------------------------------------

void CPermitWallLines::CreateEmptyDoors(CFrameCmdContext& ctx, const CPermitWallLine& line,
                                        const HostElementRecord& created, int doorType) {
  // The created wall is read back, so the doors are placed against the ends, height and bottom the
  // host holds.
  HostElementRecord wall{};
  if (const GSErrCode err = kl::GetElemByGuid(HostElemType::Wall, created.header.guid, wall); err != NoError)
    kl::ThrowAcadExceptionGuid(err, created.header.guid);
  CIntervalSet intervals(kDoorTolerance);
  std::vector<SourceDoor> sourceDoors;
  double sourceBottom = 0;
  // The merged lines get no wall of their own, so their doors must be collected for this one.
  std::vector<const CPermitWallLine*> sources{&line};
  sources.insert(sources.end(), line.mergedLines.begin(), line.mergedLines.end());
  for (const CPermitWallLine* s : sources) {
    HostElementRecord source{};
    if (const GSErrCode err = kl::GetElemByGuid(HostElemType::Wall, s->wallGuid, source); err != NoError)
      kl::ThrowAcadExceptionGuid(err, s->wallGuid);
    // One bottom serves the doors of the merged walls too, because JoinCollinear accepts bottoms
    // at most 0.001 apart.
    if (s == &line) sourceBottom = source.wall.bottomOffset + StoryLevelX(ctx, source.header.floorInd);
    const CLine2D ref = Line(source.wall.begC, source.wall.endC);
    kl::CAcadGuidList list;
    if (const GSErrCode err = list.FillWallOpenings(s->wallGuid, HostElemType::Door); err != NoError)
      kl::ThrowAcadExceptionGuid(err, s->wallGuid);
    for (std::size_t i = 0; i < list.Count(); ++i) {
      HostElementRecord door{};
      if (const GSErrCode err = list.GetElem(i, door); err != NoError) kl::ThrowAcadExceptionGuid(err, s->wallGuid);
      double x, y;
      // objLoc counts along the source's own reference line, which may run the other way or start
      // elsewhere than the wall line. Going through the plan point converts it: on a wall 10 long
      // with a reversed line, a door at 3 lands at 7, and with width 0.9 its interval is 6.55 to
      // 7.45.
      ref.PointAt(door.opening.objLoc, x, y);
      const double p = Position(line.line, x, y);
      intervals.Add(p - door.opening.width / 2, p + door.opening.width / 2);
      sourceDoors.push_back({p, door.opening.width, door.opening.height, door.opening.lower});
    }
  }
  // Leaving before the library lookup means a missing door part is an error only when a door is
  // wanted.
  if (intervals.GetCount() == 0) return;
  Int32 part = 0;
  if (const GSErrCode err = kl::FindLibPart(kEmptyDoorUnId, part, nullptr, 0); err != NoError || part <= 0)
    kl::ThrowAcadExceptionGuid(err != NoError ? err : APIERR_BADNAME, line.wallGuid, "Creating empty door failed.");
  const CLine2D n = Line(wall.wall.begC, wall.wall.endC);
  const double createdBottom = wall.wall.bottomOffset + StoryLevelX(ctx, wall.header.floorInd);
  for (const Interval1D& iv : intervals.Intervals()) {
    HostElementRecord door{};
    door.header.typeID = HostElemType::Door;
    {
      // The defaults' memo is freed at the end of this block; the door keeps just the record.
      MemoScope defaults;
      if (const GSErrCode err = HostElementGetDefaults(&door, &defaults.memo); err != NoError)
        kl::ThrowAcadExceptionGuid(err, line.wallGuid, "Creating empty door failed.");
    }
    door.header.typeID = HostElemType::Door;
    door.header.guid = API_Guid{};
    door.header.floorInd = wall.header.floorInd;
    door.header.layer = wall.header.layer;
    door.opening.owner = wall.header.guid;
    door.opening.libInd = part;
    double mx, my;
    // The fitting may have moved the new wall's start, so the interval's middle is converted once
    // more. If the new wall starts 0.1 before the wall line, a middle at 7 becomes location 7.1.
    line.line.PointAt((iv.from + iv.to) / 2, mx, my);
    const double location = Position(n, mx, my);
    door.opening.objLoc = location;
    door.opening.revealDepth = 0;
    door.opening.reflected = 0;
    door.opening.oside = 0;
    door.opening.refSide = 0;
    door.opening.linkedGuid = API_Guid{};
    double sill = 0, height = kDoorHeight;
    // Type 1 keeps sill 0 and the default height. Type 2 takes both from the first source door
    // that overlaps the interval; other doors in the same interval are not looked at.
    if (doorType == 2) {
      bool skip = false;
      for (const SourceDoor& d : sourceDoors)
        if (iv.from < d.location + d.width / 2 && d.location - d.width / 2 < iv.to) {
          // The sill is carried over as an absolute height. With a source bottom at 0, a door sill
          // of 0.2 and a new bottom at -0.5 it becomes 0.7, so a new wall 0.6 high lies wholly
          // below the door and gets none. A door ending below the new wall's bottom is skipped
          // likewise.
          sill = sourceBottom + d.sill - createdBottom;
          height = d.height;
          skip = sill + 0.001 > wall.wall.height || height + sill - 0.001 < 0;
          break;
        }
      if (skip) continue;
    }
    const double width = iv.to - iv.from;
    door.opening.width = width;
    door.opening.height = height;
    door.opening.lower = sill;
    door.opening.sill = sill;
    kl::CParamHandler params(true);
    if (!params.OpenLibPart(part))
      kl::ThrowAcadExceptionGuid(params.GetErrCode() != NoError ? params.GetErrCode() : APIERR_GENERAL, line.wallGuid,
                                 "Creating empty door failed.");
    // The part's parameters repeat the width and height set in the record, so that the two agree.
    params.SetNum("A", width);
    params.SetNum("B", height);
    // A door must overlap the stretch from 0 to the wall line's length by more than kDoorEnd at
    // both ends. Width 0.9 at location -0.45 ends at 0 and is dropped.
    if (!(location + width / 2 > kDoorEnd && location - width / 2 + kDoorEnd < line.line.length)) continue;
    CreatePreparedMarker(door, params, "Creating empty door failed.", line.wallGuid);
  }
}

// --- labels ------------------------------------------------------------------------------

void CreateLabel(CFrameCmdContext& ctx, const CPermitSettings& settings, const HostElementRecord& wall,
                 const XMLItem& node, IPermitInfoText* infoText, const HostElementRecord& source) {
  HostElementRecord record{};
  kl::CParamHandler params(true);
  // The marker definition fills record and params first; story, layer, position and angle are then
  // set over it.
  CreateDetMarker(ctx.Services(), record, params, settings.GetNode("settings/markingdef"));
  record.header.floorInd = wall.header.floorInd;
  record.header.layer = wall.header.layer;
  if (wall.header.typeID != HostElemType::Wall)
    kl::ThrowAcadExceptionGuid(0, wall.header.guid, "CreateLabel: Unknown parent element");
  const HostWallPart& w = wall.wall;
  // The middle of the footprint: the host's wall lies left of its reference line from
  // its offset on, a flipped one right of it.
  const CLine2D ref = Line(w.begC, w.endC);
  // Counted positive to the left. A flipped wall with offset 0 and thickness 0.2 gives -0.1, so
  // for a wall running along x the label lies 0.1 below the reference line.
  const double across = (w.flipped != 0 ? -1.0 : 1.0) * (w.offset + w.thickness / 2);
  const double nx = ref.length > CLine2D::kLenEps ? -ref.Uy() : 0.0;
  const double ny = ref.length > CLine2D::kLenEps ? ref.Ux() : 0.0;
  record.object.pos = {(w.begC.x + w.endC.x) / 2 + across * nx, (w.begC.y + w.endC.y) / 2 + across * ny};
  // Along the wall; a wall lying left of its reference line (the host's unflipped
  // one) reads the other way.
  double angle = std::atan2(w.endC.y - w.begC.y, w.endC.x - w.begC.x) + (w.flipped == 0 ? kPi : 0.0);
  // Brings the angle into 0 up to a full turn, with values just short of a full turn taken as 0,
  // so that the range test below gets one form of each direction.
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0) angle += kTwoPi;
  if (std::fabs(angle - kTwoPi) < 1e-5) angle = 0;
  // Keeps the text from standing on its head: angles from 135 up to, but not including, 315
  // degrees are turned by half a circle. 180 becomes 0 and 270 becomes 90, while 90 stays; 135
  // becomes -45, so the result can be negative.
  const char* adjust = node.GetAttr("adjustangle");
  if (adjust != nullptr && std::strcmp(adjust, "1") == 0 && angle >= 2.356194490192345 && angle < 5.497787143782138)
    angle -= kPi;
  record.object.angle = angle;
  // The top of the wall, relative to the story that the label shares with it.
  record.object.level = w.height + w.bottomOffset;
  if (infoText != nullptr) {
    bool make = true;
    // The length tested is the source wall's, not that of the new wall, which the joints may have
    // changed.
    if (source.header.typeID == HostElemType::Wall &&
        std::hypot(source.wall.endC.x - source.wall.begC.x, source.wall.endC.y - source.wall.begC.y) < kShortSource)
      make = false;
    std::vector<std::string> texts;
    const Int32 id = infoText->GetInfoText(&source, texts);
    // An id of -1 suppresses the label, 0 leaves the marker's own iTypeID, and 4 has the texts set
    // with 2 instead of 1.
    if (id == -1) make = false;
    std::vector<std::u16string> wide;
    for (const std::string& t : texts) wide.push_back(GS::ToUtf16(t, CC_Default));
    SetMarkerTexts(params, wide, id == 4 ? 2 : 1);
    if (id != 0) params.SetNum("iTypeID", id);
    if (!make) return;
  }
  // Runs after the texts, position and angle are set, so the node's items work on the finished
  // marker.
  ApplyMarkerItems(ctx, node, record, &params, &wall, settings.ScriptOptions());
  CreatePreparedMarker(record, params, "Creating label failed");
}
