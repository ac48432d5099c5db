// The connection filter of the operation rules: reading "conntype" and testing
// plank pairs.
#include "Operations/ConnFilter.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "KlgeoSpace/Space3D.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/XmlNumbers.hpp"
#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

// A tenth of a millimetre: an axis end "on" a point or a line, as generators place
// plank ends exactly on the other plank's axis.
constexpr double kOnPoint = 0.0001;
// Half a millimetre: two axes still "meet" across the rounding of tilted planks.
constexpr double kAxesMeet = 0.0005;
// Characters of "conntype" read (the rest of a longer value is ignored).
constexpr std::size_t kConnTypeMax = 255;

struct ConnWord {
  const char* word;
  Int32 bit;
};
constexpr ConnWord kConnWords[] = {{"endtoend", kConnEndToEnd},
                                   {"endtoline", kConnEndToLine},
                                   {"linetoend", kConnLineToEnd},
                                   {"linex", kConnLineX},
                                   {"hasx", kConnHasX}};

double DistanceFromLine(const FrameVec& p, const CFramePlankFrame& line) {
  const FrameVec d = p - line.S;
  const double along = d.Dot(line.X);
  return (d - line.X * along).Length();
}

bool Touch(const CFramePlankBody& a, const CFramePlankBody& b) {
  CFrameBodyIntersection result;
  const bool cut = Intersect(a, b, result);
  return cut || result.touching > 0;
}

Sector3D Axis(const CFramePlankFrame& f) { return Sector3D{f.S, f.E}; }

}  // namespace

void CFrameConnFilter::ReadXml(const XMLItem& node) {
  conntype = 0;
  mindisttoend = disttoend = maxdisttoend = maxdisttoendop = 0;
  const char* value = node.GetAttr("conntype");
  if (value == nullptr) return;
  const std::string text(value, strnlen(value, kConnTypeMax));
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('|', begin);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(begin, end - begin);
    Int32 bit = 0;
    for (const ConnWord& w : kConnWords)
      if (word == w.word) bit = w.bit;
    if (bit == 0) XMLException::Throw(node, "Bad conntype=\"%s\"", value);
    conntype |= bit;
    begin = end + 1;  // a "|" at the very end leaves no further word
  }
  mindisttoend = AttrDoubleC(node, "mindisttoend", 0);
  disttoend = AttrDoubleC(node, "disttoend", 0);
  maxdisttoend = AttrDoubleC(node, "maxdisttoend", 0);
  maxdisttoendop = AttrDoubleC(node, "maxdisttoendop", 0);
}

namespace {

bool EndsMeet(const CFramePlankFrame& a, const CFramePlankFrame& b) {
  for (const FrameVec* p : {&a.S, &a.E})
    for (const FrameVec* q : {&b.S, &b.E})
      if ((*p - *q).Length() < kOnPoint) return true;
  return false;
}

// An end of A on the axis line of B: within B's length (and mindisttoend from its
// ends), or exactly disttoend from one of its ends; collecting notes B's other end.
bool EndTouchesLine(CFrameConnFilter& filter, const CFramePlankBody& a, const CFramePlankBody& b,
                           bool collect) {
  const CFramePlankFrame& fa = a.frame;
  const CFramePlankFrame& fb = b.frame;
  for (const FrameVec* p : {&fa.S, &fa.E}) {
    if (DistanceFromLine(*p, fb) >= kOnPoint) continue;
    const double c = (*p - fb.S).Dot(fb.X);
    if (filter.disttoend == 0) {
      if (!(c > -kOnPoint && c < fb.L + kOnPoint)) continue;  // off B's length: try A's other end
      if (filter.mindisttoend != 0 &&
          ((*p - fb.S).Length() < filter.mindisttoend || (*p - fb.E).Length() < filter.mindisttoend))
        return false;
      return true;
    }
    const bool fromStart = std::fabs(c - filter.disttoend) < kOnPoint;
    if (!fromStart && std::fabs(fb.L - c - filter.disttoend) >= kOnPoint) return false;
    if (collect) filter.connections.push_back({fromStart ? fb.E : fb.S, a.plank});
    return true;
  }
  return false;
}

// Whether the planks cross, with the meeting point near or away from the ends as
// the distances ask; a crossing near an end notes the plank's other end.
bool AxesCross(CFrameConnFilter& filter, const CFramePlankBody& a, const CFramePlankBody& b) {
  if (!Touch(a, b)) return false;
  const CFramePlankFrame& fa = a.frame;
  const CFramePlankFrame& fb = b.frame;
  if (filter.mindisttoend != 0 || filter.maxdisttoend != 0) {
    Vec3D meet;
    if (!IntersectLines3D(Axis(fa), Axis(fb), &meet, kAxesMeet)) return false;
    const double d = (FrameVec(meet) - fa.S).Dot(fa.X);
    const double m = filter.mindisttoend;
    if (m != 0 && (d < m + kOnPoint || d > fa.L - m - kOnPoint)) return false;
    const double x = filter.maxdisttoend;
    if (x != 0) {
      if (d < x + kOnPoint)
        filter.connections.push_back({fa.E, b.plank});
      else if (d > fa.L - x - kOnPoint)
        filter.connections.push_back({fa.S, b.plank});
      else
        return false;
      return true;
    }
  }
  if (filter.maxdisttoendop != 0) {
    Vec3D meet;
    if (!IntersectLines3D(Axis(fb), Axis(fa), &meet, kAxesMeet)) return false;
    const double e = (FrameVec(meet) - fb.S).Dot(fb.X);
    const double y = filter.maxdisttoendop;
    if (e < y + kOnPoint)
      filter.connections.push_back({fb.E, a.plank});
    else if (e > fb.L - y - kOnPoint)
      filter.connections.push_back({fb.S, a.plank});
    else
      return false;
  }
  return true;
}

}  // namespace

bool CFrameConnFilter::Matches(const CFramePlankBody& a, const CFramePlankBody& b) {
  if (conntype == 0) return true;
  if ((conntype & kConnEndToEnd) != 0 && EndsMeet(a.frame, b.frame)) return true;
  if ((conntype & kConnEndToLine) != 0 && EndTouchesLine(*this, a, b, false)) return true;
  if ((conntype & kConnLineToEnd) != 0 && EndTouchesLine(*this, b, a, true)) return true;
  if ((conntype & kConnLineX) != 0 && AxesCross(*this, a, b)) return true;
  if ((conntype & kConnHasX) != 0 && Touch(a, b)) return true;
  return false;
}
