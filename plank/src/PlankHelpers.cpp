// Material symbols, profile and hotspot texts, polygon tables, element volumes,
// pattern lists, planks from materials and size texts.
#include "Plank/PlankHelpers.hpp"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/PlankTimber.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/UiServices.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "KlgeoOps/PolyOffset.hpp"
#include "KlUi/LogWnd.hpp"
#include "KlUi/Messages.hpp"
#include "SpText/TextFormat.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// This is starting capacity, not a limit. A longer profile text just makes the string grow.
constexpr std::size_t kProfileReserve = 2048;
// The user origin may lie this far outside the fill's box.
constexpr double kOriginBoxTolerance = 0.00001;
// Table offsets at most this large move nothing.
constexpr double kOffsetTolerance = 0.00001;
// A contour's last vertex this close to its first point closes it without a repeat.
constexpr double kClosingTolerance = 0.0001;
// CopyHotspotsXml joins these two settings texts, in this order, into the single message it shows
// when it gives up.
constexpr Int32 kStrNoFill = 10;
constexpr Int32 kStrProfileOrigin = 11;
constexpr int kShiftKey = 0;  // IsModifierKeyDown: Shift

// The signed sweep of an arc in degrees.
double SweepDegrees(const CklgeoVertex& v) {
  // Both angles are first brought within one turn, because the branches below add a full turn at
  // most once.
  const double f1 = GS::ReduceAngle(v.fi1), f2 = GS::ReduceAngle(v.fi2);
  double sweep;
  // Counterclockwise from 270 to 90 degrees gives 360 - 270 + 90 = 180; clockwise from 90 to 270
  // gives -((90 + 360) - 270) = -180. Equal angles count as a full circle, 360 or -360, not as an
  // empty arc.
  if ((v.status & PGEdgeClockwise) == 0)
    sweep = f1 < f2 ? f2 - f1 : GS::TwoPi - f1 + f2;
  else
    sweep = -((f2 < f1 ? f1 : f1 + GS::TwoPi) - f2);
  return GS::RadiansToDegrees(sweep);
}

// The code says how the first two numbers are to be read. They are mostly a position, but on an
// arc angle line x is 0 and the y place carries degrees.
void Point(std::string& out, double x, double y, int code) {
  char line[128];
  StrPrintf(line, sizeof line, "<point xym=\"%.8f %.8f %d\"></point>\n", x, y, code);
  out += line;
}

// The flag describes the edge that starts at the vertex, so on a contour's last vertex it tells
// whether the closing edge is an arc.
bool IsArc(const CklgeoVertex& v) { return (v.status & PGEdgeArc) != 0; }

}  // namespace

// --- material symbols ---------------------------------------------------------------

CFrameMatEvalSymHandler::CFrameMatEvalSymHandler(const XMLItem& node, kl::CEval& eval)
    : node_(node), eval_(eval), id_(node.GetAttrStrX("id")) {
  // A material that is not found is no error yet. LookupSymbol reports it once an expression needs
  // a size that the node itself does not give.
  material_ = Blocks().FindMaterial(id_.c_str());
}

// Answers mat_thickness and mat_height, in any letter case, while a node's expressions are
// evaluated. The node's own attribute goes before the material's size, and any other name is
// reported as unknown rather than failed.
Int32 CFrameMatEvalSymHandler::LookupSymbol(const char* name, double& value) {
  const bool thickness = strcasecmp(name, "mat_thickness") == 0;
  if (!thickness && strcasecmp(name, "mat_height") != 0) return kl::kEvalSymUnknown;
  if (const char* own = node_.GetAttr(thickness ? "thickness" : "height")) {
    char* end = nullptr;
    const double number = std::strtod(own, &end);
    // The attribute counts only when the whole text is a plain number. "0.05" is taken, while
    // "mat_thickness*2" falls through to the material's size, so an attribute written in terms of
    // its own symbol does not refer back to itself.
    if (end != own && *end == '\0') {
      value = number;
      return kl::kEvalSymFound;
    }
  }
  if (!material_) {
    eval_.SetError("Material %s is missing, please check element definition or SparvikBlocks.xml", id_.c_str());
    return kl::kEvalSymFailed;
  }
  value = thickness ? material_->thickness : material_->height;
  return kl::kEvalSymFound;
}

// --- profile text ---------------------------------------------------------------------

