// "Element's settings" through the scripted user: the record shown and written back,
// a story or layer the project no longer has, Cancel, cut-plane heights relative to
// their reference, the enable rules, and page 1's "More settings..." storing what
// OK gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DG/PopUp.hpp"
#include "DG/ScriptedUser.hpp"
#include "DG/User.hpp"
#include "ElemFixture.hpp"
#include "ElementTools/ElemAddEditTool.hpp"
#include "ElementTools/ElemDialogSeams.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemPrefsDlg.hpp"
#include "ElementTools/Install.hpp"
#include "SpHost/Host.hpp"

namespace {

using Dlg = CFrameElemPrefsDlg;

struct ElemPrefsDialog : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    DG::ScriptedUser::Reset();
    // The project already has story 0, so the popup gets three stories. Levels 3.0 and 6.0 put
    // them in the order of their numbers.
    auto& stories = Host().MutableDb().stories;
    stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
    stories.push_back(SpHost::Story{2, 6.0, 3.0, u"Attic"});
  }
  void TearDown() override {
    DG::ScriptedUser::Reset();
    ElemFixture::TearDown();
  }
  static Int32 DlgId() { return EnvOwn().LangRecord().strBase + kElemPrefsDlgRes; }
  static DG::Item& ItemOf(DG::ModalDialog& d, short id) { return *d.GetItem(id); }
  // The casts here and below are unchecked, so the item number has to belong to an item of that
  // kind.
  static double Value(DG::ModalDialog& d, short id) { return static_cast<DG::RealEdit&>(ItemOf(d, id)).GetValue(); }
  static bool Checked(DG::ModalDialog& d, short id) { return static_cast<DG::CheckItem&>(ItemOf(d, id)).IsChecked(); }
  static bool Selected(DG::ModalDialog& d, short id) {
    return static_cast<DG::RadioButton&>(ItemOf(d, id)).IsSelected();
  }
  static std::string StoryShown(DG::ModalDialog& d) {
    auto& popup = static_cast<DG::PopUp&>(ItemOf(d, Dlg::kStory));
    return popup.GetItemText(popup.GetSelectedItem());
  }
  static Int32 Control(DG::ModalDialog& d, short id) { return static_cast<DG::UserControl&>(ItemOf(d, id)).GetValue(); }
  // The whole field is cleared first, so no bytes of an earlier name remain behind the new one
  // when records are compared byte by byte. The text may have at most 127 characters, as one place
  // is needed for the ending zero.
  static void Name(char (&field)[128], const char* text) {
    std::memset(field, 0, sizeof field);
    std::strcpy(field, text);
  }
};

