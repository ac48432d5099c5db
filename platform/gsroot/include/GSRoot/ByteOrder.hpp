// Byte-order conversion keyed by a platform sign, for data written on another
// machine. Every stored image carries the 16-bit sign of its writer's platform;
// the reader converts each number from that order to its own. The functions
// convert in place and answer false (changing nothing) for a sign they do not
// know, so readers can reject foreign garbage instead of misreading it.
#pragma once
#include "GSRoot/Definitions.hpp"

namespace GS {
using PlatformSign = UInt16;
constexpr PlatformSign Win_Platform_Sign = 0x5757;  // 'WW': little-endian, this platform's order
constexpr PlatformSign Big_Endian_Sign = 0x4D4D;    // 'MM': big-endian data
constexpr PlatformSign Act_Platform_Sign = Win_Platform_Sign;  // the order this program writes

inline bool IsKnownPlatformSign(PlatformSign sign) {
  return sign == Win_Platform_Sign || sign == Big_Endian_Sign;
}
}  // namespace GS

bool IVUShort(GS::PlatformSign from, UInt16* value);
bool IVShort(GS::PlatformSign from, Int16* value);
bool IVULong(GS::PlatformSign from, UInt32* value);
bool IVLong(GS::PlatformSign from, Int32* value);
bool IVUInt64(GS::PlatformSign from, UInt64* value);
bool IVDouble(GS::PlatformSign from, double* value);
