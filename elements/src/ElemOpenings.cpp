// The openings of layers (Elements/ElemOpenings.hpp).
#include "Elements/ElemOpenings.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ACAPI/HostCalls.hpp"
#include "Elements/ElemModelGeo.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlgeoOps/PolyOffset.hpp"

namespace {

// The unit direction of a wall's reference line; false for a wall of no length.
bool WallDirection(const HostWallPart& w, double& ux, double& uy) {
  const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y, length = std::hypot(dx, dy);
  if (length < CLine2D::kLenEps) return false;
  ux = dx / length, uy = dy / length;
  return true;
}

// The four corners of an opening's rectangle in the model, on the plane midway
// between the wall's faces: along the wall from (position - width / 2) to
// (position + width / 2), from the wall's bottom plus the opening's base height up
// by its height (heights upright, as the host measures them on a slanted wall,
// whose section moves by the height times the cotangent of its slant to its left,
// to its right when flipped); counter-clockwise seen from the wall's left side.
// Laid on a plane along a slanted wall, the rectangle has the middle of the hole
// one can see through the wall.
bool OpeningCorners(const HostElementRecord& wall, const HostElementRecord& opening, Vec3D corners[4]) {
  const HostWallPart& w = wall.wall;
  double ux = 0, uy = 0;
  if (!WallDirection(w, ux, uy)) return false;
  const HostOpeningPart& o = opening.opening;
  const double a = o.objLoc - o.width / 2, b = a + o.width;
  const double slant = HostWallSlant(w);
  const double lean = (w.flipped != 0 ? -1 : 1) * std::cos(slant) / std::sin(slant);
  const double bottom = kl::GetStoryLevel(wall.header.floorInd) + w.bottomOffset;
  const double z0 = bottom + o.lower, z1 = z0 + o.height;
  const double middle = (w.flipped != 0 ? -1 : 1) * (w.offset + std::fabs(w.thickness) / 2);
  auto at = [&](double t, double z) {
    const double left = middle + (z - bottom) * lean;
    return Vec3D{w.begC.x + ux * t - uy * left, w.begC.y + uy * t + ux * left, z};
  };
  corners[0] = at(a, z0);
  corners[1] = at(b, z0);
  corners[2] = at(b, z1);
  corners[3] = at(a, z1);
  return true;
}

// The plane midway between a wall's faces (its source plane of that kind): x
// along the wall from its begin point, y up its face from its bottom.
bool WallMidPlane(const HostElementRecord& wall, CPlanePoly& plane) {
  double ux = 0, uy = 0;
  if (!WallDirection(wall.wall, ux, uy)) return false;
  SFrameSourcePlane source;
  CalcSourceElemPlane(kSourcePlaneMiddle, 0, wall, source);
  plane.Clear();
  plane.SetFrame(source.plane, source.xAxis, source.yAxis, source.origin);
  return true;
}

// The quantised key of a coordinate: equal within the opening tolerance (up to
// where the grid falls), and a strict order for std::sort.
long long Key(double v) { return std::llround(v / kOpeningTolerance); }

int CompareGuids(const API_Guid& a, const API_Guid& b) {
  const int c = std::memcmp(&a, &b, sizeof a);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

KlgeoBox Box(const CklgeoPoly& poly) {
  KlgeoBox box;
  poly.GetVertexBounds(box);
  return box;
}

template <class F>
// A source wall or an opening gone from the project is passed over; any other read
// that fails throws kl::CAcadException with the element's GUID: a wall whose openings
// cannot be read is not a wall without openings.
void ForEachSourceOpening(const kl::GuidSet& sources, const Int32 (&types)[2], F&& f) {
  const auto gone = [](GSErrCode err) { return err == APIERR_BADID || err == APIERR_DELETED; };
  for (const API_Guid& guid : sources) {
    HostElementRecord wall{};
    wall.header.guid = guid;
    const GSErrCode read = ACAPI_Element_Get(&wall, 0);
    if (gone(read)) continue;
    if (read != NoError) kl::ThrowAcadExceptionGuid(read, guid, "The openings' wall cannot be read");
    if (wall.header.typeID != kHostTypeWall) continue;
    for (const Int32 type : types) {
      kl::CAcadGuidList list;
      const GSErrCode listed = list.FillWallOpenings(guid, type);
      if (gone(listed)) continue;
      if (listed != NoError) kl::ThrowAcadExceptionGuid(listed, guid, "The wall's openings cannot be listed");
      for (std::size_t i = 0; i < list.Count(); ++i) {
        HostElementRecord opening{};
        const GSErrCode got = list.GetElem(i, opening);
        if (gone(got)) continue;
        if (got != NoError) kl::ThrowAcadExceptionGuid(got, guid, "An opening of the wall cannot be read");
        f(wall, opening, type);
      }
    }
  }
}

constexpr Int32 kWindowsThenDoors[2] = {kHostTypeWindow, kHostTypeDoor};
constexpr Int32 kDoorsThenWindows[2] = {kHostTypeDoor, kHostTypeWindow};

}  // namespace

// --- the openings of a layer -----------------------------------------------------------

void CollectLayerOpenings(std::vector<SFrameElemOpening>& records, std::vector<SFrameElemOpening*>& sorted,
                          CFrameElem& layer, const kl::GuidSet& walls) {
  records.clear();
  sorted.clear();
  records.reserve(8);
  const CPlanePoly& plane = layer.GetElemCoordGeo().frame;
  ForEachSourceOpening(walls, kWindowsThenDoors, [&](const HostElementRecord& wall, const HostElementRecord& opening,
                                                     Int32 type) {
    SFrameElemOpening record;
    if (!GetOpeningPolygon(plane, wall, opening, record.outline)) return;
    record.opening = opening.header.guid;
    record.width = opening.opening.width;
    record.height = opening.opening.height;
    record.kind = type == kHostTypeDoor ? 1 : 0;
    kl::GetElemInfoString(opening.header, record.id);
    records.push_back(std::move(record));
  });
  for (SFrameElemOpening& r : records) sorted.push_back(&r);
  std::sort(sorted.begin(), sorted.end(), [](const SFrameElemOpening* a, const SFrameElemOpening* b) {
    const KlgeoBox ba = Box(a->outline), bb = Box(b->outline);
    if (Key(ba.yMin) != Key(bb.yMin)) return Key(ba.yMin) < Key(bb.yMin);
    if (Key(ba.xMin) != Key(bb.xMin)) return Key(ba.xMin) < Key(bb.xMin);
    return CompareGuids(a->opening, b->opening) < 0;
  });
}

// --- the opening outlines of the host --------------------------------------------------

bool GetOpeningEdgesX(const HostElementRecord& wall, const HostElementRecord& opening, const CPlanePoly& wallPlane,
                      CklgeoPoly& outline, std::vector<SOpeningEdgeItem>& edges, Int32* kind) {
  const Int32 type = opening.header.typeID;
  if (type != kHostTypeWindow && type != kHostTypeDoor)
    kl::ThrowAcadExceptionGuid(APIERR_BADPARS, opening.header.guid, "Not an opening");
  outline.Clear();
  edges.clear();
  if (kind != nullptr) *kind = 0;
  Vec3D corners[4];
  if (!OpeningCorners(wall, opening, corners)) return false;
  double x[4], y[4];
  for (int i = 0; i < 4; ++i) wallPlane.WorldToPlane(corners[i], &x[i], &y[i]);
  for (int i = 0; i < 4; ++i) outline.AddPoint(x[i], y[i]);
  if (!outline.Finish()) {
    outline.Clear();
    return false;
  }
  // Sill (or threshold), end jamb, head, begin jamb.
  for (int i = 0; i < 4; ++i) {
    SOpeningEdgeItem item;
    item.x1 = x[i], item.y1 = y[i];
    item.x2 = x[(i + 1) % 4], item.y2 = y[(i + 1) % 4];
    edges.push_back(item);
  }
  return true;
}

bool InitOpeningRecord(const HostElementRecord& wall, const HostElementRecord& opening, const CPlanePoly& wallPlane,
                       CklgeoPoly& outline, std::vector<SOpeningEdgeItem>& edges, Int32* kind) {
  return GetOpeningEdgesX(wall, opening, wallPlane, outline, edges, kind);
}

// --- edge kinds ------------------------------------------------------------------------

bool GetOpeningPolygon(const CPlanePoly& plane, const HostElementRecord& wall, const HostElementRecord& opening,
                       CklgeoPoly& out) {
  out.Clear();
  Vec3D corners[4];
  if (!OpeningCorners(wall, opening, corners)) return false;
  for (const Vec3D& c : corners) {
    double x = 0, y = 0;
    plane.WorldToPlane(c, &x, &y);
    out.AddPoint(x, y);
  }
  return out.Finish();
}

void CollectEdgeOpeningRecords(const CFrameElemGeo& geo, CFrameElem& layer, std::vector<SEdgeOpeningRecord>& out) {
  out.clear();
  ForEachSourceOpening(layer.Data().sources, kDoorsThenWindows, [&](const HostElementRecord& wall,
                                                                    const HostElementRecord& opening, Int32 type) {
    SEdgeOpeningRecord record;
    if (!GetOpeningPolygon(geo.frame, wall, opening, record.rect)) return;
    record.opening = opening.header.guid;
    record.kind = type;
    CPlanePoly wallPlane;
    if (WallMidPlane(wall, wallPlane)) {
      try {
        CklgeoPoly outline;
        std::vector<SOpeningEdgeItem> edges;
        Int32 kind = 0;
        record.unread = InitOpeningRecord(wall, opening, wallPlane, outline, edges, &kind) ? 0 : 1;
        if (kind != 0) record.kind = kind;
      } catch (const std::exception&) {
        record.unread = 0;  // a refusal is no failed read: the flag stays clear
      }
    }
    out.push_back(std::move(record));
  });
}

namespace {

// Where the probe (extended back by the tolerance) crosses an edge of the
// rectangle nearest to its start: the signed distance from the start and the
// point. False when it crosses none.
bool NearestCrossing(const CLine2D& probe, const CklgeoPoly& rect, double& distance, double& cx, double& cy) {
  std::vector<Seg2D> segs;
  rect.GetEdgeSegments(segs, false, true, nullptr, nullptr, false);
  const double ux = probe.Ux(), uy = probe.Uy();
  bool found = false;
  for (const Seg2D& s : segs) {
    const double ex = s.x2 - s.x1, ey = s.y2 - s.y1;
    const double denom = ux * ey - uy * ex;
    const double wx = s.x1 - probe.x1, wy = s.y1 - probe.y1;
    double t = 0;  // along the probe
    if (std::fabs(denom) < 1e-12) {
      // Running along the side: the nearer of its ends that lies on the probe's line.
      if (std::fabs(wx * uy - wy * ux) > kOpeningTolerance) continue;
      const double t1 = wx * ux + wy * uy, t2 = (s.x2 - probe.x1) * ux + (s.y2 - probe.y1) * uy;
      t = (t1 >= -kOpeningTolerance && (t1 <= t2 || t2 < -kOpeningTolerance)) ? t1 : t2;
    } else {
      t = (wx * ey - wy * ex) / denom;
      const double u = (wx * uy - wy * ux) / denom;  // along the side, 0..1
      const double slack = kOpeningTolerance / std::max(std::hypot(ex, ey), CLine2D::kLenEps);
      if (u < -slack || u > 1 + slack) continue;
    }
    if (t < -kOpeningTolerance || t > probe.length + kOpeningTolerance) continue;
    if (!found || t < distance) {
      found = true;
      distance = t;
      cx = probe.x1 + ux * t;
      cy = probe.y1 + uy * t;
    }
  }
  return found;
}

}  // namespace

Int32 ClassifyEdge(const CklgeoPoly* outline, const CLine2D& edge, const CLine2D& probe,
                   const std::vector<SEdgeOpeningRecord>& openings, double& overlap) {
  overlap = 0;
  const SEdgeOpeningRecord* nearest = nullptr;
  double best = 0, hx = 0, hy = 0;
  for (const SEdgeOpeningRecord& o : openings) {
    if (!o.rect.IsFinished()) continue;
    double d = 0, x = 0, y = 0;
    if (!NearestCrossing(probe, o.rect, d, x, y)) continue;
    if (nearest == nullptr || d < best) {
      nearest = &o;
      best = d, hx = x, hy = y;
    }
  }
  if (nearest == nullptr) return 0;
  if (best > kOpeningTolerance && outline != nullptr) {
    // An opening seen only through the layer's own material is not this edge's.
    bool hit = false;
    double inside = 0;
    outline->SegmentHit(0, probe.x1, probe.y1, hx, hy, false, &hit, &inside);
    if (inside > kOpeningTolerance) return 0;
  }
  const KlgeoBox box = Box(nearest->rect);
  Int32 side = kEdgeSideOther;
  if (std::fabs(hy - box.yMax) <= kOpeningTolerance)
    side = kEdgeSideTop;
  else if (std::fabs(hx - box.xMax) <= kOpeningTolerance)
    side = kEdgeSideRight;
  else if (std::fabs(hy - box.yMin) <= kOpeningTolerance)
    side = kEdgeSideBottom;
  else if (std::fabs(hx - box.xMin) <= kOpeningTolerance)
    side = kEdgeSideLeft;
  Int32 kind = side + (nearest->kind == kHostTypeDoor ? kEdgeKindDoor : kEdgeKindWindow);
  if (nearest->unread != 0) kind += kEdgeKindUnread;
  // The opening's extent along the edge, clamped to the edge.
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  for (const CklgeoVertex& v : nearest->rect.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) break;
    const double t = (v.x - edge.x1) * edge.Ux() + (v.y - edge.y1) * edge.Uy();
    lo = std::min(lo, t), hi = std::max(hi, t);
  }
  overlap = std::max(0.0, std::min(hi, edge.length) - std::max(lo, 0.0));
  return kind;
}

