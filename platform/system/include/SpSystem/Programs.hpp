// Programs of the system: which program opens a kind of file, and starting a
// program with an argument vector. Associations are scripted by the test or
// scenario (none by default); a start is recorded, never executed, and answers
// true unless a test sets otherwise. The argument vector is handed over as it is:
// no shell ever parses it.
#pragma once
#include <string>
#include <vector>

namespace SpSystem {

// Associates files ending in extension (".pdf", any case) with the program.
void SetAssociatedProgram(const std::string& extension, const std::string& program);
// The program associated with the file's extension; empty when none.
std::string FindAssociatedProgram(const std::string& file);

// argv[0] is the program. Recorded in order.
bool StartProgram(const std::vector<std::string>& argv);
// The same with the working folder the program starts in (the caller's own folder
// never changes); recorded with the start.
bool StartProgramIn(const std::vector<std::string>& argv, const std::string& workingFolder);
const std::vector<std::vector<std::string>>& StartedPrograms();
// The working folder of each recorded start, in the same order; empty for a start
// without one.
const std::vector<std::string>& StartedProgramFolders();
void SetStartProgramResult(bool started);

}  // namespace SpSystem
