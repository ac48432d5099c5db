// A truss in renumbering (Trusses/Truss.hpp): its comparison, its data and the shape
// classes of a run.
//
// Trusses are alike when their thickness, shape class and supports agree within
// kCompareGrid. Comparing the values with that tolerance would not be an order (a ~ b
// and b ~ c do not give a ~ c), so every value is put on the grid of the tolerance
// first and the grid numbers are compared: a strict weak order, whatever order the
// trusses are listed in.
#include <cmath>

#include "KlHost/ParamArray.hpp"
#include "Trusses/Truss.hpp"

namespace {

// Thicknesses and support positions and heights closer than this are equal.
constexpr double kCompareGrid = 0.0001;

Int64 OnGrid(double value) { return std::llround(value / kCompareGrid); }

int Sign(Int64 a, Int64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

std::vector<Int64> ArrayOnGrid(kl::CParamHandler& params, const char* name) {
  std::vector<Int64> values;
  kl::CParamArrayRef array;
  if (!params.GetArrayParam(name, array)) return values;
  for (Int32 r = 0; r < array.Rows(); ++r) values.push_back(OnGrid(array.GetNum(r, 0)));
  return values;
}

// A shorter list first, else the first unequal pair.
int CompareLists(const std::vector<Int64>& a, const std::vector<Int64>& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

bool Coincide(const CklgeoPoly& a, const CklgeoPoly& b) {
  const bool emptyA = !a.IsFinished(), emptyB = !b.IsFinished();
  if (emptyA || emptyB) return emptyA && emptyB;
  return CklgeoPoly::IsSameArea(a, b);
}

}  // namespace

const CFrameTruss::SCompareData& CFrameTruss::CompareData() {
  if (compare_.read) return compare_;
  SCompareData data;
  double count = 0;
  params_.GetNum("supportcount", count);
  data.supportCount = OnGrid(count);
  data.xs = ArrayOnGrid(params_, "supportx");
  data.ys = ArrayOnGrid(params_, "supporty");
  data.read = holdCompare_;
  compare_ = std::move(data);
  return compare_;
}

void CFrameTruss::HoldCompareData(bool hold) {
  holdCompare_ = hold;
  compare_ = SCompareData{};
}

int CFrameTruss::Compare(IFrameRenumElem& otherElem) {
  auto& other = static_cast<CFrameTruss&>(otherElem);
  if (&other == this) return 0;
  if (int c = Sign(OnGrid(elem_.object.yRatio), OnGrid(other.elem_.object.yRatio))) return c;
  if (shapeClass != other.shapeClass) return shapeClass < other.shapeClass ? -1 : 1;
  const SCompareData mine = CompareData();
  const SCompareData& theirs = other.CompareData();
  if (int c = Sign(mine.supportCount, theirs.supportCount)) return c;
  if (mine.supportCount == 0) return 0;
  if (int c = CompareLists(mine.xs, theirs.xs)) return c;
  return CompareLists(mine.ys, theirs.ys);
}

void CFrameTruss::GetRenumInfo(CFrameRenumInfo& info) {
  info.header = elem_.header;
  info.box = GetOutline(nullptr);
  info.length = 0;
}

void AssignTrussShapeClasses(const std::vector<CFrameTruss*>& trusses) {
  for (CFrameTruss* t : trusses) t->shapeClass = 0;
  Int32 next = 0;
  for (std::size_t i = 0; i < trusses.size(); ++i) {
    CFrameTruss& first = *trusses[i];
    if (first.shapeClass != 0) continue;
    first.shapeClass = ++next;
    for (std::size_t j = i + 1; j < trusses.size(); ++j)
      if (trusses[j]->shapeClass == 0 && Coincide(first.Polygon(), trusses[j]->Polygon()))
        trusses[j]->shapeClass = first.shapeClass;
  }
}
