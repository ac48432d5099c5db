// The standard libraries a state offers, and chunk loading from script code.
//
// Every way a script can turn bytes into code (load, loadstring, loadfile, dofile and
// require's search of package.path) goes through LoadText here, which accepts source
// text only: Lua 5.1 runs precompiled chunks without verifying them, so a crafted one
// can read and write memory outside the interpreter.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "LuaInternal.hpp"
#include "SpText/FileText.hpp"

namespace kllua {

bool IsPrecompiled(const char* text, std::size_t length) {
  return length > 0 && text != nullptr && text[0] == LUA_SIGNATURE[0];
}

namespace {

constexpr const char* kPrecompiled = "precompiled chunks are not accepted";

// Loads a source text as a function on the stack top: 0, or non-zero with the
// message on the stack top.
int LoadText(lua_State* L, const char* text, std::size_t length, const char* chunkName) {
  if (IsPrecompiled(text, length)) {
    lua_pushfstring(L, "%s: %s", chunkName, kPrecompiled);
    return LUA_ERRSYNTAX;
  }
  return luaL_loadbuffer(L, text, length, chunkName);
}

// A file's text as a chunk named "@path"; a first line beginning with '#' is skipped
// as the stand-alone interpreter does.
int LoadFileText(lua_State* L, const char* path) {
  std::size_t length = 0;
  std::unique_ptr<char, decltype(&std::free)> bytes(ReadFileBytes(true, path, &length), &std::free);
  if (bytes == nullptr) {
    lua_pushfstring(L, "cannot read %s", path);
    return LUA_ERRFILE;
  }
  const char* text = bytes.get();
  if (length > 0 && text[0] == '#') {
    const char* eol = static_cast<const char*>(std::memchr(text, '\n', length));
    const std::size_t skip = eol == nullptr ? length : static_cast<std::size_t>(eol - text);
    text += skip;
    length -= skip;
  }
  const std::string name = std::string("@") + path;
  return LoadText(L, text, length, name.c_str());
}

// The results of a load function: the chunk, or nil and the message.
int LoadResult(lua_State* L, int status) {
  if (status == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int TextLoadString(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  const char* name = luaL_optstring(L, 2, text);
  return LoadResult(L, LoadText(L, text, length, name));
}

// load(function [, chunkname]): the pieces are joined first, so the check sees the
// chunk's first byte however the function splits it.
int TextLoad(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const char* name = luaL_optstring(L, 2, "=(load)");
  std::string text;
  for (;;) {
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      break;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    std::size_t n = 0;
    const char* piece = lua_tolstring(L, -1, &n);
    if (n == 0) {
      lua_pop(L, 1);
      break;
    }
    text.append(piece, n);
    lua_pop(L, 1);
  }
  return LoadResult(L, LoadText(L, text.data(), text.size(), name));
}

int TextLoadFile(lua_State* L) {
  return LoadResult(L, LoadFileText(L, luaL_checkstring(L, 1)));
}

int TextDoFile(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  const int base = lua_gettop(L);
  if (LoadFileText(L, path) != 0) lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

// require's searcher of Lua files along package.path, in place of Lua's own.
int TextModuleSearcher(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  if (!lua_istable(L, -1)) luaL_error(L, "'package' must be a table");
  lua_getfield(L, -1, "path");
  const char* templates = lua_tostring(L, -1);
  if (templates == nullptr) luaL_error(L, "'package.path' must be a string");
  std::string module = name;
  for (char& c : module)
    if (c == '.') c = '/';
  std::string tried;
  const std::string all = templates;
  for (std::size_t begin = 0; begin <= all.size();) {
    std::size_t end = all.find(';', begin);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(begin, end - begin);
    begin = end + 1;
    if (candidate.empty()) continue;
    for (std::size_t q = candidate.find('?'); q != std::string::npos; q = candidate.find('?', q + module.size()))
      candidate.replace(q, 1, module);
    std::FILE* probe = std::fopen(candidate.c_str(), "r");
    if (probe == nullptr) {
      tried += "\n\tno file '" + candidate + "'";
      continue;
    }
    std::fclose(probe);
    if (LoadFileText(L, candidate.c_str()) != 0)
      luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, candidate.c_str(), lua_tostring(L, -1));
    return 1;
  }
  lua_pushstring(L, tried.c_str());
  return 1;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

void SetGlobal(lua_State* L, const char* name, lua_CFunction function) {
  if (function == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushcfunction(L, function);
  }
  lua_setfield(L, LUA_GLOBALSINDEX, name);
}

}  // namespace

void OpenScriptLibraries(lua_State* L, ScriptLibraries libraries) {
  const bool all = libraries == ScriptLibraries::Standard;
  if (all) {
    luaL_openlibs(L);
  } else {
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
  }
  SetGlobal(L, "load", TextLoad);
  SetGlobal(L, "loadstring", TextLoadString);
  SetGlobal(L, "loadfile", all ? TextLoadFile : nullptr);
  SetGlobal(L, "dofile", all ? TextDoFile : nullptr);
  if (!all) return;
  // package.loaders[2] is the searcher of Lua files; the C searchers stay.
  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  lua_getfield(L, -1, "loaders");
  if (lua_istable(L, -1)) {
    lua_pushcfunction(L, TextModuleSearcher);
    lua_rawseti(L, -2, 2);
  }
  lua_pop(L, 2);
}

}  // namespace kllua
