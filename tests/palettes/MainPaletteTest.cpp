// The main palette: its buttons, pages, page table and tools page.
#include "Core/Lifecycle.hpp"
#include "Core/PrefsDlg.hpp"
#include "TimberFixture.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "Palettes/MainSelect.hpp"
#include "Plank/Relations.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpEnv.hpp"
#include "DG/PopUp.hpp"
#include "KlHost/AcadException.hpp"
#include <set>
#include "Palettes/MainTools.hpp"
#include "Palettes/ToolPaletteMain.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/Shell.hpp"

namespace {

struct Main : coretest::TimberFixture {
  void SetUp() override {
    coretest::TimberFixture::SetUp();
    InstallPaletteSet(Settings().Services());
    // The add-on's start installs the host's notifications: the selection page hears
    // of every selection change through them.
    ASSERT_EQ(LogsNotify().Install(), NoError);
    ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
    main = MainPalette();
    ASSERT_NE(main, nullptr);
  }
  bool OnPage(int n) {
    const Int32 resource = EnvOwn().LangRecord().strBase + (n == 1 ? kMainToolsRes : kMainSelectRes);
    return main->CurrentPage() != nullptr && main->CurrentPage()->GetResourceId() == resource;
  }
  int Count(const char* what) {
    int n = 0;
    for (const SpHost::Recorded& r : Host().Recordings()) n += r.what == what;
    return n;
  }
  void Select(const std::vector<API_Guid>& guids) { Host().UserSelect(guids); }
  // The GUIDs as texts, in a set: selections compare without their order.
  static std::set<std::string> Names(const std::vector<API_Guid>& guids) {
    std::set<std::string> out;
    for (const API_Guid& g : guids) out.insert(GS::Guid(g).ToString());
    return out;
  }
  std::set<std::string> Selected() { return Names(Host().Db().selection); }
  CFrameToolPaletteMain* main = nullptr;
};

TEST_F(Main, OpensOnItsRememberedPageLaidOutBelowTheButtons) {
  EXPECT_TRUE(OnPage(1));
  EXPECT_TRUE(main->Button(1).IsChecked());
  EXPECT_EQ(main->GetClientHeight(), kMainPaletteTop + 76);
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSelectButton), true);
  EXPECT_TRUE(OnPage(2));
  EXPECT_FALSE(main->Button(1).IsChecked());
  EXPECT_EQ(Settings().Block().GetInt(Frs1::kMainPage), 2);
  EXPECT_EQ(main->GetClientHeight(), kMainPaletteTop + 176);

  ASSERT_FALSE(ToggleToolPalette(kPalMain, 1));
  ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
  main = MainPalette();
  EXPECT_TRUE(OnPage(2)) << "the remembered page";
}

TEST_F(Main, PagesOutsideTheTableBuildPageOne) {
  for (int n : {0, 3, -7, 99}) {
    main->SelectPage(n);
    EXPECT_TRUE(OnPage(1)) << n;
    EXPECT_EQ(Settings().Block().GetInt(Frs1::kMainPage), 1) << n;
  }
}

TEST_F(Main, APageSwitchWhileInputIsPendingCancelsTheInput) {
  InteractiveInputFlag() = 1;
  const int before = Count("INCA");
  main->SelectPage(2);
  InteractiveInputFlag() = 0;
  EXPECT_TRUE(OnPage(1)) << "the page stays";
  EXPECT_EQ(Count("INCA"), before + 1);
  EXPECT_EQ(Settings().Block().GetInt(Frs1::kMainPage), 1);
}

TEST_F(Main, ActionButtonsRunAndUncheck) {
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kHelpButton), true);
  EXPECT_EQ(SpSystem::ShellOpenLog().size(), 1u) << "help without anchor opens the manual";
  EXPECT_FALSE(main->Button(5).IsChecked());
  DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kPrefsDlgRes).Cancel();
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSettingsButton), true);
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u) << "the settings dialog was shown";
  EXPECT_FALSE(main->Button(3).IsChecked());
  EXPECT_TRUE(OnPage(1));
}

