// The element drawer's state: items and their memos, resetting, the extent and the
// rotated box, the geometry shared by drawing and creating, and the measuring of an
// element in a rotated frame. Drawing is in ElemDrawerDraw.cpp, creating in
// ElemDrawerCreate.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemDrawer.hpp"

namespace {

constexpr double kTwoPi = GS::TwoPi;

// Walks the segment's crossings: the first inside event opens the piece, the next
// event closes it and stops the walk.
struct SegmentPiece {
  bool haveStart = false;
  bool haveEnd = false;
  API_Coord start{};
  API_Coord end{};
};

int CollectPiece(void* data, double x, double y, bool inside, int /*kind*/) {
  auto* piece = static_cast<SegmentPiece*>(data);
  if (!piece->haveStart) {
    if (inside) {
      piece->start = {x, y};
      piece->haveStart = true;
    }
    return 0;
  }
  piece->end = {x, y};
  piece->haveEnd = true;
  return 1;
}

// The angle reduced into [0, 2 pi).
double Reduced(double a) { return GS::ReduceAngle(a); }

}  // namespace

// --- items -------------------------------------------------------------------------

// An empty memo costs no host call: items are moved around in their vector, and
// every moved-from item is destroyed.
void CAcadElemDrawer::DisposeMemo(HostElementMemo& memo) {
  static const HostElementMemo kEmpty{};
  if (std::memcmp(&memo, &kEmpty, sizeof memo) != 0) kl::DisposeElemMemo(memo);
  std::memset(&memo, 0, sizeof memo);
}

CAcadElemDrawer::Item::~Item() { DisposeMemo(memo); }

CAcadElemDrawer::Item::Item(Item&& other) noexcept
    : source(other.source), record(other.record), memo(other.memo) {
  std::memset(&other.memo, 0, sizeof other.memo);
}

CAcadElemDrawer::Item& CAcadElemDrawer::Item::operator=(Item&& other) noexcept {
  if (this != &other) {
    DisposeMemo(memo);
    source = other.source;
    record = other.record;
    memo = other.memo;
    std::memset(&other.memo, 0, sizeof other.memo);
  }
  return *this;
}

void CAcadElemDrawer::RotBox::Extend(double x, double y) {
  const double dx = x - origin.x, dy = y - origin.y;
  const double u = dx * axisU.x + dy * axisU.y;
  const double v = dx * axisV.x + dy * axisV.y;
  uMin = std::min(uMin, u);
  vMin = std::min(vMin, v);
  uMax = std::max(uMax, u);
  vMax = std::max(vMax, v);
}

// --- life cycle --------------------------------------------------------------------

CAcadElemDrawer::CAcadElemDrawer() = default;

CAcadElemDrawer::~CAcadElemDrawer() {
  FreeItemMemos();
  DisposeDrawingMemo();
}

void CAcadElemDrawer::DisposeDrawingMemo() { DisposeMemo(drawingMemo); }

void CAcadElemDrawer::FreeItemMemos() {
  items.clear();  // every item disposes its own memo
}

GSErrCode CAcadElemDrawer::Reset(const API_Box* clip) {
  state = kStateIdle;
  std::memset(&drawingRecord, 0, sizeof drawingRecord);
  DisposeDrawingMemo();
  clipping = false;
  hasContent = false;
  clipPoly.Clear();
  if (clip != nullptr) {
    clipBox = *clip;
    clipPoly.SetRect(clip->xMin, clip->yMin, clip->xMax, clip->yMax);
    clipping = true;
  } else {
    clipBox = API_Box{-kFar, -kFar, kFar, kFar};
  }
  bounds = API_Box{kFar, kFar, -kFar, -kFar};
  primError = NoError;
  hatchFill = HatchFill();
  FreeItemMemos();
  return HostDatabase_GetDrawingScale(&drawingScale);
}

GSErrCode CAcadElemDrawer::BeginCollect(const API_Box* clip) {
  const GSErrCode err = Reset(clip);
  state = kStateCollecting;
  return err;
}

