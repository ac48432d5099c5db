// The appliers of the operation kinds, as the apply dispatch calls them. Each is a
// replaceable function; until a kind's applier is built the default counts its
// calls and answers 0 (keep the operation).
#pragma once
#include <functional>

class CFrameOpBase;
class CFrameOpEditBase;
class IFramePlankHandler;

struct CFrameOpAppliers {
  // (master, master's plank, partner's plank, partner, from master, edit data)
  std::function<int(CFrameOpBase&, IFramePlankHandler&, IFramePlankHandler&, CFrameOpBase&, bool,
                    const CFrameOpEditBase*)>
      cut;
  // (master, master's plank, edit data): tenon, side cut, groove and lap.
  using Single = std::function<int(CFrameOpBase&, IFramePlankHandler&, const CFrameOpEditBase*)>;
  Single tenon, sideCut, groove, lap;
  // Calls of the defaults, by kind.
  int cutCalls = 0, tenonCalls = 0, sideCutCalls = 0, grooveCalls = 0, lapCalls = 0;
};

// The appliers in use.
CFrameOpAppliers& OpAppliers();
// Back to the counting defaults with the counts at 0.
void ResetOpAppliers();
// Puts in every kind's real applier (the installers of Operations/OpKinds.def).
void InstallOpAppliers();
