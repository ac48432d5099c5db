// Profiled boards turned into timber planks, one per panel, repeat and piece.
#include "Boards/BoardToPlanks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "Boards/BoardProjection.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Groups.hpp"
#include "KlgeoOps/PolyNarrow.hpp"
#include "Operations/VCutEnd.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankProfile.hpp"

namespace {

// Smallest repeat step PanelToPlanks accepts. Positions are divided by the step and the strips are
// counted from it, so zero must not get past this bound.
constexpr double kMinDX = 0.0001;
constexpr double kSnap = 0.0001;
// Pieces shorter or narrower than this make no plank, and a last repeat that would cover no more
// than this is not started.
constexpr double kMinPiece = 0.01;
constexpr double kNextStripInset = 0.001;
constexpr double kDown = -0.999;
// The plank's front face carries the outline it is cut to.
constexpr int kOutlineFace = 1;

// The entries the element model fills, in the program's registry.
struct SBoardToPlanksEntries {
  PanelPlanksAttach attach = nullptr;
  PanelingsSourceFn panelings = nullptr;
};
SBoardToPlanksEntries& Entries() { return Program().Get<SBoardToPlanksEntries>(); }

// x1 to x2 runs across the strips within one repeat, y1 to y2 through the thickness. Without a
// usable profile the panel counts as a plain rectangle of these sizes.
struct Panel {
  std::string id;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  bool profiled = false;
  CklgeoPoly profile;  // in section coordinates (across the thickness, across the strip)
};

double NumOr(kl::CParamHandler& p, const char* name, double fallback) {
  double v = fallback;
  return p.GetNum(name, v) ? v : fallback;
}

void SetIfPresent(kl::CParamHandler& p, const char* name, double value) {
  if (p.FindParam(name) != nullptr) p.SetNumIfChanged(name, value);
}

// The panels of the paneling node, each profile built once.
std::vector<Panel> ReadPanels(const XMLItem& paneling) {
  std::vector<Panel> panels;
  for (Int32 i = 0; i < paneling.GetChildCount(); ++i) {
    const XMLItem node = paneling.GetChild(i);
    const char* name = node.GetName();
    if (name == nullptr || std::string(name) != "panel") continue;
    Panel p;
    const char* id = node.GetAttr("id");
    p.id = id != nullptr ? id : "";
    p.x1 = node.GetAttrDouble("x1", 0);
    p.x2 = node.GetAttrDouble("x2", 0);
    p.y1 = node.GetAttrDouble("y1", 0);
    p.y2 = node.GetAttrDouble("y2", 0);
    const XMLItem profile = node.GetChildByName("profile");
    int points = 0;
    for (Int32 k = 0; !profile.IsEmpty() && k < profile.GetChildCount(); ++k) {
      const XMLItem point = profile.GetChild(k);
      const char* xym = point.GetAttr("xym");
      double x = 0, y = 0;
      int m = 0;
      if (xym == nullptr || std::sscanf(xym, "%lf %lf %d", &x, &y, &m) != 3) continue;
      // The axes swap here: y, counted from the middle of the thickness, becomes the profile's x,
      // and x, counted from x1, its y. With x1 = 0.1, y1 = 0 and y2 = 0.02 the point (0.12, 0.02)
      // becomes (0.01, 0.02). A part standing out before x1 gets a negative y.
      p.profile.AddPoint(y - (p.y1 + p.y2) / 2, x - p.x1);
      ++points;
      // The first negative m ends the reading, so one contour at most is taken per panel.
      if (m < 0) {
        p.profile.CloseContour();
        break;
      }
    }
    // Fewer than three readable points, or a contour that cannot be finished, leave the panel a
    // plain rectangle; it is still listed.
    p.profiled = points >= 3 && p.profile.Finish();
    if (!p.profiled) p.profile.Clear();
    panels.push_back(std::move(p));
  }
  return panels;
}

// A point of the board's plane.
struct P2 {
  double x, y;
};
P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
P2 operator*(P2 a, double s) { return {a.x * s, a.y * s}; }
double Dot(P2 a, P2 b) { return a.x * b.x + a.y * b.y; }

// The rectangle from the line's start along dir for `length`, `width` to its right (n).
CklgeoPoly Strip(P2 start, P2 dir, P2 n, double length, double width) {
  CklgeoPoly strip;
  const P2 c[4] = {start, start + dir * length, start + dir * length + n * width, start + n * width};
  for (const P2& p : c) strip.AddPoint(p.x, p.y);
  strip.CloseContour();
  strip.Finish();
  return strip;
}

// Measures the polygon in the axes of the line through origin. With no vertex to measure, the
// maxima stay below the minima, and the size tests in PieceToPlank then reject the piece.
void Extent(const CklgeoPoly& poly, P2 origin, P2 dir, P2 n, double& minAcross, double& maxAcross, double& minAlong,
            double& maxAlong) {
  minAcross = minAlong = 1e300;
  maxAcross = maxAlong = -1e300;
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & 0x10) break;
    const P2 d{v.x - origin.x, v.y - origin.y};
    minAcross = std::min(minAcross, Dot(d, n));
    maxAcross = std::max(maxAcross, Dot(d, n));
    minAlong = std::min(minAlong, Dot(d, dir));
    maxAlong = std::max(maxAlong, Dot(d, dir));
  }
}

