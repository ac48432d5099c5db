// The corner page of the element palette driven by the scripted user: the corner
// lists of its popups, the side rows in the global corner XML, the sides the selected
// element sets, Apply on the checked sides (all or nothing, with the neighbours it
// adjusts), the picks and the custom corner dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ElemPageFixture.hpp"
#include "ElemTypes/CornerTypes.hpp"
#include "ElementTools/ElemCornerTool.hpp"
#include "ElementTools/ElemToolRun.hpp"
#include "Elements/ElemCorners.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/ElemNotify.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using elemtest::ElemPageFixture;
using elemtest::PagePalette;
using T = CFrameElemCornerTool;

// Script corners: two for the sides (one without attributes), one for the bottom
// too, one for the top alone; "adjusting" gives the other element its corner 2.
std::string Catalogue(const std::string& other = "") {
  std::string text = elemtest::kCatalogue;
  // The block goes in before the first closing elem tag, so the corners belong to that element.
  // The GUID given is spliced into the Lua text of "adjusting"; the empty default serves tests
  // that don't apply that corner.
  text.insert(text.find("</elem>"), R"(<corners>
  <corner id="L through" sides="1"><script>function Set(s, g, n) end</script></corner>
  <corner id="plain"><script>function Set(s, g, n) end</script></corner>
  <corner id="t-junction" bottom="1"><script>function Set(s, g, n) end</script></corner>
  <corner id="top-only" sides="0" top="1"><script>function Set(s, g, n) end</script></corner>
  <corner id="adjusting"><script>function Set(s, g, n)
    gtblConn = {{guidother = ")" + other + R"(", idother = "t-junction", cornerother = 2}}
  end</script></corner>
</corners>)");
  return text;
}

// The page is opened by the first call of Page() and not in SetUp, so a test can create elements,
// put their GUIDs in the catalogue and write it before the page is built.
struct CornerPage : ElemPageFixture {
  void SetUp() override {
    ElemPageFixture::SetUp();
    ElemCorners().corners.clear();
    WriteCatalogue(Catalogue());
  }
  void TearDown() override {
    // A test's dialog callback may hold references to its locals, so it is removed before anything
    // else; the palette is closed while the base fixture is still up.
    SetCornerDialogRun(nullptr);
    ElemCorners().corners.clear();
    if (palette != nullptr) palette->SendCloseRequest();
    ElemPageFixture::TearDown();
  }
  // Opens the palette on first use and again after a test has set the pointer back to null. The
  // helpers below go through it, so any of them may be the call that opens the page.
  T& Page() {
    if (palette == nullptr) palette = Open<T>();
    return palette->Current();
  }
  // The cast is unchecked: the ID must be that of a popup, and in Check() that of a check box.
  UC::UC257& Popup(short id) { return static_cast<UC::UC257&>(*Page().GetItem(id)); }
  DG::CheckBox& Check(short id) { return static_cast<DG::CheckBox&>(*Page().GetItem(id)); }
  std::string Text(short id) { return Page().GetItem(id)->GetText(); }
  void Choose(short popup, const std::string& text) { DG::User::SelectText(Page(), popup, text); }
  void Click(short id) { DG::User::Click(Page(), id); }
  static std::vector<std::string> Ids(const std::vector<COptionBase*>& list) {
    std::vector<std::string> ids;
    // A null entry in the lists marks a separator and is written as "|".
    for (const COptionBase* o : list) ids.push_back(o == nullptr ? "|" : o->Node().GetAttr("id"));
    return ids;
  }
  // The corner ids of the element's master layer, sides 1 to 4 ("" none).
  static std::vector<std::string> Corners(const API_Guid& layer) {
    // The corners are read from the master layer whichever layer is passed in. Index 0 is side 1,
    // so the left side comes first and the top last. The environment is declared before the
    // element and so outlives it.
    std::vector<std::string> ids;
    CFrameOpEnv env;
    CFrameElemParent element;
    element.Open(GetOpEnvX().Context(), layer, true);
    const XMLItem corners = element.GetMasterElemX().Data().xml.Corners();
    for (int n = 1; n <= 4; ++n) {
      const char* id = corners.IsEmpty() ? nullptr : GetElemCornerId(corners, n);
      ids.push_back(id != nullptr ? id : "");
    }
    return ids;
  }
  // Writes to the master layer, so any layer of the element will do. The assertion ends only this
  // helper when it fails, not the calling test.
  static void SetCorner(const API_Guid& layer, int corner, const char* id) {
    ASSERT_EQ(OnElement(layer,
                        [&](CFrameElemParent& element) {
                          SetLayerCornerType(element.GetMasterElemX(), corner, id, 1);
                          element.Save();
                        }),
              NoError);
  }
  static XMLItem GlobalCorner(int n) {
    // Loaded anew from the configuration on each call, so tests see what the page has stored and
    // not its own copy. Without a corners element the returned node stays empty.
    XMLItem corners = LoadGlobalOptionXml(Settings().Config()).Corners(), node;
    if (!corners.IsEmpty()) GetElemCornerNode(corners, n, &node, false);
    return node;
  }
  // Null until Page() opens the palette. A test that closes it must reset this pointer, or the
  // next Page() and TearDown would use a closed palette.
  PagePalette<T>* palette = nullptr;
};

