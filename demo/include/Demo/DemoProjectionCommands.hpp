// The demo's commands for its projection copy, after "dcut" has cut the
// front wall's sill in two (the second piece from x = kDemoCutX minus half the
// scarf to the wall's end):
//   "dprj": a floor for drawings above the house and, on it, a copy of the
//           second sill piece in a fixed view (the piece seen from the front,
//           lying from 0 to its length), linked to the piece as its projection
//           copy; one undoable command;
//   "dpdp": the copy text of the front sill's pieces (their lengths, machinings
//           and operations) and of every projection copy (its floor, view,
//           iEndX and relations) put on the clipboard as Unicode text.
// When the user moves the first piece, the follow-up of that edit re-makes the
// cut pair, so the second piece's joint end follows, and the projection copy
// follows the second piece.
// "dprj" is replaced by the drawing tools that make drawing floors and the
// projection copies on them, which come with the drawings; "dpdp" is replaced by a data-folder
// script writing the text through the add-on's script requests, or by the host
// program from the saved project. Not yet: the text lists the pieces' operations
// with their roles (master or partner), which "op_get" does not give, and the
// host program does not read the add-on's blocks (operations, relations).
//
// Guarantees:
//   - "dprj" either makes the floor and the copy or leaves the model as it found
//     it, answering the command's error (logged when silent, alerted otherwise);
//   - without two sill pieces "dprj" answers kFrameError and changes nothing.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

constexpr UInt32 kDemoProjectCommandCode = 0x6470726A;      // 'dprj'
constexpr UInt32 kDemoProjectDumpCommandCode = 0x64706470;  // 'dpdp'
constexpr Int32 kDemoProjectCommandVersion = 1;

// The drawing floor's level, well above the house.
constexpr double kDemoDrawingLevel = 20.0;
// The view of the copy: the first fixed view.
constexpr int kDemoProjectionKind = 1;

// "dprj"; `copy` (when given) receives the copy's GUID.
GSErrCode ProjectSecondSillPiece(bool silent, API_Guid* copy);
// The text "dpdp" copies.
std::string SillProjectionText();

GSErrCode RegisterDemoProjectionCommands();
