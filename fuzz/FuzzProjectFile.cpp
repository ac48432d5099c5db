// Fuzz target: the project file reader, of today's sections and of the older
// positional formats. Whatever it accepts satisfies the model's invariants: written
// again it reads back, and writing that gives the same bytes; the hotspots of every
// element (which index the memo's polygon without checking) can be taken; every
// number of an element record's named fields and of its polygon is finite. And one
// such number of an accepted element, made not finite (which element, field and
// value the input's size picks), makes the file refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <cmath>
#include <cstring>
#include <limits>

#include "ElementKinds.hpp"
#include "Hotspots.hpp"
#include "ProjectFile.hpp"

namespace {
bool Read(const std::string& bytes, SpHost::Model& m, std::vector<SpHost::KeptSection>& kept) {
  std::string error;
  const bool ok = SpHost::ReadProjectBytes(bytes, m, kept, error);
  if (!ok && error.empty()) std::abort();  // a refusal always says why
  return ok;
}

// The record's named numbers: (byte within the record) for each double.
std::vector<size_t> NumbersOf(const SpHost::Element& e) {
  std::vector<size_t> at;
  const SpHost::ElementKind& kind = SpHost::KindOf(e.Type());
  for (int f = 0; f < kind.fieldCount; ++f)
    for (int k = 0; k < kind.fields[f].reals; ++k) at.push_back(kind.fields[f].offset + size_t(k) * sizeof(double));
  return at;
}

double NumberAt(const SpHost::Element& e, size_t at) {
  double v = 0;
  std::memcpy(&v, e.rec.bytes + at, sizeof v);
  return v;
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
  std::vector<std::pair<size_t, size_t>> numbers;  // element, byte within its record
  for (size_t i = 0; i < m.Elements().size(); ++i) {
    const SpHost::Element& e = m.Elements()[i];
    SpHost::ElementHotspots(m, e);
    for (size_t at : NumbersOf(e)) {
      if (!std::isfinite(NumberAt(e, at))) std::abort();
      numbers.emplace_back(i, at);
    }
    for (size_t k = 1; k < e.memo.poly.coords.size(); ++k)
      if (!std::isfinite(e.memo.poly.coords[k].x) || !std::isfinite(e.memo.poly.coords[k].y)) std::abort();
  }
  const std::string once = SpHost::WriteProjectBytes(m, kept);
  SpHost::Model again;
  std::vector<SpHost::KeptSection> keptAgain;
  if (!Read(once, again, keptAgain)) std::abort();
  if (SpHost::WriteProjectBytes(again, keptAgain) != once) std::abort();
  if (!numbers.empty()) {
    static const double kNotFinite[] = {std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity()};
    const auto [element, at] = numbers[size % numbers.size()];
    SpHost::Model spoiled = again;
    SpHost::Element* e = spoiled.Edit(spoiled.Elements()[element].rec.header.guid);
    if (e == nullptr) std::abort();
    std::memcpy(e->rec.bytes + at, &kNotFinite[size % 3], sizeof(double));
    SpHost::Model refused;
    std::vector<SpHost::KeptSection> keptRefused;
    std::string error;
    if (SpHost::ReadProjectBytes(SpHost::WriteProjectBytes(spoiled, keptAgain), refused, keptRefused, error) ||
        error.find("is not a finite number") == std::string::npos)
      std::abort();
  }
  return 0;
}
