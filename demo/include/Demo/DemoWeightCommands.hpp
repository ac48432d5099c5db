// The demo's commands "dwgt" and "dqty": the weight and the quantities of the
// ground floor's elements, until the element weight dialog and the selection's
// script automation can show them.
//
// "dwgt" puts on the clipboard, per element (in ID order), its stamp text
// "#id# #elemtype# #floorname# (#floornum#) #weightkg# kg / #weightlb# lb" with the
// tags replaced, and its weight report. "dqty" runs the catalogue's script
// "quantities_csv" on each element and puts its rows on the clipboard under one
// header line. Both only read the model: no undo step.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"

constexpr UInt32 kDemoWeightCommandCode = 0x64776774;      // 'dwgt'
constexpr UInt32 kDemoQuantitiesCommandCode = 0x64717479;  // 'dqty'
constexpr Int32 kDemoWeightCommandVersion = 1;

// The first line of each text: the demo's host finds the texts by it.
constexpr const char* kDemoWeightHeader = "weights of the ground floor's elements";
constexpr const char* kDemoQuantitiesHeader =
    "element,layer,typeid,areanet,areagross,volume,weight,plankvolume,plankweight,boardweight,openingweight,planks";
// The stamp text of "dwgt".
constexpr const char* kDemoStampText = "#id# #elemtype# #floorname# (#floornum#) #weightkg# kg / #weightlb# lb";

// The texts (in an environment the caller opened).
std::string ElementWeightsText();
std::string ElementQuantitiesText();

GSErrCode RegisterDemoWeightCommands();
