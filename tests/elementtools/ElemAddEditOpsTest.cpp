// The add and edit page's element commands on boarded elements, driven by the
// scripted user: "Create planks" on a sheathing layer alone, swap, "To fill" and
// "Set from fill", the roof raise of a new element, the type popup's entry that
// applies the type's definition again, and the fault sweeps of "Create planks",
// retype and "Give IDs..." on element layers and of the page's commands beside a
// damaged element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Boards/Install.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "AddEditPageFixture.hpp"
#include "ElementTools/ElemAddEditTool.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/Install.hpp"
#include "ElementTools/LayerOffsetsDlg.hpp"
#include "Elements/ElemRenum.hpp"
#include "Elements/ElemScriptRun.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "PlankImage.hpp"
#include "Palettes/MainSelect.hpp"
#include "Palettes/RenumDlg.hpp"
#include "Palettes/SelAutomation.hpp"
#include "Script/LuaHandler.hpp"
#include "Palettes/ToolPaletteMain.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Clipboard.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using P = CFrameElemAddEditTool;

// A core with a sheathing of boards in front: "W" and the same with a second
// sheathing behind, "WI"; "L-CORE" framed by the test's rules.
constexpr const char* kTypes = R"(<sparvik><elem><elemtypes>
<elemtype id="L-CORE"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
<elemtype id="L-OSB"><layers><boarding type="out" thickness="0.012" boardingtype="1">
  <board width="1.2" height="2.7" id="OSB-1200"/>
</boarding></layers></elemtype>
<elemtype id="W" name="W"><layers>
  <boarding ref="L-OSB" type="out" thickness="0.012" studs="core"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
</layers></elemtype>
<elemtype id="WI" name="WI"><layers>
  <boarding ref="L-OSB" type="out" thickness="0.012" studs="core"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <boarding ref="L-OSB" type="in" thickness="0.012" studs="core"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

constexpr const char* kReapplyText = "Apply element type's new definitions to selected target(s)";

struct AddEditOps : elemtest::AddEditPageFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    Test().LoadLibrary(SP_BOARDS_LIBRARY_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards(Settings().Services());
    for (SpHost::LibPart& part : Test().Host().MutableDb().EditLibrary())
      if (part.rec.index == timber) part.params.push_back(SpHost::TextParam("iElemGroup", u""));
    SetLayerRulesEntry([](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const double x : {0.0225, 0.6, 1.2, 1.8, 2.4, 2.9775}) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        maker.CreatePlank(x, 0, x, 2.7, "stud", 0, request);
      }
    });
    OpenPage(kTypes);
  }
  // A "W" wall 3.0 long and 2.7 high: its sheathing layer first, then its core.
  std::vector<API_Guid> Wall(const char* type = "W", double y = 0) {
    return MakeElement(type, {0, y, 0}, {1, 0, 0}, 3.0, 2.7);
  }
  // The planks (or boards) a layer's relations name, with their host records.
  std::map<std::string, std::vector<char>> Owned(const API_Guid& layer, bool boards) {
    std::map<std::string, std::vector<char>> out;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer, true, nullptr, kElemOpenPlanks));
                CFrameElem* own = element.FindLayerByGuid(layer);
                ASSERT_NE(own, nullptr);
                std::vector<API_Guid> guids = boards ? own->Boards() : std::vector<API_Guid>{};
                if (!boards)
                  for (const auto& p : own->OpenPlanks(false, false).Planks()) guids.push_back(p.handler->Guid());
                for (const API_Guid& g : guids) {
                  const SpHost::Element* e = Test().Host().Db().Find(g);
                  if (e == nullptr || e->deleted) continue;
                  std::vector<char> bytes(reinterpret_cast<const char*>(&e->rec),
                                          reinterpret_cast<const char*>(&e->rec) + sizeof e->rec);
                  for (const auto& [name, block] : e->userData())
                    bytes.insert(bytes.end(), block.bytes.begin(), block.bytes.end());
                  out[GS::Guid(g).ToString()] = bytes;
                }
              }),
              NoError)
        << LogText();
    return out;
  }
  std::size_t LayerCount(const API_Guid& layer) {
    std::size_t n = 0;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer, true));
                n = element.layers.size();
              }),
              NoError);
    return n;
  }
  std::vector<API_Guid> Selected() {
    kl::CElemListHolder list;
    std::vector<API_Guid> out;
    if (list.FillFromSelection(0, false, false, false, true) != NoError) return out;
    for (std::size_t i = 0; i < list.Count(); ++i) out.push_back(list.GetItem(i)->guid);
    return out;
  }
  void StoreRoofRaise(double h) {
    CFrameElemSettings record;
    P::LoadSettings(Settings().Services(), record);
    record.roofRaise = h;
    Settings().SetCfgBlock("FEAE", static_cast<Int32>(sizeof record), 0, record.Bytes(), 1);
  }
};