// Largest multiple of dx not above v, except that a value within kSnap of a multiple counts as
// that multiple. With dx = 0.1, 0.29995 gives 0.3, where floor alone would give 0.2 and add a
// needless strip.
double SnapDown(double v, double dx) {
  const double k = std::round(v / dx);
  return std::fabs(v - k * dx) <= kSnap ? k * dx : std::floor(v / dx) * dx;
}
// The counterpart upwards: with dx = 0.1, 0.30005 stays 0.3 while 0.31 becomes 0.4.
double SnapUp(double v, double dx) {
  const double k = std::round(v / dx);
  return std::fabs(v - k * dx) <= kSnap ? k * dx : std::ceil(v / dx) * dx;
}

// One plank from a piece of the strip along line (start, dir), or null.
CFramePlankHandlerPlank* PieceToPlank(const CFrameCmdContext& ctx, CFrameBoardPanel& master, P2 start, P2 dir, P2 n,
                                      const CklgeoPoly& piece, double o, const Panel& panel, double m) {
  double minAcross, maxAcross, minAlong, maxAlong;
  Extent(piece, start, dir, n, minAcross, maxAcross, minAlong, maxAlong);
  const double v = panel.x2 - panel.x1;
  if (maxAcross - minAcross < kMinPiece) return nullptr;
  // Across the strip the panel proper lies from m to m + v, and the piece must reach at least
  // kMinPiece into it. With m = 0.01 and v = 0.1, a piece ending at 0.015 touches only the part
  // standing out before x1 and is dropped.
  if (maxAlong - minAlong < kMinPiece || maxAcross < m + kMinPiece || minAcross > m + v - kMinPiece) return nullptr;

  CPlanePoly& plane = master.PlanePoly();
  // The plank's line stays on the strip's edge and spans the piece's whole length; slanted or
  // notched ends are cut later from the outline.
  const P2 b2 = start + dir * minAlong, e2 = start + dir * maxAlong;
  const FrameVec normal = plane.Normal();
  const double middle = (panel.y1 + panel.y2) / 2;
  FrameVec begin = plane.PlaneToWorld(b2.x, b2.y) + normal * middle;
  FrameVec end = plane.PlaneToWorld(e2.x, e2.y) + normal * middle;
  FrameVec up = plane.XDir() * n.x + plane.YDir() * n.y;

  // The container owns the plank, and the caller gets a plain pointer. It is added only after the
  // size tests, so a rejected piece leaves nothing behind.
  auto& plank =
      dynamic_cast<CFramePlankHandlerPlank&>(ctx.Container().Add(std::make_unique<CFramePlankHandlerPlank>()));
  plank.InitNewPlank(master.Elem().header.floorInd, master.Elem().header.layer, nullptr);
  plank.SetWidth(panel.y2 - panel.y1);
  plank.SetHeight(o);

  CklgeoPoly profile = panel.profile;
  if (up.z < kDown) {
    // Placed from the other side, its section turned half round.
    begin = begin + up * o;
    end = end + up * o;
    up = FrameVec{0, 0, 0} - up;
    if (panel.profiled) {
      CklgeoPoly turned;
      const double shift = std::fabs(m) > 0.0001 ? m : 0;
      // Half a turn about the middle of the section's box, shifted so that the result starts at 0.
      // With y from -0.01 to 0.1 and m = 0.01, cy is 0.11: y = 0.1 goes to 0 and y = -0.01 to
      // 0.11. The offset is then part of the points, hence m = 0 below.
      const double cx = profile.desc.xMin + profile.desc.xMax, cy = profile.desc.yMin + shift + profile.desc.yMax + shift;
      for (const CklgeoVertex& vx : profile.vertices) {
        if (vx.status & 0x10) break;
        turned.AddPoint(cx - vx.x, cy - (vx.y + shift));
        if (vx.status & PGEdgeContourEnd) turned.CloseContour();
      }
      if (turned.Finish()) {
        profile = turned;
        m = 0;
      }
    }
  }
  plank.SetBegEnd(begin, end, up, false);
  if (panel.profiled) SetProfileTbl(plank, profile, m);
  plank.SetProfBlock(NumOr(master.GetParams(), "iPanelBlock", 0), m, m + v);

  // The piece on the plank's front face, which lies in the board's plane.
  const CFramePlankBody body(&plank);
  const CPlanePoly& face = body.faces[kOutlineFace];
  CklgeoPoly onFace;
  for (const CklgeoVertex& vx : piece.vertices) {
    if (vx.status & 0x10) break;
    double fx = 0, fy = 0;
    // Both planes have their own axes, so the point goes through world coordinates.
    face.WorldToPlane(plane.PlaneToWorld(vx.x, vx.y), &fx, &fy);
    onFace.AddPoint(fx, fy);
    if (vx.status & PGEdgeContourEnd) onFace.CloseContour();
  }
  if (onFace.Finish()) FitPlankToOutline(plank, kOutlineFace, onFace);
  plank.SetId("");
  if (plank.Elem().object.mat != master.Elem().object.mat)
    TakeElemField(plank, plank.Elem().object.mat, master.Elem().object.mat);
  return &plank;
}

}  // namespace

