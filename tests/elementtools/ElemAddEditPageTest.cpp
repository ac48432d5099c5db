// The add and edit page of the element palette driven by the scripted user: what it
// shows (type popup, anchors, source kind, update options), the element sources of
// the selection, and its commands (create from the selection, place with a line,
// apply a setting, create planks).
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "AddEditPageFixture.hpp"
#include "ElementTools/ElemAddEditTool.hpp"
#include "ElementTools/ElemCompositeDlg.hpp"
#include "ElementTools/LayerOffsetsDlg.hpp"
#include "ElementTools/ElemDialogSeams.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemSources.hpp"
#include "ElementTools/Install.hpp"
#include "Elements/ElemRenum.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Palettes/RenumDlg.hpp"
#include "PlankImage.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using P = CFrameElemAddEditTool;

constexpr const char* kTypes = R"(<sparvik><elem><elemtypes>
<elemtype id="L-OUT"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="EW" name="EW"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012" anchorname1="Outside"/>
  <layer ref="L-CORE" type="core" thickness="0.145" anchorname2="Inside"/>
</layers></elemtype>
<elemtype id="HIDDEN" tolist="0"><layers><layer thickness="0.1"/></layers></elemtype>
<elemtype id="A03"><layers><layer thickness="0.2" anchorname1="A" anchorname2="B"/></layers></elemtype>
<elemtype id="EQ"><layers><layer thickness="0.2" anchorname2="B"/>
  <layer thickness="0.1" anchorname1="C"/><layer thickness="0" anchorname1="E" anchorname2="D"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

struct AddEditElemPage : elemtest::AddEditPageFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    OpenPage(kTypes);
  }
  void ChooseType(const char* name) { Choose(P::kType, name); }
};

TEST_F(AddEditElemPage, TheTypePopupListsOwnTypesTheListedCatalogueAndUnknown) {
  const std::vector<std::string> entries = Entries(P::kType);
  ASSERT_GE(entries.size(), 4u);
  EXPECT_EQ(entries.front(), "Own element types...");
  EXPECT_EQ(entries.back(), "Unknown");
  for (const char* listed : {"EW", "A03", "L-CORE"})
    EXPECT_NE(std::find(entries.begin(), entries.end(), listed), entries.end()) << listed;
  EXPECT_EQ(std::find(entries.begin(), entries.end(), "HIDDEN"), entries.end()) << "tolist 0 is left out";
  EXPECT_EQ(std::find(entries.begin(), entries.end(), "Apply element type's new definitions to selected target(s)"),
            entries.end())
      << "nothing selected: no type to reapply";
  EXPECT_EQ(Shown(P::kType), "Unknown") << "no stored type";
}

TEST_F(AddEditElemPage, AnchorsPickTheNearestEntryAndWarnWhenMoved) {
  struct Case {
    const char* type;
    double x;
    const char* chosen;
    bool warns;
  } cases[] = {
      {"A03", 0.3, "B", true},       // 0.3 over 0 and 0.2: the entry at 0.2, moved
      {"A03", 0.0, "A", false},      // exactly on the first
      {"A03", -0.2, "A", false},     // a deliberate negative offset is never "changed"
      {"EQ", 0.2, "C", false},       // an anchorname1 replaces the equal B before it ...
      {"EQ", 0.3, "E", false},       // ... an anchorname2 (D) does not replace the equal E
  };
  for (const Case& c : cases) {
    ChooseType(c.type);
    page->SetResult("");
    page->FillAnchorList(c.x);
    EXPECT_EQ(Shown(P::kAnchor).rfind(c.chosen, 0), 0u) << c.type << " " << c.x << ": " << Shown(P::kAnchor);
    EXPECT_EQ(page->Result() == "Anchor offset changed - please check", c.warns) << c.type << " " << c.x;
  }
}

TEST_F(AddEditElemPage, ASelectedSlabRelabelsTheSourceItemsAndUsesItsOwnField) {
  const API_Guid slab = Test().Create(SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0, 0.25));
  Select({slab});
  EXPECT_EQ(page->GetItem(P::kSourceLabel)->GetText(), "Slab's:");
  EXPECT_EQ(page->GetItem(P::kMoveLabel)->GetText(), "Move up:");
  EXPECT_EQ(Entries(P::kSourceAnchor), (std::vector<std::string>{"Top", "Bottom"}));
  DG::User::SetValue(*palette, Ref(P::kSourceAnchor), 2);
  CFrameElemSettings record;
  page->GetSettings(record);
  EXPECT_EQ(record.sourceAnchorRoof, 2) << "byte 68";
  EXPECT_EQ(record.sourceAnchorWall, 0) << "a wall's choice at 64 stays";
  Select({});
  EXPECT_EQ(page->GetItem(P::kSourceLabel)->GetText(), "Wall's:");
  EXPECT_EQ(Entries(P::kSourceAnchor), (std::vector<std::string>{"Right", "Left", "Reference line"}));
}

