// The add-on's identity, filled by its identify entry.
// Part of HostAPI/Records.hpp; include that header.
#pragma once
#include <cstddef>

// The host zeroes the record before the identify entry and reads both texts back as
// zero-terminated UTF-8, cutting each at its last byte whatever the add-on wrote.
struct HostAddOnIdentity {
  char name[256];         // 0
  char description[256];  // 256
};
static_assert(sizeof(HostAddOnIdentity) == 512, "HostAddOnIdentity is 512 bytes");
static_assert(offsetof(HostAddOnIdentity, description) == 256, "identity description at 256");
