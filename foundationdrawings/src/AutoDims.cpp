// Automatic dimensions of a foundation plan (AutoDims.hpp).
#include "FoundationDrawings/AutoDims.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/IntervalSet.hpp"

namespace {

// Dimensions a foundation plan. Run builds the plinth and wood lines and collects targets; without
// a selection, CreateFrameDims lays chains round the plan and measures wall widths, and
// DimWallsWithoutDims takes up what the sides missed. In both cases DimTargets then dimensions the
// targets along x and y. A side chain takes points that IsVisible finds unhidden from the frame.
// That test and DimTarget's rays read faces and a grid that Faces builds once per run and set, so
// both wall sets must be complete first. Make hands finished chains to the creator.
constexpr double kCos1 = 0.9998476951563913;   // cos 1 degree
constexpr double kCos89 = 0.017452406437283376; // cos 89 degrees
constexpr double kCornerTol = 5e-4;
constexpr double kStep = 0.5;                   // chains stand this far apart
constexpr const char* kBase = "autodim/base/dimsettings";
constexpr const char* kBaseComb = "autodim/base/dimsettingscomb";
constexpr const char* kWood = "autodim/wood/dimsettings";
constexpr const char* kColsOut = "autodim/colsout/dimsettings";
constexpr const char* kSlab = "autodim/slab/dimsettings";
constexpr const char* kSmall = "autodim/dimsettings_small";

struct V2 {
  double x = 0, y = 0;
};
// A line shorter than kLenEps has no direction and gets (0, 0). Cos then gives 0 and Meet finds no
// crossing.
V2 Unit(const CLine2D& l) { return l.length < CLine2D::kLenEps ? V2{} : V2{l.Ux(), l.Uy()}; }
// The left unit normal; (0, 0) for a line of no length.
V2 LeftNormal(const CLine2D& l) {
  const V2 u = Unit(l);
  return {-u.y, u.x};
}
// The distance along l from its start to the foot of the point; it may be negative or exceed the
// length. For a line from (0, 0) to (10, 0) the point (3, 2) has position 3, and Dist gives -2, as
// it lies on the left.
double Pos(const CLine2D& l, double x, double y) { return (x - l.x1) * l.Ux() + (y - l.y1) * l.Uy(); }
// Signed distance, negative on the left of the line's direction.
double Dist(const CLine2D& l, double x, double y) { return (x - l.x1) * l.Uy() - (y - l.y1) * l.Ux(); }
CLine2D Shifted(const CLine2D& l, double dx, double dy) {
  CLine2D m;
  m.Set(l.x1 + dx, l.y1 + dy, l.x2 + dx, l.y2 + dy);
  return m;
}
CLine2D Seg(double x1, double y1, double x2, double y2) {
  CLine2D l;
  l.Set(x1, y1, x2, y2);
  return l;
}
// Where the two lines meet; false for parallel lines.
bool Meet(const CLine2D& a, const CLine2D& b, double& x, double& y) {
  const V2 ua = Unit(a), ub = Unit(b);
  // With unit directions this is the sine of the angle between the lines, so the limit below does
  // not depend on their lengths. The lines are taken as endless: the crossing may lie outside both
  // segments.
  const double d = ua.x * ub.y - ua.y * ub.x;
  if (std::fabs(d) < 1e-12) return false;
  const double t = ((b.x1 - a.x1) * ub.y - (b.y1 - a.y1) * ub.x) / d;
  x = a.x1 + t * ua.x;
  y = a.y1 + t * ua.y;
  return true;
}
double Cos(const CLine2D& a, const CLine2D& b) {
  const V2 ua = Unit(a), ub = Unit(b);
  return ua.x * ub.x + ua.y * ub.y;
}
// Values within 1e-5 of zero count as zero, so that rounding does not choose a side.
int Sign(double v) { return std::fabs(v) < 1e-5 ? 0 : v < 0 ? -1 : 1; }

// n points from the chain into the plan, so taking kStep of it away moves the chain half a unit
// outwards.
void MoveOut(CPermitDimLine& l, const V2& n) { l.SetPosition(l.line.x1 - kStep * n.x, l.line.y1 - kStep * n.y); }

// Failing to list the openings is thrown with the wall's guid, while a single door that cannot be
// read is just left out.
std::vector<HostElementRecord> DoorsOf(const API_Guid& wall) {
  kl::CAcadGuidList list;
  if (const GSErrCode err = list.FillWallOpenings(wall, HostElemType::Door); err != NoError)
    kl::ThrowAcadExceptionGuid(err, wall);
  std::vector<HostElementRecord> doors;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    HostElementRecord d{};
    if (list.GetElem(i, d) == NoError) doors.push_back(d);
  }
  return doors;
}

bool ReadWall(const API_Guid& guid, HostElementRecord& wall) {
  return kl::GetElemByGuid(HostElemType::Wall, guid, wall) == NoError;
}

// A hit of a ray on a face.
struct Hit {
  // valid says that the ray meets the face's line in front of its start. within says that the
  // chain's own distance d falls inside the face's extent.
  bool valid = false, within = false;
  // dist runs along the ray. gap is the space between the target's band and the face's extent, and
  // is 0 where they overlap.
  double dist = 0, gap = 0;
  CLine2D face;
};
// The smaller gap decides first. At equal gaps x wins by being nearer, or by being within where y
// is not: a hit at 3 that is within is preferred to one at 2 that is not.
bool Prefer(const Hit& x, const Hit& y) {
  if (x.gap < y.gap - 1e-5) return true;
  if (std::fabs(x.gap - y.gap) > 1e-5) return false;
  return x.dist < y.dist - 1e-5 || (!y.within && x.within);
}
Hit RayHit(const CLine2D& ray, const CLine2D& sight, const CLine2D& face, double nearD, double farD, double d) {
  Hit h;
  h.face = face;
  // The face's extent across f, in the same measure as nearD and farD, because sight starts on f
  // and runs the way those distances grow.
  double lo = Pos(sight, face.x1, face.y1), hi = Pos(sight, face.x2, face.y2);
  if (lo > hi) std::swap(lo, hi);
  // A band from 2 to 3 against a face from 5 to 8 gives a gap of 2; overlapping ones give 0.
  h.gap = farD < lo ? lo - farD : nearD > hi ? nearD - hi : 0;
  double x, y;
  if (!Meet(ray, face, x, y)) return h;
  h.dist = Pos(ray, x, y);
  // A meeting up to 0.001 behind the start still counts, so that rounding does not lose a face
  // that touches the target.
  if (h.dist < -0.001) return h;
  h.valid = true;
  h.within = lo - 0.001 < d && d < hi + 0.001;
  return h;
}

}  // namespace

// --- the run ------------------------------------------------------------------------------------

