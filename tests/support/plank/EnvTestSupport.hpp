// Shared pieces of the tests of environments, handlers and containers: a new
// object's handler, a section view made current, and the fault sweep of a command
// that runs in an environment of its own.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ACAPI/HostCalls.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/TestHost.hpp"

namespace coretest {

// Opens the handler on a new object of the library part (no GUID yet) with the
// part's default parameters.
inline void OpenNewObject(CFrameElemBase& handler, Int32 part) {
  HostElementRecord rec = SpHost::MakeObject(part, {9, 9}, 0, 1, 0.1).rec;
  std::memset(&rec.header.guid, 0, sizeof rec.header.guid);
  kl::CParamHandler params;
  ASSERT_TRUE(params.OpenLibPart(part));
  handler.OpenElem(&rec, &params.Memo());
}

inline Int32 CurrentView() {
  HostDatabaseInfo now{};
  EXPECT_EQ(HostDatabase(HostSel("GDAT"), &now, nullptr, nullptr), NoError);
  return now.typeID;
}

// Makes a new section view current, with a section element that shows `parent`;
// answers that section element.
inline API_Guid EnterSectionShowing(SpTest::TestHost& test, const API_Guid& parent) {
  const HostDatabaseInfo section = test.Host().MutableDb().AddDatabase(HostDatabaseType::Section, u"S1");
  EXPECT_EQ(SetCurrentDatabase(HostDatabaseType::Section, &section.databaseUnId), NoError);
  SpHost::Element s;
  s.rec.header().typeID = HostElemType::SectElem;
  s.rec.sectElem().parentGuid = parent;
  s.rec.sectElem().parentType = HostElemType::Object;
  return test.Create(s);
}

// The sweep of a command that makes its own environment and undo step.
inline SpTest::SweepReport SweepEnvCommand(SpTest::TestHost& test, const std::function<void(CFrameOpEnv&)>& work) {
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  return SpTest::Sweep(
      test,
      [&] {
        CFrameOpEnv env;
        return RunEnvCommand(env, false, [&] { work(env); });
      },
      options);
}

}  // namespace coretest