// The whole element framed first; then its sheathing layer alone selected: only its
// boards are laid anew, the core's studs stay byte for byte.
TEST_F(AddEditOps, CreatePlanksOnTheSheathingAloneRebuildsOnlyItsBoards) {
  const std::vector<API_Guid> layers = Wall();
  Select({layers[1]});
  Click(P::kCreatePlanks);
  ASSERT_EQ(page->Result(), "Worked on 2 element(s).") << LogText();
  const auto studs = Owned(layers[1], false);
  const auto boards = Owned(layers[0], true);
  ASSERT_EQ(studs.size(), 6u);
  ASSERT_FALSE(boards.empty());

  Select({layers[0]});
  EXPECT_EQ(page->GetItem(P::kCreatePlanks)->GetText().rfind("Recreate boarding", 0), 0u)
      << page->GetItem(P::kCreatePlanks)->GetText();
  const size_t undo = Host().UndoDepth();
  Click(P::kCreatePlanks);
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  EXPECT_EQ(Owned(layers[1], false), studs) << "the core's planks untouched";
  const auto again = Owned(layers[0], true);
  EXPECT_EQ(again.size(), boards.size());
  for (const auto& [guid, bytes] : again) EXPECT_EQ(boards.count(guid), 0u) << "a board kept: " << guid;
}

// With "topbotunid" the page's "Create planks" numbers the forced plates after the
// other planks, the bottom plates before the top plates, whatever order the rules
// made them in; each plate its own ID.
TEST_F(AddEditOps, CreatePlanksNumbersTheBottomPlatesBeforeTheTopPlatesLast) {
  std::string types = kTypes;
  const std::string misc = R"(<elem><settings><plank><misc sort="yx" topbotunid="1"/></plank></settings>)";
  types.replace(types.find("<elem>"), 6, misc);
  WriteCatalogue(types.c_str());
  SetLayerRulesEntry([](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
    const struct {
      double x1, y1, x2, y2;
      const char* group;
    } made[] = {{0, 2.6775, 3, 2.6775, "top_force"},   {0, 0.0225, 3, 0.0225, "bottom_force"},
                {0.6, 0.045, 0.6, 2.655, "stud"},     {0, 2.6325, 3, 2.6325, "2ndtop_force"},
                {1.2, 0.045, 1.2, 2.655, "stud"},     {0, 0.0675, 3, 0.0675, "2ndbottom_force"}};
    for (const auto& m : made) {
      SPlankRequest request;
      request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
      request.forcing = 3;
      request.keep = true;
      maker.CreatePlank(m.x1, m.y1, m.x2, m.y2, m.group, 0, request);
    }
  });
  const std::vector<API_Guid> layers = Wall();
  Select({layers[1]});
  Click(P::kCreatePlanks);
  ASSERT_EQ(page->Result().rfind("Worked on", 0), 0u) << page->Result() << LogText();
  std::map<std::string, std::vector<std::string>> ids;  // group -> IDs
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[1], true, nullptr, kElemOpenPlanks));
              CFrameElem* core = element.FindLayerByGuid(layers[1]);
              ASSERT_NE(core, nullptr);
              for (const auto& p : core->OpenPlanks(false, false).Planks()) ids[p.group].push_back(p.handler->GetId());
            }),
            NoError);
  ASSERT_EQ(ids.size(), 5u);
  ASSERT_EQ(ids["stud"].size(), 2u);
  EXPECT_EQ(ids["stud"][0], ids["stud"][1]) << "alike studs share their ID";
  // The IDs end in their numbers: studs, then the bottom plates from below, then
  // the top plates from below.
  const std::vector<std::string> order = {ids["stud"][0], ids["bottom_force"][0], ids["2ndbottom_force"][0],
                                          ids["2ndtop_force"][0], ids["top_force"][0]};
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
}

// The page's "use grid" is written into every layer of the element it regenerates,
// on and off again (one layer selected stands for the whole element).
TEST_F(AddEditOps, RegeneratingWritesTheUseGridChoiceIntoEveryLayer) {
  const std::vector<API_Guid> layers = Wall("WI");
  const auto grid = [&] {
    std::vector<int> out;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0], true));
                for (const auto& layer : element.layers) out.push_back(layer->Data().settings.useGrid);
              }),
              NoError);
    return out;
  };
  ASSERT_EQ(grid(), (std::vector<int>{0, 0, 0}));
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    DG::User::Check(*palette, Ref(P::kUseGrid), on);
    Select({layers[1]});
    Click(P::kCreatePlanks);
    ASSERT_EQ(page->Result(), "Worked on 3 element(s).") << LogText();
    EXPECT_EQ(grid(), std::vector<int>(3, on ? 1 : 0));
  }
}

