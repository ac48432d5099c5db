// The ground floor's elements W1 to W5 as the demo's remaining commands find them:
// the element palette makes and frames them (page 1), the commands that still stand
// in for a user path ("dcor", "dnal", "dsaw") look them up by their IDs.
#pragma once
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records/Basics.hpp"

// The story the elements' elevation drawings go to (the demo's drawing floor), as
// the element palette names it.
constexpr Int16 kDemoDrawingStory = 2;

// The ground floor's elements, by their IDs.
constexpr const char* kDemoFramedElements[] = {"W1", "W2", "W3", "W4", "W5"};

// One element layer of each of kDemoFramedElements on the ground floor, in the
// table's order; called within a CFrameDemoReadEnv. A missing element throws the frame
// error naming it, with `command` ("dcor", "dsaw", ...) in front of the message.
std::vector<API_Guid> FindDemoElementLayers(const char* command);
