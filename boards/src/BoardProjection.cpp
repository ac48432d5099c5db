// Board projection copies: the camera, making a copy, a copy following its master
// and a master following its copy, and the 2D ID item.
#include "Boards/BoardProjection.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/Relations.hpp"

namespace {

// Radians per degree, so dividing by it turns radians into degrees.
constexpr double kDegree = kPi / 180.0;
constexpr double kLevelTolerance = 0.0001;
// A shift of a copy in the drawing no longer than this counts as not moved, which keeps rounding
// noise from shifting the master.
constexpr double kMoveTolerance = 0.00001;

// Parameters a dependent board takes over from the board it follows.
const char* const kCopyGroup[] = {
    "iTypeCode",    "iMatId",       "iWeightM3",    "iWidth",       "iHeight",        "iElemLocked",
    "iSawLines",    "iThickness",   "iTiltAngle",   "iPolygon",     "iMc",            "iMcStr",
    "iCncPackage",  "iIncludeDim",  "iIncludeWeight", "iIncludeCutlist", "iForceShow2D", "iUseRgb3D",
    "iPenMatID3D",  "iTransparency", "iRed",        "iGreen",       "iBlue",          "cnc_matindex",
    "cnc_matname",  "iPanelProfDX", "iPanelRot",    "iPanelX",      "iPanelY",        "iPanelAnchor",
    "iPanelXnorm",  "iPanelYnorm",  "iPanelDXnorm", "iPanelDYnorm", "iPanelProf",     "iCutTbl"};

double NumOr(kl::CParamHandler& p, const char* name, double fallback) {
  double v = fallback;
  // The fallback also applies when GetNum reports failure after touching v.
  return p.GetNum(name, v) ? v : fallback;
}

double StoryLevelOf(const CFrameBoardPanel& board) {
  return BoardStoryLevel(board.CmdContext(), board.Elem().header.floorInd);
}

// Copies one parameter when both boards have it and it differs; a copy that fails
// for any other reason would lose the value, so it throws.
template <class T>
void TakeIfDiffers(CFrameBoardPanel& board, T& field, const T& value) {
  // Compares bytes, so it works for records without operator==. The price is that 0.0 against
  // -0.0, or different padding, counts as a change.
  if (std::memcmp(&field, &value, sizeof(T)) != 0) TakeElemField(board, field, value);
}

// The largest axis-parallel rectangle inside the outline, searched on the grid of
// its vertices' x and y refined to a sixteenth of its box: a cell counts when its
// middle and its corners (a hair inside) lie in the outline. False for an outline
// without area.
bool LargestInnerRect(const CklgeoPoly& outline, KlgeoBox& found) {
  if (!outline.IsFinished()) return false;
  const PGPOLYEXT& d = outline.desc;
  constexpr int kSteps = 16;
  constexpr double kSame = 1e-7, kHair = 1e-6;
  std::vector<double> xs, ys;
  // Seventeen lines per direction make sixteen cells, so slanted outlines, whose vertices alone
  // would give too coarse a grid, are searched as well.
  for (int i = 0; i <= kSteps; ++i) {
    xs.push_back(d.xMin + (d.xMax - d.xMin) * i / kSteps);
    ys.push_back(d.yMin + (d.yMax - d.yMin) * i / kSteps);
  }
  for (const CklgeoVertex& v : outline.vertices) {
    // Vertex lines let the rectangle end exactly at an axis-parallel cutout. Those on the box edge
    // are left out because the loop above has already added the edges.
    if (v.x > d.xMin && v.x < d.xMax) xs.push_back(v.x);
    if (v.y > d.yMin && v.y < d.yMax) ys.push_back(v.y);
  }
  // Merges lines closer than kSame, comparing each with the last one kept, so that vertices
  // falling on a grid line do not produce sliver cells.
  const auto tidy = [](std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end(), [](double a, double b) { return b - a < kSame; }),
                 values.end());
  };
  tidy(xs);
  tidy(ys);
  // Cells are one fewer than lines. At least one line always survives tidy, so the subtraction
  // cannot wrap; a box without width or height collapses to one line and ends in the return below.
  const std::size_t nx = xs.size() - 1, ny = ys.size() - 1;
  if (xs.size() < 2 || ys.size() < 2) return false;
  std::vector<char> in(nx * ny, 0);
  for (std::size_t i = 0; i < nx; ++i)
    for (std::size_t j = 0; j < ny; ++j) {
      const double x1 = xs[i] + kHair, x2 = xs[i + 1] - kHair, y1 = ys[j] + kHair, y2 = ys[j + 1] - kHair;
      in[i * ny + j] = outline.IsPointInside((x1 + x2) / 2, (y1 + y2) / 2, false) &&
                       outline.IsPointInside(x1, y1, true) && outline.IsPointInside(x2, y1, true) &&
                       outline.IsPointInside(x1, y2, true) && outline.IsPointInside(x2, y2, true);
    }
  // For each run of columns the rows inside all of them, then the tallest run of rows.
  double best = 0;
  std::vector<char> rows(ny);
  for (std::size_t i1 = 0; i1 < nx; ++i1) {
    std::fill(rows.begin(), rows.end(), 1);
    for (std::size_t i2 = i1; i2 < nx; ++i2) {
      // rows[j] stays set as long as row j is inside in all columns from i1 to i2. Widening the
      // run can only clear rows, which is why they are refilled for each new i1.
      for (std::size_t j = 0; j < ny; ++j) rows[j] = rows[j] && in[i2 * ny + j];
      const double width = xs[i2 + 1] - xs[i1];
      for (std::size_t j1 = 0; j1 < ny;) {
        if (!rows[j1]) {
          ++j1;
          continue;
        }
        std::size_t j2 = j1;
        while (j2 + 1 < ny && rows[j2 + 1]) ++j2;
        const double area = width * (ys[j2 + 1] - ys[j1]);
        // The margin lets the first of several equal rectangles win, so rounding cannot make the
        // choice jump. For a sheet 3 wide and 2.5 high with a door from x 1 to 2 up to y 2, the
        // left strip (1 x 2.5) stays ahead of the equal right one and beats the 3 x 0.5 strip
        // above the door.
        if (area > best + kSame) {
          best = area;
          found = KlgeoBox{xs[i1], ys[j1], xs[i2 + 1], ys[j2 + 1]};
        }
        // Continue behind this run; the row at j2 + 1 is either outside or past the end.
        j1 = j2 + 1;
      }
    }
  }
  return best > 0;
}

}  // namespace

