// One truss object as the element tools see it (Elements/Truss.hpp).
#include "Elements/Truss.hpp"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlgeoPoly/Seg2D.hpp"

namespace {

// A contour's last vertex repeats its first when closer than this in x and y.
constexpr double kSameVertex = 0.0001;

}  // namespace

// The type test comes first so that the library part index is read from an Object element only;
// the index is then matched with the truss part's GUID.
bool CFrameTruss::IsTruss(const HostElementRecord& element) {
  return element.header.typeID == HostElemType::Object &&
         kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), element.object.libInd, GS::Guid::Parse(kTrussPartGuid));
}

// Loads in a fixed order: element, type check, parameters, then both polygons. The results of
// ReadPolygon are not checked, so an element without a usable array still opens, with that polygon
// left empty when there are fewer than three vertices.
void CFrameTruss::Open(const API_Guid& guid) {
  elem = HostElementRecord{};
  if (const GSErrCode err = kl::GetElemByGuid(0, guid, elem); err != NoError)
    kl::ThrowAcadExceptionGuid(err, guid, "CFrameTruss::Open, the truss cannot be read");
  if (!IsTruss(elem)) throw std::runtime_error("CFrameTruss::Open, bad object type");
  if (!params_.OpenElem(elem, true, false))
    kl::ThrowAcadExceptionGuid(params_.GetErrCode(), guid, "CFrameTruss::Open, the parameters cannot be read");
  ReadPolygon(params_, "iPolyBeam", beam);
  ReadPolygon(params_, "iPolyOther", other);
  changed_ = false;
}

// The array is one flat column with three rows per vertex: x, y and a mark, where a negative mark
// ends the contour. 15 rows are thus five vertices, such as a rectangle whose first corner is
// repeated at the end.
bool CFrameTruss::ReadPolygon(kl::CParamHandler& params, const char* name, CklgeoPoly& out) {
  out.Clear();
  kl::CParamArrayRef array;
  if (!params.GetArrayParam(name, array)) return false;
  const Int32 rows = array.Rows();
  std::vector<std::vector<std::pair<double, double>>> contours(1);
  // Rows left over after the last full triple are ignored. The single row that WritePolygon keeps
  // for an empty polygon therefore reads as no vertex at all.
  for (Int32 r = 0; r + 2 < rows; r += 3) {
    contours.back().emplace_back(array.GetNum(r, 0), array.GetNum(r + 1, 0));
    if (array.GetNum(r + 2, 0) < 0) contours.emplace_back();
  }
  std::size_t vertices = 0;
  for (const auto& c : contours) vertices += c.size();
  if (vertices < 3) return false;
  for (const auto& c : contours) {
    // Also passes over the empty contour opened behind the last end mark.
    if (c.size() < 3) continue;
    for (const auto& [x, y] : c) out.AddPoint(x, y);
    out.CloseContour();
  }
  return out.Finish();
}

// Writes the layout that ReadPolygon expects. A rectangle given by four starting points becomes
// four triples marked 0 and a repeat of the first marked -1, 15 values in all.
bool CFrameTruss::WritePolygon(kl::CParamHandler& params, const char* name, const CklgeoPoly& poly) {
  std::vector<double> values;
  std::vector<std::pair<double, double>> contour;
  auto flush = [&] {
    if (contour.empty()) return;
    for (std::size_t i = 0; i < contour.size(); ++i) {
      values.push_back(contour[i].first);
      values.push_back(contour[i].second);
      const bool last = i + 1 == contour.size();
      const bool repeats = std::fabs(contour[i].first - contour.front().first) <= kSameVertex &&
                           std::fabs(contour[i].second - contour.front().second) <= kSameVertex;
      // A contour that already returns to its first vertex gets the end mark here, and the closing
      // triple below is then left out.
      values.push_back(last && repeats && i > 0 ? -1 : 0);
    }
    const auto& last = contour.back();
    if (std::fabs(last.first - contour.front().first) > kSameVertex ||
        std::fabs(last.second - contour.front().second) > kSameVertex || contour.size() == 1) {
      values.push_back(contour.front().first);
      values.push_back(contour.front().second);
      values.push_back(-1);
    }
    contour.clear();
  };
  std::vector<Seg2D> segs;
  std::vector<int> owners;
  poly.GetEdgeSegments(segs, true, true, &owners, nullptr, true);
  for (std::size_t s = 0; s < segs.size(); ++s) {
    // Only the starting points are collected, so a change of owner is what separates one contour
    // from the next.
    if (s > 0 && s < owners.size() && owners[s] != owners[s - 1]) flush();
    contour.emplace_back(segs[s].x1, segs[s].y1);
  }
  flush();
  kl::CParamArrayRef array;
  if (!params.GetArrayParam(name, array)) return false;
  if (!array.Resize(Int32(values.empty() ? 1 : values.size()))) return false;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!array.SetNum(Int32(i), 0, values[i])) return false;
  return true;
}

void CFrameTruss::SetPolygons(const CklgeoPoly& beamOutline) {
  other = beamOutline;
  beam.Clear();
  // This changes the opened parameters only; Save passes them on to the element.
  if (!WritePolygon(params_, "iPolyOther", other))
    kl::ThrowAcadExceptionGuid(APIERR_MEMFULL, elem.header.guid, "CFrameTruss::SetPolygons, iPolyOther");
  changed_ = true;
}

double CFrameTruss::Param(const char* name) {
  double value = 0;
  params_.GetNum(name, value);
  return value;
}

// The flag accumulates: setting an equal value later does not clear an earlier change.
void CFrameTruss::SetParam(const char* name, double value) {
  bool changed = false;
  params_.SetNumIfChanged(name, value, &changed);
  changed_ = changed_ || changed;
}

void CFrameTruss::Save() {
  // The flag is cleared only after a successful Close, so a failed save still counts as changed.
  if (!params_.Close(&elem))
    kl::ThrowAcadExceptionGuid(params_.GetErrCode(), elem.header.guid, "CFrameTruss::Save, the truss cannot be written");
  changed_ = false;
}
