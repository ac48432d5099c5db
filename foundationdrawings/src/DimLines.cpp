// Foundation dimension lines, targets and their collection (DimLines.hpp).
#include "FoundationDrawings/DimLines.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "FoundationDrawings/PermitItems.hpp"
#include "FoundationDrawings/PermitScript.hpp"
#include "FoundationDrawings/WallLines.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlgeoSpace/Tran2D.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Script/LuaHandler.hpp"

namespace {

// Slack for the containment test between boxes in Append.
constexpr double kBoxTolerance = 1e-5;
constexpr GSErrCode kScriptFailed = GSErrCode(0x81060001);
constexpr GSErrCode kNoPolyTable = GSErrCode(0x81060003);
constexpr std::size_t kScriptQuote = 100;
constexpr std::size_t kErrorSize = 1024;
constexpr int kContentChars = 5;  // a text's distance before the line counts at most this many characters
constexpr Int32 kTextAnchor = 6;          // the box's top left corner
constexpr double kTextBoxWidth = 1000;    // paper millimetres at 1:1

// A memo freed on every path.
struct MemoScope {
  HostElementMemo memo{};
  ~MemoScope() { kl::DisposeElemMemo(memo); }
};

// The position of (x, y)'s foot on the line, from its start along its direction.
double Position(const CLine2D& line, double x, double y) { return (x - line.x1) * line.Ux() + (y - line.y1) * line.Uy(); }

// An empty text counts as blank too, since the search finds no character in it.
bool Blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::size_t Utf8Chars(const std::string& text) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so each character counts once, by
  // its first byte: a letter stored as C3 A9 adds 1, not 2.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

bool NamedExactly(const XMLItem& node, const char* name) {
  const char* own = node.GetName();
  return own != nullptr && std::strcmp(own, name) == 0;
}

// The script's text: the node's first text, or its first clear section.
const char* ScriptText(const XMLItem& node) {
  const char* text = node.GetText(0);
  if (text != nullptr && text[0] != '\0') return text;
  if (node.GetClearCount() > 0) return node.GetClearValue(0);
  return nullptr;
}

// (u, v) turned by the angle and moved to the origin.
void Turned(const API_Coord& origin, double angle, double u, double v, double& x, double& y) {
  // A plain rotation followed by a shift: (1, 0) turned by 90 degrees about the origin (10, 5)
  // lands on (10, 6).
  x = origin.x + u * std::cos(angle) - v * std::sin(angle);
  y = origin.y + u * std::sin(angle) + v * std::cos(angle);
}

Box2DData ToBox(const CPermitBox& b) { return Box2DData{b.minX, b.minY, b.maxX, b.maxY}; }

// Runs the object script of a dimensioned object: its callback called with the
// element's GUID text; the named globals read as finite numbers. False when the item
// has no script text or an answer is missing or not finite (the notices name it).
struct ScriptAnswer {
  // Callers need both flags. Without a script they fall back to the element's own geometry; with a
  // script that gave no usable answer they make no target.
  bool scripted = false;  // the item has a "script" child
  bool ok = false;
  // Room for four answers, so the list of globals passed to RunObjectScript must not be longer.
  double values[4] = {};
};
ScriptAnswer RunObjectScript(CFrameCmdContext& ctx, const CPermitSettings& settings, const HostElementRecord& element,
                             const XMLItem& item, const char* chunk, const char* callback,
                             const std::vector<const char*>& globals) {
  ScriptAnswer answer;
  const XMLItem node = item.GetChildByPath("script");
  if (node.IsEmpty()) return answer;
  answer.scripted = true;
  const char* text = ScriptText(node);
  if (text == nullptr) return answer;
  const API_Guid guid = element.header.guid;
  const std::string quote = PermitCutText(text, kScriptQuote);
  char error[kErrorSize] = {};
  CFrameLuaHandler lua(ctx, false, false, settings.ScriptOptions().libraries);
  // A script that does not load or run throws and ends the command, whereas a missing or
  // non-finite answer merely leaves this element without a target.
  if (!lua.LoadString(true, chunk, text, error, sizeof error, true))
    kl::ThrowAcadExceptionGuid(kScriptFailed, guid, "Settings script loading failed:\n\n%s\n\n(%s)", error,
                               quote.c_str());
  const std::string guidText = GS::Guid(guid).ToString();
  if (!lua.CallFunction(true, nullptr, error, sizeof error, callback, "s", guidText.c_str()))
    kl::ThrowAcadExceptionGuid(kScriptFailed, guid, "Running settings script failed:\n\n%s\n\n(%s)", error,
                               quote.c_str());
  for (std::size_t i = 0; i < globals.size(); ++i) {
    if (!lua.GetGlobalNumber(globals[i], answer.values[i])) return answer;
    if (!std::isfinite(answer.values[i])) {
      ctx.LogF(&guid, "%s: %s is not a finite number; the element is not dimensioned", callback, globals[i]);
      return answer;
    }
  }
  answer.ok = true;
  return answer;
}

}  // namespace

