// The demo's command "dwgt": the weight of the ground floor's elements, until the
// element weight dialog can show it.
//
// "dwgt" puts on the clipboard, per element (in ID order), its stamp text
// "#id# #elemtype# #floorname# (#floornum#) #weightkg# kg / #weightlb# lb" with the
// tags replaced, and its weight report. It only reads the model: no undo step.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"

constexpr UInt32 kDemoWeightCommandCode = 0x64776774;  // 'dwgt'
constexpr Int32 kDemoWeightCommandVersion = 1;

// The first line of the text: the demo's host finds the text by it.
constexpr const char* kDemoWeightHeader = "weights of the ground floor's elements";
// The stamp text of "dwgt".
constexpr const char* kDemoStampText = "#id# #elemtype# #floorname# (#floornum#) #weightkg# kg / #weightlb# lb";

// The text (in an environment the caller opened).
std::string ElementWeightsText();

GSErrCode RegisterDemoWeightCommands();
