// The machinings in the machining listing (detail texts) and on the plank (the
// segments with which the palette marks a machining on the faces of its plank).
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/LangRecord.hpp"
#include "Core/PlankFace.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McGeometry.hpp"
#include "Plank/McList.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/PlankBody.hpp"

namespace {

// String 153 of the main list: the groove types, comma separated.
constexpr Int32 kGrooveTypesString = 153;
constexpr std::size_t kListTextMax = 63;
// Markings and nail lines are drawn this far outside their face.
constexpr double kMarkLift = 0.001;

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Entry n (from 0) of the localised groove types; empty beyond the last one.
std::string GrooveTypeText(int n) {
  if (n < 0) return {};
  char text[512];
  // The user's language comes first, then English; when neither has the string, the type shows as
  // empty text.
  if (kl::LoadResString(text, sizeof text, EnvOwn().LangRecord().strBase, kGrooveTypesString) == nullptr &&
      kl::LoadResString(text, sizeof text, kStrBaseEnglish, kGrooveTypesString) == nullptr)
    return {};
  const std::string all = text;
  std::size_t start = 0;
  // Each pass steps behind one more comma, so for "a, b,c" and n = 1 the rest starts at " b,c" and
  // the result is "b". Running out of commas means that there is no such entry.
  for (int i = 0; i < n; ++i) {
    start = all.find(',', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = all.find(',', start);
  return Trimmed(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

const char* BeamTenonText(int floorJoint) {
  switch (floorJoint) {
    case 0:
      return "takas";
    case 1:
      return "floor OLD";
    case 2:
      return "floor DT";
    case 3:
      return "floor end conn";
    case 4:
      return "floor center";
    default:
      return "male ?";
  }
}

const char* BeamMortiseText(int floorJoint) {
  switch (floorJoint) {
    case 0:
      return "takas";
    case 1:
      return "floor through";
    case 2:
      return "floor DT";
    default:
      return "?";
  }
}

// The face moved along its outward normal.
CPlanePoly MovedFace(const CPlanePoly& face, double distance) {
  CPlanePoly moved = face;
  const Vec3D shift = face.Normal() * distance;
  PlaneEq plane = face.plane;
  // A plane holds the points with n * p + d = 0, so moving it outward lowers d: a face at 2 has d
  // = -2, and lifted by 0.001 it has -2.001. The origin moves by the same shift, which keeps it on
  // the plane.
  plane.d -= distance;
  moved.SetFrame(plane, face.XDir(), face.YDir(), face.Origin() + shift);
  return moved;
}

void DrawSegmentOnFace(double x1, double y1, double x2, double y2, const CPlanePoly& face, std::vector<Sector3D>& out) {
  out.push_back({face.PlaneToWorld(x1, y1), face.PlaneToWorld(x2, y2)});
}

// Every straight edge of the polygon (closing edge included) on the face.
void DrawPolyOnFace(const CklgeoPoly& poly, const CPlanePoly& face, std::vector<Sector3D>& out) {
  std::vector<Seg2D> edges;
  poly.GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
  for (const Seg2D& e : edges) DrawSegmentOnFace(e.x1, e.y1, e.x2, e.y2, face, out);
}

// The band from x1 to x2 across the whole face.
void DrawBand(double x1, double x2, const CPlanePoly& face, std::vector<Sector3D>& out) {
  CklgeoPoly band;
  if (band.SetRect(x1, 0, x2, face.height)) DrawPolyOnFace(band, face, out);
}

// A line shorter than 0.001 is shown as a cross.
void DrawNailLine(double x1, double y1, double x2, double y2, const CPlanePoly& face, std::vector<Sector3D>& out) {
  // Squares are compared, so 0.000001 stands for a length of 0.001. The cross reaches 0.05 to each
  // side: at (1, 1) its strokes run from (1.05, 0.95) to (0.95, 1.05) and from (0.95, 0.95) to
  // (1.05, 1.05).
  if ((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) < 0.000001) {
    DrawSegmentOnFace(x1 + 0.05, y1 - 0.05, x2 - 0.05, y2 + 0.05, face, out);
    DrawSegmentOnFace(x1 - 0.05, y1 - 0.05, x2 + 0.05, y2 + 0.05, face, out);
  } else {
    DrawSegmentOnFace(x1, y1, x2, y2, face, out);
  }
}

// The plane with axes of its own.
CPlanePoly PlaneOf(const CFramePlankBody& body, const PlaneEq& plane) {
  const Vec3D n = plane.Normal();
  Vec3D x = n.Cross(body.frame.Z);
  // For a plane square to the frame's Z the first product vanishes and could not be brought to
  // unit length, so Y takes its place.
  if (x.Length() < 0.001) x = n.Cross(body.frame.Y);
  x = x * (1 / x.Length());
  const Vec3D y = n.Cross(x);
  CPlanePoly on;
  // With a unit normal, n * -d is the point of the plane nearest to the world origin. Coordinates
  // on this plane are therefore unrelated to those on the body's faces and must be converted
  // through it.
  on.SetFrame(plane, x, y, n * -plane.d);
  return on;
}

// The body's section with the plane, limited to the part of the face from
// (x1, y1) to (x2, y2) carried onto the plane.
void DrawLimitedSection(const CFramePlankBody& body, const PlaneEq& plane, const CPlanePoly& face, double x1, double y1,
                        double x2, double y2, std::vector<Sector3D>& out) {
  // Section and limit must be in the same coordinates before they are intersected: the section is
  // made on this plane directly, the rectangle is made on the face and then projected. A rectangle
  // without area or a plane that misses the body draws nothing.
  const CPlanePoly on = PlaneOf(body, plane);
  CklgeoPoly section, rect, limit;
  if (!GetSectionOnFace(body, on, section) || !rect.SetRect(x1, y1, x2, y2) ||
      !on.ProjectPolyFrom(face, &limit, false, false, &rect))
    return;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  if (!CklgeoPoly::Intersection(section, limit, pieces, error, nullptr, true)) return;
  for (std::size_t i = 0; i < pieces.size(); ++i) DrawPolyOnFace(pieces[i], on, out);
}

// The body's outline on the plane and, for a quadrilateral, its two diagonals.
void GetCutOutlineSegments(const CFramePlankBody& body, const PlaneEq& plane, std::vector<Sector3D>& out) {
  const CPlanePoly on = PlaneOf(body, plane);
  CklgeoPoly section;
  if (!GetSectionOnFace(body, on, section)) return;
  std::vector<Seg2D> edges;
  section.GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
  for (const Seg2D& e : edges) DrawSegmentOnFace(e.x1, e.y1, e.x2, e.y2, on, out);
  // The starts of edges 0 and 2, and of 1 and 3, are opposite corners. Other outlines have no such
  // pairs and get their edges alone.
  if (edges.size() == 4) {
    DrawSegmentOnFace(edges[0].x1, edges[0].y1, edges[2].x1, edges[2].y1, on, out);
    DrawSegmentOnFace(edges[1].x1, edges[1].y1, edges[3].x1, edges[3].y1, on, out);
  }
}

// The closed quadrilateral and its two diagonals.
void DrawQuad(const FrameVec c[4], std::vector<Sector3D>& out) {
  for (int i = 0; i < 4; ++i) out.push_back({c[i], c[(i + 1) % 4]});
  out.push_back({c[0], c[2]});
  out.push_back({c[1], c[3]});
}

// GetSectionOutline takes these types at the plane that GetEndCutPlane gives for false, and the
// others at the shoulder.
bool IsMortiseType(int type) { return type == 3 || type == 4 || type == 6; }

}  // namespace

bool CFrameMcEndingTenonMort::GetSectionCorners(const CFramePlankBody& body, const PlaneEq& plane,
                                                FrameVec corners[4]) const {
  FrameVec origin, u, v;
  if (!GetTenonFrame(body, plane, origin, u, v)) return false;
  // The frame's origin is the middle of the first edge, not the centre of the section. With
  // par[10] = 0.04 and par[11] = 0.1 the corners lie at -0.02 and 0.02 along u, and at 0 and 0.1
  // along v. They go round in order, as DrawQuad and the outline need.
  corners[0] = origin - u * (par[10] / 2);
  corners[1] = origin + u * (par[10] / 2);
  corners[2] = corners[1] + v * par[11];
  corners[3] = corners[2] - u * par[10];
  return true;
}

bool CFrameMcEndingTenonMort::GetSectionOutline(const CFramePlankBody& body, const CPlanePoly& target,
                                                CklgeoPoly& poly) {
  // Cleared before the first test, so a failed call does not leave an earlier outline behind.
  poly.Clear();
  PlaneEq plane;
  if (GetEndCutPlane(body, plane, !IsMortiseType(McInt(par[7]))) == 0) return false;
  FrameVec corners[4];
  if (!GetSectionCorners(body, plane, corners)) return false;
  for (const FrameVec& c : corners) {
    double x = 0, y = 0;
    target.WorldToPlane(c, &x, &y);
    poly.AddPoint(x, y);
  }
  return poly.Finish();
}

void DrawBodyBox(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  FrameVec a[4], b[4];
  // Corner i is taken at both ends, so a[i] and b[i] lie on the same long edge. The box follows
  // the frame alone and shows no end cuts.
  for (int i = 0; i < 4; ++i) {
    body.frame.CornerPoint(body.frame.S, i, a[i]);
    body.frame.CornerPoint(body.frame.E, i, b[i]);
  }
  GetBoxEdges(a, b, out);
}

void CFrameMcBase::GetListInfo(CFrameListInfo& row) const {
  row.name.clear();
  row.detail = ListDetail();
  row.position = GetSortPos();
  row.side = GetSide();
  if (row.detail.size() > kListTextMax) row.detail.resize(kListTextMax);
}

std::string CFrameMcGroove::ListDetail() const {
  // Type 0 gives no text, so the first entry of the localised list is not shown here.
  return McInt(par[10]) != 0 ? GrooveTypeText(McInt(par[10])) : std::string();
}
std::string CFrameMcBeamMale::ListDetail() const { return BeamTenonText(McInt(par[4])); }
std::string CFrameMcBeamFemale::ListDetail() const { return BeamMortiseText(McInt(par[7])); }

namespace {

// The body's face the machining lies on, null when it lies on none.
const CPlanePoly* FaceOf(const CFrameMcBase& mc, const CFramePlankBody& body) {
  const std::optional<PlankFace> side = mc.GetFace();
  return side ? &body.faces[IndexOf(*side)] : nullptr;
}

// The body's face across from the one the machining lies on (one it lies on).
const CPlanePoly& OppositeFaceOf(const CFrameMcBase& mc, const CFramePlankBody& body) {
  // The optional is read without a test: callers must first make sure that the machining has a
  // face, as OnLongOrBegin does.
  return body.faces[IndexOf(Opposite(*mc.GetFace()))];
}

// Marks on a long side or the begin face.
bool OnLongOrBegin(const CFrameMcBase& mc) {
  const std::optional<PlankFace> side = mc.GetFace();
  return side && side != PlankFace::End;
}

// An end machining drawn as the square end of its side.
void DrawSquareEnd(const CFrameMcBase& mc, const CFramePlankBody& body, std::vector<Sector3D>& out) {
  // A temporary angled ending with both angles at 90 does the drawing, so these endings share its
  // plane and outline code. It is only drawn and never enters a list. Any face other than the
  // begin, or none, is treated as the far end.
  auto square = CFrameMcBase::CreateByType(mc.GetFace() == PlankFace::Begin ? McCode::AngledEndingBegin
                                                                            : McCode::AngledEndingEnd);
  square->par[1] = 90;
  square->par[2] = 90;
  square->DrawOnSides(body, out);
}

}  // namespace

void CFrameMcAngledEnding::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  PlaneEq plane;
  // A result of 0 means that there is no cutting plane, and nothing is drawn.
  if (GetEndCutPlane(body, plane, false) != 0) GetCutOutlineSegments(body, plane, out);
}

void CFrameMcHiddenShoeEnding::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  DrawSquareEnd(*this, body, out);
}
void CFrameMcJointEnd::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  DrawSquareEnd(*this, body, out);
}
void CFrameMcVCutEnd::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  DrawSquareEnd(*this, body, out);
}
void CFrameMcBalkShoe::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  DrawSquareEnd(*this, body, out);
}

