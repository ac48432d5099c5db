// A user's move in the host and the add-on's follow-up, per plank, the stand-in
// host's time taken out: its function-table calls and its own work on the user's
// edit (the change, the undo step, delivering the batch), but not the handlers it
// runs (us_per_plank, ms_per_edit; with_host_ms beside them).
//
// The floor of TimberFloor.hpp with every joist cut at mid-span (a scarf: each
// piece keeps one side of a cut pair) and the western pieces shown by fixed-view
// projection copies on a drawing floor. Timed: the user slides the western piece of
// every joist 0.05 along it (one edit, one batch: 100, 200 and 400 planks), and the
// follow-up re-makes each cut pair (the eastern piece's joint end follows) and
// brings the moved pieces' copies up to date, in one undoable command. The
// next round slides them back. Target: the whole edit with its follow-up under
// 100 ms for 200 planks, growing linearly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Core/Lifecycle.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/OpAppliers.hpp"
#include "SpHost/Model.hpp"
#include "TimberFloor.hpp"

namespace {

constexpr double kJoistLength = benchhost::TimberFloor::kJoistLength;
constexpr double kBeamLength = benchhost::TimberFloor::kBeamLength;

struct Floor : benchhost::TimberFloor {
  std::vector<API_Guid> pieces;

  explicit Floor(int bays) : TimberFloor(bays, true) {
    ResetOpAppliers();
    InstallCutApplier();
    LogsNotify().AddListener(&Settings(), 1);
    if (LogsNotify().Install() != NoError) throw std::runtime_error("no notifications");
    Settings().ReloadTypes();
    CutAtMidSpan();
    for (const SpHost::Element& e : test.Host().Db().Elements())
      if (!e.deleted && e.Type() == HostElemType::Object) pieces.push_back(e.rec.header().guid);
    Project();
  }

  void CutAtMidSpan() {
    CFrameOpEnv env;
    CFramePlankList list;
    for (const API_Guid& g : joists) list.Add(*GetPlankX(g, true), 0);
    CFrameCutJoinData data;
    data.settings.mode = kCutModeScarf;
    data.settings.pickMode = 2;
    data.settings.jointLength = 0.6;
    data.settings.side = 2;
    data.settings.autoUpdate = 1;
    data.point1 = {kJoistLength / 2, -1, 0};
    data.point2 = {kJoistLength / 2, joists.size() / 10.0 * kBeamLength + 1, 0};
    if (CutAndJoinPlanks(list, data, true) != int(joists.size()) || !env.Close())
      throw std::runtime_error("the joists were not cut");
  }

  // The western piece of every joist, the one the user moves, shown in a fixed view
  // on a drawing floor.
  void Project() {
    CFrameOpEnv env;
    const Int16 story = MakeDrawingStory(20);
    std::vector<API_Guid> western;
    for (const API_Guid& g : pieces) {
      IFramePlankHandler* plank = GetPlankX(g, true);
      if (plank->GetOps().Count() == 0) continue;  // a beam
      CFramePlankFrame frame;
      plank->GetBottomLine3D(frame);
      if (std::min(frame.S.x, frame.E.x) >= 0.1) continue;
      western.push_back(g);
      MakeProjectionCopy(*plank, 1, story);
    }
    if (!env.Close()) throw std::runtime_error("the copies were not made");
    pieces = western;
  }
};

void BM_UserMoveAndFollowUp(benchmark::State& state) {
  Floor floor(int(state.range(0)));
  // A first edit writes every copy's parameters for the first time: not timed.
  if (floor.test.Host().UserMove(floor.pieces, {0.05, 0, 0}) != NoError ||
      floor.test.Host().UserMove(floor.pieces, {-0.05, 0, 0}) != NoError)
    state.SkipWithError("the move was refused");
  double seconds = 0, host = 0, dy = 0.05;
  for (auto _ : state) {
    floor.test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    const GSErrCode err = floor.test.Host().UserMove(floor.pieces, {dy, 0, 0});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host += 1e-9 * double(floor.test.Host().HostTimeNs());
    if (err != NoError) state.SkipWithError("the move was refused");
    // The user's edit and the add-on's follow-up (the history keeps its newest steps).
    const std::vector<std::string> steps = floor.test.Host().UndoNames();
    if (steps.size() < 2 || steps.back() != "Sparvik" || steps[steps.size() - 2] != "Move")
      state.SkipWithError("no follow-up");
    dy = -dy;
  }
  const double n = double(state.iterations());
  state.counters["planks"] = double(floor.pieces.size());
  state.counters["ms_per_edit"] = 1e3 * (seconds - host) / n;
  state.counters["with_host_ms"] = 1e3 * seconds / n;
  state.counters["us_per_plank"] = 1e6 * (seconds - host) / n / double(floor.pieces.size());
  state.counters["target_ms_200"] = 100;
}
BENCHMARK(BM_UserMoveAndFollowUp)->Arg(10)->Arg(20)->Arg(40)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