TEST_F(CornerPage, PopupsListCustomCornersApartAndEachSideItsOwnCorners) {
  EXPECT_EQ(Ids(Page().SideList()), (std::vector<std::string>{"L through", "plain", "t-junction", "adjusting"}))
      << "no custom corners: no separator";
  EXPECT_EQ(Ids(Page().BottomList()), (std::vector<std::string>{"t-junction"}));
  EXPECT_EQ(Ids(Page().TopList()), (std::vector<std::string>{"top-only"})) << "a top-only corner in the top popup alone";
  EXPECT_EQ(Popup(T::kLeftPopup).GetItemText(1), "Remove definition/missing");
  // Four side corners plus entry 1, which removes the definition.
  EXPECT_EQ(Popup(T::kRightPopup).GetItemCount(), 5);

  // This custom corner offers itself for the sides and the bottom but not the top, so only those
  // two lists may change.
  ASSERT_TRUE(ElemCorners().LoadFromText(R"(<corners><corner id="own" sides="1" bottom="1" top="0"/></corners>)", true));
  Page().RefreshPage();
  // Custom corners stand first, with a separator on each side, followed by the catalogue's. The
  // top list below gets no separators, as no custom corner fits it.
  EXPECT_EQ(Ids(Page().SideList()),
            (std::vector<std::string>{"|", "own", "|", "L through", "plain", "t-junction", "adjusting"}));
  EXPECT_EQ(Ids(Page().BottomList()), (std::vector<std::string>{"|", "own", "|", "t-junction"}));
  EXPECT_EQ(Ids(Page().TopList()), (std::vector<std::string>{"top-only"}));
  // Popup entries count from 1 and entry 1 is the removal, so the first item of the list, the
  // separator, is entry 2.
  EXPECT_EQ(Popup(T::kLeftPopup).GetItemText(2), "") << "a separator entry";
  EXPECT_NE(Popup(T::kLeftPopup).GetItem(2).flags & 0x08000000u, 0u);
}

TEST_F(CornerPage, SideRowsLiveInTheGlobalCornerXml) {
  Page();
  // The choice and the tick are stored in the same node: the choice as its id, the tick as state
  // "1".
  Choose(T::kTopPopup, "top-only");
  DG::User::Check(Page(), T::kTop, true);
  const XMLItem top = GlobalCorner(T::kSideTop);
  ASSERT_FALSE(top.IsEmpty());
  EXPECT_STREQ(top.GetAttr("id"), "top-only");
  EXPECT_STREQ(top.GetAttr("cornertype"), "1");
  EXPECT_STREQ(top.GetAttr("state"), "1");
  const XMLItem left = GlobalCorner(T::kSideLeft);
  EXPECT_STREQ(left.GetAttr("id"), "") << "entry 1: no corner";
  EXPECT_STREQ(left.GetAttr("cornertype"), "1");

  // A page built again shows what is stored; an id no longer offered reads as entry 1.
  Choose(T::kLeftPopup, "plain");
  WriteCatalogue(Catalogue());
  palette->SendCloseRequest();
  // With the pointer cleared, the Check() call below opens a new page, which has only the stored
  // XML to take its state from.
  palette = nullptr;
  EXPECT_TRUE(Check(T::kTop).IsChecked());
  EXPECT_EQ(Popup(T::kTopPopup).GetValue(), 2);
  // Entry 1 removes, 2 is "L through" and 3 is "plain"; in the top popup "top-only" directly
  // follows entry 1.
  EXPECT_EQ(Popup(T::kLeftPopup).GetValue(), 3);
  std::string renamed = Catalogue();
  // The part replaced, id="plain" with its quotes, is 10 characters long. The stored choice still
  // says "plain", which the catalogue no longer offers after this.
  renamed.replace(renamed.find("id=\"plain\""), 10, "id=\"plane\"");
  WriteCatalogue(renamed);
  Page().RefreshPage();
  EXPECT_EQ(Popup(T::kLeftPopup).GetValue(), 1);
}

