// The board pass of the change application, a board's take-over of the user's
// host edits, and the cut tables of insulation boards.
#include "Boards/BoardUpdate.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Boards/BoardProjection.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlgeoOps/PolyOffset.hpp"
#include "KlgeoOps/PolyTransform.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/Relations.hpp"

namespace {

constexpr double kEndOffsetTolerance = 0.0001;
constexpr double kEdgeOffsetTolerance = 0.00001;
constexpr double kCutTblTolerance = 0.00001;
constexpr double kAngleTolerance = 0.0001;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr std::size_t kLastModParChars = 32;
// A relation flagged so is not followed to its layer.
constexpr UInt8 kLayerRelSkip = 2;

double NumOr(kl::CParamHandler& p, const char* name, double fallback) {
  double v = fallback;
  return p.GetNum(name, v) ? v : fallback;
}

bool EqualNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  // The casts matter: tolower is undefined for a negative char, which letters outside ASCII can
  // be.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Rotates v about axis by angle in radians, counterclockwise when seen against the axis, which
// must have unit length. X turned about Z by 90 degrees gives Y. Both cut table functions build on
// this sense of rotation.
FrameVec Turn(const FrameVec& v, const FrameVec& axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1 - c));
}

// Null stays null, but a handler that is not a board still throws in AsBoard.
CFrameBoardPanel* AsBoardOrNull(CFrameElemBase* handler) {
  return handler != nullptr ? &AsBoard(*handler) : nullptr;
}

// The step the element model fills, in the program's registry.
struct SBoardUpdateEntries {
  BoardCutTableStep cutTables = nullptr;
};

}  // namespace

// The class alone is not enough: the kind mask must carry the board bit as well, otherwise this
// throws.
CFrameBoardPanel& AsBoard(CFrameElemBase& handler) {
  auto* board = dynamic_cast<CFrameBoardPanel*>(&handler);
  if (board == nullptr || (board->kindMask & kElemKindBoard) == 0) throw std::runtime_error("CFrameBoardPanel");
  return *board;
}

// --- the user's host edits -----------------------------------------------------------------

std::string LastModifiedParam(CFrameBoardPanel& board) {
  // The host's text may fill its whole field: the buffer is terminated here.
  char text[kLastModParChars + 1] = {};
  // If the parameter cannot be read the name is empty, and ApplyBoardHostEdits then takes the
  // route of the end offsets.
  if (!board.GetParams().GetStr("iLastModPar", text, sizeof text)) return std::string();
  text[kLastModParChars] = '\0';
  return std::string(text);
}

// Turns what the user changed in the host into a new outline. The last modified parameter chooses
// the route: for iPolygon an edge offset in the table, otherwise the offsets of the two ends. The
// outline is normalized at the end on both routes, even if nothing moved.
void ApplyBoardHostEdits(CFrameBoardPanel& board) {
  kl::CParamHandler& p = board.GetParams();
  if (!EqualNoCase(LastModifiedParam(board), "iPolygon")) {
    const double begin = NumOr(p, "iXMinOff", 0);
    if (std::fabs(begin) > kEndOffsetTolerance) {
      board.TrimEnds(begin, 0);
      // The offset is now part of the outline; left standing, it would trim the board again on the
      // next pass.
      p.SetNumIfChanged("iXMinOff", 0);
    }
    const double end = NumOr(p, "iXMaxOff", 0);
    if (std::fabs(end) > kEndOffsetTolerance) {
      board.TrimEnds(0, end);
      p.SetNumIfChanged("iXMaxOff", 0);
    }
  } else {
    kl::CParamArrayRef table;
    // The offset sits in the fourth column, so a narrower table has none to read.
    if (p.GetArrayParam("iPolygon", table) && table.Columns() > 3) {
      CklgeoPoly poly;
      int edge = -1;
      double offset = 0;
      for (Int32 row = 0; row < table.Rows(); ++row) {
        poly.AddPoint(table.GetNum(row, 0), table.GetNum(row, 1));
        if (table.GetNum(row, 2) < 0) poly.CloseContour();
        const double d = table.GetNum(row, 3);
        // Only the first row with a real offset counts, and its row number is the edge to move.
        // The loop goes on because the remaining rows are still needed for the polygon.
        if (edge < 0 && std::isfinite(d) && std::fabs(d) > kEdgeOffsetTolerance) {
          edge = int(row);
          offset = d;
        }
      }
      CklgeoPolyResultList moved;
      // The outline is replaced only when the move leaves exactly one polygon. If the edge
      // vanishes into nothing or the board falls apart into several, the old outline stays.
      if (edge >= 0 && poly.Finish() && klgeo::OffsetEdge(poly, edge, offset, moved) && moved.size() == 1)
        board.SetOutline(moved[0]);
    }
  }
  board.NormalizeOutline();
}

