// The host's marquee as a polygon, and the layer flags a command changes.
//
// CAcadMarquee reads the marquee (polygon, rectangle or rotated rectangle) into
// a finished polygon, or with the single-element fallback makes a polygon
// marquee from the outline of the one selected element; Restore hands the
// stored marquee back to the host. The object owns its point handle until the
// next Read or its end. A failed Read leaves the polygon cleared.
#pragma once
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"

namespace kl {

class CElemListHolder;

// Zeroes a selection-info record (its handle is not freed).
void ClearSelectionInfo(HostSelectionInfo& info);

class CAcadMarquee {
 public:
  CAcadMarquee();
  ~CAcadMarquee();
  CAcadMarquee(const CAcadMarquee&) = delete;
  CAcadMarquee& operator=(const CAcadMarquee&) = delete;

  bool Read(bool singleElementFallback);
  // Kinds 2, 3 and 4: hands the stored marquee to the host; false otherwise.
  bool Restore();

  CklgeoPoly polygon;
  HostSelectionInfo info{};

 private:
  void Reset();
};

// Keeps only the list's entries whose outline meets the host's marquee; false
// (list unchanged) when there is no marquee. Unreadable elements and elements
// without a usable outline are kept.
bool KeepInMarquee(CElemListHolder& list);

// The outline of an element for marquee tests: its memo polygon or its column or
// beam shape; false when it has none.
bool ElemOutline(const HostElementRecord& element, CklgeoPoly& outline);

}  // namespace kl
