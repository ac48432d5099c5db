/*
 * An exception is passed to the reporter, and the tests check the message box that results: a head
 * line with kind and text, then an optional formatted context after a blank line. If the exception
 * names an element, the reporter also selects it in the host. Answers are queued before each
 * report, because the box is answered inside the call.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "KeepersFixture.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ExceptionReport.hpp"

namespace {

struct ExceptionReport : keepers::Project {};

TEST_F(ExceptionReport, ShowsKindAndTextAndSelectsTheNamedElement) {
  const API_Guid wall = Wall(0, 1);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  kl::ReportException(0, std::runtime_error("disk full"), "while saving %s", "plan.xml");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Exception std::runtime_error: disk full\n\nwhile saving plan.xml");
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].type, 0);
  // A standard exception carries no element, so nothing may be selected.
  EXPECT_TRUE(Selected().empty());

  SpSystem::ClearMessageBoxes();
  kl::CAcadException named("beam too short");
  named.elemGuid = wall;
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);  // this host has no zoom to read: reported
  kl::ReportException(0, named);
  // At least one box rather than exactly one, since selecting the element can add a box of its own
  // after the report.
  ASSERT_GE(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Exception kl::CAcadException: beam too short");
  EXPECT_EQ(Selected(), std::vector<API_Guid>{wall});
}

TEST_F(ExceptionReport, AnElementOnAHiddenLayerIsShownSilentlyWithoutAList) {
  const API_Guid wall = Wall(0, 3);
  HideLayer(3);
  kl::CAcadException named("check this");
  named.elemGuid = wall;
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  kl::ReportException(0, named);
  // The layer has to be shown for the wall to be selected, and it stays shown afterwards.
  EXPECT_FALSE(LayerHidden(3));
  EXPECT_EQ(Selected(), std::vector<API_Guid>{wall});
  for (const std::string& box : Boxes()) EXPECT_EQ(box.find("string #"), std::string::npos) << box;
}

TEST_F(ExceptionReport, LongContextIsCutButTheHeadLineStaysWhole) {
  // The head with 3000 characters still fits whole, so only the 5000 characters of context are cut
  // to reach the limit.
  const std::string what(3000, 'w');
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  kl::ReportException(0, std::logic_error(what), "%s", std::string(5000, 'c').c_str());
  ASSERT_EQ(Boxes().size(), 1u);
  const std::string text = Boxes()[0];
  const std::string head = "Exception std::logic_error: " + what;
  EXPECT_EQ(text.size(), kl::kReportTextMax);
  // The 2 stands for the two line breaks between head and context.
  EXPECT_EQ(text.compare(0, head.size() + 2, head + "\n\n"), 0);
  EXPECT_EQ(text.find_first_not_of('c', head.size() + 2), std::string::npos);

  SpSystem::ClearMessageBoxes();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // Without a context the head has a limit of its own, which counts the words before the
  // exception's text too.
  kl::ReportException(0, std::runtime_error(std::string(5000, 'x')));
  EXPECT_EQ(Boxes()[0].size(), kl::kReportHeadMax);
}

TEST_F(ExceptionReport, NeverThrowsEvenWithoutAnAnswer) {
  // No answer is queued here, so the box goes unanswered, and nothing that follows from this may
  // leave the reporter.
  AllowUnansweredPrompts();
  EXPECT_NO_THROW(kl::ReportException(0, std::runtime_error("nobody answers")));
}

}  // namespace
