// Fascia beams laid along roof edges (Cladding/FasciaGenerate.hpp).
#include "Cladding/FasciaGenerate.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Cladding/FasciaLinks.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "FasciaStory.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/CmdContext.hpp"
#include "KlgeoPoly/Angles.hpp"

namespace {

constexpr double kMinEdge = 0.1;        // edges this short get no beam
constexpr double kNear = 0.2;           // ends this near a line or a corner count
constexpr double kRising = 5e-4;        // an edge rises above this angle
constexpr double kCell = 2.0;           // the beam index's cell

double PlanLength(const SFasciaPoint& a, const SFasciaPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Finds the field's byte offset within the record and sets the same bytes of the mask, which marks
// the field as changed. The field must be a member of rec itself; a copy would give a meaningless
// offset.
template <class T>
void Mark(HostElementMask& mask, const HostElementRecord& rec, const T& field) {
  const auto at = reinterpret_cast<const UInt8*>(&field) - rec.bytes;
  std::memset(mask.bytes + at, 0xFF, sizeof(T));
}

// The memo's first beam segment; null without segments.
HostSegmentRecord* FirstSegment(HostElementMemo& memo) { return memo.beamSegments; }

// Frees the memo on every way out of the scope, including the early returns and the exceptions of
// CreateFasciaBeam.
struct MemoGuard {
  HostElementMemo memo{};
  ~MemoGuard() { kl::DisposeElemMemo(memo); }
};

// z0 is the absolute height of the beam's start and rise the height gained per unit of plan
// length. With the storey at 3.0, level 2.5 and a slant of 45 degrees, z0 is 5.5 and rise 1, so
// 2.0 further along in plan the axis is at 7.5. A beam not flagged as slanted has rise 0 whatever
// its slantAngle holds.
CFasciaBeamIndex::Entry EntryOf(const HostElementRecord& beam) {
  CFasciaBeamIndex::Entry e;
  e.guid = beam.header.guid;
  e.beg = beam.beam.begC;
  e.end = beam.beam.endC;
  e.z0 = fascia::StoryLevelX(beam.header.floorInd) + beam.beam.level;
  e.rise = beam.beam.isSlanted != 0 ? std::tan(beam.beam.slantAngle) : 0.0;
  e.layer = beam.header.layer;
  return e;
}

// Where two beams' plan lines meet, when their 3D axes pass within 0.001 of each other there.
bool MeetingPoint(const CFasciaBeamIndex::Entry& a, const CFasciaBeamIndex::Entry& b, API_Coord& at) {
  const double ax = a.end.x - a.beg.x, ay = a.end.y - a.beg.y, bx = b.end.x - b.beg.x, by = b.end.y - b.beg.y;
  const double det = ax * by - ay * bx;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  // det divided by both lengths is the sine of the angle between the beams, so scaling the limit
  // by la * lb makes the parallel test independent of their size. Parallel beams would otherwise
  // divide by nearly zero below.
  if (la < 1e-9 || lb < 1e-9 || std::fabs(det) < 1e-9 * la * lb) return false;
  // t is the place along a as a fraction of its length and is not held to 0..1, so the point may
  // lie past an end. For a from (0,0) to (4,0) and b from (5,-1) to (5,3), det is 16 and t is 20 /
  // 16 = 1.25, which gives (5,0). Callers must test themselves how far the point is from the beam
  // ends.
  const double t = ((b.beg.x - a.beg.x) * by - (b.beg.y - a.beg.y) * bx) / det;
  at = {a.beg.x + ax * t, a.beg.y + ay * t};
  // hypot has no sign, so a point behind the start needs the -1 to follow the slope the other way.
  // u does the same for b.
  const double za = a.z0 + a.rise * std::hypot(at.x - a.beg.x, at.y - a.beg.y) * (t < 0 ? -1.0 : 1.0);
  const double u = lb > 0 ? ((at.x - b.beg.x) * bx + (at.y - b.beg.y) * by) / (lb * lb) : 0.0;
  const double zb = b.z0 + b.rise * std::hypot(at.x - b.beg.x, at.y - b.beg.y) * (u < 0 ? -1.0 : 1.0);
  return std::fabs(za - zb) <= 0.001;
}

}  // namespace

// --- the beam index -----------------------------------------------------------------

void CFasciaBeamIndex::Build() {
  entries_.clear();
  live_.clear();
  cells_.clear();
  byGuid_.clear();
  GSHandle list = nullptr;
  GSErrCode err = HostElementGetList(HostElemType::Beam, &list, 0, 0, nullptr);
  if (err != NoError) kl::ThrowAcadException(err, "Error, getting beam");
  std::vector<API_Guid> guids;
  if (list != nullptr) {
    const std::size_t n = std::size_t(BMGetHandleSize(list)) / sizeof(API_Guid);
    const auto* g = reinterpret_cast<const API_Guid*>(*list);
    guids.assign(g, g + n);
    // The guids are copied out first, so the handle is freed before the element reads below, which
    // can throw.
    BMKillHandle(&list);
  }
  for (const API_Guid& guid : guids) {
    HostElementRecord beam{};
    beam.header.guid = guid;
    err = ACAPI_Element_Get(&beam, 0);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "Error, getting beam");
    Put(beam);
  }
  // Set last: if a read throws, Built stays false after a first attempt, and the next call starts
  // again from empty tables.
  built_ = true;
}