// --- dimension lines ----------------------------------------------------------------------

CLine2D CPermitDimLine::Moved(const CLine2D& l, double d) { return PermitMovedRight(l, d); }

// Must run before points are added: it clears them, and each point's position is measured along
// the line set here. A null path selects the standard dimension settings.
void CPermitDimLine::Init(CFrameCmdContext& ctx, const CPermitSettings& permit, const CLine2D& on, const char* path) {
  const XMLItem node = permit.Root().GetChildByPathX(path != nullptr ? path : kPermitDimSettings);
  const Int16 story = ctx.Scope().Stories().info.actStory;
  points.clear();
  element = HostElementRecord{};
  // Kept for PermitCreateDimLine, which reads the "line" child from it when the settings turned
  // the record into another type.
  settings = node;
  line.Set(on.x1, on.y1, on.x1 + on.dx, on.y1 + on.dy);
  element.header.typeID = HostElemType::Dimension;
  {
    // The dimension tool's defaults: without them a dimension would have no pens and
    // no text size, so their failure fails the command.
    MemoScope defaults;
    if (const GSErrCode err = HostElementGetDefaults(&element, &defaults.memo); err != NoError)
      kl::ThrowAcadException(err);
  }
  // Set again because the defaults were written into the same record. These values come before
  // ApplySettings, so the settings may still change the story, the layer and even the type.
  element.header.typeID = HostElemType::Dimension;
  element.header.guid = API_Guid{};
  element.header.floorInd = story;
  element.header.layer = 1;
  ApplySettings(ctx, permit, node);
}

// Keeps the points sorted by position along the line and returns the index of the new or matching
// point. A later insertion in front of it shifts that index, so it should not be kept across
// calls.
int CPermitDimLine::AddPoint(double x, double y, bool emptyText, const char* text, int kindOfPoint) {
  const double pos = Position(line, x, y);
  std::size_t at = 0;
  for (; at < points.size(); ++at) {
    // Tested before the order, so that a close point on either side is found. The earlier point
    // stays as it was, and the new one's text and kind are dropped.
    if (std::fabs(points[at].pos - pos) < kPermitDimPointTolerance) return int(at);
    if (points[at].pos > pos) break;
  }
  CPermitDimPoint p;
  // The point keeps its true place; only pos is its foot on the line.
  p.x = x;
  p.y = y;
  p.pos = pos;
  p.kind = kindOfPoint;
  p.emptyText = emptyText;
  if (text != nullptr) p.text = PermitCutText(text, kPermitDimTextBytes);
  // With points at 0, 2 and 5, a new one at 3 stops the walk at index 2 and goes in there, giving
  // 0, 2, 3, 5.
  points.insert(points.begin() + std::ptrdiff_t(at), p);
  return int(at);
}

// Moves the line through (x, y) in its old direction and trims it to the first and last point. For
// a line from (0, 0) to (10, 0) with points at x 2 and 8, the position (0, -1) gives a line from
// (2, -1) to (8, -1).
void CPermitDimLine::SetPosition(double x, double y) {
  if (points.empty()) return;
  line.Set(x, y, x + line.dx, y + line.dy);
  const double ux = line.Ux(), uy = line.Uy();
  // The feet of the points on the moved line: where the line starts along its
  // direction does not move them.
  const double a = Position(line, points.front().x, points.front().y);
  // Front and back are the extremes because AddPoint keeps the order. Two points at different
  // positions are needed for the trimmed line to keep a length.
  const double b = Position(line, points.back().x, points.back().y);
  line.Set(x + a * ux, y + a * uy, x + b * ux, y + b * uy);
  // Measured again from the new start, so the first point gets 0; in the example above the other
  // gets 6. All shift by the same amount, so the order holds.
  for (CPermitDimPoint& p : points) p.pos = Position(line, p.x, p.y);
}

