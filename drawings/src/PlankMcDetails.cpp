// The machining details of a plank drawing's view (Drawings/PlankDrawing.hpp): where
// the machinings and end cuts lie along the plank, how deep and wide they go across
// it, the angles of angled ends and the diameters of drillings.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "Core/BlocksXml.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Tolerances.hpp"
#include "Drawings/HostDimension.hpp"
#include "Drawings/PlankDrawing.hpp"
#include "GSRoot/RealMath.hpp"
#include "Plank/McBase.hpp"
#include "Plank/PlankBody.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Whether the machining is of the kind class K.
template <class K>
bool IsKind(const CFrameMcBase& mc) {
  // Also true for classes derived from K, so the order of the tests in Machining matters wherever
  // one kind inherits from another.
  return dynamic_cast<const K*>(&mc) != nullptr;
}


constexpr double kDegree = kPi / 180.0;
constexpr double kDepthTolerance = 0.0005;
constexpr double kAngleTolerance = 0.00001;
constexpr double kRowDistance = 0.5;  // drillings closer along the plank form a row
constexpr const char* kProjectionsPath = "settings/misc/projections";

XMLItem ProjNode(const char* name) {
  const XMLItem projections = Blocks().Root().GetChildByPath(kProjectionsPath);
  return projections.IsEmpty() ? XMLItem{} : projections.GetChildByName(name);
}

// Sign within the angle tolerance.
int AngleSign(double a) { return std::fabs(a) < kAngleTolerance ? 0 : a < 0 ? -1 : 1; }

class CMcDetails {
 public:
  CMcDetails(CFramePlankView& view, CFrameProjSettings& settings, const SPlankViewGeom& geom, PlankFace side)
      : view_(view), settings_(settings), geom_(geom), side_(side) {
    // The nodes are looked up once for the view. A missing one causes no error until a detail
    // needs it, and the diameter text is then simply left out.
    detNode_ = ProjNode("dim_mcdet");
    angleNode_ = ProjNode("dim_mcdetangle");
    textNode_ = ProjNode("text_mcdet");
  }

  // The machining line of the view.
  void StartLine(const char* name) {
    // Has to run before the machinings are added, because AddX and Finish work on the line made
    // here. Unlike the optional texts, its node must exist.
    const XMLItem node = ProjNode(name);
    if (node.IsEmpty()) XMLException::Throw(Blocks().Root(), "Path %s is missing.", (std::string(kProjectionsPath) + "/" + name).c_str());
    y0_ = node.GetAttrDoubleX("yoff") + view_.drawnHeight;
    SPlankViewDim line;
    line.node = node;
    line.origin = API_Coord{0, y0_};
    line.machiningLine = true;
    view_.dims.push_back(line);
    // Kept as an index because the details append to the same vector; a pointer to the line could
    // dangle after the next one.
    line_ = view_.dims.size() - 1;
  }

  // The reference holds just until the next dimension is appended, so it is fetched anew for each
  // use.
  SPlankViewDim& Line() { return view_.dims[line_]; }
  void AddX(double x) { Line().AddPosition(x); }
  // The view shows the face.
  bool OnSide(std::optional<PlankFace> face) const { return face == side_; }
  // A machining shows on the face (none: on no face).
  void Count(std::optional<PlankFace> face) {
    // Counted for every view that is built, whether or not that view shows the face. This is how
    // the first views find out that an optional one is needed.
    if (face) ++settings_.sideCounters[std::size_t(IndexOf(*face))];
  }
  // Details of an end stand beside the plank and not on it: for a length of 4 at x = -0.2 or at x
  // = 4.4.
  double J(bool begin) const { return begin ? -0.2 : view_.drawnLength + 0.4; }

  // A vertical detail dimension through (x, 0): 0..a and B - d..B.
  void DetailDim(double B, double x, double a, double d) {
    // A distance of about zero means there is nothing to measure at that edge. With B = 0.2, a =
    // 0.05 and d = 0.03 the positions are 0, 0.05, 0.17 and 0.2; with both distances zero no
    // dimension is made.
    const bool low = std::fabs(a) > kDepthTolerance, high = std::fabs(d) > kDepthTolerance;
    if (!low && !high) return;
    SPlankViewDim& dim = NewDetailLine(x, 0, 0, 1, false);
    if (low) {
      dim.AddPosition(0);
      dim.AddPosition(a);
    }
    if (high) {
      dim.AddPosition(B - d);
      dim.AddPosition(B);
    }
    dim.PlaceLineAt(x, 0);
  }