void CFasciaBeamIndex::Insert(std::size_t i) {
  const Entry& e = entries_[i];
  const long long x0 = (long long)std::floor((std::min(e.beg.x, e.end.x) - kNear) / kCell);
  const long long x1 = (long long)std::floor((std::max(e.beg.x, e.end.x) + kNear) / kCell);
  const long long y0 = (long long)std::floor((std::min(e.beg.y, e.end.y) - kNear) / kCell);
  const long long y1 = (long long)std::floor((std::max(e.beg.y, e.end.y) + kNear) / kCell);
  for (long long x = x0; x <= x1; ++x)
    for (long long y = y0; y <= y1; ++y) cells_[{x, y}].push_back(i);
}

// The entry and its places in the cells stay, since removing it would shift the indices the cells
// hold.
void CFasciaBeamIndex::Remove(std::size_t i) { live_[i] = false; }

// Adds a beam or replaces the one with the same guid. The old cells may no longer fit, so the old
// entry is switched off and a new one appended. Call it after each change of a beam in the model,
// or Near goes on finding the old position.
void CFasciaBeamIndex::Put(const HostElementRecord& beam) {
  auto it = byGuid_.find(beam.header.guid);
  if (it != byGuid_.end()) Remove(it->second);
  entries_.push_back(EntryOf(beam));
  live_.push_back(true);
  byGuid_[beam.header.guid] = entries_.size() - 1;
  Insert(entries_.size() - 1);
}

// The pointers lead into entries_, so they hold until the next Put or Build, which may move or
// clear that storage.
std::vector<const CFasciaBeamIndex::Entry*> CFasciaBeamIndex::Near(const API_Coord& a, const API_Coord& b,
                                                                  double margin) const {
  std::vector<std::size_t> found;
  const long long x0 = (long long)std::floor((std::min(a.x, b.x) - margin) / kCell);
  const long long x1 = (long long)std::floor((std::max(a.x, b.x) + margin) / kCell);
  const long long y0 = (long long)std::floor((std::min(a.y, b.y) - margin) / kCell);
  const long long y1 = (long long)std::floor((std::max(a.y, b.y) + margin) / kCell);
  for (long long x = x0; x <= x1; ++x)
    for (long long y = y0; y <= y1; ++y) {
      auto it = cells_.find({x, y});
      if (it == cells_.end()) continue;
      for (std::size_t i : it->second)
        if (live_[i]) found.push_back(i);
    }
  // A long beam is found once per cell. Sorting brings equal indices together for unique and
  // returns the beams in the order they were entered.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<const Entry*> out;
  for (std::size_t i : found) out.push_back(&entries_[i]);
  return out;
}

// --- placing ------------------------------------------------------------------------

