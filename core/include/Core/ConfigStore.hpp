// CFrameConfigStore: the configuration file "SparvikMain.cfg" and the settings
// record it carries, and the rules that find the add-on's data files from it.
// The file is a chunk store: its "FRS1" chunk is the settings record, the other
// chunks are the tool pages' blocks (four-letter tags).
//
// Guarantees:
//   - the record is zero until the first read and always holds terminated texts
//     (Frs1::kTextFields); its folder texts are UTF-8 after a read;
//   - the file is written only whole, beside the old one and renamed over it, and
//     always with the record as it is at the moment of writing;
//   - a missing or malformed file reads as an empty store and a zero record;
//   - paths are cut to 259 bytes, as the host's file calls take them.
// The store knows nothing of the palettes, the log or the host's events: the
// settings object (CFrameSettings) adds those around it.
#pragma once
#include <string>

#include "Core/SettingsBlock.hpp"
#include "GSRoot/Definitions.hpp"
#include "KlHost/ChunkStore.hpp"

constexpr const char* kCfgFileName = "SparvikMain.cfg";
constexpr const char* kCfgTag = "FRS1";

class CFrameConfigStore {
 public:
  CFrameConfigStore() = default;
  CFrameConfigStore(const CFrameConfigStore&) = delete;
  CFrameConfigStore& operator=(const CFrameConfigStore&) = delete;

  // Reads the file at path into the store and the record (see the guarantees).
  void Read(const std::string& path);
  // The record stored as the "FRS1" chunk (folder texts marked UTF-8).
  void StoreRecord();
  // The record stored and the whole store written to the file read; false when
  // the write failed (the caller reports it).
  bool Write();
  const std::string& Path() const { return path_; }
  kl::CAcadChunkStore& Chunks() { return store_; }

  // With flag bit 0, the data of the tag's first chunk and its header; else null
  // (and a null header).
  const void* GetBlock(const char* tag, const kl::CAcadChunk** header, Int32 flags) const;
  // With flag bit 0 stores the data under the tag, else removes the tag's chunk.
  void SetBlock(const char* tag, Int32 length, Int32 version, const void* data, Int32 flags);
  // The tags of the add-on's own blocks; a script's option set may not use them.
  static bool IsReservedTag(const char* tag);

  CFrameSettingsBlock& Record() { return block_; }
  const CFrameSettingsBlock& Record() const { return block_; }

  // --- data files --------------------------------------------------------------------
  // The path of the materials file, the anchor of the derived data folder.
  void SetBlocksPath(const std::string& path) { blocksPath_ = path; }
  // The "SparvikData" folder beside the materials file's folder when it exists,
  // else the built-in default.
  std::string DerivedDataFolder() const;
  // The record's user settings folder when it is set and exists, else the host's
  // special folder 5 (empty when the host has none).
  std::string UserFolder() const;
  // The data file's path: with userFolderFirst the user folder's when it holds the
  // file (or no name is given), else the first of the data folders (the chosen one
  // first when the record says so, the derived one) that holds it. False when none
  // does; the path then names the file in the preferred folder.
  bool FindDataFile(const char* name, std::string& path, bool userFolderFirst) const;

  // Back to the state at load: no path, an empty store and a zero record.
  void Clear();

 private:
  std::string path_;
  kl::CAcadChunkStore store_;
  std::string blocksPath_;
  CFrameSettingsBlock block_;
};
