// The board panel handler: factory, opening, saving, properties, comparison and copy.
#include "Boards/BoardPanel.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "Boards/BoardProjection.hpp"
#include "Core/FrameSettings.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamCompare.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankHelpers.hpp"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
// WriteSizes leaves both the element record and the A and B parameters alone while a size moves by
// no more than this, so rounding noise alone does not count as a change.
constexpr double kSizeTolerance = 0.0001;

// Parameters a host copy's comparison with its source ignores.
const char* const kCopyIgnored[] = {"A", "B", "iLastModPar", "iShowIn2D", "iFill", "iFillFrom3D", "iUseRgb3D",
                                    "iUseCutPlane2D", "iUseCutPlaneProj", "iCutPlaneGlobZ", "iProjLevelOff",
                                    "iShowIDSep", "iShowDiaLine", "iDimLines", "iID2Xoff", "iID2Yoff", "iXoffID3D",
                                    "iYoffID3D", "iIDContent", "iDiaLineTbl", "iPanelBlock", nullptr};

// Parameters a board's display takes from another board (CopyDisplaySettings).
const char* const kDisplayGroup[] = {
    "iUseCutPlane2D", "iForceShow2D",    "iUseCutPlaneProj", "iCutPlaneGlobZ", "iShowID2D",   "iShowIDSep",
    "iShowIDStyle",   "iIDContent",      "iPenId",           "iPenLocked",     "iPenEdgeSaw", "iFill",
    "iFillFrom3D",    "iFillPenIDFrame", "iUseRgb3D",        "iPenMatID3D",    "iTransparency", "iRed",
    "iGreen",         "iBlue",           "iFontName",        "iFontSize",      "iPanelBlock", "iShowDiaLine",
    "iDimLines",      "iID2Xoff",        "iID2Yoff",         "iProjCutDepth",  "iProjCutDist", "iProjZoom",
    nullptr};

// Rounds to the nearest whole step, so values are compared as integers and equality carries over
// from one pair to the next, as a sort order needs. Closeness alone does not make two values
// equal: with a quantum of 0.0001, 0.00014 gives 1 and 0.00016 gives 2.
long long Quantised(double v, double quantum) { return std::llround(v / quantum); }

// Returns the fallback whenever GetNum reports failure, whatever it may have left in v. A
// parameter the library part lacks therefore reads as the caller's default instead of raising an
// error.
double NumOr(kl::CParamHandler& p, const char* name, double fallback) {
  double v = fallback;
  return p.GetNum(name, v) ? v : fallback;
}

}  // namespace

// The text is parsed once, on the first call; later calls return a reference to the same static
// object, so callers may keep it.
const API_Guid& BoardPanelGuid() {
  static const API_Guid guid = GS::Guid::Parse(kBoardPanelGuid);
  return guid;
}

// Tries the cheap test first: the same vertices in the same order with exactly equal values, arcs
// included. Any difference, even just another start vertex or a last-digit change, is not yet an
// answer and goes on to the geometric comparison.
bool SameOutlineArea(const CklgeoPoly& a, const CklgeoPoly& b) {
  if (a.vertices.size() == b.vertices.size()) {
    bool same = true;
    for (size_t i = 0; same && i < a.vertices.size(); ++i) {
      const CklgeoVertex& u = a.vertices[i];
      const CklgeoVertex& v = b.vertices[i];
      same = u.status == v.status && u.x == v.x && u.y == v.y && u.cx == v.cx && u.cy == v.cy && u.r == v.r;
    }
    if (same) return true;
  }
  return CklgeoPoly::IsSameArea(a, b);
}

// Answers 0 for a plank that is not a board, so callers can ask about any handler without testing
// its class first.
int GetBoardKind(IFramePlankHandler& plank) {
  auto* board = dynamic_cast<CFrameBoardPanel*>(&plank);
  return board != nullptr ? board->GetBoardKind() : 0;
}

std::pair<API_Guid, UInt32> CFrameTypeBoard::GetLibPartGuid() const { return {BoardPanelGuid(), kElemKindBoard}; }