SFasciaPlacement PlaceFasciaBeam(const SFasciaBeam& def, const SRoofPart& part, SRoofEdge edge, double storyLevel) {
  // Carries the learned beam's offsets from its own roof edge over to this edge. The edge is first
  // shifted for the roof's thickness and turned to match the learned one; then the ends, level,
  // slant and profile angle are derived from it. The edge is a copy, so the caller's stays as it
  // was.
  SFasciaPlacement out;
  // The current roof's thickness against the learned one's.
  if (def.closerTo90) {
    const SFasciaPoint d{part.normalThickness.x - def.vecTo90.x, part.normalThickness.y - def.vecTo90.y,
                         part.normalThickness.z - def.vecTo90.z};
    for (SFasciaPoint* p : {&edge.beg, &edge.end}) p->x += d.x, p->y += d.y, p->z += d.z;
  } else if (def.closerToTop) {
    // Only the height differs here: with a vertical thickness of 0.30 against a learned 0.25, both
    // ends rise by 0.05. With neither flag set the edge is used where it is.
    const double dz = part.vertThickness - def.roofEdgeTop;
    edge.beg.z += dz;
    edge.end.z += dz;
  }
  // Oriented like the learned edge.
  const bool learnedRises = std::atan2(def.edge.end.z - def.edge.beg.z, PlanLength(def.edge.beg, def.edge.end)) > kRising;
  // Level and falling edges both count as not rising, so an edge is turned round when exactly one
  // of the two edges climbs.
  const bool rises = std::atan2(edge.end.z - edge.beg.z, PlanLength(edge.beg, edge.end)) > kRising;
  if (learnedRises != rises) {
    std::swap(edge.beg, edge.end);
    out.swapped = true;
  }
  const double len = PlanLength(edge.beg, edge.end);
  // An edge without plan length takes the x axis as its direction, which avoids dividing by zero.
  const double ux = len > 0 ? (edge.end.x - edge.beg.x) / len : 1.0, uy = len > 0 ? (edge.end.y - edge.beg.y) / len : 0.0;
  // Turning the edge round also turns its left side, and the sign undoes that. On an edge from
  // (0,0) to (10,0), offsets 1 and 0.2 from the start give (1, 0.2); with the ends swapped they
  // give (9, 0.2), still on the same side.
  const double ySign = out.swapped ? -1.0 : 1.0;
  // In the frame at the edge's start (x towards the end) or at its end (x towards the start).
  const auto place = [&](bool atBeg, double x, double y) -> API_Coord {
    const SFasciaPoint& o = atBeg ? edge.beg : edge.end;
    const double xx = atBeg ? ux : -ux, xy = atBeg ? uy : -uy;
    // The y axis is the x axis turned a quarter to the left, so it flips together with x. The same
    // y offset therefore lies on opposite sides at the two ends, and the learned offsets must be
    // measured in these same frames.
    const double yx = -xy, yy = xx;
    return {o.x + xx * x + yx * y * ySign, o.y + xy * x + yy * y * ySign};
  };
  out.beg = place(def.begAnchoredToEdgeBeg != 0, def.begX, def.begY);
  out.end = place(def.endAnchoredToEdgeBeg != 0, def.endX, def.endY);
  const SFasciaPoint& anchor = def.begAnchoredToEdgeBeg != 0 ? edge.beg : edge.end;
  // The level counts from the storey: begZ -0.1 at an anchor height of 6.0 over a storey at 3.0
  // gives 2.9. The anchor is the edge end that the beam's start was measured from.
  out.level = def.begZ + anchor.z - storyLevel;
  out.slant = std::atan2(edge.end.z - edge.beg.z, len);
  // A negative cosine stands for a beam running against its edge, which climbs where the edge
  // falls.
  if (def.cosAngle < 0) out.slant = -out.slant;
  // Turns the beam back to the direction of the edge as it was passed in. The level belongs to the
  // start, so it moves to the other end: level 2.0, plan length 4 and a slant with tangent 0.5
  // give 4.0, and the slant changes sign.
  if (out.swapped) {
    std::swap(out.beg, out.end);
    out.level += std::hypot(out.end.x - out.beg.x, out.end.y - out.beg.y) * std::tan(out.slant);
    out.slant = -out.slant;
  }
  // Along eaves the profile angle makes up for the difference in roof slope: learned on 30 degrees
  // with a profile angle of 10, it becomes -5 on a 45 degree roof. Other edges keep the learned
  // angle.
  out.profileAngle = edge.type == kEdgeEaves ? def.roofAngle + def.profileAngle - part.slope : def.profileAngle;
  return out;
}

