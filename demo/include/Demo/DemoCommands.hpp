// The demo's add-on commands, offered by the module at the add-on's start. Each
// stands for a step of the demo's scenario (app/scenarios/demo.scn) whose user path
// the add-on does not offer yet, or copies what the demo writes out; the head of
// each command's header names the user path that replaces it.
#pragma once

// Registers every demo command; a command the host refuses is left out and the
// others are still registered.
void InstallDemoCommands();