void CFrameMcEndingTenonMort::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  FrameVec corners[2][4];
  bool drawn[2] = {false, false};
  // Pass 0 takes the plane for false and pass 1 the shoulder. Each section that exists is drawn by
  // itself; the four connecting lines need both, and rely on GetSectionCorners giving the corners
  // in the same order each time.
  for (int i = 0; i < 2; ++i) {
    PlaneEq plane;
    drawn[i] = GetEndCutPlane(body, plane, i == 1) != 0 && GetSectionCorners(body, plane, corners[i]);
    if (drawn[i]) DrawQuad(corners[i], out);
  }
  if (drawn[0] && drawn[1])
    for (int k = 0; k < 4; ++k) out.push_back({corners[0][k], corners[1][k]});
}

void CFrameMcGroove::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  try {
    CFramePlankBody solid;
    // The groove is drawn as the box round the solid's frame. Both steps stay inside the try,
    // since a missing face is reported by an exception.
    if (SParams::Of(*this).BuildSolid(body, solid, 0, 0, 0)) DrawBodyBox(solid, out);
  } catch (const std::out_of_range&) {
    // A groove without a face shows nothing.
  }
}

void CFrameMcDrill::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  // This test also guarantees that FaceOf gives a face and that GetFace has a value below.
  if (!OnLongOrBegin(*this)) return;
  const CPlanePoly* face = FaceOf(*this, body);
  double depth = par[4];
  const PlankFace on = *GetFace();
  // Depth 0 stands for a hole right through, so it becomes the plank's size in the drilling
  // direction: the length from the begin, the height from top or bottom, the width from the other
  // two sides.
  if (depth == 0)
    depth = on == PlankFace::Begin                                  ? body.frame.L
            : (on == PlankFace::Top || on == PlankFace::Bottom) ? body.frame.H
                                                                    : body.frame.W;
  // The hole appears as a square prism round its centre: par[3] = 0.02 puts the corners 0.01 away
  // along both axes. The face normal points outward, hence the minus in the depth vector.
  const double h = par[3] / 2;
  const double corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
  const Vec3D into = face->Normal() * -depth;
  FrameVec a[4], b[4];
  for (int i = 0; i < 4; ++i) {
    a[i] = face->PlaneToWorld(par[1] + corners[i][0], par[2] + corners[i][1]);
    b[i] = a[i] + into;
  }
  GetBoxEdges(a, b, out);
}

