// The add-on's entry points and lifecycle through the host's function table.
#include <sys/stat.h>

#include <filesystem>

#include "CoreFixture.hpp"
#include "DG/Dialog.hpp"
#include "SpSystem/Language.hpp"
#include "SpSystem/MessageBox.hpp"

namespace {

using coretest::CoreFixture;
// Drives the add-on as its host does: entry points are called directly with a token, and project
// events are sent through the simulated host. Load registers the menu and then starts the add-on,
// and the event tests begin with it. What happened is read from the host's recordings and menus,
// the settings, the message boxes and the log. A test that takes away the function table or
// attaches other tokens puts the fixture's own back before it ends.
struct Lifecycle : CoreFixture {
  HostToken Token() { return Test().Token(); }
  // Register menu and start as the host calls them.
  void Load() {
    // A failed ASSERT in a helper leaves just the helper; the calling test goes on.
    ASSERT_EQ(AddOnEntry::RegisterMenu(Token()), NoError);
    ASSERT_EQ(AddOnEntry::Start(Token()), NoError);
  }
  int Count(const char* what) {
    int n = 0;
    for (const SpHost::Recorded& r : Host().Recordings()) n += r.what == what;
    return n;
  }
};

TEST_F(Lifecycle, CallsBeforeTheTableIsImportedAreRefused) {
  ACAPI::ClearTable();
  HostAddOnIdentity identity{};
  // A refusal is 0 here, where success gives 2, while the other entry points return an error code.
  // The identity is left empty.
  EXPECT_EQ(AddOnEntry::AddOnIdentify(Token(), &identity), 0);
  EXPECT_EQ(AddOnEntry::RegisterMenu(Token()), kFrameError);
  EXPECT_EQ(AddOnEntry::Start(Token()), kFrameError);
  EXPECT_EQ(AddOnEntry::Release(Token()), kFrameError);
  EXPECT_STREQ(identity.name, "");
  // Host calls need the table and the token again once the refusals have been checked.
  ACAPI::ImportTable(Host().Table());
  ACAPI::SetToken(Token());
}

TEST_F(Lifecycle, ExchangeRecordAndIdentity) {
  HostAPI::ExchangeRecord record;
  // Filling the record with a non-zero byte shows that FillExchange itself writes the reserved
  // field as 0.
  std::memset(&record, 0xAB, sizeof record);
  ASSERT_EQ(AddOnEntry::FillExchange(&record), NoError);
  EXPECT_EQ(record.versionWord, 0x180002u);
  EXPECT_EQ(record.apiVersion, 24000u);
  EXPECT_EQ(record.reserved0, 0u);
  EXPECT_NE(record.identify, nullptr);
  EXPECT_NE(record.release, nullptr);

  HostAddOnIdentity identity{};
  EXPECT_EQ(AddOnEntry::AddOnIdentify(Token(), &identity), 2);
  EXPECT_STREQ(identity.name, "Sparvik");
  EXPECT_STREQ(identity.description,
               "Timber construction with planks: placing planks, their machinings and the joints between them.");
}

TEST_F(Lifecycle, MenuListByLanguageAndOverride) {
  // An empty override follows the host's language; otherwise the override wins, so "fin" with
  // "Swe" expects the same numbers as "swe" alone. The other two lists follow from the menu
  // number: 32550 gives prompts at 32551 and messages at 32590.
  struct Case {
    const char* host;
    const char* override;
    Int32 menu, strBase;
  } cases[] = {{"eng", "", 32550, 31200}, {"swe", "", 32550, 31600}, {"fin", "", 32500, 31000},
               {"nor", "", 32600, 31400}, {"ger", "", 32700, 32300}, {"eng", "Ita", 32650, 30700},
               {"fin", "Swe", 32550, 31600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + "/" + c.override);
    SpSystem::SetHostLanguage(c.host);
    Settings().Block().SetText(Frs1::kLanguage, c.override);
    // The register-menu entry reads the file (absent: a zero record), so the
    // override goes into the file first.
    Settings().ReadCfg(CfgPath());
    // Set again because ReadCfg has just replaced the block, and WriteCfgFile saves the block as
    // it stands now.
    Settings().Block().SetText(Frs1::kLanguage, c.override);
    ASSERT_TRUE(Settings().WriteCfgFile());
    // A token of its own for each case keeps the menus apart, so exactly one is expected.
    const HostToken token = Host().AttachAddOn("Sparvik");
    ASSERT_EQ(AddOnEntry::RegisterMenu(token), NoError);
    const std::vector<SpHost::MenuInfo> menus = Host().Menus(token);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menuListId, c.menu);
    EXPECT_EQ(menus[0].promptListId, c.menu + 1);
    EXPECT_EQ(EnvOwn().LangRecord().strBase, c.strBase);
    EXPECT_EQ(EnvOwn().LangRecord().msgBase, c.menu + 40);
    Host().DetachAddOn(token);
  }
  // The cases ran with tokens that are detached by now.
  ACAPI::SetToken(Token());
}

