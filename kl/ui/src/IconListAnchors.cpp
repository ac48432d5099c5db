// Item anchors of resizable panels (see KlUi/ItemAnchors.hpp). Coordinates are
// computed in 32 bits and handed to the dialog library as differences.
#include <algorithm>
#include <stdexcept>

#include "DG/Dialog.hpp"
#include "DG/PanelFunctions.hpp"
#include "KlUi/ItemAnchors.hpp"

namespace kl {
namespace {

struct Ref {
  Int32 left, top, right, bottom, centre;
};

// The centre is rounded by integer division: 0 to 401 gives 200. Init and Apply both build their
// references here, so they round by the same rule.
Ref MakeRef(Int32 left, Int32 top, Int32 right, Int32 bottom) {
  return Ref{left, top, right, bottom, (left + right) / 2};
}

// Distance of a horizontal coordinate x from the reference edge the flags name.
Int32 HDistance(const Ref& r, Int32 x, UInt8 flags) {
  // Distances from the centre and the right count leftwards: with the right edge at 400, x = 390
  // gives 10. HPlace must test the flags in this same order.
  if ((flags & CAcadItemAnchors::kFromCentre) != 0) return r.centre - x;
  if ((flags & CAcadItemAnchors::kFromRight) != 0) return r.right - x;
  return x - r.left;
}
Int32 VDistance(const Ref& r, Int32 y, UInt8 flags) {
  if ((flags & CAcadItemAnchors::kFromBottom) != 0) return r.bottom - y;
  return y - r.top;
}
// The coordinate back from a distance.
Int32 HPlace(const Ref& r, Int32 d, UInt8 flags) {
  // Undoes HDistance: a distance of 10 from a right edge now at 500 gives 490.
  if ((flags & CAcadItemAnchors::kFromCentre) != 0) return r.centre - d;
  if ((flags & CAcadItemAnchors::kFromRight) != 0) return r.right - d;
  return r.left + d;
}
Int32 VPlace(const Ref& r, Int32 d, UInt8 flags) {
  if ((flags & CAcadItemAnchors::kFromBottom) != 0) return r.bottom - d;
  return r.top + d;
}

}  // namespace

// Keeps the table pointer without copying the entries, so the table must stay alive and unchanged
// for Apply. A null table clears the distances and makes Apply do nothing.
void CAcadItemAnchors::Init(const CAcadItemAnchor* table, const DG::Panel& panel, short dx, short dy) {
  table_ = table;
  distances_.clear();
  if (table == nullptr) return;
  // The offset is added to both opposite edges, so the reference rectangle moves without changing
  // size. With dx = 10, distances from the left shrink by 10 and those from the right grow by 10.
  const Ref r = MakeRef(dx, dy, panel.GetClientWidth() + dx, panel.GetClientHeight() + dy);
  for (const CAcadItemAnchor* e = table; e->item != 0; ++e) {
    DG::Rect item;
    DG::DGGetItemRect(panel.GetId(), static_cast<short>(e->item), &item);
    // One record per entry, in table order, because Apply pairs them by position.
    distances_.push_back(Distances{HDistance(r, item.left, e->flagsLT), VDistance(r, item.top, e->flagsLT),
                                   HDistance(r, item.right, e->flagsRB), VDistance(r, item.bottom, e->flagsRB)});
  }
}

void CAcadItemAnchors::Apply(DG::Panel& panel, const DG::Rect* rect, bool bracket) {
  if (table_ == nullptr) return;
  const Ref r = rect != nullptr ? MakeRef(rect->left, rect->top, rect->right, rect->bottom)
                                : MakeRef(0, 0, panel.GetClientWidth(), panel.GetClientHeight());
  std::size_t entries = 0;
  for (const CAcadItemAnchor* e = table_; e->item != 0; ++e) ++entries;
  // Checked before the batch is opened, so the exception leaves no batch open and no item moved.
  if (entries > distances_.size())
    throw std::out_of_range("kl::CAcadItemAnchors::Apply: the anchor table has more entries than recorded distances");
  // Null for a panel that is not a dialog; the same test picks the matching end call below.
  auto* dialog = dynamic_cast<DG::Dialog*>(&panel);
  if (bracket) {
    if (dialog != nullptr)
      dialog->BeginMoveResizeItems();
    else
      DG::DGBeginMoveGrowItems(panel.GetId());
  }
  std::size_t n = 0;
  for (const CAcadItemAnchor* e = table_; e->item != 0; ++e, ++n) {
    const Distances& d = distances_[n];
    const Int32 left = HPlace(r, d.left, e->flagsLT);
    const Int32 top = VPlace(r, d.top, e->flagsLT);
    // Keeps the width from going negative. With both edges 10 from their sides and a rectangle 15
    // wide, left is 10 and right would be 5, so right becomes 10.
    const Int32 right = std::max(HPlace(r, d.right, e->flagsRB), left);
    const Int32 bottom = std::max(VPlace(r, d.bottom, e->flagsRB), top);
    DG::Rect old;
    // An item whose rectangle cannot be read is skipped; n still advances, so later entries keep
    // their own distances.
    if (!DG::DGGetItemRect(panel.GetId(), static_cast<short>(e->item), &old)) continue;
    // The call takes a shift and a growth, not a position: from 10..110 to 10..150 horizontally is
    // shift 0, growth 40.
    DG::DGMoveGrowItem(panel.GetId(), static_cast<short>(e->item), static_cast<short>(left - old.left),
                       static_cast<short>(top - old.top),
                       static_cast<short>((right - left) - old.GetWidth()),
                       static_cast<short>((bottom - top) - old.GetHeight()));
  }
  if (bracket) {
    if (dialog != nullptr)
      dialog->EndMoveResizeItems();
    else
      DG::DGEndMoveGrowItems(panel.GetId());
  }
}

}  // namespace kl