TEST_F(ElemPrefsDialog, TheRecordIsShownAndOkWritesBackTheFieldsTheDialogShows) {
  CFrameElemSettings record;
  // The type ID and cutPlane2D.stored have no item in the dialog. They are set to values other
  // than the defaults to show that OK changes single fields and does not write a fresh record.
  std::strcpy(record.typeId, "W3");
  record.roofRaise = -0.25;
  record.forceDoorOversize = 1;
  record.doorBottom = 0.01;
  record.doorTop = -1;
  record.doorSides = 0.02;
  record.forceWindowOversize = 0;
  // Set while the window check is off: the dialog shows the stored value even when its item is
  // disabled.
  record.windowTop = 0.03;
  record.elevationStory = 1;
  record.elevationStoryIndex = 1;
  Name(record.hostLayerName, "Timber");
  record.manualPlankId = 1;
  record.cutPlane2D.stored = 1;

  DG::ScriptedUser::Answer(DlgId())
      .Do("shown",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(d.GetTitle().rfind("Element's settings", 0), 0u) << d.GetTitle();
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kRoofRaise), -0.25);
            EXPECT_TRUE(Checked(d, Dlg::kForceDoor));
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kDoorBottom), 0.01);
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kDoorTop), -1);
            EXPECT_FALSE(Checked(d, Dlg::kForceWindow));
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kWindowTop), 0.03);
            EXPECT_TRUE(Selected(d, Dlg::kShowInStory));
            auto& popup = static_cast<DG::PopUp&>(ItemOf(d, Dlg::kStory));
            // The popup lists the highest story first, so item 1 is story 2 and item 3 is story 0.
            // The index is padded to three places in front of the name.
            ASSERT_EQ(popup.GetItemCount(), 3);
            EXPECT_EQ(popup.GetItemText(1), "  2 Attic");
            EXPECT_EQ(popup.GetItemText(3).substr(0, 4), "  0 ");
            EXPECT_EQ(StoryShown(d), "  1 Upper floor");
            EXPECT_EQ(Control(d, Dlg::kLayer), 3);  // "Timber"
            EXPECT_TRUE(Checked(d, Dlg::kManualPlankIds));
            EXPECT_FALSE(Checked(d, Dlg::kManualBoardIds));
          })
      .SetValue(Dlg::kRoofRaise, 0.5)
      .Check(Dlg::kForceDoor, false)
      .Check(Dlg::kForceWindow, true)
      .SetValue(Dlg::kWindowSides, 0.04)
      .SelectItem(Dlg::kStory, 1)
      .SetValue(Dlg::kLayer, 4)
      .Check(Dlg::kManualBoardIds, true)
      .Check(Dlg::kEmptyIdOnly, true)
      .Check(Dlg::kUseCut2D, true)
      .Accept();
  ASSERT_TRUE(ShowElemPrefsDlg(Settings().Services(), record));
  EXPECT_STREQ(record.typeId, "W3") << "a field the dialog does not show stays";
  EXPECT_EQ(record.cutPlane2D.stored, 1);
  EXPECT_DOUBLE_EQ(record.roofRaise, 0.5);
  EXPECT_EQ(record.forceDoorOversize, 0);
  // Switching the door check off clears the flag and leaves the sizes, so they are still there
  // when it is switched on again.
  EXPECT_DOUBLE_EQ(record.doorBottom, 0.01);
  EXPECT_EQ(record.forceWindowOversize, 1);
  EXPECT_DOUBLE_EQ(record.windowSides, 0.04);
  EXPECT_EQ(record.elevationStory, 1);
  // Popup item 1 was chosen, which is story 2: the record keeps the story's index and not its
  // place in the popup.
  EXPECT_EQ(record.elevationStoryIndex, 2);
  // The layer control works with numbers but the record keeps names, so the chosen number 4 is
  // stored as the name of that layer.
  EXPECT_STREQ(record.hostLayerName, "Annotation");
  EXPECT_EQ(record.manualPlankId, 1);
  EXPECT_EQ(record.manualBoardId, 1);
  EXPECT_EQ(record.emptyIdOnly, 1);
  EXPECT_EQ(record.cutPlane2D.use, 1);
  EXPECT_EQ(record.cutPlane2D.forceHeight, 0);
}

TEST_F(ElemPrefsDialog, ADeletedStoryOpensAsTheCurrentOneAndAMissingLayerAsTheFirst) {
  // The current story is neither the popup's first item (story 2) nor story 0, so the test can
  // tell this fallback from those two.
  Host().MutableDb().currentStory = 1;
  CFrameElemSettings record;
  record.elevationStory = 1;
  record.elevationStoryIndex = 7;  // deleted since
  Name(record.hostLayerName, "Layer deleted since");
  DG::ScriptedUser::Answer(DlgId())
      .Do("shown",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(StoryShown(d), "  1 Upper floor");
            EXPECT_EQ(Control(d, Dlg::kLayer), 1);
          })
      .Accept();
  ASSERT_TRUE(ShowElemPrefsDlg(Settings().Services(), record));
  // Nothing was edited, yet OK writes what the dialog showed: the index 7 becomes 1, and the
  // missing layer's name becomes that of layer 1.
  EXPECT_EQ(record.elevationStoryIndex, 1);
  EXPECT_STREQ(record.hostLayerName, "Archicad Layer");
}

TEST_F(ElemPrefsDialog, CancelKeepsTheRecordEvenAfterEditing) {
  CFrameElemSettings record;
  record.roofRaise = 0.3;
  Name(record.hostLayerName, "Timber");
  const CFrameElemSettings before = record;
  DG::ScriptedUser::Answer(DlgId())
      .SetValue(Dlg::kRoofRaise, -0.7)
      .Check(Dlg::kForceDoor, true)
      .SetValue(Dlg::kLayer, 5)
      .Click(Dlg::kShowInStory)
      .Click(Dlg::kCancel);
  EXPECT_FALSE(ShowElemPrefsDlg(Settings().Services(), record));
  // Comparing the bytes also covers the fields that have no check of their own here.
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  // No script left over means the dialog did open and was cancelled; a run that failed before
  // opening would return false as well.
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);
}

