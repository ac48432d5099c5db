// Strings with the English fallback, the notices log, the exception reports and the help.
#include "CoreFixture.hpp"
#include "KlHost/AcadException.hpp"
#include "SpSystem/Language.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/Programs.hpp"
#include "SpSystem/Shell.hpp"

namespace {

// Checks the texts a user gets to see: strings by number, lines of the notices log, exception
// reports and the help. SetUp initialises the language record once, and a test that changes
// language has to go through Language() so that the record is built again. Boxes, web pages and
// programs are not opened but recorded in lists of SpSystem, which the tests read afterwards. Time
// comes from the host's clock, moved on by hand where the help's waiting interval matters.
struct Texts : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    EnvOwn().InitLanguageRecord();
  }
  // The record is initialised last because it is worked out from both the host's language and the
  // override; a change made after it would not show in GetStr.
  void Language(const char* host, const char* override = "") {
    SpSystem::SetHostLanguage(host);
    Settings().Block().SetText(Frs1::kLanguage, override);
    EnvOwn().InitLanguageRecord();
  }
};

TEST_F(Texts, FallbackFromTheLanguageToEnglishToNotFound) {
  Language("fin");
  EXPECT_EQ(Settings().GetStr(27), "Sparvik-ilmoitukset") << "the language's own list";
  EXPECT_EQ(Settings().GetStr(88), "Drawing plane on") << "missing in Finnish: English";
  EXPECT_EQ(Settings().GetStr(999), "string #31200/999 not found");
  Language("fin", "Eng");
  EXPECT_EQ(Settings().GetStr(27), "Sparvik notices") << "the override wins";
  // Eight bytes hold seven letters and the terminator, so "Sparvik notices" is cut to "Sparvik".
  char small[8];
  EXPECT_STREQ(Settings().GetStrBuf(small, sizeof small, 27), "Sparvik");
}

TEST_F(Texts, FormatsAndTheirLimits) {
  EXPECT_EQ(Settings().FormatStr(14, "/x.cfg"), "Writing file /x.cfg failed.");
  // Twelve bytes leave room for eleven characters: the formatted text is cut after "Writing fil"
  // and still terminated.
  char buffer[12];
  EXPECT_STREQ(Settings().FormatStrBuf(buffer, sizeof buffer, 14, "/x.cfg"), "Writing fil");
  std::string name;
  EXPECT_EQ(Settings().GetUndoName(name), "Sparvik");
  char suffix[64];
  EXPECT_STREQ(Settings().GetHelpKeySuffix(suffix, sizeof suffix), ", Alt+Shift+F1 Help");
}

TEST_F(Texts, LogLinesDescribeTheirElement) {
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {4, 0}, 0.3, 2.7);
  const API_Guid guid = Test().Create(wall);
  Settings().Log(&guid, "moved");
  Settings().LogF(nullptr, "%d planks", 3);
  // Log ends a line itself but adds no second newline to a text that brings its own, so the count
  // below is 3.
  Settings().Log(nullptr, "ends in a newline\n");
  EXPECT_EQ(LogText(), "moved (ELEM TYPE=1 FLOOR=0)\n3 planks\nends in a newline\n");
  EXPECT_EQ(Settings().LogLineCount(), 3u);
  ASSERT_NE(kl::CAcadLogWnd::Get(), nullptr);
  EXPECT_EQ(kl::CAcadLogWnd::Get()->GetTitle(), "Sparvik notices");

  // A GUID that belongs to no element: the message must still be logged, just without the part in
  // brackets.
  API_Guid unknown{};
  unknown.time_low = 77;
  Settings().Log(&unknown, "gone");
  EXPECT_NE(LogText().find("gone\n"), std::string::npos) << "an unreadable element is not described";
}

