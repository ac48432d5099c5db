// CLuaHandler::CallFunction: calls a global script function with arguments and
// results described by a signature ("si>b": a text and an integer in, a boolean out).
//
// Nothing is called unless every argument code is valid and the stack has room;
// a failed call leaves the stack as it was at the call's start.
#include <cstdio>
#include <cstring>

#include "GSRoot/Definitions.hpp"
#include "KlLua/LuaHandler.hpp"
#include "LuaInternal.hpp"

using kllua::CopyText;

namespace {

// Caps the function name at the front of an error text. The prefix buffer is 8 larger: 100
// characters, ": " and the terminator take 103 bytes of 108.
constexpr std::size_t kFunctionNameShown = 100;

// format takes the two values in the order given ("%d %c", or "%c" alone).
void WriteError(char* error, std::size_t size, const char* format, int first, int second) {
  char text[64];
  std::snprintf(text, sizeof text, format, first, second);
  CopyText(error, size, text);
}

}  // namespace

// Outputs follow the inputs as pointers, in signature order: "si>b" takes a const char*, an Int32
// and then a bool*. Nothing checks the C++ types against the codes, so a mismatch is undefined
// behaviour.
bool CLuaHandler::CallFunction(bool popResults, void* context, char* error, std::size_t errorSize,
                               const char* function, const char* signature, ...) {
  std::va_list args;
  va_start(args, signature);
  const bool ok = CallFunctionV(popResults, context, error, errorSize, function, signature, args);
  va_end(args);
  return ok;
}

bool CLuaHandler::CallFunctionV(bool popResults, void* context, char* error,
                                std::size_t errorSize, const char* function,
                                const char* signature, std::va_list args) {
  if (error != nullptr && errorSize > 0) {
    error[0] = '\0';
    error[errorSize - 1] = '\0';
  }
  if (L_ == nullptr) {
    CopyText(error, errorSize, "CallFunction: not inited");
    return false;
  }
  if (function == nullptr) function = "";
  if (signature == nullptr) signature = "";
  extra_->callContext = context;
  // Every later exit cuts the stack back to this level. GetResultNumber also counts from it, so
  // results kept on the stack are read as 0, 1, 2 and so on.
  stackBase_ = lua_gettop(L_);
  // An unknown name pushes nil here and only fails once ProtectedCall tries to call it.
  lua_getfield(L_, LUA_GLOBALSINDEX, function);

  const char* code = signature;
  int arguments = 0;
  for (; *code != '\0' && *code != '>'; ++code) {
    // Room is asked for before each push, because Lua's push functions don't grow the stack
    // themselves.
    if (!lua_checkstack(L_, 1)) {
      lua_settop(L_, stackBase_);
      CopyText(error, errorSize, "too many arguments");
      return false;
    }
    switch (*code) {
      case 'd':
        lua_pushnumber(L_, va_arg(args, double));
        break;
      case 'i':
        lua_pushinteger(L_, va_arg(args, Int32));
        break;
      case 's':
        lua_pushstring(L_, va_arg(args, const char*));
        break;
      default:
        lua_settop(L_, stackBase_);
        WriteError(error, errorSize, "invalid option (%c)", *code, 0);
        return false;
    }
    ++arguments;
  }
  // Without a '>' this points at the terminator, which gives an empty result part and zero
  // results.
  const char* resultPart = *code == '>' ? code + 1 : code;
  const bool keepAll = std::strcmp(resultPart, "*") == 0;
  const int results = keepAll ? LUA_MULTRET : static_cast<int>(std::strlen(resultPart));

  const int status = ProtectedCall(arguments, results);
  if (status != 0) {
    char prefix[kFunctionNameShown + 8];
    std::snprintf(prefix, sizeof prefix, "%.100s: ", function);
    CopyText(error, errorSize, prefix);
    const std::size_t used = error == nullptr ? 0 : std::strlen(error);
    if (error != nullptr && used + 1 < errorSize) {
      GetLuaErrorText(L_, status, error + used, errorSize - used);
    } else {
      // With no room left for the text, the null buffer makes GetLuaErrorText just drop the error
      // value.
      GetLuaErrorText(L_, status, nullptr, 0);
    }
    lua_settop(L_, stackBase_);
    return false;
  }
  if (!keepAll) {
    for (int n = 0; n < results; ++n) {
      // Results are addressed from the top: with "dd" the first is at -2 and the second at -1.
      const int index = -results + n;
      const char c = resultPart[n];
      bool ok = true;
      switch (c) {
        case 'd':
          ok = lua_isnumber(L_, index) != 0;
          if (ok) *va_arg(args, double*) = lua_tonumber(L_, index);
          break;
        case 'i': {
          // Truncated toward zero; a value outside Int32 (or NaN) is no integer result.
          const double v = lua_tonumber(L_, index);
          // The bounds are open and one beyond Int32 because the cast truncates: -2147483648.5
          // passes and becomes -2147483648, while 2147483648.0 is refused.
          ok = lua_isnumber(L_, index) != 0 && v > -2147483649.0 && v < 2147483648.0;
          if (ok) *va_arg(args, Int32*) = static_cast<Int32>(v);
          break;
        }
        case 'S':
          if (lua_isnil(L_, index)) {
            *va_arg(args, const char**) = nullptr;
            break;
          }
          [[fallthrough]];
        case 's':
          ok = lua_isstring(L_, index) != 0;
          // Lua owns this text. The pointer holds only while the string stays reachable in the
          // state, so a caller that pops the results must not count on it afterwards.
          if (ok) *va_arg(args, const char**) = lua_tostring(L_, index);
          break;
        case 'b':
          *va_arg(args, bool*) = lua_toboolean(L_, index) != 0;
          break;
        // These codes skip a result without taking an output pointer.
        case '.':
        case '*':
          break;
        default:
          // Result codes are checked only here, after the script function has run, and outputs
          // before the bad one are already written.
          lua_settop(L_, stackBase_);
          WriteError(error, errorSize, "Result %d: invalid option (%c)", n + 1, c);
          return false;
      }
      if (!ok) {
        lua_settop(L_, stackBase_);
        WriteError(error, errorSize,
                   c == 's' || c == 'S' ? "Result %d: expected string" : "Result %d: expected number",
                   n + 1, c);
        return false;
      }
    }
  }
  if (popResults) lua_settop(L_, stackBase_);
  return true;
}
