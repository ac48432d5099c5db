/*
 * Turns a line-based script text into a list of actions, with a verb, positional arguments and
 * key=value options. LoadScenario reads the whole file and hands its text to ParseScenario, which
 * splits it line by line with SplitWords and sorts the words by the marks left on them. Parsing
 * stops at the first bad line, and the error names source and line number in the same form as
 * Where.
 */
#include "SpApp/ScenarioScript.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace spapp {

namespace {

// The marks are set during splitting because text keeps no quotes: name="Two words" gives the text
// name=Two words, eq 4 and quoted true, while "a=b" in quotes gets no eq and stays an argument.
struct Word {
  std::string text;
  bool quoted = false;
  size_t eq = std::string::npos;  // a plain '=' before any quote: the word is key=value
};

// Splits one line into words; false with *error on an unclosed quote.
bool SplitWords(const std::string& line, std::vector<Word>* words, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char ch = line[i];
    if (ch == ' ' || ch == '\t' || ch == '\r') {
      ++i;
      continue;
    }
    // Tested only where a word starts, so a#b stays one word.
    if (ch == '#') break;
    Word word;
    // A word may mix plain and quoted parts: name="Two words" is one word.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      if (line[i] == '"') {
        word.quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
          // Other backslashes stay as typed, so "C:\dir" needs no doubling.
          if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
            word.text += line[i + 1];
            i += 2;
          } else if (line[i] == '"') {
            closed = true;
            ++i;
            break;
          } else {
            word.text += line[i++];
          }
        }
        if (!closed) {
          *error = "unclosed quote";
          return false;
        }
      } else {
        // With no key before it, =x stays an argument; a=b=c splits at the first sign into key a
        // and value b=c.
        if (line[i] == '=' && !word.quoted && word.eq == std::string::npos && !word.text.empty())
          word.eq = word.text.size();
        word.text += line[i++];
      }
    }
    words->push_back(std::move(word));
  }
  return true;
}

}  // namespace

std::string Where(const ScenarioScript& script, const ScenarioLine& line) {
  return script.source + ":" + std::to_string(line.number) + ": ";
}

ParseResult ParseScenario(const std::string& text, const std::string& source) {
  ParseResult result;
  result.script.source = source;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    auto fail = [&](const std::string& what) {
      result.ok = false;
      result.error = source + ":" + std::to_string(number) + ": " + what;
      return result;
    };
    std::vector<Word> words;
    std::string error;
    if (!SplitWords(raw, &words, &error)) return fail(error);
    // Blank and comment-only lines add nothing but are already counted, so reported numbers match
    // the file.
    if (words.empty()) continue;
    ScenarioLine line;
    line.number = number;
    if (words[0].quoted) return fail("a line must begin with an action word");
    line.verb = words[0].text;
    for (size_t k = 1; k < words.size(); ++k) {
      const Word& w = words[k];
      if (w.eq != std::string::npos) {
        const std::string key = w.text.substr(0, w.eq);
        if (line.options.count(key) != 0) return fail("option \"" + key + "\" given twice");
        line.options[key] = w.text.substr(w.eq + 1);
      } else {
        line.args.push_back(w.text);
      }
    }
    result.script.lines.push_back(std::move(line));
  }
  return result;
}

ParseResult LoadScenario(const std::string& path) {
  auto fail = [&](const std::string& why) {
    ParseResult result;
    result.ok = false;
    result.error = path + ": " + why;
    return result;
  };
  // A folder opens as an empty stream and a pipe may never end: only a regular file
  // is a scenario.
  std::error_code ec;
  // A missing path passes this test and is reported by the failed open below.
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return fail("is not a scenario file (a folder or a device)");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read the scenario");
  std::stringstream text;
  text << in.rdbuf();
  return ParseScenario(text.str(), path);
}

}  // namespace spapp