namespace {

// Joins the new beam's ends to the listed beams of its layer that meet it within 0.2;
// the listed beams are changed at once (their moved end only).
void JoinEnds(SFasciaRun& run, HostElementRecord& beam, const std::vector<API_Guid>& listed) {
  // The new beam is changed in its record alone and written later by the caller, while a listed
  // beam goes to the model and the index at once.
  CFasciaBeamIndex::Entry self = EntryOf(beam);
  for (const API_Guid& guid : listed) {
    HostElementRecord other{};
    other.header.guid = guid;
    const GSErrCode err = ACAPI_Element_Get(&other, 0);
    // The list may name beams that have since been deleted; these are passed over, while other
    // read errors stop the work.
    if (err == APIERR_DELETED || err == APIERR_BADID) continue;
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "Joining fascia beams");
    if (other.header.typeID != HostElemType::Beam) continue;
    if (other.header.layer != beam.header.layer) continue;
    const CFasciaBeamIndex::Entry o = EntryOf(other);
    API_Coord at{};
    if (!MeetingPoint(self, o, at)) continue;
    // MeetingPoint extends both lines without limit, so this test makes sure the point really lies
    // at an end.
    const auto near = [&at](const API_Coord& p) { return std::hypot(p.x - at.x, p.y - at.y) <= kNear; };
    if (near(beam.beam.begC)) {
      // The start moves along the axis: its level follows the slope.
      const double d = std::hypot(at.x - beam.beam.begC.x, at.y - beam.beam.begC.y);
      // dir is 1 when the point lies towards the beam's end and -1 when it lies behind the start.
      // With rise 0.5 and a start pulled back by 0.1, the level drops by 0.05, which keeps the
      // axis on its line.
      const double dir = ((at.x - beam.beam.begC.x) * (beam.beam.endC.x - beam.beam.begC.x) +
                          (at.y - beam.beam.begC.y) * (beam.beam.endC.y - beam.beam.begC.y)) >= 0 ? 1.0 : -1.0;
      beam.beam.level += self.rise * d * dir;
      beam.beam.begC = at;
    } else if (near(beam.beam.endC)) {
      // Level and slant refer to the start, so moving the end along the axis leaves both as they
      // are.
      beam.beam.endC = at;
    } else {
      continue;
    }
    // The next listed beam must be met with the moved ends, not the old ones.
    self = EntryOf(beam);
    HostElementMask mask{};
    bool moved = false;
    // If neither end of the other beam is near, it stays untouched and just the new beam is fitted
    // to it, as where one runs into the middle of another.
    if (near(other.beam.begC)) {
      const double d = std::hypot(at.x - other.beam.begC.x, at.y - other.beam.begC.y);
      const double dir = ((at.x - other.beam.begC.x) * (other.beam.endC.x - other.beam.begC.x) +
                          (at.y - other.beam.begC.y) * (other.beam.endC.y - other.beam.begC.y)) >= 0 ? 1.0 : -1.0;
      other.beam.level += o.rise * d * dir;
      other.beam.begC = at;
      Mark(mask, other, other.beam.begC);
      Mark(mask, other, other.beam.level);
      moved = true;
    } else if (near(other.beam.endC)) {
      other.beam.endC = at;
      Mark(mask, other, other.beam.endC);
      moved = true;
    }
    if (moved) {
      if (const GSErrCode err = HostElementChange(&other, &mask, nullptr, 0, false); err != NoError)
        kl::ThrowAcadExceptionGuid(err, guid, "Joining fascia beams");
      // The index has to follow the moved end, because LiesOnLine measures against it later in the
      // same run.
      run.beams.Put(other);
    }
  }
}

// Another beam of the floor plan, parallel within 1 degree, whose ends both lie within
// 0.2 of the new beam's axis, or the new beam's ends within 0.2 of its. The distance is
// taken in space: a soffit under the eaves lies 0.2 from the fascia board in plan but
// lower, and is a beam of its own.
double AxisDistance(const API_Coord& p, double pz, const CFasciaBeamIndex::Entry& e) {
  // t is found in plan and held to 0..1, so past an end the distance is taken to that end. For a
  // beam from (0,0) to (4,0) at height 3, the point (5,0) at height 3 has t 1.25, cut to 1, and a
  // distance of 1. A beam without plan length is measured at its start.
  const double dx = e.end.x - e.beg.x, dy = e.end.y - e.beg.y, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.x - e.beg.x) * dx + (p.y - e.beg.y) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double z = e.z0 + e.rise * std::sqrt(l2) * t;
  const double x = e.beg.x + dx * t, y = e.beg.y + dy * t;
  return std::sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) + (pz - z) * (pz - z));
}

