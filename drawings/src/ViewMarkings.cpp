// Markings, frame lines and element markers of a view (Drawings/ViewMarkings.hpp).
#include "Drawings/ViewMarkings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemWeight.hpp"
#include "Elements/FramingRules.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/UiServices.hpp"
#include "KlLua/LuaHandler.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/LibObjIndex.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"
#include "lua.hpp"

namespace {

// Catalogue path below which FindElemMarking looks up the entries that a "ref" attribute names.
constexpr const char* kMarkingsPath = "elem/settings/elemmarkings";
// Entries may refer to one another, so a ring of references would never end. Depth 10 is still
// followed, depth 11 throws.
constexpr int kMaxMarkingDepth = 10;
// Kilograms in a pound.
constexpr double kKgPerLb = 0.45359237;
// Two reference points closer than this along x (then y) count as equal.
constexpr double kIdOrderTolerance = 0.00001;
// An opening lower than "minheight" by more than this is not labelled.
constexpr double kMinHeightTolerance = 0.00001;
// Two weight markers overlapping by more than this in x and y are stacked.
constexpr double kMarkerOverlap = 0.001;
// Clear height left between the first weight marker and the one lifted above it.
constexpr double kMarkerStackGap = 0.05;
// Room the weight marker keeps beside its symbol and above the drawing.
constexpr double kMarkerMargin = 0.1;
// A stored line whose ends moved by no more than this stays as it is.
constexpr double kLineMoveTolerance = 0.0001;
// Openings that touch or overlap by more than this make one opening polygon; the
// same tolerance tells an opening inside the layer's outline.
constexpr double kOpeningTouch = 1e-4;
// Size of each character buffer that takes a distance text in ElementMarkers.
constexpr Int32 kManualTextFields = 64;
// A plank whose "iFlags" has this bit stays out of the element markers' box.
constexpr long kPlankFlagNotMeasured = 2;

// An empty node or one without a name matches nothing, so callers need no check of their own.
bool IsName(const XMLItem& node, const char* name) {
  const char* own = node.IsEmpty() ? nullptr : node.GetName();
  return own != nullptr && std::strcmp(own, name) == 0;
}

// The fallback stands in for a missing node, a missing or empty attribute and a value that is not
// finite. Other text goes through atof, which reads a leading number: "12mm" gives 12, and "abc"
// gives 0, not the fallback.
double NumAttr(const XMLItem& node, const char* name, double fallback) {
  const char* text = node.IsEmpty() ? nullptr : node.GetAttr(name);
  if (text == nullptr || text[0] == '\0') return fallback;
  const double value = std::atof(text);
  return std::isfinite(value) ? value : fallback;
}

// Errors that mean the stored element no longer exists. CreateFrameLines passes over such an item
// and throws on every other error.
bool Gone(GSErrCode err) { return err == APIERR_BADID || err == APIERR_DELETED; }

// Joins the index of a line from its low byte in flag1 and its high byte in flag3: 44 and 1 give
// 300. It must mirror the split at the end of CreateFrameLines. The view's texts keep their high
// byte in flag2 instead.
int PackedIndex(const CFrameRelation& relation) { return int(relation.flag1) | (int(relation.flag3) << 8); }

// Relates a drawing's element back to its layer (2002), so a run that no longer
// makes it deletes it.
void RelateToLayer(const API_Guid& guid, CFrameElem* layer) {
  // Without a layer element the line stays in the drawing with no relation back.
  if (layer == nullptr) return;
  CFrameElemRelations relations;
  relations.OpenGuid(guid, false);
  relations.relations.Add(kRelInDrawing, layer->GetGuid());
  if (const GSErrCode err = relations.Save(true); err != NoError)
    kl::ThrowAcadExceptionGuid(err, guid, "CreateFrameLines");
}

// Boxes with a gap of up to the tolerance still count as touching, so openings that meet edge to
// edge join in spite of rounding.
bool BoxesTouch(const KlgeoBox& a, const KlgeoBox& b) {
  return a.xMin <= b.xMax + kOpeningTouch && b.xMin <= a.xMax + kOpeningTouch && a.yMin <= b.yMax + kOpeningTouch &&
         b.yMin <= a.yMax + kOpeningTouch;
}

KlgeoBox Union(const KlgeoBox& a, const KlgeoBox& b) {
  return KlgeoBox{std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax),
                  std::max(a.yMax, b.yMax)};
}

KlgeoBox BoxOf(const CklgeoPoly& poly) {
  KlgeoBox box{};
  poly.GetVertexBounds(box);
  return box;
}

}  // namespace

// --- indexes and texts ---------------------------------------------------------------

int FrameLineIndex(int first, int segment, int last) {
  // 0 means "no index": the line is not matched with a stored one and is made anew on each run.
  // Segments from kFrameLinesIndexed on get 0 because their number would fall into the next block.
  if (first <= 0 || segment < 0 || segment >= kFrameLinesIndexed) return 0;
  const long index = long(first) + segment;
  // The caller's own limit and the largest storable index both apply, whichever is lower.
  return index > std::min(last, kFrameLineIndexMax) ? 0 : int(index);
}

