/*
 * Maps slot numbers to names through a switch generated from Slots.def; duplicate numbers fail to
 * compile.
 */
#include "HostAPI/FunctionTable.hpp"

namespace HostAPI {

const char* SlotName(int slot) {
  switch (slot) {
#define SP_HOST_FN(number, name, params, args) \
  case number:                                 \
    return #name;
#include "HostAPI/Slots.def"
    default:
      return nullptr;
  }
}

}  // namespace HostAPI
