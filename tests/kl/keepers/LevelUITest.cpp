#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "KeepersFixture.hpp"
#include "KlHost/LevelUI.hpp"
#include "UC/UC.hpp"

namespace {

using kl::CAcadLevelUI;

struct TestLevelUI : CAcadLevelUI {
  void GetRefName(char* buffer, std::size_t size, Int32 which) override {
    std::snprintf(buffer, size, "%s", which == 0 ? "Project zero" : which == 1 ? "Active floor" : "");
  }
  double GetZeroLevel() override { return -0.5; }
};

struct LevelUI : keepers::Project {
  void SetUp() override {
    keepers::Project::SetUp();
    // Must follow the base SetUp, which adds story 1 to the model.
    Host().MutableDb().currentStory = 1;  // level 3.0
  }
  DG::ModalDialog dialog{"Levels", 300, 200};
  UC::UC257 popup{dialog, DG::Rect(10, 10, 150, 30)};
  DG::LengthEdit edit{dialog, DG::Rect(160, 10, 250, 30)};
};

TEST_F(LevelUI, PopupOffersTheFourReferencesAndConvertsLevels) {
  TestLevelUI ui;
  ui.Init(&popup, &edit, CAcadLevelUI::kCurrentStory, 5.0, true, nullptr);
  ASSERT_EQ(popup.GetItemCount(), 4);
  EXPECT_EQ(popup.GetItemText(1).rfind("Project zero (", 0), 0u) << popup.GetItemText(1);
  EXPECT_EQ(popup.GetItemText(2).rfind("Sea Level (", 0), 0u) << popup.GetItemText(2);
  EXPECT_EQ(popup.GetItemText(4).rfind("Active floor (", 0), 0u) << popup.GetItemText(4);
  EXPECT_EQ(popup.GetValue(), 4);
  EXPECT_DOUBLE_EQ(edit.GetValue(), 2.0) << "5.0 relative to the current story at 3.0";
  // Code 0 stands for the reference now chosen, here the current story.
  EXPECT_DOUBLE_EQ(ui.GetRefLevel(0), 3.0);

  struct Case {
    Int32 code;
    double level;
  };
  for (const Case& c : {Case{1, -0.5}, Case{2, 0.0}, Case{3, 0.0}, Case{4, 3.0}, Case{9, -0.5}})
    EXPECT_DOUBLE_EQ(ui.GetRefLevel(c.code), c.level) << c.code;

  ui.FillRefPopup(7);  // out of range: project zero
  EXPECT_EQ(popup.GetValue(), 1);
  ui.Init(&popup, &edit, CAcadLevelUI::kProjectZero, 5.0, false, nullptr);
  EXPECT_DOUBLE_EQ(edit.GetValue(), 5.0);
}

TEST_F(LevelUI, CurrentStoryWithoutRecordThrowsOnlyWhenAsked) {
  // The project has only stories 0 to 2, so story 7 has no record.
  Host().MutableDb().currentStory = 7;
  TestLevelUI ui;
  ui.Init(&popup, &edit, CAcadLevelUI::kProjectZero, 1.0, true, nullptr);
  // Measured from project zero at -0.5, the level 1.0 becomes 1.5. Filling the popup does not
  // throw, although it also offers the current story.
  EXPECT_DOUBLE_EQ(edit.GetValue(), 1.5);
  EXPECT_THROW(ui.GetRefLevel(CAcadLevelUI::kCurrentStory), std::out_of_range);
}

TEST_F(LevelUI, ProjectEventsRefillThePopupKeepingTheChoice) {
  kl::CAcadElemNotify notify;
  ASSERT_EQ(notify.Install(), NoError);
  {
    // The inner scope ends this object while the notifier lives on, so the event after it finds
    // the object gone.
    TestLevelUI ui;
    ui.Init(&popup, &edit, CAcadLevelUI::kRefLevel2, 0.0, false, &notify);
    const std::vector<unsigned char> empty(UC::UC257::HeaderSize, 0);
    popup.SetData(empty.data(), empty.size());  // wipe the items
    ASSERT_EQ(popup.GetItemCount(), 0);
    Host().SendProjectEvent(HostProjectEvent::Open);
    EXPECT_EQ(popup.GetItemCount(), 4);
    // The popup was wiped, so the choice of the third entry must come from the object itself.
    EXPECT_EQ(popup.GetValue(), 3);
  }
  Host().SendProjectEvent(HostProjectEvent::Open);  // the ended object left the notifier
}

}  // namespace
