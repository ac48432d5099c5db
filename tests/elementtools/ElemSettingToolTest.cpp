// The options page of the element palette driven by the scripted user: the option
// groups and their sections, autoreset, the marks and Apply's enabling, Settings,
// Apply on the selected elements (rows sharing settings last, a failing element
// dropped whole, all or nothing under the fault sweep), the collapsed-groups mask
// and a button option's pre-set loop.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "ElemPageFixture.hpp"
#include "ElementTools/ElemSettingTool.hpp"
#include "ElementTools/ElemToolRun.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using elemtest::ElemPageFixture;
using elemtest::PagePalette;
using T = CFrameElemSettingTool;

// The process id keeps test processes running side by side from sharing one file. Catalogue writes
// this path into the scripts, and SetUp and Notes use it again, so it has to come out the same
// throughout a run.
std::string NotePath() { return testing::TempDir() + "sparvik-option-page-notes-" + std::to_string(::getpid()) + ".txt"; }

// Groups Framing, Openings and Empty; "shared" takes its settings from "studs" and
// comes first in its group; "a" resets "b" and "c"; "bad" fails on the element
// named by failOn; the button option "refresh" cancels at its third element.
std::string Catalogue() {
  // The settings and options go in just before the first closing elem tag of the shared catalogue.
  // That tag must be there: without it find gives npos and insert throws.
  std::string text = elemtest::kCatalogue;
  // The path is pasted between double quotes into the Lua source of note, so it must hold nothing
  // that Lua would read as a quote or an escape.
  const std::string notes = NotePath();
  // note appends and closes the file on each call, so the lines of separate scripts stand in call
  // order and are complete when Notes reads them. "bad" counts its Set calls and raises an error
  // on the second. "refresh" sets its counter to zero in OnPreSet, and its third Set raises
  // gbCancel without writing a note.
  text.insert(text.find("</elem>"), R"(<settings><scripts><script id="note"><![CDATA[
function note(s) local f = io.open(")" + notes + R"(", "a") f:write(s, "\n") f:close() end
]]></script></scripts></settings>
<options>
  <optiongroups><group id="framing" name="Framing"/><group id="openings"/><group id="empty" name="Empty"/></optiongroups>
  <option id="shared" groupid="framing" idsettings="studs"><script ref="note">
function Set(s) note("Set shared " .. s) end
function Reset(s) note("Reset shared") end
function Settings(s) return "never" end
</script></option>
  <option id="studs" groupid="framing"><script ref="note">
function Set(s) note("Set studs " .. s) end
function Reset(s) note("Reset studs") end
function Settings(s) if s == "cancel" then return nil end return "studs=1" end
</script></option>
  <option id="a" groupid="openings" autoreset="b,c"><script ref="note">
function Set(s) note("Set a") end function Reset(s) note("Reset a") end</script></option>
  <option id="b" groupid="openings"><script ref="note">
function Set(s) note("Set b") end function Reset(s) note("Reset b") end</script></option>
  <option id="c" groupid="openings"><script ref="note">
function Set(s) note("Set c") end function Reset(s) note("Reset c") end</script></option>
  <option id="bad" groupid="nowhere"><script ref="note">
calls = 0
function Set(s) calls = calls + 1 if calls == 2 then error("bad element") end note("Set bad") end
function Reset(s) end</script></option>
  <option id="o'q]" name="Quoted"><script>function Set(s) end function Reset(s) end</script></option>
  <option id="refresh" type="button" name="Refresh markings"><script ref="note">
function OnPreSet() calls = 0 note("OnPreSet") end
function Set(s) calls = calls + 1 if calls == 3 then gbCancel = true else note("Set refresh") end end</script></option>
</options>)");
  return text;
}