void CFrameBoardPanel::ApplyHostEdits() { ApplyBoardHostEdits(*this); }

// Repeats on the master a mirroring the user did on a projection copy. The mirror line in the
// drawing becomes a plane in space that holds the line and the view direction. It needs the copy
// as it was before the edit, since axes, zoom and position are read from it.
bool BoardMirrorFromCopy(const CFrameCmdContext& ctx, CFrameBoardPanel& master, CFrameBoardPanel& copyBefore,
                         const HostEditTransformation& edit) {
  if (copyBefore.IsProjection(nullptr) != kBoardProjCode) return false;
  FrameVec x, y, v;
  GetBoardProjCamAxes(copyBefore, x, y, v);
  // A length in the drawing is the model's times the zoom.
  const double z = GetBoardProjZoom(copyBefore);
  const API_Coord at = copyBefore.Elem().object.pos;
  // Drawing offsets are divided by the zoom: at zoom 0.5, 1 m from the copy's position is 2 m in
  // the model.
  const FrameVec point =
      GetBoardOrigin3D(master) + (x * (edit.origin.x - at.x) + y * (edit.origin.y - at.y)) * (1.0 / z);
  // Perpendicular to the mirror line within the view: a line running along y, direction (0, 1),
  // gives n = x.
  FrameVec n = x * edit.direction.y - y * edit.direction.x;
  const double length = n.Length();
  // A mirror line without direction gives no plane, and scaling by its length would divide by
  // zero.
  if (length < 1e-12) return false;
  n = n * (1.0 / length);
  PlaneEq plane;
  plane.a = n.x;
  plane.b = n.y;
  plane.c = n.z;
  // Chosen so that a*x + b*y + c*z + d is 0 at the point.
  plane.d = -n.Dot(point);
  return master.Mirror(ctx, plane);
}

// Brings related into line with changed; code tells what related is to changed. A changed copy
// passes its edit to its master, a changed master updates its copy from the difference to its
// earlier state, and without that state a projection copy just takes over two parameters.
// CopyBoardFrom comes last on all three routes.
void CarryBoardChangeToRelated(const CFrameCmdContext& ctx, CFrameBoardPanel& related, Int32 code,
                               CFrameBoardPanel& changed, CFrameBoardPanel* changedBefore,
                               CFrameBoardPanel* relatedBefore) {
  // Lists still loaded are written back and freed first, so the steps below do not work beside an
  // open list.
  if (related.McListLoaded()) related.SaveAndFreeMcList();
  if (changed.McListLoaded()) changed.SaveAndFreeMcList();
  const bool toCopy = code == kRelProjCopy || code == kRelDrawingCopy;
  if (changedBefore != nullptr && code == kRelMaster) {
    changed.flags |= kBoardFlagChangedOnCopy;
    CFrameBoardPanel::ProjToMaster(ctx, related, changed, *changedBefore, relatedBefore);
    CopyBoardFrom(related, changed);
    return;
  }
  bool followed = false;
  if (changedBefore != nullptr && toCopy) {
    BoardMasterToProj(ctx, IsBoardProjCopy(related) ? kBoardProjCode : 0, related, changed, changedBefore,
                      relatedBefore);
    followed = true;
  }
  // Reached only without an earlier state, when there is no difference to follow. Each parameter
  // is copied only if both boards have it, and a failed copy throws instead of leaving the copy
  // half updated.
  if (toCopy && IsBoardProjCopy(related) && !followed) {
    kl::CParamHandler& p = related.GetParams();
    for (const char* name : {"iTiltAngle", "iPolygon"})
      if (p.FindParam(name) != nullptr && changed.GetParams().FindParam(name) != nullptr &&
          !p.Copy(name, changed.GetParams(), true))
        kl::ThrowAcadExceptionGuid(p.GetErrCode() != NoError ? p.GetErrCode() : APIERR_GENERAL, related.Guid(),
                                   "Copying parameter [%s] of the board failed", name);
  }
  CopyBoardFrom(related, changed);
}