  SPlankViewDim& NewDetailLine(double x, double y, double dx, double dy, bool addOffset) {
    if (addOffset) y += DetailOffset();
    SPlankViewDim dim;
    dim.node = detNode_;
    dim.origin = API_Coord{x, y};
    // The direction is brought to unit length, since positions along the line are read as
    // distances. A zero direction falls back to horizontal instead of dividing by zero.
    const double l = std::hypot(dx, dy);
    dim.dir = l > 0 ? API_Coord{dx / l, dy / l} : API_Coord{1, 0};
    view_.dims.push_back(dim);
    // The caller has to finish with this reference before it adds another dimension to the view.
    return view_.dims.back();
  }

  double DetailOffset() const {
    if (detNode_.IsEmpty()) XMLException::Throw(Blocks().Root(), "Path %s is missing.", "settings/misc/projections/dim_mcdet");
    return detNode_.GetAttrDoubleX("yoff");
  }

  // A horizontal detail line (with the offset) through the two points, placed at x.
  void WidthLine(double x, double from, double to) {
    SPlankViewDim& dim = NewDetailLine(x, 0, 1, 0, true);
    dim.AddPosition(from);
    dim.AddPosition(to);
    dim.PlaceLineAt(x, dim.origin.y);
  }

  void AngleDetail(double x, int sign, double angle) {
    if (angleNode_.IsEmpty())
      XMLException::Throw(Blocks().Root(), "Path %s is missing.", "settings/misc/projections/dim_mcdetangle");
    SPlankViewDim dim;
    dim.angle = true;
    dim.node = angleNode_;
    // An angle that opens downwards has its vertex raised by 0.5, so its arc does not run into the
    // plank from the same height.
    dim.origin = API_Coord{x, angleNode_.GetAttrDoubleX("yoff") + (sign < 0 ? 0.5 : 0.0)};
    dim.dir = API_Coord{0, double(sign)};
    dim.opening = angle;
    view_.dims.push_back(dim);
  }

  // The angle of an end: A on side indexes 1 and 3, B on 0 and 2 (degrees).
  void EndAngle(double a, double b, bool begin, bool relative) {
    a *= kDegree;
    b *= kDegree;
    // Relative angles count 90 as square and are turned into a deviation that is mirrored between
    // the ends. An angle of 60 gives -30 degrees at the begin and 30 at the end; the sign is
    // flipped again for the begin, so both open the same way with an opening of 30.
    if (relative) {
      a = begin ? a - kPi / 2 : kPi / 2 - a;
      b = begin ? b - kPi / 2 : kPi / 2 - b;
    }
    double angle = 0;
    // Slopes below about one degree get no angle dimension. The tolerance is taken off so that
    // exactly one degree still passes despite rounding.
    const double limit = kDegree - kAngleTolerance;
    if ((side_ == PlankFace::Front || side_ == PlankFace::Back) && std::fabs(a) > limit)
      angle = a;
    else if ((side_ == PlankFace::Top || side_ == PlankFace::Bottom) && std::fabs(b) > limit)
      angle = b;
    else
      return;
    int sign = AngleSign(angle);
    double x = view_.drawnLength;
    if (begin) {
      sign = -sign;
      x = 0;
    }
    AngleDetail(x, sign == 0 ? 1 : sign, std::fabs(angle));
  }

  // The angles (degrees, 90 square) of the machining's end-cut plane against the
  // plank's section axes: A across the height, B across the width, as an end at the
  // begin gives them and mirrored at the end.
  void EndCutAngles(const CFrameMcBase& mc, bool begin, double& a, double& b) const {
    std::unique_ptr<CFrameMcBase> copy = mc.Clone();  // the plane is asked of a copy: it does not change it
    PlaneEq plane;
    // If no plane can be found, a and b keep the values the caller put in, which are the
    // machining's own angles.
    if (copy->GetEndCutPlane(*geom_.body, plane, false) == 0) return;
    double alpha = 0, beta = 0;
    if (!geom_.body->frame.EndPlaneAngles(plane.Normal(), alpha, beta)) return;
    // The two angles change places and are shifted so that 90 is square. A beta of 10 degrees
    // gives 100 at the begin and 80 at the end, which EndAngle turns back into the same 10 degrees
    // for both.
    a = beta / kDegree + 90;
    b = alpha / kDegree + 90;
    if (!begin) {
      a = 180 - a;
      b = 180 - b;
    }
  }

