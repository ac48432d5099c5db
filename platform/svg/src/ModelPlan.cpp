// Reads the model into a PlanStory: each element with its kind's plan class and
// layer and the primitives of its plan look.
#include "SpSvg/ModelPlan.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "GSRoot/CharConv.hpp"
#include "SpHost/DrawingData.hpp"

namespace svg {

namespace {

bool Same(const API_Coord& a, const API_Coord& b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; }

// p.Name() == name, read in the record's name field: a plan looks at every
// parameter of every object it draws for a few names, without a string for each.
bool NameIs(const SpHost::Param& p, const char* name) {
  const std::size_t n = strnlen(p.rec.name, sizeof p.rec.name);
  return std::strlen(name) == n && std::memcmp(p.rec.name, name, n) == 0;
}

}  // namespace

std::vector<SpHost::Primitive> RingsOfLines(const std::vector<SpHost::Primitive>& prims) {
  std::vector<std::vector<API_Coord>> rings;
  const HostPrimHeader* header = nullptr;
  for (std::size_t i = 0; i < prims.size();) {
    if (prims[i].rec.header.typeID != HostPrimKind::Line) {
      ++i;
      continue;
    }
    std::vector<API_Coord> ring{prims[i].rec.line.c1};
    std::size_t j = i;
    while (j < prims.size() && prims[j].rec.header.typeID == HostPrimKind::Line &&
           Same(prims[j].rec.line.c1, ring.back())) {
      ring.push_back(prims[j].rec.line.c2);
      ++j;
      if (Same(ring.back(), ring.front())) break;
    }
    const bool closed = ring.size() >= 4 && Same(ring.back(), ring.front());
    const auto sameRing = [&ring](const std::vector<API_Coord>& other) {
      return other.size() == ring.size() && std::equal(other.begin(), other.end(), ring.begin(), Same);
    };
    if (closed && std::none_of(rings.begin(), rings.end(), sameRing)) {
      rings.push_back(ring);
      if (header == nullptr) header = &prims[i].rec.header;
    }
    i = j > i ? j : i + 1;
  }
  if (rings.empty()) return {};
  SpHost::Primitive poly;
  poly.rec.header = *header;
  poly.rec.header.typeID = HostPrimKind::Polygon;
  poly.rec.poly.filled = 0;
  poly.coords.push_back({0, 0});  // a polygon's coordinates count from 1
  poly.pends.push_back(0);
  for (const std::vector<API_Coord>& ring : rings) {
    poly.coords.insert(poly.coords.end(), ring.begin(), ring.end());
    poly.pends.push_back(Int32(poly.coords.size()) - 1);
  }
  poly.rec.poly.nCoords = Int32(poly.coords.size()) - 1;
  poly.rec.poly.nSubPolys = Int32(rings.size());
  return {poly};
}

namespace {

// A zero-terminated UTF-16 field of at most `max` units as UTF-8.
std::string Utf8(const char16_t* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n] != 0) ++n;
  return GS::FromUtf16(std::u16string_view(text, n), CC_UTF8);
}

// Whether the plan draws the item as a note, over everything: texts, labels and
// dimensions, and an object other than timber that writes a text of its own besides
// its ID (a weight marker's weight).
bool IsNote(const PlanItem& item) {
  if (item.cls == "text" || item.cls == "label" || item.cls == "dimension") return true;
  if (item.cls != "object" || item.timber) return false;
  for (std::size_t i = 0; i < item.prims.size(); ++i)
    if (item.prims[i].rec.header.typeID == HostPrimKind::Text &&
        std::find(item.idTexts.begin(), item.idTexts.end(), i) == item.idTexts.end())
      return true;
  return false;
}

// A pen's colour as "#rrggbb"; `none` for pen 0 or one the model does not have.
std::string PenColour(const SpHost::Model& model, Int16 pen, const char* none) {
  const SpHost::Attribute* a = pen > 0 ? model.FindAttribute(HostAttrType::Pen, pen) : nullptr;
  if (a == nullptr) return none;
  const double rgb[3] = {a->rec.pen.red, a->rec.pen.green, a->rec.pen.blue};
  int c[3];
  for (int i = 0; i < 3; ++i) c[i] = std::isfinite(rgb[i]) ? int(std::lround(std::clamp(rgb[i], 0.0, 1.0) * 255)) : 0;
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c[0], c[1], c[2]);
  return text;
}

