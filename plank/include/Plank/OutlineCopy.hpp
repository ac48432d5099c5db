// Temporary copies of host elements for outline and section drawings.
//
// The copy lies on the environment's temporary layer, so that drawings built from
// it can be told from the model and removed with that layer; a profiled wall is
// copied as a basic or composite wall, whose body the section can cut, and a log
// wall as a plain wall (its log course height cleared). The memo read
// for the copy is freed on every path.
#pragma once
#include "HostAPI/Records.hpp"
#include "KlHost/Sections.hpp"

class CFrameOpEnv;

// Told of each temporary copy as soon as the host made it.
class IFrameOutlineReceiver {
 public:
  virtual ~IFrameOutlineReceiver() = default;
  virtual void OnCopyCreated(const HostElementRecord& copy) = 0;
};

// Copies the element (with its memo, solid operations, links and connected
// elements; with createOnly, the bare record without memo) onto the environment's
// temporary layer, hands the copy to the receiver and, when `section` is given,
// cuts the copy's bodies by the plane through `point` (unit `normal`, x direction
// `xDir`) into it. Throws kl::CAcadException "FRMISC_PrepareForOutLine failed"
// when the host refuses the copy, "FRMISC_PrepareForOutLine/project" when the cut
// fails. The record given stays the source's.
void FRMISC_PrepareForOutLine(const HostElementRecord& element, CFrameOpEnv& env, const kl::SectionVec& point,
                              const kl::SectionVec& normal, const kl::SectionVec& xDir, IFrameOutlineReceiver& receiver,
                              CklgeoPolyList* section, bool createOnly);