// The context is set before the element opens, so code that runs during opening can already reach
// it; StoryLevel, for one, depends on it. With a null element the caller gets an empty handler
// that still has to be opened.
std::unique_ptr<IFramePlankHandler> CFrameTypeBoard::CreateHandler(const HostElementRecord* element,
                                                                    const CFrameCmdContext* context) {
  auto handler = std::make_unique<CFrameBoardPanel>();
  handler->cmdContext = context;
  if (element != nullptr) handler->OpenElem(element);
  return handler;
}

CFrameBoardPanel::CFrameBoardPanel() { kindMask = kElemKindBoard; }
CFrameBoardPanel::~CFrameBoardPanel() = default;

double CFrameBoardPanel::StoryLevel() const { return BoardStoryLevel(CmdContext(), Elem().header.floorInd); }

// Clearing lastWritten_ makes the first save after opening write the outline, since nothing is yet
// known to match the stored table. An element with a null GUID is not in the project yet: it skips
// the library part check, and no opened values are recorded for it.
void CFrameBoardPanel::PostOpen() {
  lastWritten_.Clear();
  if (IsNullGuid(Guid())) return IFramePlankHandler::PostOpen();
  if (!IsObject() ||
      !kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), Elem().object.libInd, GS::Guid(BoardPanelGuid())))
    kl::ThrowAcadExceptionGuid(APIERR_BADID, Guid(), "CFrameBoardPanel::PostOpen, not a board");
  UpdatePlane(true);
  if (Elem().object.reflected != 0) Unmirror();
  // Read after Unmirror, so these hold the state the board starts its editing with. WriteSawLines
  // compares against them later and reacts only to what changed since.
  openedSawLines_ = NumOr(GetParams(), "iSawLines", 0);
  openedPanelRot_ = NumOr(GetParams(), "iPanelRot", 0);
  openedKnown_ = true;
  IFramePlankHandler::PostOpen();
}

// The profile width decides first, whatever the type code says. The code is cut to a whole number
// before the ranges apply: 99.9 becomes 99 and is plain, 199.5 becomes 199 and is still profiled,
// 200 is insulation. InitNewBoard relies on these ranges when it writes 1 or 200.
int CFrameBoardPanel::GetBoardKind() {
  kl::CParamHandler& p = GetParams();
  if (NumOr(p, "iPanelProfDX", 0) > 0.0001) return kBoardKindProfiled;
  const double code = std::trunc(NumOr(p, "iTypeCode", 0));
  if (code < 100) return kBoardKindPlain;
  if (code > 199) return kBoardKindInsulation;
  return kBoardKindProfiled;
}

// Looks at the width alone, with a higher limit than GetBoardKind. A board with iTypeCode 150 and
// no iPanelProfDX is of the profiled kind but answers false here, so WriteDiaLine still gives it a
// line.
bool CFrameBoardPanel::IsProfiled() { return NumOr(GetParams(), "iPanelProfDX", 0) > 0.0005; }

// The stored offset counts from the outline's corner that the anchor names: 3 and 9 add the right
// edge, 7 and 9 the top, and other values leave it relative to the origin. With xMax 2.4, yMax
// 1.2, offset (0.1, 0) and anchor 9 the result is (2.5, 1.2). An unfinished outline adds nothing.
void CFrameBoardPanel::GetPanelAnchor(double& x, double& y) {
  kl::CParamHandler& p = GetParams();
  x = NumOr(p, "iPanelX", 0);
  y = NumOr(p, "iPanelY", 0);
  const int anchor = int(NumOr(p, "iPanelAnchor", 0));
  const CklgeoPoly& o = plane_.outline;
  const double right = o.IsFinished() ? o.desc.xMax : 0, top = o.IsFinished() ? o.desc.yMax : 0;
  if (anchor == 3 || anchor == 9) x += right;
  if (anchor == 7 || anchor == 9) y += top;
}

