// A dimension line of an element drawing (Drawings/DimElem.hpp).
#include "Drawings/DimElem.hpp"

#include <algorithm>
#include <cmath>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlLua/XmlToElem.hpp"

namespace {

// Points along the line closer than this are one point.
constexpr double kSamePoint = 0.0001;

// Owns the memo of one create call, so the handles put into it are released on the normal return
// and when an exception leaves CreateElem.
struct DimMemo {
  HostElementMemo memo{};
  ~DimMemo() { kl::DisposeElemMemo(memo); }
};

}  // namespace

void CFrameDimElem::Init(const API_Coord& point, const API_Coord& direction, Int16 story,
                         const XMLItem& dimLineSettings) {
  // Starting from a fresh record keeps nothing of an earlier Init; the settings are converted
  // last, over the tool's defaults.
  record_ = HostElementRecord{};
  record_.header.typeID = HostElemType::Dimension;
  if (const GSErrCode err = HostElementGetDefaults(&record_, nullptr); err != NoError)
    kl::ThrowAcadException(err, "CFrameDimElem: the dimension tool's defaults cannot be read");
  record_.header.floorInd = story;
  if (!dimLineSettings.IsEmpty()) {
    kl::CAcadXmlToElem converter;
    converter.Init(&record_, nullptr);
    converter.ParseChildren(dimLineSettings, false);
    converter.Finish();
  }
  origin_ = point;
  const double length = std::hypot(direction.x, direction.y);
  // A unit direction makes positions true distances from origin_: (3, 4) becomes (0.6, 0.8). A
  // zero vector falls back to the x axis instead of dividing by zero.
  direction_ = length > 0 ? API_Coord{direction.x / length, direction.y / length} : API_Coord{1, 0};
  positions_.clear();
}

// Positions are kept in order of arrival, since CreateElem sorts a copy; one within kSamePoint of
// a stored position is dropped.
void CFrameDimElem::AddPosition(double position) {
  for (const double p : positions_)
    if (std::fabs(p - position) < kSamePoint) return;
  positions_.push_back(position);
}

void CFrameDimElem::PlaceLineAt(const API_Coord& point) {
  // Across the line only: the positions keep their meaning.
  const double along = (point.x - origin_.x) * direction_.x + (point.y - origin_.y) * direction_.y;
  // With origin (0, 0), direction (1, 0) and point (5, 3), along is 5 and the origin becomes (0,
  // 3).
  origin_ = API_Coord{point.x - direction_.x * along, point.y - direction_.y * along};
}

void CFrameDimElem::SetPos(double x, double y, double, double, bool) { origin_ = API_Coord{x, y}; }

void CFrameDimElem::GetPos(double& x, double& y) const {
  x = origin_.x;
  y = origin_.y;
}

void CFrameDimElem::GetSize(double& width, double& height) const {
  width = height = 0;
  if (positions_.empty()) return;
  double scale = 1;
  if (HostDatabase_GetDrawingScale(&scale) != NoError) scale = 1;
  // Scale 50 with textSize 2 gives 50 * 2 * 0.001 = 0.1; a scale up to 1.1, or one that cannot be
  // read, takes the fixed 0.1.
  const double textHeight = scale > 1.1 ? scale * record_.dimension.textSize * 0.001 : 0.1;
  const double offset = textOffsetFactor * textHeight;
  double xMin = origin_.x, xMax = origin_.x, yMin = origin_.y, yMax = origin_.y;
  const auto take = [&](double px, double py) {
    // The second point lies to the left of the direction by the text offset, so the box has room
    // for the text as well.
    for (const API_Coord p : {API_Coord{px, py}, API_Coord{px - offset * direction_.y, py + offset * direction_.x}}) {
      xMin = std::min(xMin, p.x);
      xMax = std::max(xMax, p.x);
      yMin = std::min(yMin, p.y);
      yMax = std::max(yMax, p.y);
    }
  };
  take(origin_.x, origin_.y);
  for (const double p : positions_) take(origin_.x + direction_.x * p, origin_.y + direction_.y * p);
  width = xMax - xMin;
  height = yMax - yMin;
}

API_Guid CFrameDimElem::CreateElem() {
  // A dimension needs two points; with fewer nothing is created and the GUID stays empty.
  if (positions_.size() < 2) return API_Guid{};
  std::vector<double> sorted = positions_;
  std::sort(sorted.begin(), sorted.end());
  const Int32 n = Int32(sorted.size());
  DimMemo memo;
  // Slot 0 is a filler and the points fill 1 to n, hence n + 1 slots. Three positions give four
  // coords and the ends {0, 3}.
  memo.memo.coords = BMAllocateHandle(GSSize((n + 1) * sizeof(API_Coord)), 0, 0);
  memo.memo.pends = BMAllocateHandle(GSSize(2 * sizeof(Int32)), 0, 0);
  if (memo.memo.coords == nullptr || memo.memo.pends == nullptr)
    kl::ThrowAcadException(APIERR_MEMFULL, "CFrameDimElem: the dimension's points");
  auto* c = reinterpret_cast<API_Coord*>(*memo.memo.coords);
  c[0] = API_Coord{0, 0};
  for (Int32 i = 0; i < n; ++i)
    c[i + 1] = API_Coord{origin_.x + direction_.x * sorted[std::size_t(i)], origin_.y + direction_.y * sorted[std::size_t(i)]};
  auto* ends = reinterpret_cast<Int32*>(*memo.memo.pends);
  ends[0] = 0;
  ends[1] = n;
  // The host writes the new GUID into this copy, so record_ stays usable for another call.
  HostElementRecord made = record_;
  if (const GSErrCode err = HostElementCreate(&made, &memo.memo); err != NoError)
    kl::ThrowAcadException(err, "CFrameDimElem: the dimension cannot be created");
  return made.header.guid;
}
