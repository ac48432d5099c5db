// Shared dialog and input helpers of the tool pages and dialogs.
#include "Core/DialogHelpers.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/TextCatalogue.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ElemNotify.hpp"
#include "KlHost/UiServices.hpp"
#include "KlLua/XmlToElem.hpp"
#include "KlUi/IconList.hpp"
#include "SpText/TextFormat.hpp"
#include "SpXml/XMLItem.hpp"
#include "UC/UC.hpp"

namespace {

// Text beyond this length is cut off before FillSplitButton splits it, so the cut can shorten or
// drop the last items.
constexpr std::size_t kSplitTextMax = 1023;
constexpr Int32 kLayerAttr = 2;
constexpr short kLengthKind = 0;
constexpr Int32 kFloorPlanWindow = 1;
constexpr int kCtrlKey = 2;            // IsModifierKeyDown: Ctrl
constexpr Int32 kPlankSidesPlain = 4;  // top, front, bottom, back
constexpr Int32 kPlankSidesWithEnds = 6;

// Plane input: points closer than this to the first are one point.
constexpr double kMinPointDistance = 0.001;
// Two directions closer than this (sum of component differences) are parallel.
constexpr double kParallelTolerance = 0.00002;
// A direction with |z| below this lies in the floor plan.
constexpr double kHorizontalZ = 0.0005;
// A normal component below this does not decide the normal's side.
constexpr double kSignificant = 0.001;

// True exactly while a PlaneInputScope lives; GetDrawingPlane refuses to start a second input
// meanwhile.
bool gPlaneInputRunning = false;

// The state of the running plane input: the points picked so far and the surface
// under the cursor as the host last reported it.
struct PlaneInputState {
  API_Coord3D points[3]{};
  int count = 0;
  // The surface point and normal mean something only once surfaceHit is set.
  API_Coord3D surfacePoint{};
  API_Coord3D surfaceNormal{0, 0, 1};
  bool surfaceHit = false;
};
// Kept at file level because the host's callbacks receive no state of their own: StorePlaneSurface
// writes it and the two drawing callbacks read it.
PlaneInputState gPlaneInput;

double Length(const API_Coord3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
API_Coord3D Sub(const API_Coord3D& a, const API_Coord3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
API_Coord3D Scale(const API_Coord3D& v, double f) { return {v.x * f, v.y * f, v.z * f}; }
API_Coord3D Cross(const API_Coord3D& a, const API_Coord3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Both vectors must have length 1, since components are compared directly. Opposite directions
// count as parallel too: (1,0,0) and (-1,0,0) give same = 2 and opposite = 0, hence true.
bool Parallel(const API_Coord3D& u, const API_Coord3D& v) {
  const double same = std::fabs(u.x - v.x) + std::fabs(u.y - v.y) + std::fabs(u.z - v.z);
  const double opposite = std::fabs(u.x + v.x) + std::fabs(u.y + v.y) + std::fabs(u.z + v.z);
  return same < kParallelTolerance || opposite < kParallelTolerance;
}

// Asks for one point with the prompt; false when cancelled or refused.
bool AskPoint(const std::string& prompt, HostGetPointRecord& record) {
  record = HostGetPointRecord{};
  // The prompt goes through "%s" so that a percent sign in a catalogue text is not taken as a
  // format.
  StrPrintf(record.prompt, sizeof record.prompt, "%s", prompt.c_str());
  return HostInteraction_GetPoint(&record) == NoError;
}

// Clears the plane input state however the input ends.
struct PlaneInputScope {
  // Resets the shared state, so it may be created only after the check that no input is running; a
  // nested scope would wipe the outer input's points.
  PlaneInputScope() {
    gPlaneInput = PlaneInputState{};
    gPlaneInputRunning = true;
  }
  ~PlaneInputScope() {
    gPlaneInput = PlaneInputState{};
    gPlaneInputRunning = false;
  }
  PlaneInputScope(const PlaneInputScope&) = delete;
  PlaneInputScope& operator=(const PlaneInputScope&) = delete;
};

}  // namespace

// --- popups and buttons --------------------------------------------------------------

Int32 FillUcPopupRes(const CFrameTextCatalogue& texts, Int32 n, UC::UC257& control, Int32 maximum) {
  return FillIconListFromText(texts.Get(n).c_str(), control, maximum);
}

// The limit has to count the automatic entry as well: with it, 5 items without the ends and 7 with
// them. The two ends must therefore come last in the catalogue text.
void FillPlankSidePopup(const CFrameTextCatalogue& texts, UC::UC257& control, bool withAutomatic, bool withEnds) {
  std::string items = withAutomatic ? texts.Get(kStrAutomatic) + "," : std::string();
  items += texts.Get(kStrPlankSides);
  FillIconListFromText(items.c_str(), control,
                       (withAutomatic ? 1 : 0) + (withEnds ? kPlankSidesWithEnds : kPlankSidesPlain));
}

// Splits a text such as "Show|First|-|Second" into the button's title "Show" and a menu of First,
// a separator and Second. With a null text the button's own text is split, so a title written in
// this form can be expanded in place.
void FillSplitButton(DG::SplitButton& button, std::string* outText, const char* text) {
  std::string whole = text != nullptr ? text : button.GetText();
  if (whole.size() > kSplitTextMax) whole.resize(kSplitTextMax);
  const std::size_t bar = whole.find('|');
  const std::string head = whole.substr(0, bar);
  if (outText != nullptr) *outText = head;
  // Without a bar the button keeps its text and items; only outText has been set.
  if (bar == std::string::npos) return;
  button.SetText(head);
  button.DeleteAllItems();
  std::size_t from = bar + 1;
  for (;;) {
    const std::size_t next = whole.find('|', from);
    const std::string part = whole.substr(from, next == std::string::npos ? std::string::npos : next - from);
    if (part == "-")
      button.AppendSeparator();
    else
      button.AppendItem(part, 0);
    // The test comes after the append so that the part behind the last bar is added too. A text
    // ending in a bar thus gets one last empty item.
    if (next == std::string::npos) break;
    from = next + 1;
  }
}

void SetShowButtonState(const CFrameTextCatalogue& texts, Int32 count, DG::Button& button) {
  if (count != 0) {
    button.Enable();
    button.SetText(texts.Get(kStrShow));
  } else {
    button.Disable();
    button.SetText(texts.Get(kStrEmpty));
  }
}

// A box whose attribute is missing keeps its state; one that has it is checked only for exactly
// "1".
void LoadDimLineChecks(const XMLItem& node, DG::CheckBox& min, DG::CheckBox& mid, DG::CheckBox& max) {
  const std::pair<const char*, DG::CheckBox*> boxes[] = {{"setmin", &min}, {"setmid", &mid}, {"setmax", &max}};
  for (const auto& [name, box] : boxes)
    if (const char* value = node.GetAttr(name)) box->SetState(std::strcmp(value, "1") == 0);
}

bool ApplyDimLineSettings(const XMLItem& node, std::string* error) {
  if (error != nullptr) error->clear();
  const XMLItem settings = node.GetChildByName("dimlinesettings");
  // Having no settings in the node counts as success, and the host is not called.
  if (settings.IsEmpty()) return true;
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = "The dimension tool's settings were not changed: " + why;
    return false;
  };
  // The conversion starts from the tool's current defaults, so that settings the XML does not name
  // keep their values.
  HostElementRecord tool{};
  tool.header.typeID = HostElemType::Dimension;
  if (const GSErrCode err = HostElementGetDefaults(&tool, nullptr); err != NoError)
    return fail("its defaults cannot be read (error " + std::to_string(err) + ")");
  // The converter works on the local record, so an exception here leaves the host's defaults as
  // they were and only becomes the error text.
  try {
    kl::CAcadXmlToElem converter;
    converter.Init(&tool, nullptr);
    converter.ParseChildren(settings, false);
    converter.Finish();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  // The type is set again so that the change goes to the dimension tool whatever the conversion
  // left in the header.
  tool.header.typeID = HostElemType::Dimension;
  if (const GSErrCode err = HostElementChangeDefaults(&tool, nullptr, nullptr); err != NoError)
    return fail("the host refused them (error " + std::to_string(err) + ")");
  return true;
}

// --- line and plane input --------------------------------------------------------------

GSErrCode InputPoint(const std::string& prompt, API_Coord3D& point) {
  HostGetPointRecord record{};
  StrPrintf(record.prompt, sizeof record.prompt, "%s", prompt.c_str());
  const GSErrCode err = HostInteraction_GetPoint(&record);
  // On an error or a cancel the caller's point keeps its value.
  if (err == NoError) point = record.pos;
  return err;
}

GSErrCode InputLine(const std::string& prompt, const API_Coord3D& start, API_Coord3D& end) {
  HostGetLineRecord record{};
  StrPrintf(record.prompt, sizeof record.prompt, "%s", prompt.c_str());
  record.startCoord = start;
  const GSErrCode err = HostInteraction_GetLine(&record);
  if (err == NoError) end = record.pos;
  return err;
}

// Asks for the start point first and hands it to the line input as its fixed end. The caller's
// line is written only when both inputs succeed, so a cancel at either leaves it unchanged.
bool GetUserLine(const CFrameTextCatalogue& texts, HostGetLineRecord& line) {
  HostGetPointRecord begin{};
  if (!AskPoint(texts.Get(kStrBeginPoint), begin)) return false;
  HostGetLineRecord record{};
  StrPrintf(record.prompt, sizeof record.prompt, "%s", texts.Get(kStrEndPoint).c_str());
  record.startCoord = begin.pos;
  if (HostInteraction_GetLine(&record) != NoError) return false;
  line = record;
  return true;
}

bool IsPlaneInputRunning() { return gPlaneInputRunning; }

// Takes the unit directions from p1 to the other two points and uses their cross product as the
// normal: (0,0,0), (2,0,0), (0,3,0) give u = (1,0,0), v = (0,1,0) and the normal (0,0,1). The
// plane is written only on success, with p1 as its point.
bool PlaneFromThreePoints(const API_Coord3D& p1, const API_Coord3D& p2, const API_Coord3D& p3, bool floorPlan,
                          CFrameInputPlane& plane) {
  API_Coord3D u = Sub(p2, p1);
  API_Coord3D v = Sub(p3, p1);
  const double lu = Length(u);
  const double lv = Length(v);
  // Checked before the divisions below, which need a nonzero length. p2 and p3 falling together is
  // not caught here; it shows up as parallel directions.
  if (lu < kMinPointDistance || lv < kMinPointDistance) return false;
  u = Scale(u, 1.0 / lu);
  v = Scale(v, 1.0 / lv);
  // Three points on one horizontal line of the floor plan: the vertical plane through them.
  if (Parallel(u, v) && floorPlan && std::fabs(u.z) < kHorizontalZ) v = API_Coord3D{0, 0, 1};
  // In the floor plan, points at x = 0, 1 and 2 on the x axis reach this line with u = (1,0,0) and
  // v = (0,0,1). The product is (0,-1,0), which the sign rule below turns into (0,1,0).
  API_Coord3D n = Cross(u, v);
  // Both factors have length 1, so this is the sine of the angle between them.
  const double ln = Length(n);
  if (ln < kMinPointDistance) return false;  // still one line: no plane
  n = Scale(n, 1.0 / ln);
  // The sign is fixed so that the order of picking does not decide the side: the normal points up,
  // for a vertical plane towards positive x, and if x does not decide either, towards positive y.
  const double decider = std::fabs(n.z) >= kSignificant ? n.z : std::fabs(n.x) >= kSignificant ? n.x : n.y;
  if (decider < 0) n = Scale(n, -1.0);
  plane.point = p1;
  plane.normal = n;
  return true;
}

namespace {

void DrawRubberLine(const API_Coord3D& from, const API_Coord3D& to) {
  HostRubberLine line{};
  line.c1 = from;
  line.c2 = to;
  HostInteraction_DrawRubberLine(&line);
}

// The cursor callback of the one-click input: the surface under the cursor, its
// normal reversed while Ctrl is held.
void StorePlaneSurface(const HostCursorSurface* surface, void*) {
  // Off a surface, or with a normal too short to scale, the last good hit stays in place, so the
  // feedback and the click still refer to it.
  if (surface == nullptr || surface->hit == 0) return;
  const double length = Length(surface->normal);
  if (length < kMinPointDistance) return;
  // Ctrl is read at each report of the cursor, so the last report before the click decides the
  // side.
  const bool reversed = IsModifierKeyDown(kCtrlKey);
  gPlaneInput.surfacePoint = surface->point;
  // One factor both brings the normal to length 1, which the feedback relies on, and reverses it.
  gPlaneInput.surfaceNormal = Scale(surface->normal, (reversed ? -1.0 : 1.0) / length);
  gPlaneInput.surfaceHit = true;
}

// The feedback of the one-click input at the surface point: two perpendicular lines
// of length 1 in the surface (the first level, across the normal's plan direction)
// and a line of length 0.5 along the normal.
void DrawPlaneSurfaceFeedback(const API_Coord3D*, void*) {
  if (!gPlaneInput.surfaceHit) return;
  const API_Coord3D& p = gPlaneInput.surfacePoint;
  const API_Coord3D& n = gPlaneInput.surfaceNormal;
  const double plan = std::hypot(n.x, n.y);
  // A level surface has no plan direction to be across, and dividing by plan would fail, so the x
  // axis is taken. For n = (0,0,1) this gives across = (1,0,0) and up = (0,1,0); for n = (1,0,0)
  // it gives (0,1,0) and (0,0,1).
  const API_Coord3D across = plan < kMinPointDistance ? API_Coord3D{1, 0, 0} : API_Coord3D{-n.y / plan, n.x / plan, 0};
  const API_Coord3D up = Cross(n, across);
  const auto add = [](const API_Coord3D& a, const API_Coord3D& v, double f) {
    return API_Coord3D{a.x + v.x * f, a.y + v.y * f, a.z + v.z * f};
  };
  DrawRubberLine(add(p, across, -0.5), add(p, across, 0.5));
  DrawRubberLine(add(p, up, -0.5), add(p, up, 0.5));
  DrawRubberLine(p, add(p, n, 0.5));
}

// The feedback of the three-point input: lines between the points picked so far
// and the cursor.
void DrawPlanePointsFeedback(const API_Coord3D* cursor, void*) {
  if (cursor == nullptr) return;
  // Nothing is drawn before the first pick; while the third point is asked for, two lines meet at
  // the cursor.
  for (int i = 0; i < gPlaneInput.count; ++i) DrawRubberLine(gPlaneInput.points[i], *cursor);
}

// Asks for one point with the callbacks armed for this input only.
bool AskPointWithFeedback(const std::string& prompt, HostGetPointRecord& record,
                          void (*rubber)(const API_Coord3D*, void*), void (*cursor)(const HostCursorSurface*, void*)) {
  const HostInputFeedback feedback{rubber, nullptr, cursor};
  HostInteraction_SetInputFeedback(&feedback);
  // The destructor runs after AskPoint has returned or thrown, so the callbacks never stay armed
  // beyond this input.
  struct Disarm {
    ~Disarm() {
      const HostInputFeedback none{};
      HostInteraction_SetInputFeedback(&none);
    }
  } disarm;
  return AskPoint(prompt, record);
}

}  // namespace

// Gets a plane from one click on a surface or from three points. Both ways fill local results
// first, so plane and picked change only on success. The text item, if given, shows the prompt of
// the one-click input and finally the plane's tilt and normal.
bool GetDrawingPlane(const CFrameTextCatalogue& texts, CFrameInputPlane& plane, bool oneClick, DG::Item* textItem,
                     HostGetPointRecord* picked) {
  // This must precede the scope, whose constructor would clear the running input's state.
  if (gPlaneInputRunning) return false;
  PlaneInputScope scope;
  CFrameInputPlane result;
  HostGetPointRecord record{};
  if (oneClick) {
    const std::string prompt = texts.Get(kStrClickPlane);
    if (textItem != nullptr) textItem->SetText(prompt);
    const bool answered = AskPointWithFeedback(prompt, record, &DrawPlaneSurfaceFeedback, &StorePlaneSurface);
    // Cleared before the answer is tested, so the prompt also disappears after a cancel.
    if (textItem != nullptr) textItem->SetText("");
    // A click that never had a surface under the cursor gives no plane, even though the host
    // returned a point.
    if (!answered || !gPlaneInput.surfaceHit) return false;
    // The plane comes from the surface the callback stored, not from the point in record, which
    // only goes to picked.
    result.point = gPlaneInput.surfacePoint;
    result.normal = gPlaneInput.surfaceNormal;
  } else {
    for (int b = 1; b <= 3; ++b) {
      if (!AskPointWithFeedback(texts.Format(kStrPlanePoint, b), record, &DrawPlanePointsFeedback, nullptr))
        return false;
      // Raising count here makes the next input's feedback draw a line from this point as well.
      gPlaneInput.points[gPlaneInput.count++] = record.pos;
    }
    const API_Coord3D* points = gPlaneInput.points;
    if (!PlaneFromThreePoints(points[0], points[1], points[2], GetCurrWindowType() == kFloorPlanWindow, result))
      return false;
  }
  if (picked != nullptr) *picked = record;
  plane = result;
  if (textItem != nullptr) {
    const API_Coord3D& n = plane.normal;
    char angle[64];
    // The angle between the normal and the vertical: 0 for (0,0,1), a quarter turn for (1,0,0) and
    // a half turn for (0,0,-1), which only the one-click input can yield.
    FormatUnitValue(std::atan2(std::sqrt(n.x * n.x + n.y * n.y), n.z), kUnitKindAngle, angle, sizeof angle,
                    kUnitsWorking);
    char xyz[96];
    StrPrintf(xyz, sizeof xyz, " xyz: %.1f %.1f %.1f", n.x, n.y, n.z);
    textItem->SetText(texts.Format(kStrPlaneAngle, angle) + xyz);
  }
  return true;
}

// --- texts --------------------------------------------------------------------------------

std::string JoinPoint3Texts(const std::string& x, const std::string& y, const std::string& z) {
  // A decimal comma in x switches the separator: "1,5" leads to "1,5; 2,0; 3,0", while "1.5" leads
  // to "1.5, 2.0, 3.0". Only x is looked at, so the three texts must share one number format.
  const char separator = x.find(',') != std::string::npos ? ';' : ',';
  return x + separator + ' ' + y + separator + ' ' + z;
}

char* Point3ToText(const API_Coord3D& point, char* text, std::size_t size) {
  if (text == nullptr || size == 0) return text;
  char parts[3][64];
  const double values[3] = {point.x, point.y, point.z};
  for (int i = 0; i < 3; ++i) FormatUnitValue(values[i], kLengthKind, parts[i], sizeof parts[i], kUnitsWorking);
  StrPrintf(text, size, "%s", JoinPoint3Texts(parts[0], parts[1], parts[2]).c_str());
  return text;
}

void CFrameLevelUI::GetRefName(char* buffer, std::size_t size, Int32 which) {
  if (buffer == nullptr || size == 0) return;
  // Emptied first, so a value of which other than 0 and 1 yields an empty name.
  buffer[0] = '\0';
  if (which == 0) texts_.GetBuf(buffer, size, kStrProjectZero);
  if (which == 1) texts_.GetBuf(buffer, size, kStrActiveFloor);
}

GSErrCode GetLayerName(Int32 layer, char* buffer, std::size_t size) {
  return kl::GetAttrName(kLayerAttr, layer, buffer, size);
}

// Both slashes separate, even mixed: "a\b/c.txt" gives "c.txt". A path ending in a separator, like
// a null path, gives an empty text.
std::string PathFileName(const char* path) {
  if (path == nullptr) return std::string();
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

// --- selection and element lists -------------------------------------------------------------

void ClearSelInfo(HostSelectionInfo& info) {
  // The handle has to be released before the assignment below overwrites the only reference to it.
  BMKillHandle(&info.marquee);
  info = HostSelectionInfo{};
}

// Reports the last entry of the host's selection to the receiver as if it had just been selected.
// The result is true only if that element could be read and was passed on.
bool PickLastSelected(kl::IAcadElemNotifyEvents& receiver) {
  HostSelectionInfo info{};
  GSHandle neigs = nullptr;
  const GSErrCode err = HostSelectionGet(&info, &neigs, false, true, 0);
  // Read before ClearSelInfo, which sets the whole record to zero.
  const Int32 selected = info.sel_nElem;
  ClearSelInfo(info);
  // The entries are counted by the handle's size, so the index of the last one stays within the
  // memory received.
  const std::size_t count = neigs != nullptr ? std::size_t(BMGetHandleSize(neigs)) / sizeof(API_Neig) : 0;
  bool passed = false;
  if (err == NoError && selected > 0 && count > 0) {
    const API_Neig last = reinterpret_cast<const API_Neig*>(*neigs)[count - 1];
    HostElementRecord element{};
    element.header.guid = last.guid;
    if (ACAPI_Element_Get(&element, 0) == NoError) {
      HostSelectionChangeRecord item{last.guid, element.header.typeID, selected, 0};
      receiver.OnSelectionChanged(&element, &item);
      passed = true;
    }
  }
  BMKillHandle(&neigs);
  return passed;
}

// Only the first type clears the list; the others add to it. An error does not stop the loop: the
// remaining types are still collected, and the first error is returned.
GSErrCode AddStructuralElems(kl::CElemListHolder& list, UInt32 filterFlags) {
  const Int32 types[] = {HostElemType::Object, HostElemType::Wall, HostElemType::Column,
                         HostElemType::Beam,   HostElemType::Slab, HostElemType::Roof};
  GSErrCode first = NoError;
  bool clear = true;
  for (Int32 type : types) {
    const GSErrCode err = list.Fill(type, filterFlags, clear);
    if (first == NoError) first = err;
    clear = false;
  }
  return first;
}
