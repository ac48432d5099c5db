// The stand-in system's root and its reset. Every folder of the stand-in system
// (special folders, the add-on's own folder, the user data folder) lies under
// one root folder. Reset gives a fresh root and returns every recorder, queue and
// setting of SpSystem to its start state, so no state passes from one test to
// the next.
#pragma once
#include <string>

namespace SpSystem {

// Sets the root (created when missing) and clears all state. An empty root picks
// a new private folder under the system's temporary folder.
void Reset(const std::string& root = std::string());
// The current root, with a trailing separator. Before the first Reset: the folder
// named by the environment variable SPARVIK_ROOT, else a private temporary one.
std::string GetRoot();

}  // namespace SpSystem
