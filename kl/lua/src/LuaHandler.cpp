// CLuaHandler: the state's life, loading and running chunks.
//
// The state's extra record travels as the user pointer of the state's allocator:
// every thread of a state shares its allocator, so FromL is one call and a state
// made with another allocator is recognised as not ours.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <stdexcept>

#include "KlLua/LuaHandler.hpp"
#include "LuaInternal.hpp"
#include "SpText/FileText.hpp"

namespace {

// Lua passes oldSize 0 for a new block. Shrinking never fails, as Lua requires.
void* LuaAlloc(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
  auto* extra = static_cast<CLuaStateExtra*>(ud);
  // A null block has no old bytes to give back, so any size that came with it is dropped before
  // the counter uses it.
  if (block == nullptr) oldSize = 0;
  if (newSize == 0) {
    std::free(block);
    extra->memoryUsed -= oldSize;
    return nullptr;
  }
  // A limit of 0 means no limit, and only growth is tested. With limit 1000 and 900 in use,
  // growing a block from 50 to 200 bytes asks for 150 where 100 are left and is refused. The min
  // keeps the subtraction from wrapping when use is already above the limit, as after a lower
  // limit is set: the room is then 0.
  if (extra->memoryLimit != 0 && newSize > oldSize &&
      newSize - oldSize > extra->memoryLimit - std::min(extra->memoryLimit, extra->memoryUsed)) {
    return nullptr;
  }
  void* grown = std::realloc(block, newSize);
  // When realloc fails the old block stays valid and still belongs to Lua, so the counter changes
  // only on success.
  if (grown != nullptr) extra->memoryUsed = extra->memoryUsed - oldSize + newSize;
  return grown;
}

// A zero byte in a script file would cut it silently; UTF-16 files carry zero
// bytes in their code units, so there a zero unit is looked for instead.
bool FindZero(const unsigned char* b, std::size_t length, std::size_t& at) {
  const bool le = length >= 2 && b[0] == 0xFF && b[1] == 0xFE;
  const bool be = length >= 2 && b[0] == 0xFE && b[1] == 0xFF;
  if (le || be) {
    // Starts after the two mark bytes and steps by whole units, so the zero half of a plain letter
    // does not count. In FF FE 41 00 00 00 the unit at 2 passes and the one at 4 is reported. An
    // odd last byte is not looked at.
    for (std::size_t i = 2; i + 1 < length; i += 2) {
      if (b[i] == 0 && b[i + 1] == 0) {
        at = i;
        return true;
      }
    }
    return false;
  }
  const void* z = std::memchr(b, 0, length);
  if (z == nullptr) return false;
  at = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - b);
  return true;
}

}  // namespace

namespace kllua {

CLuaStateExtra* Extra(lua_State* L) {
  if (L == nullptr) return nullptr;
  void* ud = nullptr;
  // The allocator is compared before the cast: only with LuaAlloc is the user pointer known to be
  // a CLuaStateExtra.
  if (lua_getallocf(L, &ud) != LuaAlloc) return nullptr;
  return static_cast<CLuaStateExtra*>(ud);
}

// A null text counts as empty. With size 4, "hello" becomes "hel". The memmove lets text lie
// inside buffer itself.
void CopyText(char* buffer, std::size_t size, const char* text) {
  if (buffer == nullptr || size == 0) return;
  std::size_t n = text == nullptr ? 0 : std::strlen(text);
  if (n > size - 1) n = size - 1;
  if (n > 0) std::memmove(buffer, text, n);
  buffer[n] = '\0';
}

}  // namespace kllua

using kllua::CopyText;

CLuaHandler::CLuaHandler() = default;

CLuaHandler::~CLuaHandler() { Close(); }

// Returns the handler to having no chunk; chunkRef_ 0 stands for that. It needs the state still
// open to give the registry slot back, and it also empties scriptName_, so loaders set the name
// after calling it.
void CLuaHandler::ReleaseChunk() {
  if (L_ != nullptr && chunkRef_ != 0) {
    lua_settop(L_, 0);
    luaL_unref(L_, LUA_REGISTRYINDEX, chunkRef_);
  }
  chunkRef_ = 0;
  stackBase_ = 0;
  scriptName_[0] = '\0';
}

