// Chunk-store images from files, element user data and project data.
// Input: one byte choosing the platform sign, then the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "KlHost/ChunkStore.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const GS::PlatformSign kSigns[] = {GS::Win_Platform_Sign, GS::Big_Endian_Sign, 0x1234};
  GS::PlatformSign sign = kSigns[data[0] % 3];
  const uint8_t* image = data + 1;
  const UInt32 n = static_cast<UInt32>(size - 1);

  kl::CAcadChunkStore store;
  HostElementHeader element{};
  element.hotlinkGuid.time_low = data[0] & 8;
  API_Guid guid{};
  store.ParseImage(image, n, sign, (data[0] & 4) != 0 ? &element : nullptr, &guid);
  // Whatever was taken reads back the same from the store's own image.
  GSHandle built = store.BuildImage(nullptr);
  if (built != nullptr) {
    kl::CAcadChunkStore again;
    again.ParseImage(*built, static_cast<UInt32>(BMGetHandleSize(built)), GS::Win_Platform_Sign);
    if (again.GetCount() != store.GetCount()) std::abort();
    BMKillHandle(&built);
  }
  for (int i = 0; i < store.GetCount(); ++i) {
    const kl::CAcadChunk* c = store.GetChunkAt(i);
    if (c->length > c->paddedLength) std::abort();
  }
  std::vector<std::string> texts;
  kl::StringArrayFromBuffer(texts, image, n);
  UInt32 need = kl::StringArrayToBuffer(texts, nullptr, 0);
  std::vector<unsigned char> out(need);
  if (need != 0 && kl::StringArrayToBuffer(texts, out.data(), need) != need) std::abort();
  return 0;
}
