// One weatherboard run: collecting the faces of openings, the planes of wall faces,
// the stored sets of openings, and the faces an update rebuilds from them.
#include "Cladding/CoverHandler.hpp"

#include <cmath>
#include <cstring>

#include "Cladding/CoverTypes.hpp"
#include "Core/KindRegistry.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "CoverRead.hpp"

namespace {

// Two faces lean alike when their slants differ by at most 0.1 degree.
constexpr double kSlantTolerance = 0.0017453292519943296;

bool IsOpening(const HostElementRecord& e) {
  return e.header.typeID == HostElemType::Window || e.header.typeID == HostElemType::Door;
}

// A GUID made from the GUIDs of the run's openings (FNV-1a over their bytes, two
// seeds), marked as a version 4 GUID: the same openings give the same GUID.
API_Guid RunGroupGuid(const kl::GuidSet& openings) {
  // Both hash words take in each byte of each GUID in the set's iteration order, starting from
  // different seeds so that the two halves of the result differ. An empty set leaves just the
  // seeds, which still make a fixed GUID.
  UInt64 h[2] = {1469598103934665603ull, 1099511628211ull * 7919};
  for (const API_Guid& g : openings) {
    const auto* p = reinterpret_cast<const unsigned char*>(&g);
    for (std::size_t i = 0; i < sizeof g; ++i)
      for (UInt64& x : h) x = (x ^ p[i]) * 1099511628211ull;
  }
  unsigned char bytes[16];
  std::memcpy(bytes, h, sizeof bytes);
  // The version and variant marks overwrite six bits of the hash: the high half of byte 6 becomes
  // 4, and the top two bits of byte 8 become binary 10. A byte 8 of 0xC7, for example, turns into
  // 0x87.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  API_Guid out{};
  std::memcpy(&out, bytes, sizeof out);
  return out;
}

}  // namespace

CFrameCoverHandler::CFrameCoverHandler(const CFrameCmdContext& context, CFrameCoverXml& typesFile)
    : ctx(context), types(typesFile), openingScript(context, typesFile) {}

CFrameCoverHandler::~CFrameCoverHandler() = default;

void CFrameCoverHandler::Log(const char* text) const { ctx.Log(nullptr, text); }

// The right plane gets the normal n and the left plane -n, so both normals point towards the wall
// body and a positive distance moves a plane outwards, against its normal. UpdateFaces tells a
// stored left face from a right one by these signs, so they must change together.
void GetWallFacePlanes(const CFrameCmdContext& ctx, const HostElementRecord& wall, double leftDistance,
                       double rightDistance, CFrameCoverPlane& left, CFrameCoverPlane& right) {
  const HostWallPart& w = wall.wall;
  const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y, len = std::hypot(dx, dy);
  // A wall shorter than 1e-5 gets a zero direction instead of a division by almost nothing; the
  // length test on y below covers the same case.
  const double ux = len < 1e-5 ? 0 : dx / len, uy = len < 1e-5 ? 0 : dy / len;
  // The body lies left of the reference line from `offset` on; a flipped wall mirrors it.
  const double t = std::fabs(w.thickness), side = w.flipped ? -1.0 : 1.0;
  const double near = side * w.offset, far = side * (w.offset + t);
  // Offsets count along the left normal. With offset 0.05 and thickness 0.20 an unflipped wall
  // gives l = 0.25 and r = 0.05; flipped, near is -0.05 and far is -0.25, so l = -0.05 and r =
  // -0.25.
  const double l = std::max(near, far), r = std::min(near, far);
  // One normal n serves both faces, so a wall whose two slants differ cannot be described here and
  // is refused.
  if (std::fabs(HostWallSlant(w) - HostWallSlant2(w)) > kSlantTolerance)
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, wall.header.guid, "Double slanted walls not supported.");
  Vec3D n{-uy, ux, 0};
  const double slant = HostWallSlant(w);
  if (std::fabs(slant - GS::Pi / 2) > kSlantTolerance) {
    // Turned about the wall's direction: (u x n) is up.
    const double a = slant - GS::Pi / 2;
    // An upright wall skips this step. At a slant of 80 degrees a is -10 degrees, so n keeps 0.985
    // of its horizontal part and gets a vertical part of -0.174.
    n = n * std::cos(a) + Vec3D{0, 0, 1} * std::sin(a);
  }
  const HostStoryRecord* story = ctx.Scope().Stories().GetStory(wall.header.floorInd);
  if (story == nullptr)
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, wall.header.guid, "GetStoryTypeX(%d)", int(wall.header.floorInd));
  const double h0 = w.bottomOffset + story->level;
  const Vec3D x{ux, uy, 0};
  // For an upright wall along +x, n is (0,1,0) and this product is (0,0,1), so y runs up the face.
  // Both planes share the same x and y axes.
  Vec3D y = (n * -1.0).Cross(x);
  const double yl = y.Length();
  if (yl > 0) y = y * (1.0 / yl);
  auto fill = [&](CFrameCoverPlane& p, const Vec3D& origin, const Vec3D& normal) {
    p.origin[0] = origin.x, p.origin[1] = origin.y, p.origin[2] = origin.z;
    p.wall = wall.header.guid;
    p.x[0] = x.x, p.x[1] = x.y, p.x[2] = x.z;
    p.y[0] = y.x, p.y[1] = y.y, p.y[2] = y.z;
    p.a = normal.x, p.b = normal.y, p.c = normal.z;
    // With this d, a*x + b*y + c*z + d is zero at the origin point and so on the whole plane.
    p.d = -normal.Dot(origin);
  };
  // The body offsets l and r are horizontal at the height of the wall's bottom, while the side
  // distances below follow n and so stay perpendicular to a leaning face.
  const Vec3D R{w.begC.x - uy * r, w.begC.y + ux * r, h0};
  const Vec3D L{w.begC.x - uy * l, w.begC.y + ux * l, h0};
  fill(right, R - n * rightDistance, n);
  fill(left, L + n * leftDistance, n * -1.0);
}