void CFrameMcMarking::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  if (OnLongOrBegin(*this))
    DrawSegmentOnFace(par[1], par[2], par[3], par[4], MovedFace(*FaceOf(*this, body), kMarkLift), out);
}

void CFrameMcReinforce::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  const std::optional<PlankFace> on = FaceIfSide(McInt(par[6]));
  if (!on) return;
  // The second entry is the opposite side when par[7] is set and empty otherwise. Each side is
  // skipped by itself when it has no frame, so one can appear without the other.
  for (std::optional<PlankFace> s : {on, McInt(par[7]) != 0 ? std::optional(Opposite(*on)) : std::nullopt}) {
    CFramePlankFrame frame;
    if (!s || !GetPlankFrame(body, IndexOf(*s), frame)) continue;
    DrawBodyBox(CFramePlankBody(frame), out);
  }
}

void CFrameMcSaw::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  const CPlanePoly* face = FaceOf(*this, body);
  if (face == nullptr) return;
  PlaneEq first, second;
  GetCutPlanes(body, first, second);
  // A length of 0 means up to the end of the face; otherwise par[2] = 1 and par[3] = 0.5 end at
  // 1.5.
  const double e = par[3] == 0 ? face->width : par[2] + par[3];
  // The two cutting planes share the face at this height, half of it moved by par[5]. For a height
  // of 0.2 and par[5] = 0.03 the first plane is shown from 0.13 to 0.2, the second from 0 to 0.13.
  const double m = face->height / 2 + par[5];
  DrawLimitedSection(body, first, *face, par[2], m, e, face->height, out);
  DrawLimitedSection(body, second, *face, par[2], 0, e, m, out);
}

