// Helpers shared by the sources of the Lua state host; not part of its interface.
#pragma once
#include <cstddef>

#include "KlLua/LuaHandler.hpp"

namespace kllua {

// The record of a state made by CLuaHandler::CreateState, or null for any other.
CLuaStateExtra* Extra(lua_State* L);
// Copies text into buffer, cut to size - 1 bytes and terminated (nothing when size is 0).
void CopyText(char* buffer, std::size_t size, const char* text);
// A chunk that begins with the escape character of Lua's binary signature.
bool IsPrecompiled(const char* text, std::size_t length);
// Opens the libraries of the given set and puts the text-only chunk loaders in
// place of load, loadstring, loadfile, dofile and require's Lua-file searcher.
void OpenScriptLibraries(lua_State* L, ScriptLibraries libraries);

}  // namespace kllua
