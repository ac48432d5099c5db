// Hashing GUIDs for the element store's indexes and a project load's checks, and a
// set of GUIDs sized once for a known count.
//
// GuidHash mixes the GUID's two 64-bit halves with multiply-shift rounds: a few
// instructions per GUID, where GS::Guid's own hash (the one std::hash uses) walks
// its text bytes. The host's GUIDs are counters in their first bytes (Model::NewGuid),
// and the rounds spread such near neighbours over every bit of the hash.
//
// GuidSet keeps its GUIDs in one open-addressed table (linear probing), sized at
// construction for the count expected so that filling it allocates once and an
// insert touches one slot or a few neighbours: a load checks every element's GUID,
// and a set of nodes would allocate per GUID. The null GUID, which marks a free
// slot, is kept by a flag of its own. It grows (doubling) should more come than
// were expected.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "GSRoot/Guid.hpp"

namespace SpHost {

struct GuidHash {
  std::size_t operator()(const GS::Guid& g) const noexcept {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, &g, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
    std::uint64_t h = a ^ (b * 0x9E3779B97F4A7C15ull);
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return std::size_t(h);
  }
};

class GuidSet {
 public:
  // A set with room for `expected` GUIDs without growing.
  explicit GuidSet(std::size_t expected = 0) { Resize(SlotsFor(expected)); }

  // Adds the GUID; false when the set held it already.
  bool insert(const GS::Guid& g) {
    if (Null(g)) {
      const bool added = !hasNull_;
      hasNull_ = true;
      return added;
    }
    if (2 * (count_ + 1) > slots_.size()) Resize(2 * slots_.size());
    if (!Place(g)) return false;
    ++count_;
    return true;
  }
  bool contains(const GS::Guid& g) const {
    if (Null(g)) return hasNull_;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = GuidHash()(g) & mask;; i = (i + 1) & mask) {
      if (Null(slots_[i])) return false;
      if (Same(slots_[i], g)) return true;
    }
  }
  std::size_t size() const { return count_ + (hasNull_ ? 1 : 0); }

 private:
  // By their bytes (a GUID has no padding), without a call.
  static bool Null(const GS::Guid& g) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, &g, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
    return (a | b) == 0;
  }
  static bool Same(const GS::Guid& a, const GS::Guid& b) { return std::memcmp(&a, &b, sizeof(GS::Guid)) == 0; }
  // A power of two at least twice the count: probes stay short at half full.
  static std::size_t SlotsFor(std::size_t expected) {
    std::size_t n = 16;
    while (n < 2 * expected) n *= 2;
    return n;
  }
  // Puts a GUID that is not null in its slot; false when it is there already.
  bool Place(const GS::Guid& g) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = GuidHash()(g) & mask;; i = (i + 1) & mask) {
      if (Null(slots_[i])) {
        slots_[i] = g;
        return true;
      }
      if (Same(slots_[i], g)) return false;
    }
  }
  void Resize(std::size_t slots) {
    std::vector<GS::Guid> old(slots);
    old.swap(slots_);
    for (const GS::Guid& g : old)
      if (!Null(g)) Place(g);
  }

  std::vector<GS::Guid> slots_;
  std::size_t count_ = 0;  // GUIDs in slots_ (the null GUID not counted)
  bool hasNull_ = false;
};

}  // namespace SpHost
