// CLuaHandler: one Lua 5.1 state and everything done with it that does not depend
// on the host: creating and closing the state, loading one script chunk from a text
// or a file, running it, calling global script functions described by a signature
// string, reading globals and table fields, turning script errors into texts and
// converting texts between the program's UTF-8 and the script's encoding.
//
// Invariants:
// - Lua is the C++ build: script errors travel as C++ exceptions and a protected
//   call catches every exception, so no script error and no exception of a native
//   function leaves RunScript or CallFunction; they give false and an error text.
// - Every state made by CreateState carries a small record beside Lua's own (the
//   call context of the current run or call, the owning handler and the depth of
//   protected calls entered through this module); FromLX finds the owner from any
//   thread of the state. A state made elsewhere has no owner.
// - At most one chunk is loaded; loading another releases the previous one but
//   keeps the state and its globals. A failed load keeps no chunk.
// - Chunks are loaded as source text only: a precompiled chunk is refused, and a
//   script file holding a zero byte is refused rather than cut at it. The same holds
//   for what scripts load themselves (load, loadstring, loadfile, dofile, require).
// - Error buffers are always terminated and cut to their size.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "lua.hpp"

class CLuaHandler;

// The standard libraries a state offers. Scripts of the data folder are the user's
// own tools (they write listings and machine files) and keep them all. Scripts that
// arrive inside a project file or an element's stored data come from whoever made
// that file: they get the base, string, table and math libraries only, with no
// files, processes, modules, native libraries or debug access (no io, os, package,
// require, loadlib, debug, dofile, loadfile); the functions a host registers on
// such a state give them no shell, process, file or network entry either (see
// Libraries()).
enum class ScriptLibraries { Standard, Embedded };

// The record that travels with every state of ours. Owned by its handler.
struct CLuaStateExtra {
  void* callContext = nullptr;
  CLuaHandler* owner = nullptr;
  int callDepth = 0;  // protected calls in progress (script code may be running)
  std::size_t memoryUsed = 0;   // bytes the state holds
  std::size_t memoryLimit = 0;  // 0: no limit
};

class CLuaHandler {
 public:
  static constexpr std::size_t kScriptNameSize = 264;

  CLuaHandler();
  virtual ~CLuaHandler();
  CLuaHandler(const CLuaHandler&) = delete;
  CLuaHandler& operator=(const CLuaHandler&) = delete;

  // Releases the chunk, closes the state (finalisers of script objects run) and
  // clears every field.
  void Close();
  // A new state with the given libraries; any previous state is closed first.
  bool CreateState(ScriptLibraries libraries = ScriptLibraries::Standard);
  // The COM automation bridge is not available on this system: this opens nothing
  // and marks the state, and a script that asks for the bridge (the global
  // "luacom") gets the script error "luacom: COM automation is not available".
  void OpenLuaCom();
  bool RegisterFunction(lua_CFunction function, const char* name);
  // Caps the state's memory (0: no cap); a script that needs more fails with
  // Lua's "not enough memory" and the state stays usable. For runaway scripts
  // and for tests of the out-of-memory path.
  void SetMemoryLimit(std::size_t bytes);
  std::size_t MemoryUsed() const;

  bool LoadString(bool defaultUtf8, const char* chunkName, const char* script, char* error,
                  std::size_t errorSize, bool run);
  bool LoadFile(bool defaultUtf8, bool pathIsUtf8, const char* path, char* error,
                std::size_t errorSize, bool run, bool decode);
  bool RunScript(void* context, char* error, std::size_t errorSize, bool resetStack);

  // Signature: argument codes d (double), i (Int32), s (text), optionally ">" and
  // result codes d (double*), i (Int32*), s / S (const char**; S allows nil),
  // b (bool*), . or * (skipped); a result part of exactly "*" keeps every result
  // on the stack. Result pointers follow the argument values.
  bool CallFunction(bool popResults, void* context, char* error, std::size_t errorSize,
                    const char* function, const char* signature, ...);
  bool CallFunctionV(bool popResults, void* context, char* error, std::size_t errorSize,
                     const char* function, const char* signature, std::va_list args);

