// A stand-in host with the data folder's truss and placement line parts, the trusses'
// entries installed, a settings file of the tests' own in the user's folder, and the
// helpers the truss tests share: trusses and lines made on the host, work run as one
// command with its context, and a page that records what the commands tell it.
#pragma once
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/RenumElems.hpp"
#include "Core/XmlBase.hpp"
#include "CoreFixture.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Plank/OpEnv.hpp"
#include "SpHost/Model.hpp"
#include "SpXml/XMLItem.hpp"
#include "Trusses/Install.hpp"
#include "Trusses/PageContext.hpp"
#include "Trusses/PlacementLine.hpp"
#include "Trusses/Truss.hpp"
#include "Trusses/TrussesXml.hpp"

namespace trusstest {

constexpr const char* kTrussesXml = R"(<sparvik><truss><settings>
<newplacementlines><layer>Trusses</layer></newplacementlines>
<newtruss><layer>Trusses</layer><elemparam name="material">Wood - Pine</elemparam></newtruss>
<defaults pencontour="3" linecontour="1" penmid="4" linemid="1"/>
</settings></truss></sparvik>)";

// What the commands tell the page.
struct RecordingPage : ITrussPageContext {
  CFrameTrussSettings settings;
  std::vector<std::string> messages, alerts;
  std::vector<Int32> typesShown;
  API_Guid lastLine{};
  CklgeoPoly shape;
  double refLevel = 0;

  RecordingPage() {
    settings.thickness = 0.045;
    settings.penContour = 3;
    settings.lineContour = 1;
    settings.penMid = 4;
    settings.lineMid = 1;
    settings.wireOther = 0;
    settings.material = 1;
  }
  CFrameTrussSettings TrussSettings() override { return settings; }
  void SetMessage(const std::string& text, bool) override { messages.push_back(text); }
  void ShowTrussType(Int32 type) override { typesShown.push_back(type); }
  double RefLevel() override { return refLevel; }
  API_Guid LastLine() const override { return lastLine; }
  void SetLastLine(const API_Guid& line) override { lastLine = line; }
  const CklgeoPoly& ShapePolygon() const override { return shape; }
  void SetShapePolygon(const CklgeoPoly& polygon) override { shape = polygon; }
  void Alert(const std::string& text) override { alerts.push_back(text); }
};

struct TrussFixture : coretest::CoreFixture {
  Int32 trussPart = 0, linePart = 0;

  void SetUp() override {
    CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    Test().LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/Truss.xml");
    Test().LoadLibrary(std::string(SPARVIK_SOURCE_DIR) + "/data/library/PlacementLine.xml");
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    trussPart = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kTrussPartGuid));
    linePart = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kPlacementLinePartGuid));
    ASSERT_GT(trussPart, 0);
    ASSERT_GT(linePart, 0);
    WriteSettingsFile(kTrussesXml);
    CFrameTrussesXml::ResetForTest();
    RenumHooks() = CFrameRenumHooks();
    InstallTrusses(Settings().Services());
  }
  void TearDown() override {
    RenumHooks() = CFrameRenumHooks();
    CFrameTrussesXml::ResetForTest();
    CoreFixture::TearDown();
  }

  static void WriteSettingsFile(const std::string& text) {
    std::ofstream(GetUserSettingsPath(Settings().Block(), kTrussesFileName), std::ios::binary) << text;
  }

  // Runs the work as one command with its context; the command's answer.
  static GSErrCode InCommand(const std::function<void(CFrameCmdContext&)>& work) {
    CFrameOpEnv env;
    return RunEnvCommand(
        env, false, [&] { work(env.Context()); }, true);
  }

  // Sets numbers of an element's parameters (name, value; arrays from row 1).
  static void SetParams(const API_Guid& guid, const std::vector<std::pair<std::string, double>>& values,
                        const std::vector<std::pair<std::string, std::vector<double>>>& arrays = {}) {
    ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
                kl::CParamHandler params;
                ASSERT_TRUE(params.OpenElem(HostElemType::Object, guid, true, false));
                params.SetGrowArrays(true);
                for (const auto& [name, value] : values) ASSERT_TRUE(params.SetNum(name.c_str(), value)) << name;
                for (const auto& [name, list] : arrays) {
                  kl::CParamArrayRef array;
                  ASSERT_TRUE(params.GetArrayParam(name.c_str(), array)) << name;
                  ASSERT_TRUE(array.Resize(Int32(list.empty() ? 1 : list.size())));
                  for (std::size_t i = 0; i < list.size(); ++i) array.SetNum(Int32(i), 0, list[i]);
                }
                ASSERT_TRUE(params.Close());
              }),
              NoError);
  }
  static double Param(const API_Guid& guid, const char* name, Int32 row = 0) {
    kl::CParamHandler params;
    if (!params.OpenElem(HostElemType::Object, guid, false, false)) return -999;
    double value = -999;
    params.GetNum(name, value, row, row > 0 ? 1 : 0);
    return value;
  }

  // A truss object with the outline as its "iPolyOther" values.
  API_Guid Truss(API_Coord pos, double angle, double b, const std::vector<double>& outline,
                 const std::vector<std::pair<std::string, double>>& values = {},
                 const std::vector<std::pair<std::string, std::vector<double>>>& arrays = {}) {
    const API_Guid guid = Test().Create(SpHost::MakeObject(trussPart, pos, angle, 1.0, b));
    std::vector<std::pair<std::string, std::vector<double>>> all = arrays;
    all.emplace_back("iPolyOther", outline);
    SetParams(guid, values, all);
    return guid;
  }

  // A placement line at pos turned by angle: its first truss from (0, 0) to (0, span)
  // in its axes, the row along x for length, the trusses' ends at level z; with its
  // element data (a zero shape, empty lists) as a new line has it.
  API_Guid Line(API_Coord pos, double angle, double length, double span, double z, double spacing = 0.6,
                Int32 mode = kSpacingCentres, bool reversed = false) {
    const API_Guid guid = Test().Create(SpHost::MakeObject(linePart, pos, angle, 1.0, 1.0));
    SetParams(guid, {{"x1", 0},       {"y1", 0},         {"z1", z},         {"x2", length}, {"y2", 0},
                     {"z2", z},       {"x3", 0},         {"y3", span},      {"z3", z},      {"x4", length},
                     {"y4", span},    {"z4", z},         {"dirx0", 0},      {"diry0", reversed ? span : 0},
                     {"dirx1", 0},    {"diry1", reversed ? 0 : span},        {"spacingMode", double(mode)},
                     {"spacingValue", spacing}});
    EXPECT_EQ(InCommand([&](CFrameCmdContext&) {
                HostElementRecord e{};
                ASSERT_EQ(kl::GetElemByGuid(0, guid, e), NoError);
                ASSERT_EQ(WriteNewLineData(e), NoError);
              }),
              NoError);
    return guid;
  }
};

}  // namespace trusstest
