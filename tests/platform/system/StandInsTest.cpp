/*
 * Drives the scripted replacements for dialogs, mouse input, clipboard, shell, program start and
 * clock. A test queues answers or sets results first, makes the calls as production code would,
 * and then reads the logs the calls left behind. A prompt that finds its queue empty throws
 * UnansweredPrompt instead of waiting. All this state is shared by the whole process, which is why
 * the fixture resets it around each test and one test checks that reset in detail.
 */
#include "SpSystem/Clipboard.hpp"
#include "SpSystem/Clock.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/Language.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpSystem/Programs.hpp"
#include "SpSystem/Shell.hpp"
#include "SpSystem/UnansweredPrompt.hpp"
#include "SpSystem/WaitCursor.hpp"
#include "SystemFixture.hpp"

namespace {

using namespace SpSystem;
using StandIns = SystemTest;

TEST_F(StandIns, FileDialogsAnswerFromTheQueue) {
  // Answers are taken in the order queued: the path goes to the save request, the cancel to the
  // folder request, and the third request finds nothing left and throws.
  QueueFileDialogAnswer("/tmp/out.xlsx");
  QueueFileDialogCancel();
  FileDialogRequest save{FileDialogKind::Save, "Save list", "*.xlsx", "xlsx", ""};
  EXPECT_EQ(RunFileDialog(save), std::optional<std::string>("/tmp/out.xlsx"));
  EXPECT_EQ(RunFileDialog(FileDialogRequest{FileDialogKind::Folder, "Pick", "", "", "/tmp"}), std::nullopt);
  ASSERT_EQ(FileDialogLog().size(), 2u);
  EXPECT_EQ(FileDialogLog()[0].request.title, "Save list");
  EXPECT_EQ(FileDialogLog()[0].request.kind, FileDialogKind::Save);
  EXPECT_THROW(RunFileDialog(save), UnansweredPrompt);
}

TEST_F(StandIns, ClicksAnswerPointAndLineInput) {
  // Clicks and cancels share one queue, whatever kind of input asks: the point request takes the
  // click and the line request takes the cancel.
  QueueClick(1, 2);
  QueueInputCancel();
  std::optional<InputPoint> p = TakeClick(InputKind::Point, "Click the wall start");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, 1);
  EXPECT_EQ(p->y, 2);
  EXPECT_EQ(TakeClick(InputKind::Line, "Click the end"), std::nullopt);
  try {
    TakeClick(InputKind::Point, "Click again");
    FAIL();
  } catch (const UnansweredPrompt& e) {
    EXPECT_EQ(e.Kind(), "point input");
    EXPECT_EQ(e.Text(), "Click again");
  }
  // The request that threw is logged too, hence three entries for two answers.
  ASSERT_EQ(InputLog().size(), 3u);
  EXPECT_EQ(InputLog()[1].kind, InputKind::Line);
  RecordRubberLine({0, 0, 0, std::nullopt}, {1, 1, 0, std::nullopt});
  EXPECT_EQ(RubberLines().size(), 1u);
}

// Rubber lines last a command: the record keeps the lines up to the last command's
// end and those drawn since, never the ones before; the count keeps every line.
TEST_F(StandIns, RubberLinesGoWithTheCommandAfterTheirs) {
  // The y value marks which batch a line belongs to, so the test can tell which lines survived.
  auto draw = [](int n, double y) {
    for (int i = 0; i < n; ++i) RecordRubberLine({0, y, 0, std::nullopt}, {1, y, 0, std::nullopt});
  };
  draw(3, 1);
  RubberLinesCommandEnded();
  draw(2, 2);
  ASSERT_EQ(RubberLines().size(), 5u) << "the last command's lines and the new ones";
  RubberLinesCommandEnded();
  // The second end drops the three lines with y = 1, which were drawn before the first end. The
  // two with y = 2 stay for one more command, and the total below remains 5.
  ASSERT_EQ(RubberLines().size(), 2u);
  EXPECT_EQ(RubberLines()[0].begin.y, 2);
  RubberLinesCommandEnded();
  EXPECT_TRUE(RubberLines().empty());
  EXPECT_EQ(RubberLinesDrawn(), 5u);
}

TEST_F(StandIns, ClipboardRecordsAndCanBeMadeToFail) {
  EXPECT_TRUE(SetClipboardText("Lattia", kClipboardUnicodeText));
  // Affects one write: the next is refused and the one after it works. The refused write is not
  // logged, so the log ends with two entries.
  FailNextClipboardWrite();
  EXPECT_FALSE(SetClipboardText("lost", kClipboardPlainText));
  ASSERT_TRUE(GetClipboard());
  EXPECT_EQ(GetClipboard()->text, "Lattia") << "a failed write leaves the clipboard";
  EXPECT_TRUE(SetClipboardText("again", kClipboardPlainText));
  EXPECT_EQ(ClipboardLog().size(), 2u);
  EXPECT_EQ(ClipboardLog()[1].format, kClipboardPlainText);
}

