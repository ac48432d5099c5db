// Times union, intersection and difference of plank- and wall-sized outlines
// through the polygon library and, for the straight-edged ones, through
// Boost.Geometry (doubles, straight edges only), in one run, and prints
// microseconds per operation, the ratio to Boost.Geometry, operations per second
// and the polygon library's heap allocations per operation (counted by the global
// operator new below, on one operation after the timed runs).
#include <algorithm>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "KlgeoPoly/Poly.hpp"

// Heap allocations so far (the benchmark runs on one thread).
static size_t gAllocations = 0;

[[gnu::noinline]] void* operator new(size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
// Kept out of line: inlined, the compiler would see free() of a pointer from new.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPoly = bg::model::polygon<BPoint>;  // clockwise, closed
using BMulti = bg::model::multi_polygon<BPoly>;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Outline {
  std::vector<std::vector<std::pair<double, double>>> rings;  // outer counter-clockwise, holes clockwise
};

CklgeoPoly ToKlgeo(const Outline& o) {
  CklgeoPoly p;
  for (const auto& ring : o.rings) {
    for (const auto& pt : ring) p.AddPoint(pt.first, pt.second);
    p.CloseContour();
  }
  p.Finish();
  return p;
}

BPoly ToBoost(const Outline& o) {
  BPoly p;
  for (size_t r = 0; r < o.rings.size(); ++r) {
    std::vector<BPoint> pts;
    for (const auto& pt : o.rings[r]) pts.emplace_back(pt.first, pt.second);
    if (r == 0) {
      bg::append(p.outer(), pts);
    } else {
      p.inners().emplace_back();
      bg::append(p.inners().back(), pts);
    }
  }
  bg::correct(p);
  return p;
}

Outline Rect(double x1, double y1, double x2, double y2) { return {{{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}}}; }

// The outline turned by `angle` about the origin: straight edges, none axis-parallel.
Outline Turned(Outline o, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (auto& ring : o.rings)
    for (auto& p : ring) p = {c * p.first - s * p.second, s * p.first + c * p.second};
  return o;
}

// A wall face 6000 x 2700 with a window and a door.
Outline Wall() {
  Outline w = Rect(0, 0, 6000, 2700);
  w.rings.push_back({{800, 900}, {800, 2100}, {2000, 2100}, {2000, 900}});
  w.rings.push_back({{3500, 0.5}, {3500, 2100}, {4400, 2100}, {4400, 0.5}});
  return w;
}

double Time(const std::function<void()>& fn, int reps) {
  fn();  // warm up
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) fn();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / reps;
}

// Runs of each measurement; min and median are printed.
constexpr int kRuns = 5;

struct Figure {
  double min, median;
};

// Times `ours` and `reference` in alternating runs, so both see the same load.
std::pair<Figure, Figure> TimePair(const std::function<void()>& ours, const std::function<void()>& reference,
                                   int reps) {
  std::vector<double> a, b;
  for (int r = 0; r < kRuns; ++r) {
    a.push_back(Time(ours, reps));
    b.push_back(Time(reference, reps));
  }
  auto figure = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return Figure{v.front(), v[v.size() / 2]};
  };
  return {figure(a), figure(b)};
}

// Heap allocations of one call of `fn`.
size_t Allocations(const std::function<void()>& fn) {
  const size_t before = gAllocations;
  fn();
  return gAllocations - before;
}

void PrintPair(const char* name, const char* op, const std::pair<Figure, Figure>& f, int opsPerCall,
               size_t allocations) {
  const double ours = f.first.median, ref = f.second.median;
  std::printf("%-34s %-5s %9.2f %9.2f   %9.2f %9.2f   %6.2f  %6.2f   %10.0f %8.1f\n", name, op, f.first.min, ours,
              f.second.min, ref, f.first.min / f.second.min, ours / ref, 1e6 * opsPerCall / ours,
              double(allocations) / opsPerCall);
}

using BoolFn = bool (*)(const CklgeoPoly&, const CklgeoPoly&, CklgeoPolyResultList&, Int16&, Int32*, bool);

void Row(const char* name, const Outline& a, const Outline& b, int reps) {
  const CklgeoPoly ka = ToKlgeo(a), kb = ToKlgeo(b);
  const BPoly ba = ToBoost(a), bb = ToBoost(b);
  Int16 err = 0;
  const BoolFn ours[] = {&CklgeoPoly::Union, &CklgeoPoly::Intersection, &CklgeoPoly::Difference};
  const char* names[] = {"union", "inter", "diff"};
  for (int op = 0; op < 3; ++op) {
    const auto run = [&] {
      CklgeoPolyResultList l;
      ours[op](ka, kb, l, err, nullptr, true);
    };
    const auto f = TimePair(
        run,
        [&] {
          BMulti m;
          if (op == 0)
            bg::union_(ba, bb, m);
          else if (op == 1)
            bg::intersection(ba, bb, m);
          else
            bg::difference(ba, bb, m);
        },
        reps);
    PrintPair(name, names[op], f, 1, Allocations(run));
  }
}