// With a command context the level comes from its own story table, otherwise from the host.
double BoardStoryLevel(const CFrameCmdContext* ctx, Int16 floor) {
  if (ctx != nullptr) return kl::GetStoryTypeX(ctx->Scope().Stories(), floor).level;
  return kl::GetStoryLevel(floor);
}

bool IsBoardProjCopy(CFrameBoardPanel& board) {
  // HasParams is asked first so that GetParams is not called on a board without parameters.
  return board.HasParams() && NumOr(board.GetParams(), "iProjCode", 0) == kBoardProjCode;
}

void GetBoardProjCamAxes(CFrameBoardPanel& board, FrameVec& x, FrameVec& y, FrameVec& view) {
  kl::CParamHandler& p = board.GetParams();
  const double a = NumOr(p, "iProjCamAngle", 0), r = NumOr(p, "iProjCamRot", 0), t = NumOr(p, "iProjCamTilt", 0);
  // The plank's free view turns x about the view by its third angle and the view
  // about x by minus its second: the board's rotation and tilt.
  FreeViewAxes(a / kDegree, t / kDegree, r / kDegree, x, y, view);
}

double GetBoardProjZoom(CFrameBoardPanel& board) {
  const double z = NumOr(board.GetParams(), "iProjZoom", 0);
  // A missing or near-zero zoom counts as 1, which also keeps the divisions by the zoom in
  // ProjToMaster away from zero.
  return z < 0.001 ? 1.0 : z;
}

