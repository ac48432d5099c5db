// Board geometry: the plane from the placement, the normalised outline, turning,
// mirroring, placing, trimming and cutting boards.
#include <algorithm>
#include <cmath>

#include "Boards/BoardPanel.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"

namespace {

// The container of the command the board works for; a board of no command throws
// as a lookup outside any environment does.
CFrameContainerBase& CommandContainerX(const CFrameElemBase& board) {
  // TakePieces asks for the container when a cut leaves more than one piece, so a board without a
  // command can still be cut to a single piece.
  const CFrameCmdContext* ctx = board.CmdContext();
  if (ctx == nullptr) {
    kl::CAcadException none("CFrameSettings::GetOpEnvX: No environment");
    none.errorCode = kFrameError;
    throw none;
  }
  return ctx->Container();
}

constexpr double kHalfPi = kPi / 2;
constexpr double kTwoPi = 2 * kPi;
constexpr double kNormalizeTolerance = 0.00001;

double NumOr(kl::CParamHandler& p, const char* name, double fallback) {
  // A failed GetNum may have touched v, so the fallback is returned explicitly.
  double v = fallback;
  return p.GetNum(name, v) ? v : fallback;
}

// v turned about the unit axis by angle (right hand).
FrameVec Turn(const FrameVec& v, const FrameVec& axis, double angle) {
  // Rodrigues' rotation formula, which needs a unit axis. Turning (0,1,0) about (1,0,0) by 90
  // degrees gives (0,0,1).
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1 - c));
}

FrameVec Unit(const FrameVec& v) {
  const double l = v.Length();
  // A zero vector comes back as it is instead of being divided by zero.
  return l > 0 ? v * (1 / l) : v;
}

// The half plane a x + b y + c >= 0 inside the box (grown by a margin), as a convex
// polygon; false when nothing of the box lies there.
bool HalfPlaneInBox(double a, double b, double c, const CklgeoPoly& box, CklgeoPoly& out) {
  // Walks the four box edges, keeping corners on the non-negative side and adding a point where an
  // edge crosses the line. The margin keeps the result's outer edges off the board's own edges.
  const double m = 1.0;
  const double x1 = box.desc.xMin - m, y1 = box.desc.yMin - m, x2 = box.desc.xMax + m, y2 = box.desc.yMax + m;
  const double px[4] = {x1, x2, x2, x1}, py[4] = {y1, y1, y2, y2};
  out.Clear();
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const double fi = a * px[i] + b * py[i] + c, fj = a * px[j] + b * py[j] + c;
    if (fi >= 0) {
      out.AddPoint(px[i], py[i]);
      ++n;
    }
    if ((fi >= 0) != (fj >= 0)) {
      // The two values lie on different sides of zero, so the divisor cannot be 0. With a=1, b=0,
      // c=-2 and a grown box from -1 to 5, the values are -3 and 3, t is 0.5 and the crossing is
      // at x=2.
      const double t = fi / (fi - fj);
      out.AddPoint(px[i] + t * (px[j] - px[i]), py[i] + t * (py[j] - py[i]));
      ++n;
    }
  }
  if (n < 3) return false;
  out.CloseContour();
  return out.Finish();
}

}  // namespace

// Derives the frame from position, level, angle and iTiltAngle. With reload the outline is read
// again from iPolygon; without it the outline in memory stays, which callers need after changing
// it.
void CFrameBoardPanel::UpdatePlane(bool reload) {
  const HostObjectPart& o = Elem().object;
  const FrameVec origin{o.pos.x, o.pos.y, StoryLevel() + o.level};
  const FrameVec x{std::cos(o.angle), std::sin(o.angle), 0};
  const double tilt = NumOr(GetParams(), "iTiltAngle", kHalfPi);
  // A tilt of 90 degrees means no turn: the normal is level and the board stands upright. A tilt
  // of 0 at angle 0 gives the normal (0,0,-1) and y (0,1,0), a board lying flat.
  const FrameVec normal = Unit(Turn({-std::sin(o.angle), std::cos(o.angle), 0}, x, tilt - kHalfPi));
  const FrameVec y = Unit(x.Cross(normal));
  PlaneEq eq;
  eq.a = normal.x;
  eq.b = normal.y;
  eq.c = normal.z;
  // Chosen so that the origin has signed distance 0 from the plane.
  eq.d = -normal.Dot(origin);
  if (!reload) {
    plane_.SetFrame(eq, x, y, origin);
    return;
  }
  plane_.outline.Clear();
  plane_.SetFrame(eq, x, y, origin);
  CklgeoPoly outline;
  if (!ReadPolygonParam(outline))
    kl::ThrowAcadExceptionGuid(kFrameError, Guid(), "polygon err code=%d/%d", int(outline.err), int(outline.hostErr));
  plane_.outline = outline;
  // Taken before normalising, so it holds the outline as the parameter has it, not the shifted
  // one.
  lastWritten_ = outline;
  NormalizeOutline();
}