void CFrameBoardPanel::GetBottomLine3D(CFramePlankFrame& frame) {
  // A projection copy stands for its master: the master's placement with the
  // copy's own outline and thickness.
  CFrameBoardPanel* master = HasParams() ? ResolveProjMaster(*this) : this;
  // When no master can be resolved, the board falls back to its own placement rather than failing.
  if (master == nullptr) master = this;
  const HostObjectPart& o = master->Elem().object;
  const CklgeoPoly& outline = plane_.outline;
  const double length = outline.IsFinished() ? outline.desc.xMax : 0;
  const double height = outline.IsFinished() ? outline.desc.yMax : 0;
  const double thickness = HasParams() ? NumOr(GetParams(), "iThickness", 0) : 0;
  const double tilt = HasParams() ? NumOr(GetParams(), "iTiltAngle", kHalfPi) : kHalfPi;
  // The turn is measured from upright: a tilt of a quarter circle, also the default when the
  // parameter is missing, gives 0, and a tilt of 0 gives a quarter turn. A reflected master turns
  // the opposite way.
  double turn = kHalfPi - tilt;
  if (o.reflected != 0) turn = -turn;
  frame = CFramePlankFrame::FromPlacement(o.pos.x, o.pos.y, master->StoryLevel() + o.level, length, 0, 0, o.angle, 0, turn,
                                          thickness, height);
  // Both ends move by the same vector, half the thickness along the frame's Y, so the line's
  // length and direction stay as they were.
  const FrameVec shift = frame.Y * (thickness / 2);
  frame.S = frame.S + shift;
  frame.E = frame.E + shift;
}

// The value is reset to 0 first, so an unsupported kind returns false with a defined value. The
// include switches default to 1: a board whose library part lacks them is counted in dimensions,
// weight and cut list.
bool CFrameBoardPanel::GetProp(int kind, double& value) {
  value = 0;
  switch (kind) {
    case kPropProjOnly:
      value = NumOr(GetParams(), "iProjCode", 0) == 10 ? 1 : 0;
      return true;
    case kPropProjDelRelated:
    case kPropCnc:
      value = 1;
      return true;
    case kPropInDimensions:
      value = NumOr(GetParams(), "iIncludeDim", 1);
      return true;
    case kPropInWeight:
      value = NumOr(GetParams(), "iIncludeWeight", 1);
      return true;
    case kPropInCutList:
      value = NumOr(GetParams(), "iIncludeCutlist", 1);
      return true;
    default:
      return false;
  }
}

// Kinds other than the material id give an empty text and no error. For the material id a missing
// parameter is an error, so an empty result there means the stored text itself is empty.
void CFrameBoardPanel::GetTextProp(int kind, std::string& out) {
  out.clear();
  if (kind != kTextPropMaterialId) return;
  char buf[256] = {};
  if (!GetParams().GetStr("iMatId", buf, sizeof buf))
    kl::ThrowAcadExceptionGuid(kFrameError, Guid(), "Parameter %s is missing.", "iMatId");
  out = buf;
}

// A missing or zero weight marks the density as unknown and fills in 1.1, so check known before
// relying on the figure. Otherwise the parameter is scaled down by a thousand: 650 gives 0.65.
void CFrameBoardPanel::GetWeightInfo(CFrameWeightInfo& info) {
  const double perM3 = NumOr(GetParams(), "iWeightM3", 0);
  info.known = perM3 != 0;
  info.density = info.known ? 0.001 * perM3 : 1.1;
  info.area = 0;
}

void CFrameBoardPanel::GetMcTbl(CFrameMcList& list) { list.LoadFromParams(this, 0); }
void CFrameBoardPanel::PutMcTbl(CFrameMcList& list) { list.SaveToParams(this, 0); }

void CFrameBoardPanel::MoveBegEnd(CFramePlankBody*, double beginMove, double endMove) { TrimEnds(beginMove, endMove); }

const char* const* CFrameBoardPanel::CopyIgnoredParams() { return kCopyIgnored; }

const char* const* CFrameBoardPanel::DisplayParams() { return kDisplayGroup; }

