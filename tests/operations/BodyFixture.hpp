// A plank that answers a frame set by the test, and a body source that answers
// the end cuts, groove volumes and board outline the test gives it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/PlankHandler.hpp"
#include "Operations/BodySource.hpp"
#include "Operations/PlankBody.hpp"

namespace optest {

class FramePlank : public IFramePlankHandler {
 public:
  explicit FramePlank(const CFramePlankFrame& f, UInt32 kind = kElemKindPlank) : frame(f) { kindMask = kind; }
  const char* TypeName() const override { return "FramePlank"; }
  void GetBottomLine3D(CFramePlankFrame& f) override { f = frame; }
  bool GetProp(int, double&) override { return false; }
  void GetTextProp(int, std::string& out) override { out.clear(); }
  void GetWeightInfo(CFrameWeightInfo& info) override { info = CFrameWeightInfo{}; }
  double GetSideClearance(int) override { return 0; }
  bool Reverse() override { return false; }
  void GetMcTbl(CFrameMcList&) override {}
  void PutMcTbl(CFrameMcList&) override {}
  void ClearEndType(bool) override {}
  int CompareSameKind(IFramePlankHandler*, int) override { return 0; }

  CFramePlankFrame frame;
};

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

// A straight plank along the axes: begin at S, length L, width W, height H.
inline CFramePlankFrame AxisFrame(const FrameVec& s, double l, double w, double h) {
  CFramePlankFrame f;
  f.S = s;
  f.E = s + FrameVec{l, 0, 0};
  f.L = l;
  f.X = {1, 0, 0};
  f.Y = {0, 1, 0};
  f.Z = {0, 0, 1};
  f.W = w;
  f.H = h;
  return f;
}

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