// One point line per vertex relative to the origin: code 79 when the vertex's edge
// is an arc, or for a contour's first vertex when the contour closes with an arc, else
// 15. An arc's vertex is followed by its centre (900) and its signed sweep in degrees
// (4079); a contour's last vertex by its first point again (-1).
void WriteProfileXml(const CklgeoPoly& poly, double originX, double originY, std::string& out) {
  // The text is replaced here, while WriteHotspotsXml appends to it. The profile must therefore be
  // written first when both go into one string.
  out.clear();
  out.reserve(kProfileReserve);
  out += "<profile>\n";
  const std::vector<CklgeoVertex>& v = poly.vertices;
  std::size_t first = 0;
  for (std::size_t i = 0; i < v.size() && (v[i].status & PGEdgeSentinel) == 0; ++i) {
    // A contour starts at the index set after the previous contour's end, or where a hole is
    // flagged. The variable first then holds its opening vertex until the closing line is written.
    const bool starts = i == first || (v[i].status & PGEdgeHoleBegin) != 0;
    if (starts) first = i;
    bool curved = IsArc(v[i]);
    // A first vertex with a straight edge of its own still needs the curved code when the closing
    // edge is an arc. For a half disc with a straight edge A to B and an arc back to A, the scan
    // finds B's arc, so A is written with 79 as well.
    if (starts && !curved) {
      for (std::size_t j = i; j < v.size() && (v[j].status & PGEdgeSentinel) == 0; ++j)
        if ((v[j].status & PGEdgeContourEnd) != 0) {
          curved = IsArc(v[j]);
          break;
        }
    }
    Point(out, v[i].x - originX, v[i].y - originY, curved ? kProfileCurved : kProfileStraight);
    // The centre and sweep lines must directly follow their vertex and come before the closing
    // line. The half disc gives A 79, B 79, centre 900, sweep 4079, then A again with -1.
    if (IsArc(v[i])) {
      Point(out, v[i].cx - originX, v[i].cy - originY, kProfileCentre);
      Point(out, 0.0, SweepDegrees(v[i]), kProfileArcAngle);
    }
    if ((v[i].status & PGEdgeContourEnd) != 0) {
      Point(out, v[first].x - originX, v[first].y - originY, kProfileContourEnd);
      first = i + 1;
    }
  }
  out += "</profile>\n";
}

void WriteHotspotsXml(const std::vector<API_Coord>& hotspots, std::string& out) {
  // Without hotspots nothing is added, not even an empty hotspots2d element.
  if (hotspots.empty()) return;
  out += "<hotspots2d>\n";
  char line[128];
  for (const API_Coord& h : hotspots) {
    StrPrintf(line, sizeof line, "<hotspot xy=\"%.8f %.8f\"></hotspot>\n", h.x, h.y);
    out += line;
  }
  out += "</hotspots2d>\n";
}

