// Contacts and their nail rows (Boards/Nailing.hpp): the planks under the face under
// work, and where on each of them the rows run.
//
// All rows lie in the face coordinates of the target's nailing face. A board gets,
// over every plank behind it, edge rows along its edges that run along the plank
// and a middle row along the plank's middle; where two planks meet under a board
// corner the edge rows go on around it with the spacing kept. An explicit plank
// gets one row over each plank it touches.
#include <algorithm>
#include <cmath>

#include "Boards/Nailing.hpp"
#include "Core/Tolerances.hpp"
#include "KlgeoOps/PolyOffset.hpp"
#include "KlgeoOps/PolyShape.hpp"
#include "Operations/PlankBroadPhase.hpp"
#include "Plank/BodyIntersect.hpp"

namespace {

// cos 45°: a row runs across a face, or two planks cross, beyond this.
constexpr double kCos45 = 0.7071067811865476;
// Overlap depth of a board's grown body with a plank that counts as contact.
constexpr double kContactDepth = 0.0001;
// Footprints are grown by this for the edge test and the neighbour relation.
constexpr double kFootprintGrowth = 0.001;
// Lengths below this are no piece of a row (clipping, edges inside a footprint).
constexpr double kPieceTolerance = 0.0001;
// A row shorter than this is not nailed; ends of a relation's overlap closer than
// this to the axis's ends lie at that end.
constexpr double kMinRow = 0.001;
// Box margin of the crossing test.
constexpr double kBoxMargin = 0.00001;
// The free set's tolerance.
constexpr double kFreeTolerance = 0.00001;
// Shifts and distances below this count as none.
constexpr double kNoShift = 0.00001;

double Along(const CLine2D& l, double x, double y) { return (x - l.x1) * l.Ux() + (y - l.y1) * l.Uy(); }
// Signed distance across the line, negative on its left.
double Across(const CLine2D& l, double x, double y) { return (x - l.x1) * l.Uy() - (y - l.y1) * l.Ux(); }

// The line moved to its right by d (to its left for a negative d).
CLine2D MovedRight(const CLine2D& l, double d) {
  CLine2D out;
  out.Set(l.x1 + d * l.Uy(), l.y1 - d * l.Ux(), l.x2 + d * l.Uy(), l.y2 - d * l.Ux());
  return out;
}

CLine2D Reversed(const CLine2D& l) {
  CLine2D out;
  out.Set(l.x2, l.y2, l.x1, l.y1);
  return out;
}

CLine2D Between(const CLine2D& l, double from, double to) {
  double ax, ay, bx, by;
  l.PointAt(from, ax, ay);
  l.PointAt(to, bx, by);
  CLine2D out;
  out.Set(ax, ay, bx, by);
  return out;
}

double Dot(const CLine2D& a, const CLine2D& b) { return a.Ux() * b.Ux() + a.Uy() * b.Uy(); }

// The corner points of the polygon's straight edges.
std::vector<Seg2D> Edges(const CklgeoPoly& poly) {
  std::vector<Seg2D> segs;
  poly.GetEdgeSegments(segs, true, true, nullptr, nullptr, false);
  return segs;
}

std::vector<CLine2D> Clip(const CklgeoPoly& poly, const CLine2D& line) {
  std::vector<Seg2D> segs;
  poly.ClipLine(line.x1, line.y1, line.x2, line.y2, segs, false, true, true, 0);
  std::vector<CLine2D> out;
  for (const Seg2D& s : segs) {
    CLine2D piece;
    piece.Set(s.x1, s.y1, s.x2, s.y2);
    // Keep the line's direction whatever order the clip gives.
    if (Dot(piece, line) < 0) piece = Reversed(piece);
    if (piece.length > kPieceTolerance) out.push_back(piece);
  }
  std::sort(out.begin(), out.end(), [&](const CLine2D& a, const CLine2D& b) {
    return Along(line, a.x1, a.y1) < Along(line, b.x1, b.y1);
  });
  return out;
}

double LengthInside(const CklgeoPoly& poly, const CLine2D& line) {
  double total = 0;
  for (const CLine2D& piece : Clip(poly, line)) total += piece.length;
  return total;
}

bool Inset(const CklgeoPoly& poly, CLine2D& line, double clearance) {
  return klgeo::ClearLineEnds(poly, line, clearance, false, 1);
}

bool StrictlyInside(const CklgeoPoly& poly, double x, double y) { return poly.IsPointInside(x, y, false); }

// The corners, in the outline's order, of a polygon that is one straight-edged
// rectangle along the axes, and its extent. False for any other outline.
bool AxisRect(const CklgeoPoly& poly, std::vector<Seg2D>& segs, double& x0, double& y0, double& x1, double& y1) {
  for (const CklgeoVertex& v : poly.vertices)
    if (v.r != 0) return false;  // an arc
  std::vector<int> contours;
  poly.GetEdgeSegments(segs, true, true, &contours, nullptr, false);
  if (segs.size() != 4) return false;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Seg2D& s = segs[i];
    if ((i < contours.size() && contours[i] != 0) || !(s.x1 == s.x2 || s.y1 == s.y2)) return false;
  }
  x0 = x1 = segs[0].x1;
  y0 = y1 = segs[0].y1;
  for (const Seg2D& s : segs) {
    x0 = std::min(x0, s.x1), x1 = std::max(x1, s.x1);
    y0 = std::min(y0, s.y1), y1 = std::max(y1, s.y1);
  }
  for (const Seg2D& s : segs)
    if (!((s.x1 == x0 || s.x1 == x1) && (s.y1 == y0 || s.y1 == y1))) return false;
  return std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1) && x1 > x0 && y1 > y0;
}

