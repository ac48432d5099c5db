// Section and lengthwise profiles of a timber plank, read from and written to their
// number-array parameters.
#include "Plank/PlankProfile.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Plank/PlankHandler.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
#include "KlgeoOps/PolyShape.hpp"
#include "KlgeoOps/PolyTransform.hpp"

namespace {

constexpr double kDegree = GS::Pi / 180;
constexpr int kTriple = 3;
// One triple is enough for a section to be tried, while the lengthwise reader asks for three.
constexpr std::size_t kMinSectionValues = 3;
constexpr std::size_t kMinLengthwiseValues = 9;
constexpr double kPointTolerance = 0.00001;
// A sweep this close to 0 or to a full turn is written as a full circle.
constexpr double kFullCircleBelow = 0.0017453292519943296;
constexpr double kFullCircleAbove = 6.281439977927592;
// An arc by angle this close to 360 degrees is a full circle.
constexpr double kFullAngleTolerance = 0.0017453292519943296;
// Edge ends within this of the box's sides make a full-width edge.
constexpr double kEdgeTolerance = 0.0001;

// The codes written lie in the ranges that GetGdlPolyParam reads: 0 to 99 for a vertex, 900 to 999
// for a centre, 4000 to 4099 for an arc by angle, and below 0 for the end of a contour.
constexpr int kWriteVertex = 15;
constexpr int kWriteCentre = 900;
constexpr int kWriteArc = 4015;
constexpr int kWriteCircle = 4079;
constexpr int kWriteClose = -1;

const char* const kLengthwise[] = {"iMatProfileXzBeg", "iMatProfileXzMid", "iMatProfileXzEnd"};

bool InRange(int status, int lo, int hi) { return status >= lo && status <= hi; }

// The array's values in storage order, as far as its data holds them, cut to whole
// triples; false when the parameter is missing or no array.
bool ReadTriples(CFrameElemBase& plank, const char* name, std::vector<double>& values) {
  values.clear();
  kl::CParamArrayRef array;
  if (!plank.HasParams() || !plank.GetParams().GetArrayParam(name, array)) return false;
  const Int32 columns = array.Columns();
  for (Int32 row = 0; row < array.Rows(); ++row)
    for (Int32 column = 0; column < columns; ++column) {
      const double* cell = array.NumCell(row, column, false);
      // The first cell without a number ends the data, and an incomplete triple is dropped: 10
      // values become 9. The result is still true, so callers have to check how many values they
      // got.
      if (cell == nullptr) {
        values.resize(values.size() - values.size() % kTriple);
        return true;
      }
      values.push_back(*cell);
    }
  values.resize(values.size() - values.size() % kTriple);
  return true;
}

// The last vertex becomes the start of an arc around (cx, cy).
void TurnLastIntoArc(CklgeoPoly& poly, double cx, double cy, double r, double fi1, double fi2, bool cw) {
  // The polygon must not be empty here. The vertex is copied before it is removed, because its
  // coordinates become the arc's start.
  const CklgeoVertex last = poly.vertices.back();
  poly.vertices.pop_back();
  poly.AddArc(last.x, last.y, cx, cy, r, fi1, fi2, cw);
}

double ReduceAngle(double a) {
  // fmod keeps the sign of its argument, so a negative rest gets a full turn added: -π/2 becomes
  // 3π/2.
  a = std::fmod(a, 2 * GS::Pi);
  return a < 0 ? a + 2 * GS::Pi : a;
}

}  // namespace