// Turns the selected fill and hotspots into text in the log window, relative to the user origin.
// Hotspots are shifted as they are collected, while the fill keeps its own coordinates until
// WriteProfileXml subtracts the origin. With several readable fills the last one is used. Returns
// false after showing the message, and then nothing is logged.
bool CopyHotspotsXml() {
  HostSelectionInfo info{};
  GSHandle neigs = nullptr;
  HostSelectionGet(&info, &neigs, false, false, 0);
  // The marquee handle is not used, but it is released here. The neigs handle is kept until the
  // loop has read it and is released after that.
  if (info.marquee != nullptr) BMKillHandle(&info.marquee);
  API_Coord3D origin{};
  HostDatabase(HostSel("GLCO"), &origin, nullptr, nullptr);

  std::vector<API_Coord> hotspots;
  CklgeoPoly poly;
  bool havePoly = false;
  // The handle carries no separate count, so its size in bytes gives the number of entries. A null
  // handle means no entries, which leads to the message below.
  const std::size_t count = neigs != nullptr ? BMGetHandleSize(neigs) / sizeof(API_Neig) : 0;
  std::vector<API_Guid> seen;
  for (std::size_t i = 0; i < count; ++i) {
    const API_Neig& n = reinterpret_cast<const API_Neig*>(*neigs)[i];
    bool duplicate = false;
    // The same element may be listed more than once. Without this test its hotspot would be
    // written once for each entry.
    for (const API_Guid& g : seen) duplicate = duplicate || g == n.guid;
    if (duplicate) continue;
    seen.push_back(n.guid);
    HostElementRecord element{};
    element.header.guid = n.guid;
    if (ACAPI_Element_Get(&element, 0) != NoError) continue;
    if (element.header.typeID == HostElemType::Hotspot) {
      hotspots.push_back({element.hotspot.pos.x - origin.x, element.hotspot.pos.y - origin.y});
    } else if (element.header.typeID == HostElemType::Hatch) {
      HostElementMemo memo{};
      if (HostElementGetMemo(&n.guid, &memo, HostMemoMask::Polygon) == NoError) {
        CklgeoPoly fill;
        // The fill is taken over only after both the conversion and Finish succeed, so an
        // unreadable fill does not displace a good one found earlier. The memo is released in
        // either case.
        if (fill.FromMemoPolygon(memo, true) && fill.Finish()) {
          poly = fill;
          havePoly = true;
        }
        kl::DisposeElemMemo(memo);
      }
    }
  }
  if (neigs != nullptr) BMKillHandle(&neigs);

  bool inside = false;
  if (havePoly) {
    KlgeoBox box;
    poly.GetVertexBounds(box);
    // The test is against the fill's bounding box, not its outline, so an origin in a hole or a
    // notch passes too.
    inside = origin.x >= box.xMin - kOriginBoxTolerance && origin.x <= box.xMax + kOriginBoxTolerance &&
             origin.y >= box.yMin - kOriginBoxTolerance && origin.y <= box.yMax + kOriginBoxTolerance;
  }
  // Holding Shift accepts an origin outside the box, but it cannot stand in for a missing fill.
  if (!havePoly || (!inside && !IsModifierKeyDown(kShiftKey))) {
    const std::string text = Settings().GetStr(kStrNoFill) + Settings().GetStr(kStrProfileOrigin);
    kl::MsgBox(kl::kMsgBoxIconError, text.c_str(), nullptr);
    return false;
  }
  std::string text;
  WriteProfileXml(poly, origin.x, origin.y, text);
  WriteHotspotsXml(hotspots, text);
  kl::CAcadLogWnd::AddText(text.c_str());
  return true;
}

// --- polygon tables -------------------------------------------------------------------

bool ParamRowsToPolyOffset(const std::vector<ParamRow>& rows, CklgeoPoly& poly) {
  // Each row is x, y, a mark that closes the contour when negative, and an offset. The polygon is
  // built aside, so the caller's poly stays as it was whenever false is returned.
  CklgeoPoly built;
  bool haveOffset = false;
  double offX = 0, offY = 0, offset = 0;
  for (const ParamRow& r : rows) {
    built.AddPoint(r[0], r[1]);
    if (r[2] < 0) built.CloseContour();
    // The first row with a real offset decides, and offsets in later rows are ignored. Its point
    // is remembered rather than its row number, because the edge is looked up by position in the
    // finished polygon.
    if (!haveOffset && std::fabs(r[3]) > kOffsetTolerance) {
      haveOffset = true;
      offX = r[0];
      offY = r[1];
      offset = r[3];
    }
  }
  if (!built.Finish() || !haveOffset) return false;
  // The edge starting nearest the remembered point.
  int nearest = -1;
  double best = 0;
  for (std::size_t i = 0; i < built.vertices.size(); ++i) {
    if ((built.vertices[i].status & PGEdgeSentinel) != 0) break;
    const double d = std::hypot(built.vertices[i].x - offX, built.vertices[i].y - offY);
    // The strict comparison keeps the earlier vertex when two are equally near.
    if (nearest < 0 || d < best) {
      nearest = static_cast<int>(i);
      best = d;
    }
  }
  CklgeoPolyResultList list;
  // The offset must leave exactly one polygon. If it splits the shape or leaves nothing, the whole
  // call fails.
  if (nearest < 0 || !klgeo::OffsetEdge(built, nearest, offset, list) || list.size() != 1) return false;
  poly = list[0];
  return true;
}

bool ParamTableToPolyOffset(kl::CParamArrayRef& table, CklgeoPoly& poly) {
  std::vector<ParamRow> rows;
  for (Int32 i = 0; i < table.Rows(); ++i)
    rows.push_back({table.GetNum(i, 0), table.GetNum(i, 1), table.GetNum(i, 2), table.GetNum(i, 3)});
  return ParamRowsToPolyOffset(rows, poly);
}

