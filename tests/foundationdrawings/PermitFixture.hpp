// A stand-in host with the detail marker and empty door parts loaded, a foundation
// settings object over the add-on's services, and the helpers the foundation tests
// share: settings files written from text, walls, doors and slabs, work run as one
// command with its context, and the marker objects a run made.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/LangRecord.hpp"
#include "CoreFixture.hpp"
#include "FoundationDrawings/DetMarker.hpp"
#include "FoundationDrawings/PermitSettings.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "SpXml/XMLItem.hpp"

namespace permittest {

inline std::string DataPath(const std::string& name) {
  return std::string(SPARVIK_SOURCE_DIR) + "/tests/foundationdrawings/data/" + name;
}
inline std::string ProductData(const std::string& name) { return std::string(SPARVIK_SOURCE_DIR) + "/data/" + name; }

// Settings that find plinths (walls 0.2 thick) and wood lines (0.145), dimension
// settings of their defaults; `autodim` adds children to the dimension settings.
inline std::string PlinthSettings(const char* autodim = "") {
  return std::string(R"(<permit>
  <settings><destination><floor/><layer/></destination><markingdef/>
    <findplinth><item><findgroup><findsingle><elemtype>1</elemtype><elemparam name="thickness">0.2</elemparam>
    </findsingle></findgroup><create/></item></findplinth></settings>
  <autodim>
    <wood><item><findgroup><findsingle><elemtype>1</elemtype><elemparam name="thickness">0.145</elemparam>
    </findsingle></findgroup><create/></item></wood>
    <dimwalls/><dimobjs/><dimsettings/><dimsettings_small dist="0.5"/>
    )") + autodim + R"(
  </autodim>
</permit>)";
}

struct PermitFixture : coretest::CoreFixture {
  std::unique_ptr<CPermitSettings> settings;
  Int32 doorPart = 0;

  void SetUp() override {
    CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    if (!MarkerPart().empty()) Test().LoadLibrary(MarkerPart());
    Test().LoadLibrary(ProductData("library/EmptyDoor.xml"));
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    settings = std::make_unique<CPermitSettings>(Services());
  }
  void TearDown() override {
    settings.reset();
    CoreFixture::TearDown();
  }

  // The detail marker part the test loads: the data folder's; none when empty.
  virtual std::string MarkerPart() const { return ProductData("library/DetMarker.xml"); }

  static const CFrameServices& Services() { return Settings().Services(); }
  std::string Path(const std::string& name) { return Test().Root() + name; }

  // Writes the text as a file of the test's folder and loads it as the settings file.
  void LoadText(const std::string& xml, const std::string& name = "permit.xml") {
    std::ofstream(Path(name)) << xml;
    ASSERT_TRUE(settings->LoadSettingsFile(Path(name), false)) << xml;
  }
  void LoadData(const std::string& name) { ASSERT_TRUE(settings->LoadSettingsFile(DataPath(name), false)); }

  // Runs the work as one command; its answer.
  static GSErrCode InCommand(const std::function<void(CFrameCmdContext&)>& work) {
    CFrameOpEnv env;
    return RunEnvCommand(
        env, false, [&] { work(env.Context()); }, true);
  }
  // The message of the exception the work throws inside a command; empty when none.
  static std::string ErrorOf(const std::function<void(CFrameCmdContext&)>& work) {
    std::string message;
    CFrameOpEnv env;
    RunEnvCommand(
        env, false,
        [&] {
          try {
            work(env.Context());
          } catch (const std::exception& e) {
            message = e.what();
            throw;
          }
        },
        true);
    return message;
  }

  // A detail marker as the marker tool makes it, on the ground floor, layer 1: of the
  // type ("iTypeID"), then only what the test gives: its place and turn, its size a by
  // b, the rows of its "iPolyTbl" and its "iDimX".
  struct MarkerSpec {
    int type = 4;
    std::optional<API_Coord> at;
    double angle = 0;
    std::optional<std::pair<double, double>> size;
    std::optional<std::vector<std::pair<double, double>>> rows;
    std::optional<double> dimX;
  };
  API_Guid Marker(const MarkerSpec& spec) {
    API_Guid made{};
    EXPECT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                HostElementRecord r{};
                kl::CParamHandler p(true);
                CreateDetMarker(ctx.Services(), r, p, XMLItem());
                r.header.floorInd = 0;
                r.header.layer = 1;
                if (spec.at) r.object.pos = *spec.at;
                r.object.angle = spec.angle;
                if (spec.size) SetMarkerSize(r, p, spec.size->first, spec.size->second);
                p.SetNum("iTypeID", spec.type);
                if (spec.dimX) p.SetNum("iDimX", *spec.dimX);
                if (spec.rows) {
                  kl::CParamArrayRef table;
                  EXPECT_TRUE(p.GetArrayParam("iPolyTbl", table));
                  table.Resize(Int32(spec.rows->size()));
                  for (std::size_t i = 0; i < spec.rows->size(); ++i) {
                    table.SetNum(Int32(i), 0, (*spec.rows)[i].first);
                    table.SetNum(Int32(i), 1, (*spec.rows)[i].second);
                  }
                }
                made = CreatePreparedMarker(r, p, "marker");
              }),
              NoError);
    return made;
  }

  API_Guid Wall(API_Coord a, API_Coord b, double thickness = 0.3, double height = 2.8, Int16 story = 0,
                double logHeight = 0, bool flipped = false) {
    SpHost::Element e = SpHost::MakeWall(a, b, thickness, height, story);
    e.rec.wall().logHeight = logHeight;
    e.rec.wall().flipped = flipped ? 1 : 0;
    return Test().Create(e);
  }
  Int32 DoorPart() {
    if (doorPart == 0)
      doorPart = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1,
                                                       SpHost::OpeningOversizeParams()));
    return doorPart;
  }
  API_Guid Door(const API_Guid& wall, double at, double width = 0.9, double height = 2.1, double sill = 0) {
    return Test().Create(SpHost::MakeOpening(HostElemType::Door, wall, DoorPart(), at, width, height, sill));
  }
  static HostElementRecord Read(const API_Guid& guid) {
    HostElementRecord r{};
    EXPECT_EQ(kl::GetElemByGuid(0, guid, r), NoError);
    return r;
  }

  // The live elements of a type, in creation order.
  std::vector<API_Guid> Live(Int32 type) { return Host().Db().ElementGuids(type); }
  // A parameter of a placed object.
  static double Num(const API_Guid& guid, const char* name, Int32 type = HostElemType::Object) {
    kl::CParamHandler p(true);
    EXPECT_TRUE(p.OpenElem(type, guid, false, false));
    double v = -1e9;
    EXPECT_TRUE(p.GetNum(name, v)) << name;
    return v;
  }
  static std::u16string StrW(const API_Guid& guid, const char* name) {
    kl::CParamHandler p(true);
    EXPECT_TRUE(p.OpenElem(HostElemType::Object, guid, false, false));
    const GS::UniChar* text = p.StrValueW(name);
    return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"<none>";
  }
  static std::string Str(const API_Guid& guid, const char* name) {
    kl::CParamHandler p(true);
    EXPECT_TRUE(p.OpenElem(HostElemType::Object, guid, false, false));
    char text[1024] = {};
    EXPECT_TRUE(p.GetStr(name, text, sizeof text)) << name;
    return text;
  }
};

}  // namespace permittest
