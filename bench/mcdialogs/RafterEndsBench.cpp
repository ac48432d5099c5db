// The rafter ending shapes on many rafters, the host's time subtracted
// (Host::HostTimeNs): shape 2 with drip grooves at both ends applied to 200, 400
// and 800 rafters of 45 × 195 rising 30° over 4 m; target under 60 µs per rafter,
// flat per rafter from 1× to 4×. Each iteration opens the rafters afresh (not
// timed) and drops its changes, so every run cuts unmachined planks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "BenchTimberHost.hpp"
#include "Operations/RafterEnds.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpHost/Host.hpp"

namespace {

constexpr double kPitch = 30 * GS::Pi / 180;

struct Roof {
  SpTest::TestHost test;
  std::vector<API_Guid> rafters;

  explicit Roof(int count) {
    benchhost::StartWithTimberPart(test, 0.195, "<sparvik><materials/></sparvik>");
    CFrameOpEnv env;
    std::vector<CFramePlankHandlerPlank*> made;
    const FrameVec up(0, -std::sin(kPitch), std::cos(kPitch));
    for (int i = 0; i < count; ++i) {
      auto* p = dynamic_cast<CFramePlankHandlerPlank*>(env.GetContainer().NewPlank());
      p->InitNewPlank(0, 1, nullptr);
      p->SetWidth(0.045);
      p->SetHeight(0.195);
      p->SetBegEnd({0.6 * i, 0, 0}, {0.6 * i, 4 * std::cos(kPitch), 4 * std::sin(kPitch)}, up, false);
      made.push_back(p);
    }
    if (!env.Close()) throw std::runtime_error("the rafters were not made");
    for (CFramePlankHandlerPlank* p : made) rafters.push_back(p->Guid());
  }
};

CFrameRafterEndSettings Shape2WithDripGrooves() {
  CFrameRafterEndSettings r;
  r.shape = 2;
  r.atBegin = r.atEnd = true;
  r.removeExisting = true;
  r.drip = r.dripBegin = r.dripEnd = true;
  r.h = 0.195;
  r.d = 0.1;
  r.e = 45 * GS::Pi / 180;
  r.f = 0.015;
  UpdateRafterValues(r, kRafterValueA, r.h, kPitch);
  return r;
}

void BM_ApplyRafterEnds(benchmark::State& state) {
  Roof roof(int(state.range(0)));
  const CFrameRafterEndSettings r = Shape2WithDripGrooves();
  double cpu = 0;  // processor time, host included
  for (auto _ : state) {
    CFrameOpEnv env;
    std::vector<IFramePlankHandler*> planks;
    for (const API_Guid& g : roof.rafters) {
      planks.push_back(GetPlankX(g, true));
      planks.back()->ReadMcList();
    }
    roof.test.Host().ResetHostTime();
    timespec cpuStart{}, cpuEnd{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
    const auto start = std::chrono::steady_clock::now();
    for (IFramePlankHandler* p : planks) ApplyRafterEnds(r, *p);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
    cpu += double(cpuEnd.tv_sec - cpuStart.tv_sec) + 1e-9 * double(cpuEnd.tv_nsec - cpuStart.tv_nsec);
    state.SetIterationTime(seconds - 1e-9 * double(roof.test.Host().HostTimeNs()));
    env.End();
  }
  if (state.iterations() > 0)
    state.counters["cpu_us_per_rafter"] = 1e6 * cpu / double(state.iterations()) / double(roof.rafters.size());
}
BENCHMARK(BM_ApplyRafterEnds)->Arg(200)->Arg(400)->Arg(800)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
