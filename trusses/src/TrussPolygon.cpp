// The polygon parameter format of trusses (Trusses/Truss.hpp): values and polygons,
// and the array parameters that hold them.
#include <cmath>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "Trusses/Truss.hpp"

// Converts truss polygons to and from the flat list of numbers kept in column 0 of an array
// parameter, three rows to a vertex: x, y and a mark that closes the contour when negative.
// ReadPolygonParam collects the rows and hands them to PolygonFromValues; WritePolygonParam stores
// what PolygonToValues returns. Too few values or vertices count as an empty polygon and not as an
// error.
bool PolygonFromValues(const std::vector<double>& values, CklgeoPoly& poly) {
  poly.Clear();
  if (values.size() <= 2) return true;
  std::size_t vertices = 0;
  // An incomplete last triple is ignored: of 10 values, the first nine make three vertices.
  for (std::size_t i = 0; i + 2 < values.size(); i += 3) {
    poly.AddPoint(values[i], values[i + 1]);
    ++vertices;
    if (values[i + 2] < 0) poly.CloseContour();
  }
  if (vertices < 3) {
    poly.Clear();
    return true;
  }
  return poly.Finish();
}

std::vector<double> PolygonToValues(const CklgeoPoly& poly) {
  std::vector<double> values;
  std::size_t first = 0;  // the current contour's first vertex
  const std::size_t n = poly.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const CklgeoVertex& v = poly.vertices[i];
    if ((v.status & PGEdgeSentinel) != 0) break;
    // Testing i + 1 == n first keeps the look at the next vertex inside the array.
    const bool last = (v.status & PGEdgeContourEnd) != 0 || i + 1 == n ||
                      (poly.vertices[i + 1].status & (PGEdgeSentinel | PGEdgeHoleBegin)) != 0;
    const CklgeoVertex& f = poly.vertices[first];
    const bool repeats = i > first && std::fabs(v.x - f.x) <= kSameVertex && std::fabs(v.y - f.y) <= kSameVertex;
    values.insert(values.end(), {v.x, v.y, last && repeats ? -1.0 : 0.0});
    if (!last) continue;
    // A contour that does not return to its first vertex gets it added as the closing triple:
    // (0,0), (4,0), (0,3) is written as four triples, the last being 0, 0, -1.
    if (!repeats) values.insert(values.end(), {f.x, f.y, -1.0});
    first = i + 1;
  }
  return values;
}

void ReadPolygonParam(kl::CParamHandler& params, const char* name, CklgeoPoly& poly) {
  poly.Clear();
  kl::CParamArrayRef array;
  params.GetArrayParamX(name, array);
  std::vector<double> values(std::size_t(array.Rows() > 0 ? array.Rows() : 0));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = array.GetNum(Int32(i), 0);
  if (!PolygonFromValues(values, poly))
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, params.GetElemGuid(), "Polygon error (code: %d/%d)", int(poly.err),
                               int(poly.hostErr));
}

void WritePolygonParam(kl::CParamHandler& params, const char* name, const CklgeoPoly& poly) {
  kl::CParamArrayRef array;
  params.GetArrayParamX(name, array);
  const std::vector<double> values = PolygonToValues(poly);
  // An empty polygon keeps one row holding 0, which reads back as empty because it is too short
  // for a vertex.
  const Int32 rows = values.empty() ? 1 : Int32(values.size());
  bool ok = array.Resize(rows);
  if (values.empty()) ok = ok && array.SetNum(0, 0, 0.0);
  for (std::size_t i = 0; ok && i < values.size(); ++i) ok = array.SetNum(Int32(i), 0, values[i]);
  if (!ok)
    kl::ThrowAcadExceptionGuid(params.GetErrCode() != NoError ? params.GetErrCode() : APIERR_MEMFULL,
                               params.GetElemGuid(), "%s", name);
}
