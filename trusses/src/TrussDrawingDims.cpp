// The dimension lines of a truss drawing (Trusses/TrussDrawingDims.hpp).
#include "Trusses/TrussDrawingDims.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ACAPI/HostCalls.hpp"
#include "Drawings/DimElem.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"

namespace {

using Pt = CFrameTrussOutline::Point;

// The distance a notch's dimensions keep from its edges, and the sideways step of a
// break's dimension, as a truss maker reads them.
constexpr double kNotchDimGap = 0.1;
constexpr double kBreakDimStep = 0.2;

bool Same(Pt a, Pt b) { return std::fabs(a.x - b.x) < kTrussDimSame && std::fabs(a.y - b.y) < kTrussDimSame; }
bool Same(const Seg2D& a, const Seg2D& b) { return Same(Pt{a.x1, a.y1}, Pt{b.x1, b.y1}) && Same(Pt{a.x2, a.y2}, Pt{b.x2, b.y2}); }
Pt Start(const Seg2D& s) { return {s.x1, s.y1}; }
Pt End(const Seg2D& s) { return {s.x2, s.y2}; }
// The higher end; on equal y the end point.
Pt Higher(const Seg2D& s) { return s.y1 > s.y2 ? Start(s) : End(s); }
Pt Lower(const Seg2D& s) { return s.y1 < s.y2 ? Start(s) : End(s); }
double Length(const Seg2D& s) { return std::hypot(s.x2 - s.x1, s.y2 - s.y1); }
bool IsVertical(const Seg2D& s) { return std::fabs(s.x2 - s.x1) < kTrussDimSame; }
Seg2D Moved(const Seg2D& s, double dx, double dy) { return {s.x1 + dx, s.y1 + dy, s.x2 + dx, s.y2 + dy}; }

// The foot of the perpendicular from p on the infinite line through s.
bool Foot(Pt p, const Seg2D& s, Pt& foot) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1, dd = dx * dx + dy * dy;
  if (dd < kTrussDimSame * kTrussDimSame) return false;
  const double t = ((p.x - s.x1) * dx + (p.y - s.y1) * dy) / dd;
  foot = {s.x1 + t * dx, s.y1 + t * dy};
  return true;
}

// The crossing of the infinite lines a1-a2 and b1-b2; false when parallel.
bool Cross(Pt a1, Pt a2, Pt b1, Pt b2, Pt& at) {
  const double ax = a2.x - a1.x, ay = a2.y - a1.y, bx = b2.x - b1.x, by = b2.y - b1.y;
  const double det = ax * by - ay * bx;
  if (std::fabs(det) < 1e-12) return false;
  const double t = ((b1.x - a1.x) * by - (b1.y - a1.y) * bx) / det;
  at = {a1.x + t * ax, a1.y + t * ay};
  return true;
}

// The point of the segment's line at its larger (or smaller) x.
Pt AtX(const Seg2D& s, bool larger) { return (s.x1 > s.x2) == larger ? Start(s) : End(s); }