const std::vector<CPermitAutoDims::Face>& CPermitAutoDims::Faces(const CPermitWallLines& set) const {
  // The sets are told apart by address, so the caller has to pass plinths_ or wood_ itself; a copy
  // would be taken for the wood set.
  const bool plinth = &set == &plinths_;
  std::vector<Face>& faces = plinth ? plinthFaces_ : woodFaces_;
  bool& made = plinth ? plinthFacesMade_ : woodFacesMade_;
  if (!made) {
    // The sets do not change during a run: each line's faces are computed once.
    for (const auto& [guid, l] : set.Lines()) {
      // Merged lines get no face and no entry in the map below, so a lookup with at() would throw
      // for one; CollectSideDims skips them first.
      if (l.merged) continue;
      Face f{&l, {}, {}};
      l.GetFaceLines(f.inner, f.outer, true, &set);
      faces.push_back(f);
    }
    // Stable, so faces with the same left edge keep the order of the set's map and the results do
    // not vary.
    std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
      return std::min(a.inner.minX, a.outer.minX) < std::min(b.inner.minX, b.outer.minX);
    });
    auto& faceOf = plinth ? plinthFaceOf_ : woodFaceOf_;
    // Filled after the sort, because it stores positions in the sorted vector.
    faceOf.clear();
    for (std::size_t i = 0; i < faces.size(); ++i) faceOf[faces[i].line] = i;
    // The grid: square cells over the faces' box, about as many as there are faces.
    FaceGrid& grid = plinth ? plinthGrid_ : woodGrid_;
    double x0 = 1e100, y0 = 1e100, x1 = -1e100, y1 = -1e100;
    for (const Face& f : faces)
      for (const CLine2D* l : {&f.inner, &f.outer}) {
        x0 = std::min(x0, l->minX);
        y0 = std::min(y0, l->minY);
        x1 = std::max(x1, l->maxX);
        y1 = std::max(y1, l->maxY);
      }
    grid = FaceGrid{};
    // Without faces, or with a coordinate that is not finite, the grid keeps its default values. A
    // cell size that is not positive makes Column and Row answer 0.
    if (!faces.empty() && std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) {
      // A box without width or height is given 1e-3, so the cell size stays above 0.
      const double w = std::max(x1 - x0, 1e-3), h = std::max(y1 - y0, 1e-3);
      // Sized for about one cell per face, with at most about 1024 cells along the longer side. A
      // box of 100 by 25 with 25 faces gives a cell of 10, so nx is 11 and ny is 3.
      grid.cell = std::max(std::sqrt(w * h / double(faces.size())), std::max(w, h) / 1024);
      grid.x0 = x0;
      grid.y0 = y0;
      grid.nx = std::size_t(w / grid.cell) + 1;
      grid.ny = std::size_t(h / grid.cell) + 1;
    }
    grid.cells.resize(grid.nx * grid.ny);
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const Face& f = faces[i];
      const std::size_t c0 = grid.Column(std::min(f.inner.minX, f.outer.minX)),
                        c1 = grid.Column(std::max(f.inner.maxX, f.outer.maxX));
      const std::size_t r0 = grid.Row(std::min(f.inner.minY, f.outer.minY)),
                        r1 = grid.Row(std::max(f.inner.maxY, f.outer.maxY));
      // A face goes into each cell that the common box of its inner and outer line overlaps, so a
      // search may meet the same face several times.
      for (std::size_t r = r0; r <= r1; ++r)
        for (std::size_t c = c0; c <= c1; ++c) grid.cells[r * grid.nx + c].push_back(i);
    }
    made = true;
  }
  return faces;
}

// Monotone; a number that is not finite or lies outside goes to the nearer edge.
std::size_t CPermitAutoDims::FaceGrid::Column(double x) const {
  // The negated comparisons also catch a value that is not a number, since x > x0 is false for it;
  // it lands in cell 0.
  if (!(cell > 0) || !(x > x0)) return 0;
  const double c = std::floor((x - x0) / cell);
  // Compared as doubles before the cast, because converting an infinite or huge value to an
  // integer is undefined. With x0 = 0, a cell of 2 and nx = 5, x = 7 gives 3 and x = 50 gives 4.
  return c >= double(nx - 1) ? nx - 1 : std::size_t(c);
}

std::size_t CPermitAutoDims::FaceGrid::Row(double y) const {
  if (!(cell > 0) || !(y > y0)) return 0;
  const double r = std::floor((y - y0) / cell);
  return r >= double(ny - 1) ? ny - 1 : std::size_t(r);
}

// The copy in made is taken after creation, so a chain whose creation throws is not recorded and
// later moves of the line do not reach the copy.
void CPermitAutoDims::Make(CPermitDimLine& line, const char* path) {
  create_(ctx_, settings_, line, path);
  made.push_back(line);
}

// Returns 0, or the number of a message: kNoFoundation when no plinth was found, kUnhandled when
// elements are left without a dimension.
Int32 CPermitAutoDims::Run(kl::CElemListHolderNoDup& list) {
  plinths_.BuildFromPath(ctx_, list, "settings/findplinth", false, false, false);
  wood_.BuildFromPath(ctx_, list, "autodim/wood", false, false, false);
  // The faces and the sight answers hold pointers to the lines of the two sets, so they are
  // dropped whenever the sets have been built again.
  plinthFacesMade_ = woodFacesMade_ = false;
  sights_.clear();
  plinthFaces_.clear();
  woodFaces_.clear();
  if (plinths_.Lines().empty()) return PermitText::kNoFoundation;
  kl::CElemListHolderNoDup selection;
  if (const GSErrCode err = selection.FillFromSelection(0, false, true, true, true); err != NoError && err != APIERR_NOSEL)
    kl::ThrowAcadException(err);
  selectionRun = selection.Count() > 0;
  if (selectionRun) {
    // The count above showed a selection, so here the code for an empty one would be an error like
    // the others.
    if (const GSErrCode err = list.FillFromSelection(0, false, true, true, true); err != NoError)
      kl::ThrowAcadException(err);
  } else if (const GSErrCode err = list.Fill(HostElemType::Object, HostFilter::OnVisLayer | HostFilter::OnActFloor,
                                             false);
             err != NoError) {
    kl::ThrowAcadException(err);
  }
  c_.CollectTargets(ctx_, settings_, list, "autodim/dimwalls", "autodim/dimobjs", "autodim/dimcols");

  double minX = 1e100, minY = 1e100, maxX = -1e100, maxY = -1e100;
  auto take = [&](double x, double y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  };
  for (const Face& f : Faces(plinths_))
    for (const CLine2D* l : {&f.inner, &f.outer}) {
      take(l->x1, l->y1);
      take(l->x2, l->y2);
    }
  for (const auto& t : c_.targets) {
    take(t->box.minX, t->box.minY);
    take(t->box.maxX, t->box.maxY);
  }
  // The frame stands 2 units outside the box of plinth faces and targets. A box from (0, 0) to
  // (10, 6) gives f0 from (-2, -2) to (-2, 8) and f1 from (-2, -2) to (12, -2).
  const CLine2D f0 = Seg(minX - 2, minY - 2, minX - 2, maxY + 2);
  const CLine2D f1 = Seg(minX - 2, minY - 2, maxX + 2, minY - 2);
  // With a selection, the chains round the plan and the wall widths are left out and just the
  // collected targets are dimensioned.
  if (!selectionRun) {
    CreateFrameDims(f1, f0);
    DimWallsWithoutDims(f1, f0);
  }
  DimTargets(f1, f0);
  return c_.Elements().empty() ? 0 : PermitText::kUnhandled;
}

