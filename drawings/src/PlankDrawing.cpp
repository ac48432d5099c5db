// Dimension drawings of planks (Drawings/PlankDrawing.hpp): the views of a plank,
// their layout, the drawing's host elements and relations.
#include "Drawings/PlankDrawing.hpp"

#include "Drawings/HostDimension.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <unordered_set>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/XmlBase.hpp"
#include "Drawings/ElemDrawChildren.hpp"
#include "Drawings/HostDimension.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr const char* kProjectionsPath = "settings/misc/projections";
constexpr const char* kPrintFrameSettingsPath = "settings/misc/printframe";
// Two positions on one dimension line closer than this count as one, so joints that meet at the
// same spot do not leave a measure of zero length between them.
constexpr double kSamePosition = 1e-5;
// PlankDrawingName tests this before it appends an ID, and the three dots come on top of it. A
// name made of IDs can therefore end a little above the limit, and a long title is not cut.
constexpr std::size_t kNameLimit = 50;
constexpr Int32 kRelSideTitle = 3005;
constexpr Int32 kRelMcText = 3007;

XMLItem Projections() { return Blocks().Root().GetChildByPath(kProjectionsPath); }
// A missing node comes back as an empty item, not as an error. Each caller decides what that
// means: the side title is left out, while a missing main dimension node throws.
XMLItem ProjChild(const char* name) {
  const XMLItem p = Projections();
  return p.IsEmpty() ? XMLItem{} : p.GetChildByName(name);
}

// Applies the node's children to an element record (and its parameters).
void ApplySettings(HostElementRecord& record, kl::IParamHandlerBase* params, const XMLItem& node) {
  // An empty node leaves the record as it is, so callers can pass optional settings without
  // testing them first.
  if (node.IsEmpty()) return;
  kl::CAcadXmlToElem converter;
  converter.Init(&record, params);
  converter.ParseChildren(node, false);
  converter.Finish();
}

// Negative, zero or positive as with strcmp. IDs that differ just in upper and lower case compare
// as equal, which matters to the sort and to the search for the smallest ID.
int CompareNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()); }

// A line direction whose other component is below this runs along an axis.
constexpr double kStraightDir = 0.00001;

// Frees the memo's handles on every way out of the scope, also when a host error is thrown between
// their allocation and the end of the function.
struct MemoScope {
  HostElementMemo memo{};
  ~MemoScope() { kl::DisposeElemMemo(memo); }
};