// Adds the element to `into` when its kind has a plan look and the look draws something.
void AddElement(const SpHost::Model& model, const SpHost::Element& e, double scale, PlanStory& into) {
  const SpHost::PlanKind kind = SpHost::PlanKindOf(e.Type());
  if (kind.cls[0] == 0) return;
  PlanItem item;
  item.prims = SpHost::ElementPrimitives(model, e, scale);
  if (item.prims.empty()) return;
  item.cls = kind.cls;
  item.id = e.Guid().ToString();
  item.layer = kind.layer;
  // The element's drawing order is that of its look's first shape (a look draws in one order).
  item.order = item.prims.front().rec.header.drwIndex;
  // An object shows its ID unless its own "iShowID2D" says not to (boards, panels).
  bool showId = true;
  for (const SpHost::Param& p : e.memo().params)
    if (NameIs(p, "iShowID2D") && !p.IsArray() && !p.IsText()) showId = p.rec.value.real != 0.0;
  // An object whose look writes its ID itself (a text that ends the ID, a board's
  // copy in a drawing) is not labelled twice.
  if (item.cls == "object" && e.memo().hasIdText && showId) {
    const std::u16string id(e.memo().idText.c_str());
    for (std::size_t i = 0; i < item.prims.size(); ++i) {
      const SpHost::Primitive& p = item.prims[i];
      if (p.rec.header.typeID == HostPrimKind::Text && !p.text16.empty() && p.text16.size() <= id.size() &&
          id.compare(id.size() - p.text16.size(), p.text16.size(), p.text16) == 0)
        item.idTexts.push_back(i);
    }
    if (item.idTexts.empty()) item.label = Utf8(e.memo().idText.c_str(), e.memo().idText.size());
  }
  // Filled polygons with a fill of the model's: how that fill paints them.
  for (std::size_t i = 0; i < item.prims.size(); ++i) {
    const HostPrimElement& r = item.prims[i].rec;
    if (r.header.typeID != HostPrimKind::Polygon || r.poly.filled == 0) continue;
    const SpHost::Attribute* fill = model.FindAttribute(HostAttrType::Filltype, r.poly.fillInd);
    if (fill == nullptr) continue;
    HatchLook look;
    look.kind = fill->rec.filltype.fillKind;
    look.spacing = fill->rec.filltype.hXSpac;
    look.angle = fill->rec.filltype.hAngle;
    look.colour = PenColour(model, r.poly.fillPen, "#000000");
    look.background = PenColour(model, r.poly.bkgPen, "");
    item.hatches[i] = look;
  }
  // Timber carries its material's name ("iMatId"); furniture and other objects do not.
  if (item.cls == "object")
    for (const SpHost::Param& p : e.memo().params) item.timber = item.timber || NameIs(p, "iMatId");
  // An object that shows its own 3D colour (a coloured board) is filled with it; a
  // board's copy in a drawing (iProjCode 10) whose fill does not come from 3D
  // (iFillFrom3D 0) is filled with its pen's colour, inside the rings of its lines.
  if (item.cls == "object") {
    double use = 0, rgb[3] = {0, 0, 0}, projCode = 0, fillFrom3D = 1;
    const char* names[3] = {"iRed", "iGreen", "iBlue"};
    for (const SpHost::Param& p : e.memo().params) {
      if (p.IsArray() || p.IsText()) continue;
      if (NameIs(p, "iUseRgb3D")) use = p.rec.value.real;
      if (NameIs(p, "iProjCode")) projCode = p.rec.value.real;
      if (NameIs(p, "iFillFrom3D")) fillFrom3D = p.rec.value.real;
      for (int i = 0; i < 3; ++i)
        if (NameIs(p, names[i])) rgb[i] = p.rec.value.real;
    }
    if (use != 0.0 && projCode == 10 && fillFrom3D == 0) {
      const std::vector<SpHost::Attribute>& pens = model.Attributes(HostAttrType::Pen);
      const Int16 pen = e.rec.object().pen;
      if (pen >= 1 && std::size_t(pen) <= pens.size()) {
        rgb[0] = pens[std::size_t(pen) - 1].rec.pen.red;
        rgb[1] = pens[std::size_t(pen) - 1].rec.pen.green;
        rgb[2] = pens[std::size_t(pen) - 1].rec.pen.blue;
      }
    }
    if (use != 0.0) {
      char text[8];
      int c[3];
      for (int i = 0; i < 3; ++i)
        c[i] = std::isfinite(rgb[i]) ? int(std::lround(std::clamp(rgb[i], 0.0, 1.0) * 255)) : 0;
      std::snprintf(text, sizeof text, "#%02x%02x%02x", c[0], c[1], c[2]);
      item.colour = text;
      // A drawing copy draws its faces' edges as lines: the rings they close are
      // filled with the colour, behind the lines.
      if (projCode == 10) {
        const std::vector<SpHost::Primitive> fill = RingsOfLines(item.prims);
        item.prims.insert(item.prims.begin(), fill.begin(), fill.end());
        for (std::size_t& at : item.idTexts) at += fill.size();
      }
    }
  }
  item.note = IsNote(item);
  into.items.push_back(std::move(item));
}