// On each side the chains are placed from the plan outwards: columns, slabs, wood walls, plinth
// points and the overall length. A chain that turns out to be needed takes the place next to the
// plan, and those not yet made move one step out for it.
void CPermitAutoDims::CreateFrameDims(const CLine2D& f1, const CLine2D& f0) {
  std::array<CLine2D, 4>& f = c_.frame;
  f[0] = f0;
  f[1] = f1;
  // The right and top sides run the same way as f0 and f1, so their left normals are the same too,
  // and sigma has to tell opposite sides apart.
  f[2] = Seg(f1.x2, f1.y2, f1.x2 + f0.dx, f1.y2 + f0.dy);
  f[3] = Seg(f0.x2, f0.y2, f0.x2 + f1.dx, f0.y2 + f1.dy);
  for (auto& t : c_.targets) t->SetFrame(f[0], f[1], f[2], f[3]);
  // Turns the left normal towards the plan. The left side runs upwards and has the normal (-1, 0),
  // which the factor -1 turns into (1, 0).
  const double sigma[4] = {-1, 1, 1, -1};
  for (int s = 0; s < 4; ++s) {
    // Sides 1 and 3 are the bottom and the top, whose chains measure along x.
    const bool h = s == 1 || s == 3;
    CPermitDimLine& a = c_.sides[std::size_t(s)][0];
    CPermitDimLine& b = c_.sides[std::size_t(s)][1];
    CPermitDimLine& cw = c_.sides[std::size_t(s)][2];
    CPermitDimLine& d = c_.sides[std::size_t(s)][3];
    CollectSideDims(plinths_, f[std::size_t(s)], kStep * sigma[s], a, b, h, true, false);
    CPermitDimLine scratch;
    // The wood walls get no overall chain of their own, so its points go to a line that is thrown
    // away.
    CollectSideDims(wood_, f[std::size_t(s)], kStep * sigma[s], cw, scratch, h, true, true);
    V2 n = LeftNormal(a.line);
    n = {sigma[s] * n.x, sigma[s] * n.y};
    Init(d, f[std::size_t(s)]);
    CLine2D slabBase = f[std::size_t(s)];
    if (AddColumnPoints(a, d, h)) {
      MoveOut(a, n);
      MoveOut(b, n);
      MoveOut(cw, n);
      // The slab chain has to stand beyond the column chain just placed at the frame.
      slabBase = Shifted(f[std::size_t(s)], -kStep * n.x, -kStep * n.y);
      d.SetPosition(d.line.x1, d.line.y1);
      Make(d, kColsOut);
    }
    CPermitDimLine slab;
    Init(slab, slabBase);
    if (AddSlabPoints(a, slab, s)) {
      MoveOut(a, n);
      MoveOut(b, n);
      MoveOut(cw, n);
      slab.SetPosition(slab.line.x1, slab.line.y1);
      Make(slab, kSlab);
    }
    const std::size_t nA = a.Count(), nC = cw.Count();
    // The combined settings are for a plinth chain that serves the wood walls as well; they are
    // given up below once the wood chain is drawn separately.
    const char* aSettings = nC >= 1 ? kBaseComb : kBase;
    if (nC > 1) {
      // Wood points at the same positions as the plinth points, to within kCornerTol, would repeat
      // the plinth chain, so the wood chain is then left out. Both are measured along cw's line.
      bool equal = nC == nA;
      for (std::size_t i = 0; equal && i < nA; ++i)
        equal = std::fabs(Pos(cw.line, a.points[i].x, a.points[i].y) - Pos(cw.line, cw.points[i].x, cw.points[i].y)) <=
                kCornerTol;
      if (!equal) {
        Make(cw, kWood);
        MoveOut(a, n);
        MoveOut(b, n);
        aSettings = kBase;
      }
    }
    if (nA > 1) Make(a, aSettings);
    // With two points, a already spans the overall length, and b would repeat it.
    if (nA > 2) Make(b, kBase);
  }
  // Ties the wood line to the plinth below it for DimWidths. The address is stored, so wood_ must
  // not change afterwards; where several wood lines stand on one plinth, the last in map order
  // stays.
  for (auto& [guid, w] : wood_.Lines()) {
    const CPermitWallLine* under = plinths_.FindLineUnder(w);
    if (under == nullptr) continue;
    auto it = plinths_.Lines().find(under->wallGuid);
    if (it != plinths_.Lines().end()) it->second.woodLine = &w;
  }
  // DimWidths marks the line it starts from, and its walks mark the lines they cross, so the
  // passes come to an end with one that finds no open line.
  for (bool any = true; any;) {
    any = false;
    for (auto& [guid, l] : plinths_.Lines())
      if (!l.widthsDone) {
        DimWidths(l);
        any = true;
      }
  }
}

// Collects on a the face ends that can be seen from f, and on b just the first and last of them.
// doors adds the door edges and innerFaces the ends of the inner faces. The flags set here tell
// DimWallsWithoutDims what is left to do.
void CPermitAutoDims::CollectSideDims(CPermitWallLines& set, const CLine2D& f, double offset, CPermitDimLine& a,
                                      CPermitDimLine& b, bool h, bool doors, bool innerFaces) {
  const V2 u = LeftNormal(f);
  Init(a, f);
  // offset already carries the side's sign, so b lies one step further out. On the left side
  // offset is -0.5 and u is (-1, 0), which shifts b by (-0.5, 0).
  Init(b, Shifted(f, -offset * u.x, -offset * u.y));
  double lo = 1e100, hi = -1e100;
  V2 pLo, pHi;
  // The doors of a line are read once per side: a line whose corner an earlier side
  // saw may still show its doors only to this one.
  std::set<const CPermitWallLine*> doorsRead;
  const std::vector<Face>& faces = Faces(set);
  const auto& faceOf = &set == &plinths_ ? plinthFaceOf_ : woodFaceOf_;
  for (auto& [guid, l] : set.Lines()) {
    if (l.merged) continue;
    const Face& face = faces[faceOf.at(&l)];
    const CLine2D &inner = face.inner, &outer = face.outer;
    std::vector<V2> candidates{{outer.x1, outer.y1}, {outer.x2, outer.y2}};
    if (innerFaces) {
      candidates.push_back({inner.x1, inner.y1});
      candidates.push_back({inner.x2, inner.y2});
    }
    for (const V2& p : candidates) {
      double q = 0;
      if (!IsVisible(set, f, &l, p.x, p.y, true, &q)) continue;
      if (q < lo) {
        lo = q;
        pLo = p;
      }
      if (q > hi) {
        hi = q;
        pHi = p;
      }
      a.AddPoint(p.x, p.y);
      (h ? l.dimmedAlongX : l.dimmedAlongY) = true;
      if (!doors || !doorsRead.insert(&l).second) continue;
      // Set whether or not the doors turn out to be visible, so DimWallsWithoutDims does not take
      // this wall's doors up again.
      l.doorsDone = true;
      HostElementRecord wall{};
      if (const GSErrCode err = kl::GetElemByGuid(HostElemType::Wall, l.wallGuid, wall); err != NoError)
        kl::ThrowAcadExceptionGuid(err, l.wallGuid);
      const CLine2D axis = Seg(wall.wall.begC.x, wall.wall.begC.y, wall.wall.endC.x, wall.wall.endC.y);
      for (const HostElementRecord& door : DoorsOf(l.wallGuid)) {
        V2 e[2];
        for (int k = 0; k < 2; ++k) {
          // The edges lie half the width to either side of objLoc: 3 and a width of 1 give 2.5 and
          // 3.5 along the wall's axis.
          const double t = door.opening.objLoc + (k == 0 ? -1 : 1) * door.opening.width / 2;
          const double ax = axis.x1 + t * axis.Ux(), ay = axis.y1 + t * axis.Uy();
          // The edge is carried square from the axis to the outer face, since visibility is judged
          // at the faces.
          const double along = Pos(outer, ax, ay);
          e[k] = {outer.x1 + along * outer.Ux(), outer.y1 + along * outer.Uy()};
        }
        // A door with one hidden edge is left out whole, as its width could not be measured.
        if (IsVisible(set, f, &l, e[0].x, e[0].y, true) && IsVisible(set, f, &l, e[1].x, e[1].y, true)) {
          // The last argument marks a door point, which AddColumnPoints and AddSlabPoints pass
          // over when they look for neighbours.
          a.AddPoint(e[0].x, e[0].y, false, nullptr, 1);
          a.AddPoint(e[1].x, e[1].y, false, nullptr, 1);
        }
      }
    }
  }
  a.SetPosition(a.line.x1, a.line.y1);
  // Two points on a also mean that pLo and pHi have been set.
  if (a.Count() >= 2) {
    b.AddPoint(pLo.x, pLo.y);
    b.AddPoint(pHi.x, pHi.y);
    if (b.Count() > 1) b.SetPosition(b.line.x1, b.line.y1);
  }
}