void CFrameCoverHandler::AddElem(const HostElementRecord& element) {
  // Openings in one wall bring the same wall here repeatedly. Returning early also keeps an
  // opening's stored sets from being appended to its records a second time.
  if (elements.count(element.header.guid) != 0) return;
  auto holder = std::make_shared<CFrameElemRelations>();
  coverread::Open(*holder, element);
  elements[element.header.guid] = holder;
  if (!IsOpening(element)) return;
  for (const auto& entry : holder->relations.Relations()) {
    const CFrameRelation& rel = entry.second;
    if (rel.type != kRelCoverHolder) continue;
    CFrameElemRelations set;
    coverread::Open(set, rel.guid);
    // The set and its member elements are queued for deletion because new faces are to replace
    // them. UpdateFaces takes the sets with updating switched off back out, so it has to call this
    // method first.
    deleteSet.insert(rel.guid);
    for (const auto& member : set.relations.Relations())
      if (member.second.type == kRelCoverMember) deleteSet.insert(member.second.guid);
    auto record = std::make_shared<CoverHolderRecord>();
    record->Read(rel.guid, set.store);
    records[element.header.guid].push_back(record);
  }
}

void CFrameCoverHandler::MakeOpeningFaces(const HostElementRecord& wall, const HostElementRecord& opening,
                                          const CFrameCoverSide& left, const CFrameCoverSide& right,
                                          std::vector<CFrameCoverFacePtr>& out, const API_Guid& group) {
  CFrameCoverPlane leftPlane, rightPlane;
  GetWallFacePlanes(ctx, wall, left.distance, right.distance, leftPlane, rightPlane);
  auto f1 = std::make_shared<CFrameCoverLines>();
  f1->openings.insert(opening.header.guid);
  f1->groupGuid = group;
  CFrameCoverOpeningFrame frame;
  // Without usable opening edges neither side gets a face, and the caller's list stays as it was.
  if (!GetOpeningEdgesX(openingScript, opening, frame, f1->geo.lines, f1->geo.polys, false)) return;
  // b is the frame's depth from one wall face and e the depth left on the other side of it.
  // Thickness 0.30, position 0.05 and frame thickness 0.07 give b = 0.05 and e = 0.18.
  const double b = frame.position, e = std::fabs(wall.wall.thickness) - b - frame.thickness;
  const bool c = frame.anchor != 0, d = opening.opening.oside != 0;
  // The left face takes b when exactly one of c and d is set and e otherwise; the right face takes
  // the other one. In the example above, with both unset, left gets 0.18 and right 0.05.
  const double leftDepth = d ? (c ? e : b) : (c ? b : e);
  const double rightDepth = d ? (c ? b : e) : (c ? e : b);
  auto f2 = std::make_shared<CFrameCoverLines>();
  // The copy is made before SetFace, so both faces start from the same edges, openings and group
  // and differ just in plane, depth and side.
  f2->CopyFrom(*f1);
  f1->SetFace(leftPlane, leftDepth, left);
  f1->opening = opening.header.guid;
  // A side without a type id yields no face, which is how a run covers one side of the wall alone.
  if (!left.TypeId().empty()) out.push_back(f1);
  f2->SetFace(rightPlane, rightDepth, right);
  f2->opening = opening.header.guid;
  if (!right.TypeId().empty()) out.push_back(f2);
}

