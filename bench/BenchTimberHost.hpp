// What the add-on's benchmarks share: a stand-in host with the timber plank part
// (the parameters the plank kind reads, a new plank's defaults) and a materials
// file of the benchmark's own, the add-on's core started on it.
#pragma once
#include <fstream>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Lifecycle.hpp"
#include "Plank/PlankTimber.hpp"
#include "KlHost/LibParts.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/TestHost.hpp"
#include "SpXml/XMLItem.hpp"

namespace benchhost {

// The timber plank's parameters; planks are 2.4 m long and 0.045 wide unless placed.
inline std::vector<SpHost::Param> TimberParams(double height) {
  using SpHost::NumberParam;
  std::vector<SpHost::Param> p;
  for (const char* n : {"iBegX", "iBegY", "iBegZ", "iEndY", "iEndZ", "zzyzx", "iLen", "iMaxLen", "iMatFixLen"})
    p.push_back(NumberParam(n, HostParType::Length, 0));
  p.push_back(NumberParam("iEndX", HostParType::Length, 2.4));
  p.push_back(NumberParam("iWidth", HostParType::Length, 0.045));
  p.push_back(NumberParam("iHeight", HostParType::Length, height));
  for (const char* n : {"iTiltAngle", "iRotAngle"}) p.push_back(NumberParam(n, HostParType::Angle, 0));
  for (const char* n : {"iTiltAngleConverted", "iMatShape", "iIsProjOnly", "iProfBlock", "iProfY1", "iProfY2"})
    p.push_back(NumberParam(n, HostParType::Integer, 0));
  for (const char* n : {"iMatId", "iMatIdBase", "iUsageId", "iQuality"}) p.push_back(SpHost::TextParam(n, u""));
  p.push_back(SpHost::NumberArrayParam("iMc", HostParType::RealNum, 1, 16, std::vector<double>(16, 0.0)));
  p.push_back(SpHost::TextArrayParam("iMcStr", 1, 0, {u""}));
  p.push_back(SpHost::NumberArrayParam("iMatProfileTbl", HostParType::RealNum, 1, 3, {0, 0, 0}));
  return p;
}

// Starts the core on the host with the timber part (section 0.045 × height) and the
// materials file `blocks`; answers the part's library index.
inline Int32 StartWithTimberPart(SpTest::TestHost& test, double height, const char* blocks) {
  ResetLifecycleForTest(Settings());
  XMLItem::SetGlobalOptions(true, false, true);
  EnvOwn().InitLanguageRecord();
  const Int32 part = test.AddLibPart(SpHost::MakeLibPart(
      HostLibType::Object, u"Timber plank", GS::Guid(TimberPlankGuid()), 0.045, height, TimberParams(height)));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName)) << blocks;
  Blocks().Load(false);
  return part;
}

// Starts the core as StartWithTimberPart does, with the data folder's own timber
// plank part (every parameter the add-on knows, projection copies' included).
inline Int32 StartWithDataTimberPart(SpTest::TestHost& test, const char* blocks) {
  ResetLifecycleForTest(Settings());
  XMLItem::SetGlobalOptions(true, false, true);
  EnvOwn().InitLanguageRecord();
  const Int32 part = test.TimberPlankPart();
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName)) << blocks;
  Blocks().Load(false);
  return part;
}

}  // namespace benchhost
