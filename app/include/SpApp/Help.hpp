// The host program's help text: its commands, options, settings, exit statuses and
// every file the demo writes.
#pragma once

namespace spapp {

extern const char* const kHelp;

}  // namespace spapp