// --- the board pass ------------------------------------------------------------------------

// The state before the change: without it a copy or master would follow wrongly,
// so a failure to build it fails the follow-up.
std::shared_ptr<CFrameElemBase> CFrameUpdateBoard::MakeSnapshot(const CFrameChangeRecord& change) {
  auto snapshot = std::make_shared<CFrameBoardPanel>();
  OpenSnapshot(*snapshot, change);
  return snapshot;
}

void CFrameUpdateBoard::OnMasterEdited(CFrameElemBase& changed, const CFrameChangeRecord&) {
  CFrameBoardPanel& board = AsBoard(changed);
  // A board marked as deleted is left as it is.
  if (board.DeleteState() == kDeleteNone) ApplyBoardHostEdits(board);
}

void CFrameUpdateBoard::OnCopyEdited(CFrameElemBase& changed, const CFrameChangeRecord& change) {
  OnMasterEdited(changed, change);
}

// Returns 0 only when both outlines are finished and cover the same area; an unfinished outline on
// either side counts as a difference.
int CFrameUpdateBoard::CompareMaster(CFrameElemBase& previousCopy, CFrameElemBase& master) {
  CFrameBoardPanel& a = AsBoard(previousCopy);
  CFrameBoardPanel& b = AsBoard(master);
  if (a.Outline().IsFinished() && b.Outline().IsFinished() && SameOutlineArea(a.Outline(), b.Outline())) return 0;
  return 1;
}

bool CFrameUpdateBoard::MirrorFromProjection(CFrameElemBase& master, CFrameElemBase&, CFrameElemBase& previousCopy,
                                             const HostEditTransformation* operation) {
  if (operation == nullptr) return false;
  return BoardMirrorFromCopy(ctx_, AsBoard(master), AsBoard(previousCopy), *operation);
}

// Mind the swapped roles: dependent is the board to be brought into line, and related is the one
// that changed.
void CFrameUpdateBoard::UpdateDependent(CFrameElemBase& dependent, Int32 relationType, CFrameElemBase& related,
                                        CFrameElemBase* previousRelated, CFrameElemBase* previousDependent) {
  CarryBoardChangeToRelated(ctx_, AsBoard(dependent), relationType, AsBoard(related), AsBoardOrNull(previousRelated),
                            AsBoardOrNull(previousDependent));
}

// Unlike AsBoard, this answers a foreign handler with null. The copy is a working state for the
// caller, so it is flagged never to be saved.
std::shared_ptr<CFrameElemBase> CFrameUpdateBoard::Clone(CFrameElemBase& handler) {
  auto* board = dynamic_cast<CFrameBoardPanel*>(&handler);
  if (board == nullptr) return nullptr;
  std::shared_ptr<CFrameElemBase> copy(board->DuplicateElem(0));
  copy->flags |= kElemFlagNeverSave;
  return copy;
}

// --- cut tables ----------------------------------------------------------------------------

