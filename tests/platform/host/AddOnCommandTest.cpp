// Add-on commands: one add-on registers a command, another (or the host) calls it
// with a parameter list built through the host; the handler sees the parameters in
// order and the silent flag; every refusal has its own code; texts end within 1023
// bytes or are refused, never cut.
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "GSRoot/Memory.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// An owner is identified by both numbers together; the tests change the second one to get a
// different owner.
constexpr HostModulID kOwner{0x53505654, 7};
constexpr UInt32 kDemo = HostSel("demo");

struct Seen {
  int calls = 0;
  bool silent = false;
  std::vector<std::string> names, texts;
  std::vector<Int32> indexes;
};
// The handler is a plain function without a context argument, so it reports through this global,
// which SetUp resets before each test.
Seen gSeen;

// The handle holds an array of fixed-size records and no count, so the count is the block size
// divided by the record size. An empty list gives 0, skips the loop and returns APIERR_BADPARS,
// which lets a test see the handler's own answer travel back to the caller.
GSErrCode Handler(GSHandle params, GSPtr, bool silent) {
  ++gSeen.calls;
  gSeen.silent = silent;
  const size_t n = size_t(BMGetHandleSize(params)) / sizeof(HostAddOnCommandParam);
  for (size_t i = 0; i < n; ++i) {
    const auto& p = reinterpret_cast<const HostAddOnCommandParam*>(*params)[i];
    gSeen.names.push_back(p.name);
    gSeen.texts.push_back(p.text);
    gSeen.indexes.push_back(p.index);
  }
  return n == 0 ? APIERR_BADPARS : NoError;  // the command wants at least one parameter
}

GSErrCode Throwing(GSHandle, GSPtr, bool) { throw std::runtime_error("command broke"); }

// Fills a record directly, without the length checks of SpHost::TextCommandParam. Because the
// record starts zeroed, a text of up to 1023 bytes ends in a zero; one of 1024 bytes fills the
// field and has no end, which the refusal test relies on.
HostAddOnCommandParam Text(const char* name, const std::string& text) {
  HostAddOnCommandParam p{};
  p.type = HostCmdParType::Text;
  std::strncpy(p.name, name, sizeof p.name - 1);
  std::memcpy(p.text, text.data(), std::min(text.size(), sizeof p.text));
  return p;
}

// Registers the demo command at version 2 for the test's own add-on and attaches a second add-on
// to call it, because an add-on that calls its own command is refused.
struct AddOnCommandTest : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    gSeen = Seen{};
    ASSERT_EQ(ACAPI_AddOnCommand_Register(&kOwner, kDemo, 2, &Handler), NoError);
    other = Host().AttachAddOn("Caller");
  }
  // Runs f as the other add-on.
  template <class F>
  GSErrCode AsOther(F&& f) {
    // The token decides which add-on the API calls belong to. It is put back once f returns, so
    // whatever runs outside AsOther counts as the test's own add-on.
    ACAPI::SetToken(other);
    const GSErrCode err = f();
    ACAPI::SetToken(Test().Token());
    return err;
  }
  HostToken other = nullptr;
};

TEST_F(AddOnCommandTest, AnotherAddOnCallsTheCommandWithItsParameterListAndTheSilentFlag) {
  const GSErrCode err = AsOther([&] {
    GSHandle params = nullptr;
    if (GSErrCode e = ACAPI_AddOnCommand_InitParams(&params); e != NoError) return e;
    const HostAddOnCommandParam path = Text("path", "/tmp/model.dae");
    const HostAddOnCommandParam dir = Text("textureDir", std::string(1023, 't'));
    // Once the list exists, each later step runs only if the one before succeeded, and every
    // outcome still reaches FreeParams.
    GSErrCode e = ACAPI_AddOnCommand_AddParam(params, &path);
    if (e == NoError) e = ACAPI_AddOnCommand_AddParam(params, &dir);
    // Version 1 is asked for although 2 is registered: an older version is served, and only a
    // newer one is refused.
    if (e == NoError) e = ACAPI_AddOnCommand_Call(&kOwner, kDemo, 1, params, nullptr, true);
    ACAPI_AddOnCommand_FreeParams(&params);
    return e;
  });
  EXPECT_EQ(err, NoError);
  EXPECT_EQ(gSeen.calls, 1);
  EXPECT_TRUE(gSeen.silent);
  EXPECT_EQ(gSeen.names, (std::vector<std::string>{"path", "textureDir"}));
  EXPECT_EQ(gSeen.texts, (std::vector<std::string>{"/tmp/model.dae", std::string(1023, 't')}));
  // Text leaves the index at 0, so these numbers come from the host, which counts from 1 in the
  // order of adding.
  EXPECT_EQ(gSeen.indexes, (std::vector<Int32>{1, 2}));

  // The host program calls it the same way; the handler's answer comes back.
  HostAddOnCommandParam one{};
  ASSERT_EQ(SpHost::TextCommandParam("key", "value", one), NoError);
  EXPECT_EQ(Host().CallAddOnCommand(kOwner, kDemo, 2, {one}, false), NoError);
  EXPECT_FALSE(gSeen.silent);
  EXPECT_EQ(Host().CallAddOnCommand(kOwner, kDemo, 2, {}, false), APIERR_BADPARS);
  ASSERT_EQ(Host().AddOnCommands().size(), 1u);
  EXPECT_EQ(Host().AddOnCommands()[0].addOn, "Sparvik");
}