// Last index view n may use for its opening lines, one below the start of the next view's range.
// OpeningLinesFirstIndex starts its blocks one place late, so the end of a last block could
// otherwise step into that next range.
int OpeningLinesLastIndex(int n) {
  const long last = (long(n) + 1) * kViewLineRange - 1;
  return last > kFrameLineIndexMax ? kFrameLineIndexMax : int(last);
}

// Each view owns kViewLineRange indexes, cut into blocks of kFrameLinesIndexed, one block for each
// opening k. The added 1 makes view 0, opening 0 start at 1, as FrameLineIndex takes 0 for "no
// index". An opening beyond the last whole block gets 0.
int OpeningLinesFirstIndex(int n, int k) {
  if (k < 0 || k >= kViewLineRange / kFrameLinesIndexed) return 0;
  const long first = long(n) * kViewLineRange + long(k) * kFrameLinesIndexed + 1;
  return first > kFrameLineIndexMax ? 0 : int(first);
}

// Index of text m of view n, counted from 1 within the view's range. With fewer texts than the
// range holds, m + 1 stays below the next view's start. With more, every text of the view gets 0,
// so the caller has to know the full count first.
int ViewTextIndex(int n, int m, std::size_t count) {
  if (count >= std::size_t(kViewTextRange)) return 0;
  const long index = long(n) * kViewTextRange + m + 1;
  return index > kFrameLineIndexMax ? 0 : int(index);
}

// Returns the first "elemmarking" entry whose id matches exactly, or an empty item when the id is
// null, the path is absent or nothing matches.
XMLItem FindElemMarking(const XMLItem& catalogueRoot, const char* id) {
  if (id == nullptr) return XMLItem{};
  const XMLItem markings = catalogueRoot.GetChildByPath(kMarkingsPath);
  if (markings.IsEmpty()) return XMLItem{};
  XMLItem child;
  for (XMLItemIter it(markings); it.Get(child); it.Next()) {
    const char* own = IsName(child, "elemmarking") ? child.GetAttr("id") : nullptr;
    if (own != nullptr && std::strcmp(own, id) == 0) return child;
  }
  return XMLItem{};
}

bool WeightMarkerText(const XMLItem& node, double kg, std::string& text) {
  const char* own = node.IsEmpty() ? nullptr : node.GetAttr("text");
  if (own == nullptr) return false;
  const char* units = node.GetAttr("units");
  const double value = units != nullptr && std::strcmp(units, "lb") == 0 ? kg / kKgPerLb : kg;
  char number[64];
  // A weight that is not finite is printed as 0, so the marker never shows "nan" or "inf".
  std::snprintf(number, sizeof number, "%.0f", std::isfinite(value) ? value : 0.0);
  text = own;
  StrReplaceAll(text, "(weight)", number);
  return true;
}

// Fills the label pattern of an opening; both spellings of each tag are accepted and a null
// pattern counts as empty. Escapes are resolved before the values go in, so a backslash in an ID
// is kept. The IDs go in last, so a width or height tag inside an ID is not replaced.
std::string OpeningText(const char* text, const std::string& width, const std::string& height,
                        const std::string& ids) {
  std::string out = text != nullptr ? text : "";
  UnescapeBackslashes(out);
  for (const char* tag : {"[width]", "#width#"}) StrReplaceAll(out, tag, width);
  for (const char* tag : {"[height]", "#height#"}) StrReplaceAll(out, tag, height);
  for (const char* tag : {"[id]", "#id#"}) StrReplaceAll(out, tag, ids);
  return out;
}

// Height by which the second marker must rise to clear the first, 0 when they do not overlap
// enough. Boxes apart give a negative overlap. Two boxes both reaching from 0 to 1 in y and
// sharing their x range overlap by 1, so the second rises by 1.05 and starts 0.05 above the first.
double WeightMarkerLift(const KlgeoBox& first, const KlgeoBox& second) {
  const double ox = std::min(first.xMax, second.xMax) - std::max(first.xMin, second.xMin);
  const double oy = std::min(first.yMax, second.yMax) - std::max(first.yMin, second.yMin);
  return ox > kMarkerOverlap && oy > kMarkerOverlap ? oy + kMarkerStackGap : 0.0;
}

// Joins the IDs with spaces in order of their reference points: by x, then y, then text. The list
// is taken by value because it is sorted here.
std::string OpeningIdText(std::vector<SOpeningId> ids) {
  // Quantised keys: a strict weak order however the points lie.
  const auto key = [](double v) { return std::llround(v / kIdOrderTolerance); };
  std::sort(ids.begin(), ids.end(), [&](const SOpeningId& a, const SOpeningId& b) {
    // Comparing whole steps keeps the order consistent, which a plain "differs by less than the
    // tolerance" test would not: a could equal b and b equal c while a is less than c. For
    // example, x values 1.000001 and 1.000002 both give key 100000, so y decides.
    const long long ax = key(a.x), bx = key(b.x);
    if (ax != bx) return ax < bx;
    const long long ay = key(a.y), by = key(b.y);
    if (ay != by) return ay < by;
    // The text settles points with equal keys, so the label does not depend on the order in which
    // the openings were collected.
    return a.text < b.text;
  });
  std::string text;
  for (const SOpeningId& id : ids) {
    if (!text.empty()) text += ' ';
    text += id.text;
  }
  return text;
}

