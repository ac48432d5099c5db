// Library-part records.
// Part of HostAPI/Records.hpp; include that header.
#pragma once
#include <cstddef>
#include <cstring>
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records/Basics.hpp"

#ifndef SP_REC_AT
#define SP_REC_AT(view, field, at) \
  static_assert(offsetof(view, field) == (at), #view "::" #field " at " #at)
#endif

// ---------------------------------------------------------------------------
// Library parts.
namespace HostLibType {
constexpr Int32 Spec = 1, Window = 2, Door = 3, Object = 4, Lamp = 5, Room = 6, Label = 9, Skylight = 13;
}

struct HostLibPartRecord {
  Int32 typeID;             // 0: HostLibType
  Int32 index;              // 4: 1-based library index
  char16_t docu_UName[256]; // 8: name, UTF-16
  UInt8 r0[1035 - 520];
  UInt8 placeable;          // 1035: a part found by name is used only when this is set
  UInt8 r1[1072 - 1036];
  void* location;           // 1072: an IO::Location of the file the part was loaded from, the host's own; else null
  UInt8 r2[4];
  char ownUnID[128];        // 1084: "{main GUID}-{revision GUID}"
  API_Guid mainGuid;        // 1212
  UInt8 r3[1344 - 1228];
};
static_assert(sizeof(HostLibPartRecord) == 1344, "library-part record is 1344 bytes");
SP_REC_AT(HostLibPartRecord, docu_UName, 8);
SP_REC_AT(HostLibPartRecord, placeable, 1035);
SP_REC_AT(HostLibPartRecord, location, 1072);
SP_REC_AT(HostLibPartRecord, ownUnID, 1084);

struct HostLibPartDetails {
  UInt8 fixSize;            // 0
  UInt8 autoHotspot;        // 1
  UInt8 r0[6];
  double a;                 // 8: default size A
  double b;                 // 16: default size B
  API_Box planBox;          // 24: the plan symbol's box relative to the origin at sizes A and B;
                            //     all zero: the box from the origin to (A, B)
  UInt8 r1[72];
};
static_assert(sizeof(HostLibPartDetails) == 128, "library-part details are 128 bytes");
