/*
 * Converts the cover tool's fixed-size text fields to strings and back, and keeps the tool
 * settings as one block of the config store. A read works out the material and storey indices
 * again from the stored names, so the names carry over between projects and the stored indices do
 * not matter.
 */
#include "Cladding/CoverSide.hpp"

#include <algorithm>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/StoryInfo.hpp"
#include "SpText/XmlEscapes.hpp"

// The text ends at its first zero byte and is cut to size - 1 bytes, so a 64-byte field takes up
// to 63 and the zero fill leaves the terminator. The test for size 0 must come before size - 1,
// which would wrap.
void CopyUtf8Field(char* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  if (size == 0) return;
  const std::size_t n = Utf8CutLength(std::string_view(text.data(), strnlen(text.c_str(), text.size())), size - 1);
  std::memcpy(field, text.data(), n);
}

std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

std::string CFrameCoverSide::TypeId() const { return FieldText(typeId, sizeof typeId); }
std::string CFrameCoverSide::Material() const { return FieldText(material, sizeof material); }
void CFrameCoverSide::SetTypeId(const std::string& id) { CopyUtf8Field(typeId, sizeof typeId, id); }
void CFrameCoverSide::SetMaterial(const std::string& name) { CopyUtf8Field(material, sizeof material, name); }

std::string CFrameCoverToolSettings::StoreyName() const { return FieldText(storeyName, sizeof storeyName); }
void CFrameCoverToolSettings::SetStoreyName(const std::string& name) {
  CopyUtf8Field(storeyName, sizeof storeyName, name);
}

// Index 0 means the name was not found. An empty or unknown name then gets the Object tool's
// default material, or 0 if the defaults cannot be read.
Int32 CoverMaterialIndex(const std::string& name) {
  if (!name.empty())
    if (const Int32 index = kl::AttrIndexByName(HostAttrType::Material, name.c_str()); index != 0) return index;
  HostElementRecord defaults{};
  defaults.header.typeID = HostElemType::Object;
  if (HostElementGetDefaults(&defaults, nullptr) != NoError) return 0;
  return defaults.object.mat;
}

void FindCoverSettingsStorey(CFrameCoverToolSettings& settings) {
  kl::CAcadStoryInfo stories;
  Int16 index = 0;
  const std::string name = settings.StoreyName();
  const bool found = !name.empty() && stories.FindStoryByName(name.c_str(), index, false);
  // Index 0 can be a real storey too, so storeyFound tells it from the fallback.
  settings.storeyIndex = found ? index : 0;
  settings.storeyFound = found ? 1 : 0;
}

void ReadCoverToolSettings(const CFrameServices& services, CFrameCoverToolSettings& settings) {
  std::memset(&settings, 0, kCoverToolReadSize);
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(kCoverToolTag, &header, 1);
  if (data != nullptr && header != nullptr)
    std::memcpy(&settings, data, std::min<std::size_t>(header->length, kCoverToolReadSize));
  // Texts end within their fields whatever the block held.
  for (CFrameCoverSide* side : {&settings.side1, &settings.side2}) {
    // Not a no-op: a field filled to its last byte gives that byte up for the terminator.
    side->SetTypeId(side->TypeId());
    side->SetMaterial(side->Material());
    side->materialIndex = CoverMaterialIndex(side->Material());
  }
  settings.SetStoreyName(settings.StoreyName());
  // Searches by storey name, so it follows the line that ends that text.
  FindCoverSettingsStorey(settings);
}

void WriteCoverToolSettings(const CFrameServices& services, const CFrameCoverToolSettings& settings) {
  services.Config().SetBlock(kCoverToolTag, Int32(sizeof settings), 0, &settings, 1);
}