bool LiesOnLine(const SFasciaRun& run, const HostElementRecord& beam) {
  const CFasciaBeamIndex::Entry self = EntryOf(beam);
  const API_Coord a = self.beg, b = self.end;
  const double la = std::hypot(b.x - a.x, b.y - a.y);
  if (la < 1e-9) return false;
  for (const CFasciaBeamIndex::Entry* e : run.beams.Near(a, b, kNear)) {
    // A reused beam is still in the index at its old place and must not count as its own double.
    if (std::memcmp(&e->guid, &beam.header.guid, sizeof(API_Guid)) == 0) continue;
    const double lb = std::hypot(e->end.x - e->beg.x, e->end.y - e->beg.y);
    if (lb < 1e-9) continue;
    // The cosine of the angle between the plan directions; its absolute value makes beams running
    // in opposite directions count as parallel.
    const double c = ((b.x - a.x) * (e->end.x - e->beg.x) + (b.y - a.y) * (e->end.y - e->beg.y)) / (la * lb);
    if (std::fabs(c) < kCosOneDegree) continue;
    const double eEndZ = e->z0 + e->rise * lb, selfEndZ = self.z0 + self.rise * la;
    // Tested both ways because either beam may be the shorter. A 2 m piece on a 6 m beam passes by
    // its own ends, although the long beam's ends are far from it. Two 6 m beams overlapping by 3
    // m pass neither test, so both are kept.
    if ((AxisDistance(e->beg, e->z0, self) <= kNear && AxisDistance(e->end, eEndZ, self) <= kNear) ||
        (AxisDistance(a, self.z0, *e) <= kNear && AxisDistance(b, selfEndZ, *e) <= kNear))
      return true;
  }
  return false;
}

}  // namespace