namespace {

// Below these a plank and a board only touch: depth (m) and area (m2) in common.
constexpr double kCutDepth = 1e-6;
constexpr double kCutArea = 1e-8;

// A body seen on a plane: its outline in the plane's axes and its depth along the
// normal; `seen` false when it cannot be seen so.
SFrameCutFootprints::SFootprint FootprintOn(const CFramePlankBody& body, const CPlanePoly& plane) {
  SFrameCutFootprints::SFootprint foot;
  foot.seen = body.GetFaceOutline(plane, foot.outline, false, nullptr, nullptr, &foot.from, &foot.to);
  return foot;
}

// Whether the plank's body reaches into the board's: their outlines seen along the
// board's normal overlap, and so do their depths. A body that cannot be seen so is
// taken to cut.
bool CutsBoard(const SFrameCutFootprints::SFootprint& own, const SFrameCutFootprints::SFootprint& foot) {
  if (!own.seen || !foot.seen) return true;
  // Depths that merely meet do not cut: a board from 0 to 0.1 and a plank from 0.1 to 0.2 have 0
  // in common.
  if (std::fmin(own.to, foot.to) - std::fmax(own.from, foot.from) <= kCutDepth) return false;
  CklgeoPolyResultList common;
  Int16 error = 0;
  // No result without an error means no overlap; with an error the answer is unknown, and the
  // plank is taken to cut.
  if (!CklgeoPoly::Intersection(own.outline, foot.outline, common, error, nullptr, true)) return error != 0;
  double area = 0;
  for (std::size_t i = 0; i < common.size(); ++i) {
    double a = 0;
    // The sign of the area is dropped so that pieces cannot cancel each other out.
    if (common[i].GetArea(a)) area += std::fabs(a);
  }
  return area > kCutArea;
}

}  // namespace

// Compares directions only, so two parallel planes with different origins pass; UpdateCutTable
// makes up for the shift. With unit vectors the limit allows an angle of about 1.4e-6 radians.
bool SamePlaneAxes(const CPlanePoly& a, const CPlanePoly& b) {
  return a.Normal().Dot(b.Normal()) > 1 - 1e-12 && a.XDir().Dot(b.XDir()) > 1 - 1e-12;
}