TEST_F(CornerPage, TheSelectedElementsOwnCornersShowInBold) {
  const std::vector<API_Guid> wall = MakeElement("W3");
  SetCorner(wall[0], T::kSideLeft, "t-junction");
  Page();
  // The corner was set through layer 0 and another layer is selected, so the page has to go from
  // the selected layer to its element.
  Select({wall[2]});
  // The test calls the handler itself after changing the selection; the labels are checked only
  // after that.
  Page().OnSelectionChanged(nullptr, nullptr);
  EXPECT_EQ(Check(T::kLeft).GetFontStyle(), 16);
  for (short id : {T::kRight, T::kBottom, T::kTop}) EXPECT_EQ(Check(id).GetFontStyle(), 0) << id;
  EXPECT_EQ(Popup(T::kLeftPopup).GetItemText(Popup(T::kLeftPopup).GetValue()), "t-junction");
  // The element sets no corner on its right side, so that popup stays at entry 1.
  EXPECT_EQ(Popup(T::kRightPopup).GetValue(), 1);

  Select({});
  Page().OnSelectionChanged(nullptr, nullptr);
  EXPECT_EQ(Check(T::kLeft).GetFontStyle(), 0) << "nothing selected: all plain";
}

TEST_F(CornerPage, ApplyChangesOnlyTheCheckedSidesAndEntryOneRemovesTheCorner) {
  const std::vector<API_Guid> wall = MakeElement("W3");
  // An existing corner on a side that will be unchecked; it must survive both Applies below.
  SetCorner(wall[1], T::kSideLeft, "L through");
  Page();
  // Nothing is selected yet, so Apply only reports that it needs targets.
  Click(T::kApply);
  EXPECT_EQ(Text(T::kResult), "Please select targets with ArchiCAD selection tool");

  DG::User::Check(Page(), T::kLeft, false);
  DG::User::Check(Page(), T::kRight, false);
  DG::User::Check(Page(), T::kTop, true);
  Choose(T::kTopPopup, "top-only");
  Select({wall[0]});
  Click(T::kApply);
  EXPECT_EQ(Corners(wall[0]), (std::vector<std::string>{"L through", "", "", "top-only"})) << "only side 4";

  Choose(T::kTopPopup, "Remove definition/missing");
  // The second Apply goes through the hot key sent to the palette instead of the button. Top is
  // still checked, now with entry 1, so side 4 is emptied while the left corner stays.
  DG::User::PressHotKey(*palette, '3', DG::Key::Alt);
  EXPECT_EQ(Corners(wall[0]), (std::vector<std::string>{"L through", "", "", ""}));
}

