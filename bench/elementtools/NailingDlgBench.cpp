// The nailing dialog opening on a selection of framing planks, the host's time
// subtracted (Host::HostTimeNs): the selection read into a nailing job, the target
// list built (each element opened once) and the dialog shown, then cancelled.
// 100, 500 and 1000 planks over five elements (target under 10 ms at 500, linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "Boards/Install.hpp"
#include "Boards/Nailing.hpp"
#include "Core/LangRecord.hpp"
#include "DG/DialogResource.hpp"
#include "DG/ScriptedUser.hpp"
#include "ElemBenchHost.hpp"
#include "ElementTools/NailingPrefsDlg.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/Resources.hpp"

namespace {

// The plank counts 100, 500 and 1000 divide by this without remainder, giving 20, 100 and 200
// planks per element; a count that does not divide would create fewer planks than its argument
// says.
constexpr int kElements = 5;

void BM_NailingDialogOpens(benchmark::State& state) {
  SpTest::TestHost test;
  elembench::StartElementHost(test, elembench::kThreeLayerCatalogue);
  if (const std::string error = DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder()); !error.empty())
    throw std::runtime_error(error);
  EnvOwn().InitLanguageRecord();
  InstallBoards(Settings().Services());
  const int perElement = static_cast<int>(state.range(0)) / kElements;
  std::vector<API_Guid> planks;
  for (int e = 0; e < kElements; ++e) {
    // The layer widens with its planks, which stand 0.1 apart: 20 planks reach x = 1.9 in a layer
    // 3 wide.
    const API_Guid layer = elembench::MakeRectElement("L-CORE", 0.1 * perElement + 1, 2.7)[0];
    elembench::Run([&] {
      for (int i = 0; i < perElement; ++i) {
        auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(GetOpEnvX().GetContainer().NewPlank());
        plank->InitNewPlank(0, 1, nullptr);
        const double x = 0.1 * i;
        plank->SetBegEnd({x, 10.0 * e, 0}, {x, 10.0 * e, 2.4}, {0, 1, 0}, false);
        plank->GetRelations().Add(kRelMemberOf, layer);
        if (plank->SaveElem(true, false) != kSaveCreated) throw std::runtime_error("a plank was not saved");
        planks.push_back(plank->Guid());
      }
    });
  }
  test.Host().UserSelect(planks);
  // The dialog's number is offset by the language record's string base, so InitLanguageRecord has
  // to run before this.
  const Int32 dialog = EnvOwn().LangRecord().strBase + kNailingPrefsDlgRes;
  std::size_t listed = 0;
  for (auto _ : state) {
    // The answer is set up anew each round and before the dialog runs. The target list is counted
    // from inside the dialog, then Cancel ends it.
    DG::ScriptedUser::Answer(dialog).Do("count", [&](DG::ModalDialog& d) {
      listed = dynamic_cast<CFrameNailingPrefsDlg&>(d).TargetElems().size();
    }).Cancel();
    // Reset just before the clock starts, so that host time spent on building the planks is not
    // subtracted from the round.
    test.Host().ResetHostTime();
    const auto start = std::chrono::steady_clock::now();
    {
      // The inner block ends before the clock is read, so tearing down the job and the environment
      // is timed too. The job is built on the environment's context, hence the environment is
      // declared first and destroyed last.
      CFrameOpEnv env;
      CFrameNailing job(env.Context());
      job.withBodies = false;  // as the boards page's command reads the selection for the dialog
      if (!job.CollectFromSelection()) throw std::runtime_error("nothing collected");
      CFrameNailingPresets::SSettings settings;
      CFrameNailingPresets::SSettings::SetDefaults(settings);
      RunNailingPrefsDlg(Settings().Services(), job, settings, nullptr);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Nanoseconds are scaled to seconds: 12 ms elapsed with 2,000,000 ns in the host counts as 10
    // ms.
    state.SetIterationTime(seconds - 1e-9 * double(test.Host().HostTimeNs()));
    if (listed != kElements) throw std::runtime_error("the target list misses elements");
  }
  state.counters["planks"] = double(planks.size());
}
BENCHMARK(BM_NailingDialogOpens)->Arg(100)->Arg(500)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
