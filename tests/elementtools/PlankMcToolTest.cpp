// The plank page's machining tools, with the element tools' script host installed
// as the add-on's start installs it: a tool's script runs in one undoable command
// and its gsStatus becomes the page's status line; a failing script is alerted and
// leaves the status empty and no undo step; without the host the tools are "not
// available".
#include <gtest/gtest.h>

#include <string>

#include "Core/Lifecycle.hpp"
#include "DG/PopUp.hpp"
#include "DG/User.hpp"
#include "ElemFixture.hpp"
#include "ElementTools/Install.hpp"
#include "Palettes/AddEditTool.hpp"
#include "Palettes/ToolPalette.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/MessageBox.hpp"

namespace {

constexpr short kTab = 12;
using I = CFrameAddEditTool;

struct PlankMcTool : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    std::string blocks = coretest::kTimberBlocks;
    blocks.insert(blocks.rfind("</sparvik>"), R"(<mctools>
<mctool name="Count planks" name_fin="Laske">gsStatus = "Planks: " .. 2</mctool>
<mctool>gsStatus = "never listed: no name"</mctool>
<mctool name="Broken">error("no such machining")</mctool>
</mctools>)");
    LoadBlocks(blocks);
    InstallPaletteSet(Settings().Services());
    InstallElementTools(Settings().Services());
    ASSERT_EQ(LogsNotify().Install(), NoError);
    ASSERT_TRUE(ToggleToolPalette(kPalPlank, 1));
    page = dynamic_cast<CFrameAddEditTool*>(GetPlankPalette()->CurrentPage());
    ASSERT_NE(page, nullptr);
    SpSystem::ClearMessageBoxes();
  }
  void TearDown() override {
    McToolScriptEntry() = nullptr;
    SpSystem::ClearMessageBoxes();
    ElemFixture::TearDown();
  }
  // Chooses the special operations' entry by its text.
  void Run(const std::string& entry) {
    DG::User::SelectText(*GetPlankPalette(), DG::ItemRef::OnPage(kTab, 1, I::kSpecial), entry);
  }
  std::string Status() { return page->GetItem(I::kStatus)->GetText(); }
  CFrameAddEditTool* page = nullptr;
};

TEST_F(PlankMcTool, TheToolsNamedInTheDataFileRunAndShowTheirStatus) {
  auto& special = static_cast<DG::PopUp&>(*page->GetItem(I::kSpecial));
  EXPECT_EQ(special.GetItemText(4), "Count planks") << "after the two rafter tools";
  EXPECT_EQ(special.GetItemText(5), "Broken") << "a tool without a name is not listed";
  Run("Count planks");
  EXPECT_EQ(Status(), "Planks: 2");
  EXPECT_TRUE(SpSystem::MessageBoxLog().empty());
}

TEST_F(PlankMcTool, AFailingToolIsAlertedAndLeavesNothing) {
  Run("Count planks");
  const std::size_t steps = Host().UndoDepth();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Run("Broken");
  EXPECT_EQ(Status(), "") << "no status of a failed tool";
  EXPECT_EQ(Host().UndoDepth(), steps);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_NE(SpSystem::MessageBoxLog().front().text.find("no such machining"), std::string::npos)
      << SpSystem::MessageBoxLog().front().text;
}

TEST_F(PlankMcTool, WithoutTheScriptHostTheToolsAreNotAvailable) {
  McToolScriptEntry() = nullptr;
  Run("Count planks");
  EXPECT_EQ(Status(), "not available");
}

}  // namespace
