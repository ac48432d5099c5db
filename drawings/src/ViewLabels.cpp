// The label clean-up of one view (Drawings/ViewLabels.hpp).
#include "Drawings/ViewLabels.hpp"

#include <cmath>
#include <memory>

#include "Drawings/LabelCleanup.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "Drawings/ViewDims.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/PlankTimber.hpp"

namespace {

// A point closer than this to the one before is the same corner.
constexpr double kSamePoint = 1e-9;

// Vertex marks of a polygon: the vertex that closes a contour, the end of the polygon.
constexpr UInt8 kContourEnd = 0x08;
constexpr UInt8 kPolygonEnd = 0x10;

// The corners of the first contour of a polygon made of straight edges, each once.
std::vector<API_Coord> Corners(const CklgeoPoly& poly) {
  std::vector<API_Coord> out;
  for (const CklgeoVertex& v : poly.vertices) {
    if ((v.status & kPolygonEnd) != 0) break;
    const API_Coord p{v.x, v.y};
    if (!out.empty() && std::fabs(out.back().x - p.x) + std::fabs(out.back().y - p.y) < kSamePoint) continue;
    out.push_back(p);
    if ((v.status & kContourEnd) != 0) break;
  }
  while (out.size() > 1 && std::fabs(out.back().x - out.front().x) + std::fabs(out.back().y - out.front().y) < kSamePoint)
    out.pop_back();
  return out;
}

// The copy of a plank whose label takes part: it moves the label through the copy's
// ID offsets and gives the plank's drawn outline.
class CCopyLabel : public IFrameCleanupOwner {
 public:
  CCopyLabel(CFramePlankHandlerPlank& copy, IFrameCleanupProj::Item label, std::vector<API_Coord> outline)
      : copy_(copy), label_(std::move(label)), outline_(std::move(outline)) {}
  void MoveItem(SFrameCleanupItem&, const API_Coord& offset) override {
    CalcIdTextPos(copy_, *label_, offset.x, offset.y, true);
    moved_ = true;
  }
  const std::vector<API_Coord>* ItemOutline(const SFrameCleanupItem&) override { return &outline_; }
  bool Moved() const { return moved_; }
  CFramePlankHandlerPlank& Copy() { return copy_; }

 private:
  CFramePlankHandlerPlank& copy_;
  IFrameCleanupProj::Item label_;
  std::vector<API_Coord> outline_;
  bool moved_ = false;
};

}  // namespace

int CleanupViewLabels(CFrameProjGroup& view, CFrameElem& layer, const CFrameCmdContext& ctx,
                      const CFrameProjSettings& settings, const std::vector<KlgeoBox>& obstacles) {
  if (settings.NoCleanup()) return 0;
  const SFrameDimSource source = ViewDimSource(view, layer, ctx);
  CFrameCleanupList items;
  std::vector<std::unique_ptr<CCopyLabel>> owners;
  for (std::size_t i = 0; i < view.planks.size() && i < source.planks.size(); ++i) {
    auto* copy = dynamic_cast<CFramePlankHandlerPlank*>(view.planks[i].copy);
    const SFrameDimPlank& drawn = source.planks[i];
    if (copy == nullptr || drawn.outline.size() < 3) continue;
    // The label's box is the plank's drawn centre line: along its axis (across the
    // view for a plank seen end on), through the middle of its outline.
    API_Coord axis = drawn.axis;
    if (std::fabs(axis.x) + std::fabs(axis.y) < kSamePoint) axis = API_Coord{1, 0};
    const API_Coord across{-axis.y, axis.x};
    double a0 = 0, a1 = 0, c0 = 0, c1 = 0;
    for (std::size_t k = 0; k < drawn.outline.size(); ++k) {
      const double a = drawn.outline[k].x * axis.x + drawn.outline[k].y * axis.y;
      const double c = drawn.outline[k].x * across.x + drawn.outline[k].y * across.y;
      a0 = k == 0 ? a : std::min(a0, a);
      a1 = k == 0 ? a : std::max(a1, a);
      c0 = k == 0 ? c : std::min(c0, c);
      c1 = k == 0 ? c : std::max(c1, c);
    }
    const double mid = (c0 + c1) / 2;
    CFrameProjLabelBox box;
    box.corner1 = API_Coord{axis.x * a0 + across.x * mid, axis.y * a0 + across.y * mid};
    box.corner2 = API_Coord{axis.x * a1 + across.x * mid, axis.y * a1 + across.y * mid};
    box.cosA = axis.x;
    box.sinA = axis.y;
    IFrameCleanupProj::ItemList made;
    CreateIdCleanupItem(*copy, Int64(i), made, box, CklgeoPoly{});
    IFrameCleanupProj::Item label;
    for (const IFrameCleanupProj::Item& item : made)
      if (item->kind2 == kCleanupPlankId) label = item;
    // The plank's outline stands in the way of board IDs.
    auto frame = std::make_shared<SFrameCleanupItem>();
    frame->polygon = drawn.outline;
    frame->UpdateBox();
    frame->kind = kCleanupIdFrame;
    items.push_back(frame);
    if (label == nullptr) continue;
    auto owner = std::make_unique<CCopyLabel>(*copy, label, drawn.outline);
    auto item = std::make_shared<SFrameCleanupItem>();
    item->polygon = Corners(label->poly);
    if (item->polygon.size() < 3) continue;
    item->UpdateBox();
    item->dir = API_Coord{label->dirX, label->dirY};
    item->kind = kCleanupPlankId;
    item->owner = owner.get();
    const double length = a1 - a0;
    item->candidates = {API_Coord{axis.x * length, axis.y * length}, API_Coord{-axis.x * length, -axis.y * length}};
    items.push_back(item);
    owners.push_back(std::move(owner));
  }
  if (owners.empty()) return 0;
  std::vector<API_Box> boxes;
  for (const KlgeoBox& b : obstacles) boxes.push_back(API_Box{b.xMin, b.yMin, b.xMax, b.yMax});
  CFrameCleanupIndex index;
  const int moved = RunLabelCleanup(settings, items, boxes, index);
  for (const auto& owner : owners)
    if (owner->Moved()) owner->Copy().SaveElem(true, false);
  return moved;
}