// The order matters: the chunk reference is released while the state lives, and lua_close frees
// its blocks through LuaAlloc, which still writes to extra_, so the record is deleted last. A
// second call finds null pointers and does nothing more.
void CLuaHandler::Close() {
  ReleaseChunk();
  if (L_ != nullptr) lua_close(L_);
  L_ = nullptr;
  delete extra_;
  extra_ = nullptr;
  luaComOpened_ = false;
  defaultUtf8_ = false;
}

bool CLuaHandler::CreateState(ScriptLibraries libraries) {
  Close();
  // The record is owned here until the state exists, so a failed lua_newstate frees it and leaves
  // the handler without a state, the former one being closed already.
  std::unique_ptr<CLuaStateExtra> extra(new CLuaStateExtra);
  lua_State* L = lua_newstate(LuaAlloc, extra.get());
  if (L == nullptr) return false;
  extra->owner = this;
  extra_ = extra.release();
  L_ = L;
  // Set before the libraries are opened, because that work runs outside any protected call and an
  // error in it would go to the panic function.
  lua_atpanic(L_, LuaPanic);
  kllua::OpenScriptLibraries(L_, libraries);
  libraries_ = libraries;
  return true;
}

// The limit lives in the state's record: without a state the call has no effect, and Close
// discards the limit, so set it again after each CreateState. A limit below the present use frees
// nothing; it only refuses further growth.
void CLuaHandler::SetMemoryLimit(std::size_t bytes) {
  if (extra_ != nullptr) extra_->memoryLimit = bytes;
}

std::size_t CLuaHandler::MemoryUsed() const { return extra_ == nullptr ? 0 : extra_->memoryUsed; }

bool CLuaHandler::RegisterFunction(lua_CFunction function, const char* name) {
  lua_pushcclosure(L_, function, 0);
  lua_setfield(L_, LUA_GLOBALSINDEX, name);
  return true;
}

// The common end of LoadString and LoadFile. Both call ReleaseChunk first, since chunkRef_ is
// overwritten here without releasing an older reference. The name and the UTF-8 default are kept
// even when loading fails.
bool CLuaHandler::LoadBuffer(bool defaultUtf8, const char* chunkName, const char* text,
                             std::size_t length, char* error, std::size_t errorSize, bool run) {
  if (error != nullptr && errorSize > 0) error[0] = '\0';
  defaultUtf8_ = defaultUtf8;
  CopyText(scriptName_, sizeof scriptName_, chunkName);
  if (L_ == nullptr) {
    CopyText(error, errorSize, (std::string("Loading ") + chunkName + " failed: no script state").c_str());
    return false;
  }
  // Must come before luaL_loadbuffer, which takes binary chunks as readily as source text.
  if (kllua::IsPrecompiled(text, length)) {
    CopyText(error, errorSize, (std::string(chunkName) + ": precompiled chunks are not accepted").c_str());
    return false;
  }
  const int status = luaL_loadbuffer(L_, text, length, chunkName);
  if (status != 0) {
    GetLuaErrorText(L_, status, error, errorSize);
    return false;
  }
  // luaL_ref pops the compiled function and keeps it in the registry, so it outlives stack resets
  // and RunScript can run it repeatedly.
  chunkRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  if (run) return RunScript(nullptr, error, errorSize, true);
  return true;
}

bool CLuaHandler::LoadString(bool defaultUtf8, const char* chunkName, const char* script,
                             char* error, std::size_t errorSize, bool run) {
  ReleaseChunk();
  if (script == nullptr) script = "";
  return LoadBuffer(defaultUtf8, chunkName == nullptr ? "" : chunkName, script,
                    std::strlen(script), error, errorSize, run);
}

