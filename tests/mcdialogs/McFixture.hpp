// A stand-in host with timber planks carrying known machinings, the palette set
// with the machining palette put in, and helpers that read the planks back.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Lifecycle.hpp"
#include "DG/ScriptError.hpp"
#include "DG/User.hpp"
#include "McDialogs/McListDlg.hpp"
#include "McDialogs/McRawDlg.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "McDialogs/McTopPages.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "TimberFixture.hpp"

namespace mctest {

// A machining of the code with parameters (par1, par2, ...) from the list.
inline std::unique_ptr<CFrameMcBase> Mc(int code, std::vector<double> pars = {}) {
  std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(code);
  for (std::size_t i = 0; i < pars.size() && i + 1 < kMcParCount; ++i) mc->par[i + 1] = pars[i];
  return mc;
}
// A drilling at x on the side (2 front), Ø 0.016, through.
inline std::unique_ptr<CFrameMcBase> Drill(double x, int side = 2) {
  return Mc(302, {x, 0.05, 0.016, 0, double(side)});
}

// While installed, every click the host asks for first notes the machining
// palette's status and whether the user could press a button of the list page.
struct PaletteStatusWatch {
  struct Seen {
    Int32 status = 0;
    bool refused = false;
  };
  std::vector<Seen> seen;

  explicit PaletteStatusWatch(SpHost::Host& host) : services_(host.GetServices()), saved_(services_.nextClick) {
    services_.nextClick = [this](bool line, const std::string& prompt, API_Coord3D& point,
                                 HostCursorSurface& surface) {
      Seen s;
      if (CFrameMcToolPalette* p = McPalette()) {
        s.status = p->GetStatus();
        try {
          DG::User::Click(p->ListPage(), DG::ItemRef(CFrameMcListDlg::kClickFromAc));
        } catch (const DG::ScriptError&) {
          s.refused = true;
        }
      }
      seen.push_back(s);
      return saved_(line, prompt, point, surface);
    };
  }
  ~PaletteStatusWatch() { services_.nextClick = saved_; }
  PaletteStatusWatch(const PaletteStatusWatch&) = delete;
  PaletteStatusWatch& operator=(const PaletteStatusWatch&) = delete;

 private:
  SpHost::Services& services_;
  decltype(SpHost::Services::nextClick) saved_;
};

struct McFixture : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    InstallPaletteSet(Settings().Services());
    InstallMcPalette(Settings().Services());
    ASSERT_EQ(LogsNotify().Install(), NoError);
    CFrameMcListDlg::CopyBuffer().clear();
  }
  void TearDown() override {
    if (McPalette() != nullptr) ToggleToolPalette(kPalMachining, 1);
    SpSystem::ReleaseAllModifierKeys();
    SpSystem::ClearMessageBoxes();
    CFrameMcListDlg::CopyBuffer().clear();
    TimberFixture::TearDown();
  }

  // A plank at x carrying the machinings (stored).
  API_Guid PlankWith(std::vector<std::unique_ptr<CFrameMcBase>> machinings, double x = 0) {
    const API_Guid guid = Place(0, {x, 0});
    CFrameOpEnv env;
    env.Begin(false);
    IFramePlankHandler* plank = GetPlankX(guid, true);
    EXPECT_NE(plank, nullptr);
    for (auto& mc : machinings) plank->GetMcList().Add(std::move(mc), kMcStateNew);
    EXPECT_TRUE(env.Close());
    return guid;
  }
  // Draws the plank on the plan (the fixture's part hides it there), so that a click
  // on the plan finds it as a user's would.
  static void ShowInPlan(const API_Guid& guid) {
    CFrameOpEnv env;
    env.Begin(false);
    IFramePlankHandler* plank = GetPlankX(guid, true);
    ASSERT_NE(plank, nullptr);
    plank->GetParams().SetNumIfChanged("iShowIn2D", 1);
    ASSERT_TRUE(env.Close());
  }
  // The plank's stored machinings (copies).
  static std::vector<std::unique_ptr<CFrameMcBase>> Stored(const API_Guid& guid) {
    CFrameOpEnv env;
    std::vector<std::unique_ptr<CFrameMcBase>> out;
    IFramePlankHandler* plank = GetPlankX(guid, true);
    if (plank == nullptr) return out;
    const CFrameMcList& list = plank->ReadMcList();
    for (std::size_t i = 0; i < list.Count(); ++i) out.push_back(list.At(i).Clone());
    return out;
  }
  CFrameMcToolPalette& Open() {
    EXPECT_TRUE(ToggleToolPalette(kPalMachining, 1));
    EXPECT_NE(McPalette(), nullptr);
    return *McPalette();
  }
  // Selects planks in the host (the palette follows) and, when given, the rows at
  // these positions of the list.
  void Select(const std::vector<API_Guid>& planks) { Host().UserSelect(planks); }
  void SelectRows(const std::vector<std::size_t>& rows) {
    CFrameMcToolPalette& p = *McPalette();
    std::vector<Int32> items;
    for (std::size_t r : rows) items.push_back(p.Rows().rows.at(r).treeItem);
    p.ListPage().Tree().UserSelectItems(items);
  }
  std::vector<std::string> TreeTexts() {
    std::vector<std::string> texts;
    DG::TreeView& tree = McPalette()->ListPage().Tree();
    for (Int32 item : tree.GetChildren(DG::TreeView::RootItem)) {
      texts.push_back(tree.GetItemText(item));
      for (Int32 child : tree.GetChildren(item)) texts.push_back("  " + tree.GetItemText(child));
    }
    return texts;
  }
};

}  // namespace mctest