// OK whose reading fails (here the chosen layer's name) keeps the dialog open and the
// caller's record whole; the failure is logged, nothing leaves the observer.
TEST_F(ElemPrefsDialog, AnOkThatCannotReadTheLayerKeepsTheDialogOpenAndTheRecordWhole) {
  // The fault is set after the dialog has opened, because opening needs the layer names too. It
  // stays in force until the step after OK clears it.
  CFrameElemSettings record;
  Name(record.hostLayerName, "Timber");
  DG::ScriptedUser::Answer(DlgId())
      .SetValue(Dlg::kRoofRaise, 0.9)
      .Do("the host fails", [this](DG::ModalDialog&) { Host().FailFunction(HostAPI::Slot::HostAttributeGet, APIERR_GENERAL); })
      .Accept()
      .Do("still open",
          [this](DG::ModalDialog& d) {
            EXPECT_FALSE(d.IsClosed());
            EXPECT_NE(LogText().find("element settings dialog closed"), std::string::npos) << LogText();
            Host().ClearFaults();
          })
      .Cancel();
  EXPECT_FALSE(ShowElemPrefsDlg(Settings().Services(), record));
  // The 0.9 was typed and could be read, but a failure in a later field must not let it reach the
  // record alone.
  EXPECT_DOUBLE_EQ(record.roofRaise, 0.0);
  EXPECT_STREQ(record.hostLayerName, "Timber");
}

// A stored cut-plane height that is no number (a damaged record) opens empty and
// OK refuses it, naming the field, until the user types a height; nothing of the
// record is written before, and Cancel keeps it as stored.
TEST_F(ElemPrefsDialog, AHeightThatIsNoNumberOpensEmptyAndOkRefusesItUntilOneIsTyped) {
  CFrameElemSettings record;
  Name(record.hostLayerName, "Timber");
  record.roofRaise = 0.2;
  // The last two values are the reference and the height. One plane is off with a height of NaN
  // and the other is on with infinity, so both kinds of value and both states are covered.
  record.cutPlane2D = {0, 0, 0, 0, kl::CAcadLevelUI::kProjectZero, std::numeric_limits<double>::quiet_NaN()};
  record.cutPlaneTop = {1, 1, 0, 0, kl::CAcadLevelUI::kProjectZero, std::numeric_limits<double>::infinity()};
  const CFrameElemSettings before = record;
  DG::ScriptedUser::Answer(DlgId())
      .Do("shown empty",
          [](DG::ModalDialog& d) {
            EXPECT_TRUE(static_cast<DG::RealEdit&>(ItemOf(d, Dlg::kCut2DHeight)).IsEmpty());
            EXPECT_TRUE(static_cast<DG::RealEdit&>(ItemOf(d, Dlg::kCutTopHeight)).IsEmpty());
            // A height is otherwise enabled only with its plane on and forced. An empty one has to
            // be open in any state, since OK refuses it and the user could not get past that.
            EXPECT_TRUE(ItemOf(d, Dlg::kCut2DHeight).IsEnabled()) << "open to typing though the plane is off";
          })
      .SetValue(Dlg::kRoofRaise, 0.5)
      .Accept()
      .Do("refused",
          [this](DG::ModalDialog& d) {
            EXPECT_FALSE(d.IsClosed());
            EXPECT_NE(LogText().find("the cut plane height of the floor plan is empty"), std::string::npos)
                << LogText();
          })
      .Cancel();
  EXPECT_FALSE(ShowElemPrefsDlg(Settings().Services(), record));
  // A comparison of the doubles would fail here even for an untouched record, because NaN is not
  // equal to itself; the bytes can be compared.
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "nothing written";

  // The second run starts from the same damaged record and fills just the floor plan's height, so
  // OK gets past that field and stops at the next empty one.
  DG::ScriptedUser::Answer(DlgId())
      .SetValue(Dlg::kCut2DHeight, 1.25)
      .Accept()
      .Do("the other field named",
          [this](DG::ModalDialog& d) {
            EXPECT_FALSE(d.IsClosed());
            EXPECT_NE(LogText().find("the cut plane height of the element elevation top projection is empty"),
                      std::string::npos)
                << LogText();
          })
      .SetValue(Dlg::kCutTopHeight, 2.0)
      .Accept();
  ASSERT_TRUE(ShowElemPrefsDlg(Settings().Services(), record));
  // Both references are project zero, so the typed heights are stored without an offset.
  EXPECT_DOUBLE_EQ(record.cutPlane2D.height, 1.25);
  EXPECT_DOUBLE_EQ(record.cutPlaneTop.height, 2.0);
}

