// The resource module: string lists of every language file, each file read once
// and kept until the resource folder changes or Reset. Missing files are empty
// modules (a language without translations); broken files are errors.
#include "SpSystem/Resources.hpp"

#include <cstdlib>

#include "IO/File.hpp"
#include "IO/PathSeparator.hpp"
#include "SpSystem/Language.hpp"
#include "SystemState.hpp"

namespace SpSystem {

namespace {

// English first: the fallback order of lists missing from a language's file.
constexpr const char* kLanguageOrder[] = {"eng", "fin", "swe", "nor", "ger", "ita"};

struct ResourceState {
  std::string folder;  // empty: the default
  std::map<std::string, StringListTable> loaded;  // by file suffix
};

ResourceState& State() {
  static ResourceState state;
  return state;
}

const StringListTable& LoadFile(const std::string& language) {
  ResourceState& state = State();
  std::string suffix = LanguageFileSuffix(language);
  auto it = state.loaded.find(suffix);
  if (it != state.loaded.end()) return it->second;
  std::string name = "strings." + suffix + ".txt";
  std::string path = IO::JoinPath(GetResourceFolder(), name);
  std::string bytes;
  StringListTable table;
  GSErrCode err = IO::File(IO::Location(path)).ReadAll(&bytes);
  if (err == NoError) {
    StringListParseResult parsed = ParseStringLists(bytes, path);
    if (!parsed.ok) throw ResourceFormatError(parsed.error);
    table = std::move(parsed.lists);
  } else if (err != IO::FileNotFound) {
    throw ResourceFormatError(path + ": cannot be read");
  }
  return state.loaded.emplace(suffix, std::move(table)).first->second;
}

std::optional<std::string> FindIn(const StringListTable& table, Int32 listId, Int32 index, bool& listFound) {
  auto list = table.find(listId);
  if (list == table.end()) return std::nullopt;
  listFound = true;
  auto text = list->second.find(index);
  if (text == list->second.end()) return std::nullopt;
  return text->second;
}

}  // namespace

std::string GetResourceFolder() {
  if (!State().folder.empty()) return State().folder;
  const char* env = std::getenv("SPARVIK_RESOURCE_DIR");
  if (env != nullptr && *env != 0) return env;
  return SPARVIK_DEFAULT_RESOURCE_DIR;
}

void SetResourceFolder(const std::string& folder) {
  State().folder = folder;
  State().loaded.clear();
}

std::optional<std::string> LoadIndexedString(Int32 listId, Int32 index, const std::string& language) {
  const std::string& first = language.empty() ? GetHostLanguage() : language;
  bool listFound = false;
  std::optional<std::string> text = FindIn(LoadFile(first), listId, index, listFound);
  if (listFound) return text;
  for (const char* other : kLanguageOrder) {
    if (first == other) continue;
    text = FindIn(LoadFile(other), listId, index, listFound);
    if (listFound) return text;
  }
  return std::nullopt;
}

namespace Internal {
void ClearResources() { State() = ResourceState(); }
}  // namespace Internal

}  // namespace SpSystem