// Columns 0 and 1 hold the vertex, and a negative column 2 closes the contour at that row. On
// failure out.err tells the reason, which UpdatePlane puts into its message.
bool CFrameBoardPanel::ReadPolygonParam(CklgeoPoly& out) {
  out.Clear();
  kl::CParamArrayRef table;
  if (!GetParams().GetArrayParam("iPolygon", table)) {
    out.err = KLGEO_ERR_NOVERTICES;
    return false;
  }
  const Int32 columns = table.Columns();
  for (Int32 row = 0; row < table.Rows(); ++row) {
    const double x = table.GetNum(row, 0), y = table.GetNum(row, 1);
    // One NaN or infinite coordinate rejects the whole outline, since a partial one would be a
    // different board.
    if (!std::isfinite(x) || !std::isfinite(y)) {
      out.Clear();
      out.err = KLGEO_ERR_NOVERTICES;
      return false;
    }
    out.AddPoint(x, y);
    if (columns > 2 && table.GetNum(row, 2) < 0) out.CloseContour();
  }
  return out.Finish();
}

// Keeps the rule that the outline's box starts at (0,0) in plane coordinates. The origin takes up
// the shift, so the board stays where it is in space: an outline starting at x 0.3 moves back by
// 0.3 and the origin moves 0.3 along XDir.
void CFrameBoardPanel::NormalizeOutline() {
  CklgeoPoly& o = plane_.outline;
  if (!o.IsFinished()) return;
  const double dx = o.desc.xMin, dy = o.desc.yMin;
  const bool move = std::fabs(dx) > kNormalizeTolerance || std::fabs(dy) > kNormalizeTolerance;
  const FrameVec xDir = plane_.XDir(), yDir = plane_.YDir();
  FrameVec origin = plane_.Origin();
  if (move) {
    for (CklgeoVertex& v : o.vertices) {
      v.x -= dx;
      v.y -= dy;
      v.cx -= dx;
      v.cy -= dy;
    }
    // The box still describes the old vertices until this call, and TrimEnds and Reverse read it.
    o.UpdateDescriptor();
    const FrameVec shift = xDir * dx + yDir * dy;
    origin = origin + shift;
    HostObjectPart& obj = Elem().object;
    TakeElemField(*this, obj.pos, API_Coord{obj.pos.x + shift.x, obj.pos.y + shift.y});
    TakeElemField(*this, obj.level, obj.level + shift.z);
    // The machinings are given in the same plane coordinates, so they take the same shift as the
    // vertices.
    GetMcList().MoveAll(-dx, -dy);
  }
  PlaneEq eq = plane_.plane;
  eq.d = -eq.Normal().Dot(origin);
  plane_.SetFrame(eq, xDir, yDir, origin);
  // An outline can change without needing a shift, as when the right end is trimmed and xMin stays
  // 0. The call below is made for its effect; its result is not used.
  if (!move) {
    CklgeoPoly stored;
    if (NumOr(GetParams(), "iProjCode", 0) == 0 && ReadPolygonParam(stored) && !SameOutlineArea(stored, o))
      GetMcList();  // written again at save, fitted to the new outline
  }
  // The panel reference point must follow the outline too. A parameter that the board does not
  // have is left alone.
  if (move) {
    kl::CParamHandler& p = GetParams();
    double v = 0;
    if (p.GetNum("iPanelX", v)) p.SetNumIfChanged("iPanelX", v - dx);
    if (p.GetNum("iPanelY", v)) p.SetNumIfChanged("iPanelY", v - dy);
  }
}

// The outline is given in the coordinates of the present plane. Afterwards both may have shifted,
// so coordinates worked out earlier no longer fit.
void CFrameBoardPanel::SetOutline(const CklgeoPoly& outline) {
  plane_.outline = outline;
  NormalizeOutline();
}

