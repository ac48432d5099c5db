// Identifiers, coordinates and boxes shared by every record.
// Part of HostAPI/Records.hpp; include that header.
#pragma once
#include <cstddef>
#include <cstring>
#include "GSRoot/Definitions.hpp"

namespace GS {
class UniString;
}

struct API_Guid {
  UInt32 time_low;
  UInt16 time_mid;
  UInt16 time_hi_and_version;
  UInt8 clock_seq_hi_and_reserved;
  UInt8 clock_seq_low;
  UInt8 node[6];
};
// The fields add up to 4+2+2+1+1+6 = 16, so there are no padding bytes to upset the bytewise
// comparison below.
static_assert(sizeof(API_Guid) == 16, "API_Guid is 16 bytes");

inline bool operator==(const API_Guid& a, const API_Guid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool operator!=(const API_Guid& a, const API_Guid& b) { return !(a == b); }
// API_Guid{} zeroes every field, so null means sixteen zero bytes.
inline bool IsNullGuid(const API_Guid& g) { return g == API_Guid{}; }

struct API_Coord {
  double x;
  double y;
};
static_assert(sizeof(API_Coord) == 16, "API_Coord is 16 bytes");

struct API_Coord3D {
  double x;
  double y;
  double z;
};
static_assert(sizeof(API_Coord3D) == 24, "API_Coord3D is 24 bytes");

struct API_Box {
  double xMin;
  double yMin;
  double xMax;
  double yMax;
};
// Record offsets build on this size: HostDrawingPart's bounds at 776 end at 808, where its name
// begins.
static_assert(sizeof(API_Box) == 32, "API_Box is 32 bytes");

// Minima precede maxima, so offset 16 holds zMin here but xMax in API_Box; neither can be read as
// the other.
struct API_Box3D {
  double xMin;
  double yMin;
  double zMin;
  double xMax;
  double yMax;
  double zMax;
};
static_assert(sizeof(API_Box3D) == 48, "API_Box3D is 48 bytes");