// A group's parent in the picture: none when the parent is unknown or the chain of
// parents above it leads back to the group.
API_Guid ParentOf(const SpHost::Model& model, const API_Guid& group) {
  auto it = model.Links().groups.find(GS::Guid(group));
  if (it == model.Links().groups.end()) return API_Guid{};
  const API_Guid parent = it->second.parent;
  if (IsNullGuid(parent) || model.Links().groups.count(GS::Guid(parent)) == 0) return API_Guid{};
  API_Guid at = parent;
  for (size_t steps = 0; !IsNullGuid(at) && steps <= model.Links().groups.size(); ++steps) {
    if (at == group) return API_Guid{};
    auto up = model.Links().groups.find(GS::Guid(at));
    if (up == model.Links().groups.end()) break;
    at = up->second.parent;
  }
  return parent;
}

// The story's elements by group, and the groups in the order their first element
// (or that of a group inside them) comes in the model.
struct GroupTree {
  std::map<GS::Guid, PlanStory> members;
  std::vector<API_Guid> order;
  std::set<GS::Guid> seen;

  // Where an element of this group goes: the group's members, or the story for none.
  PlanStory& Into(const SpHost::Model& model, const API_Guid& group, PlanStory& story) {
    if (IsNullGuid(group) || model.Links().groups.count(GS::Guid(group)) == 0) return story;
    for (API_Guid at = group; !IsNullGuid(at) && seen.insert(GS::Guid(at)).second; at = ParentOf(model, at))
      order.push_back(at);
    return members[GS::Guid(group)];
  }

  PlanGroup Build(const SpHost::Model& model, const API_Guid& group) {
    PlanGroup g;
    g.id = GS::Guid(group).ToString();
    auto it = members.find(GS::Guid(group));
    if (it != members.end()) g.members = std::move(it->second);
    for (const API_Guid& inner : order)
      if (ParentOf(model, inner) == group) g.members.groups.push_back(Build(model, inner));
    return g;
  }
};

// A look drawn on the box's edge is inside it; one that only touches it from
// outside does not reach into it.
constexpr double kEdgeTolerance = 1e-6;

// The extent of the item's primitives: the points of polylines and polygons, a
// line's ends, an arc's box, a text's anchor. False when it has no point or a point
// that is not finite.
bool ItemExtent(const PlanItem& item, API_Box& extent) {
  bool any = false, finite = true;
  const auto take = [&](double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
      finite = false;
      return;
    }
    if (!any) extent = API_Box{x, y, x, y};
    any = true;
    extent.xMin = std::min(extent.xMin, x), extent.yMin = std::min(extent.yMin, y);
    extent.xMax = std::max(extent.xMax, x), extent.yMax = std::max(extent.yMax, y);
  };
  for (const SpHost::Primitive& prim : item.prims) {
    const Int32 kind = prim.rec.header.typeID;
    if (kind == HostPrimKind::Line) {
      take(prim.rec.line.c1.x, prim.rec.line.c1.y);
      take(prim.rec.line.c2.x, prim.rec.line.c2.y);
    } else if (kind == HostPrimKind::Arc) {
      const HostPrimArc& a = prim.rec.arc;
      take(a.origC.x - a.r, a.origC.y - a.r);
      take(a.origC.x + a.r, a.origC.y + a.r);
    } else if (kind == HostPrimKind::Text) {
      take(prim.rec.text.loc.x, prim.rec.text.loc.y);
    }
    // A polygon's points count from 1: its first entry is no point.
    for (std::size_t i = kind == HostPrimKind::Polygon ? 1 : 0; i < prim.coords.size(); ++i)
      take(prim.coords[i].x, prim.coords[i].y);
  }
  return any && finite;
}

// Whether every point of the item's primitives lies inside the box.
bool InsideBox(const PlanItem& item, const API_Box& box) {
  API_Box e{};
  return ItemExtent(item, e) && e.xMin >= box.xMin - kEdgeTolerance && e.xMax <= box.xMax + kEdgeTolerance &&
         e.yMin >= box.yMin - kEdgeTolerance && e.yMax <= box.yMax + kEdgeTolerance;
}