// Negative values shorten an end: begin -0.1 cuts at xMin + 0.1. A positive value puts the cut
// outside the board, and the same-area test then leaves the outline unchanged.
void CFrameBoardPanel::TrimEnds(double begin, double end) {
  auto cut = [this](double x, bool keepRight) {
    CklgeoPoly& o = plane_.outline;
    if (!o.IsFinished()) return;
    CklgeoPoly keep;
    const double far = 1e3 + (o.desc.xMax - o.desc.xMin);
    if (keepRight) keep.SetRect(x, o.desc.yMin - 1, o.desc.xMax + far, o.desc.yMax + 1);
    else keep.SetRect(o.desc.xMin - far, o.desc.yMin - 1, x, o.desc.yMax + 1);
    CklgeoPolyResultList pieces;
    Int16 err = 0;
    // A trim must leave exactly one piece. If nothing remains, or the board would fall apart, this
    // end stays uncut.
    if (!CklgeoPoly::Intersection(o, keep, pieces, err, nullptr, true) || pieces.size() != 1) return;
    if (CklgeoPoly::IsSameArea(pieces[0], o)) return;
    o.Assign(pieces[0]);
    NormalizeOutline();
  };
  if (begin != 0 && plane_.outline.IsFinished()) cut(plane_.outline.desc.xMin - begin, true);
  // The box is read again because the first cut has renormalised the outline. A board of 3.0 with
  // begin -0.1 runs from 0 to 2.9, and end -0.2 then cuts at 2.7.
  if (end != 0 && plane_.outline.IsFinished()) cut(plane_.outline.desc.xMax + end, false);
}

// Turns the board end for end while its body stays in place: the origin goes to the opposite end
// and face, x and the normal flip, and y keeps its direction.
bool CFrameBoardPanel::Reverse() {
  // Built before the placement changes, because both the list and the move below are worked out
  // from the old frame.
  CFramePlankBody body(this);
  CFrameMcList& list = GetMcList();
  list.Reverse(body);
  const double thickness = NumOr(GetParams(), "iThickness", 0);
  const FrameVec move = body.frame.X * body.frame.L + body.frame.Y * thickness;
  HostObjectPart& o = Elem().object;
  TakeElemField(*this, o.pos, API_Coord{o.pos.x + move.x, o.pos.y + move.y});
  TakeElemField(*this, o.level, o.level + move.z);
  TakeElemField(*this, o.angle, std::fmod(o.angle + kPi, kTwoPi));
  // With the angle turned by 180 degrees, this tilt reverses the normal exactly. An upright board
  // keeps 90 degrees, and 60 becomes 120.
  GetParams().SetNumIfChanged("iTiltAngle", kPi - NumOr(GetParams(), "iTiltAngle", kHalfPi));
  CklgeoPoly& outline = plane_.outline;
  if (outline.IsFinished()) {
    const double right = outline.desc.xMax;
    CklgeoPoly turned;
    for (const CklgeoVertex& v : outline.vertices) {
      if (v.status & 0x10) break;
      // Measured from the other end now: on a board 3.0 long, x 0.5 becomes 2.5.
      turned.AddPoint(right - v.x, v.y);
      if (v.status & PGEdgeContourEnd) turned.CloseContour();
    }
    if (turned.Finish()) outline = turned;
  }
  SaveMcList();
  // No reload here, as that would replace the turned outline with the one in iPolygon.
  UpdatePlane(false);
  return true;
}

// Replaces the reflected flag by a real placement. Unlike Reverse, the origin moves by the
// thickness alone and the outline keeps its coordinates, so the board then runs the opposite way
// from the same end.
void CFrameBoardPanel::Unmirror() {
  HostObjectPart& o = Elem().object;
  if (o.reflected != 0) TakeElemField(*this, o.reflected, UInt8(0));
  CFramePlankBody body(this);
  CFrameMcList& list = GetMcList();
  list.MirrorAcross(body);
  const double thickness = NumOr(GetParams(), "iThickness", 0);
  const FrameVec move = body.frame.Y * thickness;
  TakeElemField(*this, o.pos, API_Coord{o.pos.x + move.x, o.pos.y + move.y});
  TakeElemField(*this, o.level, o.level + move.z);
  TakeElemField(*this, o.angle, std::fmod(o.angle + kPi, kTwoPi));
  GetParams().SetNumIfChanged("iTiltAngle", kPi - NumOr(GetParams(), "iTiltAngle", kHalfPi));
  SaveMcList();
  UpdatePlane(false);
}