bool Grown(const CklgeoPoly& poly, double by, CklgeoPoly& out) { return GrowNailFootprint(poly, by, out); }

}  // namespace

bool GrowNailFootprint(const CklgeoPoly& poly, double by, CklgeoPoly& out) {
  // Each corner moves out along both axes; the outline keeps its start and turn.
  double x0, y0, x1, y1;
  std::vector<Seg2D> corners;
  if (by > 0 && AxisRect(poly, corners, x0, y0, x1, y1)) {
    CklgeoPoly rect;
    for (const Seg2D& c : corners) rect.AddPoint(c.x1 == x0 ? x0 - by : x1 + by, c.y1 == y0 ? y0 - by : y1 + by);
    rect.CloseContour();
    if (rect.Finish()) {
      out = std::move(rect);
      return true;
    }
  }
  CklgeoPolyList set;
  set.push_back(poly);
  if (!klgeo::Offset(set, by) || set.empty()) return false;
  out = set.front();
  return true;
}

// --- contacts ---------------------------------------------------------------------------

bool SFrameNailContact::Build(const SFrameNailTarget& target, const CPlanePoly& plane,
                              const std::vector<CLine2D>& boardEdges, const CFrameNailingPresets::SSettings& s) {
  plank = &target;
  if (!target.body.GetFaceOutline(plane, footprint, true)) return false;
  double sx, sy, ex, ey;
  plane.WorldToPlane(target.body.frame.S, &sx, &sy);
  plane.WorldToPlane(target.body.frame.E, &ex, &ey);
  axis.Set(sx, sy, ex, ey);
  if (axis.length <= CLine2D::kLenEps) return false;  // a plank seen end on runs along no edge
  if (!Grown(footprint, kFootprintGrowth, grownFootprint)) grownFootprint = footprint;
  bool first = true;
  for (const Seg2D& e : Edges(footprint)) {
    const double across = Across(axis, e.x1, e.y1), along = Along(axis, e.x1, e.y1);
    minAcross = first ? across : std::min(minAcross, across);
    maxAcross = first ? across : std::max(maxAcross, across);
    minAlong = first ? along : std::min(minAlong, along);
    maxAlong = first ? along : std::max(maxAlong, along);
    first = false;
  }
  middle = MovedRight(axis, (minAcross + maxAcross) / 2);
  BuildEdgeRows(boardEdges, s);
  return true;
}

