// The line geometry of faces: boxes, splitting, following a changed line and the
// combine of two faces' lines. All positions are in the first geometry's face
// coordinates; tolerances are the ones the stored sets were made with, so that a
// rebuilt set matches its stored lines.
#include "Cladding/CoverLines.hpp"

#include <algorithm>
#include <cmath>

#include "CoverGeom.hpp"

using namespace covergeom;

double CFrameCoverLine::Length() const { return std::hypot(x2 - x1, y2 - y1); }

// --- box, split, follow ---------------------------------------------------------------

const CFrameCoverBox& CFrameCoverLines::CGeo::GetBox() {
  if (box.xmin == 0 && box.xmax == 0 && !lines.empty()) {
    // Starting from a real point keeps the origin out of the result; a default box of zeros would
    // stretch to (0, 0).
    box = {lines[0].x1, lines[0].y1, lines[0].x1, lines[0].y1};
    for (const CFrameCoverLine& l : lines) {
      for (const double* p : {&l.x1, &l.x2}) {
        box.xmin = std::min(box.xmin, *p);
        box.xmax = std::max(box.xmax, *p);
      }
      for (const double* p : {&l.y1, &l.y2}) {
        box.ymin = std::min(box.ymin, *p);
        box.ymax = std::max(box.ymax, *p);
      }
    }
  }
  return box;
}

// Cuts the stretch from..to, measured along line i from its begin, out of the line (kind < 0) or
// turns it into a piece of its own with that kind and w as combine distance. Returns the index of
// that piece, or -1 if there is none. For i = 4, a length of 3 and the stretch 1..2, the pieces
// 0..1, 1..2 and 2..3 take the indexes 4 to 6 and 5 is returned. Later indexes shift, so callers
// must not keep old ones.
int CFrameCoverLines::CGeo::SplitLine(std::size_t i, double from, double to, double w, int kind) {
  if (i >= lines.size()) return -1;
  const CFrameCoverLine line = lines[i];
  const Seg s = SegOf(line);
  // A rest of up to 0.01 at either end is not worth a line of its own, so no slivers arise there.
  const bool atBegin = from <= 0.01, atEnd = to >= s.len - 0.01;
  // Each piece starts as a copy of the whole line, so source, material and the other fields carry
  // over and only the ends differ.
  auto piece = [&](double a, double b) {
    CFrameCoverLine p = line;
    SetEnds(p, s.At(a), s.At(b));
    return p;
  };
  std::vector<CFrameCoverLine> pieces;
  int middle = -1;
  if (kind < 0) {
    if (atBegin && atEnd) {
      lines.erase(lines.begin() + std::ptrdiff_t(i));
      return -1;
    }
    if (atBegin) {
      pieces.push_back(piece(to, s.len));
    } else if (atEnd) {
      pieces.push_back(piece(0, from));
    } else {
      pieces.push_back(piece(0, from));
      pieces.push_back(piece(to, s.len));
    }
  } else {
    if (!atBegin) pieces.push_back(piece(0, from));
    CFrameCoverLine mid = piece(from, to);
    mid.kind = UInt8(kind);
    mid.combineDist = w;
    middle = int(i + pieces.size());
    pieces.push_back(mid);
    if (!atEnd) pieces.push_back(piece(to, s.len));
  }
  lines[i] = pieces[0];
  lines.insert(lines.begin() + std::ptrdiff_t(i) + 1, pieces.begin() + 1, pieces.end());
  box = CFrameCoverBox();
  return middle;
}

