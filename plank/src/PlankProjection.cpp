// Projection copies of timber planks: the view table, making a copy, keeping it
// in step with its master and carrying edits made on a copy back to the master.
#include "Plank/PlankProjection.hpp"

#include <cmath>
#include <cstring>
#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "GSRoot/Memory.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "GSRoot/RealMath.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlgeoOps/PolyTransform.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using GS::Pi;

// Moves and length changes below this are no change.
constexpr double kMoveTolerance = 0.00001;
// Level, length and offset changes below this are no change.
constexpr double kChangeTolerance = 0.0001;
// A scale below this is a table without one: scale 1.
constexpr double kMinScale = 0.001;
// Angles stand in iProjTbl in degrees and are computed in radians: multiply by this after reading,
// divide by it before writing.
constexpr double kDegree = Pi / 180.0;

// The columns of iProjTbl (1-based).
constexpr int kColKind = 1;
constexpr int kColFlags = 2;
constexpr int kColTurn = 3;
constexpr int kColRoll = 4;
constexpr int kColFree = 5;
constexpr int kColTilt = 6;
constexpr int kColSection = 7;
// The negated signed distance of the master's begin from the view's plane, filled for a section
// view only.
constexpr int kColDepth = 8;
// Filled for a section or a view drawn at another scale than 1; otherwise the cell stays 0, which
// GetProjScale reads as 1.
constexpr int kColScale = 9;

// The parameters a dependent takes from the plank it follows.
const char* const kFollowedParams[] = {"iPenID",           "iPenErr",
                                       "iPenNoCnc",        "iPenLocked",
                                       "iShowID3D",        "iPenMatID3D",
                                       "iRotAngle",        "zzyzx",
                                       "iMaxLen",          "iMatFixLen",
                                       "iUsageId",         "iQuality",
                                       "iPriority",        "iElemLocked",
                                       "iElemGroup",       "iElemModule",
                                       "iMatId",           "iMatIdBase",
                                       "iMatShape",        "iMc",
                                       "iMcStr",           "iCnc",
                                       "iCncFraming",      "iCncPackage",
                                       "iIncludeDim",      "iIncludeWeight",
                                       "iIncludeCutlist",  "cnc_matindex",
                                       "cnc_matname",      "iFlags",
                                       "iForceShow2D",     "iMatProfileTbl",
                                       "iMatProfileXzBeg", "iMatProfileXzMid",
                                       "iMatProfileXzEnd", "iFlagsCustom",
                                       "iProfBlock",       "iProfY1",
                                       "iProfY2",          "iWire3D"};
// Texts that always go from the model plank to its copy.
const char* const kModelToCopyParams[] = {"iMachiningText", "iMatName", "iCalcCustom1"};

// The result of GetNum is not looked at: a parameter it leaves unset counts as 0, the same as one
// that holds 0.
double Num(kl::CParamHandler& p, const char* name) {
  double value = 0;
  p.GetNum(name, value);
  return value;
}

void Write(kl::CParamHandler& p, const char* name, double value) { p.SetNumIfChanged(name, value); }

// Takes a parameter from the other plank. A parameter either plank lacks is passed
// over; a copy that fails for any other reason (memory) would lose the value and
// throws.
void TakeParam(CFramePlankHandlerPlank& to, CFramePlankHandlerPlank& from, const char* name) {
  kl::CParamHandler& p = to.GetParams();
  kl::CParamHandler& q = from.GetParams();
  if (p.FindParam(name) == nullptr || q.FindParam(name) == nullptr) return;
  if (!p.Copy(name, q, true))
    kl::ThrowAcadExceptionGuid(p.GetErrCode() != NoError ? p.GetErrCode() : APIERR_GENERAL, to.Guid(),
                               "Copying parameter [%s] of the projection failed", name);
}

CFramePlankFrame FrameOf(IFramePlankHandler& plank) {
  CFramePlankFrame frame;
  plank.GetBottomLine3D(frame);
  return frame;
}

// A vector too short to have a direction gives the zero vector instead of a division by nearly
// zero. MirrorMasterFromProjection relies on this to reject a mirror line without direction.
FrameVec Unit(const FrameVec& v) {
  const double length = v.Length();
  return length < 1e-12 ? FrameVec{} : v * (1.0 / length);
}

// The master of the copy as a timber plank: the environment's handler when one is
// open, else one held by `own`.
CFramePlankHandlerPlank* OpenMaster(CFramePlankHandlerPlank& copy, std::unique_ptr<IFramePlankHandler>& own) {
  // The result is null when the copy has no master relation, when the element cannot be read, or
  // when the master is not a timber plank. Without an open environment the returned pointer
  // belongs to `own`, so the caller has to keep `own` alive as long as it uses the master.
  const API_Guid guid = copy.ProjMasterGuid();
  if (IsNullGuid(guid)) return nullptr;
  if (CFrameOpEnv::Newest() != nullptr) return dynamic_cast<CFramePlankHandlerPlank*>(GetPlankX(guid, true));
  HostElementRecord record{};
  if (kl::GetElemByGuid(0, guid, record) != NoError) return nullptr;
  own = CreatePlankHandler(record, true);
  return dynamic_cast<CFramePlankHandlerPlank*>(own.get());
}

}  // namespace

// --- the view table ----------------------------------------------------------------------