// Whether the item lies inside the box or its extent reaches into it.
bool ReachesInto(const PlanItem& item, const API_Box& box) {
  API_Box e{};
  if (!ItemExtent(item, e)) return false;
  return InsideBox(item, box) || (e.xMin < box.xMax - kEdgeTolerance && e.xMax > box.xMin + kEdgeTolerance &&
                                  e.yMin < box.yMax - kEdgeTolerance && e.yMax > box.yMin + kEdgeTolerance);
}

// The story without the items (and emptied groups) that `keep` refuses.
template <typename Keep>
void KeepOnly(PlanStory& plan, const Keep& keep) {
  std::vector<PlanItem> items;
  for (PlanItem& item : plan.items)
    if (keep(item)) items.push_back(std::move(item));
  plan.items = std::move(items);
  std::vector<PlanGroup> groups;
  for (PlanGroup& group : plan.groups) {
    KeepOnly(group.members, keep);
    if (!group.members.Empty()) groups.push_back(std::move(group));
  }
  plan.groups = std::move(groups);
}

}  // namespace

PlanStory PlanFromModel(const SpHost::Model& model, Int16 story, double scale) {
  PlanStory plan;
  plan.scale = scale > 0.0 && std::isfinite(scale) ? scale : kPlanScale;
  if (const SpHost::Story* s = model.FindStory(story)) plan.name = Utf8(s->name.c_str(), s->name.size());
  GroupTree tree;
  for (const SpHost::Element& e : model.Elements()) {
    // The plan shows the floor plan's elements only, not those of view databases.
    if (e.deleted || !IsNullGuid(e.database) || e.rec.header().floorInd != story) continue;
    AddElement(model, e, plan.scale, tree.Into(model, e.rec.header().groupGuid, plan));
  }
  for (const API_Guid& g : tree.order)
    if (IsNullGuid(ParentOf(model, g))) plan.groups.push_back(tree.Build(model, g));
  return plan;
}

WriteResult WriteStoryPlan(const SpHost::Model& model, Int16 story, const std::string& path, double scale) {
  return WriteTextFile(path, PlanToSvg(PlanFromModel(model, story, scale)));
}

PlanStory PlanFromModel(const SpHost::Model& model, Int16 story, const API_Box& box, double scale) {
  PlanStory plan = PlanFromModel(model, story, scale);
  KeepOnly(plan, [&box](const PlanItem& item) { return InsideBox(item, box); });
  return plan;
}

WriteResult WriteStoryPlan(const SpHost::Model& model, Int16 story, const std::string& path, const API_Box& box,
                           double scale) {
  return WriteTextFile(path, PlanToSvg(PlanFromModel(model, story, box, scale)));
}

PlanStory DrawingFromModel(const SpHost::Model& model, Int16 story, const API_Box& box, double scale) {
  PlanStory plan = PlanFromModel(model, story, scale);
  KeepOnly(plan, [&box](const PlanItem& item) { return ReachesInto(item, box); });
  return plan;
}

PlanStory PlanOfDatabase(const SpHost::Model& model, const API_Guid& database, double scale) {
  PlanStory plan;
  plan.scale = scale > 0.0 && std::isfinite(scale) ? scale : kPlanScale;
  if (IsNullGuid(database)) return plan;
  for (const SpHost::Element& e : model.Elements())
    if (!e.deleted && e.database == database) AddElement(model, e, plan.scale, plan);
  return plan;
}

PlanStory PlanOfDrawingContent(const SpHost::Model& model, const SpHost::Element& drawing, double scale) {
  PlanStory plan;
  plan.scale = scale > 0.0 && std::isfinite(scale) ? scale : kPlanScale;
  SpHost::DrawingData data;
  if (drawing.memo().drafting().drawingData.empty() ||
      !SpHost::DecodeDrawingData(drawing.memo().drafting().drawingData, data))
    return plan;
  for (const SpHost::Element& e : data.elements)
    if (e.Type() != HostElemType::Drawing) AddElement(model, e, plan.scale, plan);
  return plan;
}

WriteResult WriteDrawing(const SpHost::Model& model, Int16 story, const API_Box& box, double scale,
                         const std::string& path) {
  return WriteTextFile(path, DrawingToSvg(DrawingFromModel(model, story, box, scale), box));
}

}  // namespace svg