TEST_F(Lifecycle, RebuildIsSentOnlyInTheFloorPlan) {
  Load();
  Settings().RequestRebuild();
  // One more than the floor plan stands for some other window.
  Host().MutableDb().windowType = HostDatabaseType::FloorPlan + 1;
  Host().SendProjectEvent(kEvRebuild);
  EXPECT_EQ(Count("RBLD"), 0);
  EXPECT_TRUE(Settings().RebuildRequested()) << "stays pending outside the floor plan";
  Host().MutableDb().windowType = HostDatabaseType::FloorPlan;
  Host().SendProjectEvent(kEvRebuild);
  EXPECT_EQ(Count("RBLD"), 1);
  EXPECT_FALSE(Settings().RebuildRequested());
  // The request was cleared when it was sent, so a further event sends nothing and the total stays
  // 1.
  Host().SendProjectEvent(kEvRebuild);
  EXPECT_EQ(Count("RBLD"), 1);
}

TEST_F(Lifecycle, TheEventRingKeepsTheLastFifty) {
  Load();
  for (Int32 i = 1; i <= 60; ++i) Host().SendProjectEvent(0x1000000 + i);
  ASSERT_EQ(Settings().EventCount(), 50);
  // Of 60 events the first 10 are dropped. Index 0 is the oldest one kept, number 11, and index 49
  // the newest, number 60.
  EXPECT_EQ(Settings().Events()[0], 0x1000000 + 11);
  EXPECT_EQ(Settings().Events()[49], 0x1000000 + 60);
}

TEST_F(Lifecycle, NotificationsAreSuspendedBetweenTheirEvents) {
  Load();
  Host().SendProjectEvent(kEvSuspendNotify);
  EXPECT_TRUE(Settings().NotificationsSuspended());
  Host().SendProjectEvent(kEvResumeNotify);
  EXPECT_FALSE(Settings().NotificationsSuspended());
}

TEST_F(Lifecycle, AThrowingPaletteSetNeverReachesTheHost) {
  Load();
  PaletteSet().toggle = [](int, int) -> bool { throw std::runtime_error("broken palette"); };
  // The answer is queued beforehand because the message box opens inside the call.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  EXPECT_EQ(AddOnEntry::MenuCommandHandler(nullptr), NoError);
  ASSERT_FALSE(SpSystem::MessageBoxLog().empty());
  EXPECT_NE(SpSystem::MessageBoxLog().back().text.find("broken palette"), std::string::npos);
  // An int is no std::exception and has no text, so it is logged as unknown; the host still gets
  // NoError.
  PaletteSet().toggle = [](int, int) -> bool { throw 42; };
  EXPECT_EQ(AddOnEntry::MenuCommandHandler(nullptr), NoError);
  EXPECT_NE(LogText().find("unknown"), std::string::npos);
}

}  // namespace
