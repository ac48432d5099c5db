// Fixed-width names of the host's base library, shared by the stand-in and the add-on.
#pragma once
#include <cstdint>

using Int8 = std::int8_t;
using UInt8 = std::uint8_t;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using GSErrCode = Int32;  // 0 is success; host codes are 0x8106xxxx
using GSPtr = char*;
using GSConstPtr = const char*;
using GSHandle = char**;  // a memory handle of the host's memory manager (BM)
using GSSize = Int32;

constexpr GSErrCode NoError = 0;