// --- frame lines --------------------------------------------------------------------

bool CreateFrameLines(CFrameProjEnv& env, const std::vector<SFrameSegment>& segments, Int32 type, int first,
                      double ox, double oy, const XMLItem& settingsNode, Int16 story, Int32 hostLayer,
                      CFrameElem* layer, int last) {
  // For each segment the wanted line is built first, then a stored line with the same type and
  // index is looked for in env.items. A match is moved if needed and kept; otherwise a new line is
  // made and added to the list. The result is true only if a line was moved or created.
  bool changed = false;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const SFrameSegment& seg = segments[s];
    HostElementRecord line{};
    line.header.typeID = HostElemType::Line;
    line.header.floorInd = story;
    line.header.layer = hostLayer > 0 ? hostLayer : 1;
    // Plain starting values; the settings node is read into the same record afterwards and can
    // replace them.
    line.line.pen = 1;
    line.line.ltypeInd = 1;
    line.line.begC = API_Coord{ox + seg.x1, oy + seg.y1};
    line.line.endC = API_Coord{ox + seg.x2, oy + seg.y2};
    if (!settingsNode.IsEmpty()) {
      kl::CAcadXmlToElem converter;
      converter.Init(&line, nullptr);
      converter.ParseChildren(settingsNode, false);
      converter.Finish();
    }
    const int index = FrameLineIndex(first, int(s), last);
    bool done = false;
    for (CFrameProjItem& item : env.items) {
      if (index == 0 || done) break;
      // An item already kept belongs to another segment or element of this run and must not be
      // taken twice.
      if (item.keep || item.relation.type != type || PackedIndex(item.relation) != index) continue;
      HostElementRecord stored{};
      const GSErrCode err = kl::GetElemByGuid(0, item.relation.guid, stored);
      // A deleted line is passed over without being kept, and the search goes on, as another item
      // may carry the same index.
      if (Gone(err)) continue;
      if (err != NoError) kl::ThrowAcadExceptionGuid(err, item.relation.guid, "CreateFrameLines");
      if (stored.header.typeID != HostElemType::Line) break;  // made anew below
      const auto moved = [](const API_Coord& a, const API_Coord& b) {
        return std::fabs(a.x - b.x) > kLineMoveTolerance || std::fabs(a.y - b.y) > kLineMoveTolerance;
      };
      // The mask limits the change to the ends that really moved. Pen, line type and layer of a
      // stored line stay as they are, even if the settings node now says otherwise; only new lines
      // take those from it.
      HostElementMask mask{};
      bool move = false;
      if (moved(stored.line.begC, line.line.begC)) {
        stored.line.begC = line.line.begC;
        std::memset(&mask.line.begC, 0xFF, sizeof mask.line.begC);
        move = true;
      }
      if (moved(stored.line.endC, line.line.endC)) {
        stored.line.endC = line.line.endC;
        std::memset(&mask.line.endC, 0xFF, sizeof mask.line.endC);
        move = true;
      }
      if (move) {
        if (const GSErrCode c = HostElementChange(&stored, &mask, nullptr, 0, true); c != NoError)
          kl::ThrowAcadExceptionGuid(c, item.relation.guid, "CreateFrameLines");
        changed = true;
      }
      // The line is kept even when nothing moved, since it still belongs to the drawing.
      item.keep = true;
      done = true;
    }
    if (done) continue;
    if (const GSErrCode err = HostElementCreate(&line, nullptr); err != NoError)
      kl::ThrowAcadException(err, "CreateFrameLines");
    // The host has filled in the new line's guid by now; the relation needs it.
    RelateToLayer(line.header.guid, layer);
    CFrameRelation relation;
    relation.type = type;
    relation.guid = line.header.guid;
    // Split so that PackedIndex can rebuild it: 300 is stored as 44 in flag1 and 1 in flag3. An
    // index of 0 is stored too, but the search above never looks for it.
    relation.flag1 = UInt8(index & 0xFF);
    relation.flag3 = UInt8((index >> 8) & 0xFF);
    // Added as kept, so that a later segment of this run does not take it for an old line.
    env.items.push_back(CFrameProjItem{relation, true});
    changed = true;
  }
  return changed;
}

// --- the view's markings -----------------------------------------------------------

CFrameViewMarkings::CFrameViewMarkings(CFrameElemDrawing& run, CFrameProjGroup& view, CFrameElem& layer)
    : run_(run), view_(view), layer_(layer) {}

CFrameViewMarkings::~CFrameViewMarkings() = default;

