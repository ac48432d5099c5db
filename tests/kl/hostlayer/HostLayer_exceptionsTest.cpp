// Exceptions, host error names and the undoable-command convention.
#include <gtest/gtest.h>

#include <string>

#include "GSRoot/GarbageCollector.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlUi/LogWnd.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Fixture for the error-path tests. LogText gives an empty string both when no log window exists
// and when the window holds no text, so comparing it with "" accepts either state. LastBox reads
// only the newest recorded message box.
struct Exceptions : SpTest::HostFixture {
  // The log window is closed and the collector run while the host fixture is still up; the base
  // TearDown must come last.
  void TearDown() override {
    kl::CAcadLogWnd::CloseLog();
    GS::defaultGarbageCollector.Collect();
    SpTest::HostFixture::TearDown();
  }
  static std::string LogText() {
    kl::CAcadLogWnd* w = kl::CAcadLogWnd::Get();
    return w != nullptr ? w->TextItem().GetText() : std::string();
  }
  static std::string LastBox() {
    const auto& log = SpSystem::MessageBoxLog();
    return log.empty() ? std::string() : log.back().text;
  }
};

// Sets one field at the front and one late node byte, so a copy that lost either end of the GUID
// would compare unequal.
API_Guid SomeGuid() {
  API_Guid g{};
  g.time_low = 0x12345678;
  g.node[5] = 9;
  return g;
}

TEST_F(Exceptions, ErrorNames) {
  // A code without a name comes back as eight upper-case hex digits with no prefix, and 0 follows
  // the same rule: "00000000", not a word for success.
  struct Case {
    GSErrCode code;
    const char* name;
  } cases[] = {
      {APIERR_DELETED, "APIERR_DELETED"},       {APIERR_GENERAL, "APIERR_GENERAL"},
      {APIERR_MISSINGCODE, "APIERR_MISSINGCODE"}, {APIERR_NOACCESSRIGHT, "APIERR_NOACCESSRIGHT"},
      {GSErrCode(0x8106038A), "8106038A"},     {0, "00000000"},
  };
  for (const Case& c : cases) EXPECT_STREQ(kl::AcadErrName(c.code), c.name) << c.name;
}

TEST_F(Exceptions, ThrownMessageHasTextBlankLineAndName) {
  try {
    kl::ThrowAcadException(APIERR_NOMORE, "Library part [%s] does not have parameter [%s]", "Plank", "zz");
    FAIL();
  } catch (const kl::CAcadException& e) {
    EXPECT_STREQ(e.what(), "Library part [Plank] does not have parameter [zz]\n\nAPIERR_NOMORE");
    EXPECT_EQ(e.errorCode, APIERR_NOMORE);
    EXPECT_TRUE(IsNullGuid(e.elemGuid));
  }
  try {
    // Without a text the message is the bare name, with no blank line in front of it.
    kl::ThrowAcadExceptionGuid(APIERR_BADID, SomeGuid());
  } catch (const kl::CAcadException& e) {
    EXPECT_STREQ(e.what(), "APIERR_BADID");
    EXPECT_EQ(e.elemGuid, SomeGuid());
  }
  // The cut falls on the text and never on the name: 478 of the 600 characters stay, then 2 line
  // breaks and the 14 characters of APIERR_GENERAL, 494 in all.
  std::string longText(600, 'x');
  try {
    kl::ThrowAcadException(APIERR_GENERAL, "%s", longText.c_str());
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), std::string(478, 'x') + "\n\nAPIERR_GENERAL");
  }
}

TEST_F(Exceptions, ErrorBoxes) {
  // The answer has to be queued before the box is shown, since the call returns it.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_EQ(ShowHostApiError(APIERR_BADINDEX), SpSystem::IDOK);
  EXPECT_EQ(LastBox(), "ArchiCad error [APIERR_BADINDEX]: The passed index is out of range.");
  EXPECT_EQ(SpSystem::MessageBoxLog().back().type, 0);

  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  ShowHostApiError(APIERR_NOACCESSRIGHT, "Cannot open %d", 3);
  // AcadErrName knows this code by name, yet this box shows it in hex with "Unknown error", so the
  // two functions do not share one set of names.
  EXPECT_EQ(LastBox(), "Cannot open 3\n\nArchiCad error [81060133]: Unknown error.");

  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // Only the caller's text is limited, here from 700 to 511 characters; the error line is added
  // after the cut and stays whole.
  kl::ShowAcadError(APIERR_DELETED, "%s", std::string(700, 'y').c_str());
  EXPECT_EQ(LastBox(), std::string(511, 'y') + "\n\nArchiCad error [APIERR_DELETED]");
}

