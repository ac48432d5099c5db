// The layout of a drawing: columns and rows measured and placed with minimum sizes,
// margins and alignment, children placed by hand, stretched children, the tree read
// from "group" nodes, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Drawings/Layout.hpp"
#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

// A leaf of a given size that records where it was put.
struct SLeaf : IFrameProjChild {
  SLeaf(double width, double height, const char* layout = nullptr) : w(width), h(height) {
    if (layout != nullptr) node = XMLItem::Parse(layout);
  }
  // The room and the count are recorded before the manual check, so a leaf that stays put still
  // shows that it was called and with what slot.
  void SetPos(double nx, double ny, double rw, double rh, bool honourManual) override {
    roomW = rw;
    roomH = rh;
    ++placed;
    if (honourManual && manual) return;
    x = nx;
    y = ny;
  }
  bool IsManual() const override { return manual; }
  void GetPos(double& ox, double& oy) const override {
    ox = x;
    oy = y;
  }
  void GetSize(double& ow, double& oh) const override {
    ++measured;
    ow = w;
    oh = h;
  }
  XMLItem GetLayoutNode() const override { return node; }

  double w, h;
  double x = 0, y = 0, roomW = 0, roomH = 0;
  bool manual = false;
  int placed = 0;
  mutable int measured = 0;
  XMLItem node;
};

// The layout keeps plain pointers, so the leaves must outlive it.
CFrameLayoutHandler Column(std::vector<SLeaf*> leaves, bool vertical = true) {
  CFrameLayoutHandler layout;
  layout.vertical = vertical;
  for (SLeaf* leaf : leaves) layout.children.push_back(leaf);
  return layout;
}

// Starting from -1 makes a size that the layout did not write show up as a wrong number.
void Size(const IFrameProjChild& child, double& w, double& h) {
  w = h = -1;
  child.GetSize(w, h);
}

}  // namespace

TEST(Layout, ColumnsAndRowsMeasureTheirSlots) {
  struct Case {
    const char* what;
    bool vertical;
    const char* firstLayout;
    double w, h;
  };
  // The margins stand in the order left, right, top, bottom. A column is as wide as its widest
  // slot and as high as their sum: with 0.1,0.1,0.2,0 the slots are 2.2 by 1.2 and 3 by 1, so 3 by
  // 2.2. A row swaps the two: 2 + 3 wide, and as high as the larger of the minimum 2 and 1.
  const Case cases[] = {
      {"column of 2x1 and 3x1", true, nullptr, 3, 2},
      {"margins 0.1 left and right, 0.2 top", true, R"(<p layoutmargins="0.1,0.1,0.2,0"/>)", 3, 2.2},
      {"a missing margin counts 0", true, R"(<p layoutmargins="0.5"/>)", 3, 2},
      {"minimum width and height", true, R"(<p layoutminwidth="4" layoutminheight="1.5"/>)", 4, 2.5},
      {"row of 2x1 and 3x1", false, nullptr, 5, 1},
      {"row with a minimum height", false, R"(<p layoutminheight="2"/>)", 5, 2},
  };
  for (const Case& c : cases) {
    SLeaf a(2, 1, c.firstLayout), b(3, 1);
    CFrameLayoutHandler layout = Column({&a, &b}, c.vertical);
    double w = 0, h = 0;
    Size(layout, w, h);
    EXPECT_NEAR(w, c.w, 1e-12) << c.what;
    EXPECT_NEAR(h, c.h, 1e-12) << c.what;
  }
}