// Walks through triples of x, y and status code. A centre applies only to the arc code directly
// after it, and an unknown code empties the polygon and gives false, unlike in GetGdlPolyParam,
// which passes over codes it does not know.
bool GetMatProfile(CFrameElemBase& plank, CklgeoPoly& poly) {
  poly.Clear();
  std::vector<double> v;
  if (!ReadTriples(plank, "iMatProfileTbl", v) || v.size() < kMinSectionValues) return false;
  bool haveCurrent = false, afterCentre = false, pending = false;
  double cx = 0, cy = 0, ox = 0, oy = 0, ex = 0, ey = 0;
  for (std::size_t i = 0; i < v.size(); i += kTriple) {
    const double x = v[i], y = v[i + 1];
    // The 0.1 makes up for values stored slightly too low, so 14.95 reads as 15. The cast cuts
    // towards zero, so a closing -1 becomes 0 and counts as an ordinary vertex.
    const int status = static_cast<int>(v[i + 2] + 0.1);
    if (InRange(status, 900, 999)) {
      ox = x;
      oy = y;
      afterCentre = true;
      continue;
    }
    // An arc code without a centre just before it, or before the first vertex, does not get in
    // here and ends as a bad status below.
    if ((InRange(status, 4000, 4099) || InRange(status, 3000, 3099)) && afterCentre && haveCurrent) {
      afterCentre = false;
      if (status >= 4000) {
        // y is the sweep in degrees, counted from the current point, and its sign gives the sense
        // of turning. From (1, 0) around (0, 0) with 90, the arc ends at (0, 1), which becomes the
        // current point.
        const double r = std::hypot(cx - ox, cy - oy), phi = std::atan2(cy - oy, cx - ox), a = y * kDegree;
        TurnLastIntoArc(poly, ox, oy, r, phi, phi + a, a < 0);
        cx = ox + r * std::cos(phi + a);
        cy = oy + r * std::sin(phi + a);
        poly.AddPoint(cx, cy);
      } else {
        // This kind of arc gives its end point but not its sense of turning. It is held back until
        // the next vertex, from which the sense is chosen.
        pending = true;
        ex = x;
        ey = y;
      }
      continue;
    }
    if (!InRange(status, 0, 99)) {
      Settings().LogF(&plank.Guid(), "GetMatProfile: Bad status code %d - edit the profile from xml-file", status);
      poly.Clear();
      return false;
    }
    afterCentre = false;
    if (pending) {
      double u = 0, w = 0;
      const double d = std::hypot(x - ex, y - ey);
      if (d >= kPointTolerance) {
        u = (x - ex) / d;
        w = (y - ey) / d;
      }
      const double root = std::sqrt(2 * (ey - oy) * (ey - oy));
      const double r = root < kPointTolerance ? 0 : (ey - oy) / root;
      const bool cw = std::hypot(w - r, u + r) > std::hypot(w + r, u - r) + kPointTolerance;
      // (cx, cy) is still the arc's start, since a held-back arc does not move the current point.
      TurnLastIntoArc(poly, ox, oy, std::hypot(cx - ox, cy - oy), std::atan2(cy - oy, cx - ox),
                      std::atan2(ey - oy, ex - ox), cw);
      poly.AddPoint(ex, ey);
      pending = false;
    }
    poly.AddPoint(x, y);
    cx = x;
    cy = y;
    haveCurrent = true;
  }
  return poly.Finish();
}

// Reads one or more contours. A centre stays valid for later arcs until another replaces it, and
// the result is false when the array is too short or yields no vertex.
bool GetGdlPolyParam(CFrameElemBase& plank, CklgeoPoly& poly, const char* name) {
  poly.Clear();
  std::vector<double> v;
  if (!ReadTriples(plank, name, v) || v.size() < kMinLengthwiseValues) return false;
  bool haveCentre = false, closedBefore = false, lastOpen = false;
  double ox = 0, oy = 0;
  std::size_t contourStart = 0;
  for (std::size_t i = 0; i < v.size(); i += kTriple) {
    const double x = v[i], y = v[i + 1];
    const int status = static_cast<int>(v[i + 2]);
    if (status < 0 || InRange(status, 0, 99)) {
      const bool closes = status < 0;
      // The closing repeat of the contour's first vertex closes it; any other point
      // is a vertex of its own.
      const bool repeat =
          closes && poly.vertices.size() > contourStart &&
          std::hypot(poly.vertices[contourStart].x - x, poly.vertices[contourStart].y - y) < kPointTolerance;
      if (!repeat) poly.AddPoint(x, y);
      // An arc by angle starts at the last vertex, so it is accepted only while a contour is open.
      lastOpen = !closes;
      if (closes) {
        poly.CloseContour();
        contourStart = poly.vertices.size();
        closedBefore = true;
      }
    } else if (InRange(status, 900, 999)) {
      ox = x;
      oy = y;
      haveCentre = true;
    } else if (InRange(status, 4000, 4099) && haveCentre) {
      // A sweep of 360 stands for a whole circle with its radius in x; it needs no start vertex
      // and forms a contour of its own.
      if (std::fabs(y - 360) < kFullAngleTolerance) {
        const double r = x;
        // A circle after an earlier closed contour runs clockwise, the first one counterclockwise.
        const bool cw = closedBefore;
        // Four quarter arcs make up the circle. With radius 1 around the origin they start at (1,
        // 0), (0, 1), (-1, 0) and (0, -1), or in the opposite order round when clockwise.
        for (int q = 0; q < 4; ++q) {
          const double a = (cw ? -q : q) * GS::Pi / 2;
          const double b = (cw ? -(q + 1) : q + 1) * GS::Pi / 2;
          poly.AddArcVertex(ox + r * std::cos(a), oy + r * std::sin(a), ox, oy, r, a, b, cw);
        }
        poly.CloseContour();
        contourStart = poly.vertices.size();
        closedBefore = true;
        lastOpen = false;
      } else if (lastOpen && !poly.vertices.empty()) {
        const CklgeoVertex last = poly.vertices.back();
        const double r = std::hypot(last.x - ox, last.y - oy);
        // The start is brought into one turn, but the end is not, so that `end < start` shows the
        // sign of the sweep.
        const double start = ReduceAngle(std::atan2(last.y - oy, last.x - ox));
        const double end = start + y * kDegree;
        TurnLastIntoArc(poly, ox, oy, r, start, end, end < start);
        poly.AddPoint(ox + r * std::cos(end), oy + r * std::sin(end));
      }
    }
  }
  if (poly.vertices.empty()) return false;
  return poly.Finish();
}