void CPermitDimLine::TextOf(const XMLItem& child, const std::string& missing, double& x, double& y, double& angle,
                            std::string& content) const {
  const char* given = child.GetAttr("content");
  // The replacement is used when the attribute is absent. One that is present but empty stays
  // empty and yields no text.
  content = given != nullptr ? given : missing;
  const double n = double(std::min<std::size_t>(Utf8Chars(content), kContentChars));
  // The gap before the line grows with the text up to the character limit: two characters give
  // 0.9, five or more give 1.5.
  const double back = 0.2 * n + 0.5;
  x = line.x1 - back * line.Ux();
  y = line.y1 - back * line.Uy();
  angle = std::atan2(line.dy, line.dx);
  // An empty content is the sign to ApplySettings to create no text.
  if (Blank(content)) content.clear();
}

// Works through the children in order. A text child creates its element at once, at the line's
// present start and with the record's present story and layer, so children after it no longer
// affect that text. The others change the dimension record.
void CPermitDimLine::ApplySettings(CFrameCmdContext& ctx, const CPermitSettings& permit, const XMLItem& node) {
  const CPermitScriptOptions options = permit.ScriptOptions();
  for (Int32 i = 0, n = node.GetChildCount(); i < n; ++i) {
    const XMLItem child = node.GetChild(i);
    if (NamedExactly(child, "text")) {
      double x = 0, y = 0, angle = 0;
      std::string content;
      TextOf(child, permit.GetStr(kPermitMissingContentText), x, y, angle, content);
      if (!content.empty()) CreateText(ctx, permit, content, x, y, angle, child);
      continue;
    }
    ApplyMarkerItem(ctx, child, element, nullptr, nullptr, options);
  }
}

void CPermitDimLine::CreateText(CFrameCmdContext& ctx, const CPermitSettings& permit, const std::string& content,
                                double x, double y, double angle, const XMLItem& node) {
  HostElementRecord text{};
  text.header.typeID = HostElemType::Text;
  {
    // The defaults' memo is freed at the end of this block; the new text gets a memo of its own
    // below, holding just its content.
    MemoScope defaults;
    if (const GSErrCode err = HostElementGetDefaults(&text, &defaults.memo); err != NoError)
      kl::ThrowAcadException(err);
  }
  text.header.typeID = HostElemType::Text;
  text.header.guid = API_Guid{};
  // The text follows the dimension's story and layer unless its own settings change them below.
  text.header.floorInd = element.header.floorInd;
  text.header.layer = element.header.layer;
  text.text.loc = {x, y};
  // Hung from its top left corner at the point, its box as wide as a metre in the
  // model at the plan's scale; a host that cannot give the scale leaves the box
  // as written.
  text.text.anchor = kTextAnchor;
  double boxWidth = kTextBoxWidth, boxHeight = 0;
  double scale = 0;
  if (HostDatabase_GetDrawingScale(&scale) == NoError && std::isfinite(scale) && scale > 0) {
    // A plan at 1:100 turns 1000 into 10 paper millimetres.
    boxWidth /= scale;
    boxHeight /= scale;
  }
  text.text.boxWidth = boxWidth;
  text.text.boxHeight = boxHeight;
  text.text.angle = angle;
  // Applied after the placement and box are written, so the text's settings can override them.
  ApplyMarkerItems(ctx, node, text, nullptr, nullptr, permit.ScriptOptions());
  MemoScope memo;
  // One byte more than the content, for the closing zero that the copy below brings along.
  memo.memo.textContent = BMAllocateHandle(GSSize(content.size() + 1), ALLOCATE_CLEAR, 0);
  if (memo.memo.textContent == nullptr) kl::ThrowAcadException(APIERR_MEMFULL);
  std::memcpy(*memo.memo.textContent, content.c_str(), content.size() + 1);
  if (const GSErrCode err = HostElementCreate(&text, &memo.memo); err != NoError) kl::ThrowAcadException(err);
}

// --- targets ----------------------------------------------------------------------------------