// The host dimension of a view's linear line, or its angle dimension, at (dx, dy).
API_Guid CreateViewDim(const SPlankViewDim& dim, const CFrameProjSettings& settings, double dx, double dy) {
  // The dimension is stored in the view's own coordinates; dx and dy move it to where the view
  // stands in the drawing.
  const API_Coord o{dim.origin.x + dx, dim.origin.y + dy};
  if (dim.angle) {
    HostElementRecord record = AngleDimensionRecord(settings.story, settings.layer, o, dim.dir, dim.opening,
                                                    dim.armLength, dim.node, ProjChild("projbase"));
    if (const GSErrCode err = HostElementCreate(&record, nullptr); err != NoError)
      kl::ThrowAcadException(err, "Plank drawing: the angle dimension cannot be created");
    return record.header.guid;
  }
  HostElementRecord record{};
  record.header.typeID = HostElemType::Dimension;
  // The defaults fill the whole record, so they have to be read before the story, the layer and
  // the settings are written over them.
  if (const GSErrCode err = HostElementGetDefaults(&record, nullptr); err != NoError)
    kl::ThrowAcadException(err, "Plank drawing: the dimension tool's defaults cannot be read");
  record.header.floorInd = settings.story;
  if (settings.layer > 0) record.header.layer = settings.layer;
  // The shared base settings go first and the line's own node second, so the node wins where both
  // set the same field.
  ApplySettings(record, nullptr, ProjChild("projbase"));
  ApplySettings(record, nullptr, dim.node);
  // One point alone measures nothing. The null GUID tells CreatePlankDrawing that no element was
  // made and that there is nothing to relate to the frame.
  if (dim.positions.size() < 2) return API_Guid{};
  // The line runs through the view's origin of the line along its direction, not
  // where the tool's defaults last put one.
  HostDimensionPart& line = record.dimension;
  line.refC = o;
  line.direction = dim.dir;
  // The direction has unit length, so a tiny y means along the x axis and a tiny x along the y
  // axis. For example (0, 1) fails the first test, passes the second and becomes Vertical, while a
  // slanted direction is Free.
  line.dirCode = std::fabs(dim.dir.y) < kStraightDir   ? HostDimDir::Horizontal
                 : std::fabs(dim.dir.x) < kStraightDir ? HostDimDir::Vertical
                                                       : HostDimDir::Free;
  const Int32 n = Int32(dim.positions.size());
  MemoScope memo;
  // The host counts the points from 1, so there is one slot more than there are positions and slot
  // 0 stays a filler. Three positions need four coordinates, and the ends array then reads 0, 3.
  memo.memo.coords = BMAllocateHandle(GSSize((n + 1) * sizeof(API_Coord)), 0, 0);
  memo.memo.pends = BMAllocateHandle(GSSize(2 * sizeof(Int32)), 0, 0);
  // If just one of the two allocations succeeded, the scope object still frees it while the
  // exception passes.
  if (memo.memo.coords == nullptr || memo.memo.pends == nullptr)
    kl::ThrowAcadException(APIERR_MEMFULL, "Plank drawing: the dimension's points");
  auto* c = reinterpret_cast<API_Coord*>(*memo.memo.coords);
  c[0] = API_Coord{0, 0};
  for (Int32 i = 0; i < n; ++i) {
    // A position is a distance from the origin along the direction. With the origin at (10, 5),
    // the direction (0, 1) and the position 2, the point is (10, 7).
    const double p = dim.positions[std::size_t(i)];
    c[i + 1] = API_Coord{o.x + dim.dir.x * p, o.y + dim.dir.y * p};
  }
  auto* ends = reinterpret_cast<Int32*>(*memo.memo.pends);
  ends[0] = 0;
  ends[1] = n;
  if (const GSErrCode err = HostElementCreate(&record, &memo.memo); err != NoError)
    kl::ThrowAcadException(err, "Plank drawing: the dimension cannot be created");
  return record.header.guid;
}

// A text of the drawing: its anchor point at (x, y).
API_Guid CreateText(const CFrameProjSettings& settings, const SPlankViewText& t, double dx, double dy,
                    std::vector<CFrameProjItem>* previous) {
  CFrameTextElem text;
  // The text is described by its anchor point, but Init takes the corner of its box, so the
  // anchor's offset within the box is subtracted. Bounds does the same subtraction, and the two
  // must agree or the layout would reserve the wrong room.
  const API_Coord shift = CFrameTextElem::AnchorShift(t.anchor, t.w, t.h);
  text.Init(t.type, t.index, settings.layer > 0 ? settings.layer : 1, settings.story, t.settings,
            t.x + dx - shift.x, t.y + dy - shift.y, t.w, t.h, t.anchor, t.first, true);
  text.content = t.content;
  text.CreateElem(previous, false);
  return text.record.header.guid;
}

// The print frame object: saved by whoever changed it.
class CPlankFrameObject : public CFrameElemBase {
 protected:
  bool PrepareSave(bool, bool) override { return true; }
  void AfterSave(int) override {}
  int UpdateBeforeSave() override { return kSaveNothing; }
};

