// A shared script of the catalogue ("elem/settings/scripts", by its id) run in the
// host of the whole element of a layer object, or of the element a plank or board
// belongs to: what "elem_runscript" of every script host answers, so that a
// selection automation reads what the element scripts know.
#pragma once

#include <string>

#include "HostAPI/Records/Basics.hpp"
#include "Plank/CmdContext.hpp"

struct CFrameElemScriptOutcome;

// Runs the script on the element (its layers and planks opened for reading) and
// reads the global it leaves (empty when it left none); the element is the master
// layer's GUID. False when the object is neither an element layer nor a member of
// one; throws
// kl::CAcadException when no shared script has that id, and what the script raises.
bool RunElemSharedScript(const CFrameCmdContext& ctx, const API_Guid& object, const std::string& script,
                         const std::string& global, CFrameElemScriptOutcome& out);

// Lends the function to the script requests (at start-up, with the element model).
void InstallElemScriptRun();