// Writes the row layout that ParamRowsToPolyOffset reads, with offsets of 0. For a unit square
// from (0,0) to (0,1), explicit closing adds a fifth row 0, 0, -1, 0; without it there are four
// rows and the fourth carries the -1. Only vertex positions are carried over, not arc data.
std::vector<ParamRow> PolyToParamRows(const CklgeoPoly& poly, bool explicitClosing) {
  std::vector<ParamRow> rows;
  const std::vector<CklgeoVertex>& v = poly.vertices;
  std::size_t first = 0;
  bool open = false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if ((v[i].status & PGEdgeSentinel) != 0) {
      // The flag open is set only after a row has been pushed, so back() is valid here.
      if (open) rows.back()[2] = -1;  // a contour the sentinel ends
      break;
    }
    if (!open) first = i;
    open = true;
    rows.push_back({v[i].x, v[i].y, 0, 0});
    if ((v[i].status & PGEdgeContourEnd) == 0) continue;
    open = false;
    // Each axis is compared on its own. A last vertex that already lies on the first point takes
    // the -1 itself, so the point is not repeated.
    const bool apart = std::fabs(v[i].x - v[first].x) > kClosingTolerance ||
                       std::fabs(v[i].y - v[first].y) > kClosingTolerance;
    if (explicitClosing && apart)
      rows.push_back({v[first].x, v[first].y, -1, 0});
    else
      rows.back()[2] = -1;
  }
  return rows;
}

bool PolyToParamTable(const CklgeoPoly& poly, kl::CParamArrayRef& table, bool explicitClosing) {
  const std::vector<ParamRow> rows = PolyToParamRows(poly, explicitClosing);
  // The table keeps at least one row even for an empty polygon, and that row is then not filled
  // here. When false is returned, the table may already be resized or partly written.
  if (!table.Resize(std::max<Int32>(1, static_cast<Int32>(rows.size())))) return false;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (Int32 c = 0; c < 4; ++c)
      if (!table.SetNum(static_cast<Int32>(i), c, rows[i][c])) return false;
  return true;
}

// --- quantities -----------------------------------------------------------------------

bool GetElemVolume(const API_Guid& guid, double& volume) {
  double answer = 0;
  // The caller's volume is left unchanged when the host gives no answer.
  if (HostDatabase_GetElementVolume(&guid, &answer) != NoError) return false;
  volume = answer;
  return true;
}

// --- patterns -------------------------------------------------------------------------

bool MatchAnyOf(const char* text, const char* patterns) {
  // A missing text or a missing pattern list matches nothing.
  if (text == nullptr || patterns == nullptr) return false;
  const char* p = patterns;
  while (true) {
    const char* bar = std::strchr(p, '|');
    const std::string pattern(p, bar != nullptr ? bar : p + std::strlen(p));
    // Empty pieces are skipped, so "A*||B" is tried as "A*" and "B" and a stray bar adds no
    // pattern of its own.
    if (!pattern.empty() && WildcardMatch(pattern.c_str(), text)) return true;
    if (bar == nullptr) return false;
    p = bar + 1;
  }
}

// --- planks from materials --------------------------------------------------------------

namespace {

constexpr double kMinMaterialSize = 0.0001;
// Used both as a length and as a limit on the components of a unit direction, when
// CreatePlankFromMaterial decides which way a line runs.
constexpr double kLineTolerance = 0.0005;
constexpr double kMinLineLength = 0.00001;
constexpr double kDegree = GS::Pi / 180.0;

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  // The search goes on after the inserted text, so a replacement that contains the searched text
  // is not expanded again. The searched text must not be empty, or the loop would never end.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

double ParamOr0(IFramePlankHandler& plank, const char* name) {
  double value = 0;
  plank.GetParams().GetNum(name, value);
  return value;
}

// The material that keeps a plank in the direction of its line.
bool KeepsDirection(const CFrameMaterial& m) {
  // Only the exact value "1" counts for noswap. A profile_xz child has the same effect by itself:
  // the line's ends are not swapped.
  const char* noswap = m.node.GetAttr("noswap");
  return (noswap != nullptr && std::strcmp(noswap, "1") == 0) || !m.node.GetChildByPath("profile_xz").IsEmpty();
}

}  // namespace