// Writes the contours as triples in the form GetGdlPolyParam reads, with yOffset added to vertices
// and centres but not to radii or sweeps. Without the array parameter nothing is written.
void PutGdlPolyParam(CFrameElemBase& plank, const CklgeoPoly& poly, double yOffset, const char* name) {
  kl::CParamArrayRef array;
  if (!plank.HasParams() || !plank.GetParams().GetArrayParam(name, array)) return;
  std::vector<double> out;
  auto put = [&out](double x, double y, double status) { out.insert(out.end(), {x, y, status}); };
  const std::vector<CklgeoVertex>& v = poly.vertices;
  std::size_t first = 0;
  bool circleEnded = false;
  for (std::size_t i = 0; i < v.size() && (v[i].status & PGEdgeSentinel) == 0; ++i) {
    const CklgeoVertex& p = v[i];
    if ((p.status & PGEdgeHoleBegin) != 0) first = i;
    circleEnded = false;
    if ((p.status & PGEdgeArc) == 0) {
      put(p.x, p.y + yOffset, kWriteVertex);
    } else {
      const double sweep = std::fabs(p.fi2 - p.fi1);
      // Start and end angles that nearly coincide, or lie a full turn apart, mean a whole circle,
      // which is written as centre and radius and needs no closing point.
      if (sweep < kFullCircleBelow || sweep > kFullCircleAbove) {
        put(p.cx, p.cy + yOffset, kWriteCentre);
        put(p.r, 360, kWriteCircle);
        circleEnded = true;
      } else {
        const bool cw = (p.status & PGEdgeClockwise) != 0;
        double end = p.fi2;
        // The end angle is shifted by a full turn where needed, so that the difference has the
        // sign of the turning sense: clockwise from 10° to 350° gives -20, counterclockwise from
        // 350° to 10° gives 20.
        if (cw && p.fi1 < end) end -= 2 * GS::Pi;
        if (!cw && p.fi1 > end) end += 2 * GS::Pi;
        put(p.x, p.y + yOffset, kWriteVertex);
        put(p.cx, p.cy + yOffset, kWriteCentre);
        put(0, (end - p.fi1) / kDegree, kWriteArc);
      }
    }
    if ((p.status & PGEdgeContourEnd) != 0) {
      if (!circleEnded) put(v[first].x, v[first].y + yOffset, kWriteClose);
      first = i + 1;
    }
  }
  const Int32 columns = array.Columns();
  const auto values = std::max<std::size_t>(1, out.size());
  // Rounded up to whole rows, so 12 values in 3 columns take 4 rows. An empty polygon counts as
  // one value and leaves a single row of zeros. The column count must not be 0.
  const auto rows = static_cast<Int32>((values + std::size_t(columns) - 1) / std::size_t(columns));
  // The array is bound and the row count positive: only a lack of memory refuses it.
  if (!array.Resize(rows)) kl::ThrowAcadException(APIERR_MEMFULL, "the profile %s cannot be written", name);
  // Cells are filled row by row, the order in which ReadTriples collects them, and those beyond
  // the data are set to 0 so that no old values remain.
  for (std::size_t k = 0; k < std::size_t(rows) * std::size_t(columns); ++k)
    array.SetNumIfChanged(static_cast<Int32>(k / std::size_t(columns)), static_cast<Int32>(k % std::size_t(columns)),
                          k < out.size() ? out[k] : 0.0);
}