// Draws the square line from f to the point and looks for faces in its way. skip names the point's
// own wall, which cannot hide it, and q receives the position along f even when the point is
// hidden.
bool CPermitAutoDims::IsVisible(const CPermitWallLines& set, const CLine2D& f, const CPermitWallLine* skip, double px,
                                double py, bool useOuter, double* q) const {
  const double pos = Pos(f, px, py);
  if (q != nullptr) *q = pos;
  const double fx = f.x1 + pos * f.Ux(), fy = f.y1 + pos * f.Uy();
  const CLine2D sight = Seg(fx, fy, px, py);
  const double len = sight.length;
  const std::vector<Face>& faces = Faces(set);
  const FaceGrid& grid = &set == &plinths_ ? plinthGrid_ : woodGrid_;
  // Wider than the corner tolerance, so the box test does not sort out a face that crossing would
  // count as touched at a corner.
  const double reach = 2 * kCornerTol;
  // Where a face meets the sight's line, as t along it from f: 0 nowhere, 1 across the
  // face (it hides what lies beyond), 2 and 3 at a corner whose face lies on the
  // negative or the positive side. Corners passed on both sides hide the point too.
  auto crossing = [&](const Face& face, const CLine2D& along, double& t) {
    const CLine2D& l = useOuter ? face.outer : face.inner;
    // A face within a degree of the sight's direction runs along it and is not counted as crossing
    // it.
    if (std::fabs(Cos(l, along)) > kCos1) return 0;
    double ix, iy;
    if (!Meet(along, l, ix, iy)) return 0;
    t = Pos(along, ix, iy);
    int corner = 2;  // no corner
    if (std::hypot(ix - l.x1, iy - l.y1) < kCornerTol)
      corner = Sign(Dist(along, l.x2, l.y2));
    else if (std::hypot(ix - l.x2, iy - l.y2) < kCornerTol)
      corner = Sign(Dist(along, l.x1, l.y1));
    else if (ix >= l.minX - kCornerTol && ix <= l.maxX + kCornerTol && iy >= l.minY - kCornerTol &&
             iy <= l.maxY + kCornerTol)
      return 1;
    // The far end of the face decides the side: to the left of the sight Sign gives -1 and the
    // answer is 2, to the right it gives 1 and the answer is 3. A far end on the sight itself
    // counts as no crossing.
    return corner == 2 || corner == 0 ? 0 : corner < 0 ? 2 : 3;
  };
  // A face can only be crossed where its box meets the sight line's.
  auto misses = [&](const Face& face, double x0, double y0, double x1, double y1) {
    const CLine2D& l = useOuter ? face.outer : face.inner;
    return std::min(face.inner.minX, face.outer.minX) > x1 || l.maxX < x0 || l.minY > y1 || l.maxY < y0;
  };
  // Crossings in the last 0.001 before the point do not hide it, since the point usually lies on a
  // face that the sight reaches there.
  const double lim = len - 0.001;

  // A sight along an axis: every point on its line asks the same faces, so what the
  // line meets is found once for the run (the two nearest lines of each kind, one of
  // them possibly the point's own) and each point is answered from that. The foot on
  // f is computed, so a square sight may lean by a rounding: it is taken along its
  // axis from the foot level with the point.
  const bool alongX = std::fabs(sight.Uy()) < 1e-9, alongY = std::fabs(sight.Ux()) < 1e-9;
  // allFaces leads past the stored answers here and past the grid further down, to a plain walk
  // over the whole face list.
  if (!allFaces && len >= CLine2D::kLenEps && (alongX || alongY) && grid.cell > 0) {
    const double footX = alongX ? fx : px, footY = alongX ? py : fy;
    const double ux = alongX ? (px >= fx ? 1 : -1) : 0, uy = alongX ? 0 : (py >= fy ? 1 : -1);
    // The length is not part of the key, so points at different depths on the same line share one
    // entry; lim then decides for the single point.
    const SightKey key{&set, useOuter, footX, footY, ux, uy};
    auto found = sights_.find(key);
    if (found == sights_.end()) {
      SightSummary summary;
      // Long enough to leave the grid whichever way the line runs: the distance from the foot to
      // the grid's origin plus the grid's size in both directions.
      const double far =
          std::fabs(footX - grid.x0) + std::fabs(footY - grid.y0) + double(grid.nx + grid.ny + 2) * grid.cell;
      const CLine2D line = Seg(footX, footY, footX + far * ux, footY + far * uy);
      const double lx0 = std::min(line.x1, line.x2) - reach, lx1 = std::max(line.x1, line.x2) + reach;
      const double ly0 = std::min(line.y1, line.y2) - reach, ly1 = std::max(line.y1, line.y2) + reach;
      for (std::size_t r = grid.Row(ly0), r1 = grid.Row(ly1); r <= r1; ++r)
        for (std::size_t c = grid.Column(lx0), c1 = grid.Column(lx1); c <= c1; ++c)
          for (std::size_t index : grid.cells[r * grid.nx + c]) {
            const Face& face = faces[index];
            if (misses(face, lx0, ly0, lx1, ly1)) continue;
            double t = 0;
            const int kind = crossing(face, line, t);
            // Kinds 1 to 3 become slots 0 to 2: slot 0 for a crossed face, 1 and 2 for corners on
            // either side.
            if (kind != 0) summary.Add(kind - 1, t, face.line);
          }
      found = sights_.emplace(key, summary).first;
    }
    const SightSummary& summary = found->second;
    if (summary.First(0, skip) < lim) return false;
    // One corner alone lets the sight pass; corners on both sides before the point close it off.
    return !(summary.First(1, skip) < lim && summary.First(2, skip) < lim);
  }

  // Otherwise the faces near the sight are walked, each face once or more to the same
  // effect, and a hidden point given up at the first face or pair of corners in its way.
  const double sx0 = std::min(fx, px) - reach, sx1 = std::max(fx, px) + reach;
  const double sy0 = std::min(fy, py) - reach, sy1 = std::max(fy, py) + reach;
  int sides[2] = {0, 0};  // the sides of corner crossings before the point: -1 and +1 seen
  auto pass = [&](const Face& face) {  // false: the face hides the point
    if (face.line == skip || (!allFaces && misses(face, sx0, sy0, sx1, sy1))) return true;
    double t = 0;
    const int kind = crossing(face, sight, t);
    if (kind == 0 || !(t < lim)) return true;
    if (kind == 1) return false;
    // Flags and not counts, so meeting the same corner again in another cell changes nothing.
    sides[kind - 2] = 1;
    return !(sides[0] && sides[1]);
  };
  if (allFaces) {
    for (const Face& face : faces)
      if (!pass(face)) return false;
    return true;
  }
  for (std::size_t r = grid.Row(sy0), r1 = grid.Row(sy1); r <= r1; ++r)
    for (std::size_t c = grid.Column(sx0), c1 = grid.Column(sx1); c <= c1; ++c)
      for (std::size_t index : grid.cells[r * grid.nx + c])
        if (!pass(faces[index])) return false;
  return true;
}

