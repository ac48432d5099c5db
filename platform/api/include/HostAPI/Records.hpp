// The host's records, by byte layout.
//
// Each record is declared once, here; the add-on and the stand-in read the same
// declaration. A field the add-on uses gets a name and a static_assert on its offset;
// bytes nobody names stay in reserved arrays so that sizes match the host's.
#pragma once
#include <cstddef>
#include "GSRoot/Definitions.hpp"

struct API_Guid {
  UInt32 time_low;
  UInt16 time_mid;
  UInt16 time_hi_and_version;
  UInt8 clock_seq_hi_and_reserved;
  UInt8 clock_seq_low;
  UInt8 node[6];
};
static_assert(sizeof(API_Guid) == 16, "API_Guid is 16 bytes");

struct HostElementHeader {
  Int32 typeID;  // element type number: 1 Wall, 4 Window, 5 Door, 6 Object, ...
  UInt8 reserved0[12];
  API_Guid guid;  // byte 16
  UInt8 reserved1[112 - 32];
};
static_assert(sizeof(HostElementHeader) == 112, "element header is 112 bytes");
static_assert(offsetof(HostElementHeader, guid) == 16, "guid at 16");

struct HostElementRecord {
  HostElementHeader header;
  UInt8 body[4856 - 112];
};
static_assert(sizeof(HostElementRecord) == 4856, "element record is 4856 bytes");
