// Byte-order conversion by platform sign: the writer's sign equal to this
// platform's order leaves the bytes as they are, the big-endian sign reverses
// them (this machine is little-endian), any other sign is refused.
#include "GSRoot/ByteOrder.hpp"

#include <cstring>

namespace {

static_assert(GS::Act_Platform_Sign == GS::Win_Platform_Sign, "this build is little-endian");

template <class T>
bool Convert(GS::PlatformSign from, T* value) {
  if (!GS::IsKnownPlatformSign(from) || value == nullptr) return false;
  if (from == GS::Act_Platform_Sign) return true;
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, value, sizeof(T));
  for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
    unsigned char t = bytes[i];
    bytes[i] = bytes[sizeof(T) - 1 - i];
    bytes[sizeof(T) - 1 - i] = t;
  }
  std::memcpy(value, bytes, sizeof(T));
  return true;
}

}  // namespace

bool IVUShort(GS::PlatformSign from, UInt16* value) { return Convert(from, value); }
bool IVShort(GS::PlatformSign from, Int16* value) { return Convert(from, value); }
bool IVULong(GS::PlatformSign from, UInt32* value) { return Convert(from, value); }
bool IVLong(GS::PlatformSign from, Int32* value) { return Convert(from, value); }
bool IVUInt64(GS::PlatformSign from, UInt64* value) { return Convert(from, value); }
bool IVDouble(GS::PlatformSign from, double* value) { return Convert(from, value); }
