// Add-on commands called by the host program: by name, with text parameters.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "SpApp/AddOnSession.hpp"
#include "SpHost/Host.hpp"

namespace spapp {

// The four-character code of a command name ("demo" -> 'demo'); false when the
// name is not four characters of printable ASCII.
bool AddOnCommandCode(const std::string& name, UInt32& code);

// Calls the add-on command `name` that an add-on of the host registered (version 1,
// as the host), with each (key, value) as a text parameter, and logs one line of
// what happened. Fails with a message for a bad name, a parameter the host's list
// refuses (a text of more than 1023 bytes, a key of more than 31), a name two
// add-ons registered, or the command's error; a command nobody registered fails
// too unless `optional`, when it is logged and skipped.
Status CallAddOnCommand(SpHost::Host& host, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& params, bool optional, bool silent,
                        std::vector<std::string>& log);

}  // namespace spapp