TEST(Layout, PlacingPutsEachChildBelowOrBesideTheLastFromTheTopLeft) {
  SLeaf a(2, 1, R"(<p layoutmargins="0.1,0,0.2,0"/>)"), b(3, 1);
  CFrameLayoutHandler column = Column({&a, &b});
  // y grows upwards, so the column fills down from 20. The first leaf sits inside its margins at
  // 10 + 0.1 and 20 - 0.2; the second starts at 20 - 1.2.
  column.SetPos(10, 20, 0, 0, true);
  EXPECT_NEAR(a.x, 10.1, 1e-12);
  EXPECT_NEAR(a.y, 19.8, 1e-12);
  EXPECT_NEAR(b.x, 10, 1e-12);
  EXPECT_NEAR(b.y, 18.8, 1e-12) << "the first slot is 1.2 high";
  // The room is the leaf's own slot with its margins, 2 + 0.1 by 1 + 0.2, not the column's width
  // of 3.
  EXPECT_NEAR(a.roomW, 2.1, 1e-12);
  EXPECT_NEAR(a.roomH, 1.2, 1e-12);

  SLeaf c(2, 1), d(3, 2);
  CFrameLayoutHandler row = Column({&c, &d}, false);
  row.SetPos(0, 0, 0, 0, true);
  EXPECT_NEAR(d.x, 2, 1e-12);
  EXPECT_NEAR(d.y, 0, 1e-12);
  double x = -1, y = -1;
  row.GetPos(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(Layout, AlignmentIsTakenAgainstTheLayoutsOwnSize) {
  struct Case {
    const char* layout;
    double x, y;
  };
  // A 1 by 1 child under a 3 by 2 one: the column is 3 wide and 3 high.
  const Case cases[] = {
      {R"(<p halign="0"/>)", 1, -2},
      {R"(<p halign="1"/>)", 2, -2},
      {R"(<p halign="-1"/>)", 0, -2},
      {R"(<p valign="0"/>)", 0, -3},
      {R"(<p valign="1"/>)", 0, -4},
  };
  for (const Case& c : cases) {
    SLeaf wide(3, 2), small(1, 1, c.layout);
    CFrameLayoutHandler layout = Column({&wide, &small});
    // The free space is the layout's size less the child's, added to the place the child would
    // have at (0, -2). halign 0 moves it (3 - 1) / 2 = 1 to the right, halign 1 moves it 2. valign
    // counts against the full height of 3, not what is left under the first child, so valign 1
    // gives -2 - 2 = -4, below the column's own end at -3.
    layout.SetPos(0, 0, 0, 0, true);
    EXPECT_NEAR(small.x, c.x, 1e-12) << c.layout;
    EXPECT_NEAR(small.y, c.y, 1e-12) << c.layout;
  }
}

TEST(Layout, AnAlignmentOtherThanMinusOneZeroOrOneIsRefusedWhenPlaced) {
  for (const char* text : {R"(<p halign="2"/>)", R"(<p valign="x"/>)", R"(<p halign="0.5"/>)"}) {
    SLeaf a(1, 1, text);
    CFrameLayoutHandler layout = Column({&a});
    double w = 0, h = 0;
    EXPECT_NO_THROW(layout.GetSize(w, h)) << "measuring leaves it alone";
    try {
      layout.SetPos(0, 0, 0, 0, true);
      ADD_FAILURE() << text;
    } catch (const XMLException& e) {
      EXPECT_NE(std::string(e.what()).find("Bad align (should be -1/0/1): "), std::string::npos) << e.what();
    }
  }
  // The loop has already required the throw for this value; here the message must begin with the
  // text and the value itself.
  SLeaf a(1, 1, R"(<p halign="2"/>)");
  CFrameLayoutHandler layout = Column({&a});
  try {
    layout.SetPos(0, 0, 0, 0, true);
  } catch (const XMLException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Bad align (should be -1/0/1): 2", 0), 0u) << e.what();
  }
}

TEST(Layout, NumbersThatAreNotFiniteNameTheirAttribute) {
  for (const char* attr : {"layoutminwidth", "layoutminheight", "layoutmargins"}) {
    // strtod accepts inf and nan as numbers, so a check for malformed text alone would let them
    // through.
    const std::string text = std::string("<p ") + attr + "=\"inf\"/>";
    SLeaf a(1, 1, text.c_str());
    CFrameLayoutHandler layout = Column({&a});
    double w = 0, h = 0;
    try {
      layout.GetSize(w, h);
      ADD_FAILURE() << attr;
    } catch (const XMLException& e) {
      EXPECT_NE(std::string(e.what()).find(attr), std::string::npos) << e.what();
    }
  }
  SLeaf frame(0, 0, R"(<p x1off="nan"/>)");
  frame.flags = kProjChildStretch;
  CFrameLayoutHandler layout = Column({&frame});
  EXPECT_THROW(layout.SetPos(0, 0, 0, 0, true), XMLException);
}

TEST(Layout, AManualOnlyChildIsTheLayoutsBoxAndStaysWhereItIs) {
  SLeaf a(2, 1, R"(<p layoutmargins="0.1,0.2,0.3,0.4"/>)");
  a.manual = true;
  a.x = 5;
  a.y = 7;
  CFrameLayoutHandler layout = Column({&a});
  EXPECT_TRUE(layout.IsManual());
  double w = 0, h = 0;
  // The slot is the leaf with its margins: 2 + 0.1 + 0.2 wide and 1 + 0.3 + 0.4 high. Its corner
  // is worked back from the leaf's own place, 5 - 0.1 and 7 + 0.3.
  layout.GetSize(w, h);
  EXPECT_NEAR(w, 2.3, 1e-12);
  EXPECT_NEAR(h, 1.7, 1e-12);
  double x = 0, y = 0;
  layout.GetPos(x, y);
  EXPECT_NEAR(x, 4.9, 1e-12) << "its slot's corner";
  EXPECT_NEAR(y, 7.3, 1e-12);
  layout.SetPos(0, 0, 0, 0, true);
  EXPECT_EQ(a.x, 5);
  EXPECT_EQ(a.y, 7);
  layout.SetPos(1, 2, 0, 0, false);
  EXPECT_NEAR(a.x, 1.1, 1e-12) << "without honourManual it follows";
}

TEST(Layout, ChildrenBeforeAManualOneLieAboveItInAColumn) {
  SLeaf top(3, 1), hand(2, 1);
  hand.manual = true;
  hand.x = 10;
  hand.y = 5;
  CFrameLayoutHandler layout = Column({&top, &hand});
  double w = 0, h = 0, x = 0, y = 0;
  // The hand-placed leaf fixes the column: its top is at 5 and the leaf before it is 1 high, so
  // the column starts at 5 + 1 = 6, with the hand leaf's 10 as its left edge.
  layout.GetSize(w, h);
  layout.GetPos(x, y);
  EXPECT_NEAR(w, 3, 1e-12);
  EXPECT_NEAR(h, 2, 1e-12);
  EXPECT_NEAR(x, 10, 1e-12);
  EXPECT_NEAR(y, 6, 1e-12);
}

TEST(Layout, AStretchedChildWithoutRoomCoversTheLayoutLessItsOffsets) {
  // Each offset moves one edge in drawing coordinates: x1off the left, x2off the right, y2off the
  // top, y1off the bottom. With the layout from (1, 1) down to (4, -1) the frame runs from 1.1 to
  // 4.3 and from 1.2 down to -0.6, which is 3.2 by 1.8. Its own size of 0.5 plays no part.
  SLeaf frame(0.5, 0.5, R"(<p x1off="0.1" y2off="0.2" x2off="0.3" y1off="0.4"/>)");
  frame.flags = kProjChildNoRoom | kProjChildStretch;
  SLeaf a(3, 1), b(2, 1);
  CFrameLayoutHandler layout = Column({&frame, &a, &b});
  double w = 0, h = 0;
  layout.GetSize(w, h);
  EXPECT_NEAR(w, 3, 1e-12) << "the frame takes no room";
  EXPECT_NEAR(h, 2, 1e-12);
  layout.SetPos(1, 1, 0, 0, true);
  EXPECT_NEAR(a.y, 1, 1e-12) << "placed at the cursor, the frame takes no room";
  EXPECT_NEAR(frame.x, 1.1, 1e-12) << "0.1 right of the layout's left edge";
  EXPECT_NEAR(frame.y, 1.2, 1e-12);
  EXPECT_NEAR(frame.roomW, 3 - 0.1 + 0.3, 1e-12) << "the width less x1off, more x2off";
  EXPECT_NEAR(frame.roomH, 2 + 0.2 - 0.4, 1e-12);
}

TEST(Layout, TheTreeIsReadFromGroupNodesAndRefusesUnknownItems) {
  const XMLItem group = XMLItem::Parse(
      R"(<group><view/><group layout="horizontal"><view/><view/></group><group/></group>)");
  // These vectors own the tree: the layouts hold plain pointers, and unique_ptr keeps the objects
  // in place while the vectors grow.
  std::vector<std::unique_ptr<SLeaf>> leaves;
  std::vector<std::unique_ptr<CFrameLayoutHandler>> nodes;
  CFrameLayoutHandler::SFactory factory;
  factory.nodes = &nodes;
  factory.item = [&](const XMLItem& node) -> IFrameProjChild* {
    // A null answer marks an item the factory does not know; ParseLayout turns it into the refusal
    // checked below.
    if (std::string(node.GetName()) != "view") return nullptr;
    leaves.push_back(std::make_unique<SLeaf>(2, 1));
    return leaves.back().get();
  };
  CFrameLayoutHandler& root = CFrameLayoutHandler::ParseLayout(group, factory);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_TRUE(root.vertical);
  // The groups are stored in document order, so 1 is the nested row and 2 the empty group.
  EXPECT_FALSE(nodes[1]->vertical) << "\"horizontal\" makes a row";
  double w = 0, h = 0;
  root.GetSize(w, h);
  EXPECT_NEAR(w, 4, 1e-12);
  EXPECT_NEAR(h, 2, 1e-12) << "the empty group measures nothing";
  // Since an empty layout leaves the outputs alone, a caller has to set them beforehand.
  double ew = -1, eh = -1;
  nodes[2]->GetSize(ew, eh);
  EXPECT_EQ(ew, -1) << "an empty layout writes no size";
  EXPECT_EQ(eh, -1);

  const XMLItem bad = XMLItem::Parse(R"(<group><view/><table/></group>)");
  try {
    CFrameLayoutHandler::ParseLayout(bad, factory);
    ADD_FAILURE();
  } catch (const XMLException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Unknown item: table", 0), 0u) << e.what();
  }
  const XMLItem upper = XMLItem::Parse(R"(<group layout="Horizontal"><view/></group>)");
  EXPECT_TRUE(CFrameLayoutHandler::ParseLayout(upper, factory).vertical) << "the name is exact";
}

TEST(Layout, OnePlacementMeasuresEachLeafOnce) {
  // Five levels of groups, each with two leaves and one nested group.
  std::vector<std::unique_ptr<SLeaf>> leaves;
  std::vector<std::unique_ptr<CFrameLayoutHandler>> nodes;
  CFrameLayoutHandler* parent = nullptr;
  CFrameLayoutHandler* root = nullptr;
  // Each level hangs in the one above as its third child, column and row in turn. A layout that
  // measured again at every level would ask the deepest leaves many times.
  for (int depth = 0; depth < 5; ++depth) {
    nodes.push_back(std::make_unique<CFrameLayoutHandler>());
    CFrameLayoutHandler* node = nodes.back().get();
    node->vertical = depth % 2 == 0;
    for (int i = 0; i < 2; ++i) {
      leaves.push_back(std::make_unique<SLeaf>(1 + i, 1));
      node->children.push_back(leaves.back().get());
    }
    if (parent != nullptr) parent->children.push_back(node);
    if (root == nullptr) root = node;
    parent = node;
  }
  double w = 0, h = 0;
  root->GetSize(w, h);
  // The sizes found by GetSize must serve the whole placement; SetPos may not ask the leaves
  // again.
  root->SetPos(0, 0, w, h, true);
  for (const auto& leaf : leaves) {
    EXPECT_EQ(leaf->measured, 1);
    EXPECT_EQ(leaf->placed, 1);
  }
  root->GetSize(w, h);
  for (const auto& leaf : leaves) EXPECT_EQ(leaf->measured, 2) << "a new placement measures again";
}
