// The identity record the identify entry fills: the add-on's name and description,
// each a zero-terminated UTF-8 text in a 256-byte buffer. The host zeroes it first.
#pragma once

namespace spapp {

struct IdentityBuffer {
  char name[256];
  char description[256];
};

}  // namespace spapp