// Swap turns the layers about the master layer's plane: the sheathing moves to the
// other side of the core and every normal turns round; two swaps give back the
// element as it was.
TEST_F(AddEditOps, SwapTurnsTheElementAndTwoSwapsRestoreIt) {
  const std::vector<API_Guid> layers = Wall();
  const auto geo = [&](const API_Guid& g) {
    std::vector<double> v;
    EXPECT_EQ(Command([&] {
                CFrameElem layer;
                layer.Open(GetOpEnvX().Context(), g);
                const auto& m = layer.ModelGeo();
                const KlgeoBox box = m.Bounds();
                v = {m.normal.x, m.normal.y, m.normal.z, m.origin.y, box.xMax - box.xMin};
              }),
              NoError);
    return v;
  };
  const std::vector<double> sheet = geo(layers[0]), core = geo(layers[1]);
  Select({layers[1]});
  const size_t undo = Host().UndoDepth();
  Click(P::kSwap);
  EXPECT_EQ(page->Result(), "Worked on 1 element(s).");
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  const std::vector<double> swapped = geo(layers[1]);
  EXPECT_NEAR(swapped[1], -core[1], 1e-9) << "the core's normal turned";
  EXPECT_NEAR(geo(layers[0])[1], -sheet[1], 1e-9);
  EXPECT_NE(std::lround(geo(layers[0])[3] * 1e4), std::lround(sheet[3] * 1e4)) << "the sheathing moved across";
  Click(P::kSwap);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(geo(layers[0])[i], sheet[i], 1e-9) << i;
    EXPECT_NEAR(geo(layers[1])[i], core[i], 1e-9) << i;
  }
}

// "To fill" lays the selected element's layers as fills where the user clicks,
// selects them and takes up the fill tool; the user redraws one narrower, and "Set
// from fill" gives its layer that outline.
TEST_F(AddEditOps, ToFillSelectsTheFillsAndSetFromFillTakesTheEditedShapeBack) {
  const API_Guid core = MakeElement("L-CORE", {0, 0, 0}, {1, 0, 0}, 4, 2.7).front();
  Select({core});
  SpSystem::QueueClick(20, 20);
  Host().ClearRecordings();
  Click(P::kToFill);
  EXPECT_EQ(page->Result(), "Moving fill moves the element also");
  const std::vector<API_Guid> fills = Selected();
  ASSERT_EQ(fills.size(), 1u);
  const SpHost::Element* fill = Test().Host().Db().Find(fills[0]);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->Type(), HostElemType::Hatch);
  bool fillTool = false;
  for (const SpHost::Recorded& r : Host().Recordings())
    fillTool = fillTool || (r.what == "STBX" && r.values == std::vector<double>{double(HostElemType::Hatch)});
  EXPECT_TRUE(fillTool) << "the fill tool taken up";

  // The user draws the fill anew, half as long, from the same corner.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (std::size_t i = 1; i < fill->memo().poly.coords.size(); ++i) {
    const API_Coord& c = fill->memo().poly.coords[i];
    x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
  }
  const bool alongX = x1 - x0 > y1 - y0;
  const double xs = alongX ? x0 + (x1 - x0) / 2 : x1, ys = alongX ? y1 : y0 + (y1 - y0) / 2;
  const API_Guid drawn = Test().Create(SpHost::MakeHatch({{x0, y0}, {xs, y0}, {xs, ys}, {x0, ys}}, 1));
  Select({drawn});
  Click(P::kSetFromFill);
  EXPECT_EQ(page->Result(), "Worked on 1 element(s).") << LogText();
  double w = 0, h = 0;
  ASSERT_EQ(Command([&] {
              CFrameElem layer;
              layer.Open(GetOpEnvX().Context(), core);
              const KlgeoBox box = layer.ModelGeo().Bounds();
              w = std::max(box.xMax - box.xMin, box.yMax - box.yMin);
              h = std::min(box.xMax - box.xMin, box.yMax - box.yMin);
            }),
            NoError);
  EXPECT_NEAR(w, 2.7, 1e-9) << "4 long before, 2 now: the height is the longer side";
  EXPECT_NEAR(h, 2.0, 1e-9);
}