  bool GetGlobalBool(const char* name);
  bool GetGlobalNumber(const char* name, double& out);
  bool GetGlobalString(const char* name, std::string& out);
  double GetResultNumber(int n, bool* ok = nullptr);
  bool GetFieldNumber(const char* field, double& out, int tableIndex);
  double GetFieldNumberX(const char* field, int tableIndex);
  bool GetFieldString(const char* field, std::string& out, int tableIndex);
  void GetFieldStringX(const char* field, std::string& out, int tableIndex);

  // Encodings: the script's texts are UTF-8 when gScriptUtf8 is a number whose
  // integer part is 1, the multibyte code page for any other number, and the
  // default flag given at load time when gScriptUtf8 is absent or not a number.
  // Asked anew at every conversion.
  bool IsScriptUtf8();
  const char* ToScriptStr(const char* text, std::string& work);
  const char* ToScriptText(const char* text, std::string& work);
  const char* FromScriptStr(const char* text, std::string& work, bool copy);
  const char* ToAnsiStr(const char* text, std::string& work);
  void PushScriptStr(const char* text);

  static CLuaHandler& FromLX(lua_State* L);  // throws std::runtime_error "CLuaHandler::FromLX"
  static CLuaHandler* FromL(lua_State* L);
  // The call context of the current (innermost) run or call, or null.
  static void* CallContext(lua_State* L);

  lua_State* State() const { return L_; }
  // The libraries the state was made with: a registered function that would open a
  // file, folder, address or program refuses a state made with Embedded.
  ScriptLibraries Libraries() const { return libraries_; }
  const char* ScriptName() const { return scriptName_; }
  bool IsLuaComOpened() const { return luaComOpened_; }

 protected:
  virtual void OnBeforeCall() {}
  virtual void OnAfterCall() {}

 private:
  void ReleaseChunk();
  bool LoadBuffer(bool defaultUtf8, const char* chunkName, const char* text, std::size_t length,
                  char* error, std::size_t errorSize, bool run);
  int ProtectedCall(int arguments, int results);

  char scriptName_[kScriptNameSize] = {};
  int stackBase_ = 0;
  int chunkRef_ = 0;
  bool luaComOpened_ = false;
  ScriptLibraries libraries_ = ScriptLibraries::Standard;
  lua_State* L_ = nullptr;
  bool defaultUtf8_ = false;
  CLuaStateExtra* extra_ = nullptr;
};

// Free functions on a bare state.
bool LuaGetFieldNumber(lua_State* L, const char* field, double& out, int index);
// index: the table's stack index; relative indexes count the two values these
// functions push, so the table directly below them is -3.
void LuaSetFieldNumber(lua_State* L, const char* field, double value, int index);
void LuaSetFieldBool(lua_State* L, const char* field, bool value, int index);
void LuaSetFieldString(lua_State* L, const char* field, const char* value, int index);

// Inside a protected call: raises the formatted text (at most 4095 bytes) as a
// script error. Outside any: throws std::runtime_error with the text.
[[noreturn]] void RaiseLuaError(lua_State* L, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int LuaPanic(lua_State* L);  // throws std::runtime_error "LuaPanic"
int LuaTraceback(lua_State* L);
// lua_pcall with LuaTraceback as message handler; counts as a script call.
int LuaPCallTraceback(lua_State* L, int arguments, int results);
// Fills buffer with the error value on top of the stack (popped) and returns
// status; a text holding "###>" and later "<###" is reduced to what lies between.
int GetLuaErrorText(lua_State* L, int status, char* buffer, std::size_t size);
// True while a protected call entered through this module is in progress.
bool IsInLuaCall(lua_State* L);