// Starts from the material id and replaces it by the filled pattern or by measured sizes where the
// conditions below hold.
std::string GetPlankSizeText(IFramePlankHandler& plank, const char* namePattern) {
  std::string text;
  plank.GetTextProp(kTextPropMaterialId, text);
  CFrameMaterialRef m = Blocks().FindMaterial(text.c_str());
  // The pattern is used only when the name says more than the id. "[name] ([id])" with id A1 and
  // name Stud gives "Stud (A1)"; when both are A1, the text stays A1.
  if (namePattern != nullptr && m && m->name != m->id)
    text = ReplaceAll(ReplaceAll(namePattern, "[id]", m->id), "[name]", m->name);
  if (plank.kindMask != kElemKindBoard) {
    double base = 0;
    plank.GetProp(kPropHasBaseMaterial, base);
    // Anything but a board gets its measured width and height when it has no base material and its
    // material is unknown or lacks a size. This replaces an id already in the text, while a
    // board's sizes are used only when the text is empty.
    if (base == 0 && (!m || m->height < kMinMaterialSize || m->thickness < kMinMaterialSize)) {
      CFramePlankFrame frame;
      plank.GetBottomLine3D(frame);
      text = FormatLengthText(frame.W) + "x" + FormatLengthText(frame.H);
    }
  } else if (text.empty()) {
    text = FormatLengthText(ParamOr0(plank, "iWidth")) + "x" + FormatLengthText(ParamOr0(plank, "iHeight")) + "x" +
           FormatLengthText(ParamOr0(plank, "iThickness"));
  }
  return text;
}

void MovePlankInPlane(const CPlanePoly& plane, CFrameElemBase& plank, double dx, double dy, double dz) {
  // The moves are given along the plane's axes and normal, but Move takes world components, so
  // they are combined into one world vector first.
  const Vec3D v = plane.XDir() * dx + plane.YDir() * dy + plane.Normal() * dz;
  plank.Move(v.x, v.y, v.z);
}

void ApplyMaterialNodeParams(const XMLItem& node, const CPlanePoly& plane, CFramePlankHandlerPlank& plank,
                             const CFrameMaterial& material, int g, const API_Coord& begin, const API_Coord& end,
                             bool reversed, kl::CEval* eval) {
  // The material's values go in first so that the node's attributes below can override them.
  material.ApplyToPlank(plank);
  kl::CEval local;
  kl::CEval& e = eval != nullptr ? *eval : local;
  CFrameMatEvalSymHandler symbols(node, e);
  // The hook points at a local object, so the caller's evaluator must get its previous hook back
  // before this function ends. The Restore object does that on a thrown exception too, and being
  // declared later it runs before symbols is destroyed.
  kl::IEvalSymHook* previous = e.hook;
  e.hook = &symbols;
  struct Restore {
    kl::CEval& e;
    kl::IEvalSymHook* hook;
    ~Restore() { e.hook = hook; }
  } restore{e, previous};
  // An absent attribute leaves the output untouched, which is why the offsets below start at 0.
  auto value = [&](const char* name, double& out) {
    const char* text = node.GetAttr(name);
    if (text == nullptr) return false;
    out = e.EvalX(text);
    return true;
  };
  double v = 0;
  // The node's thickness becomes the plank's width, not its height.
  if (value("thickness", v)) plank.SetWidth(v);
  if (value("height", v)) plank.SetHeight(v);
  if (value("fixlen", v)) plank.SetFixLen(v);
  if (value("rotangle", v)) {
    kl::CParamHandler& p = plank.GetParams();
    double rot = 0;
    p.GetNum("iRotAngle", rot);
    // The angle is added to the rotation the plank already has. The sign g turns it round for a
    // swapped line or a mirrored plane: 90 with g = -1 adds -pi/2.
    p.SetNumIfChanged("iRotAngle", rot + v * kDegree * g);
  }
  double xoff = 0, yoff = 0, zoff = 0;
  value("xoff", xoff);
  value("yoff", yoff);
  value("zoff", zoff);
  // Moves the plank sideways, to the right of the line from begin to end: a line along +x with a
  // value of 0.1 lowers yoff by 0.1. The ends arrive already swapped when reversed is set, so the
  // sign is turned to keep the side of the caller's original direction.
  if (value("linexoff", v)) {
    if (reversed) v = -v;
    const double len = std::hypot(end.x - begin.x, end.y - begin.y);
    // A line this short has no usable direction, and dividing by its length could be a division by
    // zero, so linexoff is left out.
    if (len >= kMinLineLength) {
      yoff += v * (begin.x - end.x) / len;
      xoff -= v * (begin.y - end.y) / len;
    }
  }
  MovePlankInPlane(plane, plank, xoff, yoff, zoff);
}