// A command that throws is shown to the user, and its button springs back all the
// same: it never stays pressed.
TEST_F(Main, ACommandButtonIsReleasedWhenItsCommandThrows) {
  // No answer is queued for the settings dialog: opening it throws.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);  // the alert showing the failure
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSettingsButton), true);
  EXPECT_FALSE(main->Button(3).IsChecked());
  EXPECT_EQ(SpSystem::MessageBoxLog().size(), 1u) << "the failure is shown";
  EXPECT_TRUE(OnPage(1));
}

TEST_F(Main, ToolsPageOpensThePalettesAndKeepsTheSwitches) {
  DG::User::Click(*main, DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainTools::kTrussPaletteButton));
  EXPECT_FALSE(ToggleToolPalette(kPalTruss, 0));
  EXPECT_TRUE(DG::User::PressHotKey(*main, '9', DG::Key::Alt));
  EXPECT_FALSE(ToggleToolPalette(kPalFascia, 0));
  EXPECT_TRUE(DG::User::PressHotKey(*main, '0', DG::Key::Alt));
  EXPECT_EQ(Settings().Block().Byte(Frs1::kDumpSwitch), 1);
  EXPECT_NE(LogText().find("Alt+0 pressed"), std::string::npos);

  // Turning the automation off asks first, unless Shift is held.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  DG::User::Check(*main, DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainTools::kAutomationOff), true);
  EXPECT_EQ(Settings().Block().Byte(Frs1::kUpdateOff), 0);
  EXPECT_FALSE(static_cast<DG::CheckBox&>(DG::User::Find(*main, DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainTools::kAutomationOff))).IsChecked());
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  DG::User::Check(*main, DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainTools::kAutomationOff), true);
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, false);
  EXPECT_EQ(Settings().Block().Byte(Frs1::kUpdateOff), 1);
  EXPECT_EQ(main->GetTitle().rfind("Update automation off - ", 0), 0u);
  EXPECT_EQ(SpSystem::MessageBoxLog().size(), 1u);
}

// "Elem. object": a selected plank stands for the layer it belongs to; with "Select
// all composite layers" the layer's fellow layers come along; a plank owned without
// counting (flag 2) and a selection with no owner select nothing and alert.
TEST_F(Main, ElemObjectSelectsTheOwningLayersAndWithTheOptionEveryLayer) {
  std::vector<API_Guid> made;
  for (double x : {0.0, 1.0, 2.0, 3.0, 4.0}) made.push_back(Test().Create(SpHost::MakeWall({x, 0}, {x, 2}, 0.1, 2.5)));
  const API_Guid a = made[0], b = made[1], c = made[2], plank = made[3], loose = made[4];
  auto relate = [&](const API_Guid& from, std::vector<std::pair<Int32, API_Guid>> to, UInt8 flag2 = 0) {
    ASSERT_EQ(kl::CallUndoableCommand("relate",
                                      [&] {
                                        CFrameElemRelations r;
                                        r.OpenGuid(from, false);
                                        for (const auto& [type, g] : to) r.relations.Add(type, g, 0, flag2);
                                        return r.Save(false);
                                      }),
              NoError);
  };
  relate(a, {{kRelLayerLayer, b}, {kRelLayerLayer, c}});
  relate(plank, {{kRelMemberOf, a}});
  relate(loose, {{kRelMemberOf, b}}, 0x2);
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSelectButton), true);
  const DG::ItemRef owner = DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainSelect::kShowOwner);
  Select({plank});
  DG::User::Click(*main, owner);
  EXPECT_EQ(Selected(), Names({a})) << "the plank's layer alone";
  Select({plank});
  DG::User::SelectText(*main, owner, "Select all composite layers");
  EXPECT_EQ(Settings().Block().Byte(306), 1);
  DG::User::Click(*main, owner);
  EXPECT_EQ(Selected(), Names({a, b, c})) << "every layer of the element";
  Select({loose});
  EXPECT_FALSE(main->CurrentPage()->GetItem(CFrameMainSelect::kShowOwner)->IsEnabled())
      << "an owner that does not count is none: nothing to select";
}