void ResetPolyResult(CFrameProjGeom& record) {
  record.bottomLine.length = 0;
  record.x = record.y = 0;
  record.masterBegin = FrameVec{};
  record.valid = false;
  record.axisX = record.axisY = FrameVec{};
  // The outline belongs to the caller and may be null, which means that none is wanted.
  if (record.outline != nullptr) record.outline->Clear();
}

// Takes degrees. The tilt turns x about the view direction d, then the roll turns d about the
// tilted x, so the two steps cannot be swapped. The cross product keeps y square to both. With all
// three angles 0, d is (-1, 0, 0), x is (0, 1, 0) and y is (0, 0, 1): the drawing's y points up.
void FreeViewAxes(double turn, double roll, double tilt, FrameVec& x, FrameVec& y, FrameVec& d) {
  const double r = turn * kDegree, q = roll * kDegree, t = tilt * kDegree;
  d = FrameVec{-std::cos(r), -std::sin(r), 0};
  x = Geometry::TMRotateVect(FrameVec{-std::sin(r), std::cos(r), 0}, d, t);
  d = Geometry::TMRotateVect(d, x, -q);
  y = x.Cross(d);
}

// Finds the order of camera vectors that survives the way through the table: each candidate is
// turned into angles and back into axes, and the first that returns x and y wins. A dot product of
// 0.999 allows about 2.5 degrees of error. d needs no test because it follows from x and y. If
// neither candidate fits, the first is returned.
CFrameCamVectors FreeViewCamera(const FrameVec& x, const FrameVec& y, const FrameVec& d) {
  const CFrameCamVectors cameras[2] = {{d, x, y}, {x, y, d}};
  for (const CFrameCamVectors& c : cameras) {
    double turn = 0, tilt = 0, roll = 0;
    CalcProjCamAngles(c, turn, tilt, roll);
    FrameVec vx, vy, vd;
    FreeViewAxes(turn / kDegree, roll / kDegree, tilt / kDegree, vx, vy, vd);
    if (vx.Dot(x) > 0.999 && vy.Dot(y) > 0.999) return c;
  }
  return cameras[0];
}

// Reads a cell of the table's first row, which is the only row ProjInit makes. The column is
// 1-based here and 0-based in NumCell. A missing cell throws, and ProjInit calls this just for
// that error.
double CFramePlankHandlerPlank::ProjTblValue(int column) {
  kl::CParamHandler& p = GetParams();
  kl::CParamArrayRef table;
  if (!p.GetArrayParam("iProjTbl", table)) p.GetArrayParamX("iProjTbl", table);
  const double* cell = column >= 1 ? table.NumCell(0, column - 1, false) : nullptr;
  if (cell == nullptr) {
    char part[256] = "";
    p.GetLibPartName(part, sizeof part);
    kl::ThrowAcadExceptionGuid(APIERR_NOMORE, Guid(), "Library part [%s] parameter [iProjTbl] has no column %d", part,
                               column);
  }
  return *cell;
}

double CFramePlankHandlerPlank::GetProjScale() {
  const double scale = ProjTblValue(kColScale);
  return scale < kMinScale ? 1.0 : scale;
}

void CFramePlankHandlerPlank::GetFreeViewAxes(FrameVec& x, FrameVec& y, FrameVec& d) {
  FreeViewAxes(ProjTblValue(kColTurn), ProjTblValue(kColRoll), ProjTblValue(kColTilt), x, y, d);
}

// Callers have to compare the result with kProjFree before they use the axes. For another kind the
// axes are filled from the master's body but the result is still kProjNone; for a plank that is no
// copy they are not touched at all.
int CFramePlankHandlerPlank::GetProjAxes(const CFramePlankBody& masterBody, FrameVec& x, FrameVec& y, FrameVec& d) {
  if (Num(GetParams(), "iIsProjOnly") == 0) return kProjNone;
  if (ProjTblValue(kColKind) == kProjFree) {
    GetFreeViewAxes(x, y, d);
    return kProjFree;
  }
  x = masterBody.frame.X;
  y = masterBody.frame.Z;
  // The same handedness as in FreeViewAxes: there y is x cross d, which for unit vectors square to
  // each other makes d equal to y cross x.
  d = y.Cross(x);
  return kProjNone;
}

API_Guid CFramePlankHandlerPlank::ProjMasterGuid() {
  for (const auto& entry : GetRelations().Relations())
    if (entry.second.type == kRelMaster) return entry.second.guid;
  // Without a master relation the result is the null guid, which OpenMaster tests for.
  return API_Guid{};
}

