// A stand-in host for fascias: roofs and beams placed as the user draws them, the
// fascia model installed (its update step and the types list), commands run in an
// operation environment as the page runs them.
#pragma once
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Cladding/FasciaGenerate.hpp"
#include "Cladding/FasciaLinks.hpp"
#include "Cladding/FasciaRoofs.hpp"
#include "Cladding/FasciaTypes.hpp"
#include "Cladding/Install.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/XmlBase.hpp"
#include "CoreFixture.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/MessageBox.hpp"

namespace fasciatest {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSlope = 30.0 * kPi / 180.0;

struct FasciaFixture : coretest::CoreFixture {
  // Whether the host's notifications reach the change handler (the automatic update).
  bool listen = true;

  void SetUp() override {
    CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    std::remove(TypesPath().c_str());
    if (listen) {
      LogsNotify().AddListener(&Settings(), 1);
      ASSERT_EQ(LogsNotify().Install(), NoError);
    }
    InstallCoverModel(Settings().Services());
    ResetFasciaList();
  }
  void TearDown() override {
    UninstallCoverModel(Settings().Services());
    std::remove(TypesPath().c_str());
    CoreFixture::TearDown();
  }
  static std::string TypesPath() { return GetUserSettingsPath(Settings().Block(), kFasciaTypesFileName); }
  static CFrameFasciaList& List() { return FasciaList(Settings().Services()); }

  // A hip roof over the rectangle, eaves at level, 0.3 thick.
  API_Guid HipRoof(double x0, double y0, double x1, double y1, double level = 2.8, double slope = kSlope) {
    return Test().Create(SpHost::MakeMultiPlaneRoof({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, level, slope, 0.3));
  }
  API_Guid Beam(API_Coord a, API_Coord b, double width, double height, double level) {
    return Test().Create(SpHost::MakeBeam(a, b, width, height, level));
  }
  HostElementRecord Get(const API_Guid& g) {
    HostElementRecord r{};
    r.header.guid = g;
    EXPECT_EQ(ACAPI_Element_Get(&r, 0), NoError);
    return r;
  }
  std::vector<HostElementRecord> Beams() {
    std::vector<HostElementRecord> out;
    for (const SpHost::Element& e : Host().Db().Elements())
      if (!e.deleted && e.Type() == HostElemType::Beam) out.push_back(e.rec);
    return out;
  }
  // Runs work as the page's undoable command does, in its own environment.
  GSErrCode Run(const std::function<void(CFrameOpEnv&)>& work) {
    CFrameOpEnv env(Settings().Services(), true);
    return RunEnvCommand(env, true, [&] { work(env); }, true);
  }
  // A type learned from the beams selected with the roof.
  CFasciaPtr Learn(const std::string& id, const API_Guid& roof, const std::vector<API_Guid>& beams) {
    std::vector<API_Guid> sel{roof};
    sel.insert(sel.end(), beams.begin(), beams.end());
    Host().UserSelect(sel);
    CFasciaPtr t = List().AddType();
    t->node.SetAttr(id.c_str(), "id", "id");
    EXPECT_TRUE(RunLearnFromSelection(Settings().Services(), List(), *t));
    return t;
  }
  GSErrCode Apply(const CFascia& type, const std::vector<API_Guid>& roofs) {
    std::string message;
    const GSErrCode err = Run([&](CFrameOpEnv& env) { ApplyFasciaToSelection(env.Context(), type, roofs, message); });
    EXPECT_EQ(message, err == NoError ? "OK" : message);
    return err;
  }
};

}  // namespace fasciatest
