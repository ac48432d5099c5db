// Interval set operations; every piece passes through Add, which keeps the invariant.
#include "SpText/IntervalSet.hpp"

#include <algorithm>

namespace {
// Fixed margin of FindFreePlace, independent of the set's tolerance.
constexpr double kFreePlaceMargin = 1e-5;
}  // namespace

void CIntervalSet::Set(double a, double b) {
  intervals_.clear();
  Add(a, b);
}

// Keeps the intervals sorted and apart. With tolerance 0.01, adding 0.5..2.5 to {0..1, 2..3}
// widens the first to 0..2.5, which then swallows the second and leaves 0..3. The ends may come in
// either order, and a piece shorter than the tolerance is dropped.
void CIntervalSet::Add(double a, double b) {
  if (b < a) std::swap(a, b);
  const double t = tolerance_;
  if (b - a < t) return;
  for (std::size_t i = 0; i < intervals_.size(); ++i) {
    Interval1D& cur = intervals_[i];
    // The new piece ends clearly before this interval and, as the earlier ones were passed,
    // belongs right here.
    if (b + t < cur.from) {
      intervals_.insert(intervals_.begin() + static_cast<std::ptrdiff_t>(i), Interval1D{a, b});
      return;
    }
    if (a - t < cur.to) {
      cur.from = std::min(a, cur.from);
      cur.to = std::max(b, cur.to);
      std::size_t j = i + 1;
      // The widened interval may now reach its successors; each one absorbed can extend it
      // further, so the test uses the current end.
      while (j < intervals_.size() && intervals_[j].from < intervals_[i].to + t) {
        intervals_[i].to = std::max(intervals_[i].to, intervals_[j].to);
        intervals_.erase(intervals_.begin() + static_cast<std::ptrdiff_t>(j));
      }
      return;
    }
  }
  intervals_.push_back(Interval1D{a, b});
}

int CIntervalSet::Subtract(const CIntervalSet& other) {
  std::vector<Interval1D> old;
  old.swap(intervals_);
  const double t = tolerance_;
  const std::vector<Interval1D>& o = other.intervals_;
  std::size_t j = 0;
  for (const Interval1D& iv : old) {
    double a = iv.from;
    const double b = iv.to;
    while (a + t < b) {
      while (j < o.size() && o[j].to < a + t) ++j;
      if (j >= o.size() || b < o[j].from) {
        Add(a, b);
        break;
      }
      if (a < o[j].from) Add(a, o[j].from);
      // Goes on behind the removed interval; a rest no longer than the tolerance ends the loop.
      a = o[j].to;
    }
  }
  return GetCount();
}

namespace {
void IntersectInto(const std::vector<Interval1D>& x, const std::vector<Interval1D>& y,
                   CIntervalSet& result) {
  std::size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    double lo = std::max(x[i].from, y[j].from);
    double hi = std::min(x[i].to, y[j].to);
    if (lo < hi) result.Add(lo, hi);
    // The interval that ends first is done, since the other list's later ones start beyond it; the
    // longer one may still meet its successor.
    if (x[i].to <= y[j].to) {
      ++i;
    } else {
      ++j;
    }
  }
}
}  // namespace

int CIntervalSet::Intersect(const CIntervalSet& other) {
  std::vector<Interval1D> old;
  old.swap(intervals_);
  // other may be this set: read its intervals from the copy then.
  IntersectInto(old, &other == this ? old : other.intervals_, *this);
  return GetCount();
}

int CIntervalSet::IntersectTo(const CIntervalSet& other, CIntervalSet& result) const {
  // Clearing result would empty an operand that is the same set, so the pieces are collected in a
  // temporary set.
  if (&result == this || &result == &other) {
    CIntervalSet tmp(result.tolerance_);
    IntersectInto(intervals_, other.intervals_, tmp);
    result = tmp;
    return result.GetCount();
  }
  result.Clear();
  IntersectInto(intervals_, other.intervals_, result);
  return result.GetCount();
}

int CIntervalSet::Find(double x, bool touch) const {
  // The margin's sign widens or narrows each interval. For 1..2 with tolerance 0.01, x = 2.005 is
  // found only with touch, and 1.995 is too close to the end without it.
  const double m = touch ? -tolerance_ : tolerance_;
  for (std::size_t i = 0; i < intervals_.size(); ++i) {
    if (intervals_[i].from + m < x && x < intervals_[i].to - m) return static_cast<int>(i);
  }
  return -1;
}

// Shifts the window from..to, its length kept, until it overlaps no interval by more than the
// margin, and returns its new start. With 2..4 occupied, the window 3..5 moves to 0 for a negative
// direction and to 4 otherwise.
double CIntervalSet::FindFreePlace(double from, double to, int direction) const {
  const double len = to - from;
  // Each move passes one interval for good, so the loops end after at most n steps.
  if (direction < 0) {
    for (std::size_t guard = 0; guard <= intervals_.size(); ++guard) {
      const Interval1D* hit = nullptr;
      for (const Interval1D& iv : intervals_) {
        // The first interval not wholly to the left of the window; if the window ends before it,
        // the place is free.
        if (iv.to + kFreePlaceMargin > from) {
          hit = &iv;
          break;
        }
      }
      if (hit == nullptr || to < hit->from + kFreePlaceMargin) return from;
      to = hit->from;
      from = to - len;
    }
    return from;
  }
  for (std::size_t guard = 0; guard <= intervals_.size(); ++guard) {
    const Interval1D* hit = nullptr;
    // Searched from the back: the last interval that starts before the window's end is the one to
    // clear when moving right.
    for (auto it = intervals_.rbegin(); it != intervals_.rend(); ++it) {
      if (it->from - kFreePlaceMargin < to) {
        hit = &*it;
        break;
      }
    }
    if (hit == nullptr || hit->to - kFreePlaceMargin < from) return from;
    from = hit->to;
    to = from + len;
  }
  return from;
}

double CIntervalSet::GetTotalLength() const {
  double sum = 0;
  // The intervals do not overlap, so no stretch is counted twice.
  for (const Interval1D& iv : intervals_) sum += iv.to - iv.from;
  return sum;
}