// Answers in two ways. Without a record it returns the kind stored in the table and never opens
// the master. With a record it needs the master and returns only kProjFree or kProjNone; a copy of
// another kind then gets masterBegin, the axes and `valid`, but no line or outline.
int CFramePlankHandlerPlank::IsProjection(CFrameProjGeom* record) {
  if (Num(GetParams(), "iIsProjOnly") != 1) return kProjNone;
  if (record == nullptr) return static_cast<int>(ProjTblValue(kColKind));
  std::unique_ptr<IFramePlankHandler> own;
  CFramePlankHandlerPlank* master = OpenMaster(*this, own);
  if (master == nullptr) return kProjNone;
  // Reset only once the master is open: on the returns above, the record keeps what the caller had
  // in it.
  ResetPolyResult(*record);
  const CFramePlankBody body(master);
  record->masterBegin = body.frame.S;
  record->valid = true;
  if (GetProjAxes(body, record->axisX, record->axisY, record->viewDir) != kProjFree) return kProjNone;
  const FrameVec &x = record->axisX, &y = record->axisY;
  const FrameVec along = body.frame.E - body.frame.S;
  const API_Coord pos = Elem().object.pos;
  // The master's axis is laid into the drawing by its shares along x and y. With x = (0, 1, 0), a
  // master running 3 along Y and a copy at (10, 5), the line goes from (10, 5) to (13, 5).
  record->bottomLine.Set(pos.x, pos.y, pos.x + along.Dot(x), pos.y + along.Dot(y));
  record->x = pos.x;
  record->y = pos.y;
  if (record->outline != nullptr) {
    // The view plane through the begin point, its origin placed so that the begin
    // point lands on the copy's position.
    const FrameVec n = Unit(record->viewDir);
    // The last coefficient makes the equation zero at the master's begin point, so the plane
    // passes through it.
    PlaneEq plane{n.x, n.y, n.z, -n.Dot(body.frame.S)};
    CPlanePoly view;
    view.SetFrame(plane, x, y, body.frame.S - x * pos.x - y * pos.y);
    // A failed outline is emptied, so the caller does not get a half-built polygon.
    if (!body.GetFaceOutline(view, *record->outline, true)) record->outline->Clear();
  }
  return kProjFree;
}

// --- making a copy ---------------------------------------------------------------------------

void CFramePlankHandlerPlank::SetProjLevel(CFramePlankHandlerPlank& master) {
  // A story that is not found counts as level 0.
  auto level = [&](Int16 floor) {
    const HostStoryRecord* story = Stories().GetStory(floor);
    return story != nullptr ? story->level : 0.0;
  };
  // The copy may stand on another story than its master, so the difference of the story levels is
  // added to the master's level. Example: a master at 0.5 on a story at 3.0, with the copy on a
  // story at 0, gives d = 3.0 and a level of 3.5 for the copy.
  const double d = level(master.Elem().header.floorInd) - level(Elem().header.floorInd);
  const double wanted = d + master.Elem().object.level;
  if (std::fabs(wanted - Elem().object.level) > kChangeTolerance) TakeElemField(*this, Elem().object.level, wanted);
  Write(GetParams(), "iProjLevelOff", d);
}

// Turns this plank into a copy of the master. It returns false, with nothing changed, only when
// the master is not a timber plank; a part that cannot hold the table throws.
bool CFramePlankHandlerPlank::ProjInit(const ProjViewRecord& view, IFramePlankHandler& masterHandler, Int16 floor) {
  auto* master = dynamic_cast<CFramePlankHandlerPlank*>(&masterHandler);
  if (master == nullptr) return false;
  kl::CParamHandler& p = GetParams();
  p.GetNumX("iIsProjOnly");  // a part without it cannot hold a copy
  // The story has to be set before MasterToProj runs below, because SetProjLevel works out the
  // copy's level from it.
  TakeElemField(*this, Elem().header.floorInd, floor);
  // A fixed view shows the plank lying flat: its line runs along its own X axis from 0 to the
  // master's length.
  if (view.kind >= kProjFixedFirst && view.kind <= kProjFixedLast) {
    for (const char* name : {"iTiltAngle", "iBegX", "iBegY", "iBegZ", "iEndY", "iEndZ"}) Write(p, name, 0);
    Write(p, "iEndX", master->GetLength());
  }
  Write(p, "iIsProjOnly", 1);
  Write(p, "iShowIn2D", 1);
  Write(p, "iUseCutPlane2D", 0);
  Write(p, "iUseCutPlaneProj", 0);

  kl::CParamArrayRef table;
  p.GetArrayParamX("iProjTbl", table);
  if (!table.Resize(1))
    kl::ThrowAcadExceptionGuid(APIERR_MEMFULL, Guid(), "Library part parameter [iProjTbl] cannot hold a row");
  // Cells that are not put below have to read as 0, for instance the section column of a view that
  // is no section; the row may still hold values from earlier use.
  table.ClearNums();
  auto put = [&](int column, double value) {
    if (!table.SetNum(0, column - 1, value)) ProjTblValue(column);  // throws naming the missing column
  };
  put(kColKind, view.kind);
  put(kColFlags, view.flags);
  const FrameVec begin = FrameOf(*master).S;
  if (view.kind == kProjFree) {
    double turn = 0, tilt = 0, roll = 0;
    // The angles come out in radians and go into the table in degrees, so a turn of Pi / 2 is
    // stored as 90.
    CalcProjCamAngles(view.camera, turn, tilt, roll);
    put(kColTurn, turn / kDegree);
    put(kColRoll, roll / kDegree);
    put(kColFree, 1);
    put(kColTilt, tilt / kDegree);
    if (view.section) {
      put(kColSection, 1);
      // Positive when the master begins on the negative side of the plane: a signed distance of
      // -0.4 is stored as 0.4.
      put(kColDepth, -view.plane.SignedDistance(begin));
    }
    // A view drawn at a zoom (a drawing's view) keeps it without being a section.
    if (view.section || view.scale != 1.0) put(kColScale, view.scale);
  }
  Write(p, "iProjDelRelated", view.deleteRelated);
  p.SetStrIfChanged("iShow2dStrList", "");
  TakeElemField(*this, Elem().object.sizeFlag, UInt8(1));

  // There are no earlier states to compare with, so the copy's position is left as it is and only
  // its parameters, level and angle are taken from the master.
  MasterToProj(view.kind, *this, *master, nullptr, nullptr);
  TakeElemField(*this, Elem().header.groupGuid, API_Guid{});
  return true;
}