CPermitBox RotatedBox(double cx, double cy, double a, double b, double angle) {
  const double c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
  // Half the extents of the upright box round the turned rectangle. For a 4, b 2 and 90 degrees,
  // hx is 1 and hy is 2, so the box is 2 wide and 4 high. The absolute values above make the
  // result the same for any quadrant.
  const double hx = (a * c + b * s) / 2, hy = (a * s + b * c) / 2;
  return {cx - hx, cy - hy, cx + hx, cy + hy};
}

void CPermitDimTarget::GetCenter(double& x, double& y) const {
  x = (box.minX + box.maxX) / 2;
  y = (box.minY + box.maxY) / 2;
}

// The sides come as two opposite pairs, first the two along x and then the two along y. The wall's
// version keeps the pairing, with its long faces first and its ends second.
void CPermitDimTarget::GetSides(CLine2D& s0, CLine2D& s1, CLine2D& s2, CLine2D& s3) const {
  s0.Set(box.minX, box.minY, box.maxX, box.minY);
  s1.Set(box.minX, box.maxY, box.maxX, box.maxY);
  s2.Set(box.minX, box.minY, box.minX, box.maxY);
  s3.Set(box.maxX, box.minY, box.maxX, box.maxY);
}

// A column is dimensioned to its own point, which a marker's offsets or a script may put away from
// the middle of the box.
void CPermitDimTargetCol::GetCenter(double& px, double& py) const {
  px = x;
  py = y;
}

void CPermitDimTargetWall::GetSides(CLine2D& s0, CLine2D& s1, CLine2D& s2, CLine2D& s3) const {
  // The wall's body is taken to lie on the right of its line, so the second face is the line moved
  // right by the thickness.
  s0 = PermitMovedRight(line, thickness);
  s1 = line;
  s2.Set(line.x1, line.y1, s0.x1, s0.y1);
  s3.Set(line.x2, line.y2, s0.x2, s0.y2);
}

void CPermitDimTargetSlab::SetFrame(const CLine2D& f0, const CLine2D& f1, const CLine2D& f2, const CLine2D& f3) {
  // Picks from each pair of opposite frame lines the one nearer the slab's centre, which must be
  // filled in before. On a tie the later line wins, 2 or 3.
  sideV = std::fabs(f0.Project(cx, cy, false)) < std::fabs(f2.Project(cx, cy, false)) ? 0 : 2;
  sideH = std::fabs(f1.Project(cx, cy, false)) < std::fabs(f3.Project(cx, cy, false)) ? 1 : 3;
}

// --- the container --------------------------------------------------------------------------

CPermitDimContainer::CPermitDimContainer(Int32 messageList) : kl::CAcadElemSelect(messageList, 141) {}

// Takes ownership of the target. Boxes are compared with boxes alone; columns, walls and slabs are
// added as they come.
void CPermitDimContainer::Append(std::unique_ptr<CPermitDimTarget> target) {
  if (target->kind == CPermitDimTarget::kBox) {
    // Earlier boxes inside the new one are marked, then removed after the walk; the
    // new one inside an earlier box goes. Equal boxes lie inside each other: the
    // earlier goes and the later stays.
    const Box2DData mine = ToBox(target->box);
    std::vector<bool> drop(targets.size(), false);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (targets[i]->kind != CPermitDimTarget::kBox) continue;
      const Box2DData other = ToBox(targets[i]->box);
      if (Box2DRelation(mine, other, kBoxTolerance) == 2) {
        drop[i] = true;
      } else if (Box2DRelation(other, mine, kBoxTolerance) == 2) {
        // Boxes already marked stay marked. They lie inside the new box, which itself lies inside
        // this earlier one, so the larger box still covers them.
        target.reset();
        break;
      }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < targets.size(); ++i)
      if (!drop[i]) targets[kept++] = std::move(targets[i]);
    // The kept targets were moved forward in their old order; this cuts off the emptied places
    // behind them.
    targets.resize(kept);
    if (!target) return;
  }
  targets.push_back(std::move(target));
}