  // A square tenon's projected height and width: on the face its length shows on, how
  // far it stands from both edges; on the face its width shows on, the same across.
  void TenonDetails(const CFrameMcEndingTenonMort& mc, bool begin) {
    const double* p = mc.par;
    int face = McInt(p[6]);
    // A face outside 1 to 4 is treated as 3.
    if (face < 1 || face > 4) face = 3;
    const auto fold = [](int i) { return i >= 2 ? i - 2 : i; };
    // Folding maps opposite sides onto views 0 and 1, which are always built. Face 3 gives length
    // side 1 and width side 0; face 2 gives them the other way round.
    const int lengthSide = fold((face + 2) % 4), widthSide = fold((face + 1) % 4);
    const bool flush = McInt(p[7]) == 2;  // a tenon flush with the face it is laid on
    const double remaining = lengthSide == 1 ? geom_.H : geom_.W;
    // A flush tenon that starts at the edge and fills the whole side leaves nothing to measure, so
    // it does not count as visible. With 0.2 available, an offset of 0 and a size of 0.2 it is
    // left out.
    const bool shows = !flush || std::fabs(p[5]) > 0.0001 || remaining - (p[5] + p[11]) > kDepthTolerance;
    if (shows) Count(FaceAtIndex(lengthSide));
    if (!flush) Count(FaceAtIndex(widthSide));
    const bool onLength = shows && OnSide(FaceAtIndex(lengthSide));
    const bool onWidth = !flush && OnSide(FaceAtIndex(widthSide));
    // The counting above must happen for every view; the costlier geometry below is needed just
    // for a view that shows one of the two sides.
    if (geom_.body == nullptr || (!onLength && !onWidth)) return;
    const CFramePlankBody& body = *geom_.body;
    std::unique_ptr<CFrameMcBase> copy = mc.Clone();
    PlaneEq shoulder;
    if (copy->GetEndCutPlane(body, shoulder, true) == 0) return;
    FrameVec origin, across, up;
    if (!mc.GetTenonFrame(body, shoulder, origin, across, up)) return;
    const auto detail = [&](int sideIndex, const FrameVec& from, const FrameVec& to, bool fromEdge) {
      double x = 0, y0 = 0, y1 = 0;
      body.faces[std::size_t(sideIndex)].WorldToPlane(from, &x, &y0);
      body.faces[std::size_t(sideIndex)].WorldToPlane(to, &x, &y1);
      // The face's second coordinate gives the height of both points, and their order does not
      // matter. Heights of 0.05 and 0.15 on a side of 0.2 leave 0.05 at each edge, and these two
      // gaps are dimensioned. For a flush tenon the lower value is the edge itself.
      const double high = std::max(y0, y1), low = fromEdge ? 0.0 : std::min(y0, y1);
      if (high - low <= 0.001) return;
      const double extent = sideIndex == 1 ? geom_.H : geom_.W;
      DetailDim(extent, J(begin), low, extent - high);
    };
    if (onLength) detail(lengthSide, origin, origin + up * p[11], flush);
    if (onWidth) detail(widthSide, origin - across * (p[10] / 2), origin + across * (p[10] / 2), false);
  }

  void DropEndPoint(bool begin, bool& removeMainDim) {
    // The view loses its main dimension, and Finish no longer adds the reference of this end. The
    // other end keeps its own.
    removeMainDim = true;
    (begin ? beginPoint_ : endPoint_) = false;
  }