// --- a copy follows its master -----------------------------------------------------------------

void MasterToProj(int kind, CFramePlankHandlerPlank& copy, CFramePlankHandlerPlank& master,
                  CFramePlankHandlerPlank* masterBefore, CFramePlankHandlerPlank* copyBefore) {
  // A mirrored copy gets its position back from its state before the edit. Without both earlier
  // states nothing is updated and a message goes to the log.
  if ((copy.flags & kElemFlagProjMirrored) != 0) {
    if (copyBefore == nullptr || masterBefore == nullptr) {
      Settings().Log(&copy.Guid(), "MasterToProj: no previous projection - please update element manually");
      return;
    }
    TakeElemField(copy, copy.Elem().object.pos, copyBefore->Elem().object.pos);
  }
  // The copy moves with its master's begin point. It stays where it is when it was itself moved or
  // when the master's earlier state is not given.
  if (masterBefore != nullptr && (copy.flags & kElemFlagProjMoved) == 0) {
    const CFramePlankBody before(masterBefore);
    FrameVec x, y, d;
    if (copy.GetProjAxes(before, x, y, d) == kProjFree) {
      const FrameVec delta = FrameOf(master).S - before.frame.S;
      const double s = copy.GetProjScale();
      const API_Coord pos = copy.Elem().object.pos;
      // The master's move is split along the drawing's axes and brought to its scale. At a scale
      // of 0.02, a begin moved by 1.5 along x shifts the copy by 0.03.
      TakeElemField(copy, copy.Elem().object.pos, API_Coord{pos.x + delta.Dot(x) * s, pos.y + delta.Dot(y) * s});
    }
  }
  master.Placement().NormalisePlacement();

  kl::CParamHandler& c = copy.GetParams();
  kl::CParamHandler& m = master.GetParams();
  const double length = master.GetLength();
  // The iProjBeg and iProjEnd values are edits waiting to be carried to the master.
  // FollowFreeProjection calls this after it has applied them; left in place, they would be
  // applied again at the next edit.
  for (const char* name : {"iBegX", "iBegY", "iEndY", "iProjBegX", "iProjBegY", "iProjEndX", "iProjEndY"})
    Write(c, name, 0);
  // Holds for every kind at first; a free view of a plank that is not vertical replaces it below.
  Write(c, "iEndX", length);
  Write(c, "zzyzx", length);
  Write(c, "iTiltAngle", kind >= kProjFree ? Num(m, "iTiltAngle") : 0.0);
  copy.SetProjLevel(master);
  copy.Elem().object.reflected = 0;
  // The reflected flag is assigned directly, so it needs its own mark to be written.
  MarkElemField(copy, copy.Elem().object.reflected);
  MarkElemField(copy, copy.Elem().object.angle);

  if (kind < kProjFree) {
    TakeElemField(copy, copy.Elem().object.angle, 0.0);
  } else if (kind == kProjFree) {
    TakeElemField(copy, copy.Elem().object.angle, master.Elem().object.angle);
    // A vertical plank keeps iEndX as its length and iEndY as 0 from above; any other takes both
    // from the master.
    if (IsVerticalAngle(Num(m, "iTiltAngle")) == 0) {
      Write(c, "iEndX", Num(m, "iEndX"));
      Write(c, "iEndY", Num(m, "iEndY"));
    }
    Write(c, "iBegZ", 0);
    Write(c, "iEndZ", Num(m, "iEndZ"));
  }
}

// --- a master follows its copy ----------------------------------------------------------------