// Drives the page as a user would and watches it from two sides: the notes show which script
// functions ran and in what order, and State shows what was stored with an element. The palette
// opens only at the first Page call, so a test can create or select elements before the page reads
// them.
struct OptionsPage : ElemPageFixture {
  // Notes left by an earlier test would mix with this one's, so the file goes first. The catalogue
  // has to be written before Page opens the palette, as the rows are built from it.
  void SetUp() override {
    ElemPageFixture::SetUp();
    std::remove(NotePath().c_str());
    WriteCatalogue(Catalogue());
  }
  // The palette is closed while the base fixture still stands. It is null when a test never opened
  // the page.
  void TearDown() override {
    if (palette != nullptr) palette->SendCloseRequest();
    ElemPageFixture::TearDown();
  }
  // The first call opens the palette and later ones return the same page. Some tests call it just
  // for that effect, and after a test has set palette to null it opens a new one.
  T& Page() {
    if (palette == nullptr) palette = Open<T>();
    return palette->Current();
  }
  // Looks the row up anew on each call. RefreshPage rebuilds the groups, so a reference kept
  // across a refresh must not be used.
  T::COptionRow& Row(const char* id) {
    T::COptionRow* row = Page().FindRow(id);
    EXPECT_NE(row, nullptr) << id;
    return *row;
  }
  // Goes through the panel, so the page's own handling of the click runs, with autoreset, marks
  // and automatic apply. Tests that need a real change call it with false and then true, whatever
  // the box showed before.
  void CheckRow(const char* id, bool on) {
    DG::CheckBox& check = *Row(id).check;
    DG::User::Check(*check.GetPanel(), check.GetId(), on);
  }
  void ClickItem(DG::Item& item) { DG::User::Click(*item.GetPanel(), item.GetId()); }
  // The page opens with automatic apply on, where a click on a row is applied at once. Tests that
  // gather marks for one Apply switch it off first.
  void SetAuto(bool on) { DG::User::Check(Page().Strip(), T::kApplyAuto, on); }
  // Apply with the one row "a" changed: the elements saved.
  int ApplyRowA() {
    // Marks left by the run before are cleared, so each run of a sweep asks Apply for the same
    // work.
    for (T::COptionGroup& g : Page().Groups())
      for (auto& row : g.rows) row->changed = 0;
    // The mark is set directly and not by a click, which would bring in the autoreset of "b" and
    // "c" as well.
    Row("a").changed = T::kStateChanged;
    return Page().Apply();
  }
  // Reading also deletes the file, so each call returns just the lines written since the last one,
  // and a call whose result is dropped clears the preparation's notes. With no file the list is
  // empty.
  static std::vector<std::string> Notes() {
    std::ifstream in(NotePath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove(NotePath().c_str());
    return lines;
  }
  // The element option XML's state of the option on the element of the layer.
  static int State(const API_Guid& layer, const char* id) {
    // The element is opened again here, so the answer comes from what was stored and not from the
    // page. The tests expect 1 after a Set, 0 after a Reset and -1 where the option was never
    // saved.
    CFrameOpEnv env;
    CFrameElemParent element;
    element.Open(GetOpEnvX().Context(), layer, true);
    return GetOptionState(element.GetMasterElemX().Data().xml.Options(), id);
  }
  // A test that closes the palette itself must set this to null, or TearDown sends a second close
  // request to it.
  PagePalette<T>* palette = nullptr;
};

TEST_F(OptionsPage, GroupsGetSectionsAndTheDefaultGroupIsMadeOnce) {
  std::vector<std::string> shown;
  for (const T::COptionGroup& g : Page().Groups())
    if (g.section != nullptr) shown.push_back(g.id + ":" + g.name + ":" + std::to_string(g.rows.size()));
  // "openings" has no name, so its id is shown. The default group's three rows are "bad", whose
  // groupid matches no group, and "o'q]" and "refresh", which have none.
  EXPECT_EQ(shown, (std::vector<std::string>{"framing:Framing:2", "openings:openings:3", "default:Default:3"}))
      << "no section for a group without options; an unknown groupid lands in the default group";
  EXPECT_EQ(Row("studs").settings->GetText(), "Settings...");
  EXPECT_EQ(Row("studs").reset->GetText(), "Reset");
  EXPECT_EQ(Row("shared").settings, nullptr) << "a row sharing its settings has no Settings buttons";
  EXPECT_NE(Row("refresh").button, nullptr);
  EXPECT_EQ(Row("refresh").button->GetText(), "Refresh markings");

  EXPECT_TRUE(Page().Strip().applyAuto.IsChecked());
  EXPECT_FALSE(Page().Strip().apply.IsEnabled()) << "no Apply under Apply automatically";
  SetAuto(false);
  EXPECT_TRUE(Page().Strip().apply.IsEnabled());

  Page().RefreshPage();
  // The four are framing, openings, empty and default. The empty group is kept in the list though
  // it has no section, and groups added twice would raise the count.
  EXPECT_EQ(Page().Groups().size(), 4u) << "a second refresh rebuilds the groups";
  // The box was switched off above, so this shows that a refresh turns it on again.
  EXPECT_TRUE(Page().Strip().applyAuto.IsChecked());
}

TEST_F(OptionsPage, AnOptionsCheckBoxShowsItsTextAsItsToolTip) {
  DG::CheckBox& check = *Row("a").check;
  // A different tooltip is set on purpose: the check box must show its text in spite of it, while
  // the button below keeps what it was given.
  check.SetTooltip(std::string("resource help"));
  EXPECT_EQ(DG::User::HoverTooltip(*check.GetPanel(), check.GetId()), check.GetText());
  EXPECT_FALSE(check.GetText().empty());
  DG::Button& settings = *Row("studs").settings;
  settings.SetTooltip(std::string("resource help"));
  EXPECT_EQ(DG::User::HoverTooltip(*settings.GetPanel(), settings.GetId()), "resource help") << "other items keep theirs";
}

TEST_F(OptionsPage, AutoresetMarksThreeAndOneApplySetsAndResetsThem) {
  const std::vector<API_Guid> wall = MakeElement("W3");
  Page();
  SetAuto(false);
  // "b" and "c" start checked, so that checking "a" has something to reset.
  for (const char* id : {"b", "c"}) CheckRow(id, true);
  CheckRow("a", false);
  // The marks of the preparing clicks are wiped, so the three marks found below can only come from
  // the one click on "a".
  for (const char* id : {"a", "b", "c"}) Row(id).changed = 0;
  CheckRow("a", true);
  EXPECT_FALSE(Row("b").check->IsChecked());
  EXPECT_FALSE(Row("c").check->IsChecked());
  for (const char* id : {"a", "b", "c"}) {
    EXPECT_EQ(Row(id).changed, T::kStateChanged) << id;
    EXPECT_EQ(Row(id).check->GetFontStyle(), 16) << id;
  }
  Notes();
  Select({wall[1]});
  DG::User::Click(Page().Strip(), T::kApply);
  // One Apply handles all three marked rows: "a" is checked and gets Set, "b" and "c" are
  // unchecked and get Reset.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Set a", "Reset b", "Reset c"}));
  EXPECT_EQ(Page().Strip().result.GetText(), "Worked on 1 element(s).");
  EXPECT_EQ(State(wall[0], "a"), 1);
  // A reset option is stored as off, 0, which differs from the -1 of one never stored.
  EXPECT_EQ(State(wall[0], "b"), 0);
  EXPECT_EQ(Row("a").check->GetFontStyle(), 0) << "the marks go with the apply";
}

TEST_F(OptionsPage, SettingsReachTheSharingRowWhichIsWrittenLast) {
  const std::vector<API_Guid> wall = MakeElement("W3");
  Page();
  SetAuto(false);
  // The Settings function of "studs" returns "studs=1", and both rows' Set calls receive that text
  // below. The "never" from the function of "shared" must not turn up anywhere.
  ClickItem(*Row("studs").settings);
  EXPECT_EQ(Row("studs").changed, T::kSettingsChanged);
  EXPECT_EQ(Row("shared").changed, T::kSettingsChanged) << "the row sharing the settings";
  EXPECT_EQ(Row("studs").settings->GetFontStyle(), 16);
  EXPECT_TRUE(Row("studs").reset->IsEnabled());
  Notes();
  Select({wall[0]});
  DG::User::Click(Page().Strip(), T::kApply);
  // Only settings changed: each checked option is reset and set again; the sharing
  // row after every other row though it comes first.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Reset studs", "Set studs studs=1", "Reset shared", "Set shared studs=1"}));
  CFrameOpEnv env;
  CFrameElemParent element;
  element.Open(GetOpEnvX().Context(), wall[0], true);
  XMLItem options = element.GetMasterElemX().Data().xml.Options(), shared, studs;
  // GetElemOptionNode returns false when it has found the node, hence ASSERT_FALSE ahead of each
  // use.
  ASSERT_FALSE(GetElemOptionNode(options, "shared", &shared, false));
  ASSERT_FALSE(GetElemOptionNode(options, "studs", &studs, false));
  EXPECT_EQ(shared.GetTextCount(), 0) << "a sharing row keeps no settings of its own";
  ASSERT_EQ(studs.GetTextCount(), 1);
  EXPECT_STREQ(studs.GetText(0), "studs=1");
}

// An element selected by one of its planks shows its own options, as Apply works on
// it: not the defaults, where an option never stored shows on.
TEST_F(OptionsPage, AnElementSelectedByAPlankShowsItsOwnOptions) {
  const std::vector<API_Guid> wall = MakeElement("W3");
  const std::vector<API_Guid> studs = Studs(wall[0], {0.5});
  ASSERT_FALSE(studs.empty());
  Select({studs.front()});
  Page();
  EXPECT_FALSE(Row("a").check->IsChecked()) << "the element has no option \"a\"";
  Notes();
  // Automatic apply is still on, so this click alone runs Set and stores the option, with no click
  // on Apply.
  CheckRow("a", true);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Set a"}));
  EXPECT_EQ(State(wall[0], "a"), 1);
}

TEST_F(OptionsPage, AFailingElementKeepsNothingAndTheOnesBeforeAreCounted) {
  const std::vector<API_Guid> one = MakeElement("W3"), two = MakeElement("W3", {0, 5, 0});
  Page();
  SetAuto(false);
  CheckRow("bad", false);
  CheckRow("bad", true);
  // The script fails on its second Set call, so the first wall is saved and the second one fails.
  Select({one[1], two[1]});
  // The answer is queued ahead, because the failure puts up a message box during the click below.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Click(Page().Strip(), T::kApply);
  EXPECT_EQ(Page().Strip().result.GetText(), "Worked on 1 element(s).");
  EXPECT_EQ(State(one[0], "bad"), 1);
  EXPECT_EQ(State(two[0], "bad"), -1) << "the failing element as it was";
  ASSERT_FALSE(SpSystem::MessageBoxLog().empty());
  EXPECT_NE(SpSystem::MessageBoxLog().back().text.find("bad element"), std::string::npos);
}

TEST_F(OptionsPage, OptionIdsAreComparedAsAttributes) {
  Page();
  CheckRow("o'q]", false);
  // No element is selected, so the click is looked for in the global option XML. The id holds an
  // apostrophe and a bracket, which would upset a lookup that pasted it into a quoted expression.
  XMLItem options = LoadGlobalOptionXml(Settings().Config()).Options(), node;
  ASSERT_FALSE(GetElemOptionNode(options, "o'q]", &node, false)) << "the quoted id is stored as it is";
  EXPECT_STREQ(node.GetAttr("state"), "0");
  CheckRow("o'q]", true);
  options = LoadGlobalOptionXml(Settings().Config()).Options();
  ASSERT_FALSE(GetElemOptionNode(options, "o'q]", &node, false));
  EXPECT_STREQ(node.GetAttr("state"), "1");
}

TEST_F(OptionsPage, AButtonOptionCancelledAtTheThirdElementReportsTwo) {
  std::vector<API_Guid> walls;
  for (int i = 0; i < 4; ++i) walls.push_back(MakeElement("W3", {0, 3.0 * i, 0})[1]);
  Page();
  Select(walls);
  Notes();
  ClickItem(*Row("refresh").button);
  // The first two Set calls note themselves, the third raises gbCancel and does not count, and the
  // fourth wall is never reached.
  EXPECT_EQ(Page().Strip().result.GetText(), "Worked on 2 element(s).");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"OnPreSet", "Set refresh", "Set refresh"}));
}

