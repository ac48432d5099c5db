// The demo's command "dfrm": planks for the ground floor's elements W1 to W5, until
// the element palette's "Create planks" runs on the selected elements. It runs the
// regeneration of the element tools (RegenerateElements, one undoable command) on
// the element layers of the ground floor whose element ID is one of the table's:
// every layer of each element gets the planks of its type's rules.
//
// Guarantees:
//   - either every element gets its planks or the model is left as the command
//     found it, answering the command's error (logged when silent);
//   - an element of the table that is missing fails the command with its ID named;
//   - planks that are not planks of these elements' layers are never touched.
#pragma once
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records/Basics.hpp"

constexpr UInt32 kDemoFrameCommandCode = 0x6466726D;  // 'dfrm'
constexpr Int32 kDemoFrameCommandVersion = 1;

// The story the elements' elevation drawings go to (the demo's drawing floor), as
// the element palette names it.
constexpr Int16 kDemoDrawingStory = 2;

// The elements "dfrm" regenerates.
constexpr const char* kDemoFramedElements[] = {"W1", "W2", "W3", "W4", "W5"};

// One element layer of each of kDemoFramedElements on the ground floor, in the
// table's order; called within a CFrameDemoReadEnv. A missing element throws the frame
// error naming it, with `command` ("dfrm", "dcor") in front of the message.
std::vector<API_Guid> FindDemoElementLayers(const char* command);

// "dfrm"; `layers` (when given) receives the number of layers worked on.
GSErrCode FrameDemoElements(bool silent, int* layers);
GSErrCode RegisterDemoFrameCommand();