// Takes a point from layer coordinates through the model into the view, then shifts it so that the
// lower left of the view's box lands on the view's position. A view x of 3 with box.xMin 1 and
// posX 10 comes out at 12.
API_Coord CFrameViewMarkings::ToPlan(double x, double y) const {
  const FrameVec p = layer_.GetElemCoordGeo().ToModel(x, y);
  return API_Coord{view_.ViewX(p) + view_.posX - view_.box.xMin, view_.ViewY(p) + view_.posY - view_.box.yMin};
}

// The records are filled by Openings, so the first call of either method does the collecting and
// grouping for both.
const std::vector<SFrameElemOpening>& CFrameViewMarkings::Records() {
  if (!openingsRead_) Openings();
  return records_;
}

const std::vector<CFrameViewMarkings::SOpening>& CFrameViewMarkings::Openings() {
  if (openingsRead_) return openings_;
  // Set before the work starts, so a collection that throws is not tried again by the next caller.
  openingsRead_ = true;
  std::vector<SFrameElemOpening*> sorted;
  CollectLayerOpenings(records_, sorted, layer_, layer_.Data().sources);
  // One polygon per group of openings that overlap or touch, in the order of the
  // group's lowest, then leftmost member (the sorted list's order).
  std::vector<int> groupOf(records_.size(), -1);
  for (SFrameElemOpening* record : sorted) {
    // The sorted list points into records_, which gives each record's index by subtraction.
    // records_ must therefore not grow or shrink while the groups are formed.
    const std::size_t i = std::size_t(record - records_.data());
    if (groupOf[i] >= 0) continue;
    SOpening opening;
    opening.box = BoxOf(record->outline);
    opening.members.push_back(i);
    groupOf[i] = int(openings_.size());
    // A grown box can reach records that this pass has already rejected, so passes repeat until
    // one adds nothing. With x ranges A 0 to 1, B 2 to 3 and C 1 to 2 at one height, the first
    // pass from A misses B but takes C, and the second takes B.
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t j = 0; j < records_.size(); ++j) {
        if (groupOf[j] >= 0) continue;
        const KlgeoBox other = BoxOf(records_[j].outline);
        // The test is against the box of the whole group, not its members' outlines, so a record
        // lying in an empty corner of that box joins as well.
        if (!BoxesTouch(opening.box, other)) continue;
        opening.box = Union(opening.box, other);
        opening.members.push_back(j);
        groupOf[j] = groupOf[i];
        grew = true;
      }
    }
    openings_.push_back(std::move(opening));
  }
  return openings_;
}

// Walks the marking nodes and collects the objects and texts they ask for; placing them in the
// drawing is left to CreateElems. Child nodes with other names are ignored.
void CFrameViewMarkings::DoMarkings(const XMLItem& node, int depth) {
  if (depth > kMaxMarkingDepth) XMLException::Throw(node, "%s", "CFrameProjGroup::DoMarkings recursion");
  XMLItem child;
  for (XMLItemIter it(node); it.Get(child); it.Next()) {
    const char* name = child.GetName();
    if (name == nullptr) continue;
    // A child with "ref" stands for the children of the catalogue entry it names, whatever its own
    // name is. An unknown reference is logged and skipped, and the remaining markings still run.
    if (const char* ref = child.GetAttr("ref")) {
      const XMLItem target = FindElemMarking(ElemTypes().Root(), ref);
      if (target.IsEmpty()) {
        run_.ctx->LogF(nullptr, "Element marking %s not found in %s", ref, kMarkingsPath);
        continue;
      }
      DoMarkings(target, depth + 1);
    } else if (std::strcmp(name, "weight") == 0) {
      WeightMarker(child);
    } else if (std::strcmp(name, "opening") == 0) {
      OpeningTexts(child);
    }
  }
}

// Prepares one weight marker at the weight's centre and hands it to objects. The returned
// reference stays valid when more markers are added, because the list holds pointers and only
// those move.
CFrameProjObj& CFrameViewMarkings::NewWeightMarker(const XMLItem& node, double kg, const Vec3D& centre, int second,
                                                   Int32 windows, Int32 doors) {
  auto object = std::make_unique<CFrameProjObj>(kRelFrameProjObj, view_.number & 0xFF, 0);
  CFrameProjObj& made = *object;
  // Tells the view's first marker (0) from its second (1); CreateElems copies it into the
  // relation.
  made.relFlag3 = UInt8(second);
  made.layer = run_.master;
  made.env = run_.env;
  made.updateInPlace = true;
  made.updateNames = {"iText", "iSymbolWin", "iSymbolDoor"};
  made.Init(*run_.ctx, nullptr, *run_.settings, node);
  std::string text;
  // Set after Init, so the computed text has the last word. Without a "text" attribute the value
  // left by Init stays.
  if (WeightMarkerText(node, kg, text)) made.params.SetStr("iText", text.c_str());
  made.params.SetNum("iSymbolWin", windows);
  made.params.SetNum("iSymbolDoor", doors);
  made.posX = view_.ViewX(centre) + view_.posX - view_.box.xMin;
  made.posY = view_.ViewY(centre) + view_.posY - view_.box.yMin;
  objects.push_back(std::move(object));
  return made;
}

