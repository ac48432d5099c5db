// The element benchmarks' host: the timber plank with one material, the element
// layer part and an element type catalogue in the user's folder; and a command run
// that throws with its failure's text, since a benchmark of a failed command
// measures nothing.
#pragma once
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "BenchTimberHost.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/OpEnv.hpp"

namespace elembench {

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

}  // namespace elembench
