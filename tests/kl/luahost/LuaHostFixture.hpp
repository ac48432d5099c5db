// A script host on a fresh stand-in host with one library part ("Plank": numbers,
// a text, a text array and a number array), one object of it, a wall, and a window
// and a door in the wall. Scripts run with Run; their values come back through
// globals.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "ACAPI/HostCalls.hpp"
#include "KlLua/AcadLuaHandler.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpTest/TestHost.hpp"

struct LuaHostFixture : SpTest::HostFixture {
  void SetUp() override {
    SpTest::HostFixture::SetUp();
    using namespace SpHost;
    libInd = Test().AddLibPart(MakeLibPart(
        HostLibType::Object, u"Plank", GS::Guid::Parse("11111111-2222-3333-4444-555555555555"), 2.0, 0.5,
        {NumberParam("A", HostParType::Length, 2.0), NumberParam("B", HostParType::Length, 0.5),
         NumberParam("iLength", HostParType::Length, 2.0), TextParam("sName", u"board <PROJECTNAME>"),
         TextArrayParam("sRows", 2, 1, {u"first", u"second"}),
         NumberArrayParam("aVals", HostParType::RealNum, 2, 2, {1, 2, 3, 4}),
         NumberParam("iMat", HostParType::Material, 0.0)}));
    object = Test().Create(MakeObject(libInd, {1, 2}, 0.5, 1.0, 0.5));
    wall = Test().Create(MakeWall({0, 0}, {4, 0}, 0.2, 2.5));
    window = Test().Create(MakeOpening(HostElemType::Window, wall, libInd, 1.0, 0.9, 1.2, 0.8));
    door = Test().Create(MakeOpening(HostElemType::Door, wall, libInd, 3.0, 0.9, 2.1, 0.1));
    ASSERT_TRUE(host.InitState(false));
    SpSystem::ClearMessageBoxes();
  }
  // Runs script; "" on success, else the error text.
  std::string Run(const std::string& script) {
    char error[1024] = "";
    return host.LoadString(true, "test", script.c_str(), error, sizeof error, true) ? "" : error;
  }
  // The global r after running script ("<error: ...>" when the script fails).
  std::string Str(const std::string& script) {
    const std::string error = Run(script + "\nr = tostring(r)");
    if (!error.empty()) return "<error: " + error + ">";
    std::string out;
    host.GetGlobalString("r", out);
    return out;
  }
  static std::string G(const API_Guid& g) { return GS::Guid(g).ToString(); }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  HostElementRecord Read(const API_Guid& g) {
    HostElementRecord rec{};
    rec.header.guid = g;
    EXPECT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
    return rec;
  }

  kl::CAcadLuaHandler host;
  Int32 libInd = 0;
  API_Guid object{}, wall{}, window{}, door{};
};