TEST_F(Texts, ExceptionsAreLoggedAndAlerted) {
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {4, 0}, 0.3, 2.7);
  const API_Guid guid = Test().Create(wall);
  kl::CAcadException named("cannot cut");
  named.elemGuid = guid;
  Settings().LogException(named, "while %s", "cutting");
  // The description follows the whole text, context line included.
  EXPECT_EQ(LogText(), "Sparvik exception kl::CAcadException: cannot cut\nwhile cutting (ELEM TYPE=1 FLOOR=0)\n");

  // The answer has to be queued before the call that opens the box.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  Settings().AlertException(named, "in %s", "the test");
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  // The box separates the context with an empty line, where the log uses a single newline, and
  // leaves out the element's description; the element is selected instead.
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Sparvik exception kl::CAcadException: cannot cut\n\nin the test");
  ASSERT_EQ(Host().Db().selection.size(), 1u);
  EXPECT_EQ(Host().Db().selection[0], guid) << "the named element is selected";
}

TEST_F(Texts, HelpOpensAtMostOncePerThreeSeconds) {
  Settings().ShowHelp("sptoc");
  Host().GetClock().Advance(2000);
  Settings().ShowHelp("sptoc");
  Host().GetClock().Advance(2000);
  Settings().ShowHelp("sptoc");
  ASSERT_EQ(SpSystem::ShellOpenLog().size(), 1u) << "0, 2 and 4 s: every call restarts the interval";
  EXPECT_NE(SpSystem::ShellOpenLog()[0].find("?lang=en#sptoc"), std::string::npos);
  // The last call came at 4 s, so this one at 7 s is exactly three seconds later, which is enough.
  Host().GetClock().Advance(3000);
  Settings().ShowHelp("sptoc");
  EXPECT_EQ(SpSystem::ShellOpenLog().size(), 2u);
}

TEST_F(Texts, HelpFallsBackFromTheWebToThePdfProgramToABox) {
  SpSystem::SetShellOpenResult(false);
  SpSystem::SetAssociatedProgram(".pdf", "/opt/viewer/AcroRd32");
  Settings().ShowHelp("sppalselect");
  ASSERT_EQ(SpSystem::StartedPrograms().size(), 1u);
  // A copy, since the manual's path in argv[4] is compared again after the second start has added
  // to the list.
  const std::vector<std::string> argv = SpSystem::StartedPrograms()[0];
  ASSERT_EQ(argv.size(), 5u);
  EXPECT_EQ(argv[0], "/opt/viewer/AcroRd32");
  EXPECT_EQ(argv[1], "/A");
  EXPECT_EQ(argv[2], "nameddest=sppalselect");
  EXPECT_EQ(argv[3], "/n");
  // 14 is the length of "SparvikEng.pdf"; the folder before it depends on the machine.
  EXPECT_EQ(argv[4].substr(argv[4].size() - 14), "SparvikEng.pdf");

  // Another viewer gets no "/n"; when it fails too, the manual's path is shown.
  Host().GetClock().Advance(3000);
  SpSystem::SetAssociatedProgram(".pdf", "/usr/bin/viewer");
  SpSystem::SetStartProgramResult(false);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // The clock was moved on first, or this call would fall within the interval of the one above and
  // do nothing.
  Settings().ShowHelp("sppalselect");
  ASSERT_EQ(SpSystem::StartedPrograms().size(), 2u);
  // The five arguments from before without "/n".
  EXPECT_EQ(SpSystem::StartedPrograms()[1].size(), 4u);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, argv[4]);
  EXPECT_NE(SpSystem::MessageBoxLog()[0].type & SpSystem::MB_ICONERROR, 0);
}

TEST_F(Texts, AnAnchorOutsideItsAlphabetNeverReachesAnAddressOrAProgram) {
  SpSystem::SetAssociatedProgram(".pdf", "/usr/bin/viewer");
  // The quote, the space, "#" and "&" would each change the meaning of an address or a command
  // line. The whole anchor is dropped, not just these characters.
  Settings().ShowHelp("x#y&lang=fi\" /evil");
  ASSERT_EQ(SpSystem::ShellOpenLog().size(), 1u);
  EXPECT_EQ(SpSystem::ShellOpenLog()[0].find("evil"), std::string::npos);
  EXPECT_EQ(SpSystem::ShellOpenLog()[0].substr(SpSystem::ShellOpenLog()[0].size() - 14), "SparvikEng.pdf")
      << "the manual itself opens";
  EXPECT_TRUE(SpSystem::StartedPrograms().empty());
}

}  // namespace