void SFrameNailContact::BuildEdgeRows(const std::vector<CLine2D>& boardEdges, const CFrameNailingPresets::SSettings& s) {
  edgeRows.clear();
  std::vector<CLine2D> kept;
  for (const CLine2D& edge : boardEdges)
    if (std::fabs(Dot(edge, axis)) >= kCosOneDegree && LengthInside(grownFootprint, edge) > kPieceTolerance)
      kept.push_back(edge);
  std::stable_sort(kept.begin(), kept.end(), [&](const CLine2D& a, const CLine2D& b) {
    return std::min(Along(axis, a.x1, a.y1), Along(axis, a.x2, a.y2)) <
           std::min(Along(axis, b.x1, b.y1), Along(axis, b.x2, b.y2));
  });
  const std::vector<Seg2D> corners = Edges(footprint);
  for (const CLine2D& edge : kept) {
    // The board lies left of its edges: the footprint's part under it is at negative
    // distances, so -e0 is how deep the plank reaches under the board.
    double e0 = 0, e1 = 0;
    bool first = true;
    for (const Seg2D& c : corners) {
      const double d = Across(edge, c.x1, c.y1);
      e0 = first ? d : std::min(e0, d);
      e1 = first ? d : std::max(e1, d);
      first = false;
    }
    if (s.mindistboardedge + s.mindistplankedge - kPieceTolerance > -e0) continue;
    double m = -e0 / 2;
    const double w = e1 - e0;
    // The edge covers the plank almost fully: the row goes to the plank's middle,
    // moved in by moveboardfulledgein but keeping the plank's edge distance.
    if (m > 0.375 * w && std::fabs(s.moveboardfulledgein) > kNoShift) {
      m += s.moveboardfulledgein;
      if (m < s.mindistplankedge)
        m = s.mindistplankedge;
      else if (w - m < s.mindistplankedge)
        m = w - s.mindistplankedge;
    }
    const double distance = s.mindistboardedge > m ? s.mindistboardedge : std::min(s.maxdistboardedge, m);
    SEdgeRow row;
    row.edge = edge;
    row.pieces = Clip(footprint, MovedRight(edge, -distance));
    if (!row.pieces.empty()) edgeRows.push_back(std::move(row));
  }
}

int SFrameNailContact::GetRelation(const SFrameNailContact& q) const {
  if (std::fabs(middle.slope - q.middle.slope) < CLine2D::kSlopeEps || (middle.vertical && q.middle.vertical))
    return 0;
  CklgeoPolyResultList overlap;
  Int16 error = 0;
  CklgeoPoly::Intersection(footprint, q.grownFootprint, overlap, error, nullptr, true);
  if (overlap.empty()) return 0;
  double lo = 0, hi = 0;
  bool first = true;
  for (std::size_t i = 0; i < overlap.size(); ++i)
    for (const Seg2D& c : Edges(overlap[i])) {
      const double t = Along(axis, c.x1, c.y1);
      lo = first ? t : std::min(lo, t);
      hi = first ? t : std::max(hi, t);
      first = false;
    }
  if (first) return 0;
  if (lo < kMinRow) return 1;
  if (hi - axis.length > -kMinRow) return 2;
  return 3;
}

bool SFrameNailContact::FindCrossing(const CLine2D& line, int relation, const std::vector<SNeighbour>& neighbours,
                                     double& x, double& y) const {
  const SFrameNailContact* other = nullptr;
  for (const SNeighbour& n : neighbours)
    if (n.relation == relation) {
      other = n.contact;
      break;
    }
  if (other == nullptr) return false;
  auto accept = [&](const CLine2D& with) {
    double px, py;
    if (!line.IntersectLines(with, px, py)) return false;
    const bool outsideLine = px < line.minX - kBoxMargin || px > line.maxX + kBoxMargin ||
                             py < line.minY - kBoxMargin || py > line.maxY + kBoxMargin;
    const bool insideOther = px >= with.minX - kBoxMargin && px <= with.maxX + kBoxMargin &&
                             py >= with.minY - kBoxMargin && py <= with.maxY + kBoxMargin;
    if (!outsideLine || !insideOther) return false;
    x = px;
    y = py;
    return true;
  };
  for (const SEdgeRow& row : other->edgeRows)
    for (const CLine2D& piece : row.pieces)
      if (accept(piece)) return true;
  return accept(other->middle);
}

void CFrameNailing::BuildBoardContacts(const SFrameNailTarget& board, std::vector<SFrameNailContact>& contacts,
                                       const std::vector<CLine2D>& boardEdges) const {
  contacts.clear();
  CFramePlankBody grown;
  CFramePlankBodyOffsets offsets;
  offsets.left = offsets.right = settings.maxdistboardtoplank;
  if (!grown.SetPlankOffset(board.handler, offsets)) return;
  for (std::size_t i : PlanksNear(board, grown)) {
    const SFrameNailTarget& plank = planks[i];
    CFramePlankBody overlap = grown;
    if (ClassifyOverlap(overlap, plank.body, kContactDepth) == 0) continue;
    SFrameNailContact contact;
    if (contact.Build(plank, grown.faces[1], boardEdges, settings)) contacts.push_back(std::move(contact));
  }
}