FrameVec GetBoardOrigin3D(CFrameBoardPanel& board) {
  const HostObjectPart& o = board.Elem().object;
  // The stored level is relative to the board's story: 0.1 on a story at 3.0 gives z = 3.1.
  return FrameVec{o.pos.x, o.pos.y, StoryLevelOf(board) + o.level};
}

// A board that is no copy is its own master, so callers need not tell the two apart. For a copy,
// null means there is no master relation or its target is not found as a board.
CFrameBoardPanel* ResolveProjMaster(const CFrameCmdContext& ctx, CFrameBoardPanel& board) {
  if (!IsBoardProjCopy(board)) return &board;
  for (const auto& entry : board.GetRelations().Relations()) {
    if (entry.second.type != kRelMaster) continue;
    CFrameElemBase* master = ctx.Container().GetElemByGuid(entry.second.guid, kElemKindBoard);
    // The first master relation decides; if it leads nowhere, later ones are not tried.
    return dynamic_cast<CFrameBoardPanel*>(master);
  }
  return nullptr;
}

CFrameBoardPanel* ResolveProjMaster(CFrameBoardPanel& board) {
  if (!IsBoardProjCopy(board)) return &board;
  const CFrameCmdContext* ctx = board.CmdContext();
  // Relations are resolved through the context's container, so a copy without a context yields
  // null even if it has a master relation.
  return ctx != nullptr ? ResolveProjMaster(*ctx, board) : nullptr;
}

bool CFrameBoardPanel::GetOrigin3D(FrameVec& out) {
  out = GetBoardOrigin3D(*this);
  return true;
}

double CFrameBoardPanel::GetProjZoom() { return GetBoardProjZoom(*this); }

void SyncLevelWith(CFrameBoardPanel& copy, CFrameBoardPanel& master) {
  // Brings the copy to the master's absolute height although it may sit on another story. With the
  // master at level 0.5 on a story at 3.0 and the copy on a story at 0, diff is 3.0 and the copy's
  // level becomes 3.5.
  const double diff = StoryLevelOf(master) - StoryLevelOf(copy);
  double& level = copy.Elem().object.level;
  const double wanted = diff + master.Elem().object.level;
  if (std::fabs(wanted - level) > kLevelTolerance) TakeElemField(copy, level, wanted);
  copy.GetParams().SetNumIfChanged("iProjLevelOff", diff);
}

int GetBoardProjAxes(CFrameBoardPanel& board, FrameVec& x, FrameVec& y, FrameVec& view) {
  // For a board that is no copy the three vectors are left unset, so the caller has to test the
  // result before using them.
  if (board.IsProjection(nullptr) != kBoardProjCode) return 0;
  GetBoardProjCamAxes(board, x, y, view);
  return kBoardProjCode;
}

// For an ordinary board this is its own plane. For a copy it is the plane facing the camera
// through the master's 3D origin, or through the origin of the copy's own plane when no master is
// found.
void GetBoardPlanePoly(CFrameBoardPanel& board, CPlanePoly& out) {
  if (!IsBoardProjCopy(board)) {
    out = board.PlanePoly();
    return;
  }
  FrameVec x, y, v;
  GetBoardProjCamAxes(board, x, y, v);
  CFrameBoardPanel* master = ResolveProjMaster(board);
  const FrameVec origin = master != nullptr ? GetBoardOrigin3D(*master) : board.PlanePoly().Origin();
  PlaneEq eq;
  eq.a = v.x;
  eq.b = v.y;
  eq.c = v.z;
  // Puts the origin on the plane a*x + b*y + c*z + d = 0. Looking along (0, 0, 1) with the origin
  // at z = 3.1 gives d = -3.1.
  eq.d = -v.Dot(origin);
  out.Clear();
  out.SetRect(eq, x, y, origin, 1, 1);
}