// The print frame of a plank drawing (logs only: the log drawing frame).
API_Guid CreatePlankFrame(const CFrameProjSettings& settings, const KlgeoBox& box, const std::string& name,
                          const std::string& id, bool logs) {
  const Int32 part = CheckLibPartLoadedX(GS::Guid::Parse(logs ? kLogDrawingFramePart : kPrintFramePart));
  HostElementRecord e = kl::NewObjectFromDefaults(part);
  e.header.floorInd = settings.story;
  if (settings.layer > 0) e.header.layer = settings.layer;
  // The frame is placed by the box's lower left corner and carries its size in the two ratios; the
  // parameters A and B further down repeat that size, so the element and its parameters agree.
  e.object.pos = API_Coord{box.xMin, box.yMin};
  e.object.angle = 0;
  e.object.xRatio = box.xMax - box.xMin;
  e.object.yRatio = box.yMax - box.yMin;
  CPlankFrameObject frame;
  frame.OpenElem(nullptr);
  frame.Elem() = e;
  kl::CParamHandler& p = frame.ObjData().Params();
  p.OpenLibPartX(part);
  p.SetNum("A", e.object.xRatio);
  p.SetNum("B", e.object.yRatio);
  // The log frame and the print frame need not share parameter names, so each name is tried and
  // just those that the loaded part has are set.
  for (const char* order : {"print_order", "iFrameKind"})
    if (p.FindParam(order) != nullptr) p.SetNum(order, kPlankDrawingOrder);
  for (const char* text : {"name", "iFrameName"})
    if (p.FindParam(text) != nullptr) p.SetStr(text, name.c_str());
  if (p.FindParam("manual_resize") != nullptr) p.SetNum("manual_resize", 0);
  if (!id.empty()) p.SetIdText(id.c_str());
  // The user's settings come after everything computed above, so they can override it, and they
  // must be applied before the element is saved.
  ApplySettings(frame.Elem(), &p, Blocks().Root().GetChildByPath(kPrintFrameSettingsPath));
  frame.SaveElem(true, false);
  return frame.Guid();
}

}  // namespace

// --- view records ----------------------------------------------------------------------------

void SPlankViewDim::AddPosition(double position) {
  // The positions stay sorted and distinct, whatever order the machinings come in. Adding 1 to {0,
  // 2} gives {0, 1, 2}; adding 2.000001 afterwards changes nothing, as it lies within the
  // tolerance of 2.
  for (const double p : positions)
    if (std::fabs(p - position) < kSamePosition) return;
  positions.insert(std::upper_bound(positions.begin(), positions.end(), position), position);
}

double SPlankViewDim::PositionOf(double x, double y) const {
  // The point is projected onto the line, so its distance to the side of the line does not count.
  // With the origin at (0, 3) and the direction (1, 0), the point (2, 7) has position 2. The
  // result is a true distance only while dir has unit length.
  return (x - origin.x) * dir.x + (y - origin.y) * dir.y;
}

void SPlankViewDim::PlaceLineAt(double x, double y) {
  // The line moves sideways until it runs through the point, while its zero stays level with the
  // old one, so positions already stored keep their meaning. An origin of (0, 0) with direction
  // (0, 1), placed at (5, 3), has 3 along the line and becomes (5, 0).
  const double along = PositionOf(x, y);
  origin = API_Coord{x - dir.x * along, y - dir.y * along};
}

void CFramePlankView::Reset() {
  // The drawn sizes are left alone; BuildPlankView sets them anew for a plank that has a body to
  // project.
  valid = false;
  number = -1;
  plank = nullptr;
  copy = API_Guid{};
  dims.clear();
  texts.clear();
  offX = offY = 0;
}

void CFramePlankView::Bounds(double& xMin, double& yMin, double& xMax, double& yMax) const {
  xMin = 0;
  yMin = 0;
  // The end views keep twice the plank's section in their drawn sizes, so halving gives the
  // section itself. The box starts from the plank's own outline and then grows by dimensions and
  // texts.
  xMax = number >= 4 ? drawnLength / 2 : drawnLength;
  yMax = number >= 4 ? drawnHeight / 2 : drawnHeight;
  auto add = [&](double x, double y) {
    xMin = std::min(xMin, x);
    yMin = std::min(yMin, y);
    xMax = std::max(xMax, x);
    yMax = std::max(yMax, y);
  };
  for (const SPlankViewDim& d : dims) {
    add(d.origin.x, d.origin.y);
    // The opening of the angle is not looked at: the whole square of the arm's length around the
    // vertex is reserved, which is enough for an arc in whichever direction it opens.
    if (d.angle) {
      add(d.origin.x - d.armLength, d.origin.y - d.armLength);
      add(d.origin.x + d.armLength, d.origin.y + d.armLength);
    }
    for (const double p : d.positions) add(d.origin.x + d.dir.x * p, d.origin.y + d.dir.y * p);
  }
  for (const SPlankViewText& t : texts) {
    const API_Coord shift = CFrameTextElem::AnchorShift(t.anchor, t.w, t.h);
    add(t.x - shift.x, t.y - shift.y);
    add(t.x - shift.x + t.w, t.y - shift.y + t.h);
  }
}