// Takes a reusable beam or the tool's defaults, places it on the edge, joins its ends, applies the
// learned properties, and then writes it to the model. NoError does not mean that a beam was made:
// where one already lies on the line, created stays as it was, so callers compare its size.
GSErrCode CreateFasciaBeam(const CFrameCmdContext& ctx, SFasciaRun& run, const SFasciaBeam& def,
                           const SRoofPart& part, SRoofEdge edge, std::vector<API_Guid>& created,
                           std::vector<API_Guid>* reusable) {
  // Reading the plan's beams is put off until the first beam is placed and then serves the whole
  // run.
  if (!run.beams.Built()) run.beams.Build();
  HostElementRecord beam{};
  MemoGuard memo;
  bool reused = false;
  if (reusable != nullptr && FindReusableBeam(*reusable, edge, beam)) {
    reused = true;
    if (const GSErrCode err = HostElementGetMemo(&beam.header.guid, &memo.memo, HostMemoMask::BeamSegments);
        err != NoError)
      kl::ThrowAcadExceptionGuid(err, beam.header.guid, "Reading a fascia beam");
  } else {
    beam.header.typeID = HostElemType::Beam;
    if (const GSErrCode err = HostElementGetDefaults(&beam, &memo.memo); err != NoError) return err;
    const Int32 profile = kl::AttrIndexByName(HostAttrType::Profile, def.name.c_str());
    if (profile != 0 && FirstSegment(memo.memo) != nullptr) FirstSegment(memo.memo)->seg.profileAttr = profile;
  }
  const Int16 story = part.element.header.floorInd;
  // The level is worked out against the roof's own storey, the same one written to floorInd; the
  // two must agree or the beam lands at the wrong height.
  const SFasciaPlacement at = PlaceFasciaBeam(def, part, edge, fascia::StoryLevelX(story));
  beam.header.floorInd = story;
  const Int32 layer = def.layerName.empty() ? 0 : kl::AttrIndexByName(HostAttrType::Layer, def.layerName.c_str());
  // Without a layer name, or with one the project does not know, the beam goes on the roof's
  // layer.
  beam.header.layer = layer != 0 ? layer : part.element.header.layer;
  HostBeamPart& b = beam.beam;
  b.begC = at.beg;
  b.endC = at.end;
  b.level = at.level;
  b.slantAngle = at.slant;
  b.profileAngle = at.profileAngle;

  std::vector<API_Guid> listed;
  if (reusable != nullptr) listed = *reusable;
  listed.insert(listed.end(), created.begin(), created.end());
  // Comes after the layer and the axis are set, since JoinEnds compares layers and moves the ends
  // and the level. The beams made so far are candidates too, so neighbouring fascias meet at
  // corners.
  JoinEnds(run, beam, listed);

  b.isFlipped = def.isFlipped;
  b.isSlanted = def.slantAngle != 0.0 ? 1 : 0;
  b.isHoleContourOn = def.holeContourOn;
  b.isAutoOnStoryVisibility = def.autoOnStoryVisibility;
  b.holeHeight = def.holeHeight;
  b.holeLevel = def.holeLevel;
  b.holeWidth = def.holeWidth;
  b.viewDepthLimitation = def.viewDepthLimitation;
  b.holeKind = def.holeType;
  b.displayOption = def.displayOption;
  b.homeStoryDifference = def.homeStoryDifference;
  b.cutFillBgPen = def.cutFillBgPen;
  b.cutFillPen = def.cutFillPen;
  b.overrideCutFillBgPen = def.overrideCutFillBgPen;
  b.overrideCutFillPen = def.overrideCutFillPen;
  b.refPen = def.refPen;
  b.showAllAbove = def.showAllAbove;
  b.showAllBelow = def.showAllBelow;
  b.showOnHome = def.showOnHome;
  b.showRelAbove = def.showRelAbove;
  b.showRelHome = def.showRelHome;
  // A beam along a sloped edge slants with it even where the learned one lay level.
  if (b.slantAngle != 0.0) b.isSlanted = 1;

  HostSegmentRecord* seg = FirstSegment(memo.memo);
  // The section and the surfaces are held in the memo's segment, not in the record, so without one
  // they cannot be set.
  if (seg == nullptr) kl::ThrowAcadException(APIERR_GENERAL, "No beam segments?");
  seg->seg.width = def.width;
  seg->seg.height = def.height;
  const Int32 mats[5] = {def.botMat, def.leftMat, def.rightMat, def.topMat, def.sideMat};
  const UInt8 over[5] = {def.botMatOverridden, def.leftMatOverridden, def.rightMatOverridden, def.topMatOverridden,
                         def.sideMatOverridden};
  for (int k = 0; k < 5; ++k) {
    // Materials and their override flags alternate: the right side, k = 2, uses slots 4 and 5. One
    // byte of the flag slot is written and the rest of it keeps its value.
    seg->seg.sideMat[2 * k] = mats[k];
    std::memcpy(reinterpret_cast<UInt8*>(&seg->seg.sideMat[2 * k + 1]), &over[k], 1);
  }
  seg->seg.structureKind = def.modelElemStructure;
  seg->seg.buildingMaterial = def.buildingMaterial;
  // A profile index in the definition replaces the one found by name for a new beam; 0 leaves the
  // segment's profile alone.
  if (def.profileAttr != 0) seg->seg.profileAttr = def.profileAttr;
  seg->seg.sectionKind = Int16(def.profileType);
  b.pen = def.pen;
  b.ltypeInd = def.ltypeInd;
  b.sectLtype = def.sectLtype;
  b.sectPen = def.sectPen;
  b.nSegments = 1;

  // Placed after JoinEnds, so the test sees the final axis.
  if (LiesOnLine(run, beam)) return NoError;

  if (reused) {
    // Of the record just the storey, layer and placement are marked for the change. The section
    // and surfaces go along in the memo's segments.
    HostElementMask mask{};
    Mark(mask, beam, beam.header.floorInd);
    Mark(mask, beam, beam.header.layer);
    Mark(mask, beam, b.level);
    Mark(mask, beam, b.begC);
    Mark(mask, beam, b.endC);
    Mark(mask, beam, b.slantAngle);
    Mark(mask, beam, b.isSlanted);
    Mark(mask, beam, b.profileAngle);
    if (const GSErrCode err = HostElementChange(&beam, &mask, &memo.memo, HostMemoMask::BeamSegments, false);
        err != NoError)
      kl::ThrowAcadExceptionGuid(err, beam.header.guid, "Placing a reused fascia beam");
  } else {
    if (const GSErrCode err = HostElementCreate(&beam, &memo.memo); err != NoError) return err;
  }
  // Follows the write because the guid of a new beam is known from then on; the index, the created
  // list and the edge link all use it.
  run.beams.Put(beam);
  created.push_back(beam.header.guid);
  LinkBeamToEdge(edge, beam);
  (void)ctx;
  return NoError;
}

