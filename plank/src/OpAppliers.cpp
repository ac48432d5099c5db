/*
 * Gives the program its table of functions that apply operations; by default each one just adds to
 * its call count and returns 0, leaving the planks alone.
 */
#include "Plank/OpAppliers.hpp"

#include "Core/Program.hpp"

namespace {

CFrameOpAppliers MakeDefaults() {
  CFrameOpAppliers a;
  a.cut = [](CFrameOpBase&, IFramePlankHandler&, IFramePlankHandler&, CFrameOpBase&, bool, const CFrameOpEditBase*) {
    // Counts into the table held by Program, looked up at each call, because `a` is a local that
    // is gone by then.
    ++OpAppliers().cutCalls;
    return 0;
  };
  auto counting = [](int CFrameOpAppliers::*count) -> CFrameOpAppliers::Single {
    return [count](CFrameOpBase&, IFramePlankHandler&, const CFrameOpEditBase*) {
      ++(OpAppliers().*count);
      return 0;
    };
  };
  a.tenon = counting(&CFrameOpAppliers::tenonCalls);
  a.sideCut = counting(&CFrameOpAppliers::sideCutCalls);
  a.groove = counting(&CFrameOpAppliers::grooveCalls);
  a.lap = counting(&CFrameOpAppliers::lapCalls);
  return a;
}

struct SOpAppliersEntry {
  CFrameOpAppliers appliers = MakeDefaults();
};

}  // namespace

CFrameOpAppliers& OpAppliers() { return Program().Get<SOpAppliersEntry>().appliers; }

void ResetOpAppliers() { OpAppliers() = MakeDefaults(); }

