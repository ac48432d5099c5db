// The user's own type files listed for the scripts ("elem_userfiles"): each file read
// anew by the add-on's own readers, so a selection automation can show the user what
// the next start of the add-on will read, and which file it would leave alone.
#pragma once

#include <string>
#include <vector>

class CFrameServices;
struct CFrameUserFileIds;

// The own-elements, edge offsets, opening offsets and corner files of the user
// settings folder, in that order: per file whether it is there and read, and its ids
// in the order the lists keep them (sorted as a load sorts them; the project's own
// entries and the built-in offset groups are no file's). recent gets the own
// composites page 1's type popup lists first after a fresh load, most recent first.
// The services find the user settings folder and give the readers their texts and log.
void ListUserFiles(const CFrameServices& services, std::vector<CFrameUserFileIds>& files,
                   std::vector<std::string>& recent);

// Lends the listing over these services, which outlive the requests, to the script
// requests (at start-up, with the element model).
void InstallUserFileIds(const CFrameServices& services);
