// The machining palette's operation pages under test: the palette opened with the
// operations installed, planks placed and stored, and readers of the pages and rows.
#pragma once
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DG/User.hpp"
#include "McDialogs/McOpCutDlg.hpp"
#include "McDialogs/McOpLapDlg.hpp"
#include "McDialogs/McOpSawDlg.hpp"
#include "McFixture.hpp"
#include "Operations/Install.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/OpAppliers.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/FaultSweep.hpp"

namespace mctest {

struct McOpPages : McFixture {
  // Points at the palette opened in SetUp and doesn't own it; the base TearDown closes it.
  CFrameMcToolPalette* palette = nullptr;
  CFrameJoinExecutors savedExecutors;

  void SetUp() override {
    McFixture::SetUp();
    // The executors are global state that would outlast the test, so they are kept before
    // InstallOperations runs and put back at the end.
    savedExecutors = JoinExecutors();
    InstallOperations();
    // A drawing plane left set would become plane 1 of a newly shown saw page, so it is cleared
    // before the palette opens.
    Settings().SetDrawingPlane(nullptr);
    palette = &Open();
  }
  void TearDown() override {
    Settings().SetDrawingPlane(nullptr);
    McFixture::TearDown();
    ResetOpAppliers();
    JoinExecutors() = savedExecutors;
  }
  template <class Page>
  Page& Show(int number) {
    // Page must be the class of the page with this number or a base of it. The reference belongs
    // to the palette, so tests fetch OpPage again after selecting rows.
    palette->SelectOpPage(number);
    Page* page = dynamic_cast<Page*>(palette->OpPage());
    EXPECT_NE(page, nullptr) << number;
    return *page;
  }
  // A plank from begin to end, 100 × 200, stored.
  API_Guid Plank(FrameVec begin, FrameVec end) {
    const API_Guid guid = Place();
    CFrameOpEnv env;
    env.Begin(false);
    CFramePlankHandlerPlank& p = Timber(GetPlankX(guid, true));
    p.SetBegEnd(begin, end, {0, 0, 1}, false);
    p.SetWidth(0.1);
    p.SetHeight(0.2);
    EXPECT_TRUE(env.Close());
    return guid;
  }
  static std::vector<std::unique_ptr<CFrameOpBase>> Ops(const API_Guid& guid, Int32 type) {
    // The clones outlive this environment, so callers can read the records after it has closed.
    CFrameOpEnv env;
    std::vector<std::unique_ptr<CFrameOpBase>> out;
    IFramePlankHandler* plank = GetPlankX(guid, true);
    for (std::size_t i = 0; plank != nullptr && i < plank->GetOps().Count(); ++i)
      if (plank->GetOps().At(i).type == type) out.push_back(plank->GetOps().At(i).Clone());
    return out;
  }
  static std::string LastMessage() {
    return SpSystem::MessageBoxLog().empty() ? std::string() : SpSystem::MessageBoxLog().back().text;
  }
  // Positions in the palette's current rows, in the form SelectRows expects. Collect them again
  // after the list is rebuilt.
  std::vector<std::size_t> OperationRows(Int32 type) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < palette->Rows().rows.size(); ++i) {
      const SMcRow& row = palette->Rows().rows[i];
      // The kind is tested too, so that a row of another kind with the same type number isn't
      // picked up.
      if (row.kind == EMcRowKind::Operation && row.type == type) rows.push_back(i);
    }
    return rows;
  }
};

}  // namespace mctest
