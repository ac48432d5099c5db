// The print order of a story's drawings: frames nested in others become members,
// ordered by print order, then top, then GUID; the rest are entries of their own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Drawings/ProjDrawing.hpp"
#include "Elements/ProjRun.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/Relations.hpp"

namespace {

// Checks the calculations behind the drawings on small hand-made data, without a host project: how
// frames nest and are ordered, how settings fall back to defaults, how copies of planks are looked
// up, and where a new drawing goes. Items and planks are identified by small numbers turned into
// GUIDs. The number is padded to twelve digits at the end of the GUID, so GUID order follows
// number order, which the tie-breaking cases rely on. Computed orders are turned back into short
// strings of those numbers and compared as text.
API_Guid Guid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
  return GS::Guid::Parse(text);
}

// The id "D" plus the number is what Shape prints. With the order left at 0, items tie on it and
// their tops decide.
SFrameDrawingItem Item(int n, double x1, double y1, double x2, double y2, Int32 order = 0) {
  SFrameDrawingItem item;
  item.guid = Guid(n);
  item.xMin = x1;
  item.yMin = y1;
  item.xMax = x2;
  item.yMax = y2;
  item.printOrder = order;
  item.id = "D" + std::to_string(n);
  return item;
}

// Entries as "container:member,member" strings, by the items' numbers.
std::vector<std::string> Shape(const CFramePrintOrder& order) {
  std::vector<std::string> out;
  for (const auto& entry : order.entries) {
    // Each member is followed by a comma, the last one too, and a container without members gives
    // just "D1:".
    std::string text = entry.item.id + ":";
    for (const auto& member : entry.members) text += member.id + ",";
    out.push_back(text);
  }
  return out;
}

}  // namespace

// Nesting allows 0.001 beyond the container's sides: a frame from x -0.0009 to 10.0009 still
// belongs to one from 0 to 10, while one starting at -0.002 does not. Sharing an edge or
// overlapping in part is not enough.
TEST(PrintOrder, BuildOrderNestsFramesInsideOthers) {
  struct Case {
    const char* what;
    std::vector<SFrameDrawingItem> items;
    std::vector<std::string> shape;
  };
  // Members with a lower print order come first, and among equals the higher top: D4 (order 1, top
  // 9), D3 (order 1, top 6), D2 (order 2). Tops of 5.00004 and 5 count as equal, so D2 precedes D3
  // by GUID although D3 is higher and was added first. Where D3 lies in D2 and D2 in D1, both are
  // listed once under D1.
  const Case cases[] = {
      {"touching frames are two entries", {Item(1, 0, 0, 10, 5), Item(2, 10, 0, 20, 5)}, {"D1:", "D2:"}},
      {"overlapping, neither inside", {Item(1, 0, 0, 10, 5), Item(2, 5, 0, 15, 5)}, {"D1:", "D2:"}},
      {"a frame inside another within 0.001 is its member",
       {Item(1, 0, 0, 10, 5), Item(2, -0.0009, 1, 10.0009, 4)},
       {"D1:D2,"}},
      {"0.002 outside is not", {Item(1, 0, 0, 10, 5), Item(2, -0.002, 1, 9, 4)}, {"D1:", "D2:"}},
      {"members by print order, then top", 
       {Item(1, 0, 0, 10, 10), Item(2, 1, 1, 2, 2, 2), Item(3, 1, 5, 2, 6, 1), Item(4, 3, 1, 4, 9, 1)},
       {"D1:D4,D3,D2,"}},
      {"a container inside a container gets no entry",
       {Item(1, 0, 0, 10, 10), Item(2, 1, 1, 9, 9), Item(3, 2, 2, 3, 3)},
       {"D1:D2,D3,"}},
      {"equal order and tops in one 1e-4 step go by GUID",
       {Item(1, 0, 0, 10, 10), Item(3, 1, 1, 2, 5.00004), Item(2, 3, 1, 4, 5)},
       {"D1:D2,D3,"}},
      {"frames in no pair follow in GUID order", {Item(3, 0, 0, 1, 1), Item(1, 5, 5, 6, 6)}, {"D1:", "D3:"}},
  };
  for (const Case& c : cases) {
    CFramePrintOrder order;
    // With false the item is only stored; the entries come from BuildOrder alone.
    for (const auto& item : c.items) order.AddItem(item, false);
    order.BuildOrder();
    EXPECT_EQ(Shape(order), c.shape) << c.what;
    // A second build must replace the entries of the first; appending to them would double the
    // shape.
    order.BuildOrder();
    EXPECT_EQ(Shape(order), c.shape) << c.what << " (built again)";
  }
}

