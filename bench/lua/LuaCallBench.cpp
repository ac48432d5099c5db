// Times the two crossings between the program and scripts and prints ns per call:
// a protected call of a script function from C++ (CLuaHandler::CallFunction with a
// signature), and a native function called from a script loop (registered with
// RegisterFunction, finding its host through the state's record each time).
//
// Usage: bench_lua_calls [calls]   (default 1000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "KlLua/LuaHandler.hpp"

namespace {

double gSum = 0;

int NativeAdd(lua_State* L) {
  CLuaHandler& host = CLuaHandler::FromLX(L);  // as every native function of a host does
  (void)host;
  gSum += luaL_checknumber(L, 1);
  lua_pushnumber(L, gSum);
  return 1;
}

double NsPer(std::chrono::steady_clock::duration d, long calls) {
  return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(calls);
}

}  // namespace

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (calls <= 0) {
    std::fprintf(stderr, "calls must be positive\n");
    return 2;
  }
  CLuaHandler h;
  char err[512];
  if (!h.CreateState()) return 1;
  h.RegisterFunction(NativeAdd, "native_add");
  if (!h.LoadString(true, "bench",
                    "function add(a, b) return a + b end\n"
                    "function loop(n) local s = 0 for i = 1, n do s = native_add(i) end return s end\n",
                    err, sizeof err, true)) {
    std::fprintf(stderr, "%s\n", err);
    return 1;
  }

  double result = 0;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; ++i) {
    if (!h.CallFunction(true, nullptr, err, sizeof err, "add", "di>d", 1.5, Int32(i), &result)) {
      std::fprintf(stderr, "%s\n", err);
      return 1;
    }
  }
  const double callNs = NsPer(std::chrono::steady_clock::now() - start, calls);

  start = std::chrono::steady_clock::now();
  if (!h.CallFunction(true, nullptr, err, sizeof err, "loop", "d>d", static_cast<double>(calls), &result)) {
    std::fprintf(stderr, "%s\n", err);
    return 1;
  }
  const double nativeNs = NsPer(std::chrono::steady_clock::now() - start, calls);

  std::printf("protected call of a script function from C++: %.1f ns per call (%ld calls)\n", callNs, calls);
  std::printf("native function called from a script loop:   %.1f ns per call (%ld calls)\n", nativeNs, calls);
  return result > 0 ? 0 : 1;
}
