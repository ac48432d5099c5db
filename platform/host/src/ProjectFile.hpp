// The project file as bytes: the model in tagged, length-prefixed sections.
// Internal to sp_host (Host::SaveProject and Host::LoadProject put it in files).
//
//   file     = "SPPJ", u32 format version (5), section*
//            | "SPPZ", u64 unpacked size, deflated bytes of an "SPPJ" file
//   section  = 4-byte tag, u32 section version, u64 payload length, payload
//
// Each part of the model has its own section with one writer and one reader
// (ProjectFile.cpp lists them); a part grows by a new section version or a new
// section. A section this host does not know is skipped and kept as it was read,
// and written back after the known ones when the project is saved, so a newer
// host's additions survive an older one. Files of format versions 1 to 4 (one
// positional layout) are still read (ProjectFileOld.cpp).
#pragma once
#include <string>
#include <vector>

#include "SpHost/Model.hpp"

namespace SpHost {

// A section of a project file that this host does not know.
struct KeptSection {
  char tag[4] = {};
  UInt32 version = 0;
  std::string payload;
};

// A project file is never larger than this: larger files are refused when loading,
// and a model that would need more is not saved.
constexpr size_t kMaxProjectBytes = size_t(1) << 30;  // 1 GiB

// The project file's bytes; deleted elements only with `keepDeleted`; never packed
// without `pack` (bytes compared or read again at once, not stored).
std::string WriteProjectBytes(const Model& m, const std::vector<KeptSection>& kept, bool keepDeleted = false,
                              bool pack = true);
// Reads a project file's bytes. On failure answers false with what is wrong and
// where (section, record, field, byte) in `error`, and leaves `model` and `kept` as
// they were.
bool ReadProjectBytes(const std::string& bytes, Model& model, std::vector<KeptSection>& kept, std::string& error);

}  // namespace SpHost
