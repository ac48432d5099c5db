// The add-and-edit page's settings block "TBAE": 3000 bytes, version 0, kept in the
// main configuration file. Little-endian; all bytes not named below are zero.
//
// Invariants:
//   - every text field read from a stored block is terminated inside its own field;
//   - a stored block longer than 3000 bytes or of a version above 0 is never taken;
//   - presets are packed from slot 0, at most 20, the first empty name ends them.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "GSRoot/Definitions.hpp"

class CFrameConfigStore;
class CFrameServices;

namespace Tbae {
constexpr const char* kTag = "TBAE";
constexpr std::size_t kSize = 3000;
constexpr Int32 kVersion = 0;

constexpr std::size_t kPlankType = 0;  // char[32]
constexpr std::size_t kWidth = 32;     // float64 each
constexpr std::size_t kHeight = 40;
constexpr std::size_t kLevelRef = 52;  // int32
constexpr std::size_t kLevel = 56;
constexpr std::size_t kLength = 64;
constexpr std::size_t kTilt = 72;  // radians
constexpr std::size_t kRotation = 80;
constexpr std::size_t kLayer = 88;  // char[128], UTF-8
constexpr std::size_t kMaxLength = 216;
constexpr std::size_t kOldUsage = 224;    // char[32]
constexpr std::size_t kPickChoice = 256;  // uint8 each
constexpr std::size_t kAnchor = 260;
constexpr std::size_t kLevelPos = 261;
constexpr std::size_t kForceTypeId = 262;
constexpr std::size_t kTypeId = 264;  // char[32]
constexpr std::size_t kPresets = 344;
constexpr std::size_t kPresetSize = 120;
constexpr int kPresetCount = 20;
constexpr std::size_t kUsage = 2744;  // char[256]

// Within a preset.
constexpr std::size_t kPresetName = 0;
constexpr std::size_t kPresetBase = 32;
constexpr std::size_t kPresetWidth = 64;
constexpr std::size_t kPresetHeight = 72;
constexpr std::size_t kPresetMaxLength = 80;
constexpr std::size_t kPresetUsage = 88;

struct TextField {
  std::size_t offset;
  std::size_t width;
};
constexpr TextField kTextFields[] = {{kPlankType, 32}, {kLayer, 128}, {kOldUsage, 32}, {kTypeId, 32}, {kUsage, 256}};
}  // namespace Tbae

struct CFrameAddEditPreset {
  std::string name, base, usage;  // at most 31 bytes each
  double width = 0, height = 0, maxLength = 0;
};

class CFrameAddEditSettings {
 public:
  // Zero bytes; Read gives the defaults.
  CFrameAddEditSettings() = default;

  // The defaults (layer: the data file's default layer), then the configuration's
  // stored block taken as the invariants above allow, then the old usage text moved.
  void Read(const CFrameConfigStore& config);
  // Stores the block "TBAE" in the configuration.
  void Write(CFrameConfigStore& config) const;
  // The defaults with the layer given.
  void SetDefaults(const char* layer);
  // Takes a stored block (length, version) as Read does.
  void TakeStored(const void* data, UInt32 length, UInt32 version);

  double Real(std::size_t offset) const {
    double v;
    std::memcpy(&v, &bytes_[offset], sizeof v);
    return v;
  }
  void SetReal(std::size_t offset, double v) { std::memcpy(&bytes_[offset], &v, sizeof v); }
  Int32 Int(std::size_t offset) const {
    Int32 v;
    std::memcpy(&v, &bytes_[offset], sizeof v);
    return v;
  }
  void SetInt(std::size_t offset, Int32 v) { std::memcpy(&bytes_[offset], &v, sizeof v); }
  unsigned char Byte(std::size_t offset) const { return bytes_[offset]; }
  void SetByte(std::size_t offset, unsigned char v) { bytes_[offset] = v; }
  const char* Text(std::size_t offset) const { return reinterpret_cast<const char*>(&bytes_[offset]); }
  // Copies the text into the field, cut to width − 1 bytes and terminated.
  void SetText(std::size_t offset, std::size_t width, const std::string& text);

  // The usage text in the host's code page; 256 bytes or more are logged (to the
  // services' log) and cut to 255.
  void SetUsage(const CFrameServices& services, const std::string& text);

  // Presets: slot 0..19; an empty name ends the list.
  int PresetCount() const;
  CFrameAddEditPreset Preset(int slot) const;
  void SetPreset(int slot, const CFrameAddEditPreset& preset);
  // The preset of the current values (type id text, plank type, sizes, usage).
  CFrameAddEditPreset CurrentPreset() const;
  // The current preset put first: a preset of the same name moves up, else every
  // preset moves down and the twentieth is dropped. An empty name saves nothing.
  void SavePresetFirst(const CFrameAddEditPreset& preset);

  const unsigned char* Data() const { return bytes_.data(); }

 private:
  void TerminateTexts();
  std::array<unsigned char, Tbae::kSize> bytes_{};
};