// A parameter missing on either side is passed over silently, but a copy that fails raises an
// exception. If the handler reports no error code of its own, the general one is used, so the
// exception never carries NoError.
void CFrameBoardPanel::TakeParamFrom(CFrameBoardPanel& source, const char* name) {
  kl::CParamHandler& mine = GetParams();
  kl::CParamHandler& theirs = source.GetParams();
  if (mine.FindParam(name) == nullptr || theirs.FindParam(name) == nullptr) return;
  if (!mine.Copy(name, theirs, true))
    kl::ThrowAcadExceptionGuid(mine.GetErrCode() != NoError ? mine.GetErrCode() : APIERR_GENERAL, Guid(),
                               "Copying parameter [%s] of the board failed", name);
}

void CFrameBoardPanel::CopyDisplaySettings(CFrameBoardPanel& source) {
  // A parameter one of the two parts lacks is not part of that board's display.
  for (const char* const* name = kDisplayGroup; *name != nullptr; ++name) TakeParamFrom(source, *name);
  // Story, layer and group live in the element header, not in the parameters, so they are taken
  // separately. StoryLevel reads floorInd, so taking another story can also change the height
  // GetBottomLine3D reports.
  TakeElemField(*this, Elem().header.floorInd, source.Elem().header.floorInd);
  TakeElemField(*this, Elem().header.layer, source.Elem().header.layer);
  TakeElemField(*this, Elem().header.groupGuid, source.Elem().header.groupGuid);
}

// The null GUID makes the copy a new element instead of a second handler of this one. createdFrom
// keeps the first source through repeated copying: if B was copied from A, a copy of B also names
// A.
std::unique_ptr<CFrameElemBase> CFrameBoardPanel::DuplicateElem(UInt32) {
  auto copy = std::make_unique<CFrameBoardPanel>();
  HostElementRecord record = Elem();
  record.header.guid = API_Guid{};
  copy->OpenElemCopy(record, GetParams());
  // PostOpen clears lastWritten_, so these assignments have to follow the opening. Outline and
  // last written outline travel together, so the copy judges changes against the same table
  // content as its source.
  copy->plane_ = plane_;
  copy->lastWritten_ = lastWritten_;
  copy->createdFrom = IsNullGuid(createdFrom) ? Guid() : createdFrom;
  copy->cmdContext = cmdContext;
  return copy;
}

// --- saving -------------------------------------------------------------------------

bool CFrameBoardPanel::WriteOutlineIfChanged() {
  // Returns true only when the table was really rewritten, which WriteSawLines takes as its signal
  // to recalculate. lastWritten_ is updated only after the write, so a board whose table could not
  // be reached is tried again at the next save.
  if (!plane_.outline.IsFinished()) return false;
  if (lastWritten_.IsFinished() && SameOutlineArea(lastWritten_, plane_.outline)) return false;
  kl::CParamArrayRef table;
  if (!GetParams().GetArrayParam("iPolygon", table)) return false;
  // Columns 4 to 6 (saw lines, over-cut marks) follow in WriteSawLines.
  PolyToParamTable(plane_.outline, table, false);
  lastWritten_ = plane_.outline;
  return true;
}

void CFrameBoardPanel::WriteSawLines(bool outlineChanged) {
  kl::CParamHandler& p = GetParams();
  const double saw = NumOr(p, "iSawLines", 0);
  // Only the lowest bit of iSawLines asks for the flags: 1 and 3 go on, 2 stops here. Projection
  // copies, with iProjCode 10, are left out.
  if ((long(saw) & 1) == 0 || NumOr(p, "iProjCode", 0) == 10) return;
  bool again = outlineChanged;
  // With an unchanged outline the flags are still stale if saw lines were off at opening or the
  // panel rotation has moved since. Without opened values there is nothing to compare with, and
  // only an outline change counts.
  if (!again && openedKnown_)
    again = (long(openedSawLines_) & 1) == 0 || std::fabs(openedPanelRot_ - NumOr(p, "iPanelRot", 0)) > 0.00001;
  if (again) CalcSawLineFlags();
}