TEST_F(Exceptions, RethrowCopyKeepsKind) {
  kl::CAcadException acad("bad");
  acad.errorCode = APIERR_BADPARS;
  acad.elemGuid = SomeGuid();
  try {
    kl::RethrowCopy(acad);
  } catch (const kl::CAcadException& e) {
    EXPECT_NE(&e, &acad);
    EXPECT_STREQ(e.what(), "bad");
    EXPECT_EQ(e.errorCode, APIERR_BADPARS);
    EXPECT_EQ(e.elemGuid, SomeGuid());
  }
  std::logic_error logic("logic");
  try {
    // This handler stands first so that a copy turned into a runtime_error lands here and not in
    // the general handler below.
    kl::RethrowCopy(logic);
  } catch (const std::runtime_error&) {
    FAIL() << "a logic error is not a runtime error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "logic");
  }
  EXPECT_EQ(kl::ExceptionTypeName(acad), "kl::CAcadException");
  EXPECT_EQ(kl::ExceptionTypeName(std::runtime_error("x")), "std::runtime_error");
}

TEST_F(Exceptions, LogUndoErrorWritesSignedCode) {
  kl::LogUndoError(APIERR_CANCEL);
  // The code is printed as a signed 32-bit number: 0x81060003 is 2164654083, and less 4294967296
  // that is -2130313213.
  EXPECT_EQ(LogText(), "ERROR: ACAPI_CallUndoableCommand() returned -2130313213, operation aborted\n");
}

// The convention: what the command throws is undone, kept and rethrown outside the step.
TEST_F(Exceptions, UndoableCommandKeepsAndRethrows) {
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7);
  // The wall is created before the thrower runs, so each throw leaves something to undo. Record
  // and memo are made anew in every call, which keeps the calls independent.
  auto createThenThrow = [&](auto thrower) {
    return kl::CallUndoableCommand("Make", [&]() -> GSErrCode {
      HostElementRecord rec = wall.rec;
      HostElementMemo memo{};
      GSErrCode err = HostElementCreate(&rec, &memo);
      if (err != NoError) return err;
      thrower();
      return NoError;
    });
  };
  try {
    createThenThrow([] { kl::ThrowAcadException(APIERR_BADPARS, "inside"); });
    FAIL();
  } catch (const kl::CAcadException& e) {
    EXPECT_EQ(e.errorCode, APIERR_BADPARS);
  }
  try {
    createThenThrow([] { throw 42; });  // a foreign exception, as a script error is
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), kl::kUnknownUndoException);
  }
  EXPECT_TRUE(Host().Db().ElementGuids(HostElemType::Wall).empty()) << "a thrown command leaves nothing";
  // The same command without a throw keeps its wall, so the empty list above comes from the undo
  // and not from a create that failed.
  EXPECT_EQ(createThenThrow([] {}), NoError);
  EXPECT_EQ(Host().Db().ElementGuids(HostElemType::Wall).size(), 1u);
  EXPECT_EQ(LogText(), "");
}

TEST_F(Exceptions, RefusedUndoableCommandIsLogged) {
  Host().FailFunction(HostAPI::Slot::ACAPI_CallUndoableCommand, APIERR_REFUSEDCMD, 1);
  // The command itself would return NoError, so the code can only come from the host's refusal.
  EXPECT_EQ(kl::CallUndoableCommand("Make", [] { return NoError; }), APIERR_REFUSEDCMD);
  EXPECT_NE(LogText().find("returned -2130312312,"), std::string::npos) << LogText();
}

}  // namespace