// Creates the plank in a fixed order: material, ends, the node's sizes and moves, then alignment.
// The material and reversed fields of args are results, set anew on each call. A material id that
// is not found throws before the plank is touched; an empty node gives a plank without a material.
void CreatePlankFromMaterial(CFramePlankHandlerPlank& plank, const CPlanePoly& plane, CFramePlankFromMaterial& args) {
  args.material = nullptr;
  args.reversed = false;
  bool keep = args.keepDirection;
  if (!args.node.IsEmpty()) {
    const char* id = args.node.GetAttrStrX("id");
    args.material = Blocks().FindMaterial(id);
    if (!args.material)
      XMLException::Throw(args.node,
                          "Material id=%s not found in %s. Please check your own element type layers'/Material ID if "
                          "using own element type now.",
                          id, kBlocksFileName);
    keep = keep || KeepsDirection(*args.material);
  }
  plank.InitNewPlank(args.story, args.layer, args.material.get());

  const Vec3D n = plane.Normal();
  // Tells the handedness of the plane's axes. For a right-handed plane the normal crossed with Y
  // is -X, so g is -1.
  int g = n.Cross(plane.YDir()).Dot(plane.XDir()) >= 0 ? 1 : -1;
  int h = args.alignment == kAlignNone ? 0 : args.alignment;
  API_Coord begin = args.begin, end = args.end;
  if (!keep) {
    double dx = end.x - begin.x, dy = end.y - begin.y;
    const double len = std::hypot(dx, dy);
    if (len > kLineTolerance) {
      dx /= len;
      dy /= len;
    }
    // Lines are made to run towards +x, or upwards when vertical. (3,0) to (0,0) has dx = -1 and
    // is swapped; (0,0) to (0,2) stays. The signs of h and g turn with the ends so that the plank
    // keeps its side and rotation.
    if (dx < -kLineTolerance || (std::fabs(dx) < kLineTolerance && dy < kLineTolerance)) {
      std::swap(begin, end);
      args.reversed = true;
      h = -h;
      g = -g;
    }
  }
  const Vec3D start = plane.PlaneToWorld(begin.x, begin.y) + n * args.offset;
  const Vec3D finish = plane.PlaneToWorld(end.x, end.y) + n * args.offset;
  plank.SetBegEnd(start, finish, n, !keep);
  if (args.material)
    ApplyMaterialNodeParams(args.node, plane, plank, *args.material, g, begin, end, args.reversed, args.eval);
  // Without an alignment the plank stays where its line and the material's offsets put it.
  if (args.alignment == kAlignNone) return;

  // Beside the line: the plank's extent across the plane through the line, measured
  // from its corners, decides how far it moves across the line.
  PlaneEq across;
  plane.PlaneThroughLine(&across, start, begin.x, begin.y, end.x, end.y);
  CFramePlankFrame frame;
  // The frame is read after the material step because sizes and rotation change the extent
  // measured here.
  plank.GetBottomLine3D(frame);
  double lo = 0, hi = 0;
  bool first = true;
  for (const FrameVec* at : {&frame.S, &frame.E})
    for (int corner = 0; corner < 4; ++corner) {
      FrameVec p;
      frame.CornerPoint(*at, corner, p);
      const double d = across.SignedDistance(p);
      lo = first ? d : std::min(lo, d);
      hi = first ? d : std::max(hi, d);
      first = false;
    }
  // With corners from -0.02 to 0.08, centring takes m = 0.03 and leaves -0.05 to 0.05. A negative
  // h takes m = -0.02 and leaves 0 to 0.10; a positive h takes m = 0.08 and leaves -0.10 to 0.
  const double m = h == 0 ? (lo + hi) / 2 : h < 0 ? lo : hi;
  Vec3D shift = across.Normal() * -m;
  // The shift is a world direction while MovePlankInPlane expects the plane's own axes. Nothing is
  // moved along the normal, so the offset given in args is kept.
  plane.DirToLocal(&shift);
  MovePlankInPlane(plane, plank, shift.x, shift.y, 0);
}