bool GetBoardOutlineIn(CFrameBoardPanel& board, const CPlanePoly& target, CklgeoPoly& out) {
  // Cleared first, so a false for an unfinished outline leaves no old contour in out.
  out.Clear();
  if (!board.Outline().IsFinished()) return false;
  return target.ProjectPolyFrom(board.PlanePoly(), &out, false, true);
}

// --- the board's own projection operations -------------------------------------------

void CFrameBoardPanel::GetPlanePoly(CPlanePoly& out) { GetBoardPlanePoly(*this, out); }

bool CFrameBoardPanel::GetOutlineIn(const CPlanePoly& target, CklgeoPoly& out) {
  return GetBoardOutlineIn(*this, target, out);
}

bool CFrameBoardPanel::ProjInit(const ProjViewRecord& view, IFramePlankHandler& masterHandler, Int16 floor) {
  auto* master = dynamic_cast<CFrameBoardPanel*>(&masterHandler);
  // Checked before anything is written, so a refused view or master leaves this board unchanged.
  if (view.kind != kBoardProjCode || master == nullptr) return false;
  kl::CParamHandler& p = GetParams();
  p.GetNumX("iProjCode");  // a part without it cannot hold a copy
  TakeIfDiffers(*this, Elem().header.floorInd, floor);
  p.SetNumIfChanged("iShowIn2D", 1);
  p.SetNumIfChanged("iUseCutPlane2D", 0);
  p.SetNumIfChanged("iUseCutPlaneProj", 0);
  // From here on IsBoardProjCopy answers true for this board.
  p.SetNumIfChanged("iProjCode", kBoardProjCode);
  double turn = 0, tilt = 0, roll = 0;
  CalcProjCamAngles(view.camera, turn, tilt, roll);
  // GetBoardProjCamAxes reads these three back, so they must be stored before the ID offsets are
  // worked out at the end.
  p.SetNumIfChanged("iProjCamAngle", turn);
  p.SetNumIfChanged("iProjCamRot", tilt);
  p.SetNumIfChanged("iProjCamTilt", roll);
  if (view.section) {
    p.SetNumIfChanged("iProjCutDepth", 1);
    // The sign is turned round: a master origin at signed distance -0.5 from the section plane is
    // stored as 0.5.
    p.SetNumIfChanged("iProjCutDist", -view.plane.SignedDistance(GetBoardOrigin3D(*master)));
    p.SetNumIfChanged("iPanelBlock", 0);
  }
  // A view drawn at a zoom (a drawing's view) keeps it without being a section.
  if (view.section || view.scale != 1.0) p.SetNumIfChanged("iProjZoom", view.scale);
  // Shown on its own story only.
  HostObjectPart& o = Elem().object;
  TakeIfDiffers(*this, o.showFloorsAbove, Int16(0));
  TakeIfDiffers(*this, o.showFloorsBelow, Int16(0));
  TakeIfDiffers(*this, o.showAllAbove, UInt8(0));
  TakeIfDiffers(*this, o.showAllBelow, UInt8(0));
  // Needs the copy's final story, so it has to come after floorInd was set above.
  SyncLevelWith(*this, *master);
  // Clears the group, which the duplicate would otherwise share with its master.
  TakeIfDiffers(*this, Elem().header.groupGuid, API_Guid{});

  // The ID sits on the board's largest inner rectangle: across it in its middle,
  // 0.2 above its lower edge along the master's height axis, or at its middle when
  // it is lower than 0.4. For a plain sheet that rectangle is the sheet; a sheet
  // round a door gets its number on the sheet, not in the doorway.
  const CklgeoPoly& outline = Outline();
  // Both are measured from the middle of the outline's box, because AddId2DItem adds the offsets
  // to a box middle. If no inner rectangle is found they stay 0 and the ID sits in that middle.
  double along = 0, up = 0;
  KlgeoBox inner;
  if (LargestInnerRect(outline, inner)) {
    const PGPOLYEXT& d = outline.desc;
    const double h = inner.yMax - inner.yMin;
    // For the 3 x 2.5 sheet with a door whose left strip spans x 0 to 1, along is (0 + 1 - 0 - 3)
    // / 2 = -1 and up is 0 + 0.2 - 1.25 = -1.05.
    along = (inner.xMin + inner.xMax - d.xMin - d.xMax) / 2;
    up = inner.yMin + (h < 0.4 ? h / 2 : 0.2) - (d.yMin + d.yMax) / 2;
  }
  CFramePlankFrame frame;
  master->GetBottomLine3D(frame);
  // A mirrored master shows its outline's x the other way.
  const FrameVec across = master->Elem().object.reflected != 0 ? frame.X * -1.0 : frame.X;
  FrameVec x, y, v;
  GetBoardProjCamAxes(*this, x, y, v);
  // Projects the 3D offset onto the camera's axes. Seen face-on, with x along the board and y
  // upward, the result is (along, up); seen from above, the part from up drops out.
  p.SetNumIfChanged("iID2Xoff", across.Dot(x) * along + frame.Z.Dot(x) * up);
  p.SetNumIfChanged("iID2Yoff", across.Dot(y) * along + frame.Z.Dot(y) * up);
  return true;
}

