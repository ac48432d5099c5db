// A stand-in host with the data folder's timber plank and element layer parts, a
// materials file of three sections, the element catalogue of a two-layer wall, and
// the helpers the listing tests share: planks made by a command, work run as one
// command with its context, the test scripts of data/listings/ and the answers of
// the user's dialogs.
#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Core/LangRecord.hpp"
#include "CoreFixture.hpp"
#include "Drawings/Listings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpXml/XMLItem.hpp"

namespace listtest {

constexpr const char* kBlocks = R"(<sparvik><materials>
<material id="C24-45x195" name="C24 45x195" shape="rect" thickness="0.045" height="0.195" maxlen="6"/>
<material id="C24-45x95" name="C24 45x95" shape="rect" thickness="0.045" height="0.095" maxlen="6"/>
<material id="GL30-90x270" name="GL30c 90x270" shape="rect" thickness="0.09" height="0.27" maxlen="12"/>
</materials><settings><misc><manufacturer name="sparvik"/></misc></settings></sparvik>)";

// One wall type of two layers, the core the master.
constexpr const char* kCatalogue = R"(<sparvik><elem><elemtypes>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="L-IN"><layers><layer thickness="0.013"/></layers></elemtype>
<elemtype id="W2"><layers>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

struct PlankSpec {
  std::string id;
  const char* material;
  FrameVec begin, end;
};

inline std::string GuidText(const API_Guid& guid) { return GS::Guid(guid).ToString(); }
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ListingsFixture : coretest::CoreFixture {
  Int32 timber = 0;

  void SetUp() override {
    CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    timber = Test().TimberPlankPart();
    Test().ElementLayerPart();
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName)) << kBlocks;
    Blocks().Load(true);
    std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName)) << kCatalogue;
    ResetElemTypesForTest();
    ElemTypes().Load(true);
    ResetListXlNotice();
  }
  void TearDown() override {
    ResetElemTypesForTest();
    ResetBlocksForTest();
    CoreFixture::TearDown();
  }

  static const CFrameServices& Services() { return Settings().Services(); }
  // A script of the tests' data.
  static std::string Data(const std::string& name) {
    return std::string(SPARVIK_SOURCE_DIR) + "/tests/drawings/data/listings/" + name;
  }
  static std::string DataScript(const std::string& name) { return std::string(SPARVIK_SOURCE_DIR) + "/data/" + name; }
  // A path in the test's own folder.
  std::string Path(const std::string& name) { return Test().Root() + name; }

  // Runs the work as one command; its answer.
  static GSErrCode InCommand(const std::function<void(CFrameCmdContext&)>& work) {
    CFrameOpEnv env;
    return RunEnvCommand(
        env, false, [&] { work(env.Context()); }, true);
  }

  // Makes the planks in one command (begin, end, material and ID each); their GUIDs.
  std::vector<API_Guid> MakePlanks(const std::vector<PlankSpec>& specs, Int16 story = 0, Int32 layer = 1) {
    std::vector<CFrameElemBase*> made;
    CFrameOpEnv env;
    EXPECT_EQ(RunEnvCommand(
                  env, false,
                  [&] {
                    for (const PlankSpec& s : specs) {
                      auto& p = dynamic_cast<CFramePlankHandlerPlank&>(*env.GetContainer().NewPlank());
                      p.InitNewPlank(story, layer, Blocks().FindMaterial(s.material).get());
                      p.SetBegEnd(s.begin, s.end, {0, 0, 1}, false);
                      p.SetId(s.id.c_str());
                      made.push_back(&p);
                    }
                  },
                  true),
              NoError);
    std::vector<API_Guid> guids;
    for (CFrameElemBase* p : made) guids.push_back(p->Guid());
    return guids;
  }
  // One plank along x at y, `length` long.
  API_Guid MakePlank(const std::string& id, const char* material, double y, double length = 3, double x = 0,
                     Int16 story = 0, Int32 layer = 1) {
    return MakePlanks({{id, material, {x, y, 0}, {x + length, y, 0}}}, story, layer)[0];
  }

  // Sets a parameter of placed planks in one command.
  static void SetParams(const std::vector<API_Guid>& planks, const char* name, double value) {
    ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                for (const API_Guid& g : planks) ctx.GetPlank(g, true)->GetParams().SetNum(name, value);
              }),
              NoError);
  }
  static void SetText(const std::vector<API_Guid>& planks, const char* name, const char* value) {
    ASSERT_EQ(InCommand([&](CFrameCmdContext& ctx) {
                for (const API_Guid& g : planks) ctx.GetPlank(g, true)->GetParams().SetStr(name, value);
              }),
              NoError);
  }
  // Adds a relation to each element's "FRRE" in one command.
  static void Relate(const API_Guid& from, Int32 type, const API_Guid& to, UInt8 flag2 = 0) {
    ASSERT_EQ(InCommand([&](CFrameCmdContext&) {
                CFrameElemRelations r;
                r.OpenGuid(from, false);
                r.relations.Add(type, to, 0, flag2);
                ASSERT_EQ(r.Save(true), NoError);
              }),
              NoError);
  }

  // A two-layer element along x; its layers' GUIDs, the master (core) first.
  static std::vector<API_Guid> MakeElement(const char* id, double y) {
    std::vector<API_Guid> made;
    EXPECT_EQ(InCommand([&](CFrameCmdContext&) {
                CFrameElemParent element;
                CFrameElemTypeDef def;
                ElemTypes().GetElemType("W2", &def, true);
                double offset = 0;
                for (std::size_t i = 0; i < def.layers.size(); ++i) {
                  auto layer = std::make_unique<CFrameElem>(&element);
                  CFrameElemSettings settings;
                  CopyToField(settings.typeId, sizeof settings.typeId, def.layers[i].refId);
                  CopyToField(settings.compositeId, sizeof settings.compositeId, "W2");
                  if (const char* type = def.layers[i].GetAttr("type", false))
                    CopyToField(settings.layerType, sizeof settings.layerType, type);
                  layer->New(GetOpEnvX().Context(), def.layers[i].refId, settings);
                  layer->layerDef = def.layers[i];
                  layer->ModelGeoForEdit().SetRect({0, y + offset, 0}, {1, 0, 0}, {0, 1, 0}, 4, 2.7);
                  offset += 0.15;
                  element.layers.push_back(std::move(layer));
                }
                element.SetLayerIds(id);
                element.Save();
                for (auto& layer : element.layers) made.push_back(layer->GetGuid());
              }),
              NoError);
    return made;
  }
  // The plank joins the layer: 4000 from the layer (with its flags), 1003 back.
  static void Attach(const API_Guid& layer, const API_Guid& plank, UInt8 flags = 0) {
    Relate(layer, kRelLayerPlank, plank, flags);
    Relate(plank, kRelMemberOf, layer, flags);
  }

  // The notices' text.
  static std::string Notices() { return LogText(); }
  static const std::vector<SpSystem::MessageBoxRecord>& Boxes() { return SpSystem::MessageBoxLog(); }
};

}  // namespace listtest
