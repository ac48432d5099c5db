// How the element tools turn the host selection into elements. Walls, slabs and roofs
// and element layer objects are taken as they are; any other element stands for what
// its first deciding relation names: a plank or board for its layer (owner 1003 that
// counts), a projection copy for the layer whose drawing shows it (2002), an element
// part for its element (4002).
//
// Guarantees:
//   - each element at most once, in the order the selection lists them;
//   - in mode 2 a board is refused at once (the board tools take boards themselves);
//   - the element that stands for another is never taken itself; in modes 1 and 2 the
//     element it stands for is taken in its place (mode 0 takes neither);
//   - an element whose relations cannot be read, or whose target is gone, is refused.
#pragma once
#include <vector>

#include "Core/Services.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"

class CFrameElemSources : public kl::CElemListHolderNoDup {
 public:
  CFrameElemSources(const CFrameServices& services, int mode) : services_(services), mode_(mode) {
    sectionToParent = true;
  }
  bool Filter(const HostElementRecord& element, GSErrCode& error) override;
  // The element the record stands for by its relations; false when none decides,
  // and then with *error the host's error when the relations or the element they
  // name could not be read (an element not there, or relations refused as damaged,
  // are no error).
  static bool Classify(const HostElementRecord& element, API_Guid& target, GSErrCode* error = nullptr);

 private:
  const CFrameServices& services_;
  int mode_;
  bool following_ = false;  // a target is being added: its own relations are not followed
};

// The selected elements of the type (0: any; 6: element layer objects) as the list
// collects them, into `out` in list order. Empty and fallback: every element of the
// type on the floor plan (type 0: the structural elements of the floor). Still empty:
// the alert text (unless 0) in a message box and false.
bool CollectElemSources(const CFrameServices& services, std::vector<API_Guid>& out, Int32 type, Int32 alertText,
                        bool fallback, int mode);

// The kind of source a record is for the add and edit page: 1 roof, 2 slab, else 0.
int SourceKindOf(Int32 hostType);