// Mirrors the placement, then lets Unmirror turn the board and its machinings. A plane that is not
// vertical is refused before anything has changed.
bool CFrameBoardPanel::Mirror(const CFrameCmdContext& ctx, const PlaneEq& plane) {
  if (std::fabs(plane.c) > 0.001) {
    ctx.Log(&Guid(), "CFrameBoardPanel: Can mirror only on vertical plane");
    return false;
  }
  HostObjectPart& o = Elem().object;
  auto mirror = [&plane](const FrameVec& p) {
    const double d = plane.SignedDistance(p);
    return p - plane.Normal() * (2 * d);
  };
  const FrameVec p0 = mirror({o.pos.x, o.pos.y, 0});
  const FrameVec p1 = mirror({o.pos.x + std::cos(o.angle), o.pos.y + std::sin(o.angle), 0});
  // Unmirror adds another half turn, so one is added here in advance. Across the plane x=0, a
  // board at x 2 with angle 0 comes to x -2; its mirrored direction is 180 degrees, this line and
  // the next store 0, and Unmirror makes it 180.
  double angle = std::atan2(p1.y - p0.y, p1.x - p0.x) + kPi;
  angle = std::fmod(angle + kTwoPi, kTwoPi);
  TakeElemField(*this, o.pos, API_Coord{p0.x, p0.y});
  TakeElemField(*this, o.level, o.level + p0.z);
  TakeElemField(*this, o.angle, angle);
  UpdatePlane(false);
  Unmirror();
  return true;
}

// Lays the board's mid-thickness line through begin. The end point gives the direction alone; the
// outline's length is not changed.
void CFrameBoardPanel::SetPlacement(const FrameVec& begin, const FrameVec& end, const FrameVec& up) {
  FrameVec dir = end - begin;
  // Points closer than this give no direction. The angle and tilt then become 0 and the thickness
  // shift drops out.
  dir = dir.Length() < 0.00001 ? FrameVec{0, 0, 0} : Unit(dir);
  HostObjectPart& o = Elem().object;
  const double thickness = NumOr(GetParams(), "iThickness", 0);
  const FrameVec n = dir.Cross(up);
  TakeElemField(*this, o.angle, std::atan2(dir.y, dir.x));
  // The position lies on a face, half the thickness from the given line. For a board along x with
  // up (0,0,1), n is (0,-1,0), opposite to the plane's normal, so the body lies evenly about the
  // line.
  TakeElemField(*this, o.pos, API_Coord{begin.x + n.x * thickness / 2, begin.y + n.y * thickness / 2});
  // UpdatePlane adds the story level, so it is taken off here.
  TakeElemField(*this, o.level, begin.z + n.z * thickness / 2 - StoryLevel());
  FrameVec h{-dir.y, dir.x, 0};
  h = h.Length() < 1e-12 ? FrameVec{0, 0, 0} : Unit(h);
  const FrameVec v = Unit(dir.Cross(h));
  const double p = up.Dot(h), q = up.Dot(v);
  // The angle of up, measured from the level direction h towards v. For a level board with up
  // pointing straight up, p is 0 and q is 1, giving 90 degrees, the upright tilt.
  double tilt = std::atan2(q, p);
  if (tilt < 0) tilt += kTwoPi;
  // Rounding can turn a tilt of zero into a tiny negative one, which the line above lifts to
  // nearly a full turn.
  if (std::fabs(tilt - kTwoPi) <= 0.00001) tilt = 0;
  GetParams().SetNumIfChanged("iTiltAngle", tilt);
  UpdatePlane(false);
}

// --- cuts ---------------------------------------------------------------------------

void CFrameBoardPanel::TakePieces(CklgeoPolyResultList& pieces, std::vector<CFrameBoardPanel*>& added) {
  // This board keeps the first piece, so the list must not be empty. Each further piece goes to a
  // duplicate, and added receives the duplicates but not this board.
  plane_.outline.Assign(pieces[0]);
  for (size_t i = 1; i < pieces.size(); ++i) {
    CFrameElemBase* copy = DuplicateToEnv(CommandContainerX(*this), kDuplicatePiece | kDuplicateOpsIfAny);
    auto* board = dynamic_cast<CFrameBoardPanel*>(copy);
    if (board == nullptr) continue;
    board->SetOutline(pieces[i]);
    added.push_back(board);
  }
  // Must come after the loop: the pieces are in the coordinates of the unshifted plane, and a
  // duplicate made after the shift would place its piece wrongly.
  NormalizeOutline();
}

