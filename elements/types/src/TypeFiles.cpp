// The file commands of the type list dialogs and their path blocks (TypeFiles.hpp).
#include "ElemTypes/TypeFiles.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "KlHost/UiServices.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/FileText.hpp"
#include "UserXmlFile.hpp"

namespace TypeFiles {

namespace {

constexpr Int32 kToolBlock = 1;
// The buffer a file dialog answers into: larger than a block's path, so that a longer
// choice comes back whole instead of being refused or cut.
constexpr std::size_t kChosenMax = 4096;

}  // namespace

const char* BlockTag(ETypeFileList list) {
  switch (list) {
    case ETypeFileList::Composites: return "FECC";
    case ETypeFileList::EdgeOffsets: return "FEOE";
    case ETypeFileList::OpeningOffsets: return "FEOO";
    case ETypeFileList::Corners: return "FECO";
  }
  return "FECC";
}

std::size_t BlockSize(ETypeFileList list) { return list == ETypeFileList::Corners ? kCornerSize : kFlaggedSize; }

std::string ReadPathBlock(const CFrameServices& services, ETypeFileList list) {
  std::array<char, kFlaggedSize> record{};
  const std::size_t size = BlockSize(list);
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(BlockTag(list), &header, kToolBlock);
  if (data == nullptr || header == nullptr || header->length <= 0) return std::string();
  std::memcpy(record.data(), data, std::min<std::size_t>(static_cast<std::size_t>(header->length), size));
  record[kPathBytes - 1] = '\0';  // a stored path ends at byte 259 at the latest
  std::string path(record.data());
  if (size == kFlaggedSize && record[kFlagByte] == 0) {
    // The multibyte code, converted into a buffer of its own: a path that no longer
    // fits the block would be another file's when cut, so it is dropped.
    path = MbsToUtf8(path.c_str());
    if (path.size() >= kPathBytes) path.clear();
  }
  return path;
}

bool StorePath(const CFrameServices& services, ETypeFileList list, const std::string& utf8Path) {
  if (utf8Path.size() >= kPathBytes) return false;
  std::array<char, kFlaggedSize> record{};
  std::memcpy(record.data(), utf8Path.data(), utf8Path.size());
  const std::size_t size = BlockSize(list);
  if (size == kFlaggedSize) record[kFlagByte] = 1;
  services.Config().SetBlock(BlockTag(list), static_cast<Int32>(size), 0, record.data(), kToolBlock);
  return true;
}

namespace {

// A UTF-8 text (a path) in the host's code, for a status line.
std::string HostText(const std::string& utf8) {
  ElemTypesFile::CText text(Utf8ToAnsi(utf8.c_str(), nullptr, 0));
  return text != nullptr ? std::string(text.get()) : utf8;
}

// The file dialog of a command; false when cancelled. The chosen path is stored in
// the block when it fits.
bool ChooseFile(const CFrameServices& services, ETypeFileList list, bool save, std::string& chosen) {
  std::string start = ReadPathBlock(services, list);
  std::vector<char> path(kChosenMax, '\0');
  std::memcpy(path.data(), start.data(), std::min(start.size(), kChosenMax - 1));
  const std::string title = services.Str(save ? kStrSaveAs : kStrOpenFile);
  const std::string filter = services.Str(kStrFilter);
  if (!FileDialog(save, path.data(), path.size(), title.c_str(), filter.c_str(), "xml", true)) return false;
  chosen = path.data();
  if (!StorePath(services, list, chosen))
    services.LogF(nullptr, "The path %s is too long to be remembered.\n", chosen.c_str());
  return true;
}

ETypeFileResult Export(const CFrameServices& services, ETypeFileList list, const std::string& ownFile,
                       bool ownFileUnparsed, const std::function<void(std::string&)>& write, std::string& status) {
  std::string path;
  if (!ChooseFile(services, list, true, path)) return ETypeFileResult::Cancelled;
  status.clear();
  if (ownFileUnparsed && path == ownFile) {
    // The user's file did not load: what is in memory is not all it holds.
    services.LogF(nullptr, "%s did not load and is left as it is.\n", path.c_str());
    status = services.Format(kStrWriteFailed, HostText(path).c_str());
    return ETypeFileResult::Failed;
  }
  std::string text;
  write(text);
  if (!ElemTypesFile::SaveBesideAndRename(services, path, text).empty()) {
    status = services.Format(kStrWriteFailed, HostText(path).c_str());
    return ETypeFileResult::Failed;
  }
  return ETypeFileResult::Done;
}

// load: the list's own text loader, which changes the list only once the text parsed.
ETypeFileResult Import(const CFrameServices& services, ETypeFileList list,
                       const std::function<bool(const char*, CFrameImportCounts&)>& load, std::string& status) {
  std::string path;
  if (!ChooseFile(services, list, false, path)) return ETypeFileResult::Cancelled;
  status.clear();
  std::size_t length = 0;
  ElemTypesFile::CText bytes(ReadFileBytes(true, path.c_str(), &length));
  if (bytes == nullptr) {
    status = services.Format(kStrOpenFailed, HostText(path).c_str());
    return ETypeFileResult::Failed;
  }
  XMLParseStatus parse;
  if (ElemTypesFile::ParseText(bytes.get(), length, parse).IsEmpty()) {
    status = ElemTypesFile::ParseFailed(services, HostText(path).c_str(), parse);
    return ETypeFileResult::Failed;
  }
  CFrameImportCounts counts;
  if (!load(bytes.get(), counts)) {
    status = ElemTypesFile::ParseFailed(services, HostText(path).c_str(), parse);
    return ETypeFileResult::Failed;
  }
  status = services.Format(kStrCounts, counts.added, counts.replaced, counts.skipped);
  return ETypeFileResult::Done;
}

}  // namespace

}  // namespace TypeFiles