// Reads "create": 0 or missing makes no marker, 1 leaves it at the weight's centre, larger values
// put it above the view, and 3 can add a second one without windows and doors.
void CFrameViewMarkings::WeightMarker(const XMLItem& node) {
  try {
    const int create = int(NumAttr(node, "create", 0));
    if (create == 0 || run_.parent == nullptr) return;
    const double dy = NumAttr(node, "movey", 0);
    CFrameElemWeight weight;
    weight.report = false;
    if (!run_.parent->CalcWeight(*run_.ctx, weight)) return;
    const double top = view_.posY + (view_.box.yMax - view_.box.yMin);
    // Gives the marker its final height and returns the area it covers. posY is the top of the
    // symbol: with the view's top at 10, a symbol 0.5 high and no "movey", posY becomes 10.6 and
    // the box runs from 10.1 to 10.6. "movey" has no effect when create is 1.
    const auto place = [&](CFrameProjObj& marker) {
      double a = 0, b = 0;
      marker.GetSize(a, b);
      if (create > 1) marker.posY = b + top + kMarkerMargin + dy;
      return KlgeoBox{marker.posX - (a / 2 + kMarkerMargin), marker.posY - b, marker.posX + (a / 2 + kMarkerMargin),
                      marker.posY};
    };
    CFrameProjObj& first = NewWeightMarker(node, weight.total, weight.centre, 0, weight.windows, weight.doors);
    const KlgeoBox firstBox = place(first);
    // The second marker is made only if there is a window or door whose weight could be left out.
    if (create == 3 && weight.windows + weight.doors > 0) {
      // The same weight with the windows' and doors' contributions switched off.
      CFrameElemWeightSettings without, mask;
      without.door = without.window = 0;
      mask.door = mask.window = 1;
      CFrameElemWeight bare;
      bare.report = false;
      run_.parent->CalcWeight(*run_.ctx, bare, &without, &mask);
      // Here the symbol parameters only say whether there are windows or doors, while the first
      // marker receives their counts.
      CFrameProjObj& second =
          NewWeightMarker(node, bare.total, bare.centre, 1, weight.windows != 0 ? 1 : 0, weight.doors != 0 ? 1 : 0);
      KlgeoBox secondBox = place(second);
      // The box has to follow the marker, as it is what the obstacle list receives.
      if (const double lift = WeightMarkerLift(firstBox, secondBox); lift > 0) {
        second.posY += lift;
        secondBox.yMin += lift;
        secondBox.yMax += lift;
        obstacles.push_back(secondBox);
      }
    }
    obstacles.push_back(firstBox);
  } catch (const std::exception& e) {
    // A failed marker is only reported and the other markings go on. A marker already handed to
    // objects stays there.
    run_.ctx->LogException(e, "Warning: Creating weight marker failed");
  }
}

// Asks the script's GetText function for the label of one opening. An opening that cannot be read,
// is neither window nor door, or whose wall cannot be read gives an empty text; a script error is
// thrown to the caller.
std::string CFrameViewMarkings::OpeningScriptText(const XMLItem& script, const SFrameElemOpening& opening) {
  HostElementRecord element{};
  if (kl::GetElemByGuid(0, opening.opening, element) != NoError) return std::string();
  if (element.header.typeID != HostElemType::Window && element.header.typeID != HostElemType::Door)
    return std::string();
  HostElementRecord wall{};
  if (kl::GetElemByGuid(0, element.window.owner, wall) != NoError) return std::string();
  const double wx = wall.wall.endC.x - wall.wall.begC.x, wy = wall.wall.endC.y - wall.wall.begC.y;
  // 1 when the wall's start-to-end direction runs against the view's x axis, else 0. With the axis
  // (1, 0), a wall from (5, 0) to (0, 0) gives a product of -5 and so 1; a wall square to the axis
  // gives 0.
  const int wallSide = view_.axisX.x * wx + view_.axisX.y * wy < 0 ? 1 : 0;
  // The Lua state is set up at the first opening and reused for the following ones, so the script
  // body runs once and GetText once per opening.
  if (script_ == nullptr) {
    const ScriptLibraries libraries = ScriptLibrariesForLayer(layer_.GetLayerDef());
    script_ = std::make_unique<CFrameElemLua>(layer_.Ctx(), &layer_, libraries);
    script_->RunFromXml(script);
  }
  lua_State* L = script_->State();
  // The stack height is remembered and restored on success and on error, since the state is shared
  // by all the calls.
  const int top = lua_gettop(L);
  std::string text;
  lua_getglobal(L, "GetText");
  const std::string guid = GS::Guid(opening.opening).ToString();
  lua_pushstring(L, guid.c_str());
  lua_pushinteger(L, wallSide);
  if (LuaPCallTraceback(L, 2, 1) != 0) {
    const char* message = lua_tostring(L, -1);
    // Copied before the stack is reset, because Lua owns the message only while it is on the
    // stack.
    const std::string error = message != nullptr ? message : "GetText";
    lua_settop(L, top);
    XMLException::Throw(script, "Lua: %s", error.c_str());
  }
  // A strict type test: nil or a number returned by the script leaves the text empty.
  if (lua_type(L, -1) == LUA_TSTRING) {
    std::string work;
    text = script_->FromScriptStr(lua_tostring(L, -1), work, true);
  }
  lua_settop(L, top);
  return text;
}

