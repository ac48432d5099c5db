// The file form of the chunk store: a 16-byte header and the image.
//
// Writing goes to a temporary file beside the target, which is renamed over it only
// after every byte was written and the file closed, so an interrupted write leaves
// the previous file whole.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GSRoot/Memory.hpp"
#include "KlHost/ChunkStore.hpp"

namespace kl {

bool CAcadChunkStore::ReadFile(const char* path) {
  Clear();
  if (path == nullptr) return false;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  unsigned char head[kChunkFileHeaderSize];
  bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
  UInt32 magic = 0, imageSize = 0;
  UInt16 sign = 0;
  if (ok) {
    std::memcpy(&magic, head, 4);
    std::memcpy(&sign, head + 4, 2);
    std::memcpy(&imageSize, head + 12, 4);
    ok = IVULong(sign, &magic) && IVULong(sign, &imageSize) && magic == kChunkFileMagic;
  }
  // The stated size is untrusted: it must not exceed what the file holds.
  long fileSize = -1;
  if (ok && std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
  ok = ok && fileSize >= 0 && static_cast<unsigned long>(fileSize) - kChunkFileHeaderSize >= imageSize &&
       std::fseek(f, static_cast<long>(kChunkFileHeaderSize), SEEK_SET) == 0;
  unsigned char* image = nullptr;
  if (ok) {
    image = static_cast<unsigned char*>(std::malloc(imageSize > 0 ? imageSize : 1));
    ok = image != nullptr && std::fread(image, 1, imageSize, f) == imageSize;
  }
  std::fclose(f);
  if (ok) {
    try {
      ParseImage(image, imageSize, sign);
    } catch (...) {
      std::free(image);
      throw;
    }
  }
  std::free(image);
  return ok;
}

bool CAcadChunkStore::WriteFile(const char* path) const {
  if (path == nullptr) return false;
  GSHandle image = BuildImage(nullptr);
  if (image == nullptr) {
    if (!chunks_.empty()) return false;  // out of memory: keep the file
    std::remove(path);
    return true;
  }
  const UInt32 imageSize = static_cast<UInt32>(BMGetHandleSize(image));
  unsigned char head[kChunkFileHeaderSize] = {};
  const UInt32 magic = kChunkFileMagic;
  const UInt16 sign = GS::Act_Platform_Sign;
  std::memcpy(head, &magic, 4);
  std::memcpy(head + 4, &sign, 2);
  std::memcpy(head + 12, &imageSize, 4);

  const std::string temp = std::string(path) + ".tmp" + std::to_string(getpid());
  bool ok = false;
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f != nullptr) {
    ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
    ok = ok && std::fwrite(*image, 1, imageSize, f) == imageSize;
    ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    ok = (std::fclose(f) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
  }
  BMKillHandle(&image);
  return ok;
}

}  // namespace kl
