// Selection automations: the Lua scripts of the materials file's
// "settings/selautomations", which the main palette's selection page offers in its
// popup. Each child with a name is one automation: its name is the attribute
// "name_" with the language's code, else "name"; its text is the script; "openundo"
// = "1" begins the operation environment before the script runs.
//
// Guarantees:
//   - an automation runs as one undoable host command: a script error (or a
//     refused save at the environment's close) takes back everything it changed;
//   - a script error is raised after the command as the error
//     "pScript failed:\n<script's message>".
#pragma once
#include <string>
#include <vector>

#include "Core/BlocksXml.hpp"

class CFrameServices;

// The automations in file order (children of "settings/selautomations" with a name).
std::vector<XMLItem> SelAutomationNodes();
// The automation's name in the add-on's language.
std::string SelAutomationName(const XMLItem& node);

// Runs the automation's script (chunk "DoAutomation") with the plank-aware script
// host as one undoable command. False when the node has no text (nothing run) or
// the host failed the step (logged, nothing of it kept); throws std::runtime_error
// when the script fails to load or run.
bool RunSelAutomation(const CFrameServices& services, const XMLItem& node);