// The other "Show related" buttons follow the selection's relations: a projection
// copy shows its master in the floor plan and in 3D; the master shows its copy in the
// element drawing and its projection copy in the dimension drawing; nothing related
// alerts string 3 and keeps the selection.
TEST_F(Main, ShowRelatedSelectsWhatEachButtonNamesThroughTheRelations) {
  std::vector<API_Guid> made;
  for (double x : {0.0, 1.0, 2.0, 3.0}) made.push_back(Test().Create(SpHost::MakeWall({x, 0}, {x, 2}, 0.1, 2.5)));
  const API_Guid master = made[0], copy = made[1], drawn = made[2], loose = made[3];
  auto relate = [&](const API_Guid& from, std::vector<std::pair<Int32, API_Guid>> to) {
    ASSERT_EQ(kl::CallUndoableCommand("relate",
                                      [&] {
                                        CFrameElemRelations r;
                                        r.OpenGuid(from, false);
                                        for (const auto& [type, g] : to) r.relations.Add(type, g, 0, 0);
                                        return r.Save(false);
                                      }),
              NoError);
  };
  relate(master, {{kRelProjCopy, copy}, {kRelDrawingCopy, drawn}});
  relate(copy, {{kRelMaster, master}});
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSelectButton), true);
  const auto name = [](const API_Guid& g) { return GS::Guid(g).ToString(); };
  struct Case {
    short button;
    API_Guid from;
    std::set<std::string> expected;
    int windowChanges;  // the floor plan made current first
  } cases[] = {
      {CFrameMainSelect::kShowInPlan, copy, {name(master)}, 1},
      {CFrameMainSelect::kShowIn3D, copy, {name(master)}, 0},
      {CFrameMainSelect::kShowElemDrawing, master, {name(drawn)}, 1},
      {CFrameMainSelect::kShowDimDrawing, master, {name(copy)}, 1},
      {CFrameMainSelect::kShowInPlan, loose, {name(loose)}, 1},  // an element is its own model element
  };
  for (const Case& c : cases) {
    Select({c.from});
    Host().ClearRecordings();
    SpSystem::ClearMessageBoxes();
    SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
    const bool alerts = false;
    DG::User::Click(*main, DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, c.button));
    EXPECT_EQ(Selected(), c.expected) << c.button;
    EXPECT_EQ(Count("CHWD"), c.windowChanges) << c.button;
    EXPECT_EQ(SpSystem::PendingMessageBoxAnswers(), alerts ? 0u : 1u) << c.button;
  }
  EXPECT_TRUE(Settings().RebuildRequested()) << "3D: the floor plan rebuilt on return";
  Select({loose});
  EXPECT_FALSE(main->CurrentPage()->GetItem(CFrameMainSelect::kShowElemDrawing)->IsEnabled()) << "nothing to show";
}

