// The element benchmarks' host: the timber plank with one material, the element
// layer part and an element type catalogue in the user's folder; a command run
// that throws with its failure's text, since a benchmark of a failed command
// measures nothing; and the framed wall the element benchmarks share: a host wall
// with a window every 3 m and a wall element built from it.
#pragma once
#include <sched.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchTimberHost.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "DG/DialogResource.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Resources.hpp"

namespace elembench {

// Keeps this thread on the processor it runs on now, so every size of a benchmark
// that prints ratios between sizes runs on one processor: the processors of a
// virtual machine need not be alike (one can run a third slower than another),
// and a thread moved between sizes would print that difference as growth.
inline void StayOnThisProcessor() {
  static const bool pinned = [] {
    const int cpu = sched_getcpu();
    if (cpu < 0) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
  }();
  (void)pinned;
}

// The processor time this thread has used, in seconds: on a shared machine a
// round's wall time counts the other builds' turns too.
inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr const char* kBlocks = R"(<sparvik><materials>
<material id="C24-45x145" shape="rect" thickness="0.045" height="0.145" maxlen="6"/>
</materials></sparvik>)";

// Three layer types and the composite "W3" made of them, its core the master.
constexpr const char* kThreeLayerCatalogue = R"(<sparvik><elem><elemtypes>
<elemtype id="L-OUT"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-CORE"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="L-IN"><layers><layer thickness="0.013"/></layers></elemtype>
<elemtype id="W3"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

// Starts the host with the timber plank (answered: its part index) and the element
// layer part, and loads `catalogue` as the user's element types.
inline Int32 StartElementHost(SpTest::TestHost& test, const char* catalogue) {
  const Int32 timber = benchhost::StartWithTimberPart(test, 0.145, kBlocks);
  test.ElementLayerPart();
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName)) << catalogue;
  ResetElemTypesForTest();
  ElemTypes().Load(false);
  // Generation runs through the shipped steps, as the module installs them.
  static CFrameElemGenerationSteps steps;
  SetGenerationSteps(&steps);
  return timber;
}

// Runs work as one command in a fresh environment; throws when the command failed.
inline void Run(const std::function<void()>& work) {
  CFrameOpEnv env;
  std::string why = "a command failed";
  const auto guarded = [&] {
    try {
      work();
    } catch (const std::exception& e) {
      why += std::string(": ") + e.what();
      throw;
    }
  };
  if (RunEnvCommand(env, false, guarded, true) != NoError) throw std::runtime_error(why);
}

// The framed wall's windows: 1.2 x 1.2 at sill 0.9, the first at half the spacing.
constexpr double kWindowEvery = 3;
// An element layer's "iRotY" that stands it upright along its wall.
constexpr double kQuarterTurn = 1.5707963267948966;

// A framed core layer's rules: a bottom and a top plate, studs every 0.6 with king
// studs, headers and sills at the openings. `extra` follows the layers inside the
// type (an <elemweight> block, say).
inline std::string FramedCoreType(const char* id, const char* extra = "") {
  return std::string("<elemtype id=\"") + id + R"("><layers><layer type="core" thickness="0.145">
  <planks group="bottom" axis="x" skipaxis="1"><material id="C24-45x145"/>
    <force><parallel x2off="0" handleto1="-thickness"/></force></planks>
  <planks group="top" axis="x" skipaxis="1"><material id="C24-45x145"/>
    <force><parallel x1off="0" handleto1="thickness"/></force></planks>
  <planks group="vertical" axis="y" spacing="0.6" framingrule="1" opening_parallel="1" opening_normal="1">
    <material id="C24-45x145"/>
    <opening_side><material id="C24-45x145"/></opening_side>
    <opening_top><material id="C24-45x145"/></opening_top>
    <opening_bot><material id="C24-45x145"/></opening_bot>
  </planks>
</layer></layers>)" + extra + "</elemtype>\n";
}

// A catalogue with the three-layer wall type "W3": the board layers "L-OUT" and
// "L-IN" around the framed core "L-CORE" (`coreExtra` as in FramedCoreType).
inline std::string ThreeLayerWallCatalogue(const char* coreExtra = "") {
  return std::string("<sparvik><elem><elemtypes>") + FramedCoreType("L-CORE", coreExtra) +
         R"(<elemtype id="L-OUT"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-IN"><layers><layer thickness="0.013"/></layers></elemtype>
<elemtype id="W3"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype></elemtypes></elem></sparvik>)";
}

// Thrown at the end of a round that must leave the model as it found it.
struct RollBack : std::exception {
  const char* what() const noexcept override { return "rolled back"; }
};

// A host wall along x from (0, y), 0.2 thick and 2.7 high, with a window every
// kWindowEvery; its GUID.
inline API_Guid MakeWallWithWindows(SpTest::TestHost& test, double length, double y = 0) {
  const Int32 windowPart = test.AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1.2,
                                                                1.2, SpHost::OpeningOversizeParams()));
  const API_Guid wall = test.Create(SpHost::MakeWall({0, y}, {length, y}, 0.2, 2.7, 0));
  for (double at = kWindowEvery / 2; at < length; at += kWindowEvery)
    test.Create(SpHost::MakeOpening(HostElemType::Window, wall, windowPart, at, 1.2, 1.2, 0.9));
  return wall;
}