void CFrameBoardPanel::WriteSizes() {
  const CklgeoPoly& o = plane_.outline;
  if (!o.IsFinished()) return;
  kl::CParamHandler& p = GetParams();
  const double width = o.desc.xMax - o.desc.xMin;
  double depth = o.desc.yMax - o.desc.yMin;
  if (NumOr(p, "iProjCode", 0) != 10) {
    const double tilt = NumOr(p, "iTiltAngle", kHalfPi);
    // The second size is the depth the tilted board covers, not its height. With height 2.5 and
    // thickness 0.0125, an upright board gets 0.0125 and one with tilt 0 gets 2.5. A projection
    // copy skips this and keeps the full outline height.
    depth = std::cos(tilt) * depth + std::sin(tilt) * NumOr(p, "iThickness", 0);
  }
  HostObjectPart& obj = Elem().object;
  // The record's ratio and the parameter describe the same size, so both are written under one
  // condition and cannot drift apart.
  if (std::fabs(width - obj.xRatio) > kSizeTolerance) {
    TakeElemField(*this, obj.xRatio, width);
    p.SetNumIfChanged("A", width);
  }
  if (std::fabs(depth - obj.yRatio) > kSizeTolerance) {
    TakeElemField(*this, obj.yRatio, depth);
    p.SetNumIfChanged("B", depth);
  }
  double area = 0;
  o.GetArea(area);
  // The sign of the computed area is dropped, so the direction in which the contour runs does not
  // matter.
  p.SetNumIfChanged("iArea", std::fabs(area));
  p.SetNumIfChanged("iCurrWidth", width);
  // Takes the height straight from the outline, whereas B holds the tilted depth.
  p.SetNumIfChanged("iCurrHeight", o.desc.yMax - o.desc.yMin);
}

// Finds the rectangle, laid along the panel direction, that covers the outline in whole profile
// widths. Example: rotation 0, anchor (0, 0), width 1.0, outline 4 by 2.5. Along runs from 0 to 4,
// across from -2.5 to 0; across snaps to -3, giving a corner at (0, 3), DXnorm 3 and DYnorm 4.
void CFrameBoardPanel::WritePanelNorm() {
  kl::CParamHandler& p = GetParams();
  const double dx = NumOr(p, "iPanelProfDX", 0);
  // Besides skipping boards without a profile, this keeps the divisions by dx below away from
  // zero. Written as a negated comparison, it also turns away a NaN.
  if (!(dx > 0.0001) || !plane_.outline.IsFinished()) return;
  double ax = 0, ay = 0;
  GetPanelAnchor(ax, ay);
  const double rot = NumOr(p, "iPanelRot", 0);
  const double ux = std::cos(rot), uy = std::sin(rot);
  // Across: positive to the right of the pattern direction.
  const double rx = uy, ry = -ux;
  double minAcross = 1e300, maxAcross = -1e300, minAlong = 1e300, maxAlong = -1e300;
  for (const CklgeoVertex& v : plane_.outline.vertices) {
    // Only the outer contour counts; holes lie inside it and could not widen the extent.
    if (v.status & PGEdgeHoleBegin) break;
    if (v.status & 0x10) break;
    const double px = v.x - ax, py = v.y - ay;
    const double along = px * ux + py * uy, across = px * rx + py * ry;
    minAcross = std::min(minAcross, across);
    maxAcross = std::max(maxAcross, across);
    minAlong = std::min(minAlong, along);
    maxAlong = std::max(maxAlong, along);
  }
  // If no vertex was read, the start values still stand with the minimum above the maximum, and
  // nothing may be written from them.
  if (minAcross > maxAcross) return;
  // A value within 0.0001 of a multiple keeps that multiple.
  auto snap = [dx](double v, bool up) {
    // Without this test, rounding noise could add a whole profile width: with dx 1.0, a value of
    // 2.00005 would be raised to 3 instead of staying 2.
    const double k = std::round(v / dx);
    if (std::fabs(v - k * dx) <= 0.0001) return k * dx;
    return (up ? std::ceil(v / dx) : std::floor(v / dx)) * dx;
  };
  // The lower side is snapped first and the width measured from the snapped value, so the width
  // also covers the strip gained by rounding down.
  const double lo = snap(minAcross, false);
  const double width = snap(maxAcross - lo, true);
  p.SetNumIfChanged("iPanelXnorm", ax + ux * minAlong + rx * lo);
  p.SetNumIfChanged("iPanelYnorm", ay + uy * minAlong + ry * lo);
  p.SetNumIfChanged("iPanelDXnorm", width);
  p.SetNumIfChanged("iPanelDYnorm", maxAlong - minAlong);
}