TEST_F(OptionsPage, CollapsedGroupsStayCollapsedAfterARestart) {
  const std::string cfg = Test().Root() + "SparvikMain.cfg";
  Settings().ReadCfg(cfg);
  Page();
  kl::CAcadRollDownChild& second = *Page().Groups()[1].section;
  DG::User::Click(*palette, second.GetHeader()->GetId());
  EXPECT_FALSE(second.IsExpanded());
  // The mask has one bit for each group by its index: group 1 collapsed gives 1 << 1 = 2.
  EXPECT_EQ(Settings().Block().GetInt(kElemOptionGroupsCollapsed), 2);
  EXPECT_TRUE(Settings().WriteCfgFile());
  palette->SendCloseRequest();
  palette = nullptr;
  // Set to zero so that the collapsed state can only come back from the file read next.
  Settings().Block().SetInt(kElemOptionGroupsCollapsed, 0);
  Settings().ReadCfg(cfg);  // the add-on started again
  EXPECT_FALSE(Page().Groups()[1].section->IsExpanded());
  EXPECT_TRUE(Page().Groups()[0].section->IsExpanded());
  EXPECT_TRUE(Page().ResizePalette()) << "the page sizes the palette itself";
  EXPECT_EQ(palette->GetClientHeight(), Page().WantedHeight());
}