void CPermitAutoDims::SightSummary::Add(int kind, double t, const CPermitWallLine* line) {
  auto& near = nearest[std::size_t(kind)];
  for (const auto& n : near)
    if (n.second == line) return;  // a face listed in two cells
  // Crossings at 4, 2 and 3 leave 2 and 3. The second is kept for the case that the first belongs
  // to the point's own wall.
  if (t < near[0].first) {
    near[1] = near[0];
    near[0] = {t, line};
  } else if (t < near[1].first) {
    near[1] = {t, line};
  }
}

// Gives the nearest crossing by a line other than skip. With the point's own wall at 2 and another
// at 3 the answer is 3; with nothing left it is infinity, which is not below a sight's limit.
double CPermitAutoDims::SightSummary::First(int kind, const CPermitWallLine* skip) const {
  for (const auto& n : nearest[std::size_t(kind)])
    if (n.second != nullptr && n.second != skip) return n.first;
  return std::numeric_limits<double>::infinity();
}

// Puts the centres of visible columns on d together with the plinth points next to them, so a
// column is measured from its neighbours. True means that d has points and needs a place of its
// own.
bool CPermitAutoDims::AddColumnPoints(CPermitDimLine& a, CPermitDimLine& d, bool h) {
  for (auto& t : c_.targets) {
    if (t->kind != CPermitDimTarget::kColumn) continue;
    double px, py;
    t->GetCenter(px, py);
    // Columns are tested against the inner faces, whereas slab and wall corners are tested against
    // the outer ones.
    if (!IsVisible(plinths_, d.line, nullptr, px, py, false)) continue;
    const double pos = Pos(a.line, px, py);
    if (pos < kCornerTol || pos > a.line.length - kCornerTol) continue;
    d.AddPoint(px, py);
    const CPermitDimPoint* below = nullptr;
    const CPermitDimPoint* above = nullptr;
    // Finds the nearest plinth point on either side: with points at 0, 4 and 9 and the column at
    // 5, below is 4 and above is 9.
    for (const CPermitDimPoint& p : a.points) {
      if (p.kind != 0) continue;
      if (p.pos < pos && (below == nullptr || p.pos > below->pos)) below = &p;
      if (p.pos > pos && (above == nullptr || p.pos < above->pos)) above = &p;
    }
    if (below != nullptr) d.AddPoint(below->x, below->y);
    if (above != nullptr) d.AddPoint(above->x, above->y);
    (h ? t->doneAlongX : t->doneAlongY) = true;
  }
  return d.Count() > 0;
}

bool CPermitAutoDims::AddSlabPoints(CPermitDimLine& a, CPermitDimLine& s, int side) {
  // Sides 0 and 2 are the left and the right, whose chains measure along y, and the used marks are
  // kept apart for the two directions.
  const bool alongY = side == 0 || side == 2;
  for (auto& t : c_.targets) {
    if (t->kind != CPermitDimTarget::kSlab) continue;
    auto& slab = static_cast<CPermitDimTargetSlab&>(*t);
    // A slab takes part just on the sides named in its sideV and sideH.
    if (slab.sideV != side && slab.sideH != side) continue;
    for (auto& v : slab.vertices) {
      bool& used = alongY ? v.usedAlongY : v.usedAlongX;
      if (used || !IsVisible(plinths_, s.line, nullptr, v.x, v.y, true)) continue;
      s.AddPoint(v.x, v.y);
      const double pos = Pos(a.line, v.x, v.y);
      const CPermitDimPoint* below = nullptr;
      const CPermitDimPoint* above = nullptr;
      for (const CPermitDimPoint& p : a.points) {
        if (p.kind != 0) continue;
        if (p.pos < pos && (below == nullptr || p.pos > below->pos)) below = &p;
        if (p.pos > pos && (above == nullptr || p.pos < above->pos)) above = &p;
      }
      if (below != nullptr) s.AddPoint(below->x, below->y);
      if (above != nullptr) s.AddPoint(above->x, above->y);
      // Vertices level with the one added would give the same chain point, so they are marked with
      // it: on the bottom side the corners (3, 0) and (3, 5) share one position.
      for (auto& w : slab.vertices)
        if (std::fabs(Pos(a.line, w.x, w.y) - pos) <= 1e-4) (alongY ? w.usedAlongY : w.usedAlongX) = true;
    }
  }
  return s.Count() > 0;
}

// Has to run after CreateFrameDims, whose flags it reads, and before DimTargets, which dimensions
// the targets added here. A plinth that no side reached becomes a target; one that was reached but
// whose doors were not looked at gets a door chain.
void CPermitAutoDims::DimWallsWithoutDims(const CLine2D& f1, const CLine2D& f0) {
  for (auto& [guid, l] : plinths_.Lines()) {
    if (l.merged) continue;
    HostElementRecord wall{};
    if (!ReadWall(l.wallGuid, wall)) continue;
    if (!l.dimmedAlongX && !l.dimmedAlongY) {
      auto target = std::make_unique<CPermitDimTargetWall>();
      CPermitDimContainer::InitWallTarget(ctx_, *target, wall);
      // kOwnWall makes the rays of this target pass over lines that have a target of their own,
      // and kOuterStart makes a crossing wall be measured at its side and not at its middle.
      target->flags = CPermitDimTarget::kOwnWall | CPermitDimTarget::kOuterStart;
      c_.targets.push_back(std::move(target));
      l.ownTarget = true;
    } else if (!l.doorsDone) {
      l.doorsDone = true;
      DimWallDoors(wall, f1, f0);
    }
  }
  for (auto& [guid, w] : wood_.Lines()) {
    if (w.merged) continue;
    HostElementRecord wall{};
    if (!ReadWall(w.wallGuid, wall) || w.doorsDone) continue;
    w.doorsDone = true;
    DimWallDoors(wall, f1, f0);
  }
}