// The line runs from the highest vertex on the left edge to the lowest on the right edge and is
// clipped to the outline, so a notch or hole can split it into several segments. Profiled boards
// and unfinished outlines get none.
void CFrameBoardPanel::WriteDiaLine() {
  kl::CParamArrayRef table;
  if (!GetParams().GetArrayParam("iDiaLineTbl", table)) return;
  const CklgeoPoly& o = plane_.outline;
  std::vector<Seg2D> parts;
  if (!IsProfiled() && o.IsFinished()) {
    const double left = o.desc.xMin, right = o.desc.xMax;
    double high = -1e100, low = 1e100;
    for (const CklgeoVertex& v : o.vertices) {
      if (v.status & 0x10) break;
      if (std::fabs(v.x - left) <= 0.0001) high = std::max(high, v.y);
      if (std::fabs(v.x - right) <= 0.0001) low = std::min(low, v.y);
    }
    // A start value still in place means that no vertex lies on that edge; there is then no end
    // point and no line.
    if (high > -1e99 && low < 1e99) o.ClipLine(left, high, right, low, parts, false, true, true, 0.0001);
  }
  if (parts.empty()) {
    // No line leaves the table with a single row, fewer than the four rows a segment takes.
    if (table.Rows() != 1) table.Resize(1);
    return;
  }
  // Each segment takes four rows of one column, in the order x1, y1, x2, y2. Two segments make 8
  // rows, and the second one's x1 is in row 4.
  const Int32 rows = Int32(parts.size() * 4);
  if (table.Rows() != rows) table.Resize(rows);
  for (size_t i = 0; i < parts.size(); ++i) {
    const double v[4] = {parts[i].x1, parts[i].y1, parts[i].x2, parts[i].y2};
    for (int k = 0; k < 4; ++k) table.SetNumIfChanged(Int32(i * 4 + size_t(k)), 0, v[k]);
  }
}

// The order matters: the outline goes first, because its result tells WriteSawLines whether the
// flags kept in the same table must be calculated again. A deleted board, or one told to skip,
// writes no parameters, but the base class step still runs.
bool CFrameBoardPanel::PrepareSave(bool doSave, bool checkDelete) {
  if (!skipPrepareSave && HasParams() && DeleteState() == kDeleteNone) {
    if (McListLoaded()) SaveMcList();
    const bool changed = WriteOutlineIfChanged();
    WriteSizes();
    WritePanelNorm();
    WriteDiaLine();
    WriteSawLines(changed);
    sawLinesShown = NumOr(GetParams(), "iSawLines", 0) != 0;
  }
  return IFramePlankHandler::PrepareSave(doSave, checkDelete);
}

// --- comparison ---------------------------------------------------------------------