// The stored roof raise lifts the roofs over the sources while a new element is
// made from them: a raise within 1e-5 lifts nothing, -0.2 lowers (a roof on a locked
// layer then fails the command), and the roof's level is back after.
TEST_F(AddEditOps, TheRoofRaiseMovesTheRoofsOverTheSourcesOnlyBeyondTheTolerance) {
  struct Case {
    double raise;
    bool roofLocked;
    bool made;
  } cases[] = {
      {0.000005, true, true},  // no lift: the locked roof is never asked
      {-0.2, false, true},
      {-0.2, true, false},
  };
  const auto lockLayer2 = [&](bool locked) {
    SpHost::Attribute* layer2 = Host().MutableDb().FindAttribute(HostAttrType::Layer, 2);
    ASSERT_NE(layer2, nullptr);
    layer2->rec.header.flags = locked ? HostLayerFlag::Locked : 0;
  };
  DG::User::SelectText(*palette, Ref(P::kType), "W");
  double y = 0;
  for (const Case& c : cases) {
    API_Guid wall = Test().Create(SpHost::MakeWall({0, y}, {8, y}, 0.3, 2.7));
    lockLayer2(false);
    SpHost::Element r = SpHost::MakeRoof({{0, y - 1}, {8, y - 1}, {8, y + 4}, {0, y + 4}}, {0, y - 1}, {8, y - 1}, 3.0,
                                         0.0, 0.2);
    r.rec.header().layer = 2;
    API_Guid roof = Test().Create(r);
    ASSERT_EQ(Command([&] { ASSERT_EQ(HostElementLinkCreate(&wall, &roof, 1), NoError); }), NoError);
    y += 10;
    StoreRoofRaise(c.raise);
    lockLayer2(c.roofLocked);
    Select({wall});
    page->SetResult("-");
    const size_t undo = Host().UndoDepth();
    SpSystem::QueueMessageBoxAnswer(1);
    elemcmd::CreateFromSelection(page->CommandSite());
    EXPECT_EQ(page->Result() == "Worked on 1 element(s).", c.made) << c.raise << ": " << page->Result();
    EXPECT_EQ(Host().UndoDepth(), undo + (c.made ? 1 : 0)) << c.raise;
    EXPECT_EQ(Test().Host().Db().Find(roof)->rec.roof().level, 3.0) << "the roof put back";
    if (!c.made) {
      EXPECT_EQ(SpSystem::PendingMessageBoxAnswers(), 0u) << "the failure alerted";
    }
    SpSystem::ClearMessageBoxes();
  }
  lockLayer2(false);
}

// "Apply element type's new definitions to selected target(s)" is offered only with
// an element selected whose type the catalogue still holds; chosen, the element takes
// its type's definition as it is now.
TEST_F(AddEditOps, TheReapplyEntryIsOfferedOnlyWhereTheTypeCanBeReappliedAndAppliesTheNewDefinition) {
  const std::vector<API_Guid> layers = Wall();
  const auto offered = [&] {
    const std::vector<std::string> entries = Entries(P::kType);
    return std::find(entries.begin(), entries.end(), kReapplyText) != entries.end();
  };
  Select({});
  EXPECT_FALSE(offered()) << "nothing selected";
  Select({layers[1]});
  EXPECT_TRUE(offered());

  // The catalogue's "W" gains a sheathing behind; the element is still two layers.
  std::string grown = kTypes;
  const std::size_t at = grown.find(R"(<elemtype id="W" name="W">)");
  grown.insert(grown.find("</layers>", at), R"(<boarding ref="L-OSB" type="in" thickness="0.012" studs="core"/>)");
  WriteCatalogue(grown);
  page->RefreshPage();
  Select({layers[1]});
  ASSERT_TRUE(offered());
  ASSERT_EQ(LayerCount(layers[1]), 2u);
  const size_t undo = Host().UndoDepth();
  DG::User::SelectText(*palette, Ref(P::kType), kReapplyText);
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  EXPECT_EQ(page->Result(), "");
  EXPECT_EQ(LayerCount(layers[1]), 3u) << "the definition's third layer added";

  // A type the catalogue no longer holds cannot be applied again.
  WriteCatalogue(R"(<sparvik><elem><elemtypes>
<elemtype id="L-CORE"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
</elemtypes></elem></sparvik>)");
  page->RefreshPage();
  Select({layers[1]});
  EXPECT_FALSE(offered());
}

// A type chosen in the popup retypes the selected element at once: a one-layer
// element keeps its new type (it is saved like any other setting), and nothing is
// reported as failed.
TEST_F(AddEditOps, ChoosingATypeRetypesAOneLayerElementAndReportsNoFailure) {
  std::string catalogue = kTypes;
  catalogue.insert(catalogue.find("</elemtypes>"),
                   R"(<elemtype id="L-CORE2" name="Core 2"><layers><layer type="core" thickness="0.195"/></layers></elemtype>)");
  WriteCatalogue(catalogue);
  page->RefreshPage();
  const API_Guid layer = MakeElement("L-CORE", {0, 0, 0}, {1, 0, 0}, 3.0, 2.7).front();
  Select({layer});
  const size_t undo = Host().UndoDepth();
  DG::User::SelectText(*palette, Ref(P::kType), "Core 2");
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  EXPECT_EQ(page->Result(), "");
  std::string type;
  ASSERT_EQ(Command([&] {
              CFrameElem opened;
              opened.Open(GetOpEnvX().Context(), layer);
              type = opened.GetElemTypeId();
            }),
            NoError);
  EXPECT_EQ(type, "L-CORE2");
}

