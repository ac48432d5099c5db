// The demo's command "delm": the ground floor's walls turned into elements, until
// the element palette offers it. Each wall of the table below becomes an element of
// its type (one layer per layer definition, stacked from the wall's reference face,
// which is its outer face, into the wall; each layer's outline taken from the wall,
// its source: the wall seen square on, windows as holes, a door as a notch), named
// by the table's ID on every layer and saved linked and grouped; all of it one
// undoable command.
//
// Guarantees:
//   - either every element is made or the model is left as the command found it,
//     answering the command's error (logged when silent, alerted otherwise);
//   - a wall of the table that is missing, or a type the catalogue does not hold,
//     fails the command with the wall or type named.
#pragma once
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

constexpr UInt32 kDemoElementCommandCode = 0x64656C6D;  // 'delm'
constexpr Int32 kDemoElementCommandVersion = 1;

// One wall of the ground floor and the element it becomes.
struct SDemoWallElement {
  API_Coord begin, end;  // the wall's reference line
  const char* type;      // the element type
  const char* id;        // the elements' ID
};
// W1 the front wall, W2 to W4 the other outer walls counter-clockwise, W5 the inner wall.
constexpr SDemoWallElement kDemoWallElements[] = {
    {{0, 0}, {10, 0}, "EW-195", "W1"}, {{10, 0}, {10, 8}, "EW-195", "W2"},  {{10, 8}, {0, 8}, "EW-195", "W3"},
    {{0, 8}, {0, 0}, "EW-195", "W4"},  {{6, 0.3}, {6, 7.7}, "IW-95", "W5"},
};

// "delm"; `made` (when given) receives the number of elements made.
GSErrCode MakeWallElements(bool silent, int* made);
GSErrCode RegisterDemoElementCommand();
