// The add-on's lifecycle with this module's palettes: the palettes open at the last
// release reopen once at the first deferred start, the quit event writes the
// configuration with the open palettes, and the menu command toggles the main palette.
#include <filesystem>

#include "CoreFixture.hpp"
#include "DG/Dialog.hpp"
#include "KlHost/ChunkStore.hpp"
#include "Palettes/PaletteFramework.hpp"

namespace {

using coretest::CoreFixture;
struct Lifecycle : CoreFixture {
  HostToken Token() { return Test().Token(); }
  // Register menu and start as the host calls them.
  void Load() {
    ASSERT_EQ(AddOnEntry::RegisterMenu(Token()), NoError);
    ASSERT_EQ(AddOnEntry::Start(Token()), NoError);
  }
};

TEST_F(Lifecycle, OpenPalettesReopenOnceAtTheFirstDeferredStart) {
  Settings().ReadCfg(CfgPath());
  Settings().Block().Byte(Frs1::kMainOpen) = 1;
  Settings().Block().Byte(Frs1::kTrussOpen) = 1;
  ASSERT_TRUE(Settings().WriteCfgFile());
  InstallPaletteSet(Settings().Services());
  Load();
  EXPECT_TRUE(DG::Palette::GetOpenPalettes().empty()) << "no palette before a project is open";
  Host().SendProjectEvent(kEvOpen);
  Host().SendProjectEvent(kEvReady);
  EXPECT_FALSE(ToggleToolPalette(kPalMain, 0));
  EXPECT_FALSE(ToggleToolPalette(kPalTruss, 0)) << LogText();
  EXPECT_TRUE(ToggleToolPalette(kPalPlank, 0));
  EXPECT_EQ(DG::Palette::GetOpenPalettes().size(), 2u);

  CloseAllToolPalettes();
  Host().SendProjectEvent(kEvReady);  // reloads only
  EXPECT_TRUE(DG::Palette::GetOpenPalettes().empty());
  // 4 then 0x80000 without a rebuild request also runs the deferred start, again without reopening.
  Host().SendProjectEvent(kEvOpen);
  Host().SendProjectEvent(kEvRebuild);
  EXPECT_TRUE(DG::Palette::GetOpenPalettes().empty());
  EXPECT_TRUE(Settings().DeferredStartDone());
}

TEST_F(Lifecycle, QuitThenReleaseWritesTheFileOnce) {
  InstallPaletteSet(Settings().Services());
  Load();
  Host().SendProjectEvent(kEvOpen);
  Host().SendProjectEvent(kEvReady);
  ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
  Host().SendProjectEvent(kEvQuit);
  EXPECT_TRUE(DG::Palette::GetOpenPalettes().empty());
  kl::CAcadChunkStore saved;
  ASSERT_TRUE(saved.ReadFile(CfgPath().c_str()));
  const kl::CAcadChunk* header = nullptr;
  const auto* frs1 = static_cast<const unsigned char*>(saved.GetChunk("FRS1", &header));
  ASSERT_NE(frs1, nullptr);
  EXPECT_EQ(header->length, 1296u);
  EXPECT_EQ(frs1[Frs1::kMainOpen], 1) << "the main palette was open at the save";
  EXPECT_EQ(frs1[Frs1::kFoldersUtf8], 1);
  std::filesystem::remove(CfgPath());
  EXPECT_EQ(AddOnEntry::Release(Token()), NoError);
  EXPECT_FALSE(std::filesystem::exists(CfgPath())) << "the release entry does not write again";
  ACAPI::SetToken(Token());
}

TEST_F(Lifecycle, TheMenuCommandTogglesTheMainPalette) {
  InstallPaletteSet(Settings().Services());
  Load();
  EXPECT_EQ(Host().RunMenuCommand(Token(), 32550), NoError);
  EXPECT_FALSE(ToggleToolPalette(kPalMain, 0));
  EXPECT_EQ(Host().RunMenuCommand(Token(), 32550), NoError);
  EXPECT_TRUE(ToggleToolPalette(kPalMain, 0));
}

}  // namespace