// --- extent ------------------------------------------------------------------------

void CAcadElemDrawer::AddPoint(double x, double y) {
  bounds.xMin = std::min(bounds.xMin, x);
  bounds.yMin = std::min(bounds.yMin, y);
  bounds.xMax = std::max(bounds.xMax, x);
  bounds.yMax = std::max(bounds.yMax, y);
  if (rotBox != nullptr) rotBox->Extend(x, y);
}

void CAcadElemDrawer::AddBox(double xMin, double yMin, double xMax, double yMax) {
  AddPoint(xMin, yMin);
  AddPoint(xMax, yMin);
  AddPoint(xMin, yMax);
  AddPoint(xMax, yMax);
}

// --- geometry ------------------------------------------------------------------------

bool CAcadElemDrawer::ClipSegment(const CklgeoPoly& poly, API_Coord& a, API_Coord& b) {
  SegmentPiece piece;
  poly.ForEachSegmentCrossing(a.x, a.y, b.x, b.y, &piece, &CollectPiece, true);
  if (!piece.haveStart || !piece.haveEnd) return false;
  a = piece.start;
  b = piece.end;
  return true;
}

bool CAcadElemDrawer::BoxesOverlap(const API_Box& a, const API_Box& b) {
  return a.xMin - b.xMax <= kBoxTolerance && b.xMin - a.xMax <= kBoxTolerance &&
         a.yMin - b.yMax <= kBoxTolerance && b.yMin - a.yMax <= kBoxTolerance;
}

API_Box CAcadElemDrawer::ArcBox(const HostArcPart& arc) {
  // Point at parameter t: centre + a cos t * main axis + s b sin t * other axis, with
  // s = -1 for an arc mirrored on its main axis.
  const double a = arc.r, b = arc.r * arc.ratio;
  const double s = arc.reflected ? -1.0 : 1.0;
  const double c = std::cos(arc.mainAxisDir), n = std::sin(arc.mainAxisDir);
  auto at = [&](double t) {
    const double lx = a * std::cos(t), ly = s * b * std::sin(t);
    return API_Coord{arc.origC.x + lx * c - ly * n, arc.origC.y + lx * n + ly * c};
  };
  double sweep = Reduced(arc.endAng - arc.begAng);
  const bool whole = arc.whole != 0 || arc.head.typeID == HostElemType::Circle || sweep == 0.0;
  if (whole) sweep = kTwoPi;
  API_Box box{kFar, kFar, -kFar, -kFar};
  auto add = [&](double t) {
    const API_Coord p = at(t);
    box.xMin = std::min(box.xMin, p.x);
    box.yMin = std::min(box.yMin, p.y);
    box.xMax = std::max(box.xMax, p.x);
    box.yMax = std::max(box.yMax, p.y);
  };
  add(arc.begAng);
  add(arc.begAng + sweep);
  // Where x and y turn: dx/dt = 0 and dy/dt = 0, each twice per turn.
  const double tx = std::atan2(-s * b * n, a * c);
  const double ty = std::atan2(s * b * c, a * n);
  for (double t : {tx, tx + kTwoPi / 2, ty, ty + kTwoPi / 2})
    if (whole || Reduced(t - arc.begAng) <= sweep) add(t);
  return box;
}

// --- measuring -----------------------------------------------------------------------

bool CAcadElemDrawer::AddElemRotBoundBox(const HostElementRecord& element, RotBox& box) {
  CAcadElemDrawer drawer;
  drawer.options = kOptExplode;
  drawer.rotBox = &box;
  drawer.BeginCollect(nullptr);
  drawer.DrawElem(element);
  drawer.rotBox = nullptr;
  if (!box.IsEmpty()) return true;
  API_Box3D b{};
  if (HostDatabase_GetElementBox(&element.header, &b) != NoError)
    return false;
  box.Extend(b.xMin, b.yMin);
  box.Extend(b.xMax, b.yMin);
  box.Extend(b.xMin, b.yMax);
  box.Extend(b.xMax, b.yMax);
  return true;
}
