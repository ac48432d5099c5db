// The installed custom corner lookup (ElemTypes/CornerLookup.hpp).
#include "ElemTypes/CornerLookup.hpp"

namespace {

class CNoCornerTypes : public IFrameCornerTypes {
 public:
  XMLItem FindCorner(const char*) override { return XMLItem(); }
};

IFrameCornerTypes*& Installed() {
  static IFrameCornerTypes* lookup = nullptr;
  return lookup;
}

}  // namespace

IFrameCornerTypes& CornerTypes() {
  static CNoCornerTypes none;
  return Installed() != nullptr ? *Installed() : none;
}

void SetCornerTypes(IFrameCornerTypes* lookup) { Installed() = lookup; }