TEST_F(CornerPage, PicksTakePlanksAndTheConnectingMasterLayer) {
  const std::vector<API_Guid> wall = MakeElement("W3");
  const std::vector<API_Guid> studs = Studs(wall[0], {0.5, 1.1});
  const std::vector<API_Guid> a{studs[0]}, b{studs[1]};
  Page();
  EXPECT_FALSE(Page().GetItem(T::kSelectConnecting)->IsEnabled());
  Select({a[0]});
  Click(T::kPickConnecting);
  API_Guid master{};
  {
    CFrameOpEnv env;
    CFrameElemParent element;
    element.Open(GetOpEnvX().Context(), wall[0], true);
    master = element.GetMasterElemX().GetGuid();
  }
  EXPECT_EQ(Page().Picks().connecting, master) << "the plank's element's master layer, not the plank";
  EXPECT_TRUE(Page().GetItem(T::kSelectConnecting)->IsEnabled());
  // The first plank is still selected, so the edge pick takes that one.
  Click(T::kPickEdge);
  EXPECT_EQ(Page().Picks().edgePlank, a[0]);

  // The first pick adds the plank already selected, the second the other one; a pick that replaced
  // the list would leave a count of 1.
  Click(T::kPickPlanks);
  Select({b[0]});
  Click(T::kPickPlanks);
  EXPECT_EQ(Page().Picks().planks.size(), 2u) << "two picks keep both";
  EXPECT_EQ(Text(T::kPlankCount), "2 pcs");

  // A wall layer isn't accepted as an edge plank. Besides the message, the earlier pick is
  // dropped, so no old plank stays behind a failed pick.
  Select({wall[1]});
  Click(T::kPickEdge);
  EXPECT_EQ(Text(T::kResult), "Unsupported element type");
  EXPECT_TRUE(IsNullGuid(Page().Picks().edgePlank));

  // A confirmed custom corner dialog gets the picks and clears them.
  std::size_t handed = 0;
  // Takes the place of the dialog: it records how many pieces it was handed and returns true, as a
  // confirmed dialog would. TearDown removes it, since it refers to a local.
  SetCornerDialogRun([&](CFrameElemCorners&, const SFrameCornerPick& pick) {
    handed = pick.pieces.size();
    return true;
  });
  Click(T::kCustomCorners);
  EXPECT_EQ(handed, 2u);
  EXPECT_TRUE(Page().Picks().planks.empty());
  EXPECT_FALSE(Page().GetItem(T::kSelectPlanks)->IsEnabled());
  EXPECT_EQ(Text(T::kPlankCount), "0 pcs");
}

TEST_F(CornerPage, ApplyWithAdjustedNeighboursIsAllOrNothing) {
  const std::vector<API_Guid> wall = MakeElement("W3");
  const std::vector<API_Guid> other = MakeElement("W3", {4.2, 0, 0});
  // The neighbour must exist before the catalogue is written, because the script names it by GUID.
  // It names layer 1, while the result is read through layer 0 of the same element.
  WriteCatalogue(Catalogue(GS::Guid(other[1]).ToString()));
  Page();
  Choose(T::kLeftPopup, "adjusting");
  DG::User::Check(Page(), T::kRight, false);
  Select({wall[1]});
  Click(T::kApply);
  EXPECT_EQ(Corners(wall[0])[0], "adjusting");
  // The script asks for corner 2 of the other element, which is index 1 here.
  EXPECT_EQ(Corners(other[0])[1], "t-junction") << "the neighbour got its corner";

  // Both walls go back to "plain", so the next Apply has a change to make on each: "adjusting" on
  // this one's left and "t-junction" on the neighbour's right. A half-finished Apply would then
  // show as one changed and one not.
  SetCorner(wall[0], T::kSideLeft, "plain");
  SetCorner(other[0], T::kSideRight, "plain");
  Select({wall[1]});
  SpTest::SweepOptions options;
  options.undoable = false;     // Apply makes its own undo step
  options.allocations = false;  // host calls only: a whole corner run's allocations are too many for the suite
  const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] { Page().ApplyCorners(); }, options);
  // A sweep that met no failure would have tested nothing, so at least one is required.
  EXPECT_GT(r.failures, 0u);
}

// The corner applied to a sound wall whose neighbour is damaged (its core's tilt no
// number), then to both selected: all or nothing under every single host failure.
TEST_F(CornerPage, ApplyBesideADamagedNeighbourIsAllOrNothing) {
  const std::vector<API_Guid> wall = MakeElement("W3");
  const std::vector<API_Guid> other = MakeElement("W3", {4.2, 0, 0});
  WriteCatalogue(Catalogue(GS::Guid(other[1]).ToString()));
  // The damage goes to the very layer the script names as its neighbour, so applying to the sound
  // wall alone already reaches it.
  DamageLayerTilt(other[1]);
  Page();
  Choose(T::kLeftPopup, "adjusting");
  DG::User::Check(Page(), T::kRight, false);
  // The first round selects the sound wall, the second both walls. The trace prints 1 or 2, which
  // tells the rounds apart in a failure message.
  for (const std::vector<API_Guid>& selected : {std::vector<API_Guid>{wall[1]}, std::vector<API_Guid>{wall[1], other[1]}}) {
    SCOPED_TRACE(selected.size());
    Select(selected);
    SpTest::SweepOptions options;
    options.undoable = false;     // Apply makes its own undo step
    options.allocations = false;  // host calls only: a whole corner run's allocations are too many for the suite
    const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] { Page().ApplyCorners(); }, options);
    EXPECT_GT(r.failures, 0u);
  }
  // One more Apply without injected failures, with both walls still selected; the damaged layer
  // must come through it unchanged too.
  Page().ApplyCorners();
  EXPECT_TRUE(OpensDamaged(other[1])) << "the damaged block as stored";
}

