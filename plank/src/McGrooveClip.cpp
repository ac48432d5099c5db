// A groove's parameters clipped to a plank body.
//
// The clip is the groove's own fit against that body, as it runs for a normal
// groove (type 0): the angles normalised, a line running backwards turned end for
// end, the line trimmed at both ends to where the groove's edge lines leave the
// body through its faces, and on a long side the footprint required to overlap
// the side. The groove misses the body when less than 0.001 of its line is left
// or its footprint lies off the side; the parameters are then left as they were.
#include "Core/PlankFace.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"

bool CFrameMcGroove::SParams::ClipToBody(const CFramePlankBody& body) {
  CFrameMcGroove groove;
  groove.par[0] = int(McCode::Groove);
  WriteTo(groove);
  groove.par[8] = side ? SideOf(*side) : 0;
  CFrameMcList none(nullptr);
  CFrameMcFitContext fit(none);
  if (!groove.FitsInPlank(body, fit)) return false;
  *this = Of(groove);
  return true;
}
