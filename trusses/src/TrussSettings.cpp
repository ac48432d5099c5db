// The truss page's settings record (Trusses/TrussSettings.hpp).
#include "Trusses/TrussSettings.hpp"

#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Core/ConfigStore.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/StoryInfo.hpp"

namespace {
// The block's version: a block of another version is not read.
constexpr Int32 kSettingsVersion = 0;
}  // namespace

void CFrameTrussSettings::SetDefaults(CFrameTrussSettings& s) {
  s = CFrameTrussSettings{};
  s.thickness = kDefaultThickness;
  s.wireOther = 1;
  HostElementRecord object{};
  object.header.typeID = HostElemType::Object;
  if (HostElementGetDefaults(&object, nullptr) != NoError) return;
  s.level = object.object.level + kl::GetStoryLevel(object.header.floorInd);
  s.lineContour = object.object.ltypeInd;
  s.penContour = object.object.pen;
  s.material = object.object.mat;
  if (kl::GetAttrName(HostAttrType::Layer, object.header.layer, s.layerName, sizeof s.layerName) != NoError)
    s.layerName[0] = '\0';
  s.layerName[sizeof s.layerName - 1] = '\0';
}

bool CFrameTrussSettings::ReadBlock(const CFrameConfigStore& config) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kTrussSettingsTag, &header, 1);
  if (data == nullptr || header == nullptr || header->version != kSettingsVersion) return false;
  // The block is outside input: what it holds is checked before the page uses it.
  const CFrameTrussSettings before = *this;
  std::memcpy(this, data, header->length < kSize ? header->length : kSize);
  layerName[sizeof layerName - 1] = '\0';
  if (!std::isfinite(thickness)) thickness = before.thickness;
  if (!std::isfinite(level)) level = before.level;
  // 0 is the default's "first entry"; a code beyond the level input's 16 is entry 1.
  if (levelRef < 0 || levelRef > 16) levelRef = 1;
  return true;
}

void CFrameTrussSettings::StoreBlock(CFrameConfigStore& config) const {
  config.SetBlock(kTrussSettingsTag, Int32(kSize), kSettingsVersion, this, 1);
}