// Both ends in one Apply: the catalogue's "T junction" on the left and the right side
// of an inner wall that stops 0.08 short of a through wall at each end. Each side's
// script reads the element as saved (its relations, its parent's size), so the
// second side must see the first one's move: both ends reach the faces.
TEST_F(CornerPage, BothSidesInOneApplyEndAnInnerWallAtBothThroughWalls) {
  std::ifstream in(std::string(SPARVIK_SOURCE_DIR) + "/data/SparvikElements.xml");
  std::stringstream text;
  text << in.rdbuf();
  const std::string data = text.str();
  const std::size_t from = data.find("<corners>"), to = data.find("</corners>");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  std::string catalogue = elemtest::kCatalogue;
  // The closing corners tag is 10 characters long, so the copied piece runs from the opening tag
  // through the end of the closing one.
  catalogue.insert(catalogue.find("</elem>"), data.substr(from, to + 10 - from));
  WriteCatalogue(catalogue);
  // Finds the lowest and highest model y over the element's layers. With thick set it takes both
  // faces of each layer, otherwise only the plane at z 0.
  const auto yRange = [&](const API_Guid& layer, double& lo, double& hi, bool thick) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
                // Starts with an inverted range, so the first point measured replaces both ends.
                lo = 1e9, hi = -1e9;
                for (auto& l : element.layers) {
                  const CFrameElemGeo& g = l->ModelGeo();
                  const KlgeoBox b = g.Bounds();
                  for (double x : {b.xMin, b.xMax})
                    for (double y : {b.yMin, b.yMax})
                      for (double z : {0.0, thick ? l->Params().GetNumX("iThickness") : 0.0}) {
                        // The four corners of the layer's bounds are taken into model space and
                        // moved by the thickness along the normal. With thick off both z values
                        // are 0, so the points simply repeat.
                        const double my = (g.ToModel(x, y) + g.normal * z).y;
                        lo = std::min(lo, my), hi = std::max(hi, my);
                      }
                }
              }),
              NoError);
  };
  const std::vector<API_Guid> nearWall = MakeElement("W3", {-2, 0, 0}, {1, 0, 0});
  const std::vector<API_Guid> farWall = MakeElement("W3", {-2, 4, 0}, {1, 0, 0});
  double nearLo = 0, start = 0, end = 0, farHi = 0;
  // The near wall's highest y and the far wall's lowest y are the two faces that look at each
  // other; the inner wall has to fill the space between them.
  yRange(nearWall[0], nearLo, start, true);
  yRange(farWall[0], end, farHi, true);
  // The wall begins at start + 0.08 and is end - start - 0.16 long, so it stops at end - 0.08: a
  // gap of 0.08 at each end.
  const std::vector<API_Guid> inner = MakeElement("W3", {0, start + 0.08, 0}, {0, 1, 0}, end - start - 0.16);
  ASSERT_EQ(OnElement(inner[0],
                      [](CFrameElemParent& element) {
                        for (auto& l : element.layers) {
                          // A quarter turn in radians.
                          l->Params().SetNum("iRotY", 1.5707963267948966);  // x along the wall
                          l->ModelGeoForEdit();
                        }
                        element.Save();
                      }),
            NoError);
  Page();
  DG::User::Check(Page(), T::kLeft, true);
  Choose(T::kLeftPopup, "T junction");
  DG::User::Check(Page(), T::kRight, true);
  Choose(T::kRightPopup, "T junction");
  // Bottom and top are unchecked so that this Apply works on the two ends alone.
  DG::User::Check(Page(), T::kBottom, false);
  DG::User::Check(Page(), T::kTop, false);
  Select({inner[0]});
  Click(T::kApply);
  for (const API_Guid& layer : inner) {
    double lo = 0, hi = 0;
    yRange(layer, lo, hi, false);
    // The tolerance is far below the 0.08 gap, so an end that wasn't moved, or was moved and then
    // undone by the other side's corner, fails here.
    EXPECT_NEAR(lo, start, 1e-6) << "at the near wall's face";
    EXPECT_NEAR(hi, end, 1e-6) << "at the far wall's face";
  }
}

}  // namespace
