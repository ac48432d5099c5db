// The demo's command "dnal": the user nails W1–W4's boards, until the nailing dialog
// (opened by the element palette's "Nailings for selection...") replaces it. With
// W1–W4's sheathing and framing selected, the nailing command runs with the user's
// preset "Sheathing to studs 100/300"; then with their gypsum and framing selected,
// with "Gypsum screws 200/300". The selection is left with every nailed board, so the
// selection automation "List nails" lists them.
//
// Guarantees:
//   - each nailing is the nailing command's one undoable step: it is in the model
//     whole or not at all, and a failure fails "dnal" with its error (logged when
//     silent);
//   - a missing element or preset fails the command naming it, before any change.
#pragma once
#include "GSRoot/Definitions.hpp"

constexpr UInt32 kDemoNailCommandCode = 0x646E616C;  // 'dnal'
constexpr Int32 kDemoNailCommandVersion = 1;

// The presets "dnal" nails with, from the user's preset file.
constexpr const char* kDemoSheathingPreset = "Sheathing to studs 100/300";
constexpr const char* kDemoGypsumPreset = "Gypsum screws 200/300";

// "dnal".
GSErrCode NailDemoBoards(bool silent);
GSErrCode RegisterDemoNailCommand();
