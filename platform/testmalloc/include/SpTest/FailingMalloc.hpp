// A failing malloc for tests of code that allocates with plain malloc (the BM
// memory manager has BMFailAfter for its own blocks).
//
// Linking sp_testmalloc wraps malloc for the code linked statically into the test
// executable (the project's static libraries and the test itself; shared libraries
// keep the system's malloc). FailMallocAfter(n) makes the n-th such malloc from now
// answer null once; 0 switches failing off.
#pragma once
#include <cstddef>

namespace SpTest {

void FailMallocAfter(std::size_t n);
// Wrapped mallocs since the program started, for counting a call's allocations.
std::size_t MallocCount();

}  // namespace SpTest
