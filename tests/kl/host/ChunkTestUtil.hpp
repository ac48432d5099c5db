// Helpers of the chunk-store tests: images as byte vectors and their big-endian form.
#pragma once
#include <cstring>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "KlHost/ChunkStore.hpp"

using Bytes = std::vector<unsigned char>;

inline Bytes ImageOf(const kl::CAcadChunkStore& store, const HostElementHeader* element = nullptr) {
  GSHandle h = store.BuildImage(element);
  if (h == nullptr) return Bytes();
  Bytes b(*h, *h + BMGetHandleSize(h));
  BMKillHandle(&h);
  return b;
}

inline void Put(Bytes& b, std::size_t at, UInt32 v) { std::memcpy(&b[at], &v, 4); }
inline UInt32 Swap32(UInt32 v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }
inline UInt16 Swap16(UInt16 v) { return static_cast<UInt16>((v >> 8) | (v << 8)); }

// The image a big-endian writer makes of the same store for GUID g: the image
// header's numbers, the GUID's first three fields and each chunk's length, version
// and padded length in the other order; tags, data and the chunk's sign as they are.
inline Bytes ToBigEndianImage(const Bytes& image, const API_Guid& g) {
  Bytes be = image;
  Put(be, 0, Swap32(1));
  API_Guid gBe = g;
  gBe.time_low = Swap32(g.time_low);
  gBe.time_mid = Swap16(g.time_mid);
  gBe.time_hi_and_version = Swap16(g.time_hi_and_version);
  std::memcpy(&be[8], &gBe, 16);
  for (std::size_t at = 32; at < be.size();) {
    UInt32 padded;
    std::memcpy(&padded, &be[at + 16], 4);
    for (std::size_t f : {4u, 8u, 16u}) {
      UInt32 v;
      std::memcpy(&v, &be[at + f], 4);
      Put(be, at + f, Swap32(v));
    }
    at += 24 + padded;
  }
  return be;
}

// A store with three chunks, the last one empty.
inline void Fill(kl::CAcadChunkStore& s) {
  s.SetChunk("FRS1", 5, 3, "hello");
  s.SetChunk("FRRE", 16, 1, "0123456789abcdef");
  s.SetChunk("FEMP", 0, 9, "");
}
