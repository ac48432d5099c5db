// The convert tool's command: selected host elements (walls, columns, beams,
// windows, doors, slabs, roofs, steel sections) become timber planks of one plank
// type in one undo step. Each source is either deleted or keeps the block "FRCO"
// naming the plank made from it, so that converting it again replaces that plank
// instead of adding a second one.
//
// The settings block "TBCO" (304 bytes, version 0, little-endian):
//   0 char[32] plank type (material id), 32 int32 adjust-height entry (1 Top,
//   2 Middle, 3 Bottom), 36 int32 delete the sources, 40 int32 onto the chosen
//   layer (1) or the source's (0), 44 int32 greater measure to width, 48 char[128]
//   layer name, 176..303 zero. A stored block shorter than 304 bytes is ignored;
//   texts read from it end within their field.
//
// The block "FRCO" on a source (32 bytes, version 0): 0 the GUID of the plank made
// by the latest conversion, 16 the GUID of the element that wrote the block. A
// host copy of a converted element carries its original's block; it names another
// writer, so it deletes nothing and is written anew for the copy. The named plank
// is deleted only when it still exists as a timber plank of the add-on that no
// element layer owns.
//
// Guarantees: one undo step, all or nothing (a refused plank save or "FRCO" write
// takes back every plank and deletion of the command); elements that do not
// convert are skipped and not counted.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class CFrameServices;

constexpr const char* kConvertSettingsTag = "TBCO";
constexpr const char* kConvertInfoTag = "FRCO";

struct CFrameConvertSettings {
  static constexpr std::size_t kSize = 304;
  static constexpr std::size_t kPlankTypeOffset = 0;
  static constexpr std::size_t kPlankTypeSize = 32;
  static constexpr std::size_t kAdjustOffset = 32;
  static constexpr std::size_t kDeleteOffset = 36;
  static constexpr std::size_t kToLayerOffset = 40;
  static constexpr std::size_t kGreaterOffset = 44;
  static constexpr std::size_t kLayerNameOffset = 48;
  static constexpr std::size_t kLayerNameSize = 128;

  std::string plankType;
  Int32 adjustHeight = 1;
  bool deleteSources = false;
  bool toLayer = true;
  bool greaterToWidth = false;
  std::string layerName;

  // The block's bytes; texts cut to their field and terminated.
  std::array<unsigned char, kSize> ToBytes() const;
  // False (values unchanged) for a block shorter than kSize.
  bool FromBytes(const void* data, std::size_t size);
};

// The stored "TBCO" block into settings; false when there is none or it is short.
bool ReadConvertSettings(const CFrameServices& services, CFrameConvertSettings& settings);
void WriteConvertSettings(const CFrameServices& services, const CFrameConvertSettings& settings);

// The block "FRCO" (version 0).
struct CFrameConvertInfo {
  static constexpr std::size_t kSize = 32;
  static constexpr Int32 kVersion = 0;
  API_Guid plank{};
  API_Guid writer{};  // zero in blocks written before writers were recorded
};

// What one conversion run did.
struct CFrameConvertResult {
  int created = 0;
  std::vector<API_Guid> planks;  // in the order made
  std::string text;              // "Created %d planks" with the count
};

// Converts the elements as one undoable command onto the layer (0: each source's
// own) and selects the new planks. A plank type the materials file does not hold
// changes nothing (NoError, nothing created, no text). Answers the host's or the
// command's error; silent logs a failure instead of alerting.
GSErrCode ConvertElements(const CFrameServices& services, const std::vector<API_Guid>& elements,
                          const CFrameConvertSettings& settings, Int32 layer, CFrameConvertResult* result,
                          bool silent = false);

// The page's command on the host selection with the stored settings: the plank
// library part must be loaded, the chosen layer usable. Answers as ConvertElements.
GSErrCode ConvertSelection(const CFrameServices& services, const CFrameConvertSettings& settings, Int32 layer,
                           CFrameConvertResult* result);