  void Machining(const CFrameMcBase& mc, bool& removeMainDim) {
    const double* p = mc.par;
    const int code = McInt(p[0]);
    const bool begin = code < 200;
    // What each kind shows, by its class: the kinds share classes between their begin
    // and end codes.
    if (IsKind<CFrameMcAngledEndingOld>(mc)) {
      // In this kind 0 is square, so the angles go in as plain deviations. The sides are counted
      // from half a degree on, earlier than the dimension itself appears.
      EndAngle(p[2], p[1], begin, false);
      if (std::fabs(p[1]) > 0.5) Count(PlankFace::Back);
      if (std::fabs(p[2]) > 0.5) Count(PlankFace::Bottom);
    } else if (IsKind<CFrameMcAngledEnding>(mc)) {
      // Here 90 is square, hence the relative form and the subtraction in the counts below.
      EndAngle(p[2], p[1], begin, true);
      if (std::fabs(p[1] - 90) > 0.5) Count(PlankFace::Back);
      if (std::fabs(p[2] - 90) > 0.5) Count(PlankFace::Bottom);
    } else if (IsKind<CFrameMcAngledEndingTenonOld>(mc)) {
      EndAngle(p[7], p[6], begin, false);
      const bool joint2 = McInt(p[8]) == 2;
      // Depths across the plank are given just for a square end. An angled end shows its angle,
      // and with joint 2 it also gives up its reference point.
      if (std::fabs(p[6]) <= 0.5 && std::fabs(p[7]) <= 0.5) {
        if (OnSide(PlankFace::Front) && !(joint2 && std::fabs(p[2]) <= 0.0001))
          DetailDim(geom_.H, J(begin), joint2 ? 0 : p[3], p[2]);
        if (OnSide(PlankFace::Top) && p[4] > 0.00049 && !joint2) DetailDim(geom_.W, J(begin), p[4], p[4]);
      }
      else if (joint2)
        DropEndPoint(begin, removeMainDim);
      if (std::fabs(p[6]) > 0.5) Count(PlankFace::Back);
      if (std::fabs(p[7]) > 0.5) Count(PlankFace::Bottom);
    } else if (IsKind<CFrameMcHiddenShoeEnding>(mc)) {
      int s = McInt(p[11]);
      if (s < 1 || s > 4) s = 1;
      // The depth is measured from the end the machining sits on, so at the far end it is taken
      // off the length.
      if (OnSide(FaceOfSide(s))) AddX(begin ? p[4] : view_.drawnLength - p[4]);
      Count(FaceOfSide(s));
      if (s == 2 || s == 4) Count(PlankFace::Top);
      if (s == 1 || s == 3) Count(PlankFace::Front);
    } else if (IsKind<CFrameMcEndingTenonMort>(mc)) {
      double a = p[2], b = p[1];
      const int face = McInt(p[6]);
      // Laid on another face than the top, its end cut is given against that face:
      // its angles against the plank's own section axes are what the views show.
      if ((face == 1 || face == 2 || face == 4) && geom_.body != nullptr) EndCutAngles(mc, begin, a, b);
      // Tested after the angles were converted, so a tenon laid on a side face is judged by how it
      // really stands to the plank.
      const bool angled = std::fabs(a - 90) > 0.5 || std::fabs(b - 90) > 0.5;
      EndAngle(a, b, begin, true);
      const int joint = McInt(p[7]);
      if (angled && joint == 2) DropEndPoint(begin, removeMainDim);
      if (!angled && (joint == 1 || joint == 2)) TenonDetails(static_cast<const CFrameMcEndingTenonMort&>(mc), begin);
      if (std::fabs(b - 90) > 0.5) Count(PlankFace::Back);
      if (std::fabs(a - 90) > 0.5) Count(PlankFace::Bottom);
    } else if (IsKind<CFrameMcJointEnd>(mc)) {
      const int kind = McInt(p[1]);
      const int sideIndex = kind == 2 || kind == 4 ? 0 : 1;
      if (!OnSide(FaceAtIndex(sideIndex))) return;
      const double x = begin ? p[3] : view_.drawnLength - p[3];
      AddX(x);
      const double extent = sideIndex == 1 ? geom_.H : geom_.W;
      // One measure stands 0.1 inside the cut, the other 0.1 outside the plank's end. At the begin
      // with a cut at 0.3 these are x = 0.4 and x = -0.1; the swap decides which of them takes the
      // upper part.
      double upperAt = begin ? x + 0.1 : x - 0.1;
      double otherAt = begin ? -0.1 : view_.drawnLength + 0.1;
      const bool upperNear = (sideIndex == 1 && kind == 3) || (sideIndex == 0 && kind == 2);
      if (!upperNear) std::swap(upperAt, otherAt);
      DetailDim(extent, upperAt, 0, p[4]);
      DetailDim(extent, otherAt, p[4], 0);
    } else if (IsKind<CFrameMcGroove>(mc)) {
      Groove(mc);
    } else if (IsKind<CFrameMcDrill>(mc)) {
      Drilling(mc);
    } else if (IsKind<CFrameMcReinforce>(mc)) {
      const int s = McInt(p[6]);
      if (OnSide(FaceIfSide(s))) {
        AddX(p[1] - p[3] / 2);
        WidthLine(p[1], p[1] - p[3] / 2, p[1] + p[3] / 2);
      }
      Count(FaceIfSide(s));
    } else if (IsKind<CFrameMcSaw>(mc)) {
      const int s = McInt(p[1]);
      if (OnSide(FaceIfSide(s))) {
        // A length of zero means that the cut runs on to the plank's end. Edges that coincide with
        // the ends add no point: on a length of 4, a cut from 1 with length 0 adds just 1.
        const double b = p[2], e = p[3] == 0 ? geom_.L : p[2] + p[3];
        if (b > kDepthTolerance) AddX(b);
        if (geom_.L > e + kDepthTolerance) AddX(e);
      }
      Count(FaceIfSide(s));
    } else if (IsKind<CFrameMcTenonSide>(mc)) {
      const int s = McInt(p[9]);
      const bool even = McInt(p[12]) % 2 == 0;
      const double t = even ? p[4] + p[7] : p[4];
      if (OnSide(FaceIfSide(s))) {
        AddX(p[1]);
        if (McInt(p[10]) != 2) {
          WidthLine(p[1], p[1] - t / 2, p[1] + t / 2);
          DetailDim(geom_.H, p[1] - 0.2, p[2], geom_.H - (p[5] + p[2]));
        }
      }
      if (OnSide(PlankFace::Front)) {
        // A tenon on an end face is seen from the front as a distance from that end, so for side 6
        // it is taken off the length.
        const double v = p[3] + (even ? p[6] : 0);
        if (s == 5) AddX(v);
        if (s == 6) AddX(geom_.L - v);
      }
      Count(FaceIfSide(s));
    } else if (IsKind<CFrameMcBalkJoint>(mc)) {
      if (OnSide(PlankFace::Front)) {
        AddX(p[1]);
        WidthLine(p[1], p[1] - p[2] / 2, p[1] + p[2] / 2);
        DetailDim(geom_.H, p[1] - 0.2, p[4], p[3]);
      } else if (OnSide(PlankFace::Top)) {
        DetailDim(geom_.W, p[1] - 0.2, p[5], p[5]);
      }
    }
  }

