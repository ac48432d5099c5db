// What an exception caught at the host's boundary was, for the fault log.
//
// Both sides of the function table catch everything that would otherwise unwind
// across it; what they catch is a fault of the code they guard and is logged with
// its type and text rather than dropped.
#pragma once
#include <string>

namespace HostAPI {

struct CaughtException {
  std::string type;  // demangled ("std::out_of_range"); "unknown" when the runtime does not say
  std::string text;  // what() of a std::exception, empty for other types
};

// The exception being handled. Call only inside a catch block.
CaughtException DescribeCaught();

}  // namespace HostAPI