void FollowFreeProjection(CFramePlankHandlerPlank& master, CFramePlankHandlerPlank& copy,
                          CFramePlankHandlerPlank& copyBefore) {
  // Taken before anything is changed: at the end this state serves as the master's earlier one,
  // from which MasterToProj measures how far the copy still has to move.
  std::unique_ptr<CFramePlankHandlerPlank> masterBefore = master.ScratchCopy();
  for (const char* name : {"iTiltAngle", "iRotAngle", "iMc", "iMcStr"}) TakeParam(master, copy, name);
  // A machining list loaded before iMc and iMcStr were replaced would no longer match them, so it
  // is dropped here.
  master.FreeMcList();
  FrameVec x, y, d;
  if (copy.GetProjAxes(CFramePlankBody(&master), x, y, d) != kProjFree) return;

  kl::CParamHandler& c = copy.GetParams();
  const API_Coord now = copy.Elem().object.pos, then = copyBefore.Elem().object.pos;
  const double dx = now.x - then.x, dy = now.y - then.y;
  // The move in the drawing, in drawing units; the level and length changes of the
  // copy are the master's own (its level follows the master's, its zzyzx is the
  // master's length), so they are not scaled.
  const FrameVec drawingMove = std::hypot(dx, dy) > kMoveTolerance ? x * dx + y * dy : FrameVec{};
  const double levelChange = copy.Elem().object.level - copyBefore.Elem().object.level;
  // `real` tells whether the master changes by more than the drag in the drawing. After a pure
  // drag it stays false and the copy keeps the position the user gave it.
  bool real = std::fabs(levelChange) > kChangeTolerance;
  const FrameVec levelMove{0, 0, levelChange};
  const CFramePlankFrame frame = FrameOf(master);
  FrameVec endMove;
  // A vertical plank passes on a new length through zzyzx; only its end moves, along its own axis.
  if (IsVerticalAngle(Num(c, "iTiltAngle")) != 0) {
    const double stretch = Num(c, "zzyzx") - Num(copyBefore.GetParams(), "zzyzx");
    endMove = frame.X * stretch;
    real = real || std::fabs(stretch) > kChangeTolerance;
  }

  const double s = copy.GetProjScale();
  const double bx = Num(c, "iProjBegX"), by = Num(c, "iProjBegY");
  const double ex = Num(c, "iProjEndX"), ey = Num(c, "iProjEndY");
  // Values measured in the drawing are divided by its scale: at 0.02, a drag of 0.03 moves the
  // master by 1.5. The drag and the level change go to both ends, while the iProjBeg and iProjEnd
  // offsets move one end each.
  const FrameVec begin = frame.S + (x * bx + drawingMove + y * by) * (1.0 / s) + levelMove;
  const FrameVec end = frame.E + (x * ex + drawingMove + y * ey) * (1.0 / s) + levelMove + endMove;
  FrameVec up = frame.Z;
  // Moving one end turns the plank within the view, so its up vector has to turn by the same angle
  // or it would no longer be square to the axis. An axis that ran along x and now runs equally
  // along x and y goes from 0 to 45 degrees, and `up` turns by 45 degrees about x cross y.
  if (std::fabs(bx) + std::fabs(by) + std::fabs(ex) + std::fabs(ey) > kChangeTolerance) {
    const FrameVec before = frame.E - frame.S, after = end - begin;
    const double turn = std::atan2(after.Dot(y), after.Dot(x)) - std::atan2(before.Dot(y), before.Dot(x));
    up = Geometry::TMRotateVect(up, Unit(x.Cross(y)), turn);
    real = true;
  }

  master.SetBegEnd(begin, end, up, false);
  // The new ends can change the master's angles, so the copy takes them back to agree with it.
  TakeParam(copy, master, "iRotAngle");
  TakeParam(copy, master, "iTiltAngle");
  master.RecalcBeforeSave();
  // The list has to be saved before the two parameters are copied, or the copy would get the
  // machinings from before the recalculation.
  master.SaveMcList();
  TakeParam(copy, master, "iMc");
  TakeParam(copy, master, "iMcStr");
  if (real) {
    // The copy already stands where the user dragged it: only the rest of the
    // master's move is to move it.
    const FrameVec dragged = drawingMove * (1.0 / s);
    // Shifting the earlier state by the drag leaves only the remainder as a difference. With a
    // drag worth 1.5 and a level change of 0.2, MasterToProj sees a move of 0.2 and the drag is
    // not counted twice.
    masterBefore->Move(dragged.x, dragged.y, dragged.z);
  }
  MasterToProj(kProjFree, copy, master, real ? masterBefore.get() : nullptr, nullptr);
}