// Mode -1 keeps what lies inside the polygon, mode 0 splits the board along it and keeps both
// sides, and other modes keep what lies outside. False means that the board is unchanged and added
// has nothing new.
bool CFrameBoardPanel::CutByPolygon(int mode, const CklgeoPoly& polygon, std::vector<CFrameBoardPanel*>& added) {
  const CklgeoPoly& o = plane_.outline;
  if (!o.IsFinished() || !polygon.IsFinished()) return false;
  CklgeoPolyResultList pieces;
  Int16 err = 0;
  if (mode == -1) {
    CklgeoPoly::Intersection(o, polygon, pieces, err, nullptr, true);
  } else {
    CklgeoPoly::Difference(o, polygon, pieces, err, nullptr, true);
    if (mode == 0) {
      // Nothing lies outside the polygon, so there is no split to make.
      if (pieces.empty()) return false;
      // The inside pieces join the outside ones, hence false where the other calls pass true. The
      // outside pieces come first, so this board keeps one of them.
      CklgeoPoly::Intersection(o, polygon, pieces, err, nullptr, false);
    }
  }
  if (pieces.empty()) return false;
  if (pieces.size() == 1 && CklgeoPoly::IsSameArea(pieces[0], o)) return false;
  TakePieces(pieces, added);
  return true;
}

// Takes away the part on the side the plane's normal points to. Whoever calls it picks the side by
// the direction of the normal.
bool CFrameBoardPanel::CutByPlane(const PlaneEq& plane, std::vector<CFrameBoardPanel*>& added) {
  const CklgeoPoly& o = plane_.outline;
  if (!o.IsFinished()) return false;
  // The plane in plane coordinates: a x + b y + c = 0, positive on the normal's side.
  const FrameVec n = plane.Normal();
  // The signed distance written as a function of plane coordinates. For the plane x=2 with normal
  // +x and a board along x from the origin, a=1, b=0 and c=-2, so a board from 0 to 4 keeps 0 to
  // 2.
  const double a = n.Dot(plane_.XDir()), b = n.Dot(plane_.YDir());
  const double c = plane.SignedDistance(plane_.Origin());
  // A plane parallel to the board has no line of intersection to cut along.
  if (std::fabs(a) + std::fabs(b) < 1e-9) return false;
  CklgeoPoly removed;
  if (!HalfPlaneInBox(a, b, c, o, removed)) return false;
  CklgeoPolyResultList pieces;
  Int16 err = 0;
  // A board lying wholly on the removed side is left as it is, not emptied.
  if (!CklgeoPoly::Difference(o, removed, pieces, err, nullptr, true) || pieces.empty()) return false;
  if (pieces.size() == 1 && CklgeoPoly::IsSameArea(pieces[0], o)) return false;
  TakePieces(pieces, added);
  return true;
}

// Projects the other outline along its own normal onto this board's plane and cuts with the result
// as CutByPolygon does.
bool CFrameBoardPanel::CutByPlanePoly(int mode, const CPlanePoly& other, std::vector<CFrameBoardPanel*>& added) {
  CklgeoPoly projected;
  const FrameVec n = other.Normal();
  const FrameVec myN = plane_.Normal();
  const double dn = n.Dot(myN);
  // The other normal runs parallel to this plane, so the projection would never meet it, and t
  // below would divide by almost zero.
  if (std::fabs(dn) < 1e-9) return false;
  for (const CklgeoVertex& v : other.outline.vertices) {
    if (v.status & 0x10) break;
    const FrameVec p = other.PlaneToWorld(v.x, v.y);
    // Moving by t along n changes the distance to this plane by t times dn, so this t brings it to
    // 0. A distance of 0.3 with dn -1 gives t 0.3.
    const double t = -plane_.plane.SignedDistance(p) / dn;
    const FrameVec q = p + n * t;
    double x = 0, y = 0;
    plane_.InPlaneCoords(q, &x, &y);
    projected.AddPoint(x, y);
    if (v.status & PGEdgeContourEnd) projected.CloseContour();
  }
  if (!projected.Finish()) return false;
  return CutByPolygon(mode, projected, added);
}

// --- new boards ---------------------------------------------------------------------