void CFramePlankDrawingRec::Reset() {
  width = height = 0;
  for (CFramePlankView& v : views) v.Reset();
}

// --- one view --------------------------------------------------------------------------------

void BuildPlankView(CFramePlankView& view, CFrameProjSettings& settings, IFramePlankHandler& plank, int n,
                    bool mainDim, bool keepOnlyWithPoints) {
  const CFrameMcList& list = plank.ReadMcList();
  view.Reset();
  view.number = n;
  CFramePlankBody body(&plank);
  const CFramePlankFrame& f = body.frame;
  // Written as a negated comparison so that a size that is not a number is refused too. The view
  // then keeps its number but stays invalid, and the layout and the drawing pass over it.
  if (!(f.L > 0) || !(f.W > 0) || !(f.H > 0)) return;  // nothing to project
  view.plank = &plank;
  view.valid = true;

  SPlankViewGeom geom;
  geom.W = f.W;
  geom.H = f.H;
  geom.L = f.L;
  // The cut depths must be known before the main dimension and the machining line are built, since
  // the begin and end references of both are the smallest of these depths.
  list.GetEndCutDepths(body, geom.begin, geom.end, nullptr);
  geom.body = &body;
  // For a section 0.3 wide and 0.2 high an end view stores a drawn length of 0.6 and a drawn
  // height of 0.4, but a reference length of 0.3. Bounds halves the drawn sizes again.
  if (n >= 4) {
    view.drawnHeight = 2 * f.H;
    view.refLength = f.W;
    view.drawnLength = 2 * f.W;
  } else {
    // The long sides show the width from the top and bottom, the height from the front and back.
    view.drawnHeight = n == 0 || n == 2 ? f.W : f.H;
    view.refLength = view.drawnLength = f.L;
  }
  // The title and the main dimension stand above the plank as it is seen, so the end views use the
  // plain height here and not the doubled one.
  const double H = n >= 4 ? f.H : view.drawnHeight;

  // The side's title.
  const XMLItem title = ProjChild("text_title");
  if (!title.IsEmpty()) {
    std::string text;
    // The text entries are counted from 1, the views from 0: view 0 reads side1 and view 5 reads
    // side6. A side without a text simply gets no title.
    const std::string path = "side" + std::to_string(n + 1);
    GetXmlTextLang(title, text, path.c_str(), false);
    if (!text.empty()) {
      SPlankViewText t;
      t.type = kRelSideTitle;
      t.index = n + 1;
      t.settings = title.GetChildByName("settings");
      t.x = view.drawnLength / 2;
      t.y = title.GetAttrDoubleX("yoff") + H;
      t.w = view.drawnLength;
      t.h = 0.1;
      t.anchor = 7;
      t.first = true;
      t.content = text;
      view.texts.push_back(t);
    }
  }

  // The main dimension from the begin reference to the end reference.
  std::size_t mainIndex = 0;
  bool madeMain = false;
  if (mainDim) {
    const XMLItem node = ProjChild("dim_main");
    if (node.IsEmpty()) XMLException::Throw(Blocks().Root(), "Path %s is missing.", "settings/misc/projections/dim_main");
    const double y0 = node.GetAttrDoubleX("yoff") + H;
    SPlankViewDim dim;
    dim.node = node;
    dim.main = true;
    dim.origin = API_Coord{0, y0};
    dim.AddPosition(geom.BeginReference());
    // The end reference is a depth measured from the far end, so it is turned into a distance from
    // the begin. With a length of 4 and references of 0.1 and 0.2 the positions are 0.1 and 3.8,
    // and the dimension reads 3.7.
    dim.AddPosition(view.drawnLength - geom.EndReference());
    view.dims.push_back(dim);
    // An index is kept, not a pointer, because the machining details append to the same vector and
    // can move its contents.
    mainIndex = view.dims.size() - 1;
    madeMain = true;
  }

  std::vector<const CFrameMcBase*> machinings;
  for (std::size_t i = 0; i < list.Count(); ++i) machinings.push_back(&list.At(i));
  bool removeMainDim = false;  // this view's own: a joint of one view strips no other
  // Besides adding lines and texts to this view, the call raises the side counters in the
  // settings, which BuildPlankViews reads to decide whether views 2 and 3 are needed.
  AddMachiningDetails(view, settings, geom, FaceAtIndex(n), "dim_mcmain", machinings, keepOnlyWithPoints,
                      removeMainDim);
  // The main line can go just now: the details hold the index of their own line behind it, and
  // removing an earlier entry while they work would shift that index.
  if (removeMainDim && madeMain) view.dims.erase(view.dims.begin() + std::ptrdiff_t(mainIndex));
}

