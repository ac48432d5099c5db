// The add-on's settings record "FRS1": 1296 bytes, little-endian, zero where
// nothing is stored. The offsets below are the record's; the pages that own a
// field give it its meaning. Every text field is kept terminated inside its own
// width, whatever the file held, so that no reader runs into the next field.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>

#include "GSRoot/Definitions.hpp"

namespace Frs1 {

constexpr std::size_t kSize = 1296;

// Open flags of the palettes at the last save.
constexpr std::size_t kPlankOpen = 0;
constexpr std::size_t kElementOpen = 1;
constexpr std::size_t kUpdateOff = 2;  // update automation off (1) / on (0)
constexpr std::size_t kWeatherboardOpen = 3;
constexpr std::size_t kMainOpen = 4;
constexpr std::size_t kFoundationOpen = 5;
constexpr std::size_t kTrussOpen = 6;
constexpr std::size_t kMachiningOpen = 7;
constexpr std::size_t kDataFolder = 8;         // 256-byte text, UTF-8
constexpr std::size_t kDataFolderFirst = 264;  // search the selected data folder first
constexpr std::size_t kDumpSwitch = 271;
constexpr std::size_t kPlankPage = 272;  // int32 each
constexpr std::size_t kElementPage = 276;
constexpr std::size_t kWeatherboardPage = 280;
constexpr std::size_t kMainPage = 284;
constexpr std::size_t kTrussPage = 292;
constexpr std::size_t kMachiningPage = 296;
constexpr std::size_t kDimPageMode = 300;   // plank page 9: 1 dimension tool, else drawings
constexpr std::size_t kLanguage = 308;      // 4-byte text: "Eng", "Fin", ... or empty
constexpr std::size_t kRenderPath = 384;    // 256-byte text
constexpr std::size_t kUserFolder = 640;    // 256-byte text, UTF-8; empty = default
constexpr std::size_t kPrintLayout = 896;   // 128-byte texts
constexpr std::size_t kMasterLand = 1024;
constexpr std::size_t kMasterPort = 1152;
constexpr std::size_t kFoldersUtf8 = 1280;  // folder texts are UTF-8; every save writes 1
constexpr std::size_t kFasciaOpen = 1281;

struct TextField {
  std::size_t offset;
  std::size_t width;
};
constexpr TextField kTextFields[] = {{kDataFolder, 256}, {kLanguage, 4},      {kRenderPath, 256}, {kUserFolder, 256},
                                     {kPrintLayout, 128}, {kMasterLand, 128}, {kMasterPort, 128}};

}  // namespace Frs1

// The record's bytes with typed access at the offsets above.
struct CFrameSettingsBlock {
  std::array<unsigned char, Frs1::kSize> bytes{};

  unsigned char& Byte(std::size_t offset) { return bytes[offset]; }
  unsigned char Byte(std::size_t offset) const { return bytes[offset]; }
  Int32 GetInt(std::size_t offset) const {
    Int32 v;
    std::memcpy(&v, &bytes[offset], sizeof v);
    return v;
  }
  void SetInt(std::size_t offset, Int32 v) { std::memcpy(&bytes[offset], &v, sizeof v); }
  const char* Text(std::size_t offset) const { return reinterpret_cast<const char*>(&bytes[offset]); }
  char* Text(std::size_t offset) { return reinterpret_cast<char*>(&bytes[offset]); }
  // Copies text into the field of that offset, cut to the field and terminated.
  void SetText(std::size_t offset, const char* text);
  // Terminates every text field at its last byte.
  void TerminateTexts();
  void Clear() { bytes.fill(0); }
};