// The buttons follow the selection: each "Show related" button is enabled when it
// has something to select, "Multiply..." and "Reserve for TeamWork" with anything
// selected; item 7 names what it selects (the same material with a selection, else
// all of the story in the floor plan, all elsewhere).
TEST_F(Main, ButtonStatesFollowTheSelection) {
  std::vector<API_Guid> made;
  for (double x : {0.0, 1.0, 2.0, 3.0, 4.0}) made.push_back(Test().Create(SpHost::MakeWall({x, 0}, {x, 2}, 0.1, 2.5)));
  const API_Guid master = made[0], copy = made[1], layer = made[2], plank = made[3], drawn = made[4];
  auto relate = [&](const API_Guid& from, std::vector<std::pair<Int32, API_Guid>> to) {
    ASSERT_EQ(kl::CallUndoableCommand("relate",
                                      [&] {
                                        CFrameElemRelations r;
                                        r.OpenGuid(from, false);
                                        for (const auto& [type, g] : to) r.relations.Add(type, g, 0, 0);
                                        return r.Save(false);
                                      }),
              NoError);
  };
  relate(master, {{kRelProjCopy, copy}, {kRelDrawingCopy, drawn}});
  relate(copy, {{kRelMaster, master}});
  relate(plank, {{kRelMemberOf, layer}});
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSelectButton), true);
  auto item = [&](short id) -> DG::Item& {
    return *main->CurrentPage()->GetItem(id);
  };
  using S = CFrameMainSelect;
  const short buttons[] = {S::kShowInPlan, S::kShowIn3D, S::kShowElemDrawing, S::kShowOwner, S::kShowDimDrawing,
                           S::kMultiply,   S::kReserve};
  struct Case {
    std::vector<API_Guid> selection;
    Int32 window;
    std::string enabled;  // one letter per button above
    const char* selectAll;
  } cases[] = {
      {{master}, HostDatabaseType::FloorPlan, "11101", "Select same mat"},
      {{copy}, HostDatabaseType::FloorPlan, "11101", "Select same mat"},  // through its master
      {{drawn}, HostDatabaseType::ThreeD, "11000", "Select same mat"},    // related to nothing
      {{plank}, HostDatabaseType::FloorPlan, "11010", "Select same mat"},
      {{plank, copy}, HostDatabaseType::FloorPlan, "11111", "Select same mat"},
      {{}, HostDatabaseType::FloorPlan, "00000", "Select all from act storey"},
      {{}, HostDatabaseType::ThreeD, "00000", "Select all"},
  };
  for (const Case& c : cases) {
    Int32 window = c.window;
    ASSERT_EQ(HostDoCommand_ChangeWindow(&window, nullptr), NoError);
    Host().SendProjectEvent(kEvRebuild);
    Select(c.selection);
    std::string enabled;
    for (short id : buttons) enabled += item(id).IsEnabled() ? '1' : '0';
    const std::string expected = c.enabled + (c.selection.empty() ? "00" : "11");
    EXPECT_EQ(enabled, expected) << c.selection.size() << " selected, window " << c.window;
    EXPECT_EQ(item(S::kSelectSame).GetText(), c.selectAll) << c.window;
    EXPECT_EQ(item(S::kShowOwner).GetText(), "Elem. object");
  }
}