// --- the views and their layout ----------------------------------------------------------------

void BuildPlankViews(CFramePlankDrawingRec& drawing, CFrameProjSettings& settings, IFramePlankHandler& plank) {
  drawing.Reset();
  // The counters and the drilling sets are shared by all views of one plank. Left over from
  // another plank, they would call up views with nothing to show and suppress the dimensions of
  // drillings not yet drawn.
  settings.sideCounters.fill(0);
  settings.drillsAcross.clear();
  settings.drillsDepth.clear();
  // Views 2 and 3 are optional and come after views that have already counted the machinings of
  // every side. The order also decides which view gets the depth of a drilling first, since later
  // views find it in the shared set.
  static const int kOrder[] = {1, 4, 5, 3, 0, 2};
  for (const int n : kOrder) {
    CFramePlankView& view = drawing.views[std::size_t(n)];
    const bool optional = n == 2 || n == 3;
    if (optional && settings.sideCounters[std::size_t(n)] == 0) continue;
    // The main dimension is drawn on views 0 and 1 alone: 2 and 3 are optional, 4 and 5 show the
    // ends.
    BuildPlankView(view, settings, plank, n, !optional && n < 4, true);
    // A counted machining can still turn out to need no line here. A view left with nothing but
    // its title is dropped.
    if (optional && view.dims.empty()) view.Reset();
  }

  // The summary above the frame's bottom, the long views stacked 2, 0, 3, 1.
  double a = 0, m = 0;
  // Without a summary node no room is reserved and no least width applies.
  if (!settings.summaryNode.IsEmpty()) {
    a = settings.summaryNode.GetAttrDouble("height", 1) + settings.margProj;
    m = settings.summaryNode.GetAttrDouble("minwidth", 3);
  }
  struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  std::array<Box, 6> boxes;
  for (int n = 0; n < 6; ++n) {
    CFramePlankView& v = drawing.views[std::size_t(n)];
    if (v.valid) v.Bounds(boxes[std::size_t(n)].x0, boxes[std::size_t(n)].y0, boxes[std::size_t(n)].x1, boxes[std::size_t(n)].y1);
  }
  // The end views beside view 1, which they widen.
  CFramePlankView& v1 = drawing.views[1];
  CFramePlankView& v4 = drawing.views[4];
  CFramePlankView& v5 = drawing.views[5];
  Box wide = boxes[1];
  double x4 = 0, x5 = 0;
  if (v4.valid) {
    const Box& b = boxes[4];
    // The right edge of view 4 lands one margin left of view 1. If view 1 starts at 0, the margin
    // is 1 and the box of view 4 reaches to 0.3, the shift is -1.3 and the edge lies at -1.
    const double shift = wide.x0 - settings.margProj - b.x1;
    x4 = shift;
    wide.x0 = std::min(wide.x0, b.x0 + shift);
    wide.y0 = std::min(wide.y0, b.y0);
    wide.y1 = std::max(wide.y1, b.y1);
  }
  if (v5.valid) {
    const Box& b = boxes[5];
    const double shift = wide.x1 + settings.margProj - b.x0;
    x5 = shift;
    wide.x1 = std::max(wide.x1, b.x1 + shift);
    wide.y0 = std::min(wide.y0, b.y0);
    wide.y1 = std::max(wide.y1, b.y1);
  }
  // The widened box replaces that of view 1, so the stacking below reserves room for the three
  // views as one row.
  boxes[1] = wide;
  double y = a, total = 0, minX = 0, maxX = 0;
  bool first = true;
  static const int kStack[] = {2, 0, 3, 1};
  for (const int n : kStack) {
    CFramePlankView& v = drawing.views[std::size_t(n)];
    // Views 0 and 1 keep their place even without dimensions or texts, so the plank itself is
    // shown.
    if (!v.valid || (v.Empty() && n != 1 && n != 0)) continue;
    const Box& b = boxes[std::size_t(n)];
    if (!first) {
      y += settings.margProj;
      total += settings.margProj;
    }
    // A box can reach below its view's zero, so the offset lifts its lower edge to y. With y at 1
    // and a lower edge of -0.5 the offset is 1.5.
    v.offY = y - b.y0;
    y += b.y1 - b.y0;
    total += b.y1 - b.y0;
    minX = first ? b.x0 : std::min(minX, b.x0);
    maxX = first ? b.x1 : std::max(maxX, b.x1);
    first = false;
  }
  // Taking off the leftmost edge puts the whole stack at x = 0 or to the right of it; the left
  // margin is added when the views are placed.
  const double d = minX;
  for (const int n : kStack) drawing.views[std::size_t(n)].offX = -d;
  // The end views stand level with view 1 and share its vertical offset, which is why their
  // heights were merged into its box without a vertical shift.
  v4.offY = v5.offY = v1.offY;
  v4.offX = x4 - d;
  v5.offX = x5 - d;
  drawing.width = std::max(m, maxX - minX) + settings.margLeft + settings.margRight;
  // The summary's room was the starting value of y but is not part of the total, so it is added
  // here once. A total of 4, a summary of 1.5 and two margins of 0.5 give 6.5.
  drawing.height = total + a + settings.margTop + settings.margBottom;
}