// An element on the wall, one upright layer per type in order (of the composite
// type when one is given), its layers named from `ids` when given; saved in a
// command of its own. The layers' GUIDs.
inline std::vector<API_Guid> MakeWallElement(const API_Guid& wall, const std::vector<const char*>& types,
                                             const char* composite = nullptr, const char* ids = nullptr) {
  std::vector<API_Guid> layers;
  Run([&] {
    CFrameElemParent element;
    for (const char* type : types) {
      auto made = std::make_unique<CFrameElem>(&element);
      CFrameElemSettings settings;
      CopyToField(settings.typeId, sizeof settings.typeId, type);
      if (composite != nullptr) CopyToField(settings.compositeId, sizeof settings.compositeId, composite);
      made->New(GetOpEnvX().Context(), type, settings);
      made->Params().SetNum("iRotY", kQuarterTurn);
      element.layers.push_back(std::move(made));
    }
    element.RebuildFromSources({wall});
    if (ids != nullptr) element.SetLayerIds(ids);
    element.Save();
    for (const auto& layer : element.layers) layers.push_back(layer->GetGuid());
  });
  return layers;
}

// An element of the type as rectangles `length` x `height` along x, a composite's
// layers stacked along the plan normal by their thicknesses (0.1 when a layer names
// none) and typed as the composite says; a single layer of layerType when given.
// Upright layers stand along their wall ("iRotY" a quarter turn). Saved in a command
// of its own; the layers' GUIDs.
inline std::vector<API_Guid> MakeRectElement(const char* typeId, double length, double height,
                                             const char* layerType = nullptr, bool upright = true) {
  std::vector<API_Guid> made;
  Run([&] {
    CFrameElemParent element;
    CFrameElemTypeDef def;
    ElemTypes().GetElemType(typeId, &def, true);
    const std::size_t n = def.layers.size() > 1 ? def.layers.size() : 1;
    double offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
      auto layer = std::make_unique<CFrameElem>(&element);
      CFrameElemSettings settings;
      const char* own = n > 1 ? def.layers[i].refId : typeId;
      CopyToField(settings.typeId, sizeof settings.typeId, own);
      if (n > 1) CopyToField(settings.compositeId, sizeof settings.compositeId, typeId);
      if (const char* type = n > 1 ? def.layers[i].GetAttr("type", false) : layerType)
        CopyToField(settings.layerType, sizeof settings.layerType, type);
      layer->New(GetOpEnvX().Context(), own, settings);
      if (n > 1) layer->layerDef = def.layers[i];
      if (upright) layer->Params().SetNum("iRotY", kQuarterTurn);
      layer->ModelGeoForEdit().SetRect({0, offset, 0}, {1, 0, 0}, {0, 1, 0}, length, height);
      const char* t = n > 1 ? def.layers[i].GetAttr("thickness", false) : nullptr;
      offset += t != nullptr ? std::atof(t) : 0.1;
      element.layers.push_back(std::move(layer));
    }
    element.Save();
    for (auto& layer : element.layers) made.push_back(layer->GetGuid());
  });
  return made;
}

// A benchmark scene's host: started with the catalogue (and the add-on's dialog
// resources, which a script host's options dialog needs, when asked), its element
// types and materials forgotten when the scene goes.
struct SceneHost {
  SpTest::TestHost test;

  explicit SceneHost(const char* catalogue, bool dialogs = false) {
    StartElementHost(test, catalogue);
    if (dialogs && !DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder()).empty())
      throw std::runtime_error("the dialog resources do not load");
  }
  ~SceneHost() {
    ResetElemTypesForTest();
    ResetBlocksForTest();
  }
  SceneHost(const SceneHost&) = delete;
  SceneHost& operator=(const SceneHost&) = delete;
};

// Frames the element of the layer in a command of its own (its planks made anew and
// saved); the planks of all its layers.
inline std::size_t FrameElement(const API_Guid& layer) {
  std::size_t planks = 0;
  Run([&] {
    CFrameElemParent element;
    if (!element.Open(GetOpEnvX().Context(), layer)) throw std::runtime_error("the element does not open");
    CFrameProjSettings settings;
    if (!UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, true))
      throw std::runtime_error("no planks");
    element.Save();
    element.OpenPlanks(false, true);
    for (const auto& l : element.layers)
      if (l->Planks() != nullptr) planks += l->Planks()->Planks().size();
  });
  return planks;
}

// An element "W3" of three layers whose core holds `planks` planks laid side by side
// between x 0.1 and 1.0, each 2.4 m long along x, listed as the core's own: a plane
// x = 1.3 crosses every one.
struct PlankRowScene {
  SceneHost host{kThreeLayerCatalogue};
  std::vector<API_Guid> layers;

  explicit PlankRowScene(int planks) {
    const Int32 timber = host.test.Host().Db().FindLibPartByGuid(GS::Guid(TimberPlankGuid()));
    layers = MakeRectElement("W3", 4, 2.7);
    std::vector<API_Guid> made;
    for (int j = 0; j < planks; ++j)
      made.push_back(host.test.Create(
          SpHost::MakeObject(timber, API_Coord{0.1 + 0.9 * j / planks, 0.001 * j}, 0, 0.045, 0.145)));
    Run([&] {
      CFrameElemParent element;
      if (!element.Open(GetOpEnvX().Context(), layers[0])) throw std::runtime_error("the element does not open");
      CFrameElem& core = element.GetMasterElemX();
      for (const API_Guid& plank : made) {
        core.Relations().Add(kRelLayerPlank, plank);
        IFramePlankHandler* handler = GetPlankX(plank, true);
        if (handler == nullptr) throw std::runtime_error("a plank does not open");
        handler->GetRelations().Add(kRelMemberOf, core.GetGuid());
        handler->SaveElem(true, false);
      }
      element.Save();
    });
  }
};

}  // namespace elembench