// Makes one text for each group of openings, centred on the group's box. It also records whether
// frame lines are wanted, which OpeningFrameLines uses later.
void CFrameViewMarkings::OpeningTexts(const XMLItem& node) {
  const char* textAttr = node.GetAttrStrX("text");
  const bool hasMin = node.GetAttr("minheight") != nullptr;
  const double minHeight = NumAttr(node, "minheight", 0);
  const XMLItem script = node.GetChildByName("script");
  const std::vector<SOpening>& list = Openings();
  const std::vector<SFrameElemOpening>& records = Records();
  for (const SOpening& opening : list) {
    const double width = opening.box.xMax - opening.box.xMin, height = opening.box.yMax - opening.box.yMin;
    // The limit applies to the height of the whole group, so low openings that touch can pass
    // together.
    if (hasMin && height < minHeight - kMinHeightTolerance) continue;
    std::vector<SOpeningId> ids;
    for (const SFrameElemOpening& record : records) {
      const KlgeoBox box = BoxOf(record.outline);
      // Strict comparisons: a record that only shares an edge with the group's box adds no ID to
      // its label.
      const bool inside = box.xMin < opening.box.xMax && opening.box.xMin < box.xMax && box.yMin < opening.box.yMax &&
                          opening.box.yMin < box.yMax;
      if (!inside) continue;
      // The reference point on the plan: the window's lower left in the model.
      const FrameVec at = layer_.GetElemCoordGeo().ToModel(box.xMin, box.yMin);
      SOpeningId id;
      id.x = at.x;
      id.y = at.y;
      if (script.IsEmpty()) {
        id.text = record.id;
      } else {
        try {
          id.text = OpeningScriptText(script, record);
        } catch (const std::exception& e) {
          // A script error drops only this opening's ID; the label itself is still made.
          run_.ctx->LogException(e, "Warning: Running opening info text script failed, info skipped");
          continue;
        }
      }
      ids.push_back(std::move(id));
    }
    auto text = std::make_unique<CFrameTextElem>();
    text->node = node;
    text->layer = run_.master;
    text->env = run_.env;
    text->content =
        OpeningText(textAttr, FormatLengthText(width), FormatLengthText(height), OpeningIdText(std::move(ids)));
    // The index is given when the view's texts are counted (CreateElems); the letters
    // are the drawing's text defaults, the box as large as the content.
    const std::string content = text->content;
    text->Init(kRelFrameText, 0, run_.settings->layer > 0 ? run_.settings->layer : 1, run_.settings->story, XMLItem{},
               0, 0, 0, 0, 4, true, true);
    // Put back after Init, so the box is fitted to the finished label.
    text->content = content;
    text->FitBoxToContent();
    const API_Coord centre = ToPlan((opening.box.xMin + opening.box.xMax) / 2, (opening.box.yMin + opening.box.yMax) / 2);
    // Half the width and height can be taken off only now, as both come from fitting the box.
    text->posX = centre.x - text->width / 2;
    text->posY = centre.y - text->height / 2;
    texts.push_back(std::move(text));
  }
  // Reset for each "opening" node, so the last one handled decides whether frame lines are drawn
  // and with which settings.
  frameLines = XMLItem{};
  const XMLItem lines = node.GetChildByName("framelines");
  const char* create = lines.IsEmpty() ? nullptr : lines.GetAttr("create");
  if (create != nullptr && std::strcmp(create, "1") == 0) frameLines = lines;
}

// Draws the outlines of the single records, not of the joined groups. Openings outside the layer's
// outline, or reaching into it by no more than the tolerance, are left out.
bool CFrameViewMarkings::OpeningFrameLines(const CFrameProjSettings& settings) {
  if (frameLines.IsEmpty()) return false;
  const CFrameElemGeo& geo = layer_.GetElemCoordGeo();
  if (geo.outline.empty()) return false;
  const KlgeoBox outline = BoxOf(geo.outline.front());
  const double ox = view_.posX - view_.box.xMin, oy = view_.posY - view_.box.yMin;
  const std::vector<SFrameElemOpening>& records = Records();
  bool changed = false, logged = false;
  // k counts skipped records too, so a record's block of indexes does not shift when another one
  // is left out.
  for (std::size_t k = 0; k < records.size(); ++k) {
    const KlgeoBox box = BoxOf(records[k].outline);
    const bool inside = std::min(box.xMax, outline.xMax) - std::max(box.xMin, outline.xMin) > kOpeningTouch &&
                        std::min(box.yMax, outline.yMax) - std::max(box.yMin, outline.yMin) > kOpeningTouch;
    if (!inside) continue;
    std::vector<Seg2D> edges;
    records[k].outline.GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
    std::vector<SFrameSegment> segments;
    for (const Seg2D& e : edges) {
      const FrameVec a = geo.ToModel(e.x1, e.y1), b = geo.ToModel(e.x2, e.y2);
      segments.push_back(SFrameSegment{view_.ViewX(a), view_.ViewY(a), view_.ViewX(b), view_.ViewY(b)});
    }
    const int first = OpeningLinesFirstIndex(view_.number, int(k));
    if (first == 0 && !logged) {
      // Their indexes would reach the next view's: made anew on every run.
      run_.ctx->LogF(nullptr, "View %d: the frame lines of openings from the %dth on are made anew on every run",
                     view_.number, kViewLineRange / kFrameLinesIndexed + 1);
      logged = true;
    }
    // The call stands before the "or": the other way round, a first change would stop the lines of
    // all later openings from being made.
    changed = CreateFrameLines(*run_.env, segments, kRelFrameOpeningLine, first, ox, oy, frameLines, settings.story,
                               settings.layer, run_.master, OpeningLinesLastIndex(view_.number)) ||
              changed;
  }
  return changed;
}

