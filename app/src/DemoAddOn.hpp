// The demo's add-on steps (internal to sp_app).
#pragma once
#include <string>
#include <vector>

#include "SpApp/AddOnSession.hpp"

namespace SpHost {
class Host;
}

namespace spapp {

// Loads the module into the host, plays the add-on's demo scenario and reports the
// settings record of the configuration file it wrote. Log lines are appended.
// `elementEdges` (when given) receives the element layers' edges the add-on copied
// ("List element edges"), for elements.txt; empty when it copied none.
Status RunAddOnSteps(SpHost::Host& host, const std::string& addOnPath, const std::string& outDir,
                     std::vector<std::string>& log, std::string* elementEdges = nullptr);

}  // namespace spapp
