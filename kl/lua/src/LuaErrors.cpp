// Errors between scripts and the program: raising, panics, protected calls with a
// traceback and error texts.
//
// Lua keeps its nested C-call count inside the state, out of reach; instead every
// protected call entered through LuaPCallTraceback counts itself in the state's
// record, and RaiseLuaError asks that count whether a script error can be raised
// (a protected call will catch it) or whether it must become a C++ exception.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "KlLua/LuaHandler.hpp"
#include "LuaInternal.hpp"

namespace {

constexpr std::size_t kRaiseBufferSize = 4096;
constexpr const char* kMessageBegin = "###>";
constexpr const char* kMessageEnd = "<###";

class CallDepthGuard {
 public:
  explicit CallDepthGuard(lua_State* L) : extra_(kllua::Extra(L)) {
    if (extra_ != nullptr) ++extra_->callDepth;
  }
  ~CallDepthGuard() {
    if (extra_ != nullptr) --extra_->callDepth;
  }
  CallDepthGuard(const CallDepthGuard&) = delete;
  CallDepthGuard& operator=(const CallDepthGuard&) = delete;

 private:
  CLuaStateExtra* extra_;
};

}  // namespace

bool IsInLuaCall(lua_State* L) {
  CLuaStateExtra* e = kllua::Extra(L);
  // A state of another maker: assume its native functions run inside a call.
  return e == nullptr || e->callDepth > 0;
}

void RaiseLuaError(lua_State* L, const char* format, ...) {
  char text[kRaiseBufferSize];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (!IsInLuaCall(L)) throw std::runtime_error(text);
  lua_pushstring(L, text);
  lua_error(L);
  throw std::logic_error("lua_error returned");  // unreachable: lua_error throws
}

int LuaPanic(lua_State* L) {
  (void)L;
  throw std::runtime_error("LuaPanic");
}

int LuaTraceback(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "debug");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return 1;
  }
  lua_getfield(L, -1, "traceback");
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 2);
    return 1;
  }
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

int LuaPCallTraceback(lua_State* L, int arguments, int results) {
  const int functionIndex = lua_gettop(L) - arguments;
  lua_pushcfunction(L, LuaTraceback);
  lua_insert(L, functionIndex);
  int status;
  {
    CallDepthGuard depth(L);
    status = lua_pcall(L, arguments, results, functionIndex);
  }
  lua_remove(L, functionIndex);
  return status;
}

int GetLuaErrorText(lua_State* L, int status, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) {
    if (status != 0 && L != nullptr && !lua_isnil(L, -1)) lua_pop(L, 1);
    return status;
  }
  buffer[0] = '\0';
  if (status == 0 || L == nullptr || lua_gettop(L) == 0 || lua_isnil(L, -1)) return status;
  const char* text = lua_tostring(L, -1);
  kllua::CopyText(buffer, size, text != nullptr ? text : "(error object is not a string)");
  lua_pop(L, 1);
  char* begin = std::strstr(buffer, kMessageBegin);
  if (begin == nullptr) return status;
  char* inner = begin + std::strlen(kMessageBegin);
  char* end = std::strstr(inner, kMessageEnd);
  if (end == nullptr) return status;
  const std::size_t n = static_cast<std::size_t>(end - inner);
  std::memmove(buffer, inner, n);
  buffer[n] = '\0';
  return status;
}