// Lets the lines that touched oldSeg follow it to newLine: an end lying on oldSeg moves to where
// its own line meets newLine. The strip between the old and the new position then joins polys. If
// newLine has no valid direction, nothing moves and no strip is added.
void CFrameCoverLines::CGeo::OnLineChanged(const CFrameCoverLine& oldSeg, const CFrameCoverLine& newLine,
                                           const std::function<void(const char*)>& log) {
  constexpr double kOn = 5e-4;
  const Seg s = SegOf(oldSeg), n = SegOf(newLine);
  // Near the infinite line is not enough: the point must also lie in the box of the old segment,
  // widened by kOn, or ends further along the same line would move too.
  auto onOld = [&](double x, double y) {
    if (!s.valid || std::fabs(s.Dist(x, y)) >= kOn) return false;
    return x >= std::min(s.bx, s.ex) - kOn && x <= std::max(s.bx, s.ex) + kOn && y >= std::min(s.by, s.ey) - kOn &&
           y <= std::max(s.by, s.ey) + kOn;
  };
  for (CFrameCoverLine& l : lines) {
    const Seg ls = SegOf(l);
    double xx = 0, xy = 0;
    if (!ls.valid || !n.valid || !IntersectLines(ls, n, xx, xy)) continue;
    const double at = ls.Pos(xx, xy);
    if (onOld(l.x1, l.y1)) {
      // The meeting point lies at or past the far end, so moving the begin there would leave no
      // line or a reversed one. The line stays as it was and only a message goes out; the branch
      // for the end below mirrors this.
      if (at > ls.len - kOn) {
        if (log) log("CFrameCoverLines::OnLineChanged beg, deletion of a line not supported");
      } else {
        l.x1 = xx, l.y1 = xy;
      }
    } else if (onOld(l.x2, l.y2)) {
      if (at < kOn) {
        if (log) log("CFrameCoverLines::OnLineChanged end, deletion of a line not supported");
      } else {
        l.x2 = xx, l.y2 = xy;
      }
    }
  }
  box = CFrameCoverBox();
  if (!n.valid) return;
  double fbx = 0, fby = 0, fex = 0, fey = 0;
  // The strip runs from the old ends to their feet on the new line, so its width follows the old
  // segment even where the new line is longer. Old (0,0)-(2,0) against a new line at y = 0.05
  // gives a 2 by 0.05 strip; if the line did not shift, the area is zero and nothing is added.
  n.Foot(oldSeg.x1, oldSeg.y1, fbx, fby);
  n.Foot(oldSeg.x2, oldSeg.y2, fex, fey);
  CklgeoPoly quad;
  quad.AddPoint(oldSeg.x1, oldSeg.y1);
  quad.AddPoint(fbx, fby);
  quad.AddPoint(fex, fey);
  quad.AddPoint(oldSeg.x2, oldSeg.y2);
  quad.CloseContour();
  double area = 0;
  if (quad.Finish() && quad.GetArea(area) && area > 1e-10) polys.AddMerged(quad);
}

// Tests the point that lies distance beyond q in the direction from p to q: (0,0) to (2,0) with
// 0.1 tests (2.1, 0). A segment too short to have a direction tests q itself.
bool CFrameCoverLines::CGeo::EndRunsInside(double px, double py, double qx, double qy, double distance) const {
  const double dx = qx - px, dy = qy - py, len = std::hypot(dx, dy);
  if (len <= kCoverValidLength) return polys.IsPointInside(qx, qy, true);
  return polys.IsPointInside(qx + dx / len * distance, qy + dy / len * distance, true);
}

// --- combine -----------------------------------------------------------------------

namespace {

// Lengthens line `target` on its own line to cover [min(0, s0), max(len, s1)].
void Cover(CFrameCoverLine& target, double s0, double s1) {
  const Seg t = SegOf(target);
  SetEnds(target, t.At(std::min(0.0, s0)), t.At(std::max(t.len, s1)));
}

void Sorted(double& a, double& b) {
  if (a > b) std::swap(a, b);
}

}  // namespace