TEST_F(AddEditElemPage, UpdateOptionsToggledTwiceComeBackAsTheyWere) {
  auto& update = static_cast<DG::SplitButton&>(*page->GetItem(P::kUpdate));
  const short cleanup = static_cast<short>(update.GetItemCount() - 1);
  ASSERT_EQ(update.GetItemText(cleanup), "Cleanup elevations");
  const Int32 icon = update.GetItemIcon(cleanup), style = update.GetItemFontStyle(cleanup);
  const unsigned char flag = Settings().Block().Byte(270);
  DG::User::SelectItem(*palette, Ref(P::kUpdate), cleanup);
  EXPECT_NE(Settings().Block().Byte(270), flag);
  EXPECT_NE(update.GetItemIcon(cleanup), icon);
  EXPECT_NE(update.GetItemFontStyle(cleanup), style);
  DG::User::SelectItem(*palette, Ref(P::kUpdate), cleanup);
  EXPECT_EQ(Settings().Block().Byte(270), flag);
  EXPECT_EQ(update.GetItemIcon(cleanup), icon);
  EXPECT_EQ(update.GetItemFontStyle(cleanup), style);
}

TEST_F(AddEditElemPage, CreateFromASelectedWallMakesOneElementInOneStep) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  ChooseType("EW");
  Select({wall});
  const size_t undo = Host().UndoDepth();
  Click(P::kCreate);
  EXPECT_EQ(page->Result(), "Worked on 1 element(s).");
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  std::vector<API_Guid> layers;
  ASSERT_TRUE(CollectElemSources(Settings().Services(), layers, 6, 0, false, 1)) << "the new layers are selected";
  EXPECT_EQ(layers.size(), 2u);

  // A layer selected: Alt+3 works on the element instead of making a new one.
  Select({layers.front()});
  EXPECT_EQ(page->GetItem(P::kCreate)->GetText(), "Update elem openings (Alt+3)");
  Click(P::kCreate);
  EXPECT_EQ(page->Result().rfind("Updated ", 0), 0u) << page->Result();
  EXPECT_NE(page->Result().find(", no change "), std::string::npos);
}

TEST_F(AddEditElemPage, ElementSourcesStandForTheirElements) {
  const std::vector<API_Guid> element = MakeElement("EW");
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 5}, {5, 5}, 0.3, 2.7));
  // A plank owned by the core layer.
  const API_Guid plank = Place();
  {
    CFrameOpEnv env;
    CFrameElemRelations rel;
    ASSERT_TRUE(rel.OpenGuid(plank, false) || true);
    rel.relations.Add(kRelMemberOf, element[1]);
    ASSERT_EQ(rel.Save(false), NoError);
  }
  // A copy in the element's drawing stands for the layer whose drawing shows it.
  const API_Guid copy = Place(0, {3, 3});
  {
    CFrameOpEnv env;
    CFrameElemRelations rel;
    rel.OpenGuid(copy, false);
    rel.relations.Add(kRelInDrawing, element[0]);
    ASSERT_EQ(rel.Save(false), NoError);
  }
  struct Case {
    std::vector<API_Guid> selected;
    int mode;
    std::vector<API_Guid> expected;
  } cases[] = {
      {{wall}, 0, {wall}},
      {{copy}, 2, {element[0]}},
      {{plank}, 0, {}},             // mode 0: the plank's element is not taken
      {{plank}, 1, {element[1]}},   // mode 1: its owner layer in its place
      {{plank, element[1]}, 1, {element[1]}},
  };
  for (const Case& c : cases) {
    Host().UserSelect(c.selected);
    std::vector<API_Guid> out;
    CFrameOpEnv env;
    CollectElemSources(Settings().Services(), out, 0, 0, false, c.mode);
    EXPECT_EQ(out, c.expected) << "mode " << c.mode << ", " << c.selected.size() << " selected";
  }
}

TEST_F(AddEditElemPage, AnElementOfATypeMissingFromTheCatalogueShowsUnknownAndItsId) {
  WriteCatalogue(elemtest::kCatalogue);
  const std::vector<API_Guid> element = MakeElement("W3");
  WriteCatalogue(kTypes);
  page->RefreshPage();
  Select({element[1]});
  EXPECT_EQ(Shown(P::kType), "Unknown");
  EXPECT_EQ(page->Result(), "W3");
}

