// The error tables' lookups, shared by the sources of this library only.
#pragma once
#include <cstddef>

#include "GSRoot/Definitions.hpp"

namespace kl {

struct CodeText {
  GSErrCode code;
  const char* text;
};

// The message box's name of a code (digits for APIERR_NOACCESSRIGHT and unknown codes).
const char* HostApiErrorName(GSErrCode code);
// The explanation sentence, "Unknown error." when there is none.
const char* HostApiErrorExplanation(GSErrCode code);

}  // namespace kl