TEST_F(AddOnCommandTest, EachRefusalAnswersItsOwnCode) {
  HostAddOnCommandParam one{};
  ASSERT_EQ(SpHost::TextCommandParam("k", "v", one), NoError);
  struct Case {
    const char* name;
    HostModulID target;
    UInt32 command;
    Int32 version;
    bool asOwner;
    GSErrCode expected;
  };
  const Case cases[] = {
      {"no add-on has the ids", {0x53505654, 8}, kDemo, 1, false, APIERR_MODULNOTINSTALLED},
      {"a command it did not register", kOwner, HostSel("SAVE"), 1, false, APIERR_MODULCMDNOTSUPPORTED},
      {"a newer version", kOwner, kDemo, 3, false, APIERR_MODULCMDVERSNOTSUPPORTED},
      {"its own command", kOwner, kDemo, 1, true, APIERR_MODULCMDMINE},
      {"the registered version", kOwner, kDemo, 2, false, NoError},
  };
  for (const Case& c : cases) {
    auto call = [&] {
      GSHandle params = nullptr;
      ACAPI_AddOnCommand_InitParams(&params);
      ACAPI_AddOnCommand_AddParam(params, &one);
      const GSErrCode e = ACAPI_AddOnCommand_Call(&c.target, c.command, c.version, params, nullptr, false);
      ACAPI_AddOnCommand_FreeParams(&params);
      return e;
    };
    // The fixture registered the command under the test's own token, so calling directly is the
    // owner's call, and AsOther makes it a stranger's.
    EXPECT_EQ(c.asOwner ? call() : AsOther(call), c.expected) << c.name;
  }
  // Only the row with the registered version reaches the handler; the four refusals are decided
  // before it runs.
  EXPECT_EQ(gSeen.calls, 1);
  // The version differs from the registered 2 and the call is still refused, so owner and command
  // alone make a registration unique.
  EXPECT_EQ(ACAPI_AddOnCommand_Register(&kOwner, kDemo, 1, &Handler), APIERR_REFUSEDCMD) << "once per command";
  EXPECT_EQ(ACAPI_AddOnCommand_Register(&kOwner, HostSel("none"), 1, nullptr), APIERR_BADPARS);
}

TEST_F(AddOnCommandTest, TheParameterListRefusesWhatItCannotHoldWhole) {
  GSHandle params = nullptr;
  ASSERT_EQ(ACAPI_AddOnCommand_InitParams(&params), NoError);
  HostAddOnCommandParam tooLong = Text("path", std::string(1024, 'x'));  // no room for the end
  EXPECT_EQ(ACAPI_AddOnCommand_AddParam(params, &tooLong), APIERR_BADPARS);
  HostAddOnCommandParam badType = Text("n", "1");
  badType.type = 9;
  EXPECT_EQ(ACAPI_AddOnCommand_AddParam(params, &badType), APIERR_BADPARS);
  const HostAddOnCommandParam first = Text("path", "a");
  EXPECT_EQ(ACAPI_AddOnCommand_AddParam(params, &first), NoError);
  EXPECT_EQ(ACAPI_AddOnCommand_AddParam(params, &first), APIERR_BADPARS) << "a name once";
  // Three additions were refused and one accepted, so the list must hold exactly one record; a
  // refusal may not leave it grown.
  EXPECT_EQ(BMGetHandleSize(params), GSSize(sizeof(HostAddOnCommandParam)));
  EXPECT_EQ(ACAPI_AddOnCommand_FreeParams(&params), NoError);
  EXPECT_EQ(params, nullptr);

  HostAddOnCommandParam p{};
  EXPECT_EQ(SpHost::TextCommandParam("path", std::string(1023, 'x'), p), NoError);
  EXPECT_EQ(SpHost::TextCommandParam("path", std::string(1024, 'x'), p), APIERR_BADPARS);
  EXPECT_EQ(SpHost::TextCommandParam(std::string(32, 'n'), "x", p), APIERR_BADPARS);
}