// Draws the layer's outer contour if the view has a "contourlines" node. The node alone is enough:
// only create="0" switches it off, whereas opening frame lines need create="1".
bool CFrameViewMarkings::ContourLines(const CFrameProjSettings& settings) {
  const XMLItem node = view_.node.IsEmpty() ? XMLItem{} : view_.node.GetChildByName("contourlines");
  if (node.IsEmpty()) return false;
  const char* create = node.GetAttr("create");
  if (create != nullptr && std::strcmp(create, "0") == 0) return false;
  const CFrameElemGeo& geo = layer_.GetElemCoordGeo();
  if (geo.outline.empty()) return false;
  std::vector<Seg2D> edges;
  std::vector<int> contours;
  geo.outline.front().GetEdgeSegments(edges, true, true, &contours, nullptr, true);
  std::vector<SFrameSegment> segments;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    // The edge list also holds the contours of holes; contours gives each edge's contour number, 0
    // being the outer one.
    if (i < contours.size() && contours[i] != 0) continue;  // the outer contour only
    const FrameVec a = geo.ToModel(edges[i].x1, edges[i].y1), b = geo.ToModel(edges[i].x2, edges[i].y2);
    segments.push_back(SFrameSegment{view_.ViewX(a), view_.ViewY(a), view_.ViewX(b), view_.ViewY(b)});
  }
  // Contour lines have their own relation type, so they may share numbers with opening lines. Past
  // the largest index the start is 0, and the lines are then made anew on each run.
  const int first = view_.number * kViewLineRange > kFrameLineIndexMax ? 0 : view_.number * kViewLineRange;
  return CreateFrameLines(*run_.env, segments, kRelFrameContourLine, first, view_.posX - view_.box.xMin,
                          view_.posY - view_.box.yMin, node, settings.story, settings.layer, run_.master);
}

