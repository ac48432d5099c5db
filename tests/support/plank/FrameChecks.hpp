// Checks on plank frames the frame and placement tests share: vectors within a
// tolerance, and two frames compared as the solid they describe.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Plank/PlankFrame.hpp"
#include "GSRoot/RealMath.hpp"

namespace framechecks {

inline double Deg(double d) { return d * GS::Pi / 180.0; }

inline void ExpectVec(const FrameVec& v, const FrameVec& want, const char* what, double tol = 1e-9) {
  EXPECT_NEAR(v.x, want.x, tol) << what;
  EXPECT_NEAR(v.y, want.y, tol) << what;
  EXPECT_NEAR(v.z, want.z, tol) << what;
}

// The eight corners of the plank's box, rounded and sorted, so that two frames of
// one solid give one list whatever their begin, end or roll.
inline std::vector<FrameVec> Corners(const CFramePlankFrame& f) {
  std::vector<FrameVec> out;
  for (const FrameVec* end : {&f.S, &f.E})
    for (int n = 0; n < 4; ++n) {
      FrameVec c;
      f.CornerPoint(*end, n, c);
      out.push_back({std::round(c.x * 1e6) / 1e6, std::round(c.y * 1e6) / 1e6, std::round(c.z * 1e6) / 1e6});
    }
  std::sort(out.begin(), out.end(), [](const FrameVec& a, const FrameVec& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
  });
  return out;
}

inline void ExpectSameSolid(const CFramePlankFrame& a, const CFramePlankFrame& b, double tol = 1e-9) {
  const auto ca = Corners(a), cb = Corners(b);
  for (std::size_t i = 0; i < ca.size(); ++i) ExpectVec(ca[i], cb[i], "corner", tol);
}

}  // namespace framechecks
