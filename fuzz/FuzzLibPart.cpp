// Fuzz target: the library-part file reader. Whatever it accepts is a part the
// model can hold: every parameter passes the checks the model applies to the
// parameters it takes in, and a refusal always says why.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MemoChecks.hpp"
#include "SpHost/LibraryFiles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SpHost::LibPart part;
  std::string error;
  if (!SpHost::ReadLibPartText(text, "fuzz.xml", part, error)) {
    if (error.rfind("fuzz.xml:", 0) != 0) std::abort();  // named with its source
    return 0;
  }
  if (part.Guid().IsNull()) std::abort();
  for (const SpHost::Param& p : part.params)
    if (!SpHost::ParamFault(p).empty()) std::abort();
  return 0;
}