// Updates the distance texts of placed marker objects that lie within the view's planks. It
// changes existing markers only and returns true if at least one was written.
bool CFrameViewMarkings::ElementMarkers() {
  const Int32 part = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kElementMarkerPart));
  if (part <= 0) return false;
  // The placed markers, indexed once for the whole command (every view of every
  // element asks); a listing the host refuses fails the drawing.
  const CFrameLibObjIndex& markers = run_.ctx->Scope().GetLibObjIndex(part);
  if (markers.Items().empty()) return false;
  // The box of the view's planks on the plan (their frames' corners seen in the
  // view), planks flagged 2 in "iFlags" left out; the view's box without planks.
  const double ox = view_.posX - view_.box.xMin, oy = view_.posY - view_.box.yMin;
  // Starting box for a view in which no plank is measured: the view's own area on the plan.
  KlgeoBox box{view_.posX, view_.posY, view_.posX + (view_.box.xMax - view_.box.xMin),
               view_.posY + (view_.box.yMax - view_.box.yMin)};
  bool first = true;
  for (const CFrameProjPlank& record : view_.planks) {
    IFramePlankHandler* plank = record.handler;
    // Planks about to be deleted must not widen the box.
    if (plank == nullptr || plank->DeleteState() != kDeleteNone) continue;
    double flags = 0;
    if (plank->GetParams().GetNum("iFlags", flags) && (long(flags) & kPlankFlagNotMeasured) != 0) continue;
    CFramePlankFrame frame;
    plank->GetBottomLine3D(frame);
    for (const FrameVec* end : {&frame.S, &frame.E})
      for (int corner = 0; corner < 4; ++corner) {
        FrameVec p;
        frame.CornerPoint(*end, corner, p);
        const double x = view_.ViewX(p) + ox, y = view_.ViewY(p) + oy;
        // The first corner replaces the starting box instead of extending it; otherwise the planks
        // could never make it smaller than the view.
        if (first) box = KlgeoBox{x, y, x, y};
        first = false;
        box = KlgeoBox{std::min(box.xMin, x), std::min(box.yMin, y), std::max(box.xMax, x), std::max(box.yMax, y)};
      }
  }
  // The markers whose footprints meet the box, in the host's order: each one whose
  // position lies in the box is among them.
  std::vector<const CFrameLibObjIndex::SItem*> candidates;
  markers.Find(API_Box{box.xMin, box.yMin, box.xMax, box.yMax}, run_.settings->story, candidates);
  bool changed = false;
  for (const CFrameLibObjIndex::SItem* marker : candidates) {
    const API_Guid& guid = marker->guid;
    HostElementRecord record{};
    // The record is read afresh, since the position and story are needed as they are now; a marker
    // that can no longer be read is passed over.
    if (kl::GetElemByGuid(0, guid, record) != NoError || record.header.floorInd != run_.settings->story) continue;
    const API_Coord at = record.object.pos;
    // The index finds markers by footprint, so one may reach into the box while its position lies
    // outside. A position on the border counts as inside.
    if (at.x < box.xMin || at.x > box.xMax || at.y < box.yMin || at.y > box.yMax) continue;
    kl::CParamHandler params;
    if (!params.OpenElem(record, true, false)) {
      run_.ctx->LogF(&guid, "Changing el marker failed: %s", "the marker's parameters cannot be read");
      continue;
    }
    double manual = 0;
    // A marker set to manual keeps its texts.
    if (params.GetNum("iManual", manual) && manual != 0) {
      params.Discard();
      continue;
    }
    double horDir = 0, vertDir = 0;
    if (!params.GetNum("iDimHorDir", horDir)) horDir = 0;
    if (!params.GetNum("iDimVertDir", vertDir)) vertDir = 0;
    // A direction below 1 measures from the left or bottom edge, otherwise from the right or top.
    // In a box from x 2 to 10, a marker at 5 reads 3 from the left and 5 from the right.
    const double hor = horDir < 1 ? at.x - box.xMin : box.xMax - at.x;
    const double vert = vertDir < 1 ? at.y - box.yMin : box.yMax - at.y;
    char horText[kManualTextFields] = {}, vertText[kManualTextFields] = {};
    FormatUnitValue(hor, 0, horText, sizeof horText, kUnitsDimensions);
    FormatUnitValue(vert, 0, vertText, sizeof vertText, kUnitsDimensions);
    bool any = false;
    params.SetStrIfChanged("iDimHor", horText, &any);
    params.SetStrIfChanged("iDimVert", vertText, &any);
    // Equal texts mean no write, so a repeated run does not report a change.
    if (!any) {
      params.Discard();
      continue;
    }
    // A marker that cannot be written is logged, and the remaining ones are still handled.
    if (!params.Close(&record)) {
      const GSErrCode err = params.GetErrCode();
      char name[64] = {};
      std::snprintf(name, sizeof name, "error %d", int(err));
      const std::string text = GS::Guid(guid).ToString();
      run_.ctx->LogF(nullptr, "Changing el marker failed: %s %s", name, text.c_str());
      continue;
    }
    changed = true;
  }
  return changed;
}

// Places everything DoMarkings collected, then the lines and markers. It has to run after
// DoMarkings, which fills texts, objects and frameLines.
bool CFrameViewMarkings::CreateElems(const CFrameProjSettings& settings) {
  bool changed = false;
  // Marks the element's item as kept, or adds a new one carrying the child's flags. Guid and
  // relation type must both match. A null guid means there is no element to keep.
  const auto keep = [&](IFrameProjElemChild& child, const API_Guid& object) {
    if (IsNullGuid(object)) return;
    for (CFrameProjItem& item : run_.env->items)
      if (item.relation.guid == object && item.relation.type == child.relationCode) {
        item.keep = true;
        return;
      }
    CFrameRelation relation;
    relation.type = child.relationCode;
    relation.guid = object;
    relation.flag1 = child.relFlag1;
    relation.flag2 = child.relFlag2;
    relation.flag3 = child.relFlag3;
    run_.env->items.push_back(CFrameProjItem{relation, true});
  };
  for (std::size_t m = 0; m < texts.size(); ++m) {
    CFrameTextElem& text = *texts[m];
    // The index depends on the total number of texts, which is known only now that all markings
    // have been read.
    const int index = ViewTextIndex(view_.number, int(m), texts.size());
    text.relationIndex = index;
    // Low and high byte go into flag1 and flag2: index 513 is stored as 1 and 2.
    text.relFlag1 = UInt8(index & 0xFF);
    text.relFlag2 = UInt8((index >> 8) & 0xFF);
    API_Guid made{};
    // CreateElem comes first in the "or", so it runs even when an earlier text has already changed
    // the drawing. The calls below follow the same order for the same reason.
    changed = text.CreateElem(settings, made) || changed;
    keep(text, made);
  }
  for (auto& object : objects) {
    API_Guid made{};
    changed = object->CreateElem(settings, made) || changed;
    keep(*object, made);
  }
  changed = OpeningFrameLines(settings) || changed;
  changed = ContourLines(settings) || changed;
  changed = ElementMarkers() || changed;
  return changed;
}