ETypeFileResult ExportComposites(const CFrameElemTemplates& store, std::string& status) {
  return TypeFiles::Export(
      store.Services(), ETypeFileList::Composites, CFrameElemTemplates::GetTemplatesXmlPath(store.Services()),
      store.FileUnparsed(),
      [&store](std::string& text) { store.WriteInstances(text, true, true); }, status);
}

ETypeFileResult ExportGroups(const CFrameCustomLayerOffsets& list, std::string& status) {
  return TypeFiles::Export(
      list.Services(), TypeFiles::OffsetsList(list), list.FilePath(), list.FileUnparsed(),
      [&list](std::string& text) { list.WriteXml(text); }, status);
}

ETypeFileResult ExportCorners(const CFrameElemCorners& list, std::string& status) {
  return TypeFiles::Export(
      list.Services(), ETypeFileList::Corners, CFrameElemCorners::GetCornersXmlPath(list.Services()),
      list.FileUnparsed(),
      [&list](std::string& text) { list.WriteCorners(text, true, true); }, status);
}

ETypeFileResult ImportComposites(CFrameElemTemplates& store, bool replaceAll, std::string& status) {
  return TypeFiles::Import(
      store.Services(), ETypeFileList::Composites,
      [&store, replaceAll](const char* text, CFrameImportCounts& counts) {
        return store.LoadInstancesFromText(text, replaceAll, &counts);
      },
      status);
}

ETypeFileResult ImportGroups(CFrameCustomLayerOffsets& list, bool replaceAll, std::string& status) {
  return TypeFiles::Import(
      list.Services(), TypeFiles::OffsetsList(list),
      [&list, replaceAll](const char* text, CFrameImportCounts& counts) {
        return list.LoadFromText(text, replaceAll, &counts);
      },
      status);
}

ETypeFileResult ImportCorners(CFrameElemCorners& list, bool replaceAll, std::string& status) {
  return TypeFiles::Import(
      list.Services(), ETypeFileList::Corners,
      [&list, replaceAll](const char* text, CFrameImportCounts& counts) {
        return list.LoadFromText(text, replaceAll, &counts);
      },
      status);
}