// Lays one chain beside the wall through its door edges and the ends of the plinth below, or of
// the wall itself. For a wall along x or y the chain joins the list that DimTargets creates at its
// end; for a slanting one it is made at once.
void CPermitAutoDims::DimWallDoors(const HostElementRecord& wall, const CLine2D& f1, const CLine2D& f0) {
  const std::vector<HostElementRecord> doors = DoorsOf(wall.header.guid);
  if (doors.empty()) return;
  const CLine2D axis = Seg(wall.wall.begC.x, wall.wall.begC.y, wall.wall.endC.x, wall.wall.endC.y);
  // A wall drawn against the frame's direction uses this line, so the chains in a shared list run
  // the same way.
  const CLine2D reversed = Seg(axis.x2, axis.y2, axis.x1, axis.y1);
  std::deque<CPermitDimLine>* list = nullptr;
  std::deque<CPermitDimLine> own;
  const CLine2D* on = &axis;
  const double c1 = Cos(axis, f1), c0 = Cos(axis, f0);
  if (c1 > kCos1) list = &c_.alongX;
  else if (c1 < -kCos1) list = &c_.alongX, on = &reversed;
  else if (c0 > kCos1) list = &c_.alongY;
  else if (c0 < -kCos1) list = &c_.alongY, on = &reversed;
  else list = &own;
  list->emplace_back();
  CPermitDimLine& d = list->back();
  const V2 left = LeftNormal(*on);
  Init(d, Shifted(*on, 0.4 * left.x, 0.4 * left.y));
  for (const HostElementRecord& door : doors)
    for (int k = 0; k < 2; ++k) {
      // Measured along the wall's own axis even when the chain runs reversed, since objLoc counts
      // from the wall's start.
      const double t = door.opening.objLoc + (k == 0 ? -1 : 1) * door.opening.width / 2;
      d.AddPoint(axis.x1 + t * axis.Ux(), axis.y1 + t * axis.Uy());
    }
  CPermitWallLine wl;
  MakeWallLine(wl, wall, false, nullptr, ctx_.Scope().Stories());
  if (const CPermitWallLine* under = plinths_.FindLineUnder(wl)) {
    CLine2D inner, outer;
    under->GetFaceLines(inner, outer, true, &plinths_);
    d.AddPoint(outer.x1, outer.y1);
    d.AddPoint(outer.x2, outer.y2);
  } else {
    d.AddPoint(axis.x1, axis.y1);
    d.AddPoint(axis.x2, axis.y2);
  }
  d.SetPosition(d.line.x1, d.line.y1);
  if (list == &own) Make(d, nullptr);
}

// Tries each target in the directions that the side chains have not covered, then creates the
// lines gathered. One direction is enough for a target to count as handled.
void CPermitAutoDims::DimTargets(const CLine2D& f1, const CLine2D& f0) {
  for (std::size_t i = 0; i < c_.targets.size(); ++i) {
    CPermitDimTarget& t = *c_.targets[i];
    if (!t.doneAlongX && DimTarget(f1, c_.alongX, t)) t.doneAlongX = true;
    if (!t.doneAlongY && DimTarget(f0, c_.alongY, t)) t.doneAlongY = true;
    HostElementRecord wall{};
    if (t.kind == CPermitDimTarget::kWall && ReadWall(t.guid, wall)) DimWallDoors(wall, f1, f0);
  }
  // Created after the loop over the targets, because AddToList may add points to a line already in
  // the list until then.
  for (CPermitDimLine& l : c_.alongX) Make(l, nullptr);
  for (CPermitDimLine& l : c_.alongY) Make(l, nullptr);
  for (auto& t : c_.targets)
    if (!t->doneAlongX && !t->doneAlongY) c_.AddElemByGuid(t->guid);
}

