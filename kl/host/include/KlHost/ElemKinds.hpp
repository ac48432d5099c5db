// The element kinds as the support library tells them apart: one row per host
// element type that has something of its own here (the library part it places,
// its drawing order), so that code reading records asks the row instead of
// switching on the type. Adding a kind, or a fact of a kind, is one row or one
// column in kl/host/src/ElemKinds.cpp; a type without a row has none of them.
#pragma once
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

// Where a kind's library part counts (a row's partUses).
enum EElemPartUse : unsigned {
  kPartListed = 1,  // object lists find the element by its part; its parameter record names the part
  kPartNamed = 2,   // reports name the element by its part
  kPartParams = 4,  // its parameters are opened with its part
  kPartPlaced = 8,  // its record holds the placed sizes (the object record's ratios and fixed-size flag)
};

struct SElemKind {
  Int32 type = 0;
  Int32 libType = 0;                                     // HostLibType of its part; 0 none
  Int32 (*libInd)(const HostElementRecord&) = nullptr;   // its part's library index; null none
  unsigned partUses = 0;                                 // EElemPartUse bits
  void (*setDrawOrder)(HostElementRecord&, UInt8) = nullptr;  // a drawn kind's drawing order; null none
};

// The row of the type; null for a type without one.
const SElemKind* ElemKindOf(Int32 type);
// The library index of the element's part where its kind's part counts for `use`; 0 otherwise.
Int32 LibPartIndexOf(const HostElementRecord& element, EElemPartUse use);

}  // namespace kl
