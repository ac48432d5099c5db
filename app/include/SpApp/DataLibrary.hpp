// The data folder's library parts, loaded into a host at the program's start.
#pragma once
#include <string>
#include <vector>

#include "SpHost/Host.hpp"

namespace spapp {

// Loads every part file under the data folder's library/ into the host's library.
// One log line tells how many parts came from where; each refused file adds a line
// naming it, its line and what is wrong, and the others still load.
void LoadDataLibrary(SpHost::Host& host, std::vector<std::string>& log);

}  // namespace spapp