// With a null record this is a plain query for the projection code. With a record it also fills in
// the master's geometry as the camera sees it, placed at the copy's position.
int CFrameBoardPanel::IsProjection(CFrameProjGeom* record) {
  if (!IsBoardProjCopy(*this)) return 0;
  if (record == nullptr) return kBoardProjCode;
  ResetPolyResult(*record);
  GetBoardProjCamAxes(*this, record->axisX, record->axisY, record->viewDir);
  const API_Coord at = Elem().object.pos;
  record->x = at.x;
  record->y = at.y;
  CFrameBoardPanel* master = ResolveProjMaster(*this);
  // The copy still reports itself as a projection, but the record has just the axes and the
  // position, and valid is not set to true.
  if (master == nullptr) return kBoardProjCode;
  const FrameVec origin = GetBoardOrigin3D(*master);
  record->masterBegin = origin;
  record->valid = true;
  CFramePlankFrame frame;
  master->GetBottomLine3D(frame);
  // The master's origin maps to the copy's position, so points are taken relative to it before
  // they are projected on the axes.
  const FrameVec e = frame.E - origin;
  record->bottomLine.Set(at.x, at.y, at.x + e.Dot(record->axisX), at.y + e.Dot(record->axisY));
  if (record->outline != nullptr) {
    CklgeoPoly& out = *record->outline;
    out.Clear();
    const CPlanePoly& pp = master->PlanePoly();
    const CklgeoPoly& o = pp.outline;
    for (const CklgeoVertex& vx : o.vertices) {
      // The walk ends at the first vertex carrying this status bit; it and those behind it do not
      // reach the projected outline.
      if (vx.status & 0x10) break;
      const FrameVec w = pp.PlaneToWorld(vx.x, vx.y) - origin;
      out.AddPoint(at.x + w.Dot(record->axisX), at.y + w.Dot(record->axisY));
      if (vx.status & PGEdgeContourEnd) out.CloseContour();
    }
    // An outline that cannot be finished is handed back empty, not half built.
    if (!out.Finish()) out.Clear();
  }
  return kBoardProjCode;
}

// --- following ---------------------------------------------------------------------------