void GetEdgeOpenings(const CFrameElemGeo& geo, const std::vector<SEdgeOpeningRecord>& openings,
                     const CklgeoPoly& polygon, int contour, int side, std::vector<SEdgeOpening>& out) {
  const CklgeoPoly* outline = &polygon;
  if (side < 0) {
    if (geo.outline.empty()) throw std::runtime_error("Element has no polygon");
    outline = &geo.outline.front();
  }
  std::vector<Seg2D> segs;
  std::vector<int> contours;
  polygon.GetEdgeSegments(segs, true, true, &contours, nullptr, false);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (contours[i] != contour) continue;
    const Seg2D& s = segs[i];
    CLine2D edge, probe;
    edge.Set(s.x1, s.y1, s.x2, s.y2);
    const double mx = (s.x1 + s.x2) / 2, my = (s.y1 + s.y2) / 2;
    // The right-hand normal (uy, -ux) times the side, length 1.
    const double nx = edge.Uy() * side, ny = -edge.Ux() * side;
    probe.Set(mx, my, mx + nx, my + ny);
    SEdgeOpening item;
    item.x1 = s.x1, item.y1 = s.y1, item.x2 = s.x2, item.y2 = s.y2;
    item.kind = ClassifyEdge(outline, edge, probe, openings, item.overlap);
    out.push_back(item);
  }
}