void CFrameBoardPanel::SetPlaneFromLayer(const CPlanePoly& plane, const CklgeoPoly& outline, double offset) {
  // Works on a copy, so the layer's own plane stays put while the board is set off along its
  // normal.
  CPlanePoly moved = plane;
  moved.MoveAlong(plane.Normal(), offset);
  const FrameVec origin = moved.Origin(), x = moved.XDir(), normal = moved.Normal();
  HostObjectPart& o = Elem().object;
  TakeElemField(*this, o.pos, API_Coord{origin.x, origin.y});
  TakeElemField(*this, o.level, origin.z - StoryLevel());
  // The placement stores x as a plan angle, so a slope of the plane's x direction would be lost.
  // The plane should have a level XDir.
  TakeElemField(*this, o.angle, std::atan2(x.y, x.x));
  // The tilt that turns the plan normal onto the plane's normal about x.
  const FrameVec n0{-std::sin(o.angle), std::cos(o.angle), 0};
  // It reads the angle stored just above. A normal equal to n0 gives 0 + 90 degrees, the upright
  // tilt.
  const double tilt = std::atan2(x.Cross(n0).Dot(normal), n0.Dot(normal)) + kHalfPi;
  GetParams().SetNumIfChanged("iTiltAngle", tilt);
  UpdatePlane(false);
  // Set once the new frame is in place, because normalising moves the origin along the new axes.
  plane_.outline = outline;
  NormalizeOutline();
}

// --- saw lines ----------------------------------------------------------------------

void CFrameBoardPanel::CalcSawLineFlags() {
  // Fills columns 4 to 6 of iPolygon, row by row: the saw value of the edge leaving the vertex,
  // then the end value of the arriving edge and that of the leaving edge. Smaller tables are left
  // alone.
  kl::CParamHandler& p = GetParams();
  kl::CParamArrayRef table;
  if (!p.GetArrayParam("iPolygon", table) || table.Rows() < 3 || table.Columns() < 7) return;
  const double thickness = NumOr(p, "iThickness", 0);
  const double reach = 2 * thickness, r = std::min(0.001, thickness);
  const double rot = NumOr(p, "iPanelRot", 0);
  const double dx = std::cos(rot), dy = std::sin(rot);
  const Int32 rows = table.Rows();
  // Contours: [first, last] row ranges.
  std::vector<std::pair<Int32, Int32>> contours;
  Int32 first = 0;
  for (Int32 i = 0; i < rows; ++i)
    if (table.GetNum(i, 2) < 0 || i == rows - 1) {
      // The last row ends a contour even without a closing mark, so no vertices are left over.
      contours.emplace_back(first, i);
      first = i + 1;
    }
  CklgeoPoly outline;
  if (!ReadPolygonParam(outline)) return;
  // Whether a run on from (x, y) along (ux, uy) is still inside the board beyond r:
  // then the edge's cut, carried on past the vertex, would cut into the board.
  auto runsIntoBoard = [&](double x, double y, double ux, double uy) {
    // For a thickness of 0.02 the probe lies 0.0015 past the vertex. With thickness 0 there is no
    // probe, and the end values all become 0.05.
    const double at = std::min(reach, 1.5 * r);
    return at > 0 && outline.IsPointInside(x + ux * at, y + uy * at, false);
  };
  for (size_t c = 0; c < contours.size(); ++c) {
    const auto [a, z] = contours[c];
    for (Int32 i = a; i <= z; ++i) {
      // Neighbours wrap round within their own contour, so its first and last vertices share an
      // edge.
      const Int32 prev = i == a ? z : i - 1;
      const Int32 next = i == z ? a : i + 1;
      const double x = table.GetNum(i, 0), y = table.GetNum(i, 1);
      double ix = x - table.GetNum(prev, 0), iy = y - table.GetNum(prev, 1);
      double il = std::hypot(ix, iy);
      if (il > 0.001) ix /= il, iy /= il;
      // Negative where the cut must stop short, as at an inner corner, and positive where it may
      // run past the vertex.
      table.SetNumIfChanged(i, 5, runsIntoBoard(x, y, ix, iy) ? -0.05 : 0.05);
      double ox = x - table.GetNum(next, 0), oy = y - table.GetNum(next, 1);
      const double ol = std::hypot(ox, oy);
      double saw = 0;
      if (ol > 0.001) {
        ox /= ol, oy /= ol;
        // The product of two unit vectors is the cosine of their angle, and this limit is that of
        // 1 degree. On the first contour, edges along the panel direction get 0 and the others
        // 0.1; edges of later contours get 0.1 whatever their direction.
        saw = (c > 0 || std::fabs(ox * dx + oy * dy) < 0.9998476951563913) ? 0.1 : 0;
      }
      table.SetNumIfChanged(i, 4, saw);
      // The vector points from the next vertex back to this one, so the probe extends the leaving
      // edge backwards past its start.
      table.SetNumIfChanged(i, 6, runsIntoBoard(x, y, ox, oy) ? -0.05 : 0.05);
    }
  }
}
