// Small types every host call uses.
#pragma once
#include "GSRoot/Definitions.hpp"

// The add-on's token: an opaque pointer the host gives at start and checks on every call.
struct HostTokenTag;
using HostToken = HostTokenTag*;

// A command run as one undo step by ACAPI_CallUndoableCommand.
using HostCommandFn = GSErrCode (*)(void* userData);