void CopyBoardFrom(CFrameBoardPanel& board, CFrameBoardPanel& source) {
  // Runs in both directions in ProjToMaster. Position, level, story and angle are not taken here,
  // since a copy has its own place in the drawing; BoardMasterToProj and ProjToMaster handle
  // those.
  const std::string id = source.GetId();
  if (board.GetId() != id) board.SetId(id.c_str());
  for (const char* name : kCopyGroup) board.TakeParamFrom(source, name);
  // An unfinished source outline is skipped, so the board keeps the one it has.
  if (source.Outline().IsFinished()) {
    board.SetOutline(source.Outline());
  }
  HostElementRecord& to = board.Elem();
  const HostElementRecord& from = source.Elem();
  TakeIfDiffers(board, to.header.layer, from.header.layer);
  TakeIfDiffers(board, to.object.mat, from.object.mat);
  TakeIfDiffers(board, to.object.cutFill, from.object.cutFill);
  TakeIfDiffers(board, to.object.cutFillPen, from.object.cutFillPen);
  TakeIfDiffers(board, to.object.cutFillBgPen, from.object.cutFillBgPen);
  TakeIfDiffers(board, to.object.pen, from.object.pen);
}

void BoardMasterToProj(const CFrameCmdContext& ctx, int code, CFrameBoardPanel& copy, CFrameBoardPanel& master,
                       CFrameBoardPanel* masterBefore, CFrameBoardPanel* copyBefore) {
  if (code != kBoardProjCode) return;
  // For a copy with this flag its earlier position is restored, which needs both previous states.
  // Without them the function logs and returns before changing anything.
  if ((copy.flags & kBoardFlagCopyMirrored) != 0) {
    if (copyBefore == nullptr || masterBefore == nullptr) {
      ctx.Log(&copy.Guid(), "MasterToProj: no previous projection - please update element manually");
      return;
    }
    TakeIfDiffers(copy, copy.Elem().object.pos, copyBefore->Elem().object.pos);
  }
  // Done before the master's plane is handed to the copy at the end, so the copy receives the
  // normalized outline.
  master.NormalizeOutline();
  if (masterBefore != nullptr) {
    masterBefore->NormalizeOutline();
    // The copy's position follows the master only if the previous master is known and the change
    // did not start on the copy. A null masterBefore therefore means: leave the copy where it is.
    if ((copy.flags & kBoardFlagChangedOnCopy) == 0 && IsBoardProjCopy(copy)) {
      FrameVec x, y, v;
      GetBoardProjCamAxes(copy, x, y, v);
      const double z = GetBoardProjZoom(copy);
      const FrameVec m = GetBoardOrigin3D(master) - GetBoardOrigin3D(*masterBefore);
      const API_Coord at = copy.Elem().object.pos;
      // The master's 3D shift is projected on the camera's axes and scaled. A shift of 1.0 along x
      // at zoom 0.5 moves the copy by 0.5.
      TakeIfDiffers(copy, copy.Elem().object.pos, API_Coord{at.x + m.Dot(x) * z, at.y + m.Dot(y) * z});
    }
  }
  SyncLevelWith(copy, master);
  TakeIfDiffers(copy, copy.Elem().object.reflected, UInt8(0));
  TakeIfDiffers(copy, copy.Elem().object.angle, master.Elem().object.angle);
  copy.PlanePoly() = master.PlanePoly();
}