void CFrameCoverHandler::CombineFaces(std::vector<CFrameCoverFacePtr>& out, std::vector<CFrameCoverFacePtr> in) {
  CombineCoverFaces(
      out, std::move(in),
      [&](const std::string& typeId, CFrameCoverCombineRules& rules) {
        const XMLItem type = types.FindType(typeId);
        // Clearing first means a type that is not found combines with empty rules, not with those
        // of the type asked for before.
        rules.Clear();
        if (!type.IsEmpty()) types.ReadCombineRules(type, false, rules);
      },
      [&](const char* text) { Log(text); });
}

void CFrameCoverHandler::CollectFaces(const std::vector<API_Guid>& list, CFrameCoverToolSettings& settings,
                                      bool onlyExisting) {
  kl::CAcadWaitCursor wait;
  for (CFrameCoverSide* s : {&settings.side1, &settings.side2}) {
    s->placement = settings.placement;
    s->updateOff = settings.updateOff;
  }
  // A fresh collection has no change map, so a pointer left from an earlier UpdateFaces is
  // dropped.
  changes = nullptr;
  faces.clear();
  std::vector<API_Guid> chosen;
  kl::GuidSet seen;
  auto add = [&](const API_Guid& g) {
    if (seen.insert(g).second) chosen.push_back(g);
  };
  if (!onlyExisting) {
    chosen = list;
  } else {
    for (const API_Guid& guid : list) {
      HostElementRecord e{};
      if (!coverread::ReadLiving(guid, e)) continue;
      const bool plank = e.header.typeID == HostElemType::Object &&
                         ctx.Services().Kinds().IsLibPartOf(e.object.libInd, FramePart::Timber);
      if (!IsOpening(e) && !plank) continue;
      // The opening is added before its set is looked up, so one that has no set yet still takes
      // part.
      if (IsOpening(e)) add(guid);
      CFrameElemRelations own;
      coverread::Open(own, e);
      // A picked plank or opening leads through its first holder to the source openings of that
      // set, so picking one board brings in the whole run. The seen set stops an opening reached
      // by several boards from being added twice.
      const CFrameRelation* holder = own.relations.FirstOfType(kRelCoverHolder);
      if (holder == nullptr) continue;
      CFrameElemRelations set;
      coverread::Open(set, holder->guid);
      for (const auto& entry : set.relations.Relations()) {
        if (entry.second.type != kRelCoverSource) continue;
        HostElementRecord source{};
        if (coverread::ReadLiving(entry.second.guid, source) && IsOpening(source)) add(source.header.guid);
      }
    }
  }
  kl::GuidSet openingSet;
  std::vector<HostElementRecord> openings;
  for (const API_Guid& guid : chosen) {
    HostElementRecord e{};
    if (!coverread::ReadLiving(guid, e) || !IsOpening(e)) continue;
    openings.push_back(e);
    openingSet.insert(guid);
  }
  // The group GUID needs the complete set of living openings, hence the separate loop above; all
  // faces made below then carry the same one.
  const API_Guid group = RunGroupGuid(openingSet);
  settings.side1.sideFlag = 1;
  settings.side2.sideFlag = 0;
  std::vector<CFrameCoverFacePtr> local;
  for (const HostElementRecord& opening : openings) {
    AddElem(opening);
    HostElementRecord wall{};
    if (const GSErrCode err = kl::GetElemByGuid(0, opening.opening.owner, wall); err != NoError)
      kl::ThrowAcadExceptionGuid(err, opening.opening.owner, "CFrameCoverHandler::CollectFaces: the wall");
    AddElem(wall);
    const Int32 m = settings.placement;
    // Side 1 goes on the left unless the placement is right, or follows an opening whose oside is
    // 0; then the two sides swap.
    const bool side2Left = m == kCoverPlaceRight || (m == kCoverPlaceAsOpening && opening.opening.oside == 0);
    const CFrameCoverSide& left = side2Left ? settings.side2 : settings.side1;
    const CFrameCoverSide& right = side2Left ? settings.side1 : settings.side2;
    MakeOpeningFaces(wall, opening, left, right, local, group);
  }
  CombineFaces(faces, std::move(local));
}