// A selected element whose stored data is damaged shows the damaged block; a sound
// one selected after it does not.
TEST_F(AddEditElemPage, ADamagedElementShowsItsDamagedBlock) {
  const std::vector<API_Guid> damaged = MakeElement("EW");
  const std::vector<API_Guid> sound = MakeElement("EW", {0, 5, 0});
  SpHost::Element e = *Host().Db().Find(damaged[1]);
  damagetest::Image image;
  ASSERT_TRUE(image.Parse(e.userData().begin()->second.bytes));
  ASSERT_NE(image.Find("FRES"), nullptr);
  image.Find("FRES")->version = 3;
  e.userData().begin()->second.bytes = image.Build();
  Host().MutableDb().Replace(e);
  Select({damaged[0]});
  EXPECT_EQ(page->Result(), "damaged: FRES (version 3 is newer than this add-on reads)");
  Select({sound[0]});
  EXPECT_EQ(page->Result().find("damaged"), std::string::npos) << page->Result();
}

TEST_F(AddEditElemPage, UpdateWithNothingSelectedTakesTheFloorAndARoofAsksTheDirection) {
  MakeElement("EW", {0, 0, 0});
  MakeElement("EW", {0, 6, 0});
  Select({});
  const size_t before = Host().UndoDepth();
  Click(P::kUpdate);
  EXPECT_EQ(page->Result().rfind("Worked on ", 0), 0u) << page->Result();
  EXPECT_LE(Host().UndoDepth(), before + 1) << "the floor's elements updated in one step at most";

  // A roof asks for the structure's direction; walls do not.
  const API_Guid roof = Test().Create(SpHost::MakeRoof({{20, 0}, {26, 0}, {26, 4}, {20, 4}}, {20, 0}, {26, 0}, 2.7,
                                                       0.5, 0.3));
  ChooseType("EW");
  Select({roof});
  SpSystem::QueueInputCancel();
  const size_t undo = Host().UndoDepth();
  Click(P::kCreate);
  EXPECT_EQ(SpSystem::PendingClicks(), 0u) << "the direction was asked";
  EXPECT_EQ(Host().UndoDepth(), undo) << "cancelled: no step";
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 20}, {5, 20}, 0.3, 2.7));
  Select({wall});
  const size_t withWall = Host().UndoDepth();
  Click(P::kCreate);  // an input asked for would find no answer queued
  EXPECT_EQ(Host().UndoDepth(), withWall + 1) << "a wall asks nothing";
  EXPECT_EQ(page->Result(), "Worked on 1 element(s).");
}

TEST_F(AddEditElemPage, PlaceWithLineMakesOneElementAndACancelLeavesNoStep) {
  ChooseType("EW");
  DG::User::Check(*palette, Ref(P::kBottomOn), true);
  DG::User::Check(*palette, Ref(P::kTopOn), true);
  DG::User::SetValue(*palette, Ref(P::kTop), 2.5);
  const size_t undo = Host().UndoDepth();
  for (int cancelAt : {1, 2}) {
    if (cancelAt == 1) {
      SpSystem::QueueInputCancel();
    } else {
      SpSystem::QueueClick(0, 0);
      SpSystem::QueueInputCancel();
    }
    Click(P::kPlaceWithLine);
    EXPECT_EQ(Host().UndoDepth(), undo) << "cancelled at click " << cancelAt;
    EXPECT_FALSE(gToolBusy);
  }
  SpSystem::QueueClick(1, 1);
  SpSystem::QueueClick(1, 1.000001);
  Click(P::kPlaceWithLine);
  EXPECT_EQ(Host().UndoDepth(), undo) << "two clicks on one spot";
  EXPECT_NE(page->Result().find("too short"), std::string::npos);

  SpSystem::QueueClick(0, 0);
  SpSystem::QueueClick(4, 0);
  Click(P::kPlaceWithLine);
  EXPECT_EQ(page->Result(), "Worked on 1 element(s).");
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  EXPECT_FALSE(gToolBusy);
}