std::string Lower(const char* text) {
  std::string out = text != nullptr ? text : "";
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

class CLines {
 public:
  CLines(std::vector<STrussDimLine>& out, const std::string& entry, const XMLItem& settings, API_Coord origin)
      : out_(out), entry_(entry), settings_(settings), origin_(origin) {}

  // A line through `start` towards `towards`, measuring the points; nothing when the
  // direction has no length.
  void Line(Pt start, Pt towards, std::vector<Pt> points) {
    const double dx = towards.x - start.x, dy = towards.y - start.y, l = std::hypot(dx, dy);
    if (l < kTrussDimSame) return;
    Along(start, {dx / l, dy / l}, points);
  }
  void Along(Pt start, Pt direction, const std::vector<Pt>& points) {
    STrussDimLine line;
    line.entry = entry_;
    line.start = {start.x + origin_.x, start.y + origin_.y};
    line.direction = {direction.x, direction.y};
    for (const Pt& p : points) line.points.push_back({p.x + origin_.x, p.y + origin_.y});
    line.settings = settings_;
    out_.push_back(line);
  }
  // A line along the segment measuring its two ends.
  void Segment(const Seg2D& s) { Line(Start(s), End(s), {Start(s), End(s)}); }

 private:
  std::vector<STrussDimLine>& out_;
  const std::string& entry_;
  const XMLItem& settings_;
  API_Coord origin_;
};

// The chord oriented from its lower to its higher end, moved by m to its left (left
// true) or right; a chord shorter than kTrussDimSame is not moved.
Seg2D RaisedChord(const Seg2D& chord, double m, bool left) {
  const Pt a = Lower(chord), b = Higher(chord);
  Seg2D s{a.x, a.y, b.x, b.y};
  const double l = Length(s);
  if (l < kTrussDimSame) return s;
  const double ux = (b.x - a.x) / l, uy = (b.y - a.y) / l;
  const double nx = left ? -uy : uy, ny = left ? ux : -ux;
  return Moved(s, nx * m, ny * m);
}

// The derived points of the outline (its own coordinates).
struct SDerived {
  double X0, X1, Y0, Y1;  // the outline's box
  Pt T;                   // the ridge: the higher end of the left top chord
  Pt PL, PR;              // the support heights
  Pt FL, FR;              // the support feet
  bool hasB = false;
  Pt B;                   // below the ridge on the line through the height bases
};

SDerived Derive(const CFrameTrussOutline& o, const KlgeoBox& box) {
  SDerived d{};
  d.X0 = box.xMin;
  d.X1 = box.xMax;
  d.Y0 = box.yMin;
  d.Y1 = box.yMax;
  d.T = Higher(o.topChordL);
  // The higher of the foot and the top (equal: the top).
  auto higherOf = [](Pt base, Pt top) { return base.y > top.y ? base : top; };
  auto lowerOf = [](Pt foot, Pt p) { return foot.y < p.y ? foot : p; };
  d.PL = higherOf(o.supportBaseL, o.supportTopL);
  d.PR = higherOf(o.supportBaseR, o.supportTopR);
  d.FL = o.supportBaseL;
  d.FR = o.supportBaseR;
  const Pt KL = o.hasNotchL ? Lower(o.notchVerticalL) : lowerOf(d.FL, d.PL);
  const Pt KR = o.hasNotchR ? Lower(o.notchVerticalR) : lowerOf(d.FR, d.PR);
  d.hasB = Cross(d.T, {d.T.x, d.T.y - 1}, KL, KR, d.B);
  return d;
}

void Entry(const CFrameTrussOutline& o, const SDerived& d, const std::string& name, double m, CLines& lines) {
  if (name == "dimheightleft" || name == "dimheightright") {
    const double x = name == "dimheightleft" ? d.X0 - m : d.X1 + m;
    lines.Line({x, d.Y0}, {x, d.Y1}, {{x, d.Y0}, {x, d.Y1}});
  } else if (name == "dimheightsupportleft" || name == "dimheightsupportright") {
    const bool left = name == "dimheightsupportleft";
    const double x = left ? d.X0 - m : d.X1 + m;
    lines.Line({x, d.Y0}, {x, d.Y1}, {{x, d.Y0}, {x, d.Y1}, {x, (left ? d.PL : d.PR).y}});
  } else if (name == "dimridgetop") {
    const double y = d.Y1 + m;
    std::vector<Pt> points{{d.X0, y}};
    if (!o.mono) points.push_back({d.T.x, y});
    points.push_back({d.X1, y});
    lines.Line({d.X0, y}, {d.X1, y}, points);
  } else if (name == "dimtoptilted") {
    lines.Segment(RaisedChord(o.topChordL, m, true));
    if (!o.mono) lines.Segment(RaisedChord(o.topChordR, m, false));
  } else if (name == "dimbottom") {
    const double y = d.Y0 - m;
    lines.Line({d.X0, y}, {d.X1, y}, {{d.X0, y}, {d.X1, y}, {d.FL.x, y}, {d.FR.x, y}});
  } else if (name == "dimrafterheighend") {
    if (IsVertical(o.undersideL) || IsVertical(o.undersideR)) return;
    Pt foot;
    const Pt QL = AtX(o.undersideL, true);
    if (Foot(QL, o.topChordL, foot)) lines.Line(QL, foot, {QL, foot});
    const Pt QR = AtX(o.undersideR, false);
    if (Foot(QR, o.topChordR, foot)) lines.Line(QR, foot, {QR, foot});
    if (o.hasBreak) {
      const bool rightHigher = Higher(o.topChordR).y > Higher(o.topChordL).y;
      const Pt Q = AtX(o.beyondBreak, rightHigher);
      if (Foot(Q, rightHigher ? o.topChordR : o.topChordL, foot)) lines.Line(Q, foot, {Q, foot});
      lines.Segment(Moved(o.breakEdge, rightHigher ? kBreakDimStep : -kBreakDimStep, 0));
    }
  } else if (name == "dimrafterheighmid") {
    if (!o.hasAttic || Same(o.atticTopL, o.atticTopR)) return;
    for (const auto& [top, chord] : {std::make_pair(o.atticTopL, o.topChordL), std::make_pair(o.atticTopR, o.topChordR)}) {
      const Pt M{(top.x1 + top.x2) / 2, (top.y1 + top.y2) / 2};
      const double l = std::hypot(top.x2 - M.x, top.y2 - M.y);
      if (l < kTrussDimSame) continue;
      const Pt u{(top.x2 - M.x) / l, (top.y2 - M.y) / l};
      Pt X;
      if (Cross(M, {M.x + u.y, M.y - u.x}, Start(chord), End(chord), X)) lines.Line(M, X, {M, X});
    }
  } else if (name == "dimtiltedattic") {
    if (!o.hasAttic || Same(o.atticTopL, o.atticTopR)) return;
    lines.Segment(Moved(o.atticTopL, 0, -m));
    lines.Segment(Moved(o.atticTopR, 0, -m));
  } else if (name == "dimttopdattic") {
    if (o.hasAttic && Same(o.atticTopL, o.atticTopR)) lines.Segment(Moved(o.atticTopL, 0, -m));
  } else if (name == "dimtbottomdattic") {
    if (o.hasAttic) lines.Segment(Moved(o.atticFloor, 0, m));
  } else if (name == "dimbeamcutwidth") {
    if (o.hasNotchL) lines.Segment(Moved(o.notchHorizontalL, 0, kNotchDimGap));
    if (o.hasNotchR) lines.Segment(Moved(o.notchHorizontalR, 0, kNotchDimGap));
  } else if (name == "dimbeamcutheight") {
    if (o.hasNotchL) lines.Segment(Moved(o.notchVerticalL, -(Length(o.notchHorizontalL) + kNotchDimGap), 0));
    if (o.hasNotchR) lines.Segment(Moved(o.notchVerticalR, Length(o.notchHorizontalR) + kNotchDimGap, 0));
  } else if (name == "dimtrussheight") {
    if (o.mono || !d.hasB || Same(d.B, d.T)) return;
    std::vector<Pt> points{d.T};
    if (o.hasAttic) {
      points.push_back({d.T.x, o.atticTopL.y2});
      points.push_back({d.T.x, o.atticFloor.y1});
    }
    points.push_back(d.B);
    lines.Line(d.T, d.B, points);
  }
}

}  // namespace