// Writes one record of 24 values per cutting plank into the board's single-column iCutTbl and
// returns true only if the table changed. The footprints may be shared between calls for several
// boards, which spares measuring the planks again; that holds only while the planks stay as they
// are.
bool UpdateCutTable(const CFrameCmdContext& ctx, CFrameBoardPanel& board, const std::vector<API_Guid>& planks,
                    SFrameCutFootprints* footprints) {
  const CFramePlankBody body(&board);
  const FrameVec X = body.frame.X, Y = body.frame.Y, Z = body.frame.Z;
  CPlanePoly& plane = board.PlanePoly();
  const FrameVec origin = plane.Origin(), px = plane.XDir(), py = plane.YDir(), pn = plane.Normal();
  SFrameCutFootprints local;
  SFrameCutFootprints& feet = footprints != nullptr ? *footprints : local;
  // Stored outlines are in the axes of the stored plane, so a board with other axes has to start
  // afresh.
  if (!feet.planeSet || !SamePlaneAxes(plane, feet.plane)) {
    feet.plane = plane;
    feet.planks.clear();
    feet.planeSet = true;
  }
  // The board seen on its own plane, moved onto the footprints' plane.
  SFrameCutFootprints::SFootprint own = FootprintOn(body, plane);
  // The board is moved to the stored origin instead of the planks, which keeps the stored
  // footprints usable for the next board.
  const FrameVec offset = origin - feet.plane.Origin();
  const double dx = offset.Dot(feet.plane.XDir()), dy = offset.Dot(feet.plane.YDir()),
               dz = offset.Dot(feet.plane.Normal());
  if (own.seen && (dx != 0 || dy != 0)) klgeo::Move(own.outline, dx, dy);
  own.from += dz;
  own.to += dz;
  std::vector<double> values;
  for (const API_Guid& guid : planks) {
    CFrameElemBase* handler = ctx.Container().GetElemByGuid(guid, kElemKindsOwn);
    IFramePlankHandler* plank = handler != nullptr ? handler->ToPlank() : nullptr;
    if (plank == nullptr || plank->DeleteState() != kDeleteNone) continue;
    // Only a plank that reaches into the board cuts it: the members round a
    // cavity's piece of insulation stand beside it.
    auto seen = feet.planks.find(guid);
    if (seen == feet.planks.end())
      seen = feet.planks.emplace(guid, FootprintOn(CFramePlankBody(plank), feet.plane)).first;
    if (!CutsBoard(own, seen->second)) continue;
    CFramePlankFrame f;
    plank->GetBottomLine3D(f);
    const FrameVec p = f.X, q = f.Z;
    const FrameVec l = f.S - origin;
    // The board's axes are turned onto the plank's in three steps: a1 about z and a2 about y bring
    // x onto the plank's length, then a3 about x brings z onto the plank's Z. For a plank along
    // the board's Y, a1 is 90 degrees and a2 is 0. The order matters, since CutTableBodies repeats
    // it.
    FrameVec x = X, y = Y, z = Z;
    double a1 = 0, a2 = 0, a3 = 0;
    // When both components are almost 0 the angle has no meaning and rounding noise would decide
    // it, so it stays 0. The two tests below do the same.
    if (std::fabs(p.Dot(y)) + std::fabs(p.Dot(x)) > kAngleTolerance) {
      a1 = std::atan2(p.Dot(y), p.Dot(x));
      x = Turn(x, z, a1);
      y = Turn(y, z, a1);
    }
    if (std::fabs(p.Dot(z)) + std::fabs(p.Dot(x)) > kAngleTolerance) {
      a2 = std::atan2(p.Dot(z), p.Dot(x));
      x = Turn(x, y, -a2);
      z = Turn(z, y, -a2);
    }
    if (std::fabs(q.Dot(y)) + std::fabs(q.Dot(z)) > kAngleTolerance) a3 = -std::atan2(q.Dot(y), q.Dot(z));
    const double w = f.W, h = f.H;
    // The record holds a leading 1, the three turns in degrees, the length, the start in the
    // plane's axes and five section points, the last repeating the first. CutTableBodies reads
    // these places by index, so a change here must be made there too.
    const double row[24] = {1,      a1 * kDegreesPerRadian, a2 * kDegreesPerRadian, a3 * kDegreesPerRadian,
                            f.L,    l.Dot(px),              l.Dot(py),              l.Dot(pn),
                            5,      -w / 2,                 0,                      31,
                            w / 2,  0,                      31,                     w / 2,
                            h,      31,                     -w / 2,                 h,
                            31,     -w / 2,                 0,                      -1};
    values.insert(values.end(), std::begin(row), std::end(row));
  }
  // Without planks the table is one row.
  if (values.empty()) values.push_back(0);
  kl::CParamArrayRef table;
  if (!board.GetParams().GetArrayParam("iCutTbl", table)) return false;
  const Int32 rows = Int32(values.size());
  // Equal tables are left untouched, so the board is not marked as changed for rounding
  // differences alone.
  bool same = table.Rows() == rows;
  for (Int32 r = 0; same && r < rows; ++r) same = std::fabs(table.GetNum(r, 0) - values[std::size_t(r)]) <= kCutTblTolerance;
  if (same) return false;
  if (table.Rows() != rows && !table.Resize(rows))
    kl::ThrowAcadExceptionGuid(APIERR_MEMFULL, board.Guid(), "Library part parameter [%s] cannot hold %d rows",
                               "iCutTbl", int(rows));
  for (Int32 r = 0; r < rows; ++r) table.SetNum(r, 0, values[std::size_t(r)]);
  board.GetParams().SetChanged();
  return true;
}