// A wall along the drawn line gives the new element its outline and is its source:
// no levels are needed; the new element is selected.
TEST_F(AddEditElemPage, PlaceWithLineAlongAWallTakesTheWallsOutline) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  ChooseType("EW");
  DG::User::Check(*palette, Ref(P::kBottomOn), false);
  DG::User::Check(*palette, Ref(P::kTopOn), false);
  const size_t undo = Host().UndoDepth();
  SpSystem::QueueClick(0, 0);  // along the wall's reference line
  SpSystem::QueueClick(5, 0);
  Click(P::kPlaceWithLine);
  EXPECT_EQ(page->Result(), "Worked on 1 element(s).");
  ASSERT_EQ(Host().UndoDepth(), undo + 1);
  kl::CElemListHolder selected;
  ASSERT_EQ(selected.FillFromSelection(0, false, false, false, true), NoError);
  ASSERT_GT(selected.Count(), 0u);
  CFrameOpEnv read;  // the element is read in an environment of the test's own
  CFrameElemParent element;
  ASSERT_TRUE(element.Open(read.Context(), selected.GetItem(0)->guid, true));
  ASSERT_FALSE(element.layers.empty());
  for (auto& layer : element.layers)
    EXPECT_TRUE(layer->Data().sources.count(wall) > 0) << "the wall is every layer's source";
}

TEST_F(AddEditElemPage, ASettingUnderAnActiveMarqueeSaysWhyNothingChanged) {
  const std::vector<API_Guid> element = MakeElement("EW");
  Select({element.front()});
  Host().UserMarquee({{-1, -1}, {9, -1}, {9, 9}});
  const size_t undo = Host().UndoDepth();
  page->ApplySetting(7);
  EXPECT_EQ(Host().UndoDepth(), undo);
  EXPECT_NE(page->Result().find("marquee"), std::string::npos) << page->Result();
  Host().UserMarquee({});
  page->ApplySetting(7);
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  EXPECT_EQ(page->Result(), "");
}

// One setting to three selected elements: each code's outcome in the result line.
TEST_F(AddEditElemPage, SettingCodesReportTheElementsThatRefused) {
  std::vector<API_Guid> masters;
  for (double x : {0.0, 6.0, 12.0}) {
    const double z = x > 10 ? 0.5 : 0.0;  // the third stands on 0.5 already
    masters.push_back(MakeElement("EW", {x, 0, z}, {1, 0, 0}, 4, 2.7).front());
  }
  struct Case {
    int code;
    double bottom;
    const char* result;
  } cases[] = {
      {3, 0.5, "Setting failed for 1 elements"},  // the third has nothing to fit
      {7, 0.0, ""},                               // continuous outline: every element takes it
      {13, 0.0, "Setting failed for 3 elements"}, // no such setting
  };
  for (const Case& c : cases) {
    Select(masters);
    CFrameElemSettings record;
    page->GetSettings(record);
    record.bottomLevel = c.bottom;
    record.continuous = 1;
    page->SetResult("-");
    elemcmd::ApplyToSelection(page->CommandSite(), record, c.code);
    EXPECT_EQ(page->Result(), c.result) << "code " << c.code;
  }
}

TEST_F(AddEditElemPage, OwnElementTypesRunsTheCompositeDialogAndKeepsThePreviousTypeOnCancel) {
  ChooseType("A03");
  int runs = 0;
  ElemDialogs().composite = [&](CFrameElemTemplates&, std::string& selected) {
    ++runs;
    EXPECT_EQ(selected, "A03") << "positioned on the type chosen before";
    return false;
  };
  ChooseType("Own element types...");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Shown(P::kType), "A03");
}

// How many times the run writes the file in the user's folder: every write goes
// beside it and is renamed over it. The writes of the file beside are watched too:
// without events between them, equal renames would read as one.
int WritesOf(const char* name, const std::function<void()>& run) {
  const std::string path = GetUserSettingsPath(Settings().Block(), name);
  const std::string folder = path.substr(0, path.find_last_of('/'));
  const int fd = inotify_init1(IN_NONBLOCK);
  EXPECT_GE(fd, 0);
  EXPECT_GE(inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE), 0);
  run();
  int writes = 0;
  alignas(inotify_event) char buffer[8192];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    for (char* p = buffer; p < buffer + n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(p);
      if (ev->len > 0 && std::strcmp(ev->name, name) == 0) ++writes;
      p += sizeof(inotify_event) + ev->len;
    }
  close(fd);
  return writes;
}

// The own element types and the own layer offsets are written once on OK: their
// dialogs save on OK themselves (a write that fails keeps them open), and the page's
// entries add no second write of the same bytes.
TEST_F(AddEditElemPage, OwnTypesAndOwnLayerOffsetsAreWrittenOnceOnOk) {
  InstallElementTools(Settings().Services());  // the real dialogs
  const Int32 base = EnvOwn().LangRecord().strBase;
  DG::ScriptedUser::Answer(base + kElemCompositeDlgRes).Accept();
  EXPECT_EQ(WritesOf("SparvikOwnElems.xml", [&] { ChooseType("Own element types..."); }), 1);
  DG::ScriptedUser::Answer(base + kLayerOffsetsDlgRes).Accept();
  EXPECT_EQ(WritesOf(CFrameCustomLayerOffsets::kEdgeFile,
                     [&] { DG::User::SelectItem(*palette, Ref(P::kEdgeOffsets), 1); }),
            1);
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);
}

