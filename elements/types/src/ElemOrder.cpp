// The orderings of element parts: lexicographic over exact comparisons of grid
// keys, GUIDs and list positions, so each is a strict weak order.
#include "ElemTypes/ElemOrder.hpp"

#include <cmath>
#include <stdexcept>

#include "GSRoot/Guid.hpp"

namespace {

// Orders planks, relation records and marking points for sorting. Coordinates are first turned
// into whole grid steps by ElemOrderKey, so nearly equal places tie and the next key decides. The
// last key in each ordering is a position or index.
int GuidOrder(const API_Guid& a, const API_Guid& b) { return GS::Guid(a).Compare(GS::Guid(b)); }

bool IsNull(const API_Guid& g) { return GS::Guid(g).IsNull(); }

}  // namespace

// Comparing rounded steps stays transitive, which a tolerance test would not: 0.6 and 1.4 steps
// both give 1, while 1.6 gives 2.
double ElemOrderKey(double value) { return std::round(value / kElemOrderGrid); }

bool CompareRenumPlanks(const CFrameRenumPlankKey& a, const CFrameRenumPlankKey& b, int sortMode) {
  const bool yFirst = sortMode == kSortYx;
  const double a1 = ElemOrderKey(yFirst ? a.minY : a.minX), b1 = ElemOrderKey(yFirst ? b.minY : b.minX);
  if (a1 != b1) return a1 < b1;
  const double a2 = yFirst ? a.minX : a.minY, b2 = yFirst ? b.minX : b.minY;
  if (a2 != b2) return a2 < b2;
  if (const int g = GuidOrder(a.guid, b.guid)) return g < 0;
  return a.position < b.position;
}

bool CompareRelationRecords::operator()(const CFrameRelationRecordKey& a, const CFrameRelationRecordKey& b) const {
  if (const int g = GuidOrder(a.other, b.other)) return g < 0;
  // Among records with the same non-null GUID, those of the own layer type come first; null ones
  // go by position alone.
  if (!IsNull(a.other)) {
    const bool aOwn = a.typeId == layerTypeId_, bOwn = b.typeId == layerTypeId_;
    if (aOwn != bOwn) return aOwn;
  }
  return a.position < b.position;
}

bool CompareMarkingPoints::operator()(std::size_t a, std::size_t b) const {
  const API_Coord& pa = points_.at(a);
  const API_Coord& pb = points_.at(b);
  const double ax = ElemOrderKey(pa.x), bx = ElemOrderKey(pb.x);
  if (ax != bx) return ax < bx;
  const double ay = ElemOrderKey(pa.y), by = ElemOrderKey(pb.y);
  if (ay != by) return ay < by;
  return a < b;
}