  // A groove drawn on its face: its edge on the machining line and its width across.
  void Groove(const CFrameMcBase& mc) {
    // Worked on as a copy because the values are mirrored for face 6 and the machining must stay
    // unchanged.
    double p[16];
    std::copy(mc.par, mc.par + 16, p);
    if (std::fabs(p[7]) > 1 || std::fabs(p[9]) > 1) return;
    const int face = McInt(p[8]);
    Count(FaceIfSide(face));
    // A groove on face 1 or 3 that runs square across the whole width is seen from the front as a
    // notch, so its depth is dimensioned there and not its width on its own face.
    const bool across = (face == 1 || face == 3) && std::fabs(p[1] - p[3]) < 0.001 &&
                        ((p[2] <= 0 && p[4] >= geom_.W - 0.001) || (p[4] <= 0 && p[2] >= geom_.W - 0.001)) &&
                        std::fabs(p[9]) < 1;
    // Face 6 is seen mirrored. With a width of 0.3, the ends 0.1 and 0.25 become 0.2 and 0.05;
    // swapping start and end restores the running direction, so the sideways shift below still
    // goes to the same side of the groove.
    if (face == 6) {
      p[1] = geom_.W - p[1];
      p[3] = geom_.W - p[3];
      std::swap(p[1], p[3]);
      std::swap(p[2], p[4]);
    }
    if (!OnSide(across ? PlankFace::Front : FaceIfSide(face))) return;
    if (across) {
      AddX(p[1]);
      // The depth is measured from the edge that the groove is cut into: down from the top for
      // face 1, up from the bottom for face 3.
      DetailDim(geom_.H, p[1] + 0.2, face == 3 ? p[5] : 0, face == 1 ? p[5] : 0);
      return;
    }
    // The groove runs from (p1, p2) to (p3, p4) on its face; its edge is the
    // reference line moved sideways by half the width.
    const double dx = p[3] - p[1], dy = p[4] - p[2];
    const double length = std::hypot(dx, dy);
    // Without a length there is no direction to build the sideways normal from.
    if (length < 0.00001) return;
    const double nx = -dy / length, ny = dx / length;
    const double ex = p[1] + nx * p[6] / 2, ey = p[2] + ny * p[6] / 2;
    // Where the edge line meets the base line y = 0.
    if (std::fabs(dy) > 1e-9) AddX(ex - ey * dx / dy);
    else AddX(ex);
    SPlankViewDim& dim = NewDetailLine(ex, 0, nx, ny, true);
    const double h = dim.origin.y;
    // Follows the groove's edge up to the height of the dimension line, so the measure sits on the
    // groove there. With an edge through (1, 0.1) rising at 45 degrees and a line at 0.5, px is
    // 1.4. A groove parallel to the base keeps ex.
    const double px = std::fabs(dy) > 1e-9 ? ex + (h - ey) * dx / dy : ex;
    const double py = h;
    dim.origin = API_Coord{px, py};
    dim.AddPosition(-p[6] / 2);
    dim.AddPosition(p[6] / 2);
    dim.PlaceLineAt(px, py);
  }

