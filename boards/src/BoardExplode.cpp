// A paneling built from elements drawn in 2D (Boards/BoardExplode.hpp).
#include "Boards/BoardExplode.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "Plank/PlankHelpers.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Arcs of a drawn shape become chords of at most 10 degrees.
constexpr double kArcStep = 0.17453292519943295;

// What one host group contributes to one panel. Elements with the same groupGuid meet here, and a
// usable group ends up with one polygon and two lines.
struct PanelGroup {
  API_Guid first{};        // the group's first element
  API_Guid polygonGuid{};  // its shape's element
  bool hasPolygon = false;
  CklgeoPoly polygon;
  std::vector<std::pair<API_Coord, API_Coord>> lines;
};

// Unused trailing values are ignored by the format. The result is cut at 511 characters, so text
// of unbounded length must be appended outside.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0, double e = 0,
                   double f = 0) {
  char text[512];
  std::snprintf(text, sizeof text, format, a, b, c, d, e, f);
  return text;
}

}  // namespace

// Sorts the selection into hotspots and groups, checks both, then writes the paneling as XML text
// and parses it. Problems are thrown rather than returned, and out is set after the parse has
// succeeded, so a throw leaves it as it was.
bool ExplodePanelingFromSel(XMLItem& out, const std::vector<API_Guid>& selection) {
  std::vector<API_Coord> hotspots;
  std::map<API_Guid, PanelGroup, kl::GuidLess> groups;
  for (const API_Guid& guid : selection) {
    HostElementRecord e{};
    if (const GSErrCode err = kl::GetElemByGuid(0, guid, e); err != NoError)
      kl::ThrowAcadExceptionGuid(err, guid, "The selected element cannot be read");
    PanelGroup& group = groups[e.header.groupGuid];
    if (IsNullGuid(group.first)) group.first = guid;
    if (e.header.typeID == HostElemType::Hotspot) {
      hotspots.push_back(e.hotspot.pos);
      // A third hotspot already settles the count check below, so the rest of the selection need
      // not be read.
      if (hotspots.size() > 2) break;
      continue;
    }
    if (e.header.typeID == HostElemType::Line) {
      group.lines.push_back({e.line.begC, e.line.endC});
      continue;
    }
    CklgeoPoly drawn;
    if (!kl::FromElemMemo(drawn, &e, false, true) || !drawn.IsFinished())
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, guid, "Unknown element type selected");
    CklgeoPoly chords;
    if (!drawn.ArcsToLines(chords, kArcStep, 0)) chords = drawn;
    if (group.hasPolygon) kl::ThrowAcadExceptionGuid(APIERR_GENERAL, guid, "Only one polygon per panel allowed");
    group.hasPolygon = true;
    group.polygon = chords;
    group.polygonGuid = guid;
  }
  if (hotspots.size() != 2)
    kl::ThrowAcadException(APIERR_GENERAL,
                           "Please place two hotspots: One that defines paneling origin (lower left) and another "
                           "where next multiplication position is.");
  // The left hotspot is the origin whichever was selected first. Hotspots at x 3.0 and 2.4 give
  // origin 2.4 and repeat 0.6; the y of the right one is not used.
  const API_Coord origin = hotspots[0].x <= hotspots[1].x ? hotspots[0] : hotspots[1];
  const double repeat = std::max(hotspots[0].x, hotspots[1].x) - origin.x;

  std::vector<PanelGroup*> sorted;
  for (auto& [key, group] : groups) {
    if (!group.hasPolygon)
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, group.first, "Missing polygon definition for the panel");
    sorted.push_back(&group);
  }
  // The map runs in GUID order, which says nothing about position. Panels are written from left to
  // right, and equal left edges keep the GUID order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const PanelGroup* a, const PanelGroup* b) { return a->polygon.desc.xMin < b->polygon.desc.xMin; });
  double thickness = 0;
  // Measured from the origin up to the highest shape, so a gap below a shape counts too.
  for (const PanelGroup* g : sorted) thickness = std::max(thickness, g->polygon.desc.yMax - origin.y);

  std::string text = Format("<paneling thickness=\"%.4f\" height=\"%.3f\" rot=\"0\" id=\"\" name=\"\">\n", thickness,
                            repeat);
  for (PanelGroup* g : sorted) {
    if (g->lines.size() != 2)
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, g->polygonGuid,
                                 "Must have two lines grouped with the polygon element defining lines to be used in "
                                 "section");
    // Makes x1 the left line. Just the begin point's x of each line is written, so a slanting line
    // counts by where it begins.
    if (g->lines[1].first.x < g->lines[0].first.x) std::swap(g->lines[0], g->lines[1]);
    const KlgeoBox box{g->polygon.desc.xMin, g->polygon.desc.yMin, g->polygon.desc.xMax, g->polygon.desc.yMax};
    // The section is drawn lying down: the extent in y becomes the thickness and the extent in x
    // the height. A box 0.2 wide and 0.02 high gives height 0.200 and thickness 0.020.
    text += Format("<panel id=\"exploded_id\" thickness=\"%.3f\" height=\"%.3f\" y1=\"%.3f\" y2=\"%.3f\" x1=\"%.3f\" "
                   "x2=\"%.3f\">\n",
                   box.yMax - box.yMin, box.xMax - box.xMin, box.yMin - origin.y, box.yMax - origin.y,
                   g->lines[0].first.x - origin.x, g->lines[1].first.x - origin.x);
    std::string profile;
    // The profile gets the origin as well, to match the offsets above, and is joined as a string
    // because its length grows with the vertices.
    WriteProfileXml(g->polygon, origin.x, origin.y, profile);
    text += profile + "</panel>\n";
  }
  text += "</paneling>\n";
  XMLParseStatus status;
  XMLItem parsed = XMLItem::Parse(text.c_str(), nullptr, &status);
  if (parsed.IsEmpty() || status.error != 0) XMLException::Throw(XMLItem(), "Bad xml: %s", text.c_str());
  out = parsed;
  return true;
}