// The way back from iCutTbl to the bodies UpdateCutTable wrote there. The single 0 of an empty
// table is shorter than a record and gives no body.
std::vector<CFramePlankFrame> CutTableBodies(CFrameBoardPanel& board) {
  std::vector<CFramePlankFrame> bodies;
  kl::CParamArrayRef table;
  if (!board.GetParams().GetArrayParam("iCutTbl", table)) return bodies;
  std::vector<double> v;
  for (Int32 r = 0; r < table.Rows(); ++r) v.push_back(table.GetNum(r, 0));
  // The turns are those UpdateCutTable measured, from the board's body axes; the
  // start lies in its plane's axes.
  const CFramePlankBody body(&board);
  const FrameVec X = body.frame.X, Y = body.frame.Y, Z = body.frame.Z;
  const CPlanePoly& plane = board.PlanePoly();
  constexpr std::size_t kRow = 24;
  for (std::size_t at = 0; at + kRow <= v.size(); at += kRow) {
    const double* row = &v[at];
    // A record that does not begin with 1 ends the reading, since the places after it can no
    // longer be relied on.
    if (row[0] != 1) break;
    bool finite = true;
    for (std::size_t k = 1; k < kRow; ++k) finite = finite && std::isfinite(row[k]);
    CFramePlankFrame f;
    f.L = row[4];
    f.W = row[12] - row[9];
    f.H = row[16];
    // A record with a size that is not positive, or a value that is not finite, is passed over and
    // the next one is still read.
    if (!finite || f.L <= 0 || f.W <= 0 || f.H <= 0) continue;
    const double a1 = row[1] / kDegreesPerRadian, a2 = row[2] / kDegreesPerRadian, a3 = row[3] / kDegreesPerRadian;
    const FrameVec x1 = Turn(X, Z, a1), y1 = Turn(Y, Z, a1);
    // Same order as when measuring: a2 turns about the y already turned by a1, and a3 about the
    // finished length axis.
    f.X = Turn(x1, y1, -a2);
    f.Z = Turn(Turn(Z, y1, -a2), f.X, a3);
    f.Y = f.Z.Cross(f.X);
    f.S = plane.Origin() + plane.XDir() * row[5] + plane.YDir() * row[6] + plane.Normal() * row[7];
    f.E = f.S + f.X * f.L;
    bodies.push_back(f);
  }
  return bodies;
}

// --- the step after both passes ------------------------------------------------------------

void CollectOwnerLayers(const CFrameCmdContext& ctx, const kl::GuidSet& elements, kl::GuidSet& owners) {
  for (const API_Guid& guid : elements) {
    // What the passes reached is open in the environment; nothing else is opened.
    CFrameElemBase* handler = ctx.Container().Find(guid);
    if (handler == nullptr || handler->DeleteState() != kDeleteNone) continue;
    IFramePlankHandler* plank = handler->ToPlank();
    // Only planks in the model itself lead to a layer; projections are left out.
    if (plank == nullptr || plank->IsProjection(nullptr) != 0) continue;
    // The first owner relation not flagged to skip; one with flags gives way to a
    // later one without.
    const CFrameRelation* owner = nullptr;
    for (const auto& entry : handler->GetRelations().Relations()) {
      const CFrameRelation& r = entry.second;
      if (r.type != kRelMemberOf || (r.flag2 & kLayerRelSkip) != 0) continue;
      if (owner == nullptr || (owner->flag2 != 0 && r.flag2 == 0)) owner = &r;
    }
    // A set, so a layer reached through several planks is listed once.
    if (owner != nullptr) owners.insert(owner->guid);
  }
}

// Until a step is set, or after null is passed, UpdateChangedBoards does nothing.
void SetBoardCutTableStep(BoardCutTableStep step) { Program().Get<SBoardUpdateEntries>().cutTables = step; }

// Runs after both passes, gathers the layers owning the planks they touched and hands them to the
// cut table step in one call, so a layer reached by both passes is handled once. boards may be
// null when there was no board pass.
void UpdateChangedBoards(const CFrameCmdContext& ctx, CFrameUpdateBase* boards, CFrameUpdateBase& planks) {
  const BoardCutTableStep cutTables = Program().Get<SBoardUpdateEntries>().cutTables;
  if (cutTables == nullptr) return;
  kl::GuidSet owners;
  for (CFrameUpdateBase* pass : {boards, &planks}) {
    if (pass == nullptr) continue;
    // Visited elements and recorded changes are joined, since an element may stand in only one of
    // the two.
    kl::GuidSet elements = pass->VisitedSet();
    for (const auto& entry : pass->Entries()) elements.insert(entry.first);
    CollectOwnerLayers(ctx, elements, owners);
  }
  if (!owners.empty()) cutTables(ctx, owners);
}