TEST_F(StandIns, LanguageRefusesUnknownCodes) {
  EXPECT_EQ(GetHostLanguage(), "eng");
  SetHostLanguage("nor");
  EXPECT_EQ(LanguageFileSuffix(GetHostLanguage()), "no");
  // A refused code must leave the language as it was, which the last line checks against "nor".
  EXPECT_THROW(SetHostLanguage("English"), std::invalid_argument);
  EXPECT_THROW(SetHostLanguage("ita"), std::invalid_argument) << "the host never runs in Italian";
  EXPECT_TRUE(IsKnownLanguage("ita"));
  EXPECT_EQ(GetHostLanguage(), "nor");
}

TEST_F(StandIns, ResetReturnsEveryStandInToItsStart) {
  SetModifierKey(ModifierKey::Shift, true);
  SetModifierKey(ModifierKey::Ctrl, true);
  EXPECT_TRUE(IsModifierKeyDown(ModifierKey::Shift));
  EXPECT_FALSE(IsModifierKeyDown(ModifierKey::Alt));
  SetClipboardText("x");
  SetShellOpenResult(false);
  EXPECT_FALSE(ShellOpen("https://example.org/manual"));
  QueueClick(0, 0);
  QueueClick(1, 1);
  TakeClick(InputKind::Point, "x");
  RecordRubberLine({}, {});
  QueueFileDialogCancel();
  RunFileDialog(FileDialogRequest{});
  // Puts an entry in the log of unanswered prompts, so that its emptiness after Reset means
  // something.
  EXPECT_THROW(RunFileDialog(FileDialogRequest{}), UnansweredPrompt);
  QueueFileDialogCancel();
  SetHostLanguage("ger");
  SetWaitCursor(true);

  Reset();
  EXPECT_FALSE(IsModifierKeyDown(ModifierKey::Shift));
  EXPECT_FALSE(IsModifierKeyDown(ModifierKey::Ctrl));
  EXPECT_FALSE(GetClipboard());
  EXPECT_TRUE(ClipboardLog().empty());
  EXPECT_TRUE(ShellOpenLog().empty());
  // Shows that the refusal set above is gone. The log is checked before this call, which adds an
  // entry of its own.
  EXPECT_TRUE(ShellOpen("a"));
  EXPECT_EQ(PendingFileDialogAnswers(), 0u);
  EXPECT_EQ(PendingClicks(), 0u);
  EXPECT_TRUE(RubberLines().empty());
  EXPECT_TRUE(InputLog().empty());
  EXPECT_TRUE(FileDialogLog().empty());
  EXPECT_TRUE(UnansweredPromptLog().empty());
  EXPECT_EQ(GetHostLanguage(), "eng");
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_EQ(WaitCursorShowCount(), 0);
}

}  // namespace

namespace {

using namespace SpSystem;
using Programs = SystemTest;

TEST_F(Programs, AssociationsAndStartsAreScriptedAndRecorded) {
  EXPECT_EQ(FindAssociatedProgram("/a/Manual.pdf"), "") << "none by default";
  // The extension may be given with or without its dot, and case is ignored both here and in the
  // path looked up.
  SetAssociatedProgram(".PDF", "/opt/viewer");
  SetAssociatedProgram("txt", "/usr/bin/editor");
  EXPECT_EQ(FindAssociatedProgram("/a/Manual.pdf"), "/opt/viewer");
  EXPECT_EQ(FindAssociatedProgram("/a/notes.TXT"), "/usr/bin/editor");
  // A dot in a folder's name makes no extension, although pdf has a program by now.
  EXPECT_EQ(FindAssociatedProgram("/a.pdf/noext"), "");
  EXPECT_TRUE(StartProgram({"/opt/viewer", "/A", "nameddest=x y", "/a/Manual.pdf"}));
  SetStartProgramResult(false);
  EXPECT_FALSE(StartProgram({"/opt/viewer"}));
  // The refused start is recorded as well; the result set above changes the answer, not the log.
  ASSERT_EQ(StartedPrograms().size(), 2u);
  EXPECT_EQ(StartedPrograms()[0][2], "nameddest=x y") << "arguments stay whole";
  Reset();
  EXPECT_TRUE(StartedPrograms().empty());
  EXPECT_EQ(FindAssociatedProgram("/a/Manual.pdf"), "");
}

TEST_F(Programs, TheClockFollowsItsSourceWhileItLives) {
  UInt64 now = 5000;
  int owner = 0;
  // The source captures `now` by reference, so later changes show at once. It also means the
  // source has to be removed before this function returns.
  SetClockSource(&owner, [&] { return now; });
  EXPECT_EQ(MonotonicMs(), 5000u);
  EXPECT_EQ(WallSeconds(), kTestClockWallBase + 5);
  now += 1500;
  // 6500 ms give 6 whole seconds: the fraction is cut off, not rounded.
  EXPECT_EQ(WallSeconds(), kTestClockWallBase + 6);
  int other = 0;
  ClearClockSource(&other);
  EXPECT_EQ(MonotonicMs(), 6500u) << "only the owner removes its source";
  ClearClockSource(&owner);
  EXPECT_GT(WallSeconds(), kTestClockWallBase) << "the system's own clock again";
}

}  // namespace
