// The board page's panel profile work (Boards/PanelingCommands.hpp).
#include "Boards/PanelingCommands.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardExplode.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardProjection.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/OpEnv.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Handler kinds: boards; own plank kinds (planks, logs, boards).
constexpr UInt32 kBoardKind = 4;
// A mask whose bits include kBoardKind (7 = 4 + 3), so boards are found by it as well.
constexpr UInt32 kOwnPlankKinds = 7;
// A board is profiled above this pattern width.
constexpr double kProfiledDx = 5e-4;
// The section lines reach this far past the profile.
constexpr double kLineOverrun = 0.1;

bool IsNamed(const XMLItem& node, const char* name) {
  return node.GetName() != nullptr && std::strcmp(node.GetName(), name) == 0;
}

// A number in the C locale, whatever the process's locale.
bool ReadNumber(const char*& p, const char* end, double& v) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  // from_chars skips no blanks, hence the loop above. It also accepts "inf" and "nan", which the
  // finite test turns away. p moves only on success and then stands behind the number, ready for
  // the next call.
  const auto r = std::from_chars(p, end, v);
  if (r.ec != std::errc() || !std::isfinite(v)) return false;
  p = r.ptr;
  return true;
}

// "x y m" of a profile point; false when the text is not three numbers.
bool ReadXym(const char* text, double& x, double& y, double& m) {
  if (text == nullptr) return false;
  const char* p = text;
  const char* end = text + std::strlen(text);
  // Reads left to right and stops at the first failure, so x or y may already be changed when
  // false comes back. Text after the third number is ignored.
  return ReadNumber(p, end, x) && ReadNumber(p, end, y) && ReadNumber(p, end, m);
}

// A required number attribute: "XML-Attribute %s missing." when absent.
double NumberAttrX(const XMLItem& node, const char* name) {
  // A missing attribute throws in this call, so the check below deals only with text that is
  // present but does not start with a number.
  const char* text = node.GetAttrStrX(name);
  const char* p = text;
  double v = 0;
  if (!ReadNumber(p, text + std::strlen(text), v))
    XMLException::Throw(node, "XML-Attribute %s is no number: %s", name, text);
  return v;
}

// The elements made by one drawing, created on the environment's story.
struct FloorPlanMaker {
  Int16 floor = 0;
  kl::CAcadElemGroup group;
  int made = 0;

  void Create(HostElementRecord& element, HostElementMemo* memo, const char* what) {
    // Replaces the story that came with the defaults, so all elements of one drawing land on the
    // same floor.
    element.header.floorInd = floor;
    if (const GSErrCode err = HostElementCreate(&element, memo); err != NoError)
      kl::ThrowAcadException(err, "Drawing the paneling: the %s cannot be created", what);
    // The guid is there only after a successful creation; CloseGroup needs it to group the
    // elements.
    group.members.insert(element.header.guid);
    ++made;
  }
  static HostElementRecord Defaults(Int32 type, const char* what) {
    HostElementRecord element{};
    // The type has to be set before the call, as it tells the host which tool's defaults are
    // wanted.
    element.header.typeID = type;
    if (const GSErrCode err = HostElementGetDefaults(&element, nullptr); err != NoError)
      kl::ThrowAcadException(err, "Drawing the paneling: the %s defaults cannot be read", what);
    return element;
  }
  void Hotspot(double x, double y) {
    HostElementRecord spot = Defaults(HostElemType::Hotspot, "hotspot");
    spot.hotspot.pos = {x, y};
    Create(spot, nullptr, "hotspot");
  }
  void Line(double x, double y1, double y2) {
    HostElementRecord line = Defaults(HostElemType::Line, "line");
    line.line.begC = {x, y1};
    line.line.endC = {x, y2};
    Create(line, nullptr, "line");
  }
  void Fill(CklgeoPoly& outline) {
    HostElementRecord fill = Defaults(HostElemType::Hatch, "fill");
    // The destructor releases the memo's handles when Create or the outline conversion throws, as
    // well as at the normal end.
    struct Memo {
      HostElementMemo memo{};
      ~Memo() { kl::DisposeElemMemo(memo); }
    } polygon;
    KlgeoPolySize size;
    if (!outline.ToElemMemo(polygon.memo, true, &size))
      kl::ThrowAcadException(outline.hostErr != 0 ? outline.hostErr : APIERR_MEMFULL,
                             "Drawing the paneling: the fill's outline");
    // The counts must agree with the arrays in the memo, so they are taken from the conversion
    // that filled it and not from the defaults.
    fill.hatch.nCoords = size.nCoords;
    fill.hatch.nSubPolys = size.nSubPolys;
    fill.hatch.nArcs = size.nArcs;
    Create(fill, &polygon.memo, "fill");
  }
  // The collected elements become one group (when more than one) and the collector
  // starts again.
  void CloseGroup() {
    // A single element cannot form a useful group and stays on its own; the collector is still
    // emptied.
    if (group.members.size() > 1)
      if (const GSErrCode err = group.Create(false); err != NoError)
        kl::ThrowAcadException(err, "Drawing the paneling: the elements cannot be grouped");
    group = kl::CAcadElemGroup();
  }
};