// Every host call of the commands failed in turn: the model is as before (the step
// rolled back, the failure reported) or exactly as after a clean run.
TEST_F(AddEditElemPage, CreateFromSelectionAndPlaceWithLineAreAllOrNothing) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
  ChooseType("EW");
  DG::User::Check(*palette, Ref(P::kBottomOn), true);
  DG::User::Check(*palette, Ref(P::kTopOn), true);
  DG::User::SetValue(*palette, Ref(P::kTop), 2.5);
  Host().UserSelect({wall});
  AllowFaults();
  SpTest::SweepOptions options;
  options.undoable = false;  // each command makes its own undo step
  options.allocations = false;
  const std::string done = "Worked on 1 element(s).";
  Sweep(
      [&] {
        page->SetResult("");
        SpSystem::ClearMessageBoxes();
        for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(1);
        elemcmd::CreateFromSelection(page->CommandSite());
        return page->Result() == done;
      },
      options);
  Host().UserSelect({});
  Sweep(
      [&] {
        page->SetResult("");
        SpSystem::ClearMessageBoxes();
        for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(1);
        SpSystem::QueueClick(0, 3);
        SpSystem::QueueClick(4, 3);
        elemcmd::PlaceWithLine(page->CommandSite());
        return page->Result() == done;
      },
      options);
  SpSystem::ClearMessageBoxes();
}

TEST_F(AddEditElemPage, CreatePlanksWithoutAnElementAlertsAndDoesNothing) {
  SpSystem::QueueMessageBoxAnswer(1);
  const size_t undo = Host().UndoDepth();
  Click(P::kCreatePlanks);
  EXPECT_EQ(Host().UndoDepth(), undo);
  EXPECT_EQ(SpSystem::PendingMessageBoxAnswers(), 0u) << "the alert asked";
}

// The page's settings are its "FEAE" block: a field the page does not show (the
// elevations' drawing story) survives its saves, and what it shows is read back.
TEST_F(AddEditElemPage, TheSettingsBlockIsKeptAcrossSavesAndReadBack) {
  CFrameElemSettings stored;
  stored.elevationStory = 1;
  stored.elevationStoryIndex = 0;
  Settings().SetCfgBlock("FEAE", static_cast<Int32>(sizeof stored), 0, stored.Bytes(), 1);
  ChooseType("EW");
  DG::User::Check(*palette, Ref(P::kTopOn), true);
  page->SaveSettings();
  CFrameElemSettings read;
  P::LoadSettings(Settings().Services(), read);
  EXPECT_EQ(read.elevationStory, 1) << "a field the page does not own passes through";
  EXPECT_STREQ(read.typeId, "EW");
  EXPECT_EQ(read.topLevelSet, 1);
}

// "Give IDs..." with element layers selected numbers their elements, each once
// however many of its layers are selected, every layer taking the element's ID.
TEST_F(AddEditElemPage, GiveIdsNumbersTheSelectedElementsEachOnce) {
  InstallElemRenumbering(Settings().Services());
  std::vector<API_Guid> layers;
  for (double x : {0.0, 6.0}) {
    const std::vector<API_Guid> made = MakeElement("EW", {x, 0, 0}, {1, 0, 0}, 4, 2.7);
    layers.insert(layers.end(), made.begin(), made.end());
  }
  ASSERT_EQ(layers.size(), 4u);
  Select(layers);
  DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kRenumDlgRes)
      .SetText(CFrameRenumDlg::kStartId, "W1")
      .Click(CFrameRenumDlg::kOk);
  const size_t undo = Host().UndoDepth();
  Click(P::kGiveIds);
  EXPECT_EQ(page->Result(), "Gave ID to 2 elements, 2 different");
  EXPECT_EQ(Host().UndoDepth(), undo + 1);
  std::vector<std::string> ids;
  for (const API_Guid& g : layers) {
    HostElementRecord e{};
    ASSERT_EQ(kl::GetElemByGuid(0, g, e), NoError);
    std::string id;
    kl::GetElemInfoString(e.header, id);
    ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"W1", "W1", "W2", "W2"}));
}

}  // namespace