// A forced height is kept absolute and shown relative to the reference beside it: 2.5
// over a reference level at 3.0 is stored as 5.5 and shown as 2.5 again.
TEST_F(ElemPrefsDialog, AForcedHeightIsStoredAbsoluteAndShownRelativeToItsReference) {
  Host().MutableDb().refLevels.refLevels.refLevel1 = 3.0;
  CFrameElemSettings record;
  record.cutPlane2D = {1, 1, 0, 0, kl::CAcadLevelUI::kProjectZero, 0.0};
  record.cutPlaneTop = {1, 1, 0, 0, 99, 1.0};  // a code outside the popup's table
  DG::ScriptedUser::Answer(DlgId())
      .Do("top's unknown reference",
          [](DG::ModalDialog& d) {
            // An unknown code is shown as entry 1, project zero. The height 1.0 stays as it is,
            // since project zero adds nothing.
            EXPECT_EQ(Control(d, Dlg::kCutTopRef), 1);
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kCutTopHeight), 1.0);
          })
      .SetValue(Dlg::kCut2DRef, kl::CAcadLevelUI::kRefLevel1)
      .SetValue(Dlg::kCut2DHeight, 2.5)
      .Accept();
  ASSERT_TRUE(ShowElemPrefsDlg(Settings().Services(), record));
  EXPECT_EQ(record.cutPlane2D.levelRef, kl::CAcadLevelUI::kRefLevel1);
  // The level of the chosen reference is added on OK: 3.0 + 2.5 = 5.5.
  EXPECT_DOUBLE_EQ(record.cutPlane2D.height, 5.5);
  EXPECT_EQ(record.cutPlaneTop.levelRef, kl::CAcadLevelUI::kProjectZero) << "stored as the first code";
  EXPECT_DOUBLE_EQ(record.cutPlaneTop.height, 1.0);

  DG::ScriptedUser::Answer(DlgId())
      .Do("shown again",
          [](DG::ModalDialog& d) {
            EXPECT_EQ(Control(d, Dlg::kCut2DRef), kl::CAcadLevelUI::kRefLevel1);
            EXPECT_DOUBLE_EQ(Value(d, Dlg::kCut2DHeight), 2.5);
          })
      .Accept();
  ASSERT_TRUE(ShowElemPrefsDlg(Settings().Services(), record));
  // Opening takes off the 3.0 that OK adds again. If just one of the two were done, each unedited
  // OK would move the height, here to 8.5 or 2.5.
  EXPECT_DOUBLE_EQ(record.cutPlane2D.height, 5.5);
}

// The enable rules after opening and after every check or radio the user changes,
// from a record with everything off.
TEST_F(ElemPrefsDialog, DependentItemsAreEnabledExactlyWhileTheirCheckAndRadioAllowThem) {
  using Action = std::function<void(DG::DialogScript&)>;
  // These helpers do nothing to a dialog yet. They return an action that adds its step to a script
  // later, so the table below can hold user input as data.
  auto check = [](short id, bool on) { return Action([=](DG::DialogScript& s) { s.Check(id, on); }); };
  auto click = [](short id) { return Action([=](DG::DialogScript& s) { s.Click(id); }); };
  const std::vector<short> dependent = {Dlg::kDoorBottom,     Dlg::kDoorTop,        Dlg::kDoorSides,
                                        Dlg::kWindowBottom,   Dlg::kWindowTop,      Dlg::kWindowSides,
                                        Dlg::kStory,          Dlg::kCut2DFloorPlan, Dlg::kCut2DForce,
                                        Dlg::kCut2DHeight,    Dlg::kCut2DRef,       Dlg::kCutTopFloorPlan,
                                        Dlg::kCutTopForce,    Dlg::kCutTopHeight,   Dlg::kCutTopRef};
  // The steps build on one another in a single open dialog, so each list holds everything enabled
  // after the step, not just what changed. Using the floor plan's plane enables its two radios, 22
  // and 23; forcing adds height 24 and reference 26. Switching the plane off takes all four away
  // although the force radio stays selected.
  const struct {
    const char* what;
    std::vector<Action> actions;
    std::vector<short> enabled;
  } steps[] = {
      {"opened, all off", {}, {}},
      {"door oversizes", {check(Dlg::kForceDoor, true)}, {8, 10, 12}},
      {"window oversizes", {check(Dlg::kForceWindow, true)}, {8, 10, 12, 36, 38, 40}},
      {"elevations in a story", {click(Dlg::kShowInStory)}, {8, 10, 12, 36, 38, 40, 17}},
      {"floor plan cut plane", {check(Dlg::kUseCut2D, true)}, {8, 10, 12, 36, 38, 40, 17, 22, 23}},
      {"its height forced", {click(Dlg::kCut2DForce)}, {8, 10, 12, 36, 38, 40, 17, 22, 23, 24, 26}},
      {"floor plan cut plane off, forced kept", {check(Dlg::kUseCut2D, false)}, {8, 10, 12, 36, 38, 40, 17}},
      {"top cut plane forced",
       {check(Dlg::kUseCutTop, true), click(Dlg::kCutTopForce)},
       {8, 10, 12, 36, 38, 40, 17, 28, 29, 30, 32}},
      {"top cut plane at the floor plan's height", {click(Dlg::kCutTopFloorPlan)}, {8, 10, 12, 36, 38, 40, 17, 28, 29}},
      {"door oversizes off, current story",
       {check(Dlg::kForceDoor, false), click(Dlg::kShowInCurrent)},
       {36, 38, 40, 28, 29}},
  };
  DG::DialogScript& answer = DG::ScriptedUser::Answer(DlgId());
  for (const auto& step : steps) {
    for (const Action& act : step.actions) act(answer);
    // The step is captured by reference and runs later, inside ShowElemPrefsDlg, so the table has
    // to live until that call returns. It does, as both are in this function.
    answer.Do(step.what, [&step, &dependent](DG::ModalDialog& d) {
      for (short id : dependent) {
        // Each dependent item is looked up in the list, so an item enabled by mistake fails just
        // as one that is missing.
        const bool expected = std::find(step.enabled.begin(), step.enabled.end(), id) != step.enabled.end();
        EXPECT_EQ(d.GetItem(id)->IsEnabled(), expected) << step.what << ": item " << id;
      }
    });
  }
  answer.Cancel();
  CFrameElemSettings record;
  EXPECT_FALSE(ShowElemPrefsDlg(Settings().Services(), record));
}