void SetProfileTbl(CFrameElemBase& plank, const CklgeoPoly& poly, double yOffset) {
  PutGdlPolyParam(plank, poly, yOffset, "iMatProfileTbl");
}

// Stores a lengthwise profile fitted to the plank's present height. The source is copied and stays
// as it is; null or an empty polygon clears the stored profile.
void SetProfilePoly(IFramePlankHandler& plank, const CklgeoPoly* source, const char* name) {
  if (source == nullptr || source->vertices.empty()) {
    PutGdlPolyParam(plank, CklgeoPoly(), 0, name);
    return;
  }
  CklgeoPoly poly(*source);
  if (!poly.IsFinished()) poly.Finish();
  // The box's lower left corner goes to the origin, so the edge tests below can compare with 0,
  // the width and the box height.
  klgeo::Move(poly, -poly.desc.xMin, -poly.desc.yMin);
  poly.UpdateDescriptor();
  const double width = poly.desc.xMax - poly.desc.xMin, boxHeight = poly.desc.yMax - poly.desc.yMin;
  CFramePlankFrame frame;
  plank.GetBottomLine3D(frame);
  const double h = frame.H;
  // The first straight edge across the whole width, at the bottom (-1) or the top (1).
  int edge = 0;
  const std::vector<CklgeoVertex>& v = poly.vertices;
  std::size_t first = 0;
  auto near = [](double a, double b) { return std::fabs(a - b) < kEdgeTolerance; };
  for (std::size_t i = 0; i < v.size() && edge == 0 && (v[i].status & PGEdgeSentinel) == 0; ++i) {
    if ((v[i].status & PGEdgeHoleBegin) != 0) first = i;
    // The last vertex of a contour joins back to its first. `next` has to be taken before `first`
    // moves on to the following contour.
    const std::size_t next = (v[i].status & PGEdgeContourEnd) != 0 ? first : i + 1;
    if ((v[i].status & PGEdgeContourEnd) != 0) first = i + 1;
    if ((v[i].status & PGEdgeArc) != 0 || next >= v.size()) continue;
    const CklgeoVertex &a = v[i], &b = v[next];
    const bool across = (near(a.x, 0) && near(b.x, width)) || (near(a.x, width) && near(b.x, 0));
    if (!across) continue;
    if (near(a.y, 0) && near(b.y, 0))
      edge = -1;
    else if (near(a.y, boxHeight) && near(b.y, boxHeight))
      edge = 1;
  }
  // With a flat bottom edge the shape is aligned by its top: a box 0.3 high on a plank 0.2 high
  // moves by -0.1, so its top lies at 0.2, and the cut then runs along y = 0. With a flat top edge
  // the bottom stays at 0 and the cut runs along the plank's height. Without either edge the
  // height is not adjusted.
  if (edge < 0) {
    klgeo::Move(poly, 0, h - boxHeight);
    poly.UpdateDescriptor();
    klgeo::CutByLine(poly, 0, 0, width, 0, 1);
  } else if (edge > 0) {
    klgeo::CutByLine(poly, width, h, 0, h, 1);
  }
  klgeo::MergeArcs(poly);
  PutGdlPolyParam(plank, poly, 0, name);
}

// Each profile is read and stored again through SetProfilePoly, which takes the height from the
// plank's current frame, so a new height has to be set before this call. A profile that cannot be
// read is left as it is.
void RefitLengthwiseProfiles(IFramePlankHandler& plank) {
  for (const char* name : kLengthwise) {
    CklgeoPoly poly;
    if (GetGdlPolyParam(plank, poly, name) && !poly.vertices.empty()) SetProfilePoly(plank, &poly, name);
  }
}
