// The Lua state host: loading and running, error texts, native functions that
// raise or throw, encodings and the state's record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "KlLua/LuaHandler.hpp"

namespace {

class Handler : public CLuaHandler {
 public:
  int before = 0;
  int after = 0;

 protected:
  void OnBeforeCall() override { ++before; }
  void OnAfterCall() override { ++after; }
};

std::string WriteFile(const std::string& name, const std::string& bytes) {
  auto dir = std::filesystem::temp_directory_path() / "sp_kl_lua_tests";
  std::filesystem::create_directories(dir);
  auto path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string gSeen;

int Remember(lua_State* L) {
  std::string work;
  gSeen = CLuaHandler::FromLX(L).FromScriptStr(luaL_checkstring(L, 1), work, true);
  return 0;
}

int Greet(lua_State* L) {
  CLuaHandler::FromLX(L).PushScriptStr("\xc3\xa9t\xc3\xa9");  // "été" in UTF-8
  return 1;
}

int ThrowRuntime(lua_State*) { throw std::runtime_error("deep failure"); }

int RaiseWrapped(lua_State* L) { RaiseLuaError(L, "###>%s: bad plane<###", "sp_request/CutPlank"); }

int ContextValue(lua_State* L) {
  lua_pushinteger(L, *static_cast<int*>(CLuaHandler::CallContext(L)));
  return 1;
}

}  // namespace

TEST(LuaHandler, RunAndLoadFollowTheirOrder) {
  Handler h;
  char err[256];
  EXPECT_FALSE(h.RunScript(nullptr, err, sizeof err, true));
  EXPECT_STREQ(err, "RunScript: not inited");
  EXPECT_FALSE(h.LoadString(true, "early", "a = 1", err, sizeof err, true));
  EXPECT_STREQ(err, "Loading early failed: no script state");
  ASSERT_TRUE(h.CreateState());
  EXPECT_FALSE(h.RunScript(nullptr, err, sizeof err, true));
  EXPECT_STREQ(err, "RunScript: not inited");

  // A syntax error keeps no chunk and its text is copied whole.
  EXPECT_FALSE(h.LoadString(true, "broken", "x = = 1", err, sizeof err, false));
  EXPECT_NE(std::string(err).find("broken"), std::string::npos) << err;
  EXPECT_FALSE(h.RunScript(nullptr, err, sizeof err, true));
  EXPECT_STREQ(err, "RunScript: not inited");

  ASSERT_TRUE(h.LoadString(true, "first", "a = 41", err, sizeof err, true)) << err;
  EXPECT_STREQ(h.ScriptName(), "first");
  // Loading another chunk keeps the globals; running it twice runs it twice.
  ASSERT_TRUE(h.LoadString(true, "second", "a = a + 1", err, sizeof err, false)) << err;
  EXPECT_TRUE(h.RunScript(nullptr, err, sizeof err, true));
  EXPECT_TRUE(h.RunScript(nullptr, err, sizeof err, true));
  double a = 0;
  EXPECT_TRUE(h.GetGlobalNumber("a", a));
  EXPECT_EQ(a, 43);
  EXPECT_EQ(h.before, 3);
  EXPECT_EQ(h.after, 3);

  // A runtime error still runs OnAfterCall and gives the error with its position.
  ASSERT_TRUE(h.LoadString(true, "third", "error('stop here')", err, sizeof err, false));
  EXPECT_FALSE(h.RunScript(nullptr, err, sizeof err, true));
  EXPECT_NE(std::string(err).find("stop here"), std::string::npos) << err;
  EXPECT_EQ(h.after, 4);

  // The error buffer is cut to its size and terminated.
  char tiny[8];
  EXPECT_FALSE(h.RunScript(nullptr, tiny, sizeof tiny, true));
  EXPECT_EQ(std::string(tiny).size(), 7u);
}

TEST(LuaHandler, PrecompiledChunksAndZeroBytesAreRefused) {
  Handler h;
  char err[512];
  ASSERT_TRUE(h.CreateState());
  // A real precompiled chunk, made by the state itself.
  ASSERT_TRUE(h.LoadString(true, "dump", "bin = string.dump(function() ran = 1 end)", err,
                           sizeof err, true));
  std::string bin;
  ASSERT_TRUE(h.GetGlobalString("bin", bin));
  ASSERT_EQ(bin[0], '\033');

  EXPECT_FALSE(h.LoadString(true, "text", bin.c_str(), err, sizeof err, true));
  EXPECT_NE(std::string(err).find("precompiled"), std::string::npos) << err;
  EXPECT_FALSE(h.RunScript(nullptr, err, sizeof err, true));
  EXPECT_STREQ(err, "RunScript: not inited");

  // From a file: the whole dump holds zero bytes; a dump header alone does not.
  std::string binPath = WriteFile("dump.luac", bin);
  EXPECT_FALSE(h.LoadFile(true, true, binPath.c_str(), err, sizeof err, true, false));
  EXPECT_NE(std::string(err).find("zero byte"), std::string::npos) << err;
  std::string headPath = WriteFile("head.luac", "\033Lua ran = 1");
  EXPECT_FALSE(h.LoadFile(true, true, headPath.c_str(), err, sizeof err, true, false));
  EXPECT_NE(std::string(err).find("precompiled"), std::string::npos) << err;

  // A script whose tail lies beyond a zero byte is not run cut short.
  std::string cutPath = WriteFile("cut.lua", std::string("ran = 1\0ran = 2\n", 16));
  for (bool decode : {false, true}) {
    EXPECT_FALSE(h.LoadFile(true, true, cutPath.c_str(), err, sizeof err, true, decode));
    EXPECT_EQ(std::string(err), "Loading file " + cutPath + " failed: zero byte at offset 7");
  }
  double ran = 0;
  EXPECT_FALSE(h.GetGlobalNumber("ran", ran));
}

TEST(LuaHandler, LoadFileReadsRawOrDecodedText) {
  Handler h;
  char err[512];
  ASSERT_TRUE(h.CreateState());
  std::string missing = (std::filesystem::temp_directory_path() / "sp_no_such.lua").string();
  EXPECT_FALSE(h.LoadFile(true, true, missing.c_str(), err, sizeof err, true, false));
  EXPECT_EQ(std::string(err), "Loading file " + missing + " failed");

  // A UTF-8 file with a byte-order mark: decoded it runs, raw the mark is a syntax error.
  std::string path = WriteFile("bom.lua", "\xEF\xBB\xBFv = 'x'\r\nw = 2\r\n");
  EXPECT_FALSE(h.LoadFile(true, true, path.c_str(), err, sizeof err, true, false));
  ASSERT_TRUE(h.LoadFile(true, true, path.c_str(), err, sizeof err, true, true)) << err;
  EXPECT_STREQ(h.ScriptName(), path.c_str());
  double w = 0;
  EXPECT_TRUE(h.GetGlobalNumber("w", w));
  EXPECT_EQ(w, 2);
  // UTF-16 files are decoded too; their zero bytes are code units, not a cut.
  std::string wide = "\xFF\xFE";
  for (char c : std::string("u = 16")) wide += std::string{c, '\0'};
  path = WriteFile("wide.lua", wide);
  ASSERT_TRUE(h.LoadFile(true, true, path.c_str(), err, sizeof err, true, true)) << err;
  EXPECT_TRUE(h.GetGlobalNumber("u", w));
  EXPECT_EQ(w, 16);
}

TEST(LuaHandler, ErrorTextKeepsOnlyTheMarkedMessage) {
  struct Case {
    const char* name;
    const char* value;
    const char* expected;
  } cases[] = {
      {"marked", "file:3: ###>OpenLayer: bad guid<### stack traceback: ...", "OpenLayer: bad guid"},
      {"open only", "file:3: ###>no end here", "file:3: ###>no end here"},
      {"end first", "<### then ###>", "<### then ###>"},
      {"empty marked", "###><###", ""},
      {"plain", "plain text", "plain text"},
  };
  CLuaHandler h;
  ASSERT_TRUE(h.CreateState());
  lua_State* L = h.State();
  for (const Case& c : cases) {
    char buffer[128];
    lua_pushstring(L, c.value);
    EXPECT_EQ(GetLuaErrorText(L, 2, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, c.expected) << c.name;
    EXPECT_EQ(lua_gettop(L), 0) << c.name;
  }
  char buffer[32] = "old";
  lua_pushnil(L);
  GetLuaErrorText(L, 2, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  lua_newtable(L);
  GetLuaErrorText(L, 2, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "(error object is not a string)");
}

TEST(LuaHandler, NativeErrorsRaiseInsideACallAndThrowOutside) {
  Handler h;
  char err[512];
  ASSERT_TRUE(h.CreateState());
  h.RegisterFunction(RaiseWrapped, "raise");
  h.RegisterFunction(ThrowRuntime, "throwing");
  ASSERT_TRUE(h.LoadString(true, "s", "function f() raise() end\nfunction g() throwing() end",
                           err, sizeof err, true));
  EXPECT_FALSE(h.CallFunction(true, nullptr, err, sizeof err, "f", ""));
  EXPECT_STREQ(err, "f: sp_request/CutPlank: bad plane");

  // An exception of deeper code fails the call; the process and the state go on.
  EXPECT_FALSE(h.CallFunction(true, nullptr, err, sizeof err, "g", ""));
  EXPECT_EQ(std::string(err).rfind("g: ", 0), 0u) << err;
  EXPECT_EQ(h.after, 3);  // the load's run and both calls
  ASSERT_TRUE(h.LoadString(true, "s2", "ok = 1", err, sizeof err, true));
  double ok = 0;
  EXPECT_TRUE(h.GetGlobalNumber("ok", ok));
  EXPECT_EQ(lua_gettop(h.State()), 0);

  // Outside any call, the X readers and RaiseLuaError throw instead of panicking.
  lua_newtable(h.State());
  try {
    h.GetFieldNumberX("width", -1);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Lua table field width missing");
  }
  std::string text;
  EXPECT_THROW(h.GetFieldStringX("name", text, -1), std::runtime_error);
  // An error of Lua's own outside a protected call reaches the panic function.
  EXPECT_THROW(lua_error(h.State()), std::runtime_error);
}

TEST(LuaHandler, FieldsAndGlobalsReadTheirTypes) {
  CLuaHandler h;
  char err[256];
  ASSERT_TRUE(h.CreateState());
  ASSERT_TRUE(h.LoadString(true, "s",
                           "t = {n = 2.5, s = '7', b = true, f = false, txt = 'abc'}\n"
                           "flag = true\nnum = '12'\nword = 'w'\n",
                           err, sizeof err, true));
  lua_State* L = h.State();
  lua_getfield(L, LUA_GLOBALSINDEX, "t");
  double v = -1;
  struct Case {
    const char* field;
    bool ok;
    double value;
  } cases[] = {{"n", true, 2.5}, {"s", true, 7}, {"b", true, 1}, {"f", true, 0},
               {"txt", false, 0}, {"none", false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(h.GetFieldNumber(c.field, v, -1), c.ok) << c.field;
    EXPECT_EQ(v, c.value) << c.field;
  }
  std::string s;
  EXPECT_TRUE(h.GetFieldString("n", s, -1));
  EXPECT_EQ(s, "2.5");
  EXPECT_FALSE(h.GetFieldString("b", s, -1));
  EXPECT_EQ(s, "");
  // A stack slot that holds no table reads as missing instead of raising.
  lua_pushinteger(L, 3);
  EXPECT_FALSE(h.GetFieldNumber("n", v, -1));
  lua_pop(L, 1);
  // Setters: the table lies below the two pushed values.
  LuaSetFieldNumber(L, "x", 4, -3);
  LuaSetFieldBool(L, "y", true, -3);
  LuaSetFieldString(L, "z", "zed", -3);
  EXPECT_EQ(h.GetFieldNumberX("x", -1), 4);
  EXPECT_EQ(h.GetFieldNumberX("y", -1), 1);
  h.GetFieldStringX("z", s, -1);
  EXPECT_EQ(s, "zed");
  lua_pop(L, 1);

  EXPECT_TRUE(h.GetGlobalBool("flag"));
  EXPECT_FALSE(h.GetGlobalBool("num"));
  EXPECT_TRUE(h.GetGlobalNumber("num", v));
  EXPECT_FALSE(h.GetGlobalNumber("word", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(h.GetGlobalString("num", s));
  EXPECT_FALSE(h.GetGlobalString("flag", s));
}

TEST(LuaHandler, ScriptEncodingFollowsTheGlobalAsItChanges) {
  CLuaHandler h;
  char err[256];
  ASSERT_TRUE(h.CreateState());
  h.RegisterFunction(Remember, "remember");
  h.RegisterFunction(Greet, "greet");
  // The default flag decides while gScriptUtf8 is absent or not a number.
  ASSERT_TRUE(h.LoadString(false, "s", "gScriptUtf8 = 'yes'", err, sizeof err, true));
  EXPECT_FALSE(h.IsScriptUtf8());
  ASSERT_TRUE(h.LoadString(true, "s", "", err, sizeof err, true));
  EXPECT_TRUE(h.IsScriptUtf8());

  struct Case {
    const char* value;
    bool utf8;
  } cases[] = {{"1", true}, {"1.9", true}, {"'1'", true}, {"0", false}, {"2", false},
               {"-1", false}, {"0.5", false}};
  for (const Case& c : cases) {
    std::string script = std::string("gScriptUtf8 = ") + c.value;
    ASSERT_TRUE(h.LoadString(!c.utf8, "s", script.c_str(), err, sizeof err, true));
    EXPECT_EQ(h.IsScriptUtf8(), c.utf8) << c.value;
  }

  // One script switching its encoding between two calls of native functions.
  ASSERT_TRUE(h.LoadString(true, "switch",
                           "gScriptUtf8 = 0\nremember('\\233')\nlatin = greet()\n"
                           "gScriptUtf8 = 1\nutf = greet()\n",
                           err, sizeof err, true))
      << err;
  EXPECT_EQ(gSeen, "\xc3\xa9");
  std::string latin, utf;
  ASSERT_TRUE(h.GetGlobalString("latin", latin));
  ASSERT_TRUE(h.GetGlobalString("utf", utf));
  EXPECT_EQ(latin, "\xe9t\xe9");
  EXPECT_EQ(utf, "\xc3\xa9t\xc3\xa9");
  ASSERT_TRUE(h.LoadString(true, "s", "remember('\\195\\169')", err, sizeof err, true));
  EXPECT_EQ(gSeen, "\xc3\xa9");

  std::string work;
  EXPECT_STREQ(h.ToAnsiStr("\xc3\xa9", work), "\xe9");  // whatever the script's encoding
}

TEST(LuaHandler, StateRecordFindsOwnerAndCallContext) {
  Handler h;
  char err[256];
  EXPECT_EQ(CLuaHandler::FromL(nullptr), nullptr);
  ASSERT_TRUE(h.CreateState());
  EXPECT_EQ(CLuaHandler::FromL(h.State()), &h);
  // A coroutine of the state finds the same owner.
  lua_State* co = lua_newthread(h.State());
  EXPECT_EQ(&CLuaHandler::FromLX(co), &h);
  lua_pop(h.State(), 1);

  lua_State* foreign = luaL_newstate();
  EXPECT_EQ(CLuaHandler::FromL(foreign), nullptr);
  try {
    CLuaHandler::FromLX(foreign);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "CLuaHandler::FromLX");
  }
  lua_close(foreign);

  h.RegisterFunction(ContextValue, "context");
  ASSERT_TRUE(h.LoadString(true, "s", "function f() return context() end", err, sizeof err, true));
  int one = 1, two = 2;
  Int32 got = 0;
  ASSERT_TRUE(h.CallFunction(true, &one, err, sizeof err, "f", ">i", &got)) << err;
  EXPECT_EQ(got, 1);
  ASSERT_TRUE(h.CallFunction(true, &two, err, sizeof err, "f", ">i", &got)) << err;
  EXPECT_EQ(got, 2);

  h.Close();
  EXPECT_EQ(h.State(), nullptr);
  EXPECT_STREQ(h.ScriptName(), "");
}

TEST(LuaHandler, ScriptOutOfMemoryFailsAndTheStateGoesOn) {
  Handler h;
  char err[256];
  ASSERT_TRUE(h.CreateState());
  ASSERT_TRUE(h.LoadString(true, "grow",
                           "t = {}\nfor i = 1, 1000000 do t[i] = 'row ' .. i end\n", err, sizeof err,
                           false));
  h.SetMemoryLimit(h.MemoryUsed() + 512 * 1024);
  EXPECT_FALSE(h.RunScript(nullptr, err, sizeof err, true));
  EXPECT_STREQ(err, "not enough memory");
  EXPECT_EQ(h.after, 1);
  // Without the cap, the same state frees what the failed run left and goes on.
  h.SetMemoryLimit(0);
  ASSERT_TRUE(h.LoadString(true, "s", "t = nil collectgarbage() n = 3", err, sizeof err, true)) << err;
  double n = 0;
  EXPECT_TRUE(h.GetGlobalNumber("n", n));
  EXPECT_EQ(n, 3);
}

TEST(LuaHandler, ComBridgeIsAbsentAndSaysSo) {
  CLuaHandler h;
  char err[512];
  ASSERT_TRUE(h.CreateState());
  EXPECT_FALSE(h.LoadString(true, "s", "o = luacom.CreateObject('Excel.Application')", err,
                            sizeof err, true));
  h.OpenLuaCom();
  h.OpenLuaCom();
  EXPECT_TRUE(h.IsLuaComOpened());
  for (const char* script : {"o = luacom.CreateObject('Excel.Application')", "require('luacom')"}) {
    EXPECT_FALSE(h.LoadString(true, "s", script, err, sizeof err, true));
    EXPECT_NE(std::string(err).find("luacom: COM automation is not available"), std::string::npos)
        << script << ": " << err;
  }
}

namespace {

// Runs a script that sets the global `result`; the result text, or the error.
std::string Result(CLuaHandler& h, const std::string& script) {
  char err[512];
  if (!h.LoadString(true, "probe", script.c_str(), err, sizeof err, true)) return std::string("error: ") + err;
  std::string result;
  return h.GetGlobalString("result", result) ? result : "<no result>";
}

}  // namespace

// loadstring, load, loadfile, dofile and require ran precompiled chunks, which
// get round the refusal of precompiled chunks by the handler's own loaders.
TEST(LuaHandler, ScriptLoadersRefusePrecompiledChunks) {
  Handler h;
  ASSERT_TRUE(h.CreateState());
  const std::string dir = (std::filesystem::temp_directory_path() / "sp_kl_lua_tests").string();
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/binmod.lua", std::ios::binary) << "\033Lua binary";
  std::ofstream(dir + "/textmod.lua", std::ios::binary) << "return 'text module'";
  const std::string setup = "package.path = '" + dir + "/?.lua'\n"
                            "bin = string.dump(function() return 'ran' end)\n"
                            "local f = io.open('" + dir + "/bin.luac', 'wb') f:write(bin) f:close()\n";
  const struct {
    const char* name;
    std::string script;
    std::string expected;
  } cases[] = {
      {"loadstring", "local f, e = loadstring(bin) result = tostring(f) .. ' ' .. e", "nil "},
      {"load in pieces",
       "local i = 0 local f, e = load(function() i = i + 1 return i <= #bin and bin:sub(i, i) or nil end) "
       "result = tostring(f) .. ' ' .. e",
       "nil "},
      {"loadfile", "local f, e = loadfile('" + dir + "/bin.luac') result = tostring(f) .. ' ' .. e", "nil "},
      {"dofile", "local ok, e = pcall(dofile, '" + dir + "/bin.luac') result = tostring(ok) .. ' ' .. e", "false "},
      {"require", "local ok, e = pcall(require, 'binmod') result = tostring(ok) .. ' ' .. e", "false "},
  };
  for (const auto& c : cases) {
    const std::string r = Result(h, setup + c.script);
    EXPECT_EQ(r.rfind(c.expected, 0), 0u) << c.name << ": " << r;
    EXPECT_NE(r.find("precompiled chunks are not accepted"), std::string::npos) << c.name << ": " << r;
  }
  // Source texts still load every way.
  EXPECT_EQ(Result(h, setup + "s_ = 'return 2' result = loadstring('return 1')() "
                              ".. load(function() local s = s_ s_ = nil return s end)() .. require('textmod')"),
            "12text module");
}

// Scripts that come inside a project file or an element's stored data must not reach
// files, processes, modules, native libraries or the debug library.
TEST(LuaHandler, EmbeddedScriptsRunWithoutFilesProcessesOrModules) {
  Handler embedded;
  ASSERT_TRUE(embedded.CreateState(ScriptLibraries::Embedded));
  EXPECT_EQ(Result(embedded,
                   "local names = {} for _, n in ipairs({'io', 'os', 'package', 'require', 'module', 'debug', "
                   "'dofile', 'loadfile'}) do if _G[n] ~= nil then names[#names + 1] = n end end "
                   "result = 'open: ' .. table.concat(names, ',')"),
            "open: ");
  EXPECT_EQ(Result(embedded, "result = string.format('%d', math.floor(loadstring('return 2.5')()))"), "2");
  Handler data;
  ASSERT_TRUE(data.CreateState());
  EXPECT_EQ(Result(data, "result = type(io.open) .. type(os.time) .. type(require) .. type(debug)"),
            "functionfunctionfunctiontable");
}