// Page 1's "More settings..." runs the dialog on the page's record: OK stores it as the
// page's settings, which the next run shows; Cancel stores nothing.
struct MoreSettings : ElemPrefsDialog {
  void SetUp() override {
    ElemPrefsDialog::SetUp();
    InstallPaletteSet(Settings().Services());
    InstallElementTools(Settings().Services());
    // The palette reads the stored page number when it opens, so the number is set before the
    // toggle.
    Settings().Block().SetInt(Frs1::kElementPage, 1);
    ASSERT_TRUE(ToggleToolPalette(kPalElement, 1));
  }
  void TearDown() override {
    // The palette is closed before the base class takes down the host its page works with. The
    // toggle would open a palette if none were there.
    if (ElemPalette() != nullptr) ToggleToolPalette(kPalElement, 1);
    // The dialog table is shared by the whole program and is set back to its defaults, so the next
    // test does not meet what the install put there.
    ElemDialogs() = CFrameElemDialogs();
    ElemPrefsDialog::TearDown();
  }
  static void ClickMoreSettings() {
    CFrameToolPaletteElem* palette = ElemPalette();
    // The dialog runs inside this click, so its script has to be queued before, and the stored
    // record can be read as soon as the call returns.
    DG::User::Click(*palette,
                    DG::ItemRef::OnPage(palette->Tab().GetId(), 1, CFrameElemAddEditTool::kMoreSettings));
  }
  // Reads the settings block and not the page, so it shows what was really stored. The result -99
  // means there is no block; no test here types that value. Copying the smaller of the two lengths
  // keeps a block of another size inside the record, and fields beyond it keep their defaults.
  static double StoredRoofRaise() {
    const kl::CAcadChunk* header = nullptr;
    const void* data = Settings().GetCfgBlock("FEAE", &header, 1);
    if (data == nullptr) return -99;
    CFrameElemSettings stored;
    std::memcpy(&stored, data, std::min<std::size_t>(header->length, sizeof stored));
    return stored.roofRaise;
  }
};

TEST_F(MoreSettings, OkStoresTheRecordTheNextRunShowsItAndCancelStoresNothing) {
  DG::ScriptedUser::Answer(DlgId()).SetValue(Dlg::kRoofRaise, 1.5).Accept();
  ClickMoreSettings();
  EXPECT_DOUBLE_EQ(StoredRoofRaise(), 1.5);

  // The second run has to show the 1.5 from the first OK. The -2 typed after that is dropped by
  // Cancel, so the store still holds 1.5.
  DG::ScriptedUser::Answer(DlgId())
      .Do("shown", [](DG::ModalDialog& d) { EXPECT_DOUBLE_EQ(Value(d, Dlg::kRoofRaise), 1.5); })
      .SetValue(Dlg::kRoofRaise, -2)
      .Cancel();
  ClickMoreSettings();
  EXPECT_DOUBLE_EQ(StoredRoofRaise(), 1.5);
  // Both scripts were used up and no dialog opened without one, so each click opened exactly the
  // dialog it was meant to.
  EXPECT_EQ(DG::ScriptedUser::GetPendingCount(), 0u);
  EXPECT_TRUE(DG::ScriptedUser::GetUnanswered().empty());
}

}  // namespace