void GetEdgeOpenings(const CFrameElemGeo& geo, CFrameElem& layer, const CklgeoPoly& polygon, int contour, int side,
                     std::vector<SEdgeOpening>& out) {
  std::vector<SEdgeOpeningRecord> openings;
  CollectEdgeOpeningRecords(geo, layer, openings);
  GetEdgeOpenings(geo, openings, polygon, contour, side, out);
}

// --- shared opening records ------------------------------------------------------------

void CollectSourceOpenings(CFrameElem& layer, CSingleOpeningList& out) {
  out.clear();
  const CPlanePoly& layerPlane = layer.ModelGeo().frame;
  ForEachSourceOpening(layer.Data().sources, kDoorsThenWindows, [&](const HostElementRecord& wall,
                                                                    const HostElementRecord& opening, Int32 type) {
    CPlanePoly wallPlane;
    if (!WallMidPlane(wall, wallPlane)) return;
    auto single = std::make_shared<CSingleOpening>();
    single->opening = opening.header.guid;
    single->kind = type;
    try {
      single->hasOutline = GetOpeningEdgesX(wall, opening, wallPlane, single->outline, single->edges);
    } catch (const kl::CAcadException& e) {
      if (e.errorCode != APIERR_BADPARS) throw;
      return;  // an element that is no opening is left out
    }
    if (!single->hasOutline) return;
    CklgeoPoly mapped;
    if (!layerPlane.ProjectPolyFrom(wallPlane, &mapped, false, true, &single->outline))
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, opening.header.guid, "Wall and element planes perpendicular");
    single->outline = std::move(mapped);
    for (SOpeningEdgeItem& e : single->edges) {
      layerPlane.MapPointFrom(wallPlane, &e.x1, &e.y1, false);
      layerPlane.MapPointFrom(wallPlane, &e.x2, &e.y2, false);
    }
    out.push_back(std::move(single));
  });
  std::sort(out.begin(), out.end(), [](const std::shared_ptr<CSingleOpening>& a,
                                       const std::shared_ptr<CSingleOpening>& b) {
    return CompareOpeningsByBox(*a, *b) < 0;
  });
}

