// A fresh stand-in host with the add-on's core in its state at load: settings,
// dispatcher and palette set reset, the add-on's dialogs registered, and the
// palette set of this module installed (tests of the core alone see the palettes
// through the same functions the module uses).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Core/AddOnEntry.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/PaletteSet.hpp"
#include "DG/DialogResource.hpp"
#include "GSRoot/GarbageCollector.hpp"
#include "KlUi/LogWnd.hpp"
#include "SpSystem/Resources.hpp"
#include "SpTest/TestHost.hpp"

namespace coretest {

struct CoreFixture : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    ResetLifecycleForTest(Settings());
    PaletteSet() = CFramePaletteSet();
    ASSERT_EQ(DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder()), "");
  }
  void TearDown() override {
    CloseAllToolPalettes();
    kl::CAcadLogWnd::CloseLog();
    GS::defaultGarbageCollector.Collect();
    PaletteSet() = CFramePaletteSet();
    ResetLifecycleForTest(Settings());
    SpTest::HostFixture::TearDown();
  }
  // The text of the notices log, empty when none is open.
  static std::string LogText() {
    kl::CAcadLogWnd* log = kl::CAcadLogWnd::Get();
    return log != nullptr ? log->TextItem().GetText() : std::string();
  }
  std::string CfgPath() const { return AddOnEntry::ConfigPath(); }
};

}  // namespace coretest