// The main palette's "Elem. object" with element layers alone selected selects the
// host elements their elements were made from; layers whose sources are gone alert
// "0 elements" and keep the selection.
TEST_F(AddEditOps, ElemObjectForElementLayersAloneSelectsTheirSources) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  DG::User::SelectText(*palette, Ref(P::kType), "W");
  Select({wall});
  elemcmd::CreateFromSelection(page->CommandSite());
  const std::vector<API_Guid> layers = Selected();
  ASSERT_EQ(layers.size(), 2u);
  const std::vector<API_Guid> bare = Wall("W", 8);  // made without sources

  ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
  CFrameToolPaletteMain* main = MainPalette();
  ASSERT_NE(main, nullptr);
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSelectButton), true);
  const DG::ItemRef owner = DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainSelect::kShowOwner);
  auto* selectPage = dynamic_cast<CFrameMainSelect*>(main->CurrentPage());
  ASSERT_NE(selectPage, nullptr);
  Host().UserSelect(layers);
  EXPECT_EQ(selectPage->GetItem(CFrameMainSelect::kShowOwner)->GetText(), "AC element") << "element layers alone";
  DG::User::Click(*main, owner);
  EXPECT_EQ(Selected(), std::vector<API_Guid>{wall});
  EXPECT_EQ(selectPage->GetItem(CFrameMainSelect::kShowOwner)->GetText(), "Elem. object") << "a wall selected";

  Host().UserSelect(bare);
  SpSystem::ClearMessageBoxes();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(*main, owner);
  EXPECT_EQ(Selected(), bare);
  ASSERT_FALSE(SpSystem::MessageBoxLog().empty());
  EXPECT_EQ(SpSystem::MessageBoxLog().back().text, "0 elements");
  ToggleToolPalette(kPalMain, 1);
}

// The selection automations that list elements ("List element edges", "List
// element quantities (CSV)", "List saw lines") stop at a selected object whose
// request fails, naming it and the request's error, rather than leave it out of a
// list that looks complete: the script error reaches the user, the clipboard keeps
// what it held. Objects of no element are still passed over.
TEST_F(AddEditOps, AnAutomationWhoseRequestFailsNamesTheObjectAndWritesNothing) {
  std::string catalogue = kTypes;
  catalogue.insert(catalogue.find("</elem></sparvik>"), R"(<settings><scripts>
<script id="edges_text"><![CDATA[error('no edges here')]]></script>
<script id="quantities_csv"><![CDATA[error('no quantities here')]]></script>
</scripts></settings>)");
  WriteCatalogue(catalogue);
  InstallElemScriptRun();
  std::ifstream in(SP_BLOCKS_DATA, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const XMLItem blocks = XMLItem::Parse(text.c_str(), "sparvik");
  const XMLItem list = blocks.GetChildByPathX("settings/selautomations");
  const auto automation = [&](const std::string& name) {
    for (Int32 i = 0; i < list.GetChildCount(); ++i)
      if (const char* n = list.GetChild(i).GetAttr("name"); n != nullptr && name == n) return list.GetChild(i);
    return XMLItem();
  };
  const API_Guid layer = Wall().front();
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 20}, {5, 20}, 0.3, 2.7));
  const std::string named = GS::Guid(layer).ToString();
  for (const char* name : {"List element edges", "List element quantities (CSV)"}) {
    const XMLItem node = automation(name);
    ASSERT_FALSE(node.IsEmpty()) << name;
    SpSystem::SetClipboardText("before");
    Host().UserSelect({wall, layer});
    const size_t undo = Host().UndoDepth();
    try {
      RunSelAutomation(Settings().Services(), node);
      ADD_FAILURE() << name << ": the failing request is passed over";
    } catch (const std::exception& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("pScript failed:\n", 0), 0u) << what;
      EXPECT_NE(what.find(named), std::string::npos) << name << ": the object named\n" << what;
      EXPECT_NE(what.find(" here"), std::string::npos) << name << ": the request's error\n" << what;
    }
    EXPECT_EQ(SpSystem::GetClipboard()->text, "before") << name;
    EXPECT_EQ(Host().UndoDepth(), undo) << name;
  }
  // A wall alone is no element: passed over, the listing written.
  Host().UserSelect({wall});
  EXPECT_TRUE(RunSelAutomation(Settings().Services(), automation("List element edges")));
  EXPECT_EQ(SpSystem::GetClipboard()->text.rfind("edges and openings", 0), 0u);
  LuaHooks().elemScript = nullptr;
}

