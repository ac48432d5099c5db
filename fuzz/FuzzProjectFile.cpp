// Fuzz target: the project file reader, of today's sections and of the older
// positional formats. Whatever it accepts satisfies the model's invariants: written
// again it reads back, and writing that gives the same bytes; the hotspots of every
// element (which index the memo's polygon without checking) can be taken.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Hotspots.hpp"
#include "ProjectFile.hpp"

namespace {
bool Read(const std::string& bytes, SpHost::Model& m, std::vector<SpHost::KeptSection>& kept) {
  std::string error;
  const bool ok = SpHost::ReadProjectBytes(bytes, m, kept, error);
  if (!ok && error.empty()) std::abort();  // a refusal always says why
  return ok;
}
}  // namespace

// A project file with one element is larger than the inputs the other targets take.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args(*argv, *argv + *argc);
  static char maxLen[] = "-max_len=65536";
  args.push_back(maxLen);
  args.push_back(nullptr);
  *argc = int(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  SpHost::Model m;
  std::vector<SpHost::KeptSection> kept;
  if (!Read(bytes, m, kept)) return 0;
  for (const SpHost::Element& e : m.Elements()) SpHost::ElementHotspots(m, e);
  const std::string once = SpHost::WriteProjectBytes(m, kept);
  SpHost::Model again;
  std::vector<SpHost::KeptSection> keptAgain;
  if (!Read(once, again, keptAgain)) std::abort();
  if (SpHost::WriteProjectBytes(again, keptAgain) != once) std::abort();
  return 0;
}
