// Sections (25) and the elements of their windows (29).
//
// A section is drawn in plan as its marker line with an arrow at either end pointing
// the way it looks. It owns a view database of type Section whose GUID is its own;
// the database is made with it, follows it through changes of its line or limits and
// goes with it. The window holds one section element (29) per floor-plan element the
// section cuts, made when the section is made or moved; what each shows is the cut of
// its element's 3D bodies as they are now: the cut areas as fills with their outlines,
// in the window's coordinates (x along the section's view, y the absolute height),
// within the section line's extent and, when limited, its vertical limits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "FixedTexts.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "SectionCut.hpp"

namespace SpHost {

namespace {

constexpr double kDefaultMarkerSize = 0.5;

bool SectionFrameOf(const Element& section, SectionFrame& f) { return SectionFrame::Of(section, f); }

// --- the section in plan -------------------------------------------------------

void CutPlaneLook(PlanBuilder& b) {
  SectionFrame f;
  if (!SectionFrameOf(b.elem, f)) return;
  const HostCutPlanePart& c = b.elem.rec.cutPlane();
  b.Style(PenOr(c.pen, 1), LineType(c.ltypeInd), 0.0, kOrderNotes);
  b.Line(f.begin, f.end);
  // The arrows point the way the section looks: away from the viewer.
  const double size = c.markerSize > 0.0 ? c.markerSize : kDefaultMarkerSize;
  const API_Coord look{-f.normal.x * size, -f.normal.y * size};
  for (const API_Coord& at : {f.begin, f.end}) b.Line(at, Add(at, look));
  if (c.showDepth != 0) {
    const std::vector<API_Coord>& d = b.elem.memo().drafting().sectionDepth;
    for (size_t i = 0; i + 1 < d.size(); i += 2) b.Line(d[i], d[i + 1]);
  }
  const std::string id = FieldText(c.cutId);
  if (!id.empty()) {
    for (const API_Coord& at : {f.begin, f.end})
      b.Text(id, Add(at, Mul(look, 1.4)), kNoteSize, 0.0, 1, 0, 1);
  }
}

bool CutPlaneBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const std::vector<API_Coord>& line = e.memo().drafting().sectionLine;
  if (line.empty()) return false;
  for (const API_Coord& p : line) acc.AddXY(p, z, z);
  return true;
}

void CutPlaneHotspots(const Element& e, HotspotList& out) {
  for (const API_Coord& p : e.memo().drafting().sectionLine) out.Add(p, 0.0);
}

GSErrCode CutPlaneCheck(const Model&, const Element& e) {
  if (!IsNullGuid(e.database)) return APIERR_BADDATABASE;  // sections are drawn in plan
  SectionFrame f;
  if (!SectionFrameOf(e, f)) return APIERR_BADPOLY;
  const HostCutPlanePart& c = e.rec.cutPlane();
  if (c.vertLimited != 0 && !(c.zMin <= c.zMax)) return APIERR_BADPARS;
  return NoError;
}

void CutPlaneDefaults(const Model&, double storyHeight, Element& out) {
  HostCutPlanePart& c = out.rec.cutPlane();
  c.pen = 1;
  c.ltypeInd = 1;
  c.vertLimited = 0;
  c.showDepth = 1;
  c.zMin = 0.0;
  c.zMax = storyHeight;
  c.markerSize = kDefaultMarkerSize;
}

// What decides the window's content: the lines, the limits and the story.
bool SameCut(const Element& a, const Element& b) {
  const HostCutPlanePart &x = a.rec.cutPlane(), &y = b.rec.cutPlane();
  auto sameCoords = [](const std::vector<API_Coord>& p, const std::vector<API_Coord>& q) {
    return p.size() == q.size() && std::equal(p.begin(), p.end(), q.begin(), [](const API_Coord& u, const API_Coord& v) {
             return u.x == v.x && u.y == v.y;
           });
  };
  return x.vertLimited == y.vertLimited && x.zMin == y.zMin && x.zMax == y.zMax &&
         a.rec.header().floorInd == b.rec.header().floorInd &&
         sameCoords(a.memo().drafting().sectionLine, b.memo().drafting().sectionLine) &&
         sameCoords(a.memo().drafting().sectionDepth, b.memo().drafting().sectionDepth);
}

void CutPlaneAdded(Model& m, const Element& e) { SyncSectionWindow(m, e); }

void CutPlaneReplaced(Model& m, const Element& before, const Element& after) {
  if (!SameCut(before, after)) SyncSectionWindow(m, after);
}

void CutPlaneDeleted(Model& m, const Element& e) { DropSectionWindow(m, e.rec.header().guid); }

// --- the elements of the section's window ---------------------------------------

const Element* ShownSection(const Model& m, const Element& sectElem) {
  const Element* s = m.Find(sectElem.database);
  return s != nullptr && !s->deleted && s->Type() == HostElemType::CutPlane ? s : nullptr;
}

// The cut areas of the window element's floor-plan element (`parent`) as they are
// now; false when its section or its element is gone.
bool SectElemAreas(const Model& m, const Element& sectElem, const Element*& parent, std::vector<Polygon>& areas) {
  const Element* section = ShownSection(m, sectElem);
  parent = m.Find(sectElem.rec.sectElem().parentGuid);
  if (section == nullptr || parent == nullptr || parent->deleted) return false;
  SectionFrame f;
  if (!SectionFrameOf(*section, f)) return false;
  CutElement(m, *parent, f, areas);
  return true;
}

void SectElemLook(PlanBuilder& b) {
  const Element* parent = nullptr;
  std::vector<Polygon> areas;
  if (!SectElemAreas(b.model, b.elem, parent, areas)) return;
  Int32 fill = 0;
  Int16 fillPen = 1;
  CutFillOfElement(b.model, *parent, fill, fillPen);
  b.Style(1, kSolidLine, 0.0, kOrderModel);
  for (const Polygon& area : areas) b.CutArea(area, fill, fillPen, true);
}

bool SectElemBox(const Model& m, const Element& e, double, BoxAccumulator& acc) {
  const Element* parent = nullptr;
  std::vector<Polygon> areas;
  if (!SectElemAreas(m, e, parent, areas)) return false;
  bool any = false;
  for (const Polygon& a : areas)
    for (size_t i = 1; i < a.coords.size(); ++i) {
      acc.AddXY(a.coords[i], 0.0, 0.0);
      any = true;
    }
  return any;
}

}  // namespace

void AddSectionKinds(KindTable& t) {
  ElementKind& section = t.Add(HostElemType::CutPlane);
  SetFields<HostCutPlanePart>(section);
  section.check = CutPlaneCheck;
  section.defaults = CutPlaneDefaults;
  section.plan = {"section", 7};
  section.look = CutPlaneLook;
  section.box = CutPlaneBox;
  section.hotspots = CutPlaneHotspots;
  section.added = CutPlaneAdded;
  section.replaced = CutPlaneReplaced;
  section.deleted = CutPlaneDeleted;

  ElementKind& sectElem = t.Add(HostElemType::SectElem);
  SetFields<HostSectElemPart>(sectElem);
  sectElem.plan = {"sectelem", 5};
  sectElem.look = SectElemLook;
  sectElem.box = SectElemBox;
}

}  // namespace SpHost