// Every host call of the commands failed in turn: the model is as before (the step
// rolled back, the failure reported) or exactly as after a clean run.
struct AddEditOpsSweep : AddEditOps {
  SpTest::SweepOptions Options() {
    AllowFaults();
    SpTest::SweepOptions options;
    options.shard = sharding.shard;
    options.shards = sharding.shards;
    options.undoable = false;     // each command makes its own undo step
    options.allocations = false;  // host calls only: an allocation sweep of a regeneration is too long for the suite
    return options;
  }
  // A failed run alerts its error: the user's OKs.
  static void Alerts() {
    SpSystem::ClearMessageBoxes();
    for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(1);
  }
  // The command run by the user on the selection: a failure's alert shows the element
  // it names by selecting it (not the command's doing), so the user's selection is put
  // back before the model is compared.
  bool Run(const std::vector<API_Guid>& selected, const std::function<bool()>& command) {
    Alerts();
    const bool ok = command();
    if (!ok) Host().UserSelect(selected);
    return ok;
  }
  SpTest::SweepOptions sharding;  // the shard of every sweep, in a test run in shards
};

TEST_F(AddEditOpsSweep, CreatePlanksOfTheWholeElementAndOfItsSheathingAloneAreAllOrNothing) {
  const std::vector<API_Guid> layers = Wall();
  for (const API_Guid& selected : {layers[1], layers[0]}) {
    Host().UserSelect({selected});
    const SpTest::SweepReport r = Sweep(
        [&] {
          return Run({selected}, [&] {
            page->SetResult("");
            elemcmd::RegenerateSelection(page->CommandSite(), 2, 0);
            return page->Result() == "Worked on 2 element(s).";
          });
        },
        Options());
    EXPECT_GT(r.failures, 0u);
  }
}

TEST_F(AddEditOpsSweep, RetypeIsAllOrNothing) {
  const std::vector<API_Guid> layers = Wall();
  Host().UserSelect({});
  DG::User::SelectText(*palette, Ref(P::kType), "WI");
  ASSERT_EQ(page->ChosenTypeId(), "WI");
  Host().UserSelect({layers[1]});
  const SpTest::SweepReport r = Sweep(
      [&] {
        return Run({layers[1]}, [&] {
          page->SetResult("-");
          CFrameElemSettings record;
          page->GetSettings(record);
          elemcmd::ApplyToSelection(page->CommandSite(), record, 0);
          return page->Result().empty();
        });
      },
      Options());
  EXPECT_GT(r.failures, 0u);
  EXPECT_EQ(LayerCount(layers[1]), 2u) << "the sweep leaves the model as it found it";
}

TEST_F(AddEditOpsSweep, GiveIdsOnElementLayersIsAllOrNothing) {
  InstallElemRenumbering(Settings().Services());
  std::vector<API_Guid> layers = Wall("W", 0);
  const std::vector<API_Guid> second = Wall("W", 6);
  layers.insert(layers.end(), second.begin(), second.end());
  Host().UserSelect(layers);
  const SpTest::SweepReport r = Sweep(
      [&] {
        return Run(layers, [&] {
          page->SetResult("");
          DG::ScriptedUser::Reset();
          DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kRenumDlgRes)
              .SetText(CFrameRenumDlg::kStartId, "W1")
              .Click(CFrameRenumDlg::kOk);
          elemcmd::GiveIds(page->CommandSite());
          return page->Result() == "Gave ID to 2 elements, 2 different";
        });
      },
      Options());
  EXPECT_GT(r.failures, 0u);
}

// A selected stud stands for its element: when its relations or its layer cannot be
// read, the setting fails whole rather than reach the other selected element alone
// and report success.
TEST_F(AddEditOpsSweep, ASelectedStudStandsForItsElementUnderEveryFault) {
  const std::vector<API_Guid> first = Wall("W", 0), second = Wall("W", 6);
  Select({first[1]});
  elemcmd::RegenerateSelection(page->CommandSite(), 2, 0);
  ASSERT_EQ(page->Result(), "Worked on 2 element(s).") << LogText();
  CFrameElemRelations relations;
  ASSERT_TRUE(relations.OpenGuid(first[1], false));
  API_Guid stud{};
  for (const auto& [key, r] : relations.relations.Relations())
    if (r.type == kRelLayerPlank && IsNullGuid(stud)) stud = r.guid;
  ASSERT_FALSE(IsNullGuid(stud));
  const std::vector<API_Guid> selected = {stud, second[1]};
  Select(selected);
  const SpTest::SweepReport r = Sweep(
      [&] {
        return Run(selected, [&] {
          page->SetResult("-");
          CFrameElemSettings record;
          page->GetSettings(record);
          record.manualPlankId = 1;
          elemcmd::ApplyToSelection(page->CommandSite(), record, 6);
          return page->Result().empty();
        });
      },
      Options());
  EXPECT_GT(r.failures, 0u);
}