// Item 9 takes the usage of the last selected plank. "Select same mat" selects the
// planks of that plank's material (any letter case) and section, "Same usage" those
// whose usage matches one of item 9's patterns; with nothing selected in the floor
// plan item 7 selects every timber plank shown on the story, within the marquee when
// one is drawn. A plank hidden in plan and a loose object are never selected.
TEST_F(Main, SelectSameAndSameUsageSelectPlanksByMaterialSectionAndUsage) {
  auto set = [&](const API_Guid& g, const SpHost::Param& value) {
    auto params = Host().MutableDb().Edit(g)->memo().params.Edit();
    for (SpHost::Param& p : params)
      if (p.Name() == value.Name()) {
        p = value;
        return;
      }
    params.push_back(value);
  };
  auto plank = [&](double x, const char16_t* material, double width, const char16_t* usage) {
    const API_Guid g = Place(0, {x, 0});
    set(g, SpHost::TextParam("iMatId", material));
    set(g, SpHost::NumberParam("iWidth", HostParType::Length, width));
    set(g, SpHost::TextParam("iUsageId", usage));
    set(g, SpHost::NumberParam("iShowIn2D", HostParType::Integer, 1));
    set(g, SpHost::TextParam("iShow2dStrList", u"*"));
    return g;
  };
  const API_Guid a = plank(0, u"C24-45x95", 0.045, u"Weather board");
  const API_Guid b = plank(1, u"c24-45X95", 0.045, u"stud");
  const API_Guid c = plank(2, u"C24-45x95", 0.07, u"WEATHERPROOF");
  const API_Guid d = plank(3, u"KVH", 0.045, u"post");
  const API_Guid hidden = plank(4, u"C24-45x95", 0.045, u"weather");
  set(hidden, SpHost::NumberParam("iShowIn2D", HostParType::Integer, 0));
  const API_Guid chair = Place(this->chair, {5, 0});

  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSelectButton), true);
  using S = CFrameMainSelect;
  auto ref = [](short id) { return DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, id); };
  auto usage = [&] { return main->CurrentPage()->GetItem(S::kUsagePattern)->GetText(); };

  Select({chair, a});
  EXPECT_EQ(usage(), "Weather board") << "the last selected plank's usage";
  DG::User::Click(*main, ref(S::kSelectSame));
  EXPECT_EQ(Selected(), Names({a, b})) << "same material in any case and same section";
  Select({c});
  EXPECT_EQ(usage(), "WEATHERPROOF");

  DG::User::SetText(*main, ref(S::kUsagePattern), "weather*|Stud*");
  DG::User::Click(*main, ref(S::kSameUsage));
  EXPECT_EQ(Selected(), Names({a, b, c})) << "either pattern, any case";

  Select({});
  EXPECT_EQ(main->CurrentPage()->GetItem(S::kSelectSame)->GetText(), "Select all from act storey");
  DG::User::Click(*main, ref(S::kSelectSame));
  EXPECT_EQ(Selected(), Names({a, b, c, d})) << "every timber plank shown on the story";
  Select({});
  Host().UserMarquee({{-0.5, -0.5}, {1.5, -0.5}, {1.5, 0.5}, {-0.5, 0.5}});
  DG::User::Click(*main, ref(S::kSelectSame));
  EXPECT_EQ(Selected(), Names({a, b})) << "within the marquee";
}

// "Reserve for TeamWork": the selection, what relates to it and the planks its
// operations work on are reserved; what another member holds is logged (objects by
// ID) and selected; with Shift everything collected is selected, nothing reserved.
TEST_F(Main, ReserveForTeamWorkReservesTheRelatedElementsAndSelectsTheHeldOnes) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 3}, {4, 3}, 0.1, 2.5));
  const API_Guid plank = Place(0, {0, 0}), partner = Place(0, {1, 0}), loose = Place(0, {2, 0});
  {
    CFrameOpEnv env;
    env.Begin(false);
    IFramePlankHandler* p = GetPlankX(plank, true);
    std::unique_ptr<CFrameOpBase> lap = CFrameOpBase::CreateInstance(kOpLap);
    lap->record.assign(lap->Kind().masterSize, 0);
    lap->id = p->GetOps().NewOpId();
    lap->AddTarget(partner, 1);
    p->GetOps().AddOp(std::move(lap));
    p->GetRelations().Add(kRelMemberOf, wall);
    API_Guid gone{};
    gone.time_low = 0x7777;
    p->GetRelations().Add(kRelMemberOf, gone);  // an element no longer there
    ASSERT_TRUE(env.Close());
  }
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSelectButton), true);
  const DG::ItemRef reserve = DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainSelect::kReserve);
  auto reserved = [&] {
    std::vector<double> counts;
    for (const SpHost::Recorded& r : Host().Recordings())
      if (r.what == "TWRS") counts.push_back(r.values.at(0));
    return counts;
  };
  Select({plank});
  DG::User::Click(*main, reserve);
  EXPECT_EQ(reserved(), std::vector<double>{3}) << "the plank, its wall and its operation's target";
  EXPECT_EQ(LogText().find("Reserving"), std::string::npos);
  EXPECT_EQ(Selected(), Names({plank})) << "all reserved: the selection stays";

  Test().ReserveByOther(wall);
  Test().ReserveByOther(partner);
  Test().ReserveByOther(loose);
  Select({plank});
  DG::User::Click(*main, reserve);
  EXPECT_EQ(reserved(), (std::vector<double>{3, 1}));
  const std::string log = LogText();
  EXPECT_NE(log.find("Reserving elements failed (APIERR_NOTMINE).\nSelecting 10 first conflicted elements of total 2 "
                     "conflicts:"),
            std::string::npos)
      << log;
  const std::size_t id = log.find("\nID=");
  EXPECT_NE(id, std::string::npos);
  EXPECT_EQ(log.find("\nID=", id + 1), std::string::npos) << "the plank's partner is an object, the wall is not";
  EXPECT_EQ(Selected(), Names({wall, partner})) << "the held ones";

  Select({plank});
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  DG::User::Click(*main, reserve);
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, false);
  EXPECT_EQ(reserved().size(), 2u) << "Shift reserves nothing";
  EXPECT_EQ(Selected(), Names({plank, wall, partner}));

  // A project that is not shared: the host refuses, the log says so with no
  // conflicts, and the selection stays; Shift still selects what it collects.
  Host().MutableDb().teamwork = false;
  Select({plank});
  DG::User::Click(*main, reserve);
  EXPECT_EQ(reserved().size(), 2u);
  EXPECT_NE(LogText().find("Reserving elements failed (APIERR_REFUSEDCMD).\nSelecting 10 first conflicted elements of "
                           "total 0 conflicts:"),
            std::string::npos)
      << LogText();
  EXPECT_EQ(Selected(), Names({plank}));
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  DG::User::Click(*main, reserve);
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, false);
  EXPECT_EQ(Selected(), Names({plank, wall, partner}));
}

