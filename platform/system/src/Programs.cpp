// Program associations and program starts: scripted and recorded only.
#include "SpSystem/Programs.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "SystemState.hpp"

namespace SpSystem {

namespace {
// Associations map an extension to a program, and SetAssociatedProgram and FindAssociatedProgram
// both lower-case the extension so that case does not matter. Starts are only written down, and
// the caller gets the preset result. ClearPrograms drops it all and sets the result back to true.
struct ProgramState {
  std::map<std::string, std::string> associations;  // lower-case extension -> program
  std::vector<std::vector<std::string>> started;
  std::vector<std::string> folders;  // one per start
  bool result = true;
};
ProgramState& State() {
  static ProgramState state;
  return state;
}
std::string Lower(std::string text) {
  // The unsigned char parameter matters, because std::tolower is undefined for negative char
  // values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}
}  // namespace

void SetAssociatedProgram(const std::string& extension, const std::string& program) {
  std::string key = Lower(extension);
  // "TXT" and ".txt" both end up as the key ".txt", the form that FindAssociatedProgram looks up
  // with its dot.
  if (!key.empty() && key[0] != '.') key.insert(0, ".");
  if (program.empty())
    State().associations.erase(key);
  else
    State().associations[key] = program;
}

std::string FindAssociatedProgram(const std::string& file) {
  const size_t slash = file.find_last_of("/\\");
  const size_t dot = file.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while "x.tar.gz"
  // gives ".gz".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  auto it = State().associations.find(Lower(file.substr(dot)));
  return it == State().associations.end() ? std::string() : it->second;
}

bool StartProgram(const std::vector<std::string>& argv) { return StartProgramIn(argv, std::string()); }
bool StartProgramIn(const std::vector<std::string>& argv, const std::string& workingFolder) {
  // Both lists grow together, so one index gives a start and its folder, even for an empty argv,
  // which returns false.
  State().started.push_back(argv);
  State().folders.push_back(workingFolder);
  return State().result && !argv.empty();
}
const std::vector<std::vector<std::string>>& StartedPrograms() { return State().started; }
const std::vector<std::string>& StartedProgramFolders() { return State().folders; }
void SetStartProgramResult(bool started) { State().result = started; }

namespace Internal {
void ClearPrograms() { State() = ProgramState(); }
}  // namespace Internal

}  // namespace SpSystem