void CFrameNailing::BuildPlankContacts(const SFrameNailTarget& target, const SFrameNailingLayer& layer,
                                       std::vector<SFrameNailContact>& contacts) const {
  contacts.clear();
  CklgeoPoly own;
  if (!target.body.GetFaceOutline(layer.plane, own, true)) return;
  for (const SFrameNailTarget& plank : planks) {
    if (plank.isExplicit) continue;
    CklgeoPoly other;
    if (!plank.body.GetFaceOutline(layer.plane, other, true) || !CklgeoPoly::Overlaps(own, other)) continue;
    SFrameNailContact contact;
    contact.plank = &plank;
    contacts.push_back(std::move(contact));
  }
}

// --- board rows ---------------------------------------------------------------------------

void CFrameNailing::NailBoardContacts(SFrameNailFace& face, const std::vector<SFrameNailContact>& contacts) const {
  for (const SFrameNailContact& p : contacts) {
    std::vector<SFrameNailContact::SNeighbour> neighbours;
    for (const SFrameNailContact& q : contacts) {
      if (&q == &p) continue;
      const int relation = p.GetRelation(q);
      if (relation != 0) neighbours.push_back({&q, relation, q.GetRelation(p)});
    }
    NailEdgeRows(face, p, neighbours);
    NailMiddleRow(face, p, neighbours);
  }
}

void CFrameNailing::NailEdgeRows(SFrameNailFace& face, const SFrameNailContact& p,
                                 const std::vector<SFrameNailContact::SNeighbour>& neighbours) const {
  const double spacing = settings.spacingedge;
  for (const SFrameNailContact::SEdgeRow& original : p.edgeRows) {
    // Rows run along the plank's axis: an edge against it is taken end to start,
    // its pieces too and in the opposite order.
    CLine2D edge = original.edge;
    std::vector<CLine2D> pieces = original.pieces;
    if (Dot(edge, p.axis) < 0) {
      edge = Reversed(edge);
      for (CLine2D& piece : pieces) piece = Reversed(piece);
      std::reverse(pieces.begin(), pieces.end());
    }
    // The corner neighbours: the last neighbour edge row ending where this edge
    // starts (or ends).
    const SFrameNailContact::SEdgeRow* startRow = nullptr;
    const SFrameNailContact* startContact = nullptr;
    const SFrameNailContact::SEdgeRow* endRow = nullptr;
    const SFrameNailContact* endContact = nullptr;
    auto near = [](double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by) <= kPieceTolerance; };
    for (const SFrameNailContact::SNeighbour& n : neighbours)
      for (const SFrameNailContact::SEdgeRow& row : n.contact->edgeRows) {
        const CLine2D& e = row.edge;
        if (near(e.x1, e.y1, edge.x1, edge.y1) || near(e.x2, e.y2, edge.x1, edge.y1)) {
          startRow = &row;
          startContact = n.contact;
        }
        if (near(e.x1, e.y1, edge.x2, edge.y2) || near(e.x2, e.y2, edge.x2, edge.y2)) {
          endRow = &row;
          endContact = n.contact;
        }
      }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      CLine2D r = pieces[i];
      double a = 0, b = 0;
      bool finalCheck = true;
      bool skip = false;
      if (startRow != nullptr && i == 0 && !startRow->pieces.empty()) {
        double x, y;
        if (pieces.front().IntersectLines(startRow->pieces.front(), x, y)) {
          if (StrictlyInside(p.footprint, x, y)) {
            double sx = x, sy = y;
            if (StrictlyInside(startContact->footprint, x, y)) {
              sx += settings.mindistboardedge * r.Ux();
              sy += settings.mindistboardedge * r.Uy();
            }
            r.Set(sx, sy, r.x2, r.y2);
          } else {
            finalCheck = false;
            if (!Inset(p.footprint, r, settings.mindistplankedge)) skip = true;
            const double d = -Along(r, x, y);
            if (d > 0 && d < spacing) a = spacing - d;
          }
        }
      }
      if (!skip && endRow != nullptr && i + 1 == pieces.size() && !endRow->pieces.empty()) {
        double x, y;
        if (pieces.back().IntersectLines(endRow->pieces.front(), x, y)) {
          if (StrictlyInside(p.footprint, x, y)) {
            double ex = x, ey = y;
            if (StrictlyInside(endContact->footprint, x, y)) {
              ex -= settings.mindistboardedge * r.Ux();
              ey -= settings.mindistboardedge * r.Uy();
            }
            r.Set(r.x1, r.y1, ex, ey);
          } else {
            finalCheck = false;
            if (!Inset(p.footprint, r, settings.mindistplankedge)) skip = true;
            const double d = Along(r, x, y) - r.length;
            if (d > 0 && d < spacing) b = spacing - d;
          }
        }
      }
      if (skip || r.length < kMinRow || Dot(r, p.axis) < 0) continue;
      if (finalCheck && !Inset(p.footprint, r, settings.mindistplankedge)) continue;
      NailAlongLine(rows_, face, p.plank, r, a, b, spacing, kNailRowOrient, settings.mindistboardedge);
    }
  }
}