// The dumps after the automations: the one selected object's library part and its
// parameters, the project's autotexts, and the element whose GUID item 9 holds;
// each refusal is said in the log.
TEST_F(Main, ThePopupsDumpsLogTheLibPartAndTheAutoTextsAndSelectByGuid) {
  const API_Guid plank = Place(0, {0, 0});
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 3}, {4, 3}, 0.1, 2.5));
  Host().MutableDb().SetAutoText("PROJECTNAME", "Stuga");
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSelectButton), true);
  const DG::ItemRef popup = DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainSelect::kAutomations);
  auto& items = static_cast<DG::PopUp&>(*main->CurrentPage()->GetItem(CFrameMainSelect::kAutomations));
  const short n = items.GetItemCount();
  auto choose = [&](short entry) {
    DG::User::SelectItem(*main, popup, entry);
    EXPECT_EQ(items.GetSelectedItem(), 1) << "back on its first entry";
  };
  Select({plank});
  choose(short(n - 3));
  std::string log = LogText();
  EXPECT_NE(log.find("Libpart "), std::string::npos) << log;
  EXPECT_NE(log.find(" guid={"), std::string::npos) << log;
  EXPECT_NE(log.find("iWidth"), std::string::npos) << "its parameters follow";
  Select({wall});
  choose(short(n - 3));
  EXPECT_NE(LogText().find("Unsupported elem type"), std::string::npos);

  choose(short(n - 1));
  EXPECT_NE(LogText().find("AutoText[000] \"PROJECTNAME\" <PROJECTNAME> = \"Stuga\""), std::string::npos) << LogText();

  Select({});
  DG::User::SetText(*main, DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainSelect::kUsagePattern),
                    "no guid");
  choose(n);
  EXPECT_NE(LogText().find("Please enter the GUID into the edit box"), std::string::npos);
  DG::User::SetText(*main, DG::ItemRef::OnPage(CFrameToolPaletteMain::kTab, 1, CFrameMainSelect::kUsagePattern),
                    GS::Guid(wall).ToString());
  choose(n);
  EXPECT_EQ(Selected(), Names({wall}));
}

}  // namespace