// Matches each line of A with the nearest facing line of B, then moves what is left of B into A.
// Pass 0 merges whole lines; pass 1 cuts out the facing stretches as set-type pieces. False means
// nothing matched and B stays a separate face, except that joinAlways joins the two in pass 0
// anyway. B's own lists are not emptied after a join.
bool CFrameCoverLines::CGeo::Combine(CGeo& other, const CFrameCoverCombineRules& rules, int pass, bool joinAlways,
                                     const std::function<void(const char*)>& log) {
  CGeo& A = *this;
  CGeo& B = other;
  const double E = pass == 1 ? rules.maxSet : rules.maxAll;
  // How far the lines must overlap or may lie apart lengthwise. With a 3 long and E = 0.1, pass 0
  // still takes a line starting at 3.05, while pass 1 wants it to start before 2.9 and to end
  // after 0.1.
  const double h = pass == 1 ? -E : E;
  if (pass == 0) {
    // Kept only while empty, so a face that has already been through a combine holds on to its
    // earlier lines.
    if (A.linesBefore.empty()) A.linesBefore = A.lines;
    if (B.linesBefore.empty()) B.linesBefore = B.lines;
  }
  bool combined = false;
  // Each revisit after a split removes the overlap from B, so the loop ends; the cap
  // guards against a geometry that would not shrink.
  std::size_t revisits = 0;
  for (std::size_t i = 0; i < A.lines.size(); ++i) {
    // Copies, not references: the splits below insert into and erase from the vectors, and the old
    // position is still needed afterwards.
    const CFrameCoverLine a = A.lines[i];
    const Seg sa = SegOf(a);
    if (a.IsCombined() || !sa.valid) continue;
    // The nearest facing line of B.
    std::size_t best = B.lines.size();
    double bestW = 0, bs0 = 0, bs1 = 0;
    for (std::size_t j = 0; j < B.lines.size(); ++j) {
      const CFrameCoverLine& b = B.lines[j];
      const Seg sb = SegOf(b);
      if (b.IsCombined() || !sb.valid || !Parallel(sa, sb, kCoverParallel)) continue;
      const double w = sa.Dist(b.x1, b.y1);
      if (w < -0.001) continue;
      // B's line may run either way along a, so its projected ends are put in order before ranges
      // are compared.
      double s0 = sa.Pos(b.x1, b.y1), s1 = sa.Pos(b.x2, b.y2);
      Sorted(s0, s1);
      if (!(s0 < sa.len + h && s1 > -h)) continue;
      if (best == B.lines.size() || w < bestW) best = j, bestW = w, bs0 = s0, bs1 = s1;
    }
    // Only the nearest line is tried. If no rule accepts it, a is left alone even when a farther
    // line would fit.
    if (best == B.lines.size() || !(bestW < E)) continue;
    const CFrameCoverLine b = B.lines[best];
    const Seg sb = SegOf(b);
    const CFrameCoverCombineRule* rule = nullptr;
    // The first fitting rule wins, so the order of the rules counts. Pass 0 uses the rules without
    // a set type, pass 1 those with one.
    for (const CFrameCoverCombineRule& r : rules.rules) {
      if (!(bestW < r.maxDist + 0.0001) || r.setType.empty() != (pass == 0)) continue;
      if (r.skipDiffLen && std::fabs(sa.len - sb.len) > 0.001) continue;
      rule = &r;
      break;
    }
    if (rule == nullptr) continue;
    combined = true;
    const bool overlap = !(bs0 > sa.len - 0.001 || bs1 < 0.001);
    if (overlap && pass == 1) {
      // A set-type piece where the two lines face each other.
      const double s0 = std::max(bs0, 0.0), s1 = std::min(bs1, sa.len);
      if (!(s1 > s0 + 0.0005)) continue;
      const int k = A.SplitLine(i, s0, s1, bestW, kCoverLineCombined);
      if (k < 0) continue;
      A.lines[std::size_t(k)].setType = rule->setType;
      A.lines[std::size_t(k)].material = rule->material;
      // The same stretch in b's own positions, found by projecting a's points onto b; they need
      // sorting again as b may run the other way.
      double t0 = 0, t1 = 0, px = 0, py = 0;
      sa.PointAt(s0, px, py);
      t0 = sb.Pos(px, py);
      sa.PointAt(s1, px, py);
      t1 = sb.Pos(px, py);
      Sorted(t0, t1);
      CFrameCoverLine part = b;
      double qx = 0, qy = 0;
      sb.PointAt(t0, px, py);
      sb.PointAt(t1, qx, qy);
      SetEnds(part, {px, py}, {qx, qy});
      // B's lines that ended on the lost stretch are drawn up to A's piece, and the strip between
      // goes to B's polys, which join A's at the end.
      B.OnLineChanged(part, A.lines[std::size_t(k)], log);
      B.SplitLine(best, t0, t1, 0, -1);
      // The slot may now hold the plain rest before the piece, which can face another line of B.
      // At index 0 the unsigned value wraps around and the loop's increment brings it back to 0.
      if (++revisits < 10000) --i;  // the same index again
      continue;
    }
    // Merge: the longer line grows over the other, which is cleared.
    const CFrameCoverCombineRule* applied = overlap ? rule : nullptr;
    CFrameCoverLine& ar = A.lines[i];
    CFrameCoverLine& br = B.lines[best];
    // Whichever line grows, the result ends up in A's slot. A tie, or a lead of b under 0.0001,
    // leaves A's position in force.
    if (sb.len >= sa.len + 0.0001) {
      double t0 = sb.Pos(a.x1, a.y1), t1 = sb.Pos(a.x2, a.y2);
      Sorted(t0, t1);
      Cover(br, t0, t1);
      A.OnLineChanged(a, br, log);
      A.lines[i].x1 = br.x1, A.lines[i].y1 = br.y1, A.lines[i].x2 = br.x2, A.lines[i].y2 = br.y2;
    } else {
      Cover(ar, bs0, bs1);
      const CFrameCoverLine grown = ar;
      B.OnLineChanged(b, grown, log);
    }
    CFrameCoverLine& am = A.lines[i];
    CFrameCoverLine& bm = B.lines[best];
    // A door prevails over other kinds and brings its source along. A's material stays unless it
    // is empty, and the material of an applied rule overrides both.
    if (am.kind != kCoverLineDoor && bm.kind == kCoverLineDoor) am.source = bm.source, am.kind = kCoverLineDoor;
    if (!bm.material.IsEmpty() && am.material.IsEmpty()) am.material = bm.material;
    const XMLItem keep = bm.material;
    // The slot is emptied rather than erased, so B's other indexes hold; the final join skips
    // lines without length.
    bm = CFrameCoverLine();
    bm.material = keep;
    if (applied != nullptr && !applied->material.IsEmpty()) am.material = applied->material;
  }
  if (!combined && (pass == 1 || !joinAlways)) return false;

  const double dset = rules.maxSet;
  if (pass == 1 && combined) {
    // Joins the set-type pieces lying on one line and drops the short ends beside them.
    bool again = true;
    // One join per sweep, then a fresh start, because the erasures shift the indexes. Every join
    // removes at least one line, so the loop ends.
    while (again) {
      again = false;
      for (std::size_t ci = 0; ci < A.lines.size() && !again; ++ci) {
        if (!A.lines[ci].IsCombined()) continue;
        for (std::size_t di = ci + 1; di < A.lines.size() && !again; ++di) {
          const CFrameCoverLine& d = A.lines[di];
          const Seg sc = SegOf(A.lines[ci]), sd = SegOf(d);
          if (!d.IsCombined() || !sc.valid || !sd.valid || !Parallel(sc, sd, kCoverParallel)) continue;
          const double w = sc.Dist(d.x1, d.y1);
          double s0 = sc.Pos(d.x1, d.y1), s1 = sc.Pos(d.x2, d.y2);
          Sorted(s0, s1);
          if (w < -0.001 || w > dset || s0 > sc.len + dset || s1 < -dset) continue;
          Cover(A.lines[ci], s0, s1);
          A.lines.erase(A.lines.begin() + std::ptrdiff_t(di));
          const Seg c = SegOf(A.lines[ci]);
          for (std::size_t k = 0; k < A.lines.size();) {
            const CFrameCoverLine& o = A.lines[k];
            const Seg so = SegOf(o);
            bool drop = false;
            if (!o.IsCombined() && so.valid && Parallel(c, so, kCoverParallel)) {
              const double ow = c.Dist(o.x1, o.y1);
              double p0 = c.Pos(o.x1, o.y1), p1 = c.Pos(o.x2, o.y2);
              Sorted(p0, p1);
              // Only plain lines that lie wholly beside the joined piece go. With a piece 3 long,
              // one at 1.0..1.05 is dropped, while one at 2.9..3.2 stays because it reaches past
              // the end.
              drop = ow >= -0.001 && ow <= dset && p0 >= -0.0001 && p1 <= c.len + 0.0001;
            }
            if (drop) {
              A.lines.erase(A.lines.begin() + std::ptrdiff_t(k));
              if (k < ci) --ci;
            } else {
              ++k;
            }
          }
          again = true;
        }
      }
    }
  }

  // B's lines join A: absorbed by a collinear line, else appended.
  for (const CFrameCoverLine& b : B.lines) {
    if (b.x1 == b.x2 && b.y1 == b.y2) continue;
    const Seg sb = SegOf(b);
    bool absorbed = false;
    for (CFrameCoverLine& a : A.lines) {
      const Seg sa = SegOf(a);
      if (!sa.valid || !sb.valid || !Parallel(sa, sb, 0.01)) continue;
      double s0 = sa.Pos(b.x1, b.y1), s1 = sa.Pos(b.x2, b.y2);
      Sorted(s0, s1);
      // Set-type pieces join only in pass 1, with their own kind and within the set distance.
      // Plain lines must be collinear at both ends within 0.01 and overlap or nearly touch. An
      // absorbed line adds its extent only.
      if (a.IsCombined() || b.IsCombined()) {
        const double w = sa.Dist(b.x1, b.y1);
        if (pass == 1 && a.kind == b.kind && w >= -0.001 && w <= dset && s0 <= sa.len + dset && s1 >= -dset) {
          Cover(a, s0, s1);
          absorbed = true;
        }
      } else if (std::fabs(sa.Dist(b.x1, b.y1)) <= 0.01 && std::fabs(sa.Dist(b.x2, b.y2)) <= 0.01 &&
                 s0 < sa.len + 0.015 && s1 > -0.015) {
        Cover(a, s0, s1);
        absorbed = true;
      }
      if (absorbed) break;
    }
    // An appended line is part of A.lines at once, so later lines of B can be absorbed by it.
    if (!absorbed) A.lines.push_back(b);
  }
  if (pass == 0) A.linesBefore.insert(A.linesBefore.end(), B.linesBefore.begin(), B.linesBefore.end());
  for (const CklgeoPoly& p : B.polys) A.polys.AddMerged(p);
  A.ClearBox();
  return true;
}