// The page's commands on two boarded walls, W1's core damaged (its tilt no number):
// each is all or nothing under every single host failure, and opening W1 in the
// page (selecting it) changes nothing whatever fails. ("Update" runs the regeneration
// of "Create planks"; the library's own test sweeps it beside a damaged element.)
struct AddEditOpsDamaged : AddEditOpsSweep {
  void SetUp() override {
    AddEditOpsSweep::SetUp();
    InstallElemRenumbering(Settings().Services());
    w1 = Wall("W", 0);
    w2 = Wall("W", 6);
    both = w1;
    both.insert(both.end(), w2.begin(), w2.end());
    Select(both);
    elemcmd::RegenerateSelection(page->CommandSite(), 2, 0);
    ASSERT_EQ(page->Result(), "Worked on 4 element(s).") << LogText();
    SpHost::Element e = *Host().Db().Find(w1[1]);
    damagetest::Image image;
    ASSERT_TRUE(image.Parse(e.userData().begin()->second.bytes));
    damagetest::Chunk* settings = image.Find("FRES");
    ASSERT_NE(settings, nullptr);
    const double nan = std::nan("");
    std::memcpy(&settings->data[120], &nan, sizeof nan);  // the tilt
    e.userData().begin()->second.bytes = image.Build();
    Host().MutableDb().Replace(e);
  }
  // Sweeps the command run by the user on the selection: a run that alerts failed.
  void SweepCommand(const std::vector<API_Guid>& selected, const std::function<void()>& command) {
    Select(selected);
    const API_Box zoom = Host().Db().zoom;
    const SpTest::SweepReport r = Sweep(
        [&](std::string& result) {
          Alerts();
          page->SetResult("-");
          command();
          result = page->Result();
          // A command the host did not let run shows nothing and changes nothing.
          const bool ok = SpSystem::MessageBoxLog().empty() && result != "-";
          // A failure's alert shows the element it names (selected, zoomed to): the
          // view's, not the command's doing, given back before the model is compared.
          if (!ok) {
            Host().UserSelect(selected);
            Host().MutableDb().zoom = zoom;
          }
          return ok;
        },
        Options());
    EXPECT_GT(r.calls, 0u);
    // A clean run leaves W1's damaged block as it was stored; then the model as the
    // sweep left it, for the next command.
    const std::string before = Test().Root() + "before-clean-run.spproj";
    ASSERT_EQ(Host().SaveProject(before), NoError);
    Select(selected);
    Alerts();
    command();
    EXPECT_TRUE(OpensDamaged(w1[1])) << page->Result() << LogText();
    ASSERT_EQ(Host().LoadProject(before), NoError);
  }
  std::vector<API_Guid> w1, w2, both;
};

// The long sweeps run in N shards, each a test of its own (and a ctest entry:
// tests/elementtools/CMakeLists.txt).
template <int N>
struct AddEditOpsDamagedShards : AddEditOpsDamaged, SpTest::SweepShards<N> {
  void SetUp() override {
    AddEditOpsDamaged::SetUp();
    this->Shard(sharding);
  }
};
using AddEditOpsDamagedCommands = AddEditOpsDamagedShards<10>;
using AddEditOpsDamagedOffsets = AddEditOpsDamagedShards<8>;