int CompareOpeningsByBox(const CSingleOpening& a, const CSingleOpening& b) {
  const KlgeoBox ba = Box(a.outline), bb = Box(b.outline);
  if (Key(ba.xMin) != Key(bb.xMin)) return Key(ba.xMin) < Key(bb.xMin) ? -1 : 1;
  if (Key(ba.yMin) != Key(bb.yMin)) return Key(ba.yMin) < Key(bb.yMin) ? -1 : 1;
  return CompareGuids(a.opening, b.opening);
}

// --- sides of openings -----------------------------------------------------------------

void ClassifyOpeningSides(SOpeningSideContext& context) {
  constexpr double kGrow = 0.001;
  for (SOpeningSide& opening : context.openings) {
    const SOpeningSideData* data = opening.data;
    if (data == nullptr || std::fabs(data->dirX) > 0.001) continue;
    if (!data->outline.IsFinished()) continue;
    CklgeoPolyResultList grown;
    if (!klgeo::ResizeContour(data->outline, 1, kGrow, grown) || grown.empty()) continue;
    const CklgeoPoly& outline = grown[0];
    const SEdgeOpening* winner = nullptr;
    double best = 0;
    for (const SEdgeOpening& e : context.edges) {
      const double dx = e.x2 - e.x1, dy = e.y2 - e.y1, length = std::hypot(dx, dy);
      const double ux = length < CLine2D::kLenEps ? 0 : dx / length, uy = length < CLine2D::kLenEps ? 0 : dy / length;
      if (std::fabs(ux * data->dirX + uy * data->dirY) < kCosOneDegree) continue;
      bool hit = false;
      double run = 0;
      outline.SegmentHit(0, e.x1, e.y1, e.x2, e.y2, true, &hit, &run);
      if (run > best) {
        best = run;
        winner = &e;
      }
    }
    if (winner == nullptr || best <= kGrow) continue;
    // The winner's opening side: its right side gives 3, its left side 2, a flagged
    // read or not; anything else 0.
    const Int32 kind = winner->kind >= kEdgeKindUnread ? winner->kind - kEdgeKindUnread : winner->kind;
    const Int32 opening10 = kind - kind % 10, edgeSide = kind % 10;
    const bool alongOpening = opening10 == kEdgeKindWindow || opening10 == kEdgeKindDoor;
    opening.side = !alongOpening ? 0 : edgeSide == kEdgeSideRight ? 3 : edgeSide == kEdgeSideLeft ? 2 : 0;
  }
}

