// Expansion arithmetic for the overlays in doubles: a number as a sum of doubles,
// non-overlapping and of increasing magnitude, zeros dropped; exact while nothing
// overflows or underflows, and without the heap (a fixed room of terms; a number
// that does not fit is marked lost and every decision on it is refused).
// Files using it are built with -ffp-contract=off: the error-free sums and
// products rely on every operation rounded on its own.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pg {
namespace expansion {

// ---- Expansion arithmetic: a number as a sum of doubles, non-overlapping and of
// increasing magnitude, zeros dropped; exact while nothing overflows.

constexpr size_t kExpansionRoom = 64;

struct Expansion {
  std::array<double, kExpansionRoom> v;
  size_t n = 0;
  bool full = false;  // a term did not fit: the value is lost
  void Push(double x) {
    if (n < v.size())
      v[n++] = x;
    else
      full = true;
  }
  int Sign() const { return n == 0 ? 0 : (v[n - 1] > 0 ? 1 : -1); }
  double Estimate() const {
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += v[i];
    return s;
  }
};

inline void TwoSum(double a, double b, double& x, double& y) {
  x = a + b;
  const double bv = x - a, av = x - bv;
  y = (a - av) + (b - bv);
}

inline void FastTwoSum(double a, double b, double& x, double& y) {  // |a| >= |b|
  x = a + b;
  y = b - (x - a);
}

inline void Split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

inline void TwoProduct(double a, double b, double& x, double& y) {
  x = a * b;
  double ahi, alo, bhi, blo;
  Split(a, ahi, alo);
  Split(b, bhi, blo);
  y = alo * blo - (((x - ahi * bhi) - alo * bhi) - ahi * blo);
}

inline Expansion Pair(double x, double y) {
  Expansion e;
  if (y != 0) e.Push(y);
  if (x != 0) e.Push(x);
  return e;
}

inline Expansion Diff(double a, double b) {
  double x, y;
  TwoSum(a, -b, x, y);
  return Pair(x, y);
}

inline Expansion Product(double a, double b) {
  double x, y;
  TwoProduct(a, b, x, y);
  return Pair(x, y);
}

// e += b in place (Shewchuk's GROW-EXPANSION: each term is written at or before
// the place it is read from).
inline void Grow(Expansion& e, double b) {
  double q = b;
  size_t k = 0;
  for (size_t i = 0; i < e.n; ++i) {
    double sum, err;
    TwoSum(q, e.v[i], sum, err);
    if (err != 0) e.v[k++] = err;
    q = sum;
  }
  e.n = k;
  if (q != 0) e.Push(q);
}

// e += sign * f.
inline void Add(Expansion& e, const Expansion& f, double sign = 1) {
  for (size_t i = 0; i < f.n; ++i) Grow(e, sign * f.v[i]);
  e.full = e.full || f.full;
}

// e * b (Shewchuk's SCALE-EXPANSION).
inline Expansion Scale(const Expansion& e, double b) {
  Expansion h;
  h.full = e.full;
  if (e.n == 0 || b == 0) return h;
  double q, err;
  TwoProduct(e.v[0], b, q, err);
  if (err != 0) h.Push(err);
  for (size_t i = 1; i < e.n; ++i) {
    double p1, p0, sum;
    TwoProduct(e.v[i], b, p1, p0);
    TwoSum(q, p0, sum, err);
    if (err != 0) h.Push(err);
    FastTwoSum(p1, sum, q, err);
    if (err != 0) h.Push(err);
  }
  if (q != 0) h.Push(q);
  return h;
}

// e * f + sign * g * h.
inline Expansion Cross(const Expansion& e, const Expansion& f, const Expansion& g, const Expansion& h, double sign) {
  Expansion r;
  for (size_t i = 0; i < f.n; ++i) Add(r, Scale(e, f.v[i]));
  for (size_t i = 0; i < h.n; ++i) Add(r, Scale(g, h.v[i]), sign);
  r.full = r.full || e.full || f.full || g.full || h.full;
  return r;
}

struct P {
  double x, y;
};

// Sign of the turn a -> b -> c (positive: left), exact.
inline int Orientation(const P& a, const P& b, const P& c) {
  const double l = (a.x - c.x) * (b.y - c.y), r = (a.y - c.y) * (b.x - c.x);
  const double det = l - r;
  constexpr double kEpsilon = 1.1102230246251565e-16;  // 2^-53
  constexpr double kBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
  const double bound = kBound * (std::fabs(l) + std::fabs(r));
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return Cross(Diff(a.x, c.x), Diff(b.y, c.y), Diff(a.y, c.y), Diff(b.x, c.x), -1).Sign();
}

// The quotient n / d (d not zero) as the segment overlay writes it: the double
// itself when it is one, else the middle of the two doubles around it. False when
// the expansions overflowed or the estimate is far off.
inline bool RoundQuotient(const Expansion& n, const Expansion& d, double& out, bool& isDouble) {
  const int sd = d.Sign();
  if (n.full || d.full || sd == 0) return false;
  double c = n.Estimate() / d.Estimate();
  if (!std::isfinite(c)) return false;
  // Sign of (n / d - c).
  auto compare = [&](double cand) {
    Expansion t = n;
    Add(t, Scale(d, cand), -1);
    return t.full ? 2 : t.Sign() * sd;
  };
  int s = compare(c);
  for (int step = 0; step < 8; ++step) {
    if (s == 2) return false;
    if (s == 0) {
      out = c;
      isDouble = true;
      return true;
    }
    const double next = std::nextafter(c, s > 0 ? HUGE_VAL : -HUGE_VAL);
    const int sn = compare(next);
    if (sn == 2) return false;
    if (sn == -s) {  // strictly between c and next
      out = (c + next) * 0.5;
      isDouble = false;
      return std::isfinite(out);
    }
    c = next;
    s = sn;
  }
  return false;
}

// e * f.
inline Expansion Mul(const Expansion& e, const Expansion& f) { return Cross(e, f, Expansion(), Expansion(), 1); }

// a + b, exactly.
inline Expansion Sum(double a, double b) {
  double x, y;
  TwoSum(a, b, x, y);
  return Pair(x, y);
}

inline Expansion One(double a) {
  Expansion e;
  if (a != 0) e.Push(a);
  return e;
}

// Sign of u + v sqrt(d) (d not negative); 2 when a term was lost.
inline int SignOneRoot(const Expansion& u, const Expansion& v, const Expansion& d) {
  if (u.full || v.full || d.full) return 2;
  const int su = u.Sign();
  const int sv = d.Sign() == 0 ? 0 : v.Sign();
  if (sv == 0) return su;
  if (su == 0 || su == sv) return sv;
  // Opposite signs: |u| against |v| sqrt(d).
  Expansion c = Mul(u, u);
  Add(c, Mul(Mul(v, v), d), -1);
  if (c.full) return 2;
  const int sc = c.Sign();
  return sc > 0 ? su : (sc < 0 ? sv : 0);
}

// The nearest double (ties to the even one) of (p + q sqrt(d)) / s, s positive,
// searched from the estimate `guess`: `isDouble` tells whether the value is that
// double. False when a term was lost or the value lies too near zero for the
// halves of doubles to be exact.
inline bool NearestOneRoot(const Expansion& p, const Expansion& q, const Expansion& d, const Expansion& s,
                           double guess, double& out, bool& isDouble) {
  if (!std::isfinite(guess) || std::fabs(guess) < 1e-200 || std::fabs(guess) > 1e200) return false;
  // Sign of the value less m, m given as the sum of two halves.
  auto signLess = [&](double h1, double h2) {
    Expansion t = p;
    Add(t, Scale(s, h1), -1);
    Add(t, Scale(s, h2), -1);
    return SignOneRoot(t, q, d);
  };
  auto isEven = [](double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 1) == 0;
  };
  double c = guess;
  for (int step = 0; step < 4; ++step) {
    const double lo = std::nextafter(c, -HUGE_VAL), hi = std::nextafter(c, HUGE_VAL);
    const int below = signLess(lo * 0.5, c * 0.5), above = signLess(c * 0.5, hi * 0.5);
    if (below == 2 || above == 2) return false;
    if (below > 0 && above < 0) {
      const int at = signLess(c * 0.5, c * 0.5);
      if (at == 2) return false;
      out = c;
      isDouble = at == 0;
      return true;
    }
    if (below == 0 || above == 0) {  // halfway between two doubles: the even one
      const double other = below == 0 ? lo : hi;
      out = isEven(c) ? c : other;
      isDouble = false;
      return true;
    }
    c = above > 0 ? hi : lo;
  }
  return false;
}

}  // namespace expansion
}  // namespace pg