// Builds one chain parallel to f: first the target's own points, then the faces that two rays find
// along f on either side. False means that fewer than two points came together, so the direction
// stays open.
bool CPermitAutoDims::DimTarget(const CLine2D& f, std::deque<CPermitDimLine>& list, const CPermitDimTarget& target) {
  const V2 u = LeftNormal(f);
  // Distance to the right of f. Plan points come out negative for the bottom line f1 and positive
  // for the left line f0, so nearD and farD are the smaller and the larger value, not the nearer
  // and the farther place.
  auto dist = [&](double x, double y) { return -((x - f.x1) * u.x + (y - f.y1) * u.y); };
  CPermitDimLine p;
  Init(p, f);
  CLine2D s0, s1, s2, s3;
  target.GetSides(s0, s1, s2, s3);
  const double c = std::fabs(Cos(f, s0));
  double d = 0, nearD = 0, farD = 0;
  switch (target.kind) {
    case CPermitDimTarget::kWall: {
      nearD = std::min(dist(s0.x1, s0.y1), dist(s1.x1, s1.y1));
      farD = std::max(dist(s0.x1, s0.y1), dist(s1.x1, s1.y1));
      // A wall more than a degree off f's direction is crossed by the chain at mid length and
      // gives one point. A parallel one gives its two ends, with the chain 0.3 beyond farD.
      if (c < kCos1) {
        if (target.flags & CPermitDimTarget::kOuterStart) p.AddPoint(s0.x1, s0.y1);
        else p.AddPoint((s0.x1 + s1.x1) / 2, (s0.y1 + s1.y1) / 2);
        d = dist((s0.x1 + s0.x2) / 2, (s0.y1 + s0.y2) / 2);
      } else {
        d = farD + 0.3;
        // An end covered by a plinth is no point of its own; the rays below look for a plinth face
        // to measure to.
        if (!plinths_.CoversSegment(s2, true, true)) p.AddPoint(s0.x1, s0.y1);
        if (!plinths_.CoversSegment(s3, true, true)) p.AddPoint(s0.x2, s0.y2);
      }
      break;
    }
    case CPermitDimTarget::kColumn: {
      double px, py;
      target.GetCenter(px, py);
      p.AddPoint(px, py);
      d = nearD = farD = dist(px, py);
      break;
    }
    case CPermitDimTarget::kSlab:
      return true;
    default: {
      const CPermitBox& b = target.box;
      // These corners give nearD no greater than farD in both directions: for f1 the distance
      // falls as y grows, and for f0 it grows with x.
      nearD = dist(b.minX, b.maxY);
      farD = dist(b.maxX, b.minY);
      if (f.dx > f.dy) {
        if (!plinths_.CoversSegment(s2, true, true)) p.AddPoint(b.minX, b.minY);
        if (!plinths_.CoversSegment(s3, true, true)) p.AddPoint(b.maxX, b.minY);
      } else {
        if (!plinths_.CoversSegment(s0, true, true)) p.AddPoint(b.minX, b.minY);
        if (!plinths_.CoversSegment(s1, true, true)) p.AddPoint(b.minX, b.maxY);
      }
      d = farD + 0.3;
      break;
    }
  }
  if (p.Count() == 0) return false;
  p.kind = target.kind;
  p.nearDist = nearD;
  p.farDist = farD;
  double bx = target.box.minX, by = target.box.minY, fx = target.box.maxX, fy = target.box.maxY;
  if (target.kind == CPermitDimTarget::kColumn) {
    target.GetCenter(bx, by);
    fx = bx;
    fy = by;
  }
  // One ray leaves the box's low corner against f's direction, the other its high corner along it.
  // For a column both start at the centre.
  const CLine2D backward = Seg(bx, by, bx - f.dx, by - f.dy);
  const CLine2D forward = Seg(fx, fy, fx + f.dx, fy + f.dy);
  const CLine2D sight = Seg(f.x1, f.y1, f.x1 - u.x, f.y1 - u.y);
  const CLine2D* rays[2] = {&backward, &forward};
  auto hitOf = [&](const Face& face, int r, Hit& h) {
    if (GS::Guid(face.line->wallGuid) == GS::Guid(target.guid)) return false;
    if ((target.flags & CPermitDimTarget::kOwnWall) && face.line->ownTarget) return false;
    // Leaves the faces that stand square to f to within a degree, as the chain measures up to
    // them.
    if (std::fabs(Cos(face.outer, f)) > kCos89) return false;
    h = RayHit(*rays[r], sight, face.outer, nearD, farD, d);
    return h.valid;
  };
  const std::vector<Face>& faces = Faces(plinths_);
  // A face the target's band across f meets (no gap) is preferred to every other, and
  // of those the nearest along the ray. Where f runs along an axis, each ray walks the
  // grid's cells over the band outwards from the target and stops a little past the
  // nearest such face; the faces met on the way are then taken in their order as the
  // walk over every face takes them. A ray that meets no face in the band leaves the
  // choice to the walk over every face.
  std::vector<std::size_t>& near = rayFaces_;
  auto walkBand = [&]() {
    near.clear();
    const V2 fu = Unit(f);
    const bool alongX = std::fabs(fu.y) < 1e-12, alongY = std::fabs(fu.x) < 1e-12;
    if (allFaces || faces.empty() || !(alongX || alongY) || !(plinthGrid_.cell > 0)) return false;
    const FaceGrid& grid = plinthGrid_;
    // Turns the band's distances back into coordinates on the axis across f, so that grid rows or
    // columns can be chosen from them.
    const double vNear = alongX ? f.y1 - nearD * u.y : f.x1 - nearD * u.x;
    const double vFar = alongX ? f.y1 - farD * u.y : f.x1 - farD * u.x;
    const double lo = std::min(vNear, vFar) - 1e-3, hi = std::max(vNear, vFar) + 1e-3;
    if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
    const std::size_t across0 = alongX ? grid.Row(lo) : grid.Column(lo);
    const std::size_t across1 = alongX ? grid.Row(hi) : grid.Column(hi);
    const std::size_t alongCount = alongX ? grid.nx : grid.ny;
    const double origin = alongX ? grid.x0 : grid.y0;
    for (int r = 0; r < 2; ++r) {
      const CLine2D& ray = *rays[r];
      const double a = alongX ? ray.x1 : ray.y1, rayV = alongX ? ray.y1 : ray.x1;
      const int step = (alongX ? ray.Ux() : ray.Uy()) > 0 ? 1 : -1;
      if (!std::isfinite(a) || !std::isfinite(rayV)) return false;
      // A face within a degree of square to f meets the ray's line at most this far
      // from its box, plus room for the ray's own tolerance behind its start.
      const double slack = 0.1 + 0.02 * (hi - lo + std::max(0.0, std::max(lo - rayV, rayV - hi)));
      const std::size_t startCell = alongX ? grid.Column(a) : grid.Row(a);
      long k = long(startCell) - step;  // one cell behind, for faces at the start
      if (k < 0 || k >= long(alongCount)) k = long(startCell);
      double bestD = std::numeric_limits<double>::infinity();
      for (; k >= 0 && k < long(alongCount); k += step) {
        // The distance from the ray's start to the near edge of cell k. With step 1, origin 0, a
        // cell of 2 and a = 5, cell 4 begins at 8 and gives 3.
        const double cellNear =
            step > 0 ? origin + double(k) * grid.cell - a : a - (origin + double(k + 1) * grid.cell);
        if (cellNear > bestD + slack) break;
        for (std::size_t c = across0; c <= across1; ++c) {
          const std::size_t cell = alongX ? c * grid.nx + std::size_t(k) : std::size_t(k) * grid.nx + c;
          for (std::size_t index : grid.cells[cell]) {
            near.push_back(index);
            Hit h;
            if (hitOf(faces[index], r, h) && h.gap <= 1e-5) bestD = std::min(bestD, h.dist);
          }
        }
      }
      if (!std::isfinite(bestD)) return false;
    }
    // take keeps the earlier of two equal hits, so the faces must come in the order of the full
    // list, without repeats.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    return true;
  };
  Hit best[2];
  auto take = [&](const Face& face) {
    for (int r = 0; r < 2; ++r) {
      Hit h;
      if (!hitOf(face, r, h)) continue;
      if (!best[r].valid || Prefer(h, best[r])) best[r] = h;
    }
  };
  if (walkBand())
    for (std::size_t index : near) take(faces[index]);
  else
    for (const Face& face : faces) take(face);
  // If one ray's hit is better, the other is dropped and the target is measured to one side. Hits
  // without a gap at 2 and 5, both within, leave the first; equal ones both stay.
  if (best[0].valid && best[1].valid) {
    if (Prefer(best[1], best[0])) best[0].valid = false;
    else if (Prefer(best[0], best[1])) best[1].valid = false;
  }
  for (const Hit& h : best) {
    double x, y;
    if (h.valid && Meet(p.line, h.face, x, y)) p.AddPoint(x, y);
  }
  if (p.Count() < 2) return false;
  p.SetPosition(f.x1 - d * u.x, f.y1 - d * u.y);
  AddToList(list, p, f);
  return true;
}

// Finds p a place among the lines already in the list. It either joins a line of the same kind at
// almost the same distance or moves to the free distance nearest to the one it asked for.
void CPermitAutoDims::AddToList(std::deque<CPermitDimLine>& list, CPermitDimLine& p, const CLine2D& f) {
  const V2 u = LeftNormal(f);
  auto dist = [&](double x, double y) { return -((x - f.x1) * u.x + (y - f.y1) * u.y); };
  const double a = dist(p.line.x1, p.line.y1);
  CIntervalSet free(1e-5);
  // p may stand up to 1 unit outside the target's band on either side, and the range is widened
  // where the wished place lies further off.
  free.Set(std::min(a, p.nearDist - 1), std::max(a, p.farDist + 1));
  for (CPermitDimLine& e : list) {
    double lo = Pos(p.line, e.line.x1, e.line.y1), hi = Pos(p.line, e.line.x2, e.line.y2);
    if (lo > hi) std::swap(lo, hi);
    const double delta = Dist(p.line, e.line.x1, e.line.y1);
    // Closer than 0.1 and touching or overlapping in length: p's points go into e, and p itself is
    // not added.
    if (std::fabs(delta) < 0.1 && e.kind == p.kind && lo < p.line.length + 0.001 && hi > -0.001) {
      for (const CPermitDimPoint& q : p.points)
        e.AddPoint(q.x, q.y, q.emptyText, q.text ? q.text->c_str() : nullptr, 0);
      e.SetPosition(e.line.x1, e.line.y1);
      return;
    }
    // Lines that overlap by no more than 0.1 in length do not disturb each other. With more
    // overlap, half a unit on either side of e is taken out of the free range.
    if (lo < p.line.length - 0.1 && hi > 0.1) {
      const double g = dist(e.line.x1, e.line.y1);
      CIntervalSet band(1e-5);
      band.Set(g - 0.5, g + 0.5);
      free.Subtract(band);
    }
  }
  double chosen = a;
  bool first = true;
  for (int i = 0; i < free.GetCount(); ++i) {
    const double lo = free[i].from, hi = free[i].to;
    // The point of this free interval nearest to a. With 3 to 6 free, a line at 4 and a = 4.2, the
    // intervals 3 to 3.5 and 4.5 to 6 remain, and 4.5 is chosen. With nothing free, a is kept.
    const double v = a < lo ? lo : a > hi ? hi : a;
    if (first || std::fabs(v - a) < std::fabs(chosen - a)) chosen = v;
    first = false;
  }
  p.SetPosition(f.x1 - chosen * u.x, f.y1 - chosen * u.y);
  list.push_back(p);
}

