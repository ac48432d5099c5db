// What the plinth page hands the wall lines and their creation: the texts and type id
// of labels and level markings (IPermitInfoText) and the values typed on the page,
// the 72 bytes the page's settings block "PMBA" keeps from its offset 8.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

// The texts and marker type a page gives the labels of the walls it creates and its
// slab level markings.
class IPermitInfoText {
 public:
  virtual ~IPermitInfoText() = default;
  // The texts for the element (or none); the marker type id, -1 for "no label".
  virtual Int32 GetInfoText(const HostElementRecord* element, std::vector<std::string>& texts) = 0;
};

// The plinth page's values, as stored in "PMBA" from offset 8.
struct CPermitSetValues {
  double zoff = 0;             // "ui_zoff": move level from the selected walls' bottom
  double woodThickness = 0;    // "ui_woodthickness"
  double woodHeight = 0;       // "ui_woodheight"
  double woodOff = 0;          // "ui_woodoff": bottom wood distance
  double plinthThickness = 0;  // "ui_plinththickness"
  double plinthHeight = 0;     // "ui_plinthheight"
  double plinthOff = 0;        // "ui_plinthoff": plinth distance
  Int32 anchor = 0;            // distance anchor: 0 interior side, 1 middle line, 2 exterior side
  UInt8 zero[12] = {};
};
static_assert(sizeof(CPermitSetValues) == 72, "the set values are PMBA's 72 bytes from offset 8");
static_assert(offsetof(CPermitSetValues, anchor) == 56, "the anchor at PMBA offset 64");

// The plinth page's block "PMBA" (version 0, 80 bytes).
struct CPermitBaseBlock {
  UInt8 marking1 = 0;   // level marking 1 on
  UInt8 marking2 = 0;   // level marking 2 on
  UInt8 mode = 2;       // 0 composite and fill types, 1 a forced type, 2 values given here
  UInt8 exterior = 0;   // exterior detection 0, 1 or 2
  UInt8 zero[4] = {};
  CPermitSetValues values;
};
static_assert(sizeof(CPermitBaseBlock) == 80, "PMBA is 80 bytes");
static_assert(offsetof(CPermitBaseBlock, values) == 8, "the set values from offset 8");
constexpr const char* kPermitBaseTag = "PMBA";

// The expression symbols of the set values ("ui_zoff" ...), in the block's order.
constexpr const char* kPermitSetValueSymbols[7] = {"ui_zoff",           "ui_woodthickness", "ui_woodheight",
                                                   "ui_woodoff",        "ui_plinththickness", "ui_plinthheight",
                                                   "ui_plinthoff"};
inline double PermitSetValue(const CPermitSetValues& v, int i) {
  const double values[7] = {v.zoff, v.woodThickness, v.woodHeight, v.woodOff, v.plinthThickness, v.plinthHeight,
                            v.plinthOff};
  return values[i];
}
