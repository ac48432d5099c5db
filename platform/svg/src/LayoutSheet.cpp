// A layout's sheet: the page, the master's items with their autotexts filled in,
// then the layout's items, each drawing placed and clipped on its own.
#include "SpSvg/LayoutSheet.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "GSRoot/CharConv.hpp"
#include "SpHost/Layouts.hpp"
#include "SpSvg/Canvas.hpp"
#include "SpSvg/ModelPlan.hpp"
#include "SpSvg/NumberFormat.hpp"

namespace svg {

namespace {

// Paper metres to the page's millimetres.
constexpr double kMmPerMetre = 1000.0;

// The field may fill all `max` units without a terminating zero, so the count stops at whichever
// comes first.
std::string Utf8(const char16_t* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n] != 0) ++n;
  return GS::FromUtf16(std::u16string_view(text, n), CC_UTF8);
}

const SpHost::Element* FirstDrawing(const SpHost::Model& m, const API_Guid& layout) {
  for (const SpHost::Element& e : m.Elements())
    if (!e.deleted && e.database == layout && e.Type() == HostElemType::Drawing) return &e;
  return nullptr;
}

std::string ScaleText(const SpHost::Element* drawing) {
  if (drawing == nullptr) return std::string();
  const double scale = drawing->rec.drawing().drawingScale;
  // The negated test also turns away NaN, which a plain `scale <= 0.0` would let through.
  if (!(scale > 0.0) || !std::isfinite(scale)) return std::string();
  // Rounds to hundredths, so 33.3333 gives "1:33.33" and 50 gives "1:50".
  return "1:" + FormatNumber(std::round(scale * 100.0) / 100.0);
}