void CFrameMcNailGroup::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  if (!OnLongOrBegin(*this)) return;
  CklgeoPoly outline;
  if (!GetOutline(outline, 0.001)) return;
  DrawPolyOnFace(outline, *FaceOf(*this, body), out);
  // The lowest bit of par[9] puts the group on the opposite face as well, at the same coordinates
  // in that face's own axes.
  if ((McInt(par[9]) & 1) != 0) DrawPolyOnFace(outline, OppositeFaceOf(*this, body), out);
}

void CFrameMcNailLine::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  if (!OnLongOrBegin(*this)) return;
  DrawNailLine(par[1], par[2], par[3], par[4], MovedFace(*FaceOf(*this, body), kMarkLift), out);
  // Here the lowest bit of par[6] asks for the opposite face. Each copy is lifted along its own
  // face's normal, so both stay outside the plank.
  if ((McInt(par[6]) & 1) != 0)
    DrawNailLine(par[1], par[2], par[3], par[4], MovedFace(OppositeFaceOf(*this, body), kMarkLift), out);
}

void CFrameMcTenonSide::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  if (!OnLongOrBegin(*this)) return;
  CklgeoPoly outline;
  if (GetOutline(body, IndexOf(*GetFace()), outline)) DrawPolyOnFace(outline, *FaceOf(*this, body), out);
}

