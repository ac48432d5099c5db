// Small types every host call uses.
#pragma once
#include "GSRoot/Definitions.hpp"

// The add-on's token: an opaque pointer the host gives at start and checks on every call.
struct HostTokenTag;
using HostToken = HostTokenTag*;

// A command run as one undo step by ACAPI_CallUndoableCommand.
using HostCommandFn = GSErrCode (*)(void* userData);

// A four-character selector of the host's request calls as the number they take:
// HostSel("GSTO") is 'GSTO' without the multi-character literal.
constexpr UInt32 HostSel(const char (&code)[5]) {
  return (UInt32(UInt8(code[0])) << 24) | (UInt32(UInt8(code[1])) << 16) | (UInt32(UInt8(code[2])) << 8) |
         UInt32(UInt8(code[3]));
}