TEST_P(AddEditOpsDamagedCommands, EachCommandBesideADamagedElementIsAllOrNothing) {
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  auto apply = [&](int code, const std::function<void(CFrameElemSettings&)>& set) {
    return [this, code, set] {
      CFrameElemSettings record;
      page->GetSettings(record);
      set(record);
      elemcmd::ApplyToSelection(page->CommandSite(), record, code);
    };
  };
  const Case cases[] = {
      {"Create planks", [&] { elemcmd::RegenerateSelection(page->CommandSite(), 2, 0); }},
      {"Swap", [&] { elemcmd::SwapViewingDirection(page->CommandSite()); }},
      {"top level", apply(4, [](CFrameElemSettings& r) { r.topLevel = 3.0; })},
      {"manual plank IDs", apply(6, [](CFrameElemSettings& r) { r.manualPlankId = 1; })},
      {"the own type again", apply(1, [](CFrameElemSettings&) {})},
      {"Give IDs", [&] {
         DG::ScriptedUser::Reset();
         DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kRenumDlgRes)
             .SetText(CFrameRenumDlg::kStartId, "W1")
             .Click(CFrameRenumDlg::kOk);
         elemcmd::GiveIds(page->CommandSite());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepCommand(both, c.run);
  }
}
INSTANTIATE_TEST_SUITE_P(Shards, AddEditOpsDamagedCommands, AddEditOpsDamagedCommands::All());

// The layer offsets (codes 9 to 12; 10 and 12 through the offsets dialog's OK), the
// cut planes of "More settings", a retype to another type and "To fill" on both
// walls (with a board), W1 damaged; then "Set from fill" of the fills laid.
TEST_P(AddEditOpsDamagedOffsets, OffsetsCutPlaneRetypeAndFillsBesideADamagedElementAreAllOrNothing) {
  using Offsets = CFrameCustomLayerOffsets;
  // The sheathing 5 cm short of the core's ends and of its openings' sides.
  auto group = [](const char* id) {
    auto g = std::make_shared<Offsets::COffsetGroup>();
    g->id = id;
    Offsets::SOffsetItem out, core;
    out.layerType = "out";
    out.layerIndex = -1;
    out.left = out.right = {true, -0.05};
    core.layerType = "core";
    g->items = {out, core};
    return g;
  };
  for (Offsets* list : {&page->EdgeOffsets(), &page->OpeningOffsets()}) {
    list->groups.push_back(group(list->opening ? "Reveal" : "Short"));
    list->selected = list->groups.back();
  }
  auto apply = [&](int code, const std::function<void(CFrameElemSettings&)>& set) {
    return [this, code, set] {
      CFrameElemSettings record;
      page->GetSettings(record);
      set(record);
      DG::ScriptedUser::Reset();
      DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kLayerOffsetsDlgRes).Accept();
      elemcmd::ApplyToSelection(page->CommandSite(), record, code);
    };
  };
  CFrameElemCutPlane cut;
  cut.use = 1;
  cut.forceHeight = 1;
  cut.height = 1.2;
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"edge offsets", apply(9, [](CFrameElemSettings&) {})},
      {"edge offsets after the dialog", apply(10, [](CFrameElemSettings&) {})},
      {"opening offsets", apply(11, [](CFrameElemSettings&) {})},
      {"opening offsets after the dialog", apply(12, [](CFrameElemSettings&) {})},
      {"cut planes", apply(8, [&](CFrameElemSettings& r) { r.cutPlane2D = r.cutPlaneTop = cut; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepCommand(both, c.run);
  }

  // Retype to "WI": the chosen type, taken with nothing selected.
  Select({});
  DG::User::SelectText(*palette, Ref(P::kType), "WI");
  ASSERT_EQ(page->ChosenTypeId(), "WI");
  {
    SCOPED_TRACE("retype");
    SweepCommand(both, apply(0, [](CFrameElemSettings&) {}));
  }

  // "To fill" of both walls and a board of W2's sheathing selected with them; then
  // "Set from fill" of the fills it laid, each as it was laid.
  CFrameElemRelations sheathing;
  ASSERT_TRUE(sheathing.OpenGuid(w2[0], false));
  API_Guid board{};
  for (const auto& [key, r] : sheathing.relations.Relations())
    if (r.type == kRelLayerBoard && IsNullGuid(board)) board = r.guid;
  ASSERT_FALSE(IsNullGuid(board));
  std::vector<API_Guid> withBoard = both;
  withBoard.push_back(board);
  {
    SCOPED_TRACE("To fill");
    SweepCommand(withBoard, [&] {
      if (SpSystem::PendingClicks() == 0) SpSystem::QueueClick(20, 20);
      elemcmd::ElemToFill(page->CommandSite());
    });
  }
  Select(withBoard);
  SpSystem::QueueClick(20, 20);
  elemcmd::ElemToFill(page->CommandSite());
  ASSERT_EQ(page->Result(), "Moving fill moves the element also") << LogText();
  const std::vector<API_Guid> fills = Selected();
  ASSERT_FALSE(fills.empty());
  SCOPED_TRACE("Set from fill");
  SweepCommand(fills, [&] { elemcmd::SetFromFill(page->CommandSite()); });
  // The offsets dialog's answer was scripted for commands that show no dialog too
  // (the cut planes, the retype): none is left for the tests after this one.
  DG::ScriptedUser::Reset();
}
INSTANTIATE_TEST_SUITE_P(Shards, AddEditOpsDamagedOffsets, AddEditOpsDamagedOffsets::All());

TEST_F(AddEditOpsDamaged, OpeningTheDamagedElementInThePageChangesNothing) {
  Select({});
  const SpTest::SweepReport r = Sweep(
      [&] {
        Host().UserSelect({w1[0]});
        Host().UserSelect({});
      },
      Options());
  EXPECT_GT(r.calls, 0u);
}

}  // namespace
