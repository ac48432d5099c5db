// The installed custom corner lookup (ElemTypes/CornerLookup.hpp).
#include "ElemTypes/CornerLookup.hpp"

#include "Core/Program.hpp"

namespace {

class CNoCornerTypes : public IFrameCornerTypes {
 public:
  XMLItem FindCorner(const char*) override { return XMLItem(); }
};

// The installed lookup, in the program's registry.
struct SCornerLookupEntry {
  IFrameCornerTypes* lookup = nullptr;
};
IFrameCornerTypes*& Installed() { return Program().Get<SCornerLookupEntry>().lookup; }

}  // namespace

IFrameCornerTypes& CornerTypes() {
  static CNoCornerTypes none;
  return Installed() != nullptr ? *Installed() : none;
}

void SetCornerTypes(IFrameCornerTypes* lookup) { Installed() = lookup; }