bool CFrameBoardPanel::ProjToMaster(const CFrameCmdContext& ctx, CFrameBoardPanel& master, CFrameBoardPanel& copy,
                                    CFrameBoardPanel& copyBefore, CFrameBoardPanel* further) {
  const double z = GetBoardProjZoom(copy);
  if (!IsBoardProjCopy(copy)) return false;
  // Keeps the master's state from before the changes below, for BoardMasterToProj to measure the
  // shift against. The flag marks this helper as never to be saved.
  std::unique_ptr<CFrameElemBase> duplicate = master.DuplicateElem(0);
  auto* before = dynamic_cast<CFrameBoardPanel*>(duplicate.get());
  before->flags |= kElemFlagNeverSave;
  FrameVec x, y, v;
  GetBoardProjCamAxes(copy, x, y, v);
  copy.NormalizeOutline();
  copyBefore.NormalizeOutline();
  if (master.McListLoaded()) master.SaveAndFreeMcList();
  CopyBoardFrom(master, copy);
  const API_Coord now = copy.Elem().object.pos, then = copyBefore.Elem().object.pos;
  const double dx = now.x - then.x, dy = now.y - then.y;
  // Turns the copy's shift in the drawing into a 3D shift along the camera's axes. In a view whose
  // y axis points upward, dragging the copy up gives a z part, which ends in the master's level.
  const FrameVec m = std::hypot(dx, dy) > kMoveTolerance ? x * dx + y * dy : FrameVec{};
  const double dl = copy.Elem().object.level - copyBefore.Elem().object.level;
  HostObjectPart& o = master.Elem().object;
  if (m.Length() > 0 || dl != 0) {
    // Inverse of the scaling in BoardMasterToProj: a copy at zoom 0.5 dragged by 0.5 along x moves
    // its master by 1.0.
    TakeElemField(master, o.pos, API_Coord{o.pos.x + m.x / z, o.pos.y + m.y / z});
    TakeElemField(master, o.level, o.level + (m.z + dl) / z);
  }
  // Must follow the change of position and level, because BoardMasterToProj copies the master's
  // plane to the copy.
  master.UpdatePlane(false);
  if (master.McListLoaded()) master.SaveAndFreeMcList();
  // The old master is passed on just when the level changed. After a mere drag null goes in, since
  // the copy already lies where it was dragged and would otherwise be shifted a second time.
  BoardMasterToProj(ctx, kBoardProjCode, copy, master, std::fabs(dl) > kLevelTolerance ? before : nullptr, further);
  // BoardMasterToProj has normalized the master's outline since the first transfer, so the copy
  // takes the values back to match.
  CopyBoardFrom(copy, master);
  return true;
}

CFrameBoardPanel& MakeBoardProjectionCopy(const CFrameCmdContext& ctx, CFrameBoardPanel& master,
                                          const ProjViewRecord& view, Int16 story, bool inElementDrawing) {
  // The copy's link to its master is stored by guid, so a master without one could not be found
  // again.
  if (IsNullGuid(master.Guid()))
    kl::ThrowAcadException(APIERR_NOTSUPPORTED, "Projection: the master is not a created board");
  std::unique_ptr<CFrameElemBase> made = master.DuplicateElem(0);
  auto* copy = dynamic_cast<CFrameBoardPanel*>(made.get());
  if (copy == nullptr || !copy->ProjInit(view, master, story))
    kl::ThrowAcadExceptionGuid(APIERR_NOTSUPPORTED, master.Guid(), "Projection: the board cannot be projected");
  // The duplicate has no element ID of its own: the copy shows its master's.
  const std::string id = master.GetId();
  if (copy->GetId() != id) copy->SetId(id.c_str());
  FrameVec x, y, v;
  GetBoardProjCamAxes(*copy, x, y, v);
  const double z = GetBoardProjZoom(*copy);
  const FrameVec origin = GetBoardOrigin3D(master);
  // Places the copy at the master's origin as the camera sees it. Origin (4, 2, 3) with x = (1, 0,
  // 0), y = (0, 0, 1) and zoom 0.5 gives (2, 1.5). Later moves in BoardMasterToProj are shifts
  // from here.
  TakeElemField(*copy, copy->Elem().object.pos, API_Coord{origin.Dot(x) * z, origin.Dot(y) * z});
  // Ownership passes to the container with this call, so the code below works with the registered
  // board.
  auto& registered = dynamic_cast<CFrameBoardPanel&>(ctx.Container().Add(std::move(made)));
  registered.SaveElem(true, false);
  // Linked both ways: the master's relation names the copy, and the copy's kRelMaster relation is
  // what ResolveProjMaster looks for.
  master.GetRelations().Add(inElementDrawing ? kRelDrawingCopy : kRelProjCopy, registered.Guid());
  registered.GetRelations().Add(kRelMaster, master.Guid());
  return registered;
}