std::vector<STrussDimLine> TrussDimLines(const CFrameTrussOutline& o, const KlgeoBox& box, const XMLItem& createDims,
                                         API_Coord origin) {
  std::vector<STrussDimLine> out;
  if (createDims.IsEmpty()) return out;
  const SDerived derived = Derive(o, box);
  for (Int32 i = 0, n = createDims.GetChildCount(); i < n; ++i) {
    const XMLItem child = createDims.GetChild(i);
    if (child.GetName() == nullptr) continue;
    if (TrussAttrNumber(child, "create", 1) < 1) continue;
    const std::string name = Lower(child.GetName());
    const double margin = TrussAttrNumber(child, "margin", 0);
    const XMLItem settings = TrussChildNoCase(child, "dimlinesettings");
    CLines lines(out, name, settings, origin);
    Entry(o, derived, name, margin, lines);
  }
  return out;
}

API_Guid CreateTrussDimLine(const STrussDimLine& line, Int16 story, Int32 layer) {
  CFrameDimElem dim;
  dim.Init(line.start, line.direction, story, line.settings);
  // The frame's layer unless the settings name one of their own.
  if (TrussChildNoCase(line.settings, "layer").IsEmpty() && layer > 0) dim.SetLayer(layer);
  for (const API_Coord& p : line.points)
    dim.AddPosition((p.x - line.start.x) * line.direction.x + (p.y - line.start.y) * line.direction.y);
  dim.PlaceLineAt(line.start);
  const API_Guid made = dim.CreateElem();
  if (IsNullGuid(made)) return made;
  // The dimension child makes its points; the line they lie on is set here: it runs
  // through the start along the line's direction, however it is turned.
  HostElementRecord placed{};
  placed.header.guid = made;
  placed.header.typeID = HostElemType::Dimension;
  placed.dimension.refC = line.start;
  placed.dimension.direction = line.direction;
  placed.dimension.dirCode = std::fabs(line.direction.y) < kTrussDimSame   ? HostDimDir::Horizontal
                             : std::fabs(line.direction.x) < kTrussDimSame ? HostDimDir::Vertical
                                                                           : HostDimDir::Free;
  HostElementMask mask{};
  std::memset(&mask.dimension.refC, 0xFF, sizeof mask.dimension.refC);
  std::memset(&mask.dimension.direction, 0xFF, sizeof mask.dimension.direction);
  std::memset(&mask.dimension.dirCode, 0xFF, sizeof mask.dimension.dirCode);
  if (const GSErrCode err = HostElementChange(&placed, &mask, nullptr, 0, true); err != NoError)
    kl::ThrowAcadExceptionGuid(err, made, "The truss drawing's dimension line cannot be placed");
  return made;
}
