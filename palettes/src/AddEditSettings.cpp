// The settings block of the add-and-edit page.
#include "Palettes/AddEditSettings.hpp"

#include <algorithm>

#include "Core/BlocksXml.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"

namespace {
// Keeps the page's values in one flat byte block with fixed offsets, so the block can go to the
// configuration store and back as it is. Read lays down the defaults first, then TakeStored copies
// the stored bytes over them and repairs the texts. The presets are slots in the same block and
// form a list, last saved first, that ends at the first slot with an empty name.
constexpr double kDefaultWidth = 0.1;
constexpr double kDefaultHeight = 0.05;
constexpr double kDefaultLength = 1.0;
constexpr double kDefaultMaxLength = 15.0;
constexpr Int32 kLevelRefProjectZero = 1;
constexpr unsigned char kDefaultAnchor = 8;
constexpr unsigned char kDefaultLevelPos = 3;
constexpr std::size_t kShortText = 32;
constexpr Int32 kStrIdTooLong = 285;
}  // namespace

void CFrameAddEditSettings::SetText(std::size_t offset, std::size_t width, const std::string& text) {
  // Zeroing the field first removes the tail of a longer old text. At most width - 1 bytes are
  // copied, so the last byte stays as terminator; width must be at least 1.
  std::memset(&bytes_[offset], 0, width);
  std::memcpy(&bytes_[offset], text.data(), std::min(text.size(), width - 1));
}

// Stored bytes may lack terminators, and the texts are read as C strings, so the last byte of each
// field is forced to zero.
void CFrameAddEditSettings::TerminateTexts() {
  for (const Tbae::TextField& f : Tbae::kTextFields) bytes_[f.offset + f.width - 1] = 0;
  for (int slot = 0; slot < Tbae::kPresetCount; ++slot) {
    const std::size_t at = Tbae::kPresets + std::size_t(slot) * Tbae::kPresetSize;
    for (std::size_t field : {Tbae::kPresetName, Tbae::kPresetBase, Tbae::kPresetUsage})
      bytes_[at + field + kShortText - 1] = 0;
  }
}

void CFrameAddEditSettings::SetDefaults(const char* layer) {
  bytes_.fill(0);
  SetReal(Tbae::kWidth, kDefaultWidth);
  SetReal(Tbae::kHeight, kDefaultHeight);
  SetInt(Tbae::kLevelRef, kLevelRefProjectZero);
  SetReal(Tbae::kLength, kDefaultLength);
  SetText(Tbae::kLayer, 128, layer != nullptr ? layer : "");
  SetReal(Tbae::kMaxLength, kDefaultMaxLength);
  SetByte(Tbae::kAnchor, kDefaultAnchor);
  SetByte(Tbae::kLevelPos, kDefaultLevelPos);
}

void CFrameAddEditSettings::TakeStored(const void* data, UInt32 length, UInt32 version) {
  // A shorter block replaces only its own length and leaves the defaults behind it; a longer block
  // or a higher version is ignored whole.
  if (data != nullptr && length > 0 && length <= Tbae::kSize && version <= UInt32(Tbae::kVersion))
    std::memcpy(bytes_.data(), data, std::size_t(length));
  TerminateTexts();
  // Moves a usage to the wide field when only the old one is filled. Clearing the old one keeps it
  // from coming back after the user empties the usage.
  if (Text(Tbae::kOldUsage)[0] != '\0' && Text(Tbae::kUsage)[0] == '\0') {
    SetText(Tbae::kUsage, 256, Text(Tbae::kOldUsage));
    std::memset(&bytes_[Tbae::kOldUsage], 0, kShortText);
  }
}

void CFrameAddEditSettings::Read(const CFrameConfigStore& config) {
  const char* layer = Blocks().Root().GetChildByPath("settings/misc").GetAttr("defaultlayer");
  SetDefaults(layer);
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(Tbae::kTag, &header, 1);
  if (data != nullptr && header != nullptr)
    TakeStored(data, header->length, header->version);
  else
    TakeStored(nullptr, 0, 0);
}

void CFrameAddEditSettings::Write(CFrameConfigStore& config) const {
  config.SetBlock(Tbae::kTag, Int32(Tbae::kSize), Tbae::kVersion, bytes_.data(), 1);
}

void CFrameAddEditSettings::SetUsage(const CFrameServices& services, const std::string& text) {
  const std::size_t width = 256;
  // 255 bytes still fit beside the terminator; from 256 on the length is logged and SetText cuts
  // the text.
  if (text.size() >= width) services.LogRes(nullptr, kStrIdTooLong, int(text.size()), int(width));
  SetText(Tbae::kUsage, width, text);
}

int CFrameAddEditSettings::PresetCount() const {
  int n = 0;
  while (n < Tbae::kPresetCount && Preset(n).name.size() > 0) ++n;
  return n;
}

CFrameAddEditPreset CFrameAddEditSettings::Preset(int slot) const {
  CFrameAddEditPreset p;
  if (slot < 0 || slot >= Tbae::kPresetCount) return p;
  const std::size_t at = Tbae::kPresets + std::size_t(slot) * Tbae::kPresetSize;
  p.name = Text(at + Tbae::kPresetName);
  p.base = Text(at + Tbae::kPresetBase);
  p.usage = Text(at + Tbae::kPresetUsage);
  p.width = Real(at + Tbae::kPresetWidth);
  p.height = Real(at + Tbae::kPresetHeight);
  p.maxLength = Real(at + Tbae::kPresetMaxLength);
  return p;
}

void CFrameAddEditSettings::SetPreset(int slot, const CFrameAddEditPreset& p) {
  if (slot < 0 || slot >= Tbae::kPresetCount) return;
  const std::size_t at = Tbae::kPresets + std::size_t(slot) * Tbae::kPresetSize;
  SetText(at + Tbae::kPresetName, kShortText, p.name);
  SetText(at + Tbae::kPresetBase, kShortText, p.base);
  SetText(at + Tbae::kPresetUsage, kShortText, p.usage);
  SetReal(at + Tbae::kPresetWidth, p.width);
  SetReal(at + Tbae::kPresetHeight, p.height);
  SetReal(at + Tbae::kPresetMaxLength, p.maxLength);
}

CFrameAddEditPreset CFrameAddEditSettings::CurrentPreset() const {
  CFrameAddEditPreset p;
  // Cut to the 31 bytes a slot can hold, so that SavePresetFirst finds this name again when it
  // compares.
  p.name = std::string(Text(Tbae::kTypeId)).substr(0, kShortText - 1);
  p.base = std::string(Text(Tbae::kPlankType)).substr(0, kShortText - 1);
  p.usage = std::string(Text(Tbae::kUsage)).substr(0, kShortText - 1);
  p.width = Real(Tbae::kWidth);
  p.height = Real(Tbae::kHeight);
  p.maxLength = Real(Tbae::kMaxLength);
  return p;
}

void CFrameAddEditSettings::SavePresetFirst(const CFrameAddEditPreset& preset) {
  // An empty name in slot 0 would make PresetCount return 0 and hide the whole list.
  if (preset.name.empty()) return;
  int from = Tbae::kPresetCount - 1;  // the slot that is overwritten by the shift
  for (int slot = 0; slot < Tbae::kPresetCount; ++slot)
    if (Preset(slot).name == preset.name) {
      from = slot;
      break;
    }
  // Runs downwards so that each slot is copied before it is overwritten. Saving C into A, B, C
  // gives from = 2: B moves to slot 2, A to slot 1, and C goes into slot 0.
  for (int slot = from; slot > 0; --slot) SetPreset(slot, Preset(slot - 1));
  SetPreset(0, preset);
}
