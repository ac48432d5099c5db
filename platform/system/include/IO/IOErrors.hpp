// Error codes of the file library. They lie in their own range, apart from the
// add-on API's 0x8106xxxx codes, so a caller can tell a file failure by its value.
#pragma once
#include "GSRoot/Definitions.hpp"

namespace IO {
constexpr GSErrCode FileNotFound = GSErrCode(0x81300001);   // nothing at the location
constexpr GSErrCode AccessDenied = GSErrCode(0x81300002);   // cannot be opened for this use
constexpr GSErrCode WrongKind = GSErrCode(0x81300003);      // a file where a folder was wanted or the reverse
constexpr GSErrCode WriteFailed = GSErrCode(0x81300004);    // bytes could not be written completely
constexpr GSErrCode EmptyLocation = GSErrCode(0x81300005);  // the location holds no path
constexpr GSErrCode UnknownSpecialFolder = GSErrCode(0x81300006);
}  // namespace IO