TEST_F(AddOnCommandTest, AHandlerThatThrowsAnswersAnErrorAndIsLogged) {
  ExpectFault("std::runtime_error", "command broke");
  const HostModulID owner{1, 2};
  // The same add-on already registered a command as kOwner, so one add-on can hold commands under
  // several ids.
  ASSERT_EQ(ACAPI_AddOnCommand_Register(&owner, kDemo, 1, &Throwing), NoError);
  HostAddOnCommandParam one{};
  ASSERT_EQ(SpHost::TextCommandParam("k", "v", one), NoError);
  EXPECT_EQ(Host().CallAddOnCommand(owner, kDemo, 1, {one}, true), APIERR_GENERAL);
}

// The owner's command changes the line named by its parameter "pen" ... as one step
// of the caller's command.
API_Guid gLine{};
// The line comes from gLine, which the test sets before the call; the parameter carries only the
// pen number as text.
GSErrCode Repen(GSHandle params, GSPtr, bool) {
  if (params == nullptr || BMGetHandleSize(params) < GSSize(sizeof(HostAddOnCommandParam))) return APIERR_BADPARS;
  const auto& p = *reinterpret_cast<const HostAddOnCommandParam*>(*params);
  HostElementRecord rec{};
  rec.header.guid = gLine;
  if (GSErrCode e = ACAPI_Element_Get(&rec, 0); e != NoError) return e;
  rec.line.pen = Int16(std::atoi(p.text));
  HostElementMask mask{};
  // The mask marks the pen as the one field to change.
  mask.line.pen = 1;
  return HostElementChange(&rec, &mask, nullptr, 0, true);
}

TEST_F(AddOnCommandTest, ACommandCallInsideACommandIsAllOrNothing) {
  gLine = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const HostModulID owner{0x53505654, 9};
  // Registered by the other add-on, so that the test's own add-on can be the caller inside the
  // sweep.
  ASSERT_EQ(AsOther([&] { return ACAPI_AddOnCommand_Register(&owner, HostSel("PEN "), 1, &Repen); }), NoError);
  // The sweep runs this function again and again, letting a different host call or allocation fail
  // each time. The function therefore has to build and free its own list in every run and pass on
  // the first error it meets.
  const SpTest::SweepReport report = Sweep([&]() -> GSErrCode {
    GSHandle params = nullptr;
    if (GSErrCode e = ACAPI_AddOnCommand_InitParams(&params); e != NoError) return e;
    const HostAddOnCommandParam pen = Text("pen", "4");
    GSErrCode e = ACAPI_AddOnCommand_AddParam(params, &pen);
    if (e == NoError) e = ACAPI_AddOnCommand_Call(&owner, HostSel("PEN "), 1, params, nullptr, true);
    // The list is a memory handle: when the host does not free it, the caller does.
    if (ACAPI_AddOnCommand_FreeParams(&params) != NoError) BMKillHandle(&params);
    return e;
  });
  EXPECT_TRUE(report.faults.empty()) << report.faults.front();
  // Seven calls (the undoable command, the list's three, the command call, the
  // handler's read and change), each failed with APIERR_GENERAL and APIERR_MEMFULL,
  // and APIERR_NOTMINE only where the model can change: the call and the change.
  EXPECT_EQ(report.calls, 7u);
  // Seven calls with two errors each make 14 runs, APIERR_NOTMINE adds one for each of the two
  // calls that can change the model, and each allocation adds one more.
  EXPECT_EQ(report.runs, 7u * 2u + 2u + report.allocations);
  // A pen of 4 here would mean that the change from one of the runs had stayed in the model.
  EXPECT_EQ(Host().Db().Find(gLine)->rec.line().pen, 1) << "the sweep leaves the model as it found it";
}

}  // namespace