// --- widths ---------------------------------------------------------------------------------------

const CPermitWallLine* CPermitAutoDims::WalkChain(const CPermitWallLine& start, bool endSide,
                                                  const CPermitWallLine* best,
                                                  std::vector<const CPermitWallLine*>& result) {
  kl::GuidSet visited;
  // The constness is cast away to mark the lines. DimWidths passes in a line of plinths_ that it
  // holds as changeable.
  CPermitWallLine* cur = const_cast<CPermitWallLine*>(&start);
  bool side = endSide;
  for (;;) {
    visited.insert(cur->wallGuid);
    cur->widthsDone = true;
    bool moved = false;
    for (const CPermitWallJoint& j : side ? cur->endJoints : cur->startJoints) {
      if (j.kind == CPermitWallJoint::kTee) continue;
      auto it = plinths_.Lines().find(j.wallGuid);
      if (it == plinths_.Lines().end()) continue;
      CPermitWallLine& o = it->second;
      // Lines share one width when their thickness agrees, when both or neither carry a wood wall,
      // and when the wood walls agree in thickness and in their offset on the plinth. A thickness
      // of 0.3 and one of 0.3004 count as the same.
      bool same = std::fabs(o.thickness - cur->thickness) <= kCornerTol;
      if (same && (o.woodLine == nullptr) != (cur->woodLine == nullptr)) same = false;
      if (same && o.woodLine != nullptr) {
        same = std::fabs(o.woodLine->thickness - cur->woodLine->thickness) <= kCornerTol &&
               std::fabs(Dist(o.line, o.woodLine->line.x1, o.woodLine->line.y1) -
                         Dist(cur->line, cur->woodLine->line.x1, cur->woodLine->line.y1)) <= kCornerTol;
      }
      if (!same) {
        // Where the width changes, cur is noted for a dimension, once, and becomes the candidate
        // to beat; its other joints are still tried.
        if (std::find(result.begin(), result.end(), cur) == result.end()) result.push_back(cur);
        best = cur;
        continue;
      }
      // A line met before, in this walk or an earlier one, ends the walk. Without this a closed
      // ring of walls would be walked for ever.
      if (visited.count(o.wallGuid) != 0 || o.widthsDone) return best;
      // O touches cur with its nearer end; the walk goes on over O's joints at its
      // other end (its start joints when it touches with its end). The nearer end is
      // taken from the lines themselves, which a reversed line keeps right where the
      // host's relation flag would not.
      const double jx = side ? cur->line.x2 : cur->line.x1, jy = side ? cur->line.y2 : cur->line.y1;
      side = std::hypot(o.line.x1 - jx, o.line.y1 - jy) < std::hypot(o.line.x2 - jx, o.line.y2 - jy);
      cur = &o;
      // A line can replace best when it is longer than best or longer than 1.5. The flatter one
      // then wins, with 0 for horizontal and 1 for vertical, after that the one further left, and
      // last the one lower down or level.
      if (o.line.length > best->line.length || o.line.length > 1.5) {
        const double ho = std::fabs(o.line.dy) / std::max(o.line.length, 1e-12);
        const double hb = std::fabs(best->line.dy) / std::max(best->line.length, 1e-12);
        const double ox = std::min(o.line.x1, o.line.x2), bx = std::min(best->line.x1, best->line.x2);
        const double oy = std::min(o.line.y1, o.line.y2), by = std::min(best->line.y1, best->line.y2);
        if (ho < hb - kCornerTol) best = &o;
        else if (std::fabs(ho - hb) <= kCornerTol) {
          if (ox < bx - kCornerTol) best = &o;
          else if (std::fabs(ox - bx) <= kCornerTol && oy < by + kCornerTol) best = &o;
        }
      }
      moved = true;
      break;
    }
    if (!moved) return best;
  }
}

// Walks from l both ways, the second walk starting with the best line of the first, and puts width
// chains on the lines collected: one for each place where the width changed and one for the best
// line at the end.
void CPermitAutoDims::DimWidths(CPermitWallLine& l) {
  std::vector<const CPermitWallLine*> result;
  const CPermitWallLine* best1 = WalkChain(l, false, &l, result);
  const CPermitWallLine* best2 = WalkChain(l, true, best1, result);
  if (std::find(result.begin(), result.end(), best2) == result.end()) result.push_back(best2);
  const XMLItem small = settings_.Root().GetChildByPath(kSmall);
  double g = small.IsEmpty() ? 0.5 : small.GetAttrDouble("dist", 0.5);
  // A distance that is not finite, zero or negative would stack the chains or turn their order
  // round, so 0.5 takes its place.
  if (!std::isfinite(g) || g <= 0) g = 0.5;
  for (const CPermitWallLine* m : result) {
    // Places are counted from the left end, or from the lower end of a vertical line, however it
    // was drawn. A line of length 6 drawn from right to left starts at t = 5 and steps backwards.
    const bool forward = std::fabs(m->line.x1 - m->line.x2) > kCornerTol ? m->line.x1 <= m->line.x2
                                                                          : m->line.y1 <= m->line.y2;
    double t = forward ? 1 : m->line.length - 1;
    const double step = forward ? 1 : -1;
    // Too near to an end, the chain goes to the middle: for a length of 1.2 and g = 0.5, t = 1
    // exceeds 0.7 and becomes 0.6.
    if (g > t || t > m->line.length - g) t = m->line.length / 2;
    const CLine2D outer = PermitMovedRight(m->line, m->thickness);
    auto at = [&](double s, double& x, double& y) {
      x = outer.x1 + s * outer.Ux();
      y = outer.y1 + s * outer.Uy();
    };
    // Square to the wall and pointing left, so from the outer edge on the right it leads back
    // across the wall.
    const CLine2D across = Seg(0, 0, -m->line.dy, m->line.dx);
    // Measures between two points on a line across the wall at the current t. It creates nothing
    // and answers false when the chain holds fewer than two points.
    auto dimension = [&](double x1, double y1, double x2, double y2) {
      double px, py;
      at(t, px, py);
      CPermitDimLine d;
      d.Init(ctx_, settings_, Seg(px, py, px + across.dx, py + across.dy), kSmall);
      d.AddPoint(x1, y1);
      d.AddPoint(x2, y2);
      if (d.Count() < 2) return false;
      d.SetPosition(px, py);
      Make(d, nullptr);
      return true;
    };
    double p0x, p0y;
    // Taken once, before t moves on: the later chains need just its place across the wall, which
    // is the same all along the outer edge.
    at(t, p0x, p0y);
    if (m->woodLine != nullptr) {
      const CPermitWallLine* w = m->woodLine;
      const CLine2D wOuter = PermitMovedRight(w->line, w->thickness);
      // t moves on when a chain was made, so the chains stand side by side without an empty place.
      // From t = 1 with g = 0.5 they stand at 1, 1.5 and 2: plinth edge to wood, the wood's
      // thickness, and the whole plinth.
      if (dimension(p0x, p0y, wOuter.x1, wOuter.y1)) t += g * step;
      if (dimension(wOuter.x1, wOuter.y1, w->line.x1, w->line.y1)) t += g * step;
    }
    dimension(p0x, p0y, m->line.x1, m->line.y1);
  }
}
