// The floor of the operation benchmarks on a host with the timber part: bays of
// ten 45 × 195 joists, 4.8 m long and 0.6 m apart, resting 0.04 deep in two
// 90 × 270 beams 6 m long; 4, 8, 17 and 33 bays give about 50, 100, 200 and 400
// planks. Joists lie along x, beams along y under their ends.
#pragma once
#include <stdexcept>
#include <vector>

#include "BenchTimberHost.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpContainer.hpp"
#include "SpTest/TestHost.hpp"

namespace benchhost {

struct TimberFloor {
  static constexpr double kJoistLength = 4.8, kJoistSpacing = 0.6, kBeamLength = 6.0, kBearing = 0.04;

  SpTest::TestHost test;
  std::vector<API_Guid> joists;
  std::vector<API_Guid> beams;
  int planks = 0;

  // `dataPart`: the data folder's timber plank part instead of the benchmarks' own.
  explicit TimberFloor(int bays, bool dataPart = false) {
    if (dataPart)
      StartWithDataTimberPart(test, "<sparvik><materials/></sparvik>");
    else
      StartWithTimberPart(test, 0.195, "<sparvik><materials/></sparvik>");
    CFrameOpEnv env;
    std::vector<CFramePlankHandlerPlank*> joistHandlers, beamHandlers;
    const auto plank = [&](FrameVec begin, FrameVec end, double width, double height) {
      auto* p = dynamic_cast<CFramePlankHandlerPlank*>(env.GetContainer().NewPlank());
      p->InitNewPlank(0, 1, nullptr);
      p->SetBegEnd(begin, end, {0, 0, 1}, false);
      p->SetWidth(width);
      p->SetHeight(height);
      ++planks;
      return p;
    };
    for (int bay = 0; bay < bays; ++bay) {
      const double y0 = bay * kBeamLength;
      for (double x : {0.045, kJoistLength - 0.045})
        beamHandlers.push_back(plank({x, y0, 0}, {x, y0 + kBeamLength, 0}, 0.09, 0.27));
      for (int j = 0; j < 10; ++j) {
        const double y = y0 + 0.3 + j * kJoistSpacing;
        joistHandlers.push_back(plank({0, y, 0.27 - kBearing}, {kJoistLength, y, 0.27 - kBearing}, 0.045, 0.195));
      }
    }
    if (!env.Close()) throw std::runtime_error("the floor was not made");
    for (CFramePlankHandlerPlank* j : joistHandlers) joists.push_back(j->Guid());
    for (CFramePlankHandlerPlank* b : beamHandlers) beams.push_back(b->Guid());
  }
  ~TimberFloor() { ResetBlocksForTest(); }
};

// Every operation of the planks applied again in one environment; false when a
// save at the close failed.
inline bool ReapplyEveryOperation(const std::vector<API_Guid>& planks) {
  CFrameOpEnv env;
  for (const API_Guid& g : planks) {
    IFramePlankHandler* plank = GetPlankX(g, true);
    CFrameOpApplyCtx ctx;
    ctx.plank = plank;
    for (std::size_t i = 0; i < plank->GetOps().Count(); ++i) plank->GetOps().At(i).Apply(ctx);
  }
  return env.Close();
}

}  // namespace benchhost
