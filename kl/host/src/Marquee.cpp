// The marquee as a polygon, the single-element fallback, and keeping list
// entries inside the marquee.
//
// The host hands the marquee over as a handle of points, 1-based and closed
// like a memo polygon (index 0 unused, the last point repeats the first); the
// same layout is built for the fallback so that Restore can hand it back.
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Marquee.hpp"

namespace kl {

namespace {

// Coincident points of the closing repeat.
constexpr double kSamePointEps = 1e-5;

struct MemoGuard {
  HostElementMemo memo{};
  ~MemoGuard() { DisposeElemMemo(memo); }
};

// The marquee points from the host's handle, without the unused first entry
// and the closing repeat.
std::vector<API_Coord> MarqueePoints(GSConstHandle h) {
  std::vector<API_Coord> pts;
  if (h == nullptr) return pts;
  const size_t n = size_t(BMGetHandleSize(h)) / sizeof(API_Coord);
  const API_Coord* p = reinterpret_cast<const API_Coord*>(*h);
  for (size_t i = 1; i < n; ++i) pts.push_back(p[i]);
  if (pts.size() > 1) {
    const API_Coord& a = pts.front();
    const API_Coord& b = pts.back();
    if (std::abs(a.x - b.x) < kSamePointEps && std::abs(a.y - b.y) < kSamePointEps) pts.pop_back();
  }
  return pts;
}

// The points of the polygon's outer contour, in order.
std::vector<API_Coord> OuterPoints(const CklgeoPoly& poly) {
  std::vector<API_Coord> pts;
  for (const CklgeoVertex& v : poly.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) break;
    pts.push_back({v.x, v.y});
    if ((v.status & PGEdgeContourEnd) != 0) break;
  }
  return pts;
}

// A handle of the points in the host's marquee layout; null when memory runs out.
GSHandle MarqueeHandle(const std::vector<API_Coord>& pts) {
  GSHandle h = BMAllocateHandle(GSSize((pts.size() + 2) * sizeof(API_Coord)), 0, 0);
  if (h == nullptr) return nullptr;
  API_Coord* out = reinterpret_cast<API_Coord*>(*h);
  out[0] = API_Coord{0, 0};
  for (size_t i = 0; i < pts.size(); ++i) out[i + 1] = pts[i];
  out[pts.size() + 1] = pts.front();
  return h;
}

bool BoxOutline(const HostElementRecord& element, CklgeoPoly& outline) {
  API_Box3D box{};
  if (HostDatabase_GetElementBox(&element.header, &box) != NoError) return false;
  outline.Clear();
  outline.AddPoint(box.xMin, box.yMin);
  outline.AddPoint(box.xMax, box.yMin);
  outline.AddPoint(box.xMax, box.yMax);
  outline.AddPoint(box.xMin, box.yMax);
  return outline.Finish();
}

}  // namespace

void ClearSelectionInfo(HostSelectionInfo& info) { info = HostSelectionInfo{}; }

CAcadMarquee::CAcadMarquee() = default;

CAcadMarquee::~CAcadMarquee() { Reset(); }

void CAcadMarquee::Reset() {
  BMKillHandle(&info.marquee);
  ClearSelectionInfo(info);
  polygon.Clear();
}

bool ElemOutline(const HostElementRecord& element, CklgeoPoly& outline) {
  MemoGuard memo;
  const UInt64 parts = HostMemoMask::Polygon | HostMemoMask::BeamSegments | HostMemoMask::ColumnSegments;
  HostElementHeader head = element.header;
  if (HostElementGetMemo(&head.guid, &memo.memo, parts) != NoError) return false;
  outline.Clear();
  if (outline.FromElemShape(element, memo.memo)) return outline.IsFinished() || outline.Finish();
  if (!outline.FromMemoPolygon(memo.memo, true)) return false;
  return outline.IsFinished() || outline.Finish();
}

bool CAcadMarquee::Read(bool singleElementFallback) {
  Reset();
  if (HostSelectionGet(&info, nullptr, false, true, 0) != NoError) {
    Reset();
    return false;
  }
  switch (info.typeID) {
    case HostSelType::MarqueePoly:
    case HostSelType::MarqueeHorBox:
    case HostSelType::MarqueeRotBox: {
      // The host gives every kind as its corner points (a rotated box already rotated).
      const std::vector<API_Coord> pts = MarqueePoints(info.marquee);
      for (const API_Coord& c : pts) polygon.AddPoint(c.x, c.y);
      if (pts.size() < 3 || !polygon.Finish()) {
        polygon.Clear();
        return false;
      }
      return true;
    }
    default:
      break;
  }
  if (!singleElementFallback) {
    Reset();
    return false;
  }

  CElemListHolder selected;
  if (selected.FillFromSelection(0, false, true, false, true) != NoError || selected.Count() != 1) {
    Reset();
    return false;
  }
  HostElementRecord rec{};
  CklgeoPoly outline;
  CklgeoPoly contour;
  if (selected.GetElem(0, rec) != NoError || !ElemOutline(rec, outline) || !outline.CopyOuterContour(contour)) {
    Reset();
    return false;
  }
  const std::vector<API_Coord> pts = OuterPoints(contour);
  if (pts.size() < 2) {
    Reset();
    return false;
  }
  BMKillHandle(&info.marquee);
  const Int32 kind = HostSelType::MarqueePoly;
  ClearSelectionInfo(info);
  info.typeID = kind;
  info.marquee = MarqueeHandle(pts);
  if (info.marquee == nullptr) {
    Reset();
    return false;
  }
  polygon = contour;
  return true;
}

bool CAcadMarquee::Restore() {
  if (info.typeID != HostSelType::MarqueePoly && info.typeID != HostSelType::MarqueeHorBox &&
      info.typeID != HostSelType::MarqueeRotBox)
    return false;
  return ACAPI_Selection_SetMarquee(&info) == NoError;
}

bool KeepInMarquee(CElemListHolder& list) {
  CAcadMarquee marquee;
  if (!marquee.Read(false)) return false;

  struct Kept {
    Int32 type;
    API_Guid guid;
  };
  std::vector<Kept> kept;
  bool dropped = false;
  for (size_t i = 0; i < list.Count(); ++i) {
    const CElemListHolder::CElem* entry = list.GetItem(i);
    HostElementRecord rec{};
    bool keep = true;
    if (list.GetElem(i, rec) == NoError && marquee.polygon.IsFinished()) {
      CklgeoPoly outline;
      if (ElemOutline(rec, outline) || BoxOutline(rec, outline)) {
        CklgeoPolyResultList meet;
        Int16 error = 0;
        CklgeoPoly::Intersection(marquee.polygon, outline, meet, error, nullptr, true);
        // Apart operands give an empty result without error; a failed
        // intersection says nothing about the element, so it stays.
        keep = error != 0 || !meet.empty();
      }
    }
    if (keep)
      kept.push_back({entry->type, entry->guid});
    else
      dropped = true;
  }
  if (dropped) {
    list.Clear();
    for (const Kept& k : kept) list.AddElemByGuid(k.type, k.guid);
  }
  return true;
}

}  // namespace kl
