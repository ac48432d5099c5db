// Planks for the timber plank's look, shared by its tests and its benchmark: the
// machining rows as the part's table holds them (sixteen numbers a row, the type
// code first) and a plank frame along the model's axes.
#pragma once
#include <initializer_list>
#include <vector>

#include "PlankLook.hpp"

namespace plankrows {

// One row: the type code and the parameters given, the rest 0.
inline std::vector<double> Row(std::vector<double> head) {
  head.resize(16, 0.0);
  return head;
}

// The rows one after another, as the table stores them.
inline std::vector<double> Join(std::initializer_list<std::vector<double>> rows) {
  std::vector<double> all;
  for (const std::vector<double>& r : rows) {
    const std::vector<double> row = Row(r);
    all.insert(all.end(), row.begin(), row.end());
  }
  return all;
}

// A plank from `start` along X, its width along Y and its height up Z.
inline SpHost::PlankFrameOf AxisFrame(const SpHost::Point3& start, double length, double width, double height) {
  SpHost::PlankFrameOf f;
  f.start = start;
  f.x = {1, 0, 0};
  f.y = {0, 1, 0};
  f.z = {0, 0, 1};
  f.length = length;
  f.width = width;
  f.height = height;
  return f;
}

// A stud 4 m long, 45 wide and 145 high, with 20 machinings: end cuts, a tenon,
// housings, drillings, joints to the side, a balk narrowing, edge roundings, a
// sawing, a marking, a hidden balk joint.
inline SpHost::PlankFrameOf BusyPlankFrame() { return AxisFrame({1, 2, 0.5}, 4, 0.045, 0.145); }
inline std::vector<double> BusyPlankRows() {
  return Join({
      {101, 60, 90, 0, 0, 0},
      {212, 90, 90, 0.05, 0, 0, 3, 1, 0, 0.05, 0.05, 0.145},
      {301, 0.5, 0, 0.5, 0.145, 0.02, 0.045, 0, 2},
      {301, 1.2, 0, 1.2, 0.145, 0.02, 0.045, 0, 2},
      {301, 1.9, 0, 1.9, 0.145, 0.02, 0.045, 0, 4},
      {301, 2.6, 0, 2.6, 0.145, 0.02, 0.045, 0, 4},
      {302, 0.3, 0.0225, 0.016, 0, 1},
      {302, 0.8, 0.0225, 0.016, 0, 1},
      {302, 1.5, 0.0225, 0.016, 0, 1},
      {302, 2.2, 0.0225, 0.016, 0, 1},
      {302, 2.9, 0.0225, 0.016, 0, 1},
      {302, 3.4, 0.0225, 0.016, 0, 1},
      {400, 1.0, 0.02, 0.03, 0.045, 0.05, 0, 0, 0, 1, 0, 0, 1},
      {400, 3.0, 0.02, 0.03, 0.045, 0.05, 0, 0, 0, 1, 0, 0, 1},
      {401, 3.2, 0.2, 0.01, 0.01, 0.005},
      {902, 1, 1, 0.1, 3.8, 0.005},
      {902, 3, 2, 0.1, 3.8, 0.005, 0.008},
      {305, 2, 3.5, 0.3, 0.005, 0, 0, 0},
      {303, 0.2, 0.01, 0.2, 0.03, 0, 0, 0, 1},
      {111, 0.03, 0.1, 0.005, 0.06, 0.008, 0.09, 0.04, 0.01, 0.03, 2, 3},
  });
}

}  // namespace plankrows
