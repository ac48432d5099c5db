// The plank kinds of this module: one factory per library part. Kinds that are not
// built into the module (logs, log columns, board panels) have no factory, so an
// object of their library parts opens as no plank.
#pragma once
#include "Core/PlankHandler.hpp"

// The factory whose library part the object's library index belongs to, or null.
IFrameType* FindPlankType(Int32 libInd);
