// What the host program needs of the folders it is given (the environment's
// settings and the output folder), checked before a command starts: a folder that
// cannot be made or written into, or a resource folder without the English lists,
// would otherwise stop the command halfway with a reason far from its cause.
#pragma once
#include <string>

namespace spapp {

// Empty when the folder exists (made when missing, with its parents) and a file
// can be made in it; else why not, with the system's reason ("cannot be created:
// Not a directory", "cannot be written into: Permission denied").
std::string FolderProblem(const std::string& folder);

// Empty when the settings of the environment can be used; else one line naming the
// setting, its folder and what is wrong: SPARVIK_ROOT a folder that cannot be made
// or written into, SPARVIK_RESOURCE_DIR a folder without the English string list or
// dialogs, which every language falls back on.
std::string SettingsProblem();

}  // namespace spapp
