/*
 * Checks polygons, array parameters, dimensions, texts and the numbers in records before the model
 * relies on them. Each check stops at the first fault and returns it as a phrase or as a field
 * name with its byte offset; an empty result means sound. The checks only read their arguments and
 * keep no state between calls. Within a check the order matters: counts and index ranges are
 * tested before the loops that index by them. ClosureFault indexes without such tests, so it needs
 * a polygon that PolygonFault has already passed.
 */
#include "MemoChecks.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "ElementKinds.hpp"

namespace SpHost {

bool NeedsClosedContours(Int32 type) {
  return type == HostElemType::Slab || type == HostElemType::Roof || type == HostElemType::Zone ||
         type == HostElemType::Hatch || type == HostElemType::Mesh || type == HostElemType::Shell;
}

std::string PolygonFault(const Polygon& p) {
  if (p.coords.empty() && p.pends.empty()) return "";
  // Slot 0 of both lists is a placeholder, so two entries are the least that hold one point and
  // one contour end. A polygon with just one of the lists empty is refused here too.
  if (p.coords.size() < 2 || p.pends.size() < 2) return "has no contour";
  if (p.coords.size() > size_t(INT32_MAX)) return "has more coordinates than a polygon can index";
  const Int32 last = Int32(p.coords.size()) - 1;
  if (p.pends[0] != 0) return "contour ends do not begin at 0";
  // Contour c covers coordinates pends[c-1]+1 to pends[c]: ends {0, 5, 9} give 1..5 and 6..9. The
  // strict rise leaves no contour without a point, and the bound makes each end a valid index.
  for (size_t c = 1; c < p.pends.size(); ++c) {
    if (p.pends[c] <= p.pends[c - 1]) return "contour end " + std::to_string(c) + " does not rise";
    if (p.pends[c] > last) return "contour end " + std::to_string(c) + " is past the coordinates";
  }
  if (p.pends.back() != last) return "the last contour does not end at the last coordinate";
  // Slot 0 is no point of the polygon: nothing reads it.
  for (size_t k = 1; k < p.coords.size(); ++k)
    if (!std::isfinite(p.coords[k].x) || !std::isfinite(p.coords[k].y))
      return "coordinate " + std::to_string(k) + " is not a finite number";
  for (size_t k = 0; k < p.parcs.size(); ++k) {
    const HostPolyArc& a = p.parcs[k];
    // The contour holding the arc's first point: the first end at or past it.
    const auto end = std::lower_bound(p.pends.begin() + 1, p.pends.end(), a.begIndex);
    // With ends {0, 5, 9}, an arc from 4 to 5 passes, but one from 5 to 6 would bridge two
    // contours: its search finds end 5, which is not past its first point. The search needs the
    // rising ends proved above, and its result must be compared with end() before it is read.
    if (a.begIndex < 1 || end == p.pends.end() || a.begIndex >= *end || a.endIndex != a.begIndex + 1)
      return "arc " + std::to_string(k + 1) + " is on no edge of the polygon";
    // The finite test has to be there because NaN compares false with the limit and would pass. A
    // sweep of exactly a full turn is accepted.
    if (!std::isfinite(a.arcAngle) || std::fabs(a.arcAngle) > kMaxArcAngle)
      return "arc " + std::to_string(k + 1) + " sweeps an angle that is not within a full turn";
  }
  if (!p.vertexIDs.empty() && p.vertexIDs.size() != p.coords.size())
    return "has vertex identifiers for another number of coordinates";
  return "";
}

std::string ClosureFault(const Polygon& p, Int32 type) {
  if (!NeedsClosedContours(type)) return "";
  for (size_t c = 1; c < p.pends.size(); ++c) {
    const API_Coord& first = p.coords[size_t(p.pends[c - 1] + 1)];
    const API_Coord& repeat = p.coords[size_t(p.pends[c])];
    // A difference of 4 is three corners and the repeat: ends {0, 4} with point 4 equal to point 1
    // is a triangle. The comparison is exact, so a repeat that is off by rounding counts as open.
    if (p.pends[c] - p.pends[c - 1] < 4 || first.x != repeat.x || first.y != repeat.y)
      return "contour " + std::to_string(c) + " is not closed";
  }
  return "";
}

std::string ParamFault(const Param& p) {
  if (!p.IsArray()) return p.numbers.empty() && p.texts.empty() ? "" : "stores array values without being an array";
  if (p.rec.dim1 < 0 || p.rec.dim2 < 0) return "has a negative array dimension";
  // A second dimension of 0 counts as 1: 5 x 0 is five cells, 3 x 4 is twelve, and a first
  // dimension of 0 requires that nothing is stored. Negative dimensions must be refused first, as
  // the cast would make them huge.
  const size_t cells = size_t(p.rec.dim1) * size_t(p.rec.dim2 > 0 ? p.rec.dim2 : 1);
  if (cells > kMaxArrayCells) return "has more array values than a parameter may hold";
  const size_t stored = p.IsText() ? p.texts.size() : p.numbers.size();
  const size_t other = p.IsText() ? p.numbers.size() : p.texts.size();
  // Values in the list of the other kind are a fault even when the right list has the right
  // length; the message counts both lists together.
  if (stored != cells || other != 0)
    return "has array dimensions " + std::to_string(p.rec.dim1) + " x " + std::to_string(p.rec.dim2) + " for " +
           std::to_string(stored + other) + " values stored";
  return "";
}

std::string DimPointFault(const HostDimPoint& p) {
  if (!std::isfinite(p.loc.x) || !std::isfinite(p.loc.y)) return "has a location that is not finite";
  if (!std::isfinite(p.textPos.x) || !std::isfinite(p.textPos.y) || !std::isfinite(p.textAngle))
    return "has a text place that is not finite";
  if (!std::isfinite(p.witnessGap)) return "has a witness gap that is not finite";
  // The search is bounded by the field's size, so it never reads past a text that lacks its
  // terminator.
  if (std::memchr(p.text, 0, sizeof p.text) == nullptr) return "has a text not terminated in its field";
  return {};
}

std::string DimensionFault(const Element& e) {
  if (e.Type() != HostElemType::Dimension)
    return e.memo().drafting().dimPoints.empty() ? std::string() : "holds dimension points";
  const std::vector<HostDimPoint>& points = e.memo().drafting().dimPoints;
  if (e.rec.dimension().pointCount != Int32(points.size()))
    return "has " + std::to_string(points.size()) + " points where its record counts " +
           std::to_string(e.rec.dimension().pointCount);
  for (size_t i = 0; i < points.size(); ++i) {
    const std::string fault = DimPointFault(points[i]);
    if (!fault.empty()) return "point " + std::to_string(i + 1) + " " + fault;
  }
  if (!std::isfinite(e.rec.dimension().refC.x) || !std::isfinite(e.rec.dimension().refC.y) ||
      !std::isfinite(e.rec.dimension().direction.x) || !std::isfinite(e.rec.dimension().direction.y))
    return "has a reference line that is not finite";
  return {};
}

namespace {
bool Finite(std::initializer_list<double> values) {
  for (const double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}
// Whether [from, from + range) lies inside [0, size): arithmetic in 64 bits, so no
// stored value wraps it.
bool Inside(Int32 from, Int32 range, size_t size) {
  // An empty range at the very end passes, such as from 8, range 0 in a list of 8. From 2147483647
  // with range 1 sums to 2147483648 here instead of turning negative.
  return from >= 0 && range >= 0 && Int64(from) + Int64(range) <= Int64(size);
}
}  // namespace

std::string TextFault(const Element& e) {
  const Memo& m = e.memo();
  if (e.Type() != HostElemType::Text)
    return m.drafting().paragraphs.empty() && m.drafting().tabs.empty() && m.drafting().runs.empty()
               ? std::string()
               : "holds text paragraphs";
  const HostTextPart& t = e.rec.text();
  if (!Finite({t.loc.x, t.loc.y})) return "has a location that is not finite";
  if (!Finite({t.size, t.angle, t.widthFactor, t.spacingFactor})) return "has a size or angle that is not finite";
  // NaN < 0 is false, so the sign tests alone would let NaN through. A box of zero size passes.
  if (!Finite({t.boxWidth, t.boxHeight}) || t.boxWidth < 0 || t.boxHeight < 0)
    return "has a box that is not a finite size";
  if (t.multiStyle != 0 && !m.drafting().paragraphs.empty() && t.lineCount != Int32(m.drafting().paragraphs.size()))
    return "has " + std::to_string(m.drafting().paragraphs.size()) + " paragraphs where its record counts " +
           std::to_string(t.lineCount) + " lines";
  for (size_t k = 0; k < m.drafting().tabs.size(); ++k)
    if (!Finite({m.drafting().tabs[k].pos})) return "tab stop " + std::to_string(k + 1) + " is not finite";
  for (size_t k = 0; k < m.drafting().runs.size(); ++k)
    if (!Finite({m.drafting().runs[k].size})) return "run " + std::to_string(k + 1) + " has a size that is not finite";
  for (size_t k = 0; k < m.drafting().paragraphs.size(); ++k) {
    const HostTextParagraph& p = m.drafting().paragraphs[k];
    const std::string which = "paragraph " + std::to_string(k + 1);
    if (!Inside(p.from, p.range, m.drafting().textContent.size())) return which + " lies outside the content";
    if (!Inside(p.firstTab, p.tabCount, m.drafting().tabs.size())) return which + " names tab stops that are not there";
    if (!Inside(p.firstRun, p.runCount, m.drafting().runs.size())) return which + " names runs that are not there";
    if (!Finite({p.firstIndent, p.indent, p.rightIndent, p.spacing})) return which + " has a number that is not finite";
    // The Inside test on the runs must come before this loop: it makes every r a valid index.
    for (Int32 r = p.firstRun; r < p.firstRun + p.runCount; ++r) {
      const HostTextRun& run = m.drafting().runs[size_t(r)];
      // A paragraph from 10 with range 5 ends at 15: a run from 12 with range 3 just fits, while
      // range 4 is refused.
      if (run.from < p.from || run.range < 0 || Int64(run.from) + Int64(run.range) > Int64(p.from) + Int64(p.range))
        return which + " has a run outside it";
    }
  }
  return {};
}

NumberFault RecordNumberFault(const ElementRecord& rec) {
  const ElementKind& kind = KindOf(rec.header().typeID);
  for (int i = 0; i < kind.fieldCount; ++i) {
    const HostRecordField& f = kind.fields[i];
    for (int k = 0; k < f.reals; ++k) {
      const size_t offset = size_t(f.offset) + size_t(k) * sizeof(double);
      double value = 0;
      // Only bytes inside the record are copied; the rest of value stays zero, so a field beyond
      // the record's end reads as 0 and passes.
      if (offset < rec.Size()) std::memcpy(&value, rec.Bytes() + offset, std::min(sizeof value, rec.Size() - offset));
      if (std::isfinite(value)) continue;
      // The index in the name counts from 0, unlike the item numbers in the messages above. The
      // result tests true by its name, so an offset of 0 is still a fault.
      return {f.reals == 1 ? std::string(f.name) : std::string(f.name) + "[" + std::to_string(k) + "]", offset};
    }
  }
  return {};
}

NumberFault SegmentNumberFault(const HostSegmentRecord& seg) {
  static const struct {
    const char* name;
    size_t offset;
  } kSizes[] = {{"width", offsetof(HostSegmentRecord, seg.width)},
                {"height", offsetof(HostSegmentRecord, seg.height)},
                {"veneerThick", offsetof(HostSegmentRecord, veneer.veneerThick)}};
  // The table's order decides which size is reported when several are not finite.
  for (const auto& size : kSizes) {
    double value = 0;
    std::memcpy(&value, seg.bytes + size.offset, sizeof value);
    if (!std::isfinite(value)) return {size.name, size.offset};
  }
  return {};
}

}  // namespace SpHost
