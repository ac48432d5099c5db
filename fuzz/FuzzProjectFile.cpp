// Fuzz target: the project file reader, of today's sections and of the older
// positional formats. Whatever it accepts satisfies the model's invariants: written
// again it reads back, and writing that gives the same bytes; the hotspots of every
// element (which index the memo's polygon without checking) can be taken; every
// number of an element record's named fields, of its polygon, its section lines and
// its column or beam segments' sizes, and every story's level and height is finite.
// And one number of an element's record or segments, made not finite (which
// element, field and value the input's size picks), makes the file refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <cmath>
#include <cstddef>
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
  UInt8 bytes[sizeof v];
  for (size_t i = 0; i < sizeof v; ++i) bytes[i] = e.rec.At(at + i);
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// The sizes of a segment: (byte within the segment record) for each.
constexpr size_t kSegmentSizes[] = {offsetof(HostSegmentRecord, seg.width), offsetof(HostSegmentRecord, seg.height),
                                    offsetof(HostSegmentRecord, veneer.veneerThick)};

bool Finite(const std::vector<API_Coord>& coords, size_t from) {
  for (size_t k = from; k < coords.size(); ++k)
    if (!std::isfinite(coords[k].x) || !std::isfinite(coords[k].y)) return false;
  return true;
}

// Where a number can be spoiled: an element, and a byte within its record (list 0)
// or within one of its beam (list 1) or column (list 2) segments.
struct Spot {
  API_Guid element;
  size_t list, segment, at;
};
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
  for (const SpHost::Story& s : m.stories)
    if (!std::isfinite(s.level) || !std::isfinite(s.height)) std::abort();
  std::vector<Spot> numbers;
  for (size_t i = 0; i < m.Elements().size(); ++i) {
    const SpHost::Element& e = m.Elements()[i];
    SpHost::ElementHotspots(m, e);
    // A deleted element is read but not written again: nothing of it can be spoiled.
    const bool written = !e.deleted;
    for (size_t at : NumbersOf(e)) {
      if (!std::isfinite(NumberAt(e, at))) std::abort();
      if (written) numbers.push_back({e.rec.header().guid, 0, 0, at});
    }
    if (!Finite(e.memo().poly.coords, 1) || !Finite(e.memo().drafting().sectionLine, 0) ||
        !Finite(e.memo().drafting().sectionDepth, 0))
      std::abort();
    const std::vector<HostSegmentRecord>* lists[] = {&e.memo().beamSegments, &e.memo().columnSegments};
    for (size_t list = 0; list < 2; ++list) {
      for (size_t k = 0; k < lists[list]->size(); ++k) {
        for (size_t at : kSegmentSizes) {
          double v = 0;
          std::memcpy(&v, (*lists[list])[k].bytes + at, sizeof v);
          if (!std::isfinite(v)) std::abort();
          if (written) numbers.push_back({e.rec.header().guid, list + 1, k, at});
        }
      }
    }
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
    const Spot spot = numbers[size % numbers.size()];
    SpHost::Model spoiled = again;
    SpHost::Element* e = spoiled.Edit(spot.element);
    if (e == nullptr) std::abort();
    std::vector<HostSegmentRecord>& segments = spot.list == 1 ? e->memo().beamSegments : e->memo().columnSegments;
    UInt8* bytes = spot.list == 0 ? e->rec.Bytes(spot.at + sizeof(double)) : segments.at(spot.segment).bytes;
    std::memcpy(bytes + spot.at, &kNotFinite[size % 3], sizeof(double));
    SpHost::Model refused;
    std::vector<SpHost::KeptSection> keptRefused;
    std::string error;
    if (SpHost::ReadProjectBytes(SpHost::WriteProjectBytes(spoiled, keptAgain), refused, keptRefused, error) ||
        error.find("is not a finite number") == std::string::npos)
      std::abort();
  }
  return 0;
}
