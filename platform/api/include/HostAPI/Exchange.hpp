// The record the add-on fills in GetExportedFuncAddrs, and the two exported functions.
#pragma once
#include <cstddef>
#include "GSRoot/Definitions.hpp"
#include "HostAPI/FunctionTable.hpp"
#include "HostAPI/Records/AddOn.hpp"

namespace HostAPI {

// Every entry gets the host's token; the add-on keeps it from start until release returns.
// Identify fills the identity record and answers the add-on's kind (negative: an error).
using IdentifyFn = Int32 (*)(HostToken token, HostAddOnIdentity* identity);
using EntryFn = GSErrCode (*)(HostToken token);

struct ExchangeRecord {
  UInt32 versionWord;  // 0x180002
  UInt32 reserved0;
  IdentifyFn identify;
  EntryFn registerMenu;
  EntryFn start;
  EntryFn release;
  UInt32 apiVersion;  // 24000
  char reserved[120 - 44];
};
static_assert(sizeof(ExchangeRecord) == 120, "exchange record is 120 bytes");
static_assert(offsetof(ExchangeRecord, identify) == 8, "identify at 8");
static_assert(offsetof(ExchangeRecord, registerMenu) == 16, "register menu at 16");
static_assert(offsetof(ExchangeRecord, start) == 24, "start at 24");
static_assert(offsetof(ExchangeRecord, release) == 32, "release at 32");
static_assert(offsetof(ExchangeRecord, apiVersion) == 40, "API version at 40");

constexpr UInt32 kExchangeVersionWord = 0x180002;
constexpr UInt32 kApiVersion = 24000;

}  // namespace HostAPI

// The add-on module's two exported functions (C linkage, looked up by name).
extern "C" {
using GetExportedFuncAddrsFn = GSErrCode (*)(HostAPI::ExchangeRecord* record);
using SetImportedFuncAddrsFn = GSErrCode (*)(const HostAPI::FunctionTable* table);
}