namespace {

// The outline's contours as vertex lists with their contour-end and arc flags.
struct OutlineVertex {
  double x, y;
  bool end, arc;
};
// Contours stay in one flat list and are told apart only by the end flag on their last vertex.
std::vector<OutlineVertex> Vertices(const CklgeoPoly& poly) {
  std::vector<OutlineVertex> out;
  for (const CklgeoVertex& v : poly.vertices) {
    if (v.status & 0x10) break;
    out.push_back({v.x, v.y, (v.status & PGEdgeContourEnd) != 0, (v.status & PGEdgeArc) != 0});
  }
  return out;
}

// Compares instead of subtracting, so widely separated values cannot overflow and turn the order
// around.
int Sign(long long a, long long b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The quanta of the comparison: sizes, then outline coordinates.
constexpr double kSizeQuantum = 0.00001;
constexpr double kOutlineQuantum = 0.0001;
// The machining column the comparison leaves out (the machining's id).
constexpr UInt32 kMcIdColumnMask = 1u << 15;

// The place in the contour [start, end] its comparison starts from: its lowest
// vertex (x, then y, on the outline's quanta), the first of equals.
size_t LowestInContour(const std::vector<OutlineVertex>& v, size_t start, size_t end) {
  size_t best = start;
  for (size_t j = start + 1; j <= end; ++j) {
    const auto kj = std::make_tuple(Quantised(v[j].x, kOutlineQuantum), Quantised(v[j].y, kOutlineQuantum));
    const auto kb = std::make_tuple(Quantised(v[best].x, kOutlineQuantum), Quantised(v[best].y, kOutlineQuantum));
    if (kj < kb) best = j;
  }
  // An offset within the contour, not an index into the whole list: callers add it to their
  // counter and wrap around at the contour's length.
  return best - start;
}

// An array parameter as the comparison reads it; false when there is none.
bool ArrayOf(kl::CParamHandler& p, const char* name, kl::ArrayData& out) {
  // The result points into the parameter's own memory, so use it before the parameter is changed
  // or resized. An array parameter without data still returns true, with no bytes set.
  const HostAddParType* r = p.FindParam(name);
  if (r == nullptr || r->typeMod != HostParType::ArrayKind) return false;
  out.typeID = r->typeID;
  out.dim1 = r->dim1;
  out.dim2 = r->dim2;
  if (r->value.array != nullptr) {
    out.bytes = *r->value.array;
    out.size = std::size_t(BMGetHandleSize(r->value.array));
  }
  return true;
}

}  // namespace

// Compares from cheap to costly and stops at the first difference: sizes, texts, outline,
// machinings. ReadCompareBytes has to cover the same values with the same rounding, so a change to
// either method needs its match in the other.
int CFrameBoardPanel::CompareSameKind(IFramePlankHandler* other, int) {
  auto* b = dynamic_cast<CFrameBoardPanel*>(other);
  if (b == nullptr) {
    // Another kind: by its type name, then by GUID, so the order never depends on
    // where the handlers lie in memory.
    if (int c = std::strcmp(TypeName(), other->TypeName())) return c < 0 ? -1 : 1;
    const std::string g1 = GS::Guid(Guid()).ToString(), g2 = GS::Guid(other->Guid()).ToString();
    return g1 < g2 ? -1 : (g1 > g2 ? 1 : 0);
  }
  // The machinings are compared through their parameters, so lists still held in memory on either
  // side must be written back first.
  if (McListLoaded()) SaveMcList();
  if (b->McListLoaded()) b->SaveMcList();
  kl::CParamHandler& pa = GetParams();
  kl::CParamHandler& pb = b->GetParams();
  for (const char* name : {"iThickness", "iWidth", "iHeight"})
    if (int c = Sign(Quantised(NumOr(pa, name, 0), kSizeQuantum), Quantised(NumOr(pb, name, 0), kSizeQuantum)))
      return c;
  for (const char* name : {"iMatId", "iCncPackage"}) {
    char ta[256] = {}, tb[256] = {};
    if (pa.GetStr(name, ta, sizeof ta) && pb.GetStr(name, tb, sizeof tb))
      if (int c = std::strcmp(ta, tb)) return c < 0 ? -1 : 1;
  }
  const std::vector<OutlineVertex> va = Vertices(plane_.outline), vb = Vertices(b->plane_.outline);
  // Equal counts let one index serve both lists below. As the end flags are then checked vertex by
  // vertex, a contour also has the same bounds in both.
  if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
  size_t start = 0;
  for (size_t i = 0; i < va.size(); ++i) {
    if (va[i].end != vb[i].end) return va[i].end ? 1 : -1;
    if (va[i].arc != vb[i].arc) return va[i].arc ? 1 : -1;
    // The last vertex closes its contour even without an end flag, so no trailing vertices escape
    // the comparison.
    if (!va[i].end && i + 1 != va.size()) continue;
    // A whole contour: each compared from its lowest vertex (x, then y, by
    // 0.0001 steps), so the same corners listed from another start are equal.
    const size_t k = i + 1 - start;
    const size_t sa = LowestInContour(va, start, i), sb = LowestInContour(vb, start, i);
    for (size_t j = 0; j < k; ++j) {
      // Reads both contours as rings: with four vertices and the lowest at offset 3, the order is
      // 3, 0, 1, 2.
      const OutlineVertex& x = va[start + (sa + j) % k];
      const OutlineVertex& y = vb[start + (sb + j) % k];
      if (int c = Sign(Quantised(x.x, kOutlineQuantum), Quantised(y.x, kOutlineQuantum))) return c;
      if (int c = Sign(Quantised(x.y, kOutlineQuantum), Quantised(y.y, kOutlineQuantum))) return c;
    }
    start = i + 1;
  }
  // Machinings as unordered rows without their ids (column 15), then their texts.
  if (int c = kl::CompareArrayParam("iMc", pa, pb, true, kMcIdColumnMask)) return c;
  if (int c = kl::CompareArrayParam("iMcStr", pa, pb, true, 0)) return c;
  return 0;
}

// Everything CompareSameKind reads, in the form it compares it: equal bytes answer
// 0 there at every step. The machinings' rows go in whole and in their stored
// order (the comparison sorts them and counts a row by every column, its id's
// too), so the bytes also tell what the comparison would answer against any other
// board's.
bool CFrameBoardPanel::ReadCompareBytes(std::string& bytes, bool& pure) {
  // Adds to what bytes already holds and does not clear it. Numbers go in as their raw memory, so
  // the bytes suit comparison within the running program, not storage for another platform.
  if (McListLoaded()) SaveMcList();
  const auto append = [&bytes](const void* data, std::size_t size) {
    bytes.append(static_cast<const char*>(data), size);
  };
  kl::CParamHandler& p = GetParams();
  for (const char* name : {"iThickness", "iWidth", "iHeight"}) {
    const long long q = Quantised(NumOr(p, name, 0), kSizeQuantum);
    append(&q, sizeof q);
  }
  for (const char* name : {"iMatId", "iCncPackage"}) {
    char text[256] = {};
    if (!p.GetStr(name, text, sizeof text)) {
      // A missing text is marked '-' and a present one 'S', so a missing text and an empty one
      // give different bytes.
      bytes += '-';
      continue;
    }
    bytes += 'S';
    // The length goes before the text so that neighbouring values cannot run together: "ab" then
    // "c" differs from "a" then "bc".
    const UInt32 length = UInt32(strnlen(text, sizeof text));
    append(&length, sizeof length);
    append(text, length);
  }
  // The outline: its vertex count, then each contour's flags in their order and
  // its corners from its lowest one.
  const std::vector<OutlineVertex> v = Vertices(plane_.outline);
  const UInt64 count = v.size();
  append(&count, sizeof count);
  size_t start = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    bytes += char((v[i].end ? 1 : 0) | (v[i].arc ? 2 : 0));
    if (!v[i].end && i + 1 != v.size()) continue;
    const size_t k = i + 1 - start, s = LowestInContour(v, start, i);
    for (size_t j = 0; j < k; ++j) {
      const OutlineVertex& x = v[start + (s + j) % k];
      const long long q[2] = {Quantised(x.x, kOutlineQuantum), Quantised(x.y, kOutlineQuantum)};
      append(q, sizeof q);
    }
    start = i + 1;
  }
  pure = true;
  const auto array = [&](const char* name, bool texts) {
    kl::ArrayData data;
    if (!ArrayOf(p, name, data)) {
      bytes += '-';
      return;
    }
    bytes += 'A';
    kl::AppendArrayCompareBytes(data, 0, bytes);
    // pure stays true only while iMc, if present, holds something other than texts and iMcStr, if
    // present, holds texts. A missing array leaves it as it was.
    pure = pure && (data.typeID == HostParType::CString) == texts;
  };
  array("iMc", false);
  array("iMcStr", true);
  return true;
}
