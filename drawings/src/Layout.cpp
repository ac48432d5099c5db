// The layout of a drawing (Drawings/Layout.hpp).
#include "Drawings/Layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SpXml/XMLException.hpp"

namespace {

// A number of a layout attribute's text; a text without one counts 0.
double ParseNumber(const XMLItem& node, const char* name, const char* text) {
  // strtod reads the leading number and ignores what follows, so "12mm" is 12. An overflow such as
  // 1e999 comes back infinite and is refused below, as are inf and nan.
  const double value = std::strtod(text, nullptr);
  if (!std::isfinite(value)) XMLException::Throw(node, "Not a finite number in %s: %s", name, text);
  return value;
}

// -1, 0 or 1 of an alignment attribute; -2 when absent. Other values are kept as 2
// so that placing, which needs them, can refuse them.
int Align(const char* text) {
  if (text == nullptr) return -2;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  // "1 " gives 1, while an empty text, "1x" and "5" give 2.
  if (end == text || (end != nullptr && *end != '\0') || value < -1 || value > 1) return 2;
  return int(value);
}

void RefuseAlign(const XMLItem& node, const char* text) {
  XMLException::Throw(node, "Bad align (should be -1/0/1): %s", text);
}

}  // namespace

double LayoutNumber(const XMLItem& node, const char* name, double fallback) {
  const char* text = node.IsEmpty() ? nullptr : node.GetAttr(name);
  if (text == nullptr || text[0] == '\0') return fallback;
  return ParseNumber(node, name, text);
}

// The factory's nodes own the handlers; children holds plain pointers, so nodes must outlive the
// layout. made stays valid while nested groups add to nodes, since the vector moves the unique_ptr
// and not the handler.
CFrameLayoutHandler& CFrameLayoutHandler::ParseLayout(const XMLItem& node, SFactory& factory) {
  factory.nodes->push_back(std::make_unique<CFrameLayoutHandler>());
  CFrameLayoutHandler& made = *factory.nodes->back();
  made.node = node;
  const char* layout = node.GetAttr("layout");
  made.vertical = layout == nullptr || std::strcmp(layout, "horizontal") != 0;
  for (Int32 i = 0; i < node.GetChildCount(); ++i) {
    const XMLItem child = node.GetChild(i);
    if (std::strcmp(child.GetName(), "group") == 0) {
      made.children.push_back(&ParseLayout(child, factory));
      continue;
    }
    IFrameProjChild* item = factory.item ? factory.item(child) : nullptr;
    if (item == nullptr) XMLException::Throw(child, "Unknown item: %s", child.GetName());
    made.children.push_back(item);
  }
  return made;
}

void CFrameLayoutHandler::Measure(std::vector<SSlot>& slots) const {
  slots.clear();
  slots.reserve(children.size());
  for (IFrameProjChild* child : children) {
    SSlot s;
    double w = 0, h = 0;
    // A child flagged as needing no room counts as 0 by 0 here, yet its minimum width and height
    // below can still give it a slot.
    if ((child->flags & kProjChildNoRoom) == 0) child->GetSize(w, h);
    s.t = w;
    s.u = h;
    const XMLItem layout = child->GetLayoutNode();
    if (!layout.IsEmpty()) {
      w = std::max(w, LayoutNumber(layout, "layoutminwidth", w));
      h = std::max(h, LayoutNumber(layout, "layoutminheight", h));
      if (const char* margins = layout.GetAttr("layoutmargins")) {
        // The order in the text is left, right, top, bottom. "2,3" sets the first two and leaves
        // the others as they were, an empty part as in "1,,4" counts 0, and parts after the fourth
        // are ignored.
        double* out[4] = {&s.l, &s.r, &s.tp, &s.b};
        const char* at = margins;
        for (double* value : out) {
          const char* comma = std::strchr(at, ',');
          const std::string token = comma != nullptr ? std::string(at, comma) : std::string(at);
          *value = ParseNumber(layout, "layoutmargins", token.c_str());
          if (comma == nullptr) break;
          at = comma + 1;
        }
      }
      s.halignText = layout.GetAttr("halign");
      s.valignText = layout.GetAttr("valign");
      s.halign = Align(s.halignText);
      s.valign = Align(s.valignText);
    }
    s.w = w;
    s.h = h;
    s.manual = child->IsManual();
    slots.push_back(s);
  }
}

const std::vector<CFrameLayoutHandler::SSlot>& CFrameLayoutHandler::Slots() const {
  // The slots are kept from the first request until a placement clears measured_, so asking for
  // the size and then placing measures the children once. A child that changes size in between is
  // placed by its old slot.
  if (!measured_) {
    Measure(slots_);
    measured_ = true;
  }
  return slots_;
}