// --- names and texts ------------------------------------------------------------------------------

std::string PlankDrawingName(const std::string& title, const std::vector<std::string>& ids,
                             std::vector<std::string>& sorted) {
  sorted.clear();
  // Each ID once, in the order first met: a group of hundreds of equal planks
  // shares a few IDs, and a search of the list per ID would grow with its square.
  std::unordered_set<std::string> seen;
  for (const std::string& id : ids)
    if (seen.insert(id).second) sorted.push_back(id);
  // The set tells upper from lower case but the sort does not, so a1 and A1 are both kept and stay
  // in the order first met.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  std::string name = title;
  bool firstId = true;
  for (const std::string& id : sorted) {
    const std::size_t separator = firstId ? 0 : 2;
    // A name of 40 characters takes a further ID of 7, as 40 + 1 + 2 + 7 is exactly 50. An ID of 8
    // ends the name with dots, and no later ID is tried even if it would fit.
    if (name.size() + 1 + separator + id.size() > kNameLimit) {
      name += "...";
      break;
    }
    if (!firstId) name += ", ";
    name += id;
    firstId = false;
  }
  return name;
}

std::string PlankSummaryText(const std::string& text, IFramePlankHandler& first, std::size_t count,
                             const std::vector<std::string>& sortedIds) {
  std::string out = text;
  auto replace = [&out](const char* key, const std::string& value) {
    // The search goes on behind the inserted value, so a value that contains its own key cannot
    // loop. Keys replaced later are still found inside values inserted earlier.
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size()))
      out.replace(at, std::strlen(key), value);
  };
  std::string mat, quality, usage;
  // Material, quality and usage are those of the first plank, which stands for the whole group;
  // the count and the ID list cover all of it.
  first.GetTextProp(kTextPropSizeOrMaterial, mat);
  first.GetTextProp(kTextPropQuality, quality);
  first.GetTextProp(kTextPropUsage, usage);
  std::string list;
  for (const std::string& id : sortedIds) list += (list.empty() ? "" : ", ") + id;
  replace("[mat]", mat);
  replace("[quality]", quality);
  replace("[usage]", usage);
  replace("[count]", std::to_string(count));
  replace("[idlist]", list);
  return out;
}

