// The layout of a drawing: its children (views, texts, cut lists, stamps, frames)
// share one interface, IFrameProjChild, and the layout nodes CFrameLayoutHandler
// stack them in columns (growing downwards) and rows (growing to the right), read
// from the "group" nodes of a drawing definition.
//
// Coordinates are model-plane coordinates with y upwards; a child's position is the
// top-left corner of its box.
//
// Guarantees:
//   - a child with flags value 1 takes no room (0 by 0); one with value 2 is placed
//     like the others and then stretched over its layout's box from its own corner,
//     grown by "x2off"/"y2off" and shrunk by "x1off"/"y1off";
//   - a manual child keeps its place when placed with honourManual; the layout
//     around it is measured from that place;
//   - "halign"/"valign" other than -1, 0 or 1 throw XMLException "Bad align (should
//     be -1/0/1): %s"; a layout number ("layoutminwidth", "layoutminheight",
//     "layoutmargins", the offsets) that is not finite throws XMLException naming
//     the attribute; a missing number in "layoutmargins" counts 0;
//   - an item the factory does not know throws XMLException "Unknown item: %s";
//   - one placement measures each child once: a layout keeps the sizes it measured
//     until the placement that follows uses them.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SpXml/XMLItem.hpp"

// Child flags: the child takes no room; the child is stretched over its layout.
constexpr int kProjChildNoRoom = 1;
constexpr int kProjChildStretch = 2;

// Every child of a drawing.
class IFrameProjChild {
 public:
  virtual ~IFrameProjChild() = default;
  // Moves the child's reference point (its box's top-left) to (x, y); width and
  // height are the room its layout gives it. With honourManual a manual child keeps
  // its position.
  virtual void SetPos(double x, double y, double width, double height, bool honourManual) = 0;
  virtual bool IsManual() const { return false; }
  virtual void GetPos(double& x, double& y) const = 0;
  virtual void GetSize(double& width, double& height) const = 0;
  // The node carrying the child's layout attributes (none by default).
  virtual XMLItem GetLayoutNode() const { return XMLItem{}; }

  int flags = 0;
  // The child's kind for the code that made it (texts 1, sub frames 3, others 0).
  int kind = 0;
};

// A row or column of children.
class CFrameLayoutHandler : public IFrameProjChild {
 public:
  enum class Mode { Measure = 0, Place = 1, Position = 2 };
  // What ParseLayout makes the children with: the item factory (a child node to a
  // new child, or null for a name it does not know) and the drawing's list of layout
  // nodes, which owns them.
  struct SFactory {
    std::function<IFrameProjChild*(const XMLItem&)> item;
    std::vector<std::unique_ptr<CFrameLayoutHandler>>* nodes = nullptr;
  };

  // A new layout node from a "group" node: "layout" "horizontal" (exact) a row,
  // anything else a column; "group" children nested, others from the factory.
  static CFrameLayoutHandler& ParseLayout(const XMLItem& node, SFactory& factory);

  // Arranges the children in placing mode at (x, y), then keeps (x, y).
  void SetPos(double x, double y, double width, double height, bool honourManual) override;
  bool IsManual() const override;
  // The arranged origin (position mode) when manual, else the kept position.
  void GetPos(double& x, double& y) const override;
  // The arranged size; nothing is written when the layout has no children.
  void GetSize(double& width, double& height) const override;
  XMLItem GetLayoutNode() const override { return node; }

  // Mode Measure: out = width, height; Place: places at (x, y), out = top-left of
  // the children's box; Position: out = the top-left corner of a layout with
  // manual children.
  void Arrange(double x, double y, Mode mode, double& outA, double& outB, bool honourManual) const;

  std::vector<IFrameProjChild*> children;
  bool vertical = true;
  XMLItem node;
  double posX = 0, posY = 0;

 private:
  struct SSlot {
    double w = 0, h = 0;    // the slot's size without margins, minimum sizes applied
    double t = 0, u = 0;    // the natural size
    double l = 0, r = 0, tp = 0, b = 0;
    int halign = -2, valign = -2;  // -2: absent
    const char* halignText = nullptr;
    const char* valignText = nullptr;
    bool manual = false;
  };
  void Measure(std::vector<SSlot>& slots) const;
  const std::vector<SSlot>& Slots() const;
  mutable std::vector<SSlot> slots_;
  mutable bool measured_ = false;
};

// A layout number of the node: the default when absent or empty; XMLException
// naming the attribute when it is not finite.
double LayoutNumber(const XMLItem& node, const char* name, double fallback);
