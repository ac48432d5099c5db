// A body source that answers the end cuts, groove volumes, board outline and
// projection system the test gives it, in place for each test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FramePlank.hpp"
#include "Plank/BodySource.hpp"
#include "Plank/PlankBody.hpp"

namespace optest {

struct FakeSource : IFrameBodySource {
  void GetEndCuts(const CFramePlankBody&, std::vector<CFrameEndCut>& out) override {
    out.insert(out.end(), cuts.begin(), cuts.end());
  }
  void GetGrooveVolumes(const CFramePlankBody&, std::vector<CFramePlankFrame>& out) override {
    out.insert(out.end(), grooves.begin(), grooves.end());
  }
  bool GetBoardOutline(IFramePlankHandler&, CklgeoPoly& out) override {
    if (!panel.IsFinished()) return false;
    out = panel;
    return true;
  }
  bool GetProjectionSystem(IFramePlankHandler&, CFrameAxisSystem& out) override {
    out = projection;
    return isProjection;
  }

  std::vector<CFrameEndCut> cuts;
  bool isProjection = false;
  CFrameAxisSystem projection;
  std::vector<CFramePlankFrame> grooves;
  CklgeoPoly panel;
};

// The fake source in place for each test.
struct BodyFixture : ::testing::Test {
  FakeSource source;
  CFrameBodySourceScope scope{source};
};

inline double Area(const CklgeoPoly& p) {
  double a = 0;
  p.GetArea(a);
  return a;
}

inline double Area(const CklgeoPolyList& list) {
  double sum = 0;
  for (const CklgeoPoly& p : list) sum += Area(p);
  return sum;
}

inline void ExpectVec(const FrameVec& v, const FrameVec& want, const std::string& what, double eps = 1e-9) {
  EXPECT_NEAR(v.x, want.x, eps) << what;
  EXPECT_NEAR(v.y, want.y, eps) << what;
  EXPECT_NEAR(v.z, want.z, eps) << what;
}

}  // namespace optest