void Replace(std::u16string& text, const std::u16string& key, const std::u16string& value) {
  // The search resumes behind the inserted value, so a value that contains its own key is not
  // expanded again and the loop ends.
  for (size_t at = text.find(key); at != std::u16string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

void FillAutoTexts(PlanStory& plan, const std::vector<std::pair<std::u16string, std::u16string>>& keys) {
  for (PlanItem& item : plan.items)
    for (SpHost::Primitive& p : item.prims) {
      if (p.rec.header.typeID != HostPrimKind::Text || p.text16.find(u'<') == std::u16string::npos) continue;
      // Keys apply in list order: a value that brings in a later key's text has that replaced too.
      for (const auto& [key, value] : keys) Replace(p.text16, key, value);
      // The UTF-8 copy is rebuilt so that both forms of the text agree.
      p.text8 = GS::FromUtf16(p.text16, CC_UTF8);
    }
  for (PlanGroup& g : plan.groups) FillAutoTexts(g.members, keys);
}

std::u16string U16(const std::string& text) { return GS::ToUtf16(text, CC_UTF8); }

// The clip polygon of a drawing (its memo polygon's first contour), in paper metres.
Contour ClipOf(const SpHost::Element& drawing) {
  Contour clip;
  const std::vector<API_Coord>& coords = drawing.memo().poly.coords;
  // Entry 0 of the coordinates is no point and pends[1] is the first contour's last index: with
  // pends {0, 5, 10} the clip takes points 1 to 5. Without contour ends, all points are taken.
  const size_t end = drawing.memo().poly.pends.size() > 1 ? size_t(drawing.memo().poly.pends[1]) : coords.size() - 1;
  for (size_t i = 1; i < coords.size() && i <= end; ++i) clip.push_back({coords[i].x, coords[i].y});
  return clip;
}

void DrawDrawing(Canvas& canvas, const SpHost::Model& m, const SpHost::Element& d, int number) {
  const HostDrawingPart& rec = d.rec.drawing();
  double factor = rec.magnification;
  PlanStory content;
  if (!IsNullGuid(rec.viewGuid)) {
    const SpHost::ProjectSetup::NavigatorEntry* view = SpHost::FindViewMapItem(m, rec.viewGuid);
    if (view == nullptr || !(view->view.scale > 0.0)) return;
    // For a view scale of 100 and a magnification of 1 the factor is 0.01: a model metre takes a
    // hundredth of a paper metre, and the content is planned at 1 / 0.01 = 100.
    factor /= view->view.scale;
    content = PlanFromModel(m, view->view.story, view->view.box, 1.0 / factor);
  } else {
    if (!(factor > 0.0) || !std::isfinite(factor)) return;
    content = PlanOfDrawingContent(m, d, 1.0 / factor);
  }
  if (!(factor > 0.0) || !std::isfinite(factor)) return;
  const std::string id = d.Guid().ToString();
  const Contour clip = d.memo().poly.coords.size() > 3 ? ClipOf(d) : Contour{};
  // The clip is in paper metres, so its group must enclose the placed group, whose factor would
  // otherwise shrink it too. The outermost group carries the drawing's id, and each group begun
  // here needs its own EndGroup.
  if (!clip.empty()) canvas.BeginClippedGroup({"drawing", id}, clip, "clip-" + std::to_string(number));
  canvas.BeginPlacedGroup(clip.empty() ? Tag{"drawing", id} : Tag{}, {rec.origin.x, rec.origin.y}, factor);
  DrawPlan(canvas, content);
  canvas.EndGroup();
  if (!clip.empty()) canvas.EndGroup();
}

}  // namespace

// Returns an empty string when the layout's database or sheet record is not found; WriteLayout
// takes that as its failure sign.
std::string LayoutToSvg(const SpHost::Model& m, const API_Guid& layout) {
  const HostDatabaseInfo* info = m.FindDatabase(HostDatabaseType::Layout, layout);
  const HostLayoutInfo* sheet = m.FindLayoutInfo(layout);
  if (info == nullptr || sheet == nullptr) return std::string();
  Canvas canvas;
  canvas.SetPage({0.0, 0.0}, {sheet->sizeX / kMmPerMetre, sheet->sizeY / kMmPerMetre}, kMmPerMetre);

  std::vector<std::pair<std::u16string, std::u16string>> keys = {
      {u"<LAYOUTNAME>", U16(Utf8(info->name, 64))},
      {u"<LAYOUTNUMBER>", U16(SpHost::LayoutNumberText(m, layout))},
      {u"<PROJECTNAME>", m.projectName},
      {u"<DRAWINGSCALE>", U16(ScaleText(FirstDrawing(m, layout)))},
  };
  for (const std::vector<char>& entry : m.AddOns().autoTexts) {
    // An entry holds key, zero, value: "REV", zero, "B" gives "<REV>" the value "B". The lengths
    // are bounded by the entry's size, as the final zero may be absent, and an entry with nothing
    // behind the key is skipped.
    const std::string key(entry.data(), strnlen(entry.data(), entry.size()));
    const size_t valueAt = key.size() + 1;
    if (valueAt >= entry.size()) continue;
    const std::string value(entry.data() + valueAt, strnlen(entry.data() + valueAt, entry.size() - valueAt));
    keys.emplace_back(U16("<" + key + ">"), U16(value));
  }

  // Paper items: a layout is drawn at 1:1, its texts' sizes are paper millimetres.
  PlanStory master = PlanOfDatabase(m, info->masterLayoutUnId, 1.0);
  FillAutoTexts(master, keys);
  canvas.BeginGroup({"master", ""});
  DrawPlan(canvas, master);
  canvas.EndGroup();

  // The layout's own items under its drawings, the drawings in creation order.
  PlanStory own = PlanOfDatabase(m, layout, 1.0);
  std::vector<PlanItem> plain;
  for (PlanItem& item : own.items)
    if (item.cls != "drawing") plain.push_back(std::move(item));
  own.items = std::move(plain);
  canvas.BeginGroup({"layout", ""});
  DrawPlan(canvas, own);
  int number = 0;
  // The number rises even for a drawing that DrawDrawing then leaves out, so clip ids stay unique
  // on the sheet but may have gaps.
  for (const SpHost::Element& e : m.Elements())
    if (!e.deleted && e.database == layout && e.Type() == HostElemType::Drawing) DrawDrawing(canvas, m, e, ++number);
  canvas.EndGroup();
  return canvas.ToString();
}

WriteResult WriteLayout(const SpHost::Model& model, const API_Guid& layout, const std::string& path) {
  const std::string text = LayoutToSvg(model, layout);
  if (text.empty()) return WriteResult{false, path + ": no such layout"};
  return WriteTextFile(path, text);
}

}  // namespace svg