void CFrameNailing::NailMiddleRow(SFrameNailFace& face, const SFrameNailContact& p,
                                  const std::vector<SFrameNailContact::SNeighbour>& neighbours) const {
  CLine2D q = MovedRight(p.middle, settings.movecenterright);
  if (!Inset(p.footprint, q, settings.mindistplankedge) || q.length <= CLine2D::kLenEps) return;
  CIntervalSet free(kFreeTolerance);
  for (const CklgeoPoly* poly : face.Polygons())
    for (CLine2D part : Clip(*poly, q)) {
      if (!Inset(*poly, part, settings.maxdistboardedge)) continue;
      free.Add(Along(q, part.x1, part.y1), Along(q, part.x2, part.y2));
    }
  CIntervalSet obstacles(kFreeTolerance);
  face.ClipByCreatedLines(q, p.plank, obstacles, 0, settings.mindistnails, true);

  const double n = q.length, s = settings.spacingmid, m = settings.mindistnails;
  const std::vector<Interval1D> stretches = free.Intervals();
  for (std::size_t k = 0; k < stretches.size(); ++k) {
    const double e = stretches[k].from, f = stretches[k].to;
    CIntervalSet pieces(kFreeTolerance);
    pieces.Set(e, f);
    pieces.Subtract(obstacles);
    const std::vector<Interval1D> list = pieces.Intervals();
    for (std::size_t j = 0; j < list.size(); ++j) {
      double u = list[j].from, v = list[j].to;
      double gs = 0, ge = 0, t = 0, w = 0;
      bool startSet = false, endSet = false;
      // After a row already made into this plank: mindistnails clear of it, and the
      // first nail one spacing from its last.
      if (u > e + kPieceTolerance) {
        u += m;
        gs = s - m;
        startSet = true;
      } else if (k == 0 && j == 0 && u < s) {
        double x, y;
        if (p.FindCrossing(q, 1, neighbours, x, y)) {
          t = -Along(q, x, y);
          if (t < s) {
            gs = s - t;
            startSet = true;
          } else {
            t = 0;
          }
        }
      }
      if (v < f - kPieceTolerance) {
        v -= m;
        ge = s - m;
        endSet = true;
      } else if (k + 1 == stretches.size() && j + 1 == list.size() && v > n - s) {
        double x, y;
        if (p.FindCrossing(q, 2, neighbours, x, y)) {
          w = Along(q, x, y) - n;
          if (w < s) {
            ge = s - w;
            endSet = true;
          } else {
            w = 0;
          }
        }
      }
      if (v <= u + kMinRow) continue;
      const double shortLimit = std::max(m, s / 4);
      if (startSet) {
        const double length = (v - u) + t + (endSet ? w : 0);
        if (length < (endSet ? s : shortLimit)) continue;
      } else if (endSet && shortLimit > (v - u) + w) {
        continue;
      }
      NailAlongLine(rows_, face, p.plank, Between(q, u, v), gs, ge, s, kNailRowOrient, settings.mindistboardedge);
    }
  }
}

// --- plank rows ---------------------------------------------------------------------------