// Works in both directions. With kRelMaster the dependent is the master and `related` is its
// edited copy; with the two copy relations the dependent is the copy. The geometry is settled
// first, then the shared fields and parameters are taken over. Planks that are not timber planks
// are passed over silently.
void UpdateFromMaster(IFramePlankHandler& dependentHandler, int relationType, IFramePlankHandler& relatedHandler,
                      IFramePlankHandler* relatedBeforeHandler, IFramePlankHandler* dependentBeforeHandler) {
  auto* dependent = dynamic_cast<CFramePlankHandlerPlank*>(&dependentHandler);
  auto* related = dynamic_cast<CFramePlankHandlerPlank*>(&relatedHandler);
  if (dependent == nullptr || related == nullptr) return;
  auto* relatedBefore = dynamic_cast<CFramePlankHandlerPlank*>(relatedBeforeHandler);
  auto* dependentBefore = dynamic_cast<CFramePlankHandlerPlank*>(dependentBeforeHandler);
  // Both lists are written into their parameters and dropped, since the machinings are handed over
  // below as the raw parameters iMc and iMcStr.
  dependent->SaveAndFreeMcList();
  related->SaveAndFreeMcList();
  kl::CParamHandler& dp = dependent->GetParams();
  kl::CParamHandler& rp = related->GetParams();

  if (relationType == kRelMaster) {
    if (relatedBefore != nullptr) {
      if (related->IsProjection(nullptr) == kProjFree) {
        FollowFreeProjection(*dependent, *related, *relatedBefore);
      } else {
        kl::CParamHandler& bp = relatedBefore->GetParams();
        // Both values are positive when the plank gets longer. iBegX going from 0 to -0.2 gives a
        // beginMove of 0.2, and iEndX going from 3 to 3.5 gives an endMove of 0.5.
        const double beginMove = Num(bp, "iBegX") - Num(rp, "iBegX");
        const double endMove = Num(rp, "iEndX") - Num(bp, "iEndX");
        // The master takes the copy's machinings below; the update moves them with
        // the begin once it sees the master's begin moved.
        CFramePlankBody body(dependent);
        if (std::fabs(beginMove) > kMoveTolerance) dependent->MoveBegEnd(&body, beginMove, 0);
        if (std::fabs(endMove) > kMoveTolerance) dependent->MoveBegEnd(&body, 0, endMove);
      }
    }
  } else if (relationType == kRelProjCopy || relationType == kRelDrawingCopy) {
    const int kind = dependent->IsProjection(nullptr);
    if (relatedBefore != nullptr) {
      MasterToProj(kind, *dependent, *related, relatedBefore, dependentBefore);
    } else if (kind == kProjFree) {
      // Without the master's earlier state no move can be measured, so a free copy takes only its
      // tilt and its end coordinates and keeps its position.
      for (const char* name : {"iTiltAngle", "iBegY", "iEndY", "iBegX", "iEndX"}) TakeParam(*dependent, *related, name);
    }
  }

  HostElementRecord& de = dependent->Elem();
  const HostElementRecord& re = related->Elem();
  TakeElemField(*dependent, de.header.layer, re.header.layer);
  TakeElemField(*dependent, de.object.mat, re.object.mat);
  TakeElemField(*dependent, de.object.cutFill, re.object.cutFill);
  TakeElemField(*dependent, de.object.cutFillPen, re.object.cutFillPen);
  TakeElemField(*dependent, de.object.cutFillBgPen, re.object.cutFillBgPen);
  TakeElemField(*dependent, de.object.cutLinePen, re.object.cutLinePen);
  TakeElemField(*dependent, de.object.useOwnPen, re.object.useOwnPen);
  TakeElemField(*dependent, de.object.useOwnLtype, re.object.useOwnLtype);
  TakeElemField(*dependent, de.object.useOwnMat, re.object.useOwnMat);
  const std::string id = related->GetId();
  if (dependent->GetId() != id) dependent->SetId(id.c_str());
  const bool ownWidth = dp.FindParam("iWidth") != nullptr;
  // A part without iWidth has its size in the ratio fields, so these are taken over as well.
  if (!ownWidth) {
    TakeElemField(*dependent, de.object.xRatio, re.object.xRatio);
    TakeElemField(*dependent, de.object.yRatio, re.object.yRatio);
  }
  // This has to follow the geometry above. FollowFreeProjection hands the master's new iMc, iMcStr
  // and iRotAngle to the copy, so that taking them from the copy here does not bring back the
  // values from before the edit.
  for (const char* name : kFollowedParams) TakeParam(*dependent, *related, name);

  // These texts go from master to copy whichever plank was edited, so with kRelMaster they run
  // against the direction of the loop above and a change made to them on the copy is overwritten.
  CFramePlankHandlerPlank& model = relationType == kRelMaster ? *dependent : *related;
  CFramePlankHandlerPlank& projected = relationType == kRelMaster ? *related : *dependent;
  for (const char* name : kModelToCopyParams) TakeParam(projected, model, name);

  dependent->SetWidth(related->GetWidth());
  dependent->SetHeight(related->GetHeight());
}

// Carries a mirroring of the copy in its drawing over to the master. The axes, scale and position
// are read from the copy as it was before the mirroring. On false the master is unchanged.
bool MirrorMasterFromProjection(IFramePlankHandler& masterHandler, IFramePlankHandler&,
                                IFramePlankHandler* copyBeforeHandler, const HostEditTransformation& operation) {
  auto* master = dynamic_cast<CFramePlankHandlerPlank*>(&masterHandler);
  auto* before = dynamic_cast<CFramePlankHandlerPlank*>(copyBeforeHandler);
  if (master == nullptr || before == nullptr || before->IsProjection(nullptr) != kProjFree) return false;
  FrameVec x, y, d;
  before->GetFreeViewAxes(x, y, d);
  // The mirror line lies in the drawing; the master lies at the drawing's scale
  // from the copy's position.
  const double s = before->GetProjScale();
  const API_Coord at = before->Elem().object.pos;
  const CFramePlankFrame frame = FrameOf(*master);
  // A point of the mirror line in the model. At a scale of 0.02, with the copy at (10, 5) and the
  // line's origin at (10.04, 5), it lies 2 along x from the master's begin.
  const FrameVec point = frame.S + (x * (operation.origin.x - at.x) + y * (operation.origin.y - at.y)) * (1.0 / s);
  // The normal of the mirror plane, square to the line within the view: a line along the drawing's
  // y, direction (0, 1), gives n = x.
  const FrameVec n = Unit(x * operation.direction.y - y * operation.direction.x);
  if (n.Length() == 0) return false;
  auto reflect = [&](const FrameVec& p) { return p - n * (2.0 * n.Dot(p - point)); };
  // A direction is mirrored without the point; only positions depend on where the plane lies.
  const FrameVec up = frame.Z - n * (2.0 * n.Dot(frame.Z));
  master->SaveAndFreeMcList();
  master->SetBegEnd(reflect(frame.S), reflect(frame.E), up, false);
  // Built after SetBegEnd, so that the machinings are mirrored against the plank's new geometry.
  CFramePlankBody body(master);
  master->GetMcList().MirrorAcross(body);
  // Keeps the plank running with the drawing's x. Mirrored at 2 along x, a plank from 0 to 3 runs
  // from 4 to 1, so its axis points against x and it is reversed together with its machinings. The
  // small threshold keeps an axis nearly square to x from being flipped.
  if (body.frame.X.Dot(x) < -kSinOneDegree) {
    master->Reverse();
    master->GetMcList().Reverse(body);
  }
  master->SaveAndFreeMcList();
  return true;
}