// Items are keyed by GUID, so the second call replaces the first item's box and order instead of
// adding another. The appended entry carries the new values, xMax 2 and not 1.
TEST(PrintOrder, AddOverwritesTheItemAndAppendsOnlyWhenAsked) {
  CFramePrintOrder order;
  order.AddItem(Item(1, 0, 0, 1, 1), false);
  EXPECT_TRUE(order.entries.empty());
  order.AddItem(Item(1, 0, 0, 2, 2, 7), true);
  ASSERT_EQ(order.Items().size(), 1u);
  EXPECT_EQ(order.Find(Guid(1))->printOrder, 7);
  ASSERT_EQ(order.entries.size(), 1u);
  EXPECT_EQ(order.entries[0].item.xMax, 2);
}

TEST(ProjSettings, MarginsComeFromTheMaterialsFileWithTheirDefaults) {
  // Covers the ways a margin can be unusable: empty, not a number, not finite, and absent
  // (margbottom). "nan" needs its own check, since common number parsers accept it.
  const XMLItem root = XMLItem::Parse(R"(<sparvik><settings><misc><projections margboxes="1" margleft=""
      margtop="abc" margproj="0.3" margright="nan">
    <text_summary height="1"><text lang="eng">Summary</text><text lang="fin">Yhteenveto</text></text_summary>
    <dimsettings><drill midout="0"/></dimsettings></projections></misc></settings></sparvik>)");
  CFrameProjSettings settings;
  settings.ReadMaterials(root, "fin");
  EXPECT_EQ(settings.margBoxes, 1);
  EXPECT_EQ(settings.margLeft, 1) << "empty gives the default";
  EXPECT_EQ(settings.margTop, 2) << "no number gives the default";
  EXPECT_EQ(settings.margRight, 1) << "not finite gives the default";
  EXPECT_EQ(settings.margBottom, 1);
  EXPECT_EQ(settings.margProj, 0.3);
  EXPECT_EQ(settings.summaryText, "Yhteenveto");
  EXPECT_FALSE(settings.midOut);
  // With no projections node each value keeps its default, and the summary node is empty rather
  // than an error.
  CFrameProjSettings none(XMLItem::Parse("<sparvik/>"));
  EXPECT_EQ(none.margBoxes, 4);
  EXPECT_EQ(none.margTop, 2);
  EXPECT_EQ(none.margProj, 0.5);
  EXPECT_TRUE(none.midOut);
  EXPECT_TRUE(none.summaryNode.IsEmpty());
}

// insert reports false when an equal key is already there. Shifts of 0.0001 in both positions
// count as the same drilling, while 0.002 in one makes a new one. The first field keeps drillings
// apart even at identical positions.
TEST(ProjSettings, DrillingSetsTreatPositionsWithinHalfAMillimetreAsOne) {
  CFrameProjSettings settings;
  EXPECT_TRUE(settings.drillsAcross.insert({1, 0.1, 0.2}).second);
  EXPECT_FALSE(settings.drillsAcross.insert({1, 0.1001, 0.2001}).second);
  EXPECT_TRUE(settings.drillsAcross.insert({2, 0.1, 0.2}).second);
  EXPECT_TRUE(settings.drillsAcross.insert({1, 0.102, 0.2}).second);
  EXPECT_EQ(settings.drillsAcross.size(), 3u);
}