void CFrameNailing::NailPlankContacts(SFrameNailFace& face, const std::vector<SFrameNailContact>& contacts) const {
  if (face.target == nullptr) return;
  const SFrameNailTarget& target = *face.target;
  const Vec3D normal = face.layerNormal;
  for (const SFrameNailContact& contact : contacts) {
    const SFrameNailTarget& plank = *contact.plank;
    const PlankFace t = GetFarSide(target.body, normal, plank.body.frame.S);
    const PlankFace u = GetFarSide(plank.body, normal, target.body.frame.S);
    const CPlanePoly& targetFace = target.body.faces[IndexOf(t)];
    // The contact face of P: the one across from its far face u.
    const CPlanePoly& contactFace = plank.body.faces[IndexOf(Opposite(u))];
    Vec3D tx = targetFace.XDir(), px = plank.body.faces[IndexOf(t)].XDir();
    const double tl = tx.Length(), pl = px.Length();
    if (tl <= 0 || pl <= 0) continue;
    const bool crossing = std::fabs(tx.Dot(px)) / (tl * pl) < kCos45;
    const double spacing = crossing ? settings.plankspacingcross : settings.plankspacingparallel;

    // The rows' face is the target's face t: its outline bounds them.
    if (face.side != t) {
      SetFace(face, target, IndexOf(t));
      face.side = t;
    }

    auto baseOf = [](const CPlanePoly& f) {
      CLine2D l;
      l.Set(0, f.height / 2, f.width, f.height / 2);
      return l;
    };
    auto piecesOf = [&](const CLine2D& base) {
      std::vector<CLine2D> kept;
      for (CLine2D piece : Clip(contactFace.outline, MovedRight(base, -settings.movecenterright)))
        if (Inset(contactFace.outline, piece, settings.mindistplankedge)) kept.push_back(piece);
      return kept;
    };
    std::vector<CLine2D> pieces;
    if (!crossing) {
      const CLine2D own = baseOf(targetFace);
      double ax = own.x1, ay = own.y1, bx = own.x2, by = own.y2;
      contactFace.MapPointFrom(targetFace, &ax, &ay, false);
      contactFace.MapPointFrom(targetFace, &bx, &by, false);
      CLine2D mapped;
      mapped.Set(ax, ay, bx, by);
      if (mapped.length > CLine2D::kLenEps) pieces = piecesOf(mapped);
    }
    if (pieces.empty()) pieces = piecesOf(baseOf(contactFace));

    const CLine2D targetMiddle = baseOf(targetFace);
    for (const CLine2D& piece : pieces) {
      double ax = piece.x1, ay = piece.y1, bx = piece.x2, by = piece.y2;
      targetFace.MapPointFrom(contactFace, &ax, &ay, false);
      targetFace.MapPointFrom(contactFace, &bx, &by, false);
      CLine2D h;
      h.Set(ax, ay, bx, by);
      if (h.length <= CLine2D::kLenEps) continue;
      const bool acrossFace = std::fabs(h.Uy()) >= kCos45;
      const double bottom = acrossFace && settings.plankxdistbottom > kNoShift ? settings.plankxdistbottom : 0;
      const double top = acrossFace && settings.plankxdisttop > kNoShift ? settings.plankxdisttop : 0;
      CIntervalSet free(kFreeTolerance);
      face.GetFreeIntervals(h, free, settings.mindistplankedge, bottom, top);
      const bool downward = h.Uy() < 0;
      const std::vector<Interval1D> list = free.Intervals();
      for (std::size_t i = 0; i < list.size(); ++i) {
        const CLine2D r = Between(h, list[i].from, list[i].to);
        const bool endAtStart = i == 0 && (downward ? top > 0 : bottom > 0);
        const bool endAtEnd = i + 1 == list.size() && (downward ? bottom > 0 : top > 0);
        double gs = 0, ge = 0;
        if (crossing && spacing > r.length && !endAtStart && !endAtEnd) {
          // One nail: where the target's middle line crosses the row.
          double x, y;
          if (r.IntersectLines(targetMiddle, x, y)) {
            const double at = Along(r, x, y);
            if (std::fabs(Across(r, x, y)) <= kBoxMargin && at > kBoxMargin && at < r.length - kBoxMargin) {
              gs = at;
              ge = r.length - at;
            }
          }
        }
        int flags = kNailRowOrient;
        if (spacing > r.length) flags |= (endAtStart ? kNailRowFirstOnly : 0) | (endAtEnd ? kNailRowLastOnly : 0);
        NailAlongLine(rows_, face, &plank, r, gs, ge, spacing, flags, settings.mindistplankedge);
      }
    }
  }
}