  bool DrilledBefore(const std::set<CFrameProjSettings::SDrill, CFrameProjSettings::SDrillLess>& set, int face,
                     double along, double across) const {
    // Every entry of the face within the row distance along the plank.
    auto it = set.lower_bound(CFrameProjSettings::SDrill{face, along - kRowDistance, -1e6});
    // For a drilling at 2 the entries from 1.5 to 2.5 are searched; one at the same height within
    // the depth tolerance means the row already has its dimension.
    for (; it != set.end() && it->side == face && it->along <= along + kRowDistance; ++it)
      if (std::fabs(it->across - across) <= kDepthTolerance) return true;
    return false;
  }

  void Drilling(const CFrameMcBase& mc) {
    const double* p = mc.par;
    const int face = McInt(p[5]);
    const double along = face == 6 ? geom_.W - p[1] : p[1];
    if (OnSide(FaceIfSide(face))) {
      AddX(along);
      const double extent = face == 1 || face == 3 ? geom_.W : geom_.H;
      const bool onEdge = p[2] < kDepthTolerance || p[2] > extent - kDepthTolerance;
      // Skipped drillings are not stored, so the distance counts from the last one dimensioned. At
      // 1.0, 1.4 and 1.8 on one height the second is skipped and the third is dimensioned again.
      if (!DrilledBefore(settings_.drillsAcross, face, along, p[2]) && (settings_.midOut || !onEdge)) {
        DetailDim(geom_.H, along - 0.2, p[2], 0);
        settings_.drillsAcross.insert({face, along, p[2]});
      }
      // The diameter is written when it differs from the previous drilling on this face, so a run
      // of equal drillings carries one text. The starting value of -1 makes the first one differ.
      if (std::fabs(p[3] - lastDiameter_) > 0.0001 && !textNode_.IsEmpty()) {
        SPlankViewText text;
        text.type = 3007;
        text.index = SideOf(side_);
        text.x = along;
        text.y = textNode_.GetAttrDouble("yoff", 0);
        text.w = 0;
        text.h = 0.1;
        text.anchor = 7;
        text.settings = textNode_.GetChildByName("settings");
        const char* pre = textNode_.GetAttr("diapre");
        text.content = std::string(pre != nullptr ? pre : "") + DimValueText(p[3]);
        view_.texts.push_back(text);
      }
      lastDiameter_ = p[3];
    }
    Count(FaceIfSide(face));
    const double depth = p[4];
    // A drilling without a depth is shown by its position alone and does not count for the side
    // its depth would appear on.
    if (depth <= 0.0001) return;
    const int depthSide = face == 2 || face == 4 ? 0 : 1;
    Count(FaceAtIndex(depthSide));
    if (!OnSide(FaceAtIndex(depthSide))) return;
    // Start point and direction lead from the drilled face into the plank. For face 1 with a
    // height of 0.2 and a depth of 0.05 the measure runs from 0.2 down to 0.15; faces 5 and 6 run
    // along the plank.
    double sx = along, sy = 0, dx = 0, dy = 1, extent = geom_.H;
    switch (face) {
      case 1: sy = geom_.H; dy = -1; break;
      case 3: break;
      case 5: sx = 0; sy = p[2]; dx = 1; dy = 0; extent = geom_.L; break;
      case 6: sx = geom_.L; sy = p[2]; dx = -1; dy = 0; extent = geom_.L; break;
      case 2: extent = geom_.W; break;
      case 4: sy = geom_.W; dy = -1; extent = geom_.W; break;
      default: return;
    }
    if (depth >= extent - 0.0001) return;  // through the plank
    if (DrilledBefore(settings_.drillsDepth, face, along, p[2])) return;
    // The line stands 0.01 beside the drilling's axis, so both points are projected onto it to get
    // their positions.
    SPlankViewDim& dim = NewDetailLine(sx - dy * 0.01, sy + dx * 0.01, dx, dy, false);
    dim.AddPosition(dim.PositionOf(sx, sy));
    dim.AddPosition(dim.PositionOf(sx + dx * depth, sy + dy * depth));
    settings_.drillsDepth.insert({face, along, p[2]});
  }