// Twenty studs against one sheet: each operation takes the same first operand.
void StudWall(int reps) {
  const Outline sheet = Wall();
  const CklgeoPoly ks = ToKlgeo(sheet);
  const BPoly bs = ToBoost(sheet);
  std::vector<CklgeoPoly> kstuds;
  std::vector<BPoly> bstuds;
  for (int i = 0; i < 20; ++i) {
    const Outline stud = Rect(100 + 300 * i, -10, 145 + 300 * i, 2710);
    kstuds.push_back(ToKlgeo(stud));
    bstuds.push_back(ToBoost(stud));
  }
  Int16 err = 0;
  const BoolFn ours[] = {&CklgeoPoly::Union, &CklgeoPoly::Intersection, &CklgeoPoly::Difference};
  const char* names[] = {"union", "inter", "diff"};
  for (int op = 0; op < 3; ++op) {
    const auto run = [&] {
      for (const CklgeoPoly& s : kstuds) {
        CklgeoPolyResultList l;
        ours[op](ks, s, l, err, nullptr, true);
      }
    };
    const auto f = TimePair(
        run,
        [&] {
          for (const BPoly& s : bstuds) {
            BMulti m;
            if (op == 0)
              bg::union_(bs, s, m);
            else if (op == 1)
              bg::intersection(bs, s, m);
            else
              bg::difference(bs, s, m);
          }
        },
        reps);
    PrintPair("twenty studs against a wall (x20)", names[op], f, 20, Allocations(run));
  }
}

}  // namespace

// Regularising one outline, as a body's section on a plane is finished (built from
// its points and made regular), against Boost.Geometry building the same polygon,
// correcting its orientation and checking it valid.
void RegulariseRow(const char* name, const Outline& o, int reps) {
  bool ok = true;
  const auto run = [&] { ok = ToKlgeo(o).err == 0 && ok; };
  const auto f = TimePair(
      run, [&] { ok = bg::is_valid(ToBoost(o)) && ok; }, reps);
  PrintPair(name, "reg", f, 1, Allocations(run));
  if (!ok) std::printf("  (an outline was refused)\n");
}

// The round-ended plank's figures before booleans ran on one overlay (microseconds:
// union, intersection, difference), for the speed-up printed beside today's.
constexpr double kArcBefore[3] = {650, 350, 300};

int main() {
  std::printf("microseconds per operation (min and median of %d runs); ratio = polygon library / Boost.Geometry\n",
              kRuns);
  std::printf("%-34s %-5s %9s %9s   %9s %9s   %6s  %6s   %10s %8s\n", "case", "op", "ours min", "ours med", "boost min",
              "boost med", "r min", "r med", "ops/s", "allocs");
  Row("plank across plank (45 x 195)", Rect(0, 0, 4800, 195), Rect(2000, -100, 2045, 400), 200);
  Row("overlapping planks, end to end", Rect(0, 0, 4800, 195), Rect(4700, 0, 9500, 195), 200);
  Row("wall minus a stud", Wall(), Rect(2950, 0, 2995, 2700), 100);
  Row("wall and a crossing wall", Wall(), Rect(5900, -200, 6100, 2900), 100);
  StudWall(20);
  RegulariseRow("convex section (turned 45 x 195)", Turned(Rect(0, 0, 45, 195), 0.3), 2000);
  RegulariseRow("L-shaped section (turned)",
                Turned({{{{0, 0}, {195, 0}, {195, 45}, {45, 45}, {45, 195}, {0, 195}}}}, 0.3), 1000);
  // Not axis-parallel: the exact overlay (no target yet; printed for later work).
  Row("turned plank across plank (30 deg)", Turned(Rect(0, 0, 4800, 195), kPi / 6),
      Turned(Rect(2000, -100, 2045, 400), kPi / 6), 50);

  // Arc outlines: Boost.Geometry has no arcs, so these run on the polygon library alone.
  CklgeoPoly rounded;  // a plank with a half-round end
  rounded.AddPoint(0, 0);
  rounded.AddArcVertex(4800, 0, 4800, 97.5, 97.5, -kPi / 2, kPi / 2, false);
  rounded.AddPoint(4800, 195);
  rounded.AddPoint(0, 195);
  rounded.Finish();
  CklgeoPoly drill;  // a round hole of 30 across the plank's edge
  drill.AddArc(4815, 195, 4800, 195, 15, 0, 2 * kPi, false);
  drill.Finish();
  Int16 err = 0;
  const BoolFn ours[] = {&CklgeoPoly::Union, &CklgeoPoly::Intersection, &CklgeoPoly::Difference};
  const char* names[] = {"union", "inter", "diff"};
  std::printf("\nround-ended plank and a round cut (no arcs in Boost.Geometry): speed-up = before / now\n");
  for (int op = 0; op < 3; ++op) {
    const auto run = [&] {
      CklgeoPolyResultList l;
      ours[op](rounded, drill, l, err, nullptr, true);
    };
    std::vector<double> runs;
    for (int r = 0; r < kRuns; ++r) runs.push_back(Time(run, 50));
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    std::printf("%-34s %-5s %9.1f %9.1f   before %6.0f   speed-up %5.2f   %10.0f ops/s %8zu allocs\n",
                "round-ended plank", names[op], runs.front(), median, kArcBefore[op], kArcBefore[op] / median,
                1e6 / median, Allocations(run));
  }
  return 0;
}
