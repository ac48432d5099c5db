// The wrapped malloc (FailingMalloc.hpp): the linker sends the executable's static
// code's malloc calls here (--wrap=malloc) and __real_malloc is the system's.
#include "SpTest/FailingMalloc.hpp"

#include <atomic>

extern "C" void* __real_malloc(std::size_t size);

namespace {
std::atomic<std::size_t> gCountdown{0};
std::atomic<std::size_t> gCalls{0};
}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
  ++gCalls;
  std::size_t n = gCountdown.load();
  while (n > 0) {
    if (gCountdown.compare_exchange_weak(n, n - 1)) {
      if (n == 1) return nullptr;
      break;
    }
  }
  return __real_malloc(size);
}

namespace SpTest {

void FailMallocAfter(std::size_t n) { gCountdown.store(n); }
std::size_t MallocCount() { return gCalls.load(); }

}  // namespace SpTest
