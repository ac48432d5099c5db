// The machining palette's operation pages under the fault sweep: each page's
// command and the edit of the selected operations are all or nothing under every
// single host failure.
#include "McOpPagesFixture.hpp"

namespace {

using mctest::McOpPages;

// The edit of the selected laps is all or nothing under every single host failure.
TEST_F(McOpPages, TheEditOfSelectedLapsIsAllOrNothing) {
  const API_Guid a = Plank({0, 0, 0}, {2, 0, 0}), b = Plank({1, -1, 0}, {1, 1, 0});
  auto& page = Show<CFrameMcOpLapDlg>(7);
  SpTest::SweepOptions options;
  options.allocations = false;
  Select({a, b});
  DG::User::Click(page, CFrameMcOpLapDlg::kMain);
  Select({});
  Select({a, b});
  SelectRows(OperationRows(kOpLap));
  ASSERT_TRUE(dynamic_cast<CFrameMcOpLapDlg&>(*palette->OpPage()).IsEditMode());
  CFrameOpLap::CEditData edit;
  CFrameLapSettings values = ZeroedRecord<CFrameLapSettings>();
  values.offset = 0.02;
  std::memcpy(edit.values, &values, sizeof values);
  MarkMaskDouble(edit.mask, offsetof(CFrameLapSettings, offset));
  const std::vector<std::size_t> laps = OperationRows(kOpLap);
  ASSERT_EQ(laps.size(), 2u) << "the master and its partner";
  // Each run selects the rows again: the list is rebuilt after an edit.
  const SpTest::SweepReport report = Sweep(
      [&] {
        for (std::size_t r : laps) palette->Rows().rows[r].selected = true;
        return ApplyEditDataToSelectedOps(*palette, edit);
      },
      options);
  EXPECT_GT(report.runs, 0u);
}

// Each page command is all or nothing under every single host failure: the clean
// run's model and status, or the model as it was.
// Clicks a faulted run left unused are dropped before the next run queues its own.
void DrainClicks() {
  while (SpSystem::PendingClicks() > 0) SpSystem::TakeClick(SpSystem::InputKind::Point, "");
}

struct SPageSweepCase {
  const char* name;
  int page;
  std::function<void(McOpPages&, const API_Guid&, const API_Guid&)> prepare;  // once, before the sweep
  std::function<bool(McOpPages&, const API_Guid&, const API_Guid&)> run;      // one run of the command
};

TEST_F(McOpPages, EachPagesCommandIsAllOrNothing) {
  const SPageSweepCase cases[] = {
      {"cut by a line across the plank", 1, nullptr,
       [](McOpPages& t, const API_Guid&, const API_Guid&) {
         auto& page = dynamic_cast<CFrameMcOpCutDlg&>(*t.palette->OpPage());
         DrainClicks();
         SpSystem::QueueClick(1, -1);
         SpSystem::QueueClick(1, 1);
         page.GetItem(CFrameMcOpCutDlg::kStatus)->SetText("");
         DG::User::Click(page, CFrameMcOpCutDlg::kCut);
         return page.StatusText() == "Cut 1 pcs";
       }},
      {"a hip cut by the drawing plane", 5,
       [](McOpPages& t, const API_Guid&, const API_Guid&) {
         const double plane[4] = {0, std::sqrt(0.5), std::sqrt(0.5), -std::sqrt(0.5) * 0.2};
         Settings().SetDrawingPlane(plane);
         t.Show<CFrameMcOpSawDlg>(5);
         DG::User::Click(*t.palette->OpPage(), CFrameMcOpSawDlg::kDouble);
       },
       [](McOpPages& t, const API_Guid& a, const API_Guid&) {
         auto& page = dynamic_cast<CFrameMcOpSawDlg&>(*t.palette->OpPage());
         t.Select({a});
         page.GetItem(CFrameMcOpSawDlg::kStatus)->SetText("");
         DG::User::Click(page, CFrameMcOpSawDlg::kMain);
         return page.StatusText() == "Worked on 1 element(s).";
       }},
      {"a lap of the selected by the operator taken", 7,
       [](McOpPages& t, const API_Guid&, const API_Guid& b) {
         t.Select({b});
         DG::User::Click(*t.palette->OpPage(), CFrameMcOpLapDlg::kGetOperators);
         t.Select({});
       },
       [](McOpPages& t, const API_Guid& a, const API_Guid&) {
         auto& page = dynamic_cast<CFrameMcOpLapDlg&>(*t.palette->OpPage());
         t.Select({a});
         page.GetItem(CFrameMcOpLapDlg::kStatus)->SetText("");
         DG::User::Click(page, CFrameMcOpLapDlg::kMain);
         return page.StatusText() == "Worked on 2 element(s).";
       }},
      {"a lap of the selected among themselves", 7, nullptr,
       [](McOpPages& t, const API_Guid& a, const API_Guid& b) {
         auto& page = dynamic_cast<CFrameMcOpLapDlg&>(*t.palette->OpPage());
         t.Select({a, b});
         page.GetItem(CFrameMcOpLapDlg::kStatus)->SetText("");
         DG::User::Click(page, CFrameMcOpLapDlg::kMain);
         return page.StatusText() == "Worked on 2 element(s).";
       }},
  };
  for (const SPageSweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const API_Guid a = Plank({0, 0, 0}, {2, 0, 0}), b = Plank({1, -1, 0}, {1, 1, 0});
    palette->SelectOpPage(c.page);
    if (c.prepare) c.prepare(*this, a, b);
    SpTest::SweepOptions options;
    options.allocations = false;
    const SpTest::SweepReport report = Sweep(
        [&] {
          SpSystem::ClearMessageBoxes();
          for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
          Select({});
          return c.run(*this, a, b);
        },
        options);
    EXPECT_GT(report.runs, 0u);
    EXPECT_LT(report.failures, report.runs) << "the command works without faults";
    SpSystem::ClearMessageBoxes();
    DrainClicks();
    Settings().SetDrawingPlane(nullptr);
    Select({});
  }
}

}  // namespace