void SetPanelPlanksAttach(PanelPlanksAttach attach) { Entries().attach = attach; }

PanelingsSourceFn& PanelingsSource() { return Entries().panelings; }

// Lays the panels in repeated strips over the master's outline and makes a plank of each piece
// that is large enough. It returns false before making a plank if the paneling, step, master or
// outline is unusable, and true afterwards even if no piece was left. New planks are appended to
// what the list already holds.
bool PanelToPlanks(const CFrameCmdContext& ctx, CFrameBoardPanel& board, bool temporary,
                   std::vector<CFramePlankHandlerPlank*>& planks, const XMLItem& panelings,
                   CFramePanelToPlanksReport* report) {
  XMLItem paneling;
  if (!board.ToPanelingXml(ctx, panelings, paneling)) return false;
  const double dx = NumOr(board.GetParams(), "iPanelProfDX", 0);
  // Written as a negated comparison so that a NaN step is refused too.
  if (!(dx >= kMinDX)) return false;
  CFrameBoardPanel* found = ResolveProjMaster(ctx, board);
  if (found == nullptr) {
    ctx.Log(&board.Guid(), "Cannot convert orphan projection panel into planks");
    return false;
  }
  CFrameBoardPanel& master = *found;
  const CklgeoPoly& outline = master.Outline();
  if (!outline.IsFinished()) return false;
  const std::vector<Panel> panels = ReadPanels(paneling);

  double ax = 0, ay = 0;
  master.GetPanelAnchor(ax, ay);
  const double rot = NumOr(master.GetParams(), "iPanelRot", 0);
  // n is dir turned a quarter clockwise: with no rotation dir is (1, 0) and n is (0, -1).
  const P2 anchor{ax, ay}, dir{std::cos(rot), std::sin(rot)}, n{dir.y, -dir.x};
  double minAcross, maxAcross, minAlong, maxAlong;
  Extent(outline, anchor, dir, n, minAcross, maxAcross, minAlong, maxAlong);
  // Snapping from the anchor keeps the joints in step with it wherever the outline begins. With dx
  // = 0.2 and an outline from -0.35 to 0.9 across, lo is -0.4 and the width 1.3 becomes 1.4, so
  // seven repeats.
  const double lo = SnapDown(minAcross, dx);
  const double width = SnapUp(maxAcross - lo, dx);
  const P2 base = anchor + n * lo + dir * minAlong;
  const double length = maxAlong - minAlong;

  std::vector<CFramePlankHandlerPlank*> made;
  // Repeats counted, not summed: W / DX + 2 at most whatever the rounding.
  const long most = long(width / dx) + 2;
  long repeats = 0;
  for (long k = 0; k < most && k * dx < width - kMinPiece; ++k, ++repeats) {
    const double g = double(k) * dx;
    for (const Panel& panel : panels) {
      const double o = panel.profiled ? panel.profile.desc.yMax - panel.profile.desc.yMin : panel.x2 - panel.x1;
      // How far the profile stands out before x1. A profile from -0.01 to 0.1 gives o = 0.11 and m
      // = 0.01, and its strip starts 0.01 earlier.
      const double m = panel.profiled ? -panel.profile.desc.yMin : 0;
      if (!(o > 0)) continue;
      const P2 start = base + n * (g + panel.x1 - m);
      const CklgeoPoly strip = Strip(start, dir, n, length, o);
      // The same panel one repeat further, a little wider on both sides so that pieces on its
      // edges count as inside. With dx = 0.1 and o = 0.11 it covers 0.099 to 0.211, counted from
      // this strip's start.
      const CklgeoPoly next = Strip(start + n * (dx - kNextStripInset), dir, n, length, o + 2 * kNextStripInset);
      CklgeoPolyResultList cut;
      Int16 err = 0;
      if (!CklgeoPoly::Intersection(outline, strip, cut, err, nullptr, true)) continue;
      std::vector<CklgeoPoly> pieces;
      for (size_t i = 0; i < cut.size(); ++i) {
        const CklgeoPoly& p = cut[i];
        CklgeoPolyList wide;
        if (klgeo::CutNarrowParts(p, wide, kMinPiece)) {
          for (const CklgeoPoly& w : wide) pieces.push_back(w);
        } else {
          pieces.push_back(p);
        }
      }
      for (const CklgeoPoly& piece : pieces) {
        // A piece lying wholly in the overlap with that strip is passed over, or the same material
        // would be planked from both strips.
        if (next.Contains(piece)) continue;
        CFramePlankHandlerPlank* plank = PieceToPlank(ctx, master, start, dir, n, piece, o, panel, m);
        if (plank == nullptr) continue;
        kl::CParamHandler& p = plank->GetParams();
        if (!panel.id.empty()) plank->SetMatId("block", panel.id.c_str());
        SetIfPresent(p, "iUseCutPlane2D", NumOr(board.GetParams(), "iUseCutPlane2D", 0));
        SetIfPresent(p, "iShowID", 0);
        SetIfPresent(p, "iShowID3D", 0);
        SetIfPresent(p, "iFill", NumOr(master.GetParams(), "iFill", 0));
        SetIfPresent(p, "iFillFrom3D", NumOr(master.GetParams(), "iFillFrom3D", 0));
        SetIfPresent(p, "iColLines", 0);
        // A temporary plank is listed and dropped, never saved.
        if (temporary) plank->flags |= kElemFlagNeverSave;
        made.push_back(plank);
      }
    }
  }
  if (report != nullptr) report->repeats = int(repeats);
  planks.insert(planks.end(), made.begin(), made.end());
  if (temporary) return true;

  // Saved, grouped by material and section, attached to the board's layers.
  CFrameOpEnv& env = ctx.Scope();
  std::map<std::string, API_Guid> keys;
  for (CFramePlankHandlerPlank* plank : made) {
    // A plank needs its Guid before it can serve as a group key below.
    if (IsNullGuid(plank->Guid())) plank->SaveElem(true, false);
    double w = plank->GetWidth(), h = plank->GetHeight();
    if (w == 0) w = plank->Elem().object.xRatio;
    if (h == 0) h = plank->Elem().object.yRatio;
    char size[64];
    // Sections are compared as text with four decimals, such as 0.0200x0.1200, so tiny differences
    // do not split a group.
    std::snprintf(size, sizeof size, "%.4fx%.4f", w, h);
    const std::string key = plank->GetMatId() + size;
    // emplace keeps an existing entry, so the first plank of a material and section lends its Guid
    // as the key for the later ones.
    const auto first = keys.emplace(key, plank->Guid()).first;
    kl::AddToNewGroup(env.Groups(), first->second, plank->Guid());
  }
  const PanelPlanksAttach attach = Entries().attach;
  if (attach != nullptr && !made.empty()) attach(ctx, master, made);
  return true;
}
