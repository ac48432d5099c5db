/*
 * Checks message boxes that are answered from a queue. A test queues its answers first; each
 * ShowMessageBox call then takes the next one and logs the box. With nothing queued it throws
 * UnansweredPrompt, and an answer the box has no button for throws std::logic_error. Queue and log
 * outlive the single call, until Reset empties them.
 */
#include "SpSystem/MessageBox.hpp"

#include "SpSystem/UnansweredPrompt.hpp"
#include "SystemFixture.hpp"

namespace {

using namespace SpSystem;
using MessageBoxes = SystemTest;

TEST_F(MessageBoxes, AnswersInQueueOrderAndRecordsEachBox) {
  QueueMessageBoxAnswer(IDNO);
  QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(ShowMessageBox("Sparvik", "Save the changes?", MB_YESNOCANCEL | MB_ICONWARNING), IDNO);
  EXPECT_EQ(ShowMessageBox("Sparvik", "Done.", MB_OK | MB_ICONINFORMATION), IDOK);
  ASSERT_EQ(MessageBoxLog().size(), 2u);
  const MessageBoxRecord& first = MessageBoxLog()[0];
  EXPECT_EQ(first.caption, "Sparvik");
  EXPECT_EQ(first.text, "Save the changes?");
  // Buttons and icon are recorded together: MB_YESNOCANCEL 0x03 with MB_ICONWARNING 0x30 gives
  // 0x33.
  EXPECT_EQ(first.type, 0x33);
  EXPECT_EQ(first.answer, IDNO);
  EXPECT_EQ(PendingMessageBoxAnswers(), 0u);
}

TEST_F(MessageBoxes, UnansweredBoxFailsWithItsCaptionAndText) {
  try {
    ShowMessageBox("Sparvik", "Layer \"Walls\" is locked.", MB_OK);
    FAIL() << "an unanswered box must throw";
  } catch (const UnansweredPrompt& e) {
    EXPECT_EQ(e.Kind(), "message box");
    EXPECT_EQ(e.Caption(), "Sparvik");
    EXPECT_NE(std::string(e.what()).find("Layer \"Walls\" is locked."), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Sparvik"), std::string::npos) << e.what();
  }
  ASSERT_EQ(UnansweredPromptLog().size(), 1u) << "kept even when a caller swallows the exception";
  EXPECT_EQ(MessageBoxLog().size(), 1u) << "the unanswered box is recorded too";
}

TEST_F(MessageBoxes, AnswerThatIsNotAButtonOfTheBoxIsAScriptError) {
  QueueMessageBoxAnswer(IDYES);
  EXPECT_THROW(ShowMessageBox("Sparvik", "Done.", MB_OK), std::logic_error);
  // The rejected IDYES must have left the queue, otherwise this box would take it and throw as
  // well.
  QueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(ShowMessageBox("Sparvik", "Go on?", MB_OKCANCEL), IDCANCEL);
}

TEST_F(MessageBoxes, ResetForgetsQueueAndLog) {
  QueueMessageBoxAnswer(IDOK);
  ShowMessageBox("a", "b", MB_OK);
  // Left unused on purpose, so that both the queue and the log hold an entry when Reset runs.
  QueueMessageBoxAnswer(IDOK);
  Reset();
  EXPECT_EQ(PendingMessageBoxAnswers(), 0u);
  EXPECT_TRUE(MessageBoxLog().empty());
}

}  // namespace