// Lays each beam of the fascia on each edge of the same type in the roof's parts. A fascia without
// readable beams returns -7003, while planes that cannot be collected end the call without an
// error. The planes are shared between roofs and collected just when they are not classified yet.
GSErrCode ApplyFasciaToRoof(const CFrameCmdContext& ctx, SFasciaRun& run, CFramePolyRoofConverter& planes,
                            const XMLItem& fascia, const HostElementRecord& roof, std::vector<API_Guid>& created,
                            std::vector<API_Guid>* reusable) {
  std::vector<SFasciaBeam> defs;
  if (!ReadFasciaBeams(fascia, defs)) return -7003;
  if (!planes.Classified() && !planes.Collect()) return NoError;
  const char* id = fascia.GetAttr("id");
  const std::string fasciaId = id != nullptr ? id : "";
  for (const SRoofPart& part : planes.Parts()) {
    if (std::memcmp(&part.element.header.guid, &roof.header.guid, sizeof(API_Guid)) != 0) continue;
    std::vector<API_Guid> mine;
    for (const SFasciaBeam& def : defs)
      for (const SRoofEdge& edge : part.edges) {
        // An edge of exactly 0.1 gets no beam. The negated form also drops a length that is not a
        // number.
        if (edge.type != def.edge.type || !(edge.Length() > kMinEdge)) continue;
        const std::size_t before = created.size();
        if (const GSErrCode err = CreateFasciaBeam(ctx, run, def, part, edge, created, reusable); err != NoError)
          return err;
        // Takes over what this call added, which may be nothing: with 5 beams before and 6 after,
        // the one at index 5 goes into mine.
        mine.insert(mine.end(), created.begin() + std::ptrdiff_t(before), created.end());
      }
    // Each roof records only the beams laid on it now.
    RecordRoofFascias(mine, roof, fasciaId);
  }
  return NoError;
}

// Appends the outcome to message and reports model errors as exceptions. With no planes to collect
// or nothing selected, it appends the fixed text and creates nothing.
void ApplyFasciaToSelection(const CFrameCmdContext& ctx, const CFascia& fascia, const std::vector<API_Guid>& elements,
                            std::string& message) {
  CFramePolyRoofConverter planes;
  if (!planes.Collect() || elements.empty()) {
    message += "CFrameFasciaHandler::ApplyToSel not implemented";
    return;
  }
  SFasciaRun run;
  // One list and one run serve all roofs, so beams on neighbouring roofs are joined to each other
  // and not laid twice on a shared line.
  std::vector<API_Guid> created;
  for (const API_Guid& guid : elements) {
    HostElementRecord roof{};
    roof.header.guid = guid;
    if (const GSErrCode err = ACAPI_Element_Get(&roof, 0); err != NoError)
      kl::ThrowAcadExceptionGuid(err, guid, "Applying fascia \"%s\"", fascia.Id().c_str());
    // Selected elements that are not roofs are passed over, so a selection without roofs still
    // ends in "OK".
    if (roof.header.typeID != HostElemType::Roof) continue;
    // No reusable list is given, so existing fascia beams are not moved and each beam laid here is
    // a new one.
    if (const GSErrCode err = ApplyFasciaToRoof(ctx, run, planes, fascia.node, roof, created, nullptr); err != NoError)
      kl::ThrowAcadExceptionGuid(err, guid, "Applying fascia \"%s\"", fascia.Id().c_str());
  }
  message += "OK";
}