// The panel's profile moved by (a, b) as a polygon; a negative mark closes a contour.
void PanelPolygon(const XMLItem& profile, double a, double b, CklgeoPoly& poly) {
  poly.Clear();
  const Int32 n = profile.GetChildCount();
  for (Int32 i = 0; i < n; ++i) {
    double x = 0, y = 0, m = 0;
    // A child without a readable "xym" is passed over, and the contour runs straight on to the
    // next good point.
    if (!ReadXym(profile.GetChild(i).GetAttr("xym"), x, y, m)) continue;
    poly.AddPoint(x + a, y + b);
    // The mark belongs to the contour's last point, so the point is added first. Points after it
    // begin another contour, such as a hole.
    if (m < 0) poly.CloseContour();
  }
  // Finish has to run before the outline and its extents are used. A profile without one readable
  // point fails here as well.
  if (!poly.Finish() || poly.vertices.empty())
    kl::ThrowAcadException(APIERR_BADPOLY, "Bad polygon, err code=%d", int(poly.err));
}

// Writes the element and its children recursively, one tab per depth. Elements without children
// are closed in the same tag.
void AppendFormatted(const XMLItem& node, int depth, std::string& out) {
  out.append(std::size_t(depth), '\t');
  const std::string name = node.GetName() != nullptr ? node.GetName() : "";
  out += "<" + name;
  for (Int32 i = 0; i < node.GetAttrCount(); ++i) {
    out += " ";
    out += node.GetAttrName(i);
    // An attribute without a value is written as its bare name.
    if (const char* value = node.GetAttrValue(i)) {
      char* escaped = XMLItem::EscapeText(value);
      out += "=\"";
      out += escaped != nullptr ? escaped : "";
      out += "\"";
      // The escaped text is a C buffer owned by this loop; freeing null is harmless.
      std::free(escaped);
    }
  }
  const Int32 children = node.GetChildCount();
  if (children == 0) {
    out += "/>\n";
    return;
  }
  out += ">\n";
  for (Int32 i = 0; i < children; ++i) AppendFormatted(node.GetChild(i), depth + 1, out);
  out.append(std::size_t(depth), '\t');
  out += "</" + name + ">\n";
}

}  // namespace

// Returns 1 for a paneling taken from a board, -1 when the first plank found gives none, 0 when
// drawn elements give none, else the number of selected elements. out changes only on success.
int PickPanelingFromSelection(const CFrameCmdContext& ctx, const std::vector<API_Guid>& selection,
                              const XMLItem& panelings, XMLItem& out) {
  int count = 0;
  for (const API_Guid& guid : selection) {
    auto* plank = dynamic_cast<IFramePlankHandler*>(ctx.GetElem(guid, kOwnPlankKinds));
    if (plank == nullptr) continue;
    // The first plank in the selection decides: -1 stays if it is no board panel or has no
    // paneling, and later elements are not tried.
    count = -1;
    if (auto* board = dynamic_cast<CFrameBoardPanel*>(plank)) {
      XMLItem made;
      if (board->ToPanelingXml(ctx, panelings, made)) {
        out = made;
        count = 1;
      }
    }
    return count;
  }
  // Reached only when the selection holds no plank at all; it is then read as drawn lines and
  // fills.
  XMLItem drawn;
  if (!ExplodePanelingFromSel(drawn, selection)) return 0;
  out = drawn;
  return int(selection.size());
}

int ApplyPanelingToBoards(const CFrameCmdContext& ctx, const std::vector<API_Guid>& selection,
                          const XMLItem& paneling) {
  int count = 0;
  kl::GuidSet done;
  for (const API_Guid& guid : selection) {
    auto* board = dynamic_cast<CFrameBoardPanel*>(ctx.GetElem(guid, kBoardKind));
    if (board == nullptr) continue;
    CFrameBoardPanel* master = ResolveProjMaster(ctx, *board);
    // Several selected boards can lead to the same master. The set lets it be changed and counted
    // once, so three boards of one master return 1.
    if (master == nullptr || !done.insert(master->Guid()).second) continue;
    master->SetFromXml(paneling);
    ++count;
  }
  return count;
}