void CPermitDimContainer::CollectTargets(CFrameCmdContext& ctx, CPermitSettings& settings,
                                         const kl::CElemListHolder& list, const char* wallsPath, const char* objsPath,
                                         const char* colsPath) {
  // Looked up before the walk, so a missing marker part fails the command even when the list holds
  // no marker.
  const Int32 markerInd = GetDetMarkerLibInd(ctx.Services());
  const XMLItem root = settings.Root();
  const XMLItem walls = root.GetChildByPathX(wallsPath);
  const XMLItem objs = root.GetChildByPathX(objsPath);
  // Without a path the item stays empty, and the column test below is skipped.
  const XMLItem cols = colsPath != nullptr ? root.GetChildByPath(colsPath) : XMLItem();
  CPermitItems items(settings.Services());
  for (std::size_t i = 0; i < list.Count(); ++i) {
    HostElementRecord e{};
    // Any failed read ends the command here, a deleted element included, unlike in
    // PermitCollectColumns.
    if (const GSErrCode err = list.GetElem(i, e); err != NoError)
      kl::ThrowAcadExceptionGuid(err, list.GetItem(i)->guid);
    std::unique_ptr<CPermitDimTarget> target;
    XMLItem item;
    if (e.header.typeID == HostElemType::Object) {
      // The order decides. A marker is recognised by its library part and needs no settings item;
      // any other object is tried as a box first and as a column second, so one matching both
      // becomes a box.
      if (e.object.libInd == markerInd)
        target = AddMarkerObj(ctx, e);
      else if (items.FindMatchingItem(objs, e, false, item))
        target = AddObj(ctx, settings, e, item);
      else if (!cols.IsEmpty() && items.FindMatchingItem(cols, e, false, item))
        target = AddColObj(ctx, settings, e, item);
    } else if (e.header.typeID == HostElemType::Wall && items.FindMatchingItem(walls, e, false, item)) {
      auto wall = std::make_unique<CPermitDimTargetWall>();
      InitWallTarget(ctx, *wall, e);
      target = std::move(wall);
    }
    // Nothing is added for an element that matches no item, a script without a usable answer, or a
    // marker type that yields no target.
    if (target) Append(std::move(target));
  }
}

std::unique_ptr<CPermitDimTarget> CPermitDimContainer::AddMarkerObj(CFrameCmdContext&, const HostElementRecord& e) {
  const API_Guid guid = e.header.guid;
  kl::CParamHandler params(true);
  if (!params.OpenElem(e, false, false))
    kl::ThrowAcadExceptionGuid(params.GetErrCode(), guid, "%s", params.GetErrContext());
  double type = 0;
  if (!params.GetNum("iTypeID", type))
    kl::ThrowAcadExceptionGuid(params.GetErrCode() != NoError ? params.GetErrCode() : APIERR_BADNAME, guid, "%s",
                               params.GetErrContext());
  const API_Coord origin = e.object.pos;
  const double a = e.object.xRatio, b = e.object.yRatio, angle = e.object.angle;
  std::unique_ptr<CPermitDimTarget> out;
  // The marker's type decides how its origin and size are read: as a centre, as a corner, or as
  // the origin of an outline.
  switch (int(type)) {
    case 4: {
      auto col = std::make_unique<CPermitDimTargetCol>();
      col->box = RotatedBox(origin.x, origin.y, a, b, angle);
      double dx = 0, dy = 0;
      // An offset that cannot be read counts as 0; with both at 0 the dimensioned point is the
      // marker's origin.
      if (!params.GetNum("iDimX", dx)) dx = 0;
      if (!params.GetNum("iDimY", dy)) dy = 0;
      Turned(origin, angle, dx, dy, col->x, col->y);
      out = std::move(col);
      break;
    }
    case 5: {
      auto box = std::make_unique<CPermitDimTarget>();
      double cx = 0, cy = 0;
      // Here the origin is a corner, so the centre lies half the size away along the turned axes.
      // At (10, 5) with a 4, b 2 and 90 degrees the centre is (9, 7), and the box runs from (8, 5)
      // to (10, 9).
      Turned(origin, angle, a / 2, b / 2, cx, cy);
      box->box = RotatedBox(cx, cy, a, b, angle);
      out = std::move(box);
      break;
    }
    case 7: {
      kl::CParamArrayRef table;
      if (!params.GetArrayParam("iPolyTbl", table))
        kl::ThrowAcadExceptionGuid(kNoPolyTable, guid, "iPolyTbl missing: %s", params.GetErrContext());
      // A marker without outline rows has no corners to dimension: no target.
      if (table.Rows() < 1) break;
      auto slab = std::make_unique<CPermitDimTargetSlab>();
      // Starts inside out, so that the first vertex sets all four limits.
      CPermitBox box{1e100, 1e100, -1e100, -1e100};
      for (Int32 r = 0; r < table.Rows(); ++r) {
        CPermitDimTargetSlab::Vertex v;
        // The first two columns of a row are the corner in the marker's own axes.
        Turned(origin, angle, table.GetNum(r, 0), table.GetNum(r, 1), v.x, v.y);
        box = {std::min(box.minX, v.x), std::min(box.minY, v.y), std::max(box.maxX, v.x), std::max(box.maxY, v.y)};
        slab->cx += v.x;
        slab->cy += v.y;
        slab->vertices.push_back(v);
      }
      // The centre is the mean of the corners, not the centre of area. The count cannot be 0,
      // since a table without rows has left the case above.
      slab->cx /= double(slab->vertices.size());
      slab->cy /= double(slab->vertices.size());
      slab->box = box;
      out = std::move(slab);
      break;
    }
    default:
      break;
  }
  params.CloseOrDiscard();
  // Set in one place for every marker type. Other types, and an outline without rows, arrive here
  // with no target.
  if (out) out->guid = guid;
  return out;
}