// y grows upwards and (x, y) is the upper left corner, so a column runs towards smaller y. Measure
// returns width and height, Position the upper left corner, and Place moves the children and
// returns x and y unchanged. Place first calls Measure, because alignment needs the whole group's
// size.
void CFrameLayoutHandler::Arrange(double x, double y, Mode mode, double& outA, double& outB,
                                  bool honourManual) const {
  const std::vector<SSlot>& slots = Slots();
  if (mode == Mode::Place) {
    double W = 0, H = 0;
    Arrange(0, 0, Mode::Measure, W, H, honourManual);
    double cursorX = x, cursorY = y;
    std::vector<IFrameProjChild*> stretched;
    for (std::size_t i = 0; i < children.size(); ++i) {
      IFrameProjChild& child = *children[i];
      const SSlot& s = slots[i];
      const double W1 = s.w + s.l + s.r, H1 = s.h + s.tp + s.b;
      const double t1 = s.t + s.l + s.r, u1 = s.u + s.tp + s.b;
      double cx = 0, cy = 0;
      const XMLItem layout = child.GetLayoutNode();
      // The natural size plus margins is set against the group's: with W = 20 and t1 = 12, cx is 4
      // for 0 and 8 for 1. An absent alignment and -1 both leave the offset at 0.
      switch (s.halign) {
        case 0: cx = (W - t1) / 2; break;
        case 1: cx = W - t1; break;
        case 2: RefuseAlign(layout, s.halignText); break;
        default: break;
      }
      switch (s.valign) {
        case 0: cy = (H - u1) / 2; break;
        case 1: cy = H - u1; break;
        case 2: RefuseAlign(layout, s.valignText); break;
        default: break;
      }
      if (!(honourManual && s.manual)) {
        child.SetPos(cursorX + s.l + cx, cursorY - s.tp - cy, W1, H1, honourManual);
        if (vertical)
          cursorY -= H1;
        else
          cursorX += W1;
      } else {
        // A manual child keeps its place and the cursor jumps to it, so later children follow on
        // from there. In a column with y0 = 50, tp = 1, H1 = 10 and cy = 0, the next slot starts
        // at 41.
        double x0 = 0, y0 = 0;
        child.GetPos(x0, y0);
        child.SetPos(x0, y0, W1, H1, true);
        if (vertical)
          cursorY = y0 + s.tp - H1 + cy;
        else
          cursorX = x0 - s.l + W1 - cx;
      }
      if ((child.flags & kProjChildStretch) != 0) stretched.push_back(&child);
    }
    // Stretched children have already taken their turn in the row or column; now they are spread
    // over the whole group. With W = 100, x1off = 2 and x2off = -3, the child moves 2 to the right
    // and becomes 95 wide.
    for (IFrameProjChild* child : stretched) {
      double x0 = 0, y0 = 0;
      child->GetPos(x0, y0);
      const XMLItem layout = child->GetLayoutNode();
      const double x1off = LayoutNumber(layout, "x1off", 0), x2off = LayoutNumber(layout, "x2off", 0);
      const double y1off = LayoutNumber(layout, "y1off", 0), y2off = LayoutNumber(layout, "y2off", 0);
      child->SetPos(x0 + x1off, y0 + y2off, W - x1off + x2off, H + y2off - y1off, false);
    }
    // The measurement served this placement; the next one measures again.
    measured_ = false;
    outA = x;
    outB = y;
    return;
  }
  // Measuring and position: a box from (0, 0) that the first manual child fixes in
  // model coordinates.
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool fixed = false;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const SSlot& s = slots[i];
    const double W1 = s.w + s.l + s.r, H1 = s.h + s.tp + s.b;
    const double t1 = s.t + s.l + s.r, u1 = s.u + s.tp + s.b;
    if (!(honourManual && s.manual)) {
      if (vertical) {
        minY -= H1;
        maxX = std::max(maxX, minX + W1);
      } else {
        maxX += W1;
        minY = std::min(minY, maxY - H1);
      }
      continue;
    }
    double x0 = 0, y0 = 0;
    children[i]->GetPos(x0, y0);
    double cornerX = x0 - s.l, cornerY = y0 + s.tp;
    if (s.halign == 0) cornerX -= (W1 - t1) / 2;
    if (s.halign == 1) cornerX -= (W1 - t1);
    if (s.valign == 0) cornerY += (H1 - u1) / 2;
    if (s.valign == 1) cornerY += (H1 - u1);
    // The box built so far is shifted to end where this slot begins. In a column with 30 of height
    // before it, the box runs from -30 to 0; a corner at y = 100 gives dy = 130 and a box from 100
    // to 130.
    if (!fixed) {
      // The children before it lie above it (column) or to its left (row).
      const double dx = vertical ? cornerX - minX : cornerX - maxX;
      const double dy = vertical ? cornerY - minY : cornerY - maxY;
      minX += dx;
      maxX += dx;
      minY += dy;
      maxY += dy;
      fixed = true;
      // A box of nothing before it is the manual slot alone.
      if ((vertical && maxY == minY) || (!vertical && maxX == minX)) {
        minX = maxX = cornerX;
        minY = maxY = cornerY;
      }
    }
    minX = std::min(minX, cornerX);
    maxX = std::max(maxX, cornerX + W1);
    minY = std::min(minY, cornerY - H1);
    maxY = std::max(maxY, cornerY);
  }
  if (mode == Mode::Measure) {
    outA = maxX - minX;
    outB = maxY - minY;
  } else {
    outA = minX;
    outB = maxY;
  }
}

void CFrameLayoutHandler::SetPos(double x, double y, double, double, bool honourManual) {
  // The offered width and height are ignored, as a group's size comes from its children. ox and oy
  // merely take the outputs.
  double ox = 0, oy = 0;
  Arrange(x, y, Mode::Place, ox, oy, honourManual);
  posX = x;
  posY = y;
}

bool CFrameLayoutHandler::IsManual() const {
  // Nested groups answer through the same method, so one manual child at any depth makes the
  // groups around it manual.
  for (IFrameProjChild* child : children)
    if (child->IsManual()) return true;
  return false;
}

void CFrameLayoutHandler::GetPos(double& x, double& y) const {
  // With a manual child the corner is worked out from that child, not from the last SetPos, so it
  // follows when the child is moved.
  if (IsManual()) {
    Arrange(0, 0, Mode::Position, x, y, true);
    return;
  }
  x = posX;
  y = posY;
}

void CFrameLayoutHandler::GetSize(double& width, double& height) const {
  // The outputs are left untouched, so the caller must set them first, as Measure does with 0.
  if (children.empty()) return;
  // Measured afresh unless a measurement waits for its placement.
  Arrange(0, 0, Mode::Measure, width, height, true);
}