bool CLuaHandler::LoadFile(bool defaultUtf8, bool pathIsUtf8, const char* path, char* error,
                           std::size_t errorSize, bool run, bool decode) {
  ReleaseChunk();
  if (path == nullptr) path = "";
  CopyText(scriptName_, sizeof scriptName_, path);
  const std::string failed = std::string("Loading file ") + path + " failed";
  std::size_t length = 0;
  std::unique_ptr<char, decltype(&std::free)> bytes(ReadFileBytes(pathIsUtf8, path, &length),
                                                    &std::free);
  if (bytes == nullptr) {
    CopyText(error, errorSize, failed.c_str());
    return false;
  }
  std::size_t zeroAt = 0;
  // Tested on the raw bytes, before decoding, because the decoded text is measured with strlen and
  // would end at the first zero.
  if (FindZero(reinterpret_cast<const unsigned char*>(bytes.get()), length, zeroAt)) {
    CopyText(error, errorSize, (failed + ": zero byte at offset " + std::to_string(zeroAt)).c_str());
    return false;
  }
  if (!decode) return LoadBuffer(defaultUtf8, path, bytes.get(), length, error, errorSize, run);
  std::unique_ptr<char, decltype(&std::free)> text(DecodeTextBuffer(bytes.get(), length, true),
                                                   &std::free);
  if (text == nullptr) {
    CopyText(error, errorSize, failed.c_str());
    return false;
  }
  return LoadBuffer(defaultUtf8, path, text.get(), std::strlen(text.get()), error, errorSize, run);
}

// OnAfterCall follows the call whether it returns or throws. The normal one stands outside the
// try, so an exception from it does not run it twice.
int CLuaHandler::ProtectedCall(int arguments, int results) {
  OnBeforeCall();
  int status = 0;
  try {
    status = LuaPCallTraceback(L_, arguments, results);
  } catch (...) {
    OnAfterCall();
    throw;
  }
  OnAfterCall();
  return status;
}

bool CLuaHandler::RunScript(void* context, char* error, std::size_t errorSize, bool resetStack) {
  if (error != nullptr && errorSize > 0) error[0] = '\0';
  if (L_ == nullptr || chunkRef_ == 0) {
    CopyText(error, errorSize, "RunScript: not inited");
    return false;
  }
  if (resetStack) lua_settop(L_, 0);
  // Results lie above this depth. If resetStack is false and 2 values are present, a chunk
  // returning 3 leaves them at 3 to 5.
  stackBase_ = lua_gettop(L_);
  // Host functions read this through CallContext during the run; it stays set until the next run
  // replaces it.
  extra_->callContext = context;
  lua_rawgeti(L_, LUA_REGISTRYINDEX, chunkRef_);
  const int status = ProtectedCall(0, LUA_MULTRET);
  if (status == 0) return true;
  GetLuaErrorText(L_, status, error, errorSize);
  return false;
}

CLuaHandler& CLuaHandler::FromLX(lua_State* L) {
  CLuaHandler* h = FromL(L);
  if (h == nullptr) throw std::runtime_error("CLuaHandler::FromLX");
  return *h;
}

CLuaHandler* CLuaHandler::FromL(lua_State* L) {
  CLuaStateExtra* e = kllua::Extra(L);
  return e == nullptr ? nullptr : e->owner;
}

// Null means either a foreign state or a run started without a context, as LoadBuffer does.
void* CLuaHandler::CallContext(lua_State* L) {
  CLuaStateExtra* e = kllua::Extra(L);
  return e == nullptr ? nullptr : e->callContext;
}

namespace {

int LuaComUnavailable(lua_State* L) {
  RaiseLuaError(L, "luacom: COM automation is not available");
}

}  // namespace

void CLuaHandler::OpenLuaCom() {
  if (L_ == nullptr || luaComOpened_) return;
  luaComOpened_ = true;
  // The global "luacom" answers every field with the error, and require("luacom")
  // raises it too, so a script learns at once why it cannot automate.
  lua_newtable(L_);
  lua_newtable(L_);
  lua_pushcfunction(L_, LuaComUnavailable);
  lua_setfield(L_, -2, "__index");
  lua_setmetatable(L_, -2);
  lua_setfield(L_, LUA_GLOBALSINDEX, "luacom");
  lua_getfield(L_, LUA_GLOBALSINDEX, "package");
  // The reduced library set opens no package table, so this may be nil, and indexing nil would
  // raise an error outside a protected call.
  if (lua_istable(L_, -1)) {
    lua_getfield(L_, -1, "preload");
    if (lua_istable(L_, -1)) {
      lua_pushcfunction(L_, LuaComUnavailable);
      lua_setfield(L_, -2, "luacom");
    }
    lua_pop(L_, 1);
  }
  lua_pop(L_, 1);
}