// The copies earlier runs made of an element's planks, by plank and view: a plank
// with a copy in the view (1), without an entry (0), with copies in other views only
// (-1); erasing the relations' GUIDs drops their entries and every reference to them.
TEST(PlankMap, FindKindTellsAMissingPlankFromOneWithoutACopyInTheViewAndEraseGuidsDropsBoth) {
  CFramePlankMap map;
  const API_Guid plankA = Guid(1), plankB = Guid(2), copyA1 = Guid(11), copyA2 = Guid(12), copyB2 = Guid(21);
  map.AddRef(plankA, CFramePlankMap::SRef{copyA1, kRelDrawingCopy, 1});
  map.AddRef(plankA, CFramePlankMap::SRef{copyA2, kRelDrawingCopy, 2});
  map.AddRef(plankB, CFramePlankMap::SRef{copyB2, kRelDrawingCopy, 2});
  // View 2 occurs in two entries but is listed once.
  EXPECT_EQ(map.ProjIds(), (std::set<UInt32>{1, 2}));
  const struct {
    API_Guid plank;
    int view;
    int kind;
    API_Guid copy;
  } cases[] = {{plankA, 1, 1, copyA1}, {plankA, 2, 1, copyA2}, {plankB, 2, 1, copyB2},
               {plankB, 1, -1, {}},    {Guid(3), 1, 0, {}},     {plankA, 3, -1, {}}};
  for (const auto& c : cases) {
    const CFramePlankMap::SRef* found = nullptr;
    EXPECT_EQ(map.FindKind(c.plank, c.view, &found), c.kind) << GS::Guid(c.plank).ToString() << " view " << c.view;
    // The reference is looked at only for kind 1, the one case in which a copy exists in the view.
    if (c.kind == 1) {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->copy, c.copy);
    }
  }
  // One GUID is a plank that keys an entry, the other a copy listed under plankA; EraseGuids has
  // to look for them in both roles.
  CFrameRelationSet gone;
  gone.Add(kRelDrawingCopy, plankB);
  gone.Add(kRelDrawingCopy, copyA2);
  map.EraseGuids(gone);
  EXPECT_EQ(map.FindKind(plankB, 2), 0) << "the plank's entry is gone";
  EXPECT_EQ(map.FindKind(plankA, 2), -1) << "the erased copy is gone from the other entry";
  EXPECT_EQ(map.FindKind(plankA, 1), 1);
  ASSERT_EQ(map.Entries().count(plankA), 1u);
  // The list of related GUIDs is kept beside the references and must lose copyA2 as well.
  EXPECT_EQ(map.Entries().at(plankA).related, (std::vector<API_Guid>{copyA1}));
}

// Where a new drawing goes among the drawings on the story.
namespace {

// A new drawing stands one gap right of the top row, on the row's lower edge: 20 + 1 = 21. A
// maximum width of 0 sets no limit. With 80, a row ending at 60 takes it (60 + 4 + 8 = 72), but
// one ending at 70 does not. The new row then starts one gap above the highest top, 6 + 4 = 10, at
// the leftmost x of all the boxes, -5, even though that box lies far below.
TEST(DrawingPlaces, ANewDrawingGoesRightOfTheTopRowOrStartsARowAbove) {
  const KlgeoBox content{-3, -2, 12, 5};  // the story's content, for an empty story
  // In the case of the highest box, the one from y 12 to 20 sets the row, and its neighbour from
  // 10 to 16 overlaps it and lowers the row's edge to 10. The wide box from 0 to 6 lies below the
  // row, so its right end at 40 is ignored and the drawing goes to 9 + 1 = 10.
  struct Case {
    const char* name;
    std::vector<KlgeoBox> boxes;
    double maxWidth, gap, w, h;
    // Corners in the order xMin, yMin, xMax, yMax: {64, 0, 72, 4} is 8 wide and 4 high.
    KlgeoBox want;
  } cases[] = {
      {"maximum width 0: one row, each right of the last", {{0, 0, 10, 6}, {11, 0, 20, 5}}, 0, 1, 8, 4, {21, 0, 29, 4}},
      {"the row fits 70 + 8 + 4 = 82 > 80: a row above at the leftmost x",
       {{0, 0, 30, 6}, {34, 0, 70, 5}, {-5, -20, 10, -12}}, 80, 4, 8, 4, {-5, 10, 3, 14}},
      {"with room in the row: right of it", {{0, 0, 30, 6}, {34, 0, 60, 5}}, 80, 4, 8, 4, {64, 0, 72, 4}},
      {"the top row is the one with the highest box, grown by those beside it",
       {{0, 10, 5, 16}, {6, 12, 9, 20}, {0, 0, 40, 6}}, 0, 1, 2, 2, {10, 10, 12, 12}},
      {"a box inside the row does not widen it", {{0, 0, 10, 10}, {2, 2, 4, 4}}, 0, 1, 2, 2, {11, 0, 13, 2}},
      {"an empty story: above its content at its left edge", {}, 80, 4, 8, 4, {-3, 9, 5, 13}},
  };
  for (const Case& c : cases) {
    const KlgeoBox got = FindFreePlaceAmong(c.boxes, c.maxWidth, c.gap, c.w, c.h, content);
    EXPECT_DOUBLE_EQ(got.xMin, c.want.xMin) << c.name;
    EXPECT_DOUBLE_EQ(got.yMin, c.want.yMin) << c.name;
    EXPECT_DOUBLE_EQ(got.xMax, c.want.xMax) << c.name;
    EXPECT_DOUBLE_EQ(got.yMax, c.want.yMax) << c.name;
  }
}

}  // namespace
