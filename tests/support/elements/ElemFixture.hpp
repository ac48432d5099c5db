// A stand-in host with the timber plank and the element layer part loaded, a small
// element type catalogue in the user's folder, and elements made and saved as the
// add-on's commands make them: layers of a type stacked along a normal.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/Relations.hpp"
#include "PlankImage.hpp"
#include "RecordingGenerationSteps.hpp"
#include "SpHost/Host.hpp"
#include "TimberFixture.hpp"

namespace elemtest {

// Three layer types and the composites made of them: the core is the last "core"
// definition; a core without a ref leaves the first layer the master.
constexpr const char* kCatalogue = R"(<sparvik><elem><elemtypes>
<elemtype id="L-OUT"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="L-IN"><layers><layer thickness="0.013"/></layers></elemtype>
<elemtype id="W3"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype>
<elemtype id="W3-TWOCORE"><layers>
  <layer ref="L-OUT" type="core" thickness="0.012"/>
  <layer ref="L-CORE" type="outer" thickness="0.145"/>
  <layer ref="L-IN" type="core" thickness="0.013"/>
</layers></elemtype>
<elemtype id="W3-EMPTYREF"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012"/>
  <layer ref="L-CORE" type="inner" thickness="0.145"/>
  <layer type="core" thickness="0.013"/>
</layers></elemtype>
<elemtype id="W2"><layers>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

struct ElemFixture : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    layerPart = olderPart ? Test().ElementLayerPartWithoutVersion() : Test().ElementLayerPart();
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    WriteCatalogue(kCatalogue);
    // Generation runs through the recording steps, as the module's start installs its own.
    RecordingGenerationSteps().calls.clear();
    SetGenerationSteps(&RecordingGenerationSteps());
  }
  void TearDown() override {
    SetGenerationSteps(nullptr);
    ResetElemTypesForTest();
    TimberFixture::TearDown();
  }
  static void WriteCatalogue(const std::string& text) {
    std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName)) << text;
    ResetElemTypesForTest();
    ElemTypes().Load(true);
  }
  // Runs the work as one of the add-on's commands; its answer.
  static GSErrCode Command(const std::function<void()>& work) {
    CFrameOpEnv env;
    return RunEnvCommand(env, false, work, true);
  }
  // The same, the work handed the command's context.
  static GSErrCode Command(const std::function<void(const CFrameCmdContext&)>& work) {
    CFrameOpEnv env;
    return RunEnvCommand(env, false, [&] { work(env.Context()); }, true);
  }

  // A standing element of the type at `at` along x, `length` long and `height`
  // high, its layers stacked along the plan normal of x (to its left): one layer per
  // definition of the type, or one of the type itself when it has a single layer.
  // The layers' GUIDs in stacking order.
  static GSErrCode BuildElement(std::vector<API_Guid>& made, const char* typeId, const Vec3D& at = {0, 0, 0},
                                const Vec3D& x = {1, 0, 0}, double length = 4, double height = 2.7,
                                double tilt = 1.5707963267948966) {
    made.clear();
    return Command([&](const CFrameCmdContext& ctx) {
      CFrameElemParent element;
      CFrameElemTypeDef def;
      ElemTypes().GetElemType(typeId, &def, true);
      const Vec3D plan{-x.y, x.x, 0};
      const Vec3D normal = plan * std::sin(tilt) + Vec3D{0, 0, -1} * std::cos(tilt);
      double offset = 0;
      const std::size_t n = def.layers.size() > 1 ? def.layers.size() : 1;
      for (std::size_t i = 0; i < n; ++i) {
        auto layer = std::make_unique<CFrameElem>(&element);
        CFrameElemSettings settings;
        const char* own = n > 1 ? def.layers[i].refId : typeId;
        CopyToField(settings.typeId, sizeof settings.typeId, own);
        if (n > 1) CopyToField(settings.compositeId, sizeof settings.compositeId, typeId);
        if (const char* type = n > 1 ? def.layers[i].GetAttr("type", false) : nullptr)
          CopyToField(settings.layerType, sizeof settings.layerType, type);
        layer->New(ctx, own, settings);
        if (n > 1) layer->layerDef = def.layers[i];
        layer->ModelGeoForEdit().SetRect(at + normal * offset, x, normal, length, height);
        const char* t = n > 1 ? def.layers[i].GetAttr("thickness", false) : nullptr;
        offset += t != nullptr ? std::atof(t) : 0.1;
        element.layers.push_back(std::move(layer));
      }
      element.Save();
      for (auto& layer : element.layers) made.push_back(layer->GetGuid());
    });
  }
  static std::vector<API_Guid> MakeElement(const char* typeId, const Vec3D& at = {0, 0, 0}, const Vec3D& x = {1, 0, 0},
                                           double length = 4, double height = 2.7, double tilt = 1.5707963267948966) {
    std::vector<API_Guid> made;
    EXPECT_EQ(BuildElement(made, typeId, at, x, length, height, tilt), NoError);
    return made;
  }
  static bool MakeElementQuiet(const char* typeId) {
    std::vector<API_Guid> made;
    return BuildElement(made, typeId) == NoError;
  }
  static HostElementRecord Record(const API_Guid& guid) {
    HostElementRecord rec{};
    kl::GetElemByGuidX(0, guid, rec);
    return rec;
  }

  // The board part from `partFile` loaded and the boards' kinds installed.
  void LoadBoards(const char* partFile) {
    Test().LoadLibrary(partFile);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards(Settings().Services());
  }
  // A 1.2 x 2.7 sheet, 12 mm, standing upright 1 m along x and boarding `layer`
  // (a member of it, listed among its boards); its GUID, or none when it failed.
  static API_Guid MakeLayerSheet(const API_Guid& layer) {
    API_Guid board{};
    Command([&](const CFrameCmdContext& ctx) {
      CFrameBoardPanel sheet;
      sheet.InitNewBoard(0, 1, 0.012, false);
      sheet.GetParams().SetNum("iTiltAngle", 1.5707963267948966);
      sheet.Elem().object.pos.x = 1;
      sheet.UpdatePlane(false);
      CklgeoPoly outline;
      outline.SetRect(0, 0, 1.2, 2.7);
      sheet.SetOutline(outline);
      sheet.GetRelations().Add(kRelMemberOf, layer);
      if (sheet.SaveElem(true, false) != kSaveCreated) return;
      CFrameElemParent element;
      if (!element.Open(ctx, layer)) return;
      element.FindLayerByGuid(layer)->Relations().Add(kRelLayerBoard, sheet.Guid());
      element.Save();
      board = sheet.Guid();
    });
    return board;
  }

  // The layer's tilt made no number in its stored settings block ("FRES"), as a
  // damaged disk or another writer may leave it: the element then opens with that
  // block refused, read-only for what depends on it.
  void DamageLayerTilt(const API_Guid& layer) {
    constexpr std::size_t kTiltAt = 120;  // the tilt's offset in the settings block
    const SpHost::Element* stored = Test().Host().Db().Find(layer);
    ASSERT_NE(stored, nullptr);
    ASSERT_FALSE(stored->userData().empty());
    SpHost::Element e = *stored;
    damagetest::Image image;
    ASSERT_TRUE(image.Parse(e.userData().begin()->second.bytes));
    damagetest::Chunk* settings = image.Find("FRES");
    ASSERT_NE(settings, nullptr);
    ASSERT_GE(settings->data.size(), kTiltAt + sizeof(double));
    const double nan = std::nan("");
    std::memcpy(&settings->data[kTiltAt], &nan, sizeof nan);
    e.userData().begin()->second.bytes = image.Build();
    Test().Host().MutableDb().Replace(e);
    ASSERT_TRUE(OpensDamaged(layer)) << "the element opens with its settings block refused";
  }
  // True when the layer's element opens with a block refused as damaged.
  static bool OpensDamaged(const API_Guid& layer) {
    bool refused = false;
    const GSErrCode err = Command([&](const CFrameCmdContext& ctx) {
      CFrameElemParent element;
      element.Open(ctx, layer);
      refused = element.DamagedLayer() != nullptr;
    });
    return err == NoError && refused;
  }

  Int32 layerPart = 0;
  bool olderPart = false;  // the element layer without "iVersion"
};

}  // namespace elemtest
