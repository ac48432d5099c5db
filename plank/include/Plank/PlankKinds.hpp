// The plank kinds built into this module: one factory per library part (the timber
// plank, the log, the log column). Kinds not built in (board panels) have no
// factory, so an object of their library parts opens as no plank.
#pragma once
#include <memory>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class IFrameType;
class IFramePlankHandler;

// Appends the built-in factories in their order (the timber plank first); the kind
// registry (FrameTypes) fills itself with them whenever it is empty.
void AddBuiltInPlankTypes(std::vector<std::unique_ptr<IFrameType>>& types);
// The factory whose library part the object's library index belongs to, or null.
IFrameType* FindPlankType(Int32 libInd);
// The read-only handler of a host element (a roof, or an element with a plank
// box), or null.
std::unique_ptr<IFramePlankHandler> CreateHostElemHandler(const HostElementRecord& element);