  // The end cuts' points and the begin and end references; the line stays only
  // when it carries a machining (with keepOnlyWithPoints).
  void Finish(bool keepOnlyWithPoints) {
    static const int kEdges[4][2] = {{3, 4}, {2, 3}, {1, 2}, {1, 4}};
    if (IsLongFace(side_)) {
      for (const int edge : kEdges[IndexOf(side_)]) {
        // An edge that is not cut back adds no point; the references below cover the plank's
        // outermost ends.
        if (geom_.begin[edge] > 0) AddX(geom_.begin[edge]);
        if (geom_.end[edge] > 0) AddX(view_.refLength - geom_.end[edge]);
      }
    }
    int flags = 0;
    if (beginPoint_) {
      AddX(geom_.BeginReference());
      ++flags;
    }
    if (endPoint_) {
      AddX(view_.refLength - geom_.EndReference());
      ++flags;
    }
    // With nothing but the two references the line has two positions for two flags and is dropped;
    // one drilling between them makes three and keeps it. A cut that coincides with a reference
    // merges with it and does not count.
    if (!keepOnlyWithPoints || Line().positions.size() > std::size_t(flags)) {
      Line().PlaceLineAt(0, y0_);
      return;
    }
    // Just the machining line goes; detail dimensions and texts added to the view stay. The stored
    // index is stale from here on, so nothing may be added afterwards.
    view_.dims.erase(view_.dims.begin() + std::ptrdiff_t(line_));
  }

 private:
  CFramePlankView& view_;
  CFrameProjSettings& settings_;
  // Held by reference, like the view and the settings, so all three must outlive this object.
  const SPlankViewGeom& geom_;
  PlankFace side_;  // the face the view shows
  XMLItem detNode_, angleNode_, textNode_;
  std::size_t line_ = 0;
  double y0_ = 0;
  bool beginPoint_ = true, endPoint_ = true;
  double lastDiameter_ = -1;
};

}  // namespace

// The smallest of the six depths, that is the place where the plank's end reaches furthest out.
double SPlankViewGeom::BeginReference() const { return *std::min_element(begin, begin + 6); }
double SPlankViewGeom::EndReference() const { return *std::min_element(end, end + 6); }

void AddMachiningDetails(CFramePlankView& view, CFrameProjSettings& settings, const SPlankViewGeom& geom,
                         PlankFace side, const char* name, const std::vector<const CFrameMcBase*>& machinings,
                         bool keepOnlyWithPoints, bool& removeMainDim) {
  CMcDetails details(view, settings, geom, side);
  details.StartLine(name);
  // The order of the list shows in the result: the first drilling of a row gets the dimension, and
  // diameter texts depend on the one before. The flag for the main dimension is raised but not
  // cleared here, so the caller sets it to false beforehand.
  for (const CFrameMcBase* mc : machinings)
    if (mc != nullptr) details.Machining(*mc, removeMainDim);
  details.Finish(keepOnlyWithPoints);
}