std::string SmallestPlankId(const std::vector<IFramePlankHandler*>& planks) {
  std::string smallest;
  bool first = true;
  for (IFramePlankHandler* plank : planks) {
    const std::string id = plank->GetIdX();
    // The flag is needed because the empty starting text would compare as smaller than any real
    // ID. Without planks the result stays empty.
    if (first || CompareNoCase(id, smallest) < 0) smallest = id;
    first = false;
  }
  return smallest;
}

// --- the drawing's host elements ---------------------------------------------------------------

API_Guid CreatePlankDrawing(CFramePlankDrawingRec& drawing, CFrameProjSettings& settings,
                            const std::vector<IFramePlankHandler*>& planks, double x, double y,
                            const API_Guid& previousFrame, std::vector<CFrameProjItem>& previous) {
  if (planks.empty()) return API_Guid{};
  std::vector<std::string> ids, sorted;
  bool logs = true;
  // The log frame is used just when all planks of the group are logs; a single other plank selects
  // the print frame.
  for (IFramePlankHandler* plank : planks) {
    ids.push_back(plank->GetIdX());
    logs = logs && (plank->kindMask & kElemKindLog) != 0;
  }
  const XMLItem frameNode = Blocks().Root().GetChildByPath(kPrintFrameSettingsPath);
  const char* dimTitle = frameNode.IsEmpty() ? nullptr : frameNode.GetAttr("dimtitle");
  const std::string name = PlankDrawingName(dimTitle != nullptr ? dimTitle : "", ids, sorted);

  const KlgeoBox box{x, y, x + drawing.width, y + drawing.height};
  API_Guid frame = previousFrame;
  // A frame from an earlier run is updated in place and keeps its GUID, so whatever refers to it
  // stays connected.
  if (!IsNullGuid(frame)) {
    SetFrameBox(frame, box);
    SetFrameNameAndLayer(frame, name.c_str(), settings.layer);
    SetFrameId(frame, ids.front());
  } else {
    frame = CreatePlankFrame(settings, box, name, ids.front(), logs);
  }

  CFrameElemRelations relations;
  relations.OpenGuid(frame, true);
  // The frame's links are rebuilt from nothing, so a reused frame does not keep links to planks,
  // copies or texts of its previous state.
  relations.relations.Clear();
  relations.relations.Texts() = sorted;
  for (IFramePlankHandler* plank : planks) relations.relations.Add(kRelDrawingSource, plank->Guid());

  if (!settings.summaryNode.IsEmpty()) {
    const double height = settings.summaryNode.GetAttrDoubleX("height");
    SPlankViewText summary;
    summary.type = kRelFramePlankTitle;
    summary.index = kPlankSummaryIndex;
    summary.settings = settings.summaryNode.GetChildByName("settings");
    summary.x = x + settings.margLeft;
    summary.y = y + 0.01 + height;
    summary.w = drawing.width - settings.margLeft - settings.margRight;
    summary.h = height;
    summary.anchor = 6;
    summary.content = PlankSummaryText(settings.summaryText, *planks.front(), planks.size(), sorted);
    const API_Guid text = CreateText(settings, summary, 0, 0, nullptr);
    relations.relations.Add(kRelFramePlankTitle, text, UInt8(kPlankSummaryIndex));
  }

  // The views' vertical offsets already contain the room for the summary, so just the margins are
  // added here.
  const double vx = x + settings.margLeft, vy = y + settings.margBottom;
  static const int kPlaceOrder[] = {2, 0, 3, 1, 4, 5};
  for (const int n : kPlaceOrder) {
    CFramePlankView& view = drawing.views[std::size_t(n)];
    if (!view.valid || view.plank == nullptr) continue;
    const double ox = vx + view.offX, oy = vy + view.offY;
    // The projection copy of the plank, seen from its side.
    IFramePlankHandler* copy = nullptr;
    try {
      copy = &MakeProjectionCopy(*view.plank, n + 1, settings.story);
    } catch (const kl::CAcadException& e) {
      // A plank its kind cannot project leaves the view empty; anything the host
      // refuses fails the drawing.
      if (e.errorCode != APIERR_NOTSUPPORTED) throw;
      view.Reset();
      continue;
    }
    TakeElemField(*copy, copy->Elem().object.pos, API_Coord{ox, oy});
    TakeElemField(*copy, copy->Elem().object.angle, 0.0);
    if (settings.layer > 0) TakeElemField(*copy, copy->Elem().header.layer, settings.layer);
    // The settings follow the computed position, angle and layer and can override them. The base
    // node comes last here, so it wins over the plank node.
    ApplySettings(copy->Elem(), &copy->GetParams(), ProjChild("projplank"));
    ApplySettings(copy->Elem(), &copy->GetParams(), ProjChild("projbase"));
    copy->flags |= kElemFlagProjRebuilt;
    copy->GetRelations().Clear();
    copy->GetRelations().Add(kRelDrawingCopyLink, frame);
    // One copy stands for the whole group, so it is linked to each of its planks and not just to
    // the one it was projected from.
    for (IFramePlankHandler* plank : planks) copy->GetRelations().Add(kRelMaster, plank->Guid(), UInt8(n + 1));
    copy->SaveElem(true, false);
    view.copy = copy->Guid();
    relations.relations.Add(kRelFrameProjItem, view.copy, UInt8(n + 1));
    for (const SPlankViewDim& dim : view.dims) {
      const API_Guid made = CreateViewDim(dim, settings, ox, oy);
      if (!IsNullGuid(made)) relations.relations.Add(kRelFrameDimLine, made);
    }
    for (const SPlankViewText& text : view.texts) {
      const API_Guid made = CreateText(settings, text, ox, oy, &previous);
      // A side title keeps its whole index, while for other texts the low byte alone is stored: an
      // index of 300 would be kept as 44.
      relations.relations.AddPacked(text.type, made, text.type == kRelSideTitle ? UInt32(text.index) : UInt32(text.index & 0xFF));
    }
  }

  relations.relations.keep = true;
  // Saved after the loop, when the copies, dimensions and texts are all known.
  if (const GSErrCode err = relations.Save(true); err != NoError)
    kl::ThrowAcadExceptionGuid(err, frame, "Plank drawing: the drawing's relations cannot be stored");

  // The planks get their links last, so a failure above leaves them without references to an
  // unfinished drawing. They are changed here but not saved here.
  for (IFramePlankHandler* plank : planks) {
    plank->GetRelations().Add(kRelProjLink, frame);
    for (const CFramePlankView& view : drawing.views)
      if (!IsNullGuid(view.copy)) plank->GetRelations().Add(kRelProjCopy, view.copy, UInt8(view.number + 1));
  }
  return frame;
}

void GroupPlank(CFrameDrawingList& list, IFramePlankHandler& plank) {
  // The first call for a plank creates its group, with the plank itself as first member; repeated
  // calls add nothing.
  std::vector<IFramePlankHandler*>& group = list.shownElements[&plank];
  if (std::find(group.begin(), group.end(), &plank) == group.end()) group.push_back(&plank);
}