std::unique_ptr<CPermitDimTarget> CPermitDimContainer::AddObj(CFrameCmdContext& ctx, const CPermitSettings& settings,
                                                              const HostElementRecord& e, const XMLItem& item) {
  // The order of the names fixes the indexes used below, both x values before both y values.
  // Answers 0, 4, 1 and 3 make a box from (0, 1) to (4, 3).
  const ScriptAnswer answer = RunObjectScript(ctx, settings, e, item, "CPermitDimContainer::AddObj", "OnGetObjBox",
                                              {"gx1", "gx2", "gy1", "gy2"});
  auto out = std::make_unique<CPermitDimTarget>();
  out->guid = e.header.guid;
  if (!answer.scripted) {
    // Without a script the object's position is taken as the centre of its size.
    out->box = RotatedBox(e.object.pos.x, e.object.pos.y, e.object.xRatio, e.object.yRatio, e.object.angle);
    return out;
  }
  // A script that gave no usable answer does not fall back to the object's size; the object gets
  // no target.
  if (!answer.ok) return nullptr;
  // As the script gave them, not reordered.
  out->box = {answer.values[0], answer.values[2], answer.values[1], answer.values[3]};
  return out;
}

std::unique_ptr<CPermitDimTarget> CPermitDimContainer::AddColObj(CFrameCmdContext& ctx,
                                                                 const CPermitSettings& settings,
                                                                 const HostElementRecord& e, const XMLItem& item) {
  const ScriptAnswer answer =
      RunObjectScript(ctx, settings, e, item, "CPermitDimContainer::AddColObj", "OnGetColPt", {"gx1", "gy1"});
  if (answer.scripted && !answer.ok) return nullptr;
  auto out = std::make_unique<CPermitDimTargetCol>();
  out->guid = e.header.guid;
  out->box = RotatedBox(e.object.pos.x, e.object.pos.y, e.object.xRatio, e.object.yRatio, e.object.angle);
  // The script moves only the dimensioned point; the box above comes from the object's own size
  // either way.
  out->x = answer.scripted ? answer.values[0] : e.object.pos.x;
  out->y = answer.scripted ? answer.values[1] : e.object.pos.y;
  return out;
}

void CPermitDimContainer::InitWallTarget(CFrameCmdContext& ctx, CPermitDimTargetWall& target,
                                         const HostElementRecord& wall) {
  CPermitWallLine wl;
  MakeWallLine(wl, wall, false, nullptr, ctx.Scope().Stories());
  target.kind = CPermitDimTarget::kWall;
  target.guid = wall.header.guid;
  target.thickness = wall.wall.thickness;
  target.line = wl.line;
  CLine2D s[4];
  // The sides are built from the line and the thickness, so both must be set before this call.
  target.GetSides(s[0], s[1], s[2], s[3]);
  // Both faces and both ends go into the box, so it also encloses a wall at an angle.
  CPermitBox box{1e100, 1e100, -1e100, -1e100};
  for (const CLine2D& l : s)
    box = {std::min({box.minX, l.x1, l.x2}), std::min({box.minY, l.y1, l.y2}), std::max({box.maxX, l.x1, l.x2}),
           std::max({box.maxY, l.y1, l.y2})};
  target.box = box;
}
