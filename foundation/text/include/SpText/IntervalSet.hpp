// CIntervalSet: a sorted list of disjoint closed intervals on a line.
//
// Invariant: intervals are sorted by from, each is at least the tolerance long, and
// the gap between neighbours is at least the tolerance (Add merges closer ones), so
// slivers and hair-line gaps never survive an operation.
#pragma once
#include <vector>

struct Interval1D {
  double from;
  double to;
};

class CIntervalSet {
 public:
  // Every owner uses the add-on's length tolerance.
  static constexpr double kDefaultTolerance = 1e-5;

  explicit CIntervalSet(double tolerance = kDefaultTolerance) : tolerance_(tolerance) {}

  // The single interval [min(a, b), max(a, b)], or empty when it is shorter than the tolerance.
  void Set(double a, double b);
  // Adds [min(a, b), max(a, b)] and merges neighbours closer than the tolerance.
  void Add(double a, double b);
  void Clear() { intervals_.clear(); }
  // Removes other's intervals; returns the new count.
  int Subtract(const CIntervalSet& other);
  // Keeps what also lies in other; returns the new count.
  int Intersect(const CIntervalSet& other);
  // result (cleared first, its own tolerance) = this and other; returns result's count.
  int IntersectTo(const CIntervalSet& other, CIntervalSet& result) const;
  // Index of the first interval holding x by more than the tolerance (touch: x may lie
  // up to the tolerance outside), or -1.
  int Find(double x, bool touch) const;
  // Start of the nearest position of the segment [from, to], moved towards lower
  // (direction < 0) or higher values, where it overlaps no interval.
  double FindFreePlace(double from, double to, int direction) const;
  double GetTotalLength() const;

  int GetCount() const { return static_cast<int>(intervals_.size()); }
  const Interval1D& operator[](int i) const { return intervals_[static_cast<std::size_t>(i)]; }
  const std::vector<Interval1D>& Intervals() const { return intervals_; }
  double GetTolerance() const { return tolerance_; }

 private:
  std::vector<Interval1D> intervals_;
  double tolerance_;
};