int CompareProjectionWithMaster(IFramePlankHandler& copyBefore, IFramePlankHandler& master) {
  return copyBefore.CompareTyped(master, 0);
}

// --- the drawings that show a plank ---------------------------------------------------------------

namespace {

// The title of a plank drawing is marked out of date with this text in front.
constexpr Int32 kStrDrawingEdited = 66;  // "EDITED, UPDATE\n"

struct TitleMemo {
  HostElementMemo memo{};
  // Frees the memo on every way out of MarkDrawingTitle, the early returns included.
  ~TitleMemo() { kl::DisposeElemMemo(memo); }
};

// Puts the out-of-date prefix in front of the title's content unless it is there
// already; only the content is written, the title keeps its size. True when the
// title changed; a title that is gone or cannot be read is left alone.
bool MarkDrawingTitle(const API_Guid& title) {
  const std::string prefix = Settings().GetStr(kStrDrawingEdited);
  // The comparison leaves out the closing line break, so a title that stores the break in another
  // form still counts as marked. An empty prefix matches any title, which is then left unchanged.
  const std::string bare = !prefix.empty() && prefix.back() == '\n' ? prefix.substr(0, prefix.size() - 1) : prefix;
  HostElementRecord record{};
  TitleMemo memo;
  if (kl::GetElemByGuid(0, title, record) != NoError || record.header.typeID != HostElemType::Text ||
      HostElementGetMemo(&title, &memo.memo, HostMemoMask::TextContent) != NoError ||
      memo.memo.textContent == nullptr || *memo.memo.textContent == nullptr)
    return false;
  const GSSize size = BMGetHandleSize(memo.memo.textContent);
  // The handle's size bounds the search for the terminator, so content without one is not read
  // past its end.
  const std::string content(*memo.memo.textContent, strnlen(*memo.memo.textContent, std::size_t(size)));
  if (content.compare(0, bare.size(), bare) == 0) return false;
  const std::string marked = prefix + content;
  TitleMemo changed;
  changed.memo.textContent = BMAllocateHandle(GSSize(marked.size() + 1), ALLOCATE_CLEAR, 0);
  if (changed.memo.textContent == nullptr) return false;
  std::memcpy(*changed.memo.textContent, marked.c_str(), marked.size() + 1);
  // The empty mask names no field of the record, so only the text content passed with the memo is
  // changed.
  HostElementMask mask{};
  return HostElementChange(&record, &mask, &changed.memo, HostMemoMask::TextContent, true) == NoError;
}

}  // namespace

// With `guids`, a drawing that shows only this plank is collected there together with its items,
// and the result is true. Otherwise the drawing is kept and marked out of date, and the result
// tells whether its title was changed. With `repair`, the relations between plank, drawing and
// copies are also taken apart.
bool CFramePlankHandlerPlank::PrepareProjUpdate(kl::GuidSet* guids, bool repair) {
  if ((flags & kElemFlagProjRebuilt) != 0) return false;
  const CFrameRelation* link = GetRelations().FirstOfType(kRelProjLink);
  if (link == nullptr) return false;
  // Copied out of the relation because `link` points into the plank's own relations, from which
  // the repair below removes this drawing.
  const API_Guid drawing = link->guid;
  CFrameElemRelations parts;
  if (!parts.OpenGuid(drawing, false) || parts.error != NoError) return false;

  if (guids != nullptr) {
    if (repair) GetRelations().RemoveGuid(drawing);
    bool shared = false, changed = false;
    std::vector<API_Guid> copies;
    for (const auto& entry : parts.relations.Relations()) {
      const CFrameRelation& r = entry.second;
      // Another plank is also a source of this drawing, so it must not be collected on behalf of
      // this one alone.
      if (r.type == kRelDrawingSource && !(r.guid == Guid())) shared = true;
      if (r.type == kRelFrameProjItem && repair) copies.push_back(r.guid);
    }
    if (repair) {
      const std::size_t before = parts.relations.Size();
      CFrameRelation self;
      self.type = kRelDrawingSource;
      self.guid = Guid();
      if (parts.relations.Find(self) != nullptr) parts.relations.RemoveGuid(Guid());
      changed = parts.relations.Size() != before;
      for (const API_Guid& copyGuid : copies) {
        GetRelations().RemoveGuid(copyGuid);
        if (IFramePlankHandler* copy = GetPlankX(copyGuid, true)) {
          const CFrameRelation* back = nullptr;
          for (const auto& entry : copy->GetRelations().Relations())
            if (entry.second.type == kRelMaster && entry.second.guid == Guid()) back = &entry.second;
          // Removed only after the loop has ended, because removing an entry while running through
          // the relations would upset the iteration.
          if (back != nullptr) copy->GetRelations().RemoveGuid(Guid());
        }
      }
    }
    if (!shared) {
      guids->insert(drawing);
      for (const auto& entry : parts.relations.Relations()) {
        const Int32 type = entry.second.type;
        if (type == 0 || (type >= kRelDrawingItemFirst && type <= kRelDrawingItemLast)) guids->insert(entry.second.guid);
      }
      return true;
    }
    // Reached only for a shared drawing: its relations are written back if this plank was taken
    // out of them.
    if (changed) parts.Save(true);
  }

  // The drawing stays: it is out of date.
  SetProp(kPropForceUpdateProj, 1);
  const CFrameRelation* title = parts.relations.FirstOfType(kRelFramePlankTitle);
  // A title that already carries the prefix gives false, although the drawing has been flagged for
  // an update.
  return title != nullptr && MarkDrawingTitle(title->guid);
}

