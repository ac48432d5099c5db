// The script host test fixture: a timber-plank host with the add-on's script host
// and the renumbering and reinforcement runs its requests borrow, scripts run with
// their error text, and scripts run as the work of one command.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "GSRoot/Guid.hpp"
#include "Operations/Install.hpp"
#include "ScriptRenumbering.hpp"
#include "TimberFixture.hpp"

namespace coretest {

struct Script : TimberFixture {
  std::unique_ptr<CFrameLuaHandler> lua;

  void SetUp() override {
    TimberFixture::SetUp();
    lua = std::make_unique<CFrameLuaHandler>(Settings().Services(), false, false);
    InstallScriptRenumbering();
    InstallReinforceRuns();  // as at the add-on's start
  }
  void TearDown() override {
    LuaHooks() = CFrameLuaHooks();
    RenumHooks() = CFrameRenumHooks();
    lua->SetContext(nullptr);
    lua.reset();
    TimberFixture::TearDown();
  }
  // The script's error text, empty when it ran. A plank-aware host runs in the
  // command of the newest open environment, or in none.
  static std::string Run(CLuaHandler& host, const std::string& script) {
    if (auto* own = dynamic_cast<CFrameLuaHandler*>(&host))
      own->SetContext(CFrameOpEnv::Newest() != nullptr ? &CFrameOpEnv::Newest()->Context() : nullptr);
    char error[2048] = "";
    return host.LoadString(false, "test", script.c_str(), error, sizeof error, true) ? std::string() : error;
  }
  std::string Run(const std::string& script) { return Run(*lua, script); }
  std::string Str(const char* name) {
    std::string s;
    lua->GetGlobalString(name, s);
    return s;
  }
  double Num(const char* name) {
    double d = NAN;
    lua->GetGlobalNumber(name, d);
    return d;
  }
  static std::string Text(const API_Guid& g) { return GS::Guid(g).ToString(); }
};

struct InCommand : Script {
  // The script as the work of one undoable command; its error fails the command.
  GSErrCode RunInCommand(const std::string& script, bool toFloorPlan = true) {
    CFrameOpEnv env;
    return RunEnvCommand(
        env, toFloorPlan,
        [&] {
          const std::string error = Run(script);
          if (!error.empty()) throw std::runtime_error(error);
        },
        true);
  }
};

}  // namespace coretest

#define EXPECT_RUNS(script) EXPECT_EQ(Run(script), "")
#define EXPECT_FAILS_WITH(script, text)                                 \
  do {                                                                  \
    const std::string e_ = Run(script);                                 \
    EXPECT_NE(e_.find(text), std::string::npos) << "error was: " << e_; \
  } while (0)