bool SetPanelStackingHeight(const CFrameCmdContext& ctx, CFrameBoardPanel& board, double height,
                            const XMLItem& panelings) {
  double dx = 0;
  // dx stays 0 when the parameter is absent. The negated comparison below also turns away NaN,
  // which a plain "dx <= kProfiledDx" would let through.
  board.GetParams().GetNum("iPanelProfDX", dx);
  if (!(dx > kProfiledDx)) return false;
  XMLItem paneling;
  if (!board.ToPanelingXml(ctx, panelings, paneling)) return false;
  // With several panels one height could not say which of them to stretch, so such a board is left
  // unchanged.
  if (paneling.CountChildren("panel") != 1) return false;
  XMLItem panel = paneling.GetChildByName("panel");
  if (!IsNamed(panel, "panel")) return false;
  char text[64];
  // Fixed notation with four decimals, independent of the locale: 2.5 becomes "2.5000". One byte
  // of the buffer is held back for the zero set next.
  const auto r = std::to_chars(text, text + sizeof text - 1, height, std::chars_format::fixed, 4);
  *r.ptr = '\0';
  // The value comes first and the attribute's name last. The panel's end and the paneling's height
  // get the same text, so the two cannot differ by rounding.
  panel.SetAttr(text, nullptr, "x2");
  paneling.SetAttr(text, nullptr, "height");
  board.SetFromXml(paneling);
  return true;
}

int DrawPanelingToFloorPlan(const CFrameCmdContext& ctx, const XMLItem& paneling, double a, double b) {
  FloorPlanMaker maker;
  maker.floor = ctx.Scope().Stories().info.actStory;
  const double height = NumberAttrX(paneling, "height");
  // The height runs along x in this drawing. Both hotspots are collected before the first
  // CloseGroup and so join the first panel's group.
  maker.Hotspot(a, b);
  maker.Hotspot(a + height, b);
  const Int32 n = paneling.GetChildCount();
  for (Int32 i = 0; i < n; ++i) {
    const XMLItem panel = paneling.GetChild(i);
    if (!IsNamed(panel, "panel")) continue;
    // Read before anything of this panel is drawn, so a missing or bad number throws without
    // leaving its fill behind.
    const double x1 = NumberAttrX(panel, "x1"), x2 = NumberAttrX(panel, "x2");
    CklgeoPoly outline;
    PanelPolygon(panel.GetChildByPathX("profile"), a, b, outline);
    maker.Fill(outline);
    // The outline is already moved by b, so b is not added again. A profile from y 0 to 0.02 drawn
    // at b = 5 gets lines from 4.9 to 5.12.
    const double bottom = outline.desc.yMin - kLineOverrun, top = outline.desc.yMax + kLineOverrun;
    maker.Line(x1 + a, bottom, top);
    maker.Line(x2 + a, bottom, top);
    maker.CloseGroup();
  }
  // Two hotspots plus a fill and two lines per panel: two panels give 8.
  return maker.made;
}

// Draws rubber lines and creates no elements. Each profile of n readable points gives n - 1 lines;
// the closing marks are read but not used, so contours are joined in one run and not closed.
int DrawPanelingFeedback(const XMLItem& paneling, double a, double b) {
  int lines = 0;
  const Int32 n = paneling.GetChildCount();
  for (Int32 i = 0; i < n; ++i) {
    const XMLItem panel = paneling.GetChild(i);
    if (!IsNamed(panel, "panel")) continue;
    const XMLItem profile = panel.GetChildByName("profile");
    bool first = true;
    API_Coord3D last{};
    for (Int32 k = 0; k < profile.GetChildCount(); ++k) {
      double x = 0, y = 0, m = 0;
      // The point before an unreadable one is kept in last, so the next line bridges the gap.
      if (!ReadXym(profile.GetChild(k).GetAttr("xym"), x, y, m)) continue;
      const API_Coord3D point{x + a, y + b, 0};
      if (!first) {
        HostRubberLine line{};
        line.c1 = last;
        line.c2 = point;
        HostInteraction_DrawRubberLine(&line);
        ++lines;
      }
      first = false;
      last = point;
    }
  }
  return lines;
}

std::string FormatPanelingText(const XMLItem& paneling) {
  std::string text;
  // An empty item gives an empty string, not an empty tag.
  if (!paneling.IsEmpty()) AppendFormatted(paneling, 0, text);
  return text;
}