// --- plank footprints and lintels ------------------------------------------------------

void AddPlankFootprint(const CFrameElemPlanks::CPlank& plank, std::vector<SPlankFootprint>& footprints,
                       double mindist) {
  SPlankFootprint print;
  print.outline = plank.outline;
  print.plank = plank.handler;
  print.ax = plank.x1, print.ay = plank.y1, print.bx = plank.x2, print.by = plank.y2;
  print.axis.Set(plank.x1, plank.y1, plank.x2, plank.y2);
  if (mindist > 0.0001 && plank.outline.IsFinished() && print.axis.length >= CLine2D::kLenEps) {
    // Each outer vertex away from the axis line by mindist on its own side.
    const double ux = print.axis.Ux(), uy = print.axis.Uy();
    CklgeoPoly moved;
    for (const CklgeoVertex& v : plank.outline.vertices) {
      if ((v.status & PGEdgeSentinel) != 0 || (v.status & PGEdgeHoleBegin) != 0) break;
      const double across = ux * (v.y - plank.y1) - uy * (v.x - plank.x1);  // left positive
      double x = v.x, y = v.y;
      if (std::fabs(across) > 0.0005) {
        const double s = across > 0 ? mindist : -mindist;
        x += -uy * s, y += ux * s;
      }
      moved.AddPoint(x, y);
      if ((v.status & PGEdgeContourEnd) != 0) break;
    }
    if (moved.Finish()) print.outline = std::move(moved);
  }
  footprints.push_back(std::move(print));
}

