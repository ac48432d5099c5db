// A plank that answers a frame set by its user and reads no machinings of its own
// (its list starts empty): what the body needs of a plank, for the tests and the
// benchmark of the body.
#pragma once
#include <string>

#include "Plank/PlankHandler.hpp"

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

}  // namespace optest