void CFrameMcBalkJoint::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  const double width = par[2];
  // Indices 0 to 3 are the long faces; the begin and end faces, 4 and 5, get no band. par[1] is
  // the centre, so 1 with a width of 0.2 gives 0.9 to 1.1.
  for (int i = 0; i < 4; ++i) DrawBand(par[1] - width / 2, par[1] + width / 2, body.faces[i], out);
}

void CFrameMcBeamMale::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  const double width = par[3];
  for (int i = 0; i < 4; ++i) DrawBand(par[1] - width / 2, par[1] + width / 2, body.faces[i], out);
}

void CFrameMcBeamFemale::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  const int on = McInt(par[3]);
  // Side 0 gives the pair 2 and 4. Any other side gives itself and a 0, which the range test drops
  // together with side numbers outside 1 to 6.
  for (int s : {on == 0 ? 2 : on, on == 0 ? 4 : 0})
    if (s >= 1 && s <= 6) DrawBand(par[1] - par[4] / 2, par[1] + par[4] / 2, body.faces[SideToIndex(s)], out);
}

void CFrameMcLogRounding::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  if (const CPlanePoly* face = FaceOf(*this, body)) DrawBand(par[3], par[4], *face, out);
}

void CFrameMcCutShape::DrawOnSides(const CFramePlankBody& body, std::vector<Sector3D>& out) {
  // The band has a fixed width of 0.1 from the position on; the size in par[4] does not show.
  if (const CPlanePoly* face = FaceOf(*this, body)) DrawBand(par[3], par[3] + 0.1, *face, out);
}

bool CFrameMcEndingTenonMort::GetJointOutline(const CFramePlankBody& body, int sideIndex, const CPlanePoly& target,
                                              CklgeoPoly& outline) {
  // Type 6 gives no outline here, although IsMortiseType includes it, so RemoveJointsInside leaves
  // it in place.
  return (McInt(par[7]) == 3 || McInt(par[7]) == 4) && GetSectionOutline(body, target, outline);
}

bool CFrameMcTenonSide::GetJointOutline(const CFramePlankBody& body, int sideIndex, const CPlanePoly& target,
                                        CklgeoPoly& outline) {
  CklgeoPoly onSide;
  // The outline is made in the coordinates of the machining's own side and then projected, because
  // the caller compares it with polygons on the target.
  return GetOutline(body, sideIndex, onSide) &&
         target.ProjectPolyFrom(body.faces[sideIndex], &outline, false, false, &onSide);
}

void CFrameMcList::RemoveJointsInside(const CFramePlankBody& body, int sideIndex, const CPlanePoly& target,
                                      const CklgeoPoly& area) {
  if (sideIndex < 0 || sideIndex > 5) return;
  // Runs from the back so that removing an entry does not shift the ones still to be visited.
  for (std::size_t i = Count(); i-- > 0;) {
    CFrameMcBase& mc = At(i);
    if (mc.GetFace() != FaceAtIndex(sideIndex)) continue;
    CklgeoPoly outline;
    if (!mc.GetJointOutline(body, sideIndex, target, outline)) continue;
    CklgeoPolyResultList pieces;
    Int16 error = 0;
    // Only the part of the joint on the target counts. A joint from 0.9 to 1.3 on a target ending
    // at 1.2 is tested as 0.9 to 1.2, and one that misses the target stays in the list.
    if (!CklgeoPoly::Intersection(outline, target.outline, pieces, error, nullptr, true) || pieces.size() == 0)
      continue;
    bool inside = true;
    // All pieces must lie within the area; the first one outside ends the test and keeps the
    // joint.
    for (std::size_t k = 0; k < pieces.size() && inside; ++k) inside = area.Contains(pieces[k]);
    if (inside) RemoveAt(i, true);
  }
}