// --- the 2D ID ---------------------------------------------------------------------------

void CFrameBoardPanel::AddId2DItem(Int64 owner, IFrameCleanupProj::ItemList& items, const CLine2D& line,
                                   const KlgeoBox& box) {
  kl::CParamHandler& p = GetParams();
  // A missing parameter counts as 0, so no ID is shown unless it is switched on.
  if (int(NumOr(p, "iShowID2D", 0)) == 0) return;
  std::string text = GetId();
  char sep[257] = {};
  if (p.GetStr("iShowIDSep", sep, sizeof sep) && sep[0] != '\0') {
    // The text after the last separator is shown: "A-12-7" with "-" becomes "7". An ID without the
    // separator is shown in full.
    const std::size_t at = text.rfind(sep);
    if (at != std::string::npos) text = text.substr(at + std::strlen(sep));
  }
  const double a = NumOr(p, "iFontSize", 0) * 0.0115;
  // The width is estimated from the text's length, not measured: three characters at font size 10
  // give a height of 0.115 and a width of 3 * 0.115 * 0.8 = 0.276.
  const double l = double(text.size()) * a * 0.8;
  const double cx = (box.xMin + box.xMax) / 2 + NumOr(p, "iID2Xoff", 0);
  const double cy = (box.yMin + box.yMax) / 2 + NumOr(p, "iID2Yoff", 0);
  auto item = std::make_shared<IFrameCleanupProj::CFrameCleanupProjItem>();
  item->owner = owner;
  item->poly.SetRect(cx - l / 2, cy - a / 2, cx + l / 2, cy + a / 2);
  double ux = line.dx, uy = line.dy;
  const double len = std::hypot(ux, uy);
  // A line without length has no direction; x is used then, which also avoids dividing by zero.
  if (len > 0) {
    ux /= len;
    uy /= len;
  } else {
    ux = 1;
    uy = 0;
  }
  // Reference direction n (the line's left normal); placements n, -n, -u, u.
  item->axisCos = -uy;
  // For a line along x, u is (1, 0) and n becomes (0, 1).
  item->axisSin = ux;
  item->dirX = ux;
  item->dirY = uy;
  item->negX = -ux;
  item->negY = -uy;
  item->kind1 = kBoardIdItemKind;
  item->kind2 = 4;
  items.push_back(item);
}

double CFrameBoardPanel::MoveId2D(IFrameCleanupProj::CFrameCleanupProjItem& item, double dx, double dy, bool apply) {
  kl::CParamHandler& p = GetParams();
  const double ox = NumOr(p, "iID2Xoff", 0), oy = NumOr(p, "iID2Yoff", 0);
  CklgeoPoly& r = item.poly;
  // Taken before the rectangle is moved below, so the centre is the one before the shift.
  const double cx0 = r.IsFinished() ? (r.desc.xMin + r.desc.xMax) / 2 : 0;
  const double cy0 = r.IsFinished() ? (r.desc.yMin + r.desc.yMax) / 2 : 0;
  // Without apply neither the parameters nor the rectangle change, so a caller can try out a
  // shift.
  if (apply) {
    p.SetNumIfChanged("iID2Xoff", ox + dx);
    p.SetNumIfChanged("iID2Yoff", oy + dy);
    // The rectangle moves by the same amount as the stored offsets, which keeps the item in step
    // with what AddId2DItem would build next time.
    if (r.IsFinished()) r.SetRect(r.desc.xMin + dx, r.desc.yMin + dy, r.desc.xMax + dx, r.desc.yMax + dy);
  }
  if (!r.IsFinished()) return 0;
  const double px = cx0 + ox + dx, py = cy0 + oy + dy;
  return r.DistToPoint(px, py, false);
}
