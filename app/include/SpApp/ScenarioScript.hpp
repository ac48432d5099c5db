// A scenario as text: one action per line, words split at blanks, "double quotes" keep
// blanks inside a word (\" and \\ escape inside them), key=value words are options,
// a word beginning with '#' starts a comment. Parsing checks only the shape of each line;
// the runner checks what the words mean. Every error names the source and the line.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace spapp {

struct ScenarioLine {
  int number = 0;                   // 1-based line in the source
  std::string verb;                 // first word
  std::vector<std::string> args;    // positional words after the verb
  std::map<std::string, std::string> options;  // key=value words
};

struct ScenarioScript {
  std::string source;  // file name for messages
  std::vector<ScenarioLine> lines;
};

struct ParseResult {
  bool ok = true;
  std::string error;  // "<source>:<line>: <what>"
  ScenarioScript script;
};

ParseResult ParseScenario(const std::string& text, const std::string& source);

// Reads the file and parses it; a missing file is an error naming it.
ParseResult LoadScenario(const std::string& path);

// "<source>:<line>: " for messages about one line.
std::string Where(const ScenarioScript& script, const ScenarioLine& line);

}  // namespace spapp