TEST_F(OptionsPage, ApplyIsAllOrNothing) {
  const std::vector<API_Guid> one = MakeElement("W3"), two = MakeElement("W3", {0, 5, 0});
  Page();
  SetAuto(false);
  CheckRow("a", false);
  CheckRow("a", true);
  Select({one[1], two[1]});
  SpTest::SweepOptions options;
  options.undoable = false;     // Apply makes its own undo step
  options.allocations = false;  // host calls only
  // The body succeeds only when both walls are saved, so an apply that saved just one does not
  // pass for a clean run.
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(),
      [&] { return ApplyRowA() == 2; },
      options);
  // Without a single failure met, the sweep would have shown nothing about all or nothing.
  EXPECT_GT(r.failures, 0u);
}

// Applying an option to a sound wall and a damaged one (its core's tilt no number):
// all or nothing under every single host failure; a clean run saves the option on
// both and leaves the damaged block as stored.
TEST_F(OptionsPage, ApplyBesideADamagedElementIsAllOrNothing) {
  const std::vector<API_Guid> damaged = MakeElement("W3"), sound = MakeElement("W3", {0, 5, 0});
  DamageLayerTilt(damaged[1]);
  Page();
  SetAuto(false);
  CheckRow("a", false);
  CheckRow("a", true);
  Select({damaged[1], sound[1]});
  SpTest::SweepOptions options;
  options.undoable = false;     // Apply makes its own undo step
  options.allocations = false;  // host calls only
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(),
      [&](std::string& result) {
        // The sweep accepts any count above zero and gets the count as its result text. The exact
        // count of 2 is checked after the sweep, with no failure injected.
        const int saved = ApplyRowA();
        result = std::to_string(saved) + " saved";
        return saved > 0;
      },
      options);
  EXPECT_GT(r.failures, 0u);
  EXPECT_EQ(ApplyRowA(), 2) << "the option is no part of the damaged block";
  EXPECT_TRUE(OpensDamaged(damaged[1])) << "the damaged block as stored";
}

}  // namespace