void FindLintelPlanks(const CSingleOpening& opening, const CLine2D& lintel, CFrameElemPlanks& planks,
                      CFrameElemPlanks::CPlank*& startPlank, CFrameElemPlanks::CPlank*& endPlank,
                      std::vector<CFrameElemPlanks::CPlank*>& found) {
  startPlank = endPlank = nullptr;
  found.clear();
  const double grow = lintel.length * 0.001;
  const double ax = lintel.x1 - lintel.Ux() * grow, ay = lintel.y1 - lintel.Uy() * grow;
  const double bx = lintel.x2 + lintel.Ux() * grow, by = lintel.y2 + lintel.Uy() * grow;
  std::vector<CFrameElemPlanks::CPlank*> examined;
  for (CFrameElemPlanks::CPlank& plank : planks.Planks()) {
    if (plank.IsExternal() || !plank.hasOutline) continue;
    const double dx = plank.x2 - plank.x1, dy = plank.y2 - plank.y1, length = std::hypot(dx, dy);
    if (length < CLine2D::kLenEps || std::fabs(dx / length) > 0.001) continue;
    examined.push_back(&plank);
    const double lowerY = dy > 0 ? plank.y1 : plank.y2;
    if (opening.hasOutline && opening.outline.IsPointInside(plank.x1, lowerY - 0.001, false)) found.push_back(&plank);
  }
  for (CFrameElemPlanks::CPlank* plank : examined)
    if (plank->outline.IsPointInside(ax, ay, true)) {
      startPlank = plank;
      return;
    }
  for (CFrameElemPlanks::CPlank* plank : examined)
    if (plank->outline.IsPointInside(bx, by, true)) {
      endPlank = plank;
      return;
    }
}