// --- ID labels of projection drawings ---------------------------------------------------------------

namespace {

// The label's height per unit of iFontSizeBase, the framed label's growth, and the
// width of a character per unit of height.
constexpr double kLabelHeightPerSize = 0.0115;
constexpr double kFramedLabelGrowth = 1.25;
constexpr double kCharWidthPerHeight = 0.8;
constexpr double kMinLabelLength = 0.0001;
constexpr long kStyleHorizontal = 0x2;
constexpr long kStyleFramed = 0x4;

std::size_t CharCount(const std::string& utf8) {
  std::size_t count = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

// Adds the plank's outline in any case and a second item for the ID label when the label is shown
// and has a length.
void CreateIdCleanupItem(CFramePlankHandlerPlank& plank, Int64 owner, IFrameCleanupProj::ItemList& items,
                         const CFrameProjLabelBox& box, const CklgeoPoly& outline) {
  auto shape = std::make_shared<IFrameCleanupProj::CFrameCleanupProjItem>();
  shape->poly = outline;
  shape->owner = owner;
  shape->kind1 = 0;
  shape->kind2 = 2;
  items.push_back(shape);

  kl::CParamHandler& p = plank.GetParams();
  if (Num(p, "iShowID") == 0) return;
  const long style = static_cast<long>(Num(p, "iShowIDStyle"));
  double height = Num(p, "iFontSizeBase") * kLabelHeightPerSize;
  if ((style & kStyleFramed) != 0 || Num(p, "iFillPenIDFrame") != 0) height *= kFramedLabelGrowth;
  // An estimate from the number of characters. With iFontSizeBase 2.5 the height is 0.02875, and a
  // three-character ID is 0.069 long; a frame raises the two to about 0.0359 and 0.0863.
  const double length = static_cast<double>(CharCount(plank.GetId())) * height * kCharWidthPerHeight;

  const double place = Num(p, "iIDPlace");
  const API_Coord anchor = place == 0
                               ? API_Coord{(box.corner1.x + box.corner2.x) / 2, (box.corner1.y + box.corner2.y) / 2}
                           : place > 0 ? box.corner2
                                       : box.corner1;
  // `back` is how far the text starts before the anchor. A horizontal label is centred on it at
  // each place. A label along the plank is centred only at place 0; below 0 it ends at corner1 and
  // above 0 it starts at corner2, before the offsets are added.
  double c = 1, s = 0, back = length / 2;
  if ((style & kStyleHorizontal) == 0) {
    c = box.cosA * box.orientation;
    s = box.sinA * box.orientation;
    back = place == 0 ? length / 2 : place < 0 ? length : 0;
  }
  const double along = Num(p, "iXoffID") - back, across = Num(p, "iYoffID") - height / 2;
  // Turns the offsets from the label's own axes into the drawing. With c = 0 and s = 1, along 0.1
  // and across -0.02 give the anchor plus (0.02, 0.1).
  const double x = anchor.x + c * along - s * across, y = anchor.y + s * along + c * across;
  CLine2D line;
  line.Set(x, y, x + c * length, y + s * length);
  // An empty ID has length 0 and gets no label item.
  if (line.length < kMinLabelLength) return;
  auto label = std::make_shared<IFrameCleanupProj::CFrameCleanupProjItem>();
  label->poly.SetLineStrip(line, -height);
  label->owner = owner;
  // CalcIdTextPos needs these two to turn a move in the drawing back into the label's offsets.
  label->axisCos = c;
  label->axisSin = s;
  label->dirX = line.Ux();
  label->dirY = line.Uy();
  label->negX = -label->dirX;
  label->negY = -label->dirY;
  label->kind1 = 2;
  label->kind2 = 4;
  items.push_back(label);
}

// Returns the distance from the label's shifted centre to its polygon. Without `move` the polygon
// is still in its old place and nothing is written; with it, the offsets and the polygon are
// shifted first and the distance is taken to the new place.
double CalcIdTextPos(CFramePlankHandlerPlank& plank, IFrameCleanupProj::CFrameCleanupProjItem& item, double dx,
                     double dy, bool move) {
  KlgeoBox bounds;
  item.poly.GetVertexBounds(bounds);
  const double x = (bounds.xMin + bounds.xMax) / 2 + dx, y = (bounds.yMin + bounds.yMax) / 2 + dy;
  if (move) {
    kl::CParamHandler& p = plank.GetParams();
    const double c = item.axisCos, s = item.axisSin;
    // The inverse of the turn in CreateIdCleanupItem, so that a label built again from the offsets
    // lands where it was moved. For a label running along y, c = 0 and s = 1, a move of dy = 0.3
    // adds 0.3 to iXoffID and nothing to iYoffID.
    Write(p, "iXoffID", Num(p, "iXoffID") + dy * s + c * dx);
    Write(p, "iYoffID", Num(p, "iYoffID") + c * dy - s * dx);
    klgeo::Move(item.poly, dx, dy);
  }
  return item.poly.DistToPoint(x, y, false);
}