void CFrameCoverHandler::UpdateFaces(const kl::GuidSet& openings, kl::GuidSet& deleteFrom,
                                     const CFrameChangeHandler::ChangeMap* changeMap) {
  kl::CAcadWaitCursor wait;
  changes = changeMap;
  // The caller's pending deletions move into deleteSet and its own set is emptied, so sets that
  // are kept below can be taken off one common list.
  deleteSet.insert(deleteFrom.begin(), deleteFrom.end());
  deleteFrom.clear();
  faces.clear();
  std::vector<CFrameCoverFacePtr> local;
  for (const API_Guid& guid : openings) {
    HostElementRecord opening{};
    if (!coverread::ReadLiving(guid, opening) || !IsOpening(opening)) continue;
    AddElem(opening);
    HostElementRecord wall{};
    if (const GSErrCode err = kl::GetElemByGuid(0, opening.opening.owner, wall); err != NoError)
      kl::ThrowAcadExceptionGuid(err, opening.opening.owner, "CFrameCoverHandler::UpdateFaces: the wall");
    AddElem(wall);
    CFrameCoverSide left{}, right{};
    const CFrameElemRelations& own = *elements[guid];
    // An opening without relations has no stored set to rebuild, so it gives no faces.
    if (own.relations.Empty()) continue;
    // The wall's direction before the change decides the sides: a turned wall keeps
    // each set on the side it was made on.
    HostWallPart w = wall.wall;
    if (changes != nullptr) {
      const auto it = changes->find(wall.header.guid);
      if (it != changes->end() && it->second.HasPrevious() && it->second.previous.header.typeID == HostElemType::Wall)
        w = it->second.previous.wall;
    }
    // (rx, ry) is the unit normal to the right of the wall's direction; a zero-length wall leaves
    // it at zero.
    double rx = w.endC.y - w.begC.y, ry = -(w.endC.x - w.begC.x);
    const double rl = std::hypot(rx, ry);
    if (rl > 0) rx /= rl, ry /= rl;
    API_Guid group{};
    for (const auto& entry : own.relations.Relations()) {
      const CFrameRelation& rel = entry.second;
      if (rel.type != kRelCoverHolder) continue;
      CFrameElemRelations holder;
      if (!coverread::Open(holder, rel.guid)) continue;
      CoverHolderRecord record;
      if (!record.Read(rel.guid, holder.store)) continue;
      // A set with updating switched off stays as it is: it leaves the deletion list with its
      // members, is noted in keptHolders, and its side is not filled in for a rebuild.
      if (record.side.updateOff != 0) {
        for (const auto& member : holder.relations.Relations())
          if (member.second.type == kRelCoverMember) deleteSet.erase(member.second.guid);
        deleteSet.erase(rel.guid);
        keptHolders.insert(rel.guid);
        continue;
      }
      // Just the horizontal part of the stored normal is compared, scaled to unit length, so a
      // leaning face is matched like an upright one.
      double nx = record.plane.a, ny = record.plane.b;
      const double nl = std::hypot(nx, ny);
      if (nl > 0) nx /= nl, ny /= nl;
      // For a wall along +x, (rx, ry) is (0,-1). A stored right face has the normal (0,1), the
      // sums are 0 and the set goes right; a left face has (0,-1), the sum is 2 and it goes left.
      const bool opposite = std::fabs(nx + rx) + std::fabs(ny + ry) < 5e-4;
      (opposite ? right : left) = record.side;
      // Both faces of the opening share one group GUID, that of the last set read.
      group = record.groupGuid;
    }
    MakeOpeningFaces(wall, opening, left, right, local, group);
  }
  CombineFaces(faces, std::move(local));
}
